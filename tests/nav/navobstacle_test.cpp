// The obstacle table: where shapes are entered, how an entry's slots are shared and filled, and that removing
// a shape gives everything back.
#include <gtest/gtest.h>

#include <vector>

#include "nav/navobstacle.h"

namespace {

SNavCollisionShape Shape(u32 type, i32 x, i32 y, i32 a, i32 b, u32 category = 1, u32 level = 0) {
    SNavCollisionShape s;
    s.type = type;
    s.pos = SLogicVectorBase(x, y, 0);
    s.a = a;
    s.b = b;
    s.category = category;
    s.gridLevel = level;
    return s;
}

// Shapes of the slot's chain, head first.
std::vector<const SNavCollisionShape*> Chain(const SDObstacleTable& t, const unsigned short* entry, u32 slot) {
    std::vector<const SNavCollisionShape*> out;
    for (const SDNode* n = t.GetNodeAt(entry[slot]); n; n = n->next) out.push_back(n->shape);
    return out;
}

TEST(ObstacleTable, EntriesSlotsAndRemoval) {
    SDObstacleTable t(SLogicVectorBase(8192, 8192, 8192), nullptr);
    unsigned short* e[3];
    t.GetCollision(SLogicVectorBase(100, 100, 0), e);
    EXPECT_EQ(nullptr, e[0]);  // an empty cell has no cube
    // A capsule of radius 40 covers the 32-unit columns whose centres lie strictly inside its circle.
    SNavCollisionShape c1 = Shape(SSHAPE_CAPSULE, 1000, 1000, 100, 40, 1);
    SNavCollisionShape c2 = Shape(SSHAPE_CAPSULE, 1000, 1000, 100, 40, 2);
    SNavCollisionShape c3 = Shape(SSHAPE_CAPSULE, 1000, 1000, 100, 40, 1);
    SNavCollisionShape c4 = Shape(SSHAPE_CAPSULE, 1000, 1000, 100, 40, 4);
    SNavCollisionShape c5 = Shape(SSHAPE_CAPSULE, 1000, 1000, 100, 40, 8);
    for (SNavCollisionShape* s : {&c1, &c2, &c3, &c4, &c5}) ASSERT_EQ(1, t.AddShape(s));
    const u32 perShape = 5;  // the centre column and its four neighbours at distance 32
    // The fourth and fifth shapes met entries that count three nodes already, though slot 0 is free.
    EXPECT_EQ(3 * perShape, t.GetUsedNodes());
    t.GetCollision(SLogicVectorBase(1000, 1000, 0), e);
    ASSERT_NE(nullptr, e[0]);
    EXPECT_EQ((std::vector<const SNavCollisionShape*>{&c3, &c1}), Chain(t, e[0], 2));  // same category, one slot
    EXPECT_EQ((std::vector<const SNavCollisionShape*>{&c2}), Chain(t, e[0], 1));
    EXPECT_EQ(SDNODE_NONE, e[0][0]);
    EXPECT_EQ(3, reinterpret_cast<SDNodeEntry*>(e[0])->count);
    t.GetCollision(SLogicVectorBase(1000 + 64, 1000, 0), e);
    EXPECT_EQ(SDNODE_NONE, e[0][0] & e[0][1] & e[0][2] & e[0][3]);  // outside every circle
    // A head leaving its chain hands the slot on.
    t.RemoveShape(&c3);
    t.GetCollision(SLogicVectorBase(1000, 1000, 0), e);
    EXPECT_EQ((std::vector<const SNavCollisionShape*>{&c1}), Chain(t, e[0], 2));
    // A box on the 256-unit level covers every block between its corners' blocks.
    SNavCollisionShape box = Shape(SSHAPE_BOX, 2000, 2000, 200, 100, 1, 1);
    const u32 before = t.GetUsedNodes();
    ASSERT_EQ(1, t.AddShape(&box));
    EXPECT_EQ(before + 2 * 2, t.GetUsedNodes());  // blocks 7 and 8 on both axes (1800..2200 and 1900..2100)
    for (SNavCollisionShape* s : {&c1, &c2, &c4, &c5, &box}) t.RemoveShape(s);
    EXPECT_EQ(0u, t.GetUsedNodes());
    t.GetCollision(SLogicVectorBase(1000, 1000, 0), e);
    EXPECT_EQ(nullptr, e[0]);  // the cube went back with its last node
    // Outside the grid: nothing.
    t.GetCollision(SLogicVectorBase(-1, 100, 0), e);
    EXPECT_EQ(nullptr, e[0]);
    for (SNavCollisionShape* s : {&c1, &c2, &c3, &c4, &c5, &box}) SDObstacleTable::FreeNodeBlocks(s);
}

}  // namespace
