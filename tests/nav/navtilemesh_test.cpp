#include "nav/navtilemesh.h"

#include <gtest/gtest.h>

#include "nav/navdcollision.h"

namespace {

TEST(DCollisionRegistry, IndexesAreStable) {
    SNMNavMesh::ClearDCollision();
    EXPECT_EQ(SNMNavMesh::AddDCollision(nullptr), -1);
    SDCollision* a = new SDCollision;
    SDCollision* b = new SDCollision;
    SDCollision* c = new SDCollision;
    EXPECT_EQ(SNMNavMesh::AddDCollision(a), 0);
    EXPECT_EQ(SNMNavMesh::AddDCollision(b), 1);
    EXPECT_EQ(SNMNavMesh::AddDCollision(a), 0);
    EXPECT_EQ(SNMNavMesh::AddDCollision(c), 2);
    EXPECT_EQ(SNMNavMesh::GetDCollision(1), b);
    EXPECT_EQ(SNMNavMesh::GetDCollision(3), nullptr);

    EXPECT_EQ(SNMNavMesh::UnLoadDCollision(2), 1);
    EXPECT_EQ(SNMNavMesh::GetDCollisionCount(), 3u);
    EXPECT_EQ(SNMNavMesh::GetDCollision(2), nullptr);
    EXPECT_EQ(SNMNavMesh::UnLoadDCollision(2), 1);
    EXPECT_EQ(SNMNavMesh::UnLoadDCollision(3), 0);
    EXPECT_EQ(SNMNavMesh::AddDCollision(new SDCollision), 3);

    SNMNavMesh::ClearDCollision();
    EXPECT_EQ(SNMNavMesh::GetDCollisionCount(), 0u);
    EXPECT_EQ(SNMNavMesh::GetDCollision(0), nullptr);
}

}  // namespace
