// The obstacle table: where shapes are entered, how an entry's slots are shared and filled, and that removing
// a shape gives everything back.
#include <gtest/gtest.h>

#include <vector>

#include "nav/navigation_imp.h"
#include "nav/navobstacle.h"
#include "tests/nav/nav_suite.h"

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

class ObstacleTable : public navfix::NavSuite {};

TEST_F(ObstacleTable, EntriesSlotsAndRemoval) {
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

// A shape that moves is entered again where it stands: within its cell, and into another one, whose move
// leaves the first cell without a cube.
TEST_F(ObstacleTable, AMovedShapeIsFoundWhereItStandsAndLeavesNoEmptyCubeBehind) {
    SDObstacleTable t(SLogicVectorBase(8192, 8192, 8192), nullptr);
    SNavCollisionShape s = Shape(SSHAPE_CAPSULE, 1000, 1000, 100, 40, 1);
    SNavCollisionShape other = Shape(SSHAPE_CAPSULE, 5000, 1000, 100, 40, 2);
    ASSERT_EQ(1, t.AddShape(&s));
    ASSERT_EQ(1, t.AddShape(&other));
    unsigned short* e[3];
    struct Step {
        i32 x, y;
        bool oldCellEmpty;
    };
    i32 fromX = 1000, fromY = 1000;
    for (const Step st : {Step{1100, 1000, false}, Step{5100, 5000, true}, Step{5100, 1000, true}}) {
        s.pos = SLogicVectorBase(st.x, st.y, 0);
        t.Update(&s);
        EXPECT_EQ(2u, t.GetShapeCount());
        EXPECT_EQ(10u, t.GetUsedNodes());
        t.GetCollision(SLogicVectorBase(st.x, st.y, 0), e);
        ASSERT_NE(nullptr, e[0]);
        EXPECT_EQ((std::vector<const SNavCollisionShape*>{&s}), Chain(t, e[0], 2)) << st.x << "," << st.y;
        t.GetCollision(SLogicVectorBase(fromX, fromY, 0), e);
        if (st.oldCellEmpty) {
            EXPECT_EQ(nullptr, e[0]) << "the cube of the cell left empty was kept";
        } else {
            ASSERT_NE(nullptr, e[0]);
            EXPECT_EQ(SDNODE_NONE, e[0][2]);
        }
        fromX = st.x, fromY = st.y;
    }
    // Both still registered: taking all out leaves nothing.
    t.RemoveAllShapes();
    EXPECT_EQ(0u, t.GetUsedNodes());
    EXPECT_EQ(0u, t.GetShapeCount());
    EXPECT_EQ(-1, s.tableId);
    for (SNavCollisionShape* p : {&s, &other}) SDObstacleTable::FreeNodeBlocks(p);
}

// Level-0 sampling of spheres, the grid level a table picks by radius, blocks of 128 registrations.
TEST_F(ObstacleTable, SamplingLevelsAndBlocks) {
    SDObstacleTable t(SLogicVectorBase(8192, 8192, 8192), nullptr);
    for (i32 r : {0, 1, 7, 16}) {
        SNavCollisionShape s = Shape(SSHAPE_SPHERE, 1000, 1000, r, 0);
        ASSERT_EQ(1, t.AddShape(&s));
        EXPECT_EQ(r == 0 ? 0u : 1u, t.GetUsedNodes()) << r;
        unsigned short* e[3];
        t.GetCollision(SLogicVectorBase(1000, 1000, 0), e);
        if (r) {
            ASSERT_NE(nullptr, e[0]);
            i32 used = 0;
            for (int k = 0; k < 4; ++k) used += e[0][k] != SDNODE_NONE;
            EXPECT_EQ(1, used);
            t.GetCollision(SLogicVectorBase(1000 + 32, 1000, 0), e);
            EXPECT_EQ(SDNODE_NONE, e[0][0] & e[0][1] & e[0][2] & e[0][3]);
        }
        t.RemoveShape(&s);
        SDObstacleTable::FreeNodeBlocks(&s);
    }
    // A sphere of radius 220 samples more than 128 columns: a second block.
    SNavCollisionShape big = Shape(SSHAPE_SPHERE, 2000, 2000, 220, 0);
    ASSERT_EQ(1, t.AddShape(&big));
    EXPECT_GT(t.GetUsedNodes(), 128u);
    const SDNodeBlock* b = static_cast<const SDNodeBlock*>(big.nodeBlocks);
    ASSERT_NE(nullptr, b);
    ASSERT_NE(nullptr, b->next);
    EXPECT_EQ(b->count + b->next->count, t.GetUsedNodes());
    t.RemoveShape(&big);
    SDObstacleTable::FreeNodeBlocks(&big);
    // A bad level takes no cube.
    SNavCollisionShape s = Shape(SSHAPE_SPHERE, 3000, 3000, 10, 0);
    SDNode* n = t.GetNode();
    n->shape = &s;
    EXPECT_EQ(0, t.AddNode(n, SLogicVectorBase(3000, 3000, 0), 3, 1));
    unsigned short* e[3];
    t.GetCollision(SLogicVectorBase(3000, 3000, 0), e);
    EXPECT_EQ(nullptr, e[0]);
    t.RecycleNode(n);
}

TEST_F(ObstacleTable, NavigationRegistryOfTables) {
    SNavigation* nav = new SNavigation;
    ASSERT_EQ(1, nav->Init(256));
    const SLogicVectorBase extent(8192, 8192, 8192);
    EXPECT_EQ(0u, nav->CreateObstacleTable(extent));
    EXPECT_EQ(1u, nav->CreateObstacleTable(extent));
    SNavCollisionShape s101 = Shape(SSHAPE_SPHERE, 1000, 1000, 101, 0);
    SNavCollisionShape s1024 = Shape(SSHAPE_SPHERE, 5000, 5000, 1024, 0);
    SNavCollisionShape s100 = Shape(SSHAPE_SPHERE, 3000, 3000, 100, 0);
    nav->AddObstacleShape(1, &s101);
    nav->AddObstacleShape(1, &s1024);
    nav->AddObstacleShape(0, &s100);
    EXPECT_EQ(1u, s101.gridLevel);
    EXPECT_EQ(2u, s1024.gridLevel);
    EXPECT_EQ(0u, s100.gridLevel);
    EXPECT_EQ(1, s101.tableId);
    // Moving a shape to another table takes it out of the first.
    nav->AddObstacleShape(0, &s101);
    EXPECT_EQ(0, s101.tableId);
    EXPECT_EQ(1u, nav->GetObstacleTable(1)->GetShapeCount());
    // Recycling takes every shape still registered out first; the id comes back to the next table.
    nav->RecycleObstacleTable(0);
    EXPECT_EQ(nullptr, nav->GetObstacleTable(0));
    EXPECT_EQ(-1, s101.tableId);
    EXPECT_EQ(-1, s100.tableId);
    nav->RemoveObstacleShape(&s101);  // no table: nothing
    EXPECT_EQ(0u, nav->CreateObstacleTable(extent));
    EXPECT_EQ(0u, nav->GetObstacleTable(0)->GetUsedNodes());
    nav->RemoveObstacleShape(&s1024);
    EXPECT_EQ(0u, nav->GetObstacleTable(1)->GetUsedNodes());
    EXPECT_EQ(nullptr, s1024.nodeBlocks);
    for (SNavCollisionShape* s : {&s101, &s100}) SDObstacleTable::FreeNodeBlocks(s);
    nav->Release();
}

}  // namespace
