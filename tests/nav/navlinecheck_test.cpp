// Brick line checks, fast line checks, hit nodes and dynamic brick flags over small fixture meshes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "nav/navdcollision.h"
#include "nav/navlinecheck.h"
#include "tests/nav/nav_brick_fixture.h"
#include "tests/nav/nav_suite.h"

namespace {

using namespace navbrick;

class NavLineCheck : public navfix::NavSuite {};

struct SHit {
    u32 ret;
    SLogicVectorBase pos;
    u32 side;
};

SHit Check(const SNMNavMesh& m, const i32* a, const i32* b, SDCollisionPar& par, u32 mode = 1,
           SDObstacleTable* table = nullptr, SCollisionOutPar* outp = nullptr) {
    SCollisionOutPar local;
    SCollisionOutPar& out = outp ? *outp : local;
    const u32 r = m.LineCheck(a, b, par, out, 0xFFFFFFFF, mode, table);
    return {r, out.hitPos, out.hitFace};
}

TEST_F(NavLineCheck, WalksTheBricksOfTheSegmentAndReportsTheEntryFace) {
    const i32 a[3] = {0, 0, 0}, b[3] = {100, 40, 0};
    struct Case {
        SBrick blocked;
        u32 ret;
        SLogicVectorBase pos;
        u32 side;
    } cases[] = {
        // The five bricks of the walk, in order (err_y runs -1920, -640, 640, -1280).
        {{1, 0, 0, 2}, 1, {31, 12, 1}, 2},
        {{2, 0, 0, 2}, 1, {63, 25, 1}, 2},
        {{2, 1, 0, 2}, 1, {79, 31, 1}, 4},
        {{3, 1, 0, 2}, 1, {95, 38, 1}, 2},
        {{0, 0, 0, 2}, 1, {16, 16, 16}, 0},  // the start brick: its centre, no side
        // Neighbours the segment passes by.
        {{1, 1, 0, 2}, 0, {}, 0},
        {{3, 0, 0, 2}, 0, {}, 0},
        {{0, 1, 0, 2}, 0, {}, 0},
        {{2, 0, 1, 2}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        MeshPtr m = MakeBrickMesh({c.blocked});
        ASSERT_TRUE(m);
        SDCollisionPar par;
        SCollisionOutPar out;
        const SHit h = Check(*m, a, b, par, 1, nullptr, &out);
        SCOPED_TRACE(testing::Message() << c.blocked.x << "," << c.blocked.y << "," << c.blocked.z);
        ASSERT_EQ(c.ret, h.ret);
        if (!c.ret) continue;
        EXPECT_EQ(c.pos.x, h.pos.x);
        EXPECT_EQ(c.pos.y, h.pos.y);
        EXPECT_EQ(c.pos.z, h.pos.z);
        EXPECT_EQ(c.side, h.side);
        EXPECT_EQ(1u, out.hitKind);
        EXPECT_EQ(2u, out.hitDetail);
        EXPECT_EQ(nullptr, out.hitObject);
    }
    // All free, and the first of two blocked bricks wins.
    MeshPtr free = MakeBrickMesh({{5, 5, 5, 1}});
    SDCollisionPar par;
    EXPECT_EQ(0u, Check(*free, a, b, par).ret);
    MeshPtr two = MakeBrickMesh({{3, 1, 0, 1}, {2, 0, 0, 1}});
    const SHit h = Check(*two, a, b, par);
    EXPECT_EQ(63, h.pos.x);
    // Backwards along the same bricks: the first brick met is (2, 1, 0), entered across x at the second unit of
    // (3, 1, 0).
    MeshPtr back = MakeBrickMesh({{2, 1, 0, 1}, {1, 0, 0, 1}});
    const i32 c0[3] = {100, 40, 0}, c1[3] = {0, 0, 0};
    const SHit hb = Check(*back, c0, c1, par);
    EXPECT_EQ(1u, hb.ret);
    EXPECT_EQ(2u, hb.side);
    EXPECT_EQ(97, hb.pos.x);
    EXPECT_EQ(39, hb.pos.y);
}

TEST_F(NavLineCheck, ModesMasksAndColumns) {
    const i32 a[3] = {0, 0, 0}, b[3] = {100, 0, 0};
    SDCollisionPar par;
    // Mode 2 alone does not see static bricks; a mask without the brick's bit lets it pass.
    MeshPtr m = MakeBrickMesh({{2, 0, 0, 4}});
    EXPECT_EQ(0u, Check(*m, a, b, par, 2).ret);
    EXPECT_EQ(0u, Check(*m, a, b, par, 0).ret);
    SCollisionOutPar out;
    EXPECT_EQ(0u, m->LineCheck(a, b, par, out, 3, 1, nullptr));
    EXPECT_EQ(1u, m->LineCheck(a, b, par, out, 4, 1, nullptr));

    // A brick above the base counts only for a capsule whose column reaches it, and the column is cut to the
    // mesh's limit.
    MeshPtr col = MakeBrickMesh({{2, 1, 0, 8}});
    SNavCollisionShape capsule;
    capsule.type = SSHAPE_CAPSULE;
    capsule.a = 96;  // (2 x 96) / (3 x 32) = 2 bricks
    capsule.b = 10;
    par.selfShape = &capsule;
    EXPECT_EQ(0u, Check(*col, a, b, par).ret);  // limit 1
    col->SetColumnLimit(4);
    const SHit h = Check(*col, a, b, par, 1, nullptr, &out);
    ASSERT_EQ(1u, h.ret);
    EXPECT_EQ(63, h.pos.x);  // on the base's entry face
    EXPECT_EQ(1, h.pos.y);
    EXPECT_EQ(8u, out.hitDetail);
    capsule.a = 47;  // 94 / 96 = 0: single bricks
    EXPECT_EQ(0u, Check(*col, a, b, par).ret);
}

TEST_F(NavLineCheck, CornerOrderOfLongSegmentsHolds) {
    // At x brick 1 both minor boundaries fall due in one pass; the segment crosses z first (at x 34, y at 53),
    // which 32-bit products of these deltas would turn around into y first, through brick (1, 1, 0).
    const i32 a[3] = {0, 0, 0}, b[3] = {75056, 45255, 69996};
    SDCollisionPar par;
    SCollisionOutPar out;
    MeshPtr zFirst = MakeBrickMesh({{1, 0, 1, 1}});
    ASSERT_EQ(1u, zFirst->LineCheck(a, b, par, out, 0xFFFFFFFF, 1, nullptr));
    EXPECT_EQ(8u, out.hitFace);
    MeshPtr corner = MakeBrickMesh({{1, 1, 0, 1}});
    EXPECT_EQ(0u, corner->LineCheck(a, b, par, out, 0xFFFFFFFF, 1, nullptr));
}

TEST_F(NavLineCheck, DynamicObstaclesOfTheTable) {
    const i32 a[3] = {0, 0, 0}, b[3] = {100, 40, 0};
    SDObstacleTable table(SLogicVectorBase(8192, 8192, 8192), nullptr);
    SNavCollisionShape obstacle;
    obstacle.type = SSHAPE_CAPSULE;
    obstacle.pos = SLogicVectorBase(80, 8176, 0);  // over navmesh brick (2, 0, 0)
    obstacle.a = 100;
    obstacle.b = 20;
    ASSERT_EQ(1, table.AddShape(&obstacle));
    SNavCollisionShape self;  // a point
    SDCollisionPar par;
    par.selfShape = &self;
    // Static brick in the same place: the dynamic hit is the one reported.
    MeshPtr m = MakeBrickMesh({{2, 0, 0, 1}});
    SCollisionOutPar out;
    ASSERT_EQ(1u, m->LineCheck(a, b, par, out, 0xFFFFFFFF, 3, &table));
    EXPECT_EQ(2u, out.hitKind);
    EXPECT_EQ(&obstacle, out.hitObject);
    EXPECT_EQ(63, out.hitPos.x);
    EXPECT_EQ(2u, out.hitFace);
    // Static only: the brick; excepted or out of the mover's mask: nothing.
    ASSERT_EQ(1u, m->LineCheck(a, b, par, out, 0xFFFFFFFF, 1, &table));
    EXPECT_EQ(1u, out.hitKind);
    par.shapes[0] = &obstacle;
    par.listCount = 1;
    EXPECT_EQ(0u, m->LineCheck(a, b, par, out, 0xFFFFFFFF, 2, &table));
    par.listCount = 0;
    par.mask = 0;
    EXPECT_EQ(0u, m->LineCheck(a, b, par, out, 0xFFFFFFFF, 2, &table));
    par.mask = 0xFFFFFFFF;
    // Gone from the table: free.
    table.RemoveShape(&obstacle);
    EXPECT_EQ(0u, m->LineCheck(a, b, par, out, 0xFFFFFFFF, 2, &table));
    EXPECT_EQ(0u, table.GetUsedNodes());
    SDObstacleTable::FreeNodeBlocks(&obstacle);
}

TEST_F(NavLineCheck, DynamicBrickFlagPairs) {
    MeshPtr m = MakeBrickMesh({});
    SDObstacleTable table(SLogicVectorBase(8192, 8192, 8192), nullptr);
    auto shape = [](u32 type, SLogicVectorBase pos, i32 a, i32 b, i32 c = 0) {
        SNavCollisionShape s;
        s.type = type;
        s.pos = pos;
        s.a = a;
        s.b = b;
        s.c = c;
        return s;
    };
    const SLogicVectorBase at = LogicAtBrick(4, 1, 4);
    SNavCollisionShape capsule = shape(SSHAPE_CAPSULE, SLogicVectorBase(at.x, at.y, at.z - 16), 60, 20);
    SNavCollisionShape sphere = shape(SSHAPE_SPHERE, SLogicVectorBase(at.x + 200, at.y, at.z), 10, 0);
    table.AddShape(&capsule);
    table.AddShape(&sphere);
    const SNavCollisionShape* hit = nullptr;
    struct Case {
        SNavCollisionShape own;
        u32 bx, by, bz;
        u32 flags;
        const SNavCollisionShape* object;
    } cases[] = {
        {shape(SSHAPE_POINT, {}, 0, 0), 4, 1, 4, 1, &capsule},  // the capsule is the volume
        {shape(SSHAPE_POINT, {}, 0, 0), 4, 3, 4, 1, &capsule},  // within its end sphere above the core
        {shape(SSHAPE_POINT, {}, 0, 0), 4, 4, 4, 0, nullptr},
        {shape(SSHAPE_POINT, {}, 0, 0), 5, 1, 4, 0, nullptr},
        // A larger own sphere is the volume, and spheres never collide.
        {shape(SSHAPE_SPHERE, {}, 30, 0), 4, 1, 4, 0, nullptr},
        // A point against the small sphere: only capsules and models act as volumes.
        {shape(SSHAPE_POINT, {}, 0, 0), 10, 1, 4, 0, nullptr},
        // An own capsule of equal radius is the volume and meets the obstacle's centre.
        {shape(SSHAPE_CAPSULE, {}, 40, 20), 4, 1, 4, 1, &capsule},
    };
    for (const Case& c : cases) {
        SNavCollisionShape own = c.own;
        SDCollisionPar par;
        par.selfShape = &own;
        EXPECT_EQ(c.flags, m->GetDynamicBrickFlag(c.bx, c.by, c.bz, par, hit, &table));
        EXPECT_EQ(c.object, hit);
    }
    // The own shape registered in the table is never reported against itself.
    SDCollisionPar par;
    par.selfShape = &capsule;
    EXPECT_EQ(0u, m->GetDynamicBrickFlag(4, 1, 4, par, hit, &table));
    // Without a table the excepted list is what is tested; null entries are skipped.
    SNavCollisionShape point = shape(SSHAPE_POINT, {}, 0, 0);
    par.selfShape = &point;
    par.shapes[0] = nullptr;
    par.shapes[1] = &capsule;
    par.listCount = 2;
    EXPECT_EQ(1u, m->GetDynamicBrickFlag(4, 1, 4, par, hit, nullptr));
    EXPECT_EQ(&capsule, hit);
    par.listCount = 1;
    EXPECT_EQ(0u, m->GetDynamicBrickFlag(4, 1, 4, par, hit, nullptr));
    // Box scans: a wide box tests nothing; a capsule of height 31 has no heights to test; a tall one hits.
    par.listCount = 0;
    SNavCollisionShape wide = shape(SSHAPE_BOX, {}, 600, 10, 10);
    wide.volumeTest = 1;
    par.selfShape = &wide;
    EXPECT_EQ(0u, m->GetDynamicBrickFlag(4, 1, 4, par, hit, &table));
    EXPECT_EQ(nullptr, hit);
    SNavCollisionShape tall = shape(SSHAPE_CAPSULE, {}, 31, 40);
    tall.volumeTest = 1;
    par.selfShape = &tall;
    EXPECT_EQ(0u, m->GetDynamicBrickFlag(4, 1, 4, par, hit, &table));
    tall.a = 64;
    EXPECT_EQ(1u, m->GetDynamicBrickFlag(4, 1, 4, par, hit, &table));
    EXPECT_EQ(&capsule, hit);
    EXPECT_EQ(nullptr, capsule.scanMark);
    EXPECT_EQ(nullptr, sphere.scanMark);
    table.RemoveShape(&capsule);
    table.RemoveShape(&sphere);
    SDObstacleTable::FreeNodeBlocks(&capsule);
    SDObstacleTable::FreeNodeBlocks(&sphere);
}

// Triangles across the segment (10..250, 50, 50) in cube (0, 0, 0), octant 0: planes x = 150 and x = 100 of
// group 5 (listed in that order), x = 200 of group 7 without a name, x = 120 of group 9 in scene flag 4 only.
std::vector<STri> Walls() {
    auto wall = [](float x, u32 flag) {
        return STri{{x, 0, 0}, {x, 250, 0}, {x, 0, 250}, flag, {0, 0, 0}, 0};
    };
    return {wall(150, (1u << 16) | 5), wall(100, (1u << 16) | 5), wall(200, (3u << 16) | 7), wall(120, (4u << 16) | 9)};
}

TEST_F(NavLineCheck, HitNodesListTheNamedGroups) {
    MeshPtr m = MakeBrickMesh({}, Walls());
    ASSERT_TRUE(m);
    m->SetIdName(5, "wall");
    m->SetIdName(9, std::string(300, 'n').c_str());
    const i32 a[3] = {0, 50, 50}, b[3] = {250, 50, 50};
    SLineCheckNodeRes res[4];
    u32 count = 4;
    ASSERT_EQ(1u, m->LineCheckNode(a, b, res, count, 1));
    ASSERT_EQ(2u, count);
    EXPECT_STREQ("wall", res[0].name);
    EXPECT_EQ(5u, res[0].groupId);
    EXPECT_FLOAT_EQ(100.0f / 250.0f, res[0].hit);  // the nearer of the two group-5 walls
    EXPECT_STREQ("", res[1].name);
    EXPECT_EQ(7u, res[1].groupId);
    // A long name is cut to 255 characters; capacity 1 stops at the first triangle met.
    count = 1;
    ASSERT_EQ(1u, m->LineCheckNode(a, b, res, count, 4));
    EXPECT_EQ(9u, res[0].groupId);
    EXPECT_EQ(255u, std::strlen(res[0].name));
    count = 1;
    ASSERT_EQ(1u, m->LineCheckNode(a, b, res, count, 1));
    EXPECT_FLOAT_EQ(150.0f / 250.0f, res[0].hit);
    count = 0;
    EXPECT_EQ(0u, m->LineCheckNode(a, b, res, count, 1));
    count = 4;
    EXPECT_EQ(0u, m->LineCheckNode(a, b, res, count, 8));
    EXPECT_EQ(0u, count);
}

TEST_F(NavLineCheck, FastCheckSceneFlagsAndFirstCube) {
    MeshPtr m = MakeBrickMesh({}, Walls(), {{2, 0, 0}});
    ASSERT_TRUE(m);
    const i32 a[3] = {0, 50, 50}, b[3] = {250, 50, 50};
    i32 out[3] = {0, 0, 0};
    EXPECT_EQ(1u, m->LineCheckFast(a, b, 2, 0, out));  // upper half 3 shares bit 2
    EXPECT_EQ(1u, m->LineCheckFast(a, b, 4, 0, out));
    EXPECT_EQ(0u, m->LineCheckFast(a, b, 8, 0, out));
    // The octant next door lists nothing.
    const i32 c[3] = {300, 50, 50}, d[3] = {500, 50, 50};
    EXPECT_EQ(0u, m->LineCheckFast(c, d, 0xFFFF, 0, out));
    // First-cube mode from a cell without cube: the first cell of cube (2, 0, 0) is cell (4, 0, 0).
    const i32 e[3] = {600, 10, 10}, f[3] = {1400, 10, 10};
    ASSERT_EQ(1u, m->LineCheckFast(e, f, 0, 1, out));
    EXPECT_EQ(4 * 256 + 128, out[0]);
    EXPECT_EQ(128, out[1]);
    EXPECT_EQ(128, out[2]);
    // Starting inside a cube answers its start cell.
    ASSERT_EQ(1u, m->LineCheckFast(a, f, 0, 1, out));
    EXPECT_EQ(128, out[0]);
}

}  // namespace

namespace {

TEST_F(NavLineCheck, CollisionModelObstacleIsAskedInItsOwnFrame) {
    // One column of four bricks along the model's third axis (minus logic y); flag 4 on the far brick.
    SDCollision* model = new SDCollision();
    model->shift = 5;
    model->brickSize = 32;
    model->count[0] = 1;
    model->count[1] = 1;
    model->count[2] = 4;
    model->brickCount = 32;
    for (int k = 0; k < 3; ++k) model->boundMax[k] = static_cast<i32>(model->count[k] * 32) - 1;
    model->SetFlag(0, 0, 3, 4, 0, 1);
    std::snprintf(model->name, sizeof(model->name), "linecheck-column");
    const i32 index = SNMNavMesh::AddDCollision(model);
    ASSERT_GE(index, 0);
    MeshPtr m = MakeBrickMesh({});
    SNavCollisionShape obstacle;
    obstacle.type = SSHAPE_DCOLLISION;
    obstacle.a = index;
    obstacle.pos = SLogicVectorBase(16, 8176, 0);  // over navmesh brick (0, 0, 0)
    SNavCollisionShape self;
    SDCollisionPar par;
    par.selfShape = &self;
    par.shapes[0] = &obstacle;
    par.listCount = 1;
    const SNavCollisionShape* hit = nullptr;
    // Facing 0 turns the offset a quarter turn: the far brick lies along logic +x, not along the model axis.
    EXPECT_EQ(4u, m->GetDynamicBrickFlag(3, 0, 0, par, hit, nullptr));
    EXPECT_EQ(&obstacle, hit);
    EXPECT_EQ(0u, m->GetDynamicBrickFlag(0, 0, 3, par, hit, nullptr));
    EXPECT_EQ(nullptr, hit);
    EXPECT_EQ(0u, m->GetDynamicBrickFlag(4, 0, 0, par, hit, nullptr));
    // A quarter turn of its own brings it back onto navmesh z.
    obstacle.angle = -16384;
    EXPECT_EQ(4u, m->GetDynamicBrickFlag(0, 0, 3, par, hit, nullptr));
    SNMNavMesh::UnLoadDCollision(static_cast<u32>(index));
}

}  // namespace
