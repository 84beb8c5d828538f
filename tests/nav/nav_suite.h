// What the mesh tests share: a suite that starts navigation once and shuts it down after, a mesh handle that
// releases its mesh, and the two small grids most of them build on.
#pragma once

#include <gtest/gtest.h>

#include "nav/navigation.h"
#include "tests/nav/nav_fixture.h"

namespace navfix {

class NavSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SNavInit(4096), 1); }
    static void TearDownTestSuite() { SNavUnInit(); }
};

struct MeshPtr {
    SNMNavMesh* m;
    ~MeshPtr() {
        if (m) m->Release();
    }
    SNMNavMesh* operator->() const { return m; }
};

// 4 x 4 cells of 64 in 2 x 2 tiles, all walkable.
inline SGrid Open4() {
    SGrid g;
    g.rows = {"....", "....", "....", "...."};
    return g;
}

// 2 x 2 tiles of 2 x 2 cells of 64; a wall across the first three cells of row 1 makes the way from cell (0, 0)
// to cell (0, 2) go round its end through three tiles.
inline SGrid Detour() {
    SGrid g;
    g.rows = {"....", "###.", "....", "...."};
    return g;
}

}  // namespace navfix
