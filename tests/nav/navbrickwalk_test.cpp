// Ground walks over the brick grid (CanVexWalk, LineCheck2D) and the brick searches around what blocks them.
#include <gtest/gtest.h>

#include "nav/navlinecheck.h"
#include "nav/navnode.h"
#include "tests/nav/nav_brick_fixture.h"
#include "tests/nav/nav_suite.h"

namespace {

using namespace navbrick;

class NavBrickWalk : public navfix::NavSuite {};

// A floor of bricks at height 0 over x and z 0..15, plus extra bricks.
std::vector<SBrick> Floor(std::vector<SBrick> extra = {}) {
    std::vector<SBrick> b;
    for (i32 x = 0; x < 16; ++x) {
        for (i32 z = 0; z < 16; ++z) b.push_back({x, 0, z, 1});
    }
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
}

// Results of one walk. A record is three values in the order x, height, z in brick units. The
// array has room for eight cells, the same 8 that Walk passes to CanVexWalk, so the two have to
// change together.
struct SWalk {
    u32 ret, steps, type;
    i32 records[3 * 8];
};

// Starts at the first listed cell at brick height 0, which fits the floor as Floor builds it but
// not one moved up by 16. An empty list has no first cell to read, so the start falls back to 0,
// 0.
SWalk Walk(const SNMNavMesh& m, std::vector<SNMNavMesh::SNextPos> cells, SDCollisionPar& par,
           SDObstacleTable* table = nullptr, u32 mode = 3, SCollisionOutPar* outp = nullptr) {
    SWalk w{};
    SCollisionOutPar local;
    w.ret = m.CanVexWalk(cells.data(), static_cast<u32>(cells.size()), cells.empty() ? 0 : cells[0].x, 0,
                         cells.empty() ? 0 : cells[0].z, 8, par, outp ? *outp : local, w.steps, w.type, w.records,
                         0xFFFFFFFF, mode, table);
    return w;
}

TEST_F(NavBrickWalk, StepsUpDownAndStops) {
    SDCollisionPar par;
    // Each case changes the floor around cell (2, 5), the second of three cells in a row along x.
    // A blocked case expects steps 1, since only the start counts as walked.
    struct Case {
        const char* what;
        std::vector<SBrick> extra;
        std::vector<SBrick> removed;  // floor bricks taken away
        u32 ret, steps, type;
        // Relative to the floor, so -1 is one brick down. It is compared only when the walk
        // succeeds, as type is only when it fails.
        i32 height;  // of the second cell
    } cases[] = {
        {"level", {}, {}, 1, 3, 0, 0},
        {"climb one brick", {{2, 1, 5, 1}}, {}, 1, 3, 0, 1},
        {"no head room over the climb", {{2, 1, 5, 1}, {2, 2, 5, 1}}, {}, 0, 1, 2, 0},
        {"no head room above the walker", {{2, 1, 5, 1}, {1, 2, 5, 1}}, {}, 0, 1, 2, 0},
        {"drop one brick", {{2, -1, 5, 1}}, {{2, 0, 5, 0}}, 1, 3, 0, -1},
        {"floor kept where two bricks are solid", {{2, -1, 5, 1}}, {}, 1, 3, 0, 0},
        {"no floor", {}, {{2, 0, 5, 0}}, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SBrick> bricks;
        // Bricks are matched by position alone: a removed entry with 0 in its last field still
        // takes out the floor brick that has 1 there.
        for (const SBrick& b : Floor(c.extra)) {
            bool gone = false;
            for (const SBrick& r : c.removed) gone |= r.x == b.x && r.y == b.y && r.z == b.z;
            if (!gone) bricks.push_back(b);
        }
        // Bricks below height 0 sit in the cube row below the map minimum: move everything up one cube.
        for (SBrick& b : bricks) b.y += 16;
        MeshPtr m = MakeBrickMesh(bricks);
        ASSERT_TRUE(m);
        SWalk w{};
        SCollisionOutPar out;
        const std::vector<SNMNavMesh::SNextPos> cells = {{1, 5}, {2, 5}, {3, 5}};
        // Height 16 is the floor after the shift, so a drop of one brick ends at 15.
        w.ret = m->CanVexWalk(cells.data(), 3, 1, 16, 5, 8, par, out, w.steps, w.type, w.records, 0xFFFFFFFF, 1,
                              nullptr);
        EXPECT_EQ(c.ret, w.ret);
        EXPECT_EQ(c.steps, w.steps);
        if (!c.ret) {
            EXPECT_EQ(c.type, w.type);
        }
        if (c.ret) {
            EXPECT_EQ(16 + c.height, w.records[1 * 3 + 1]);
        }
        // Checked for blocked walks too: the cell that stopped the walk has its x in the second
        // record although steps is 1.
        EXPECT_EQ(2, w.records[1 * 3]);
    }
    MeshPtr m = MakeBrickMesh(Floor());
    EXPECT_EQ(1u, Walk(*m, {{1, 5}}, par).ret);
    EXPECT_EQ(1u, Walk(*m, {{1, 5}}, par).steps);
    EXPECT_EQ(0u, Walk(*m, {}, par).ret);
}

TEST_F(NavBrickWalk, SegmentChainsAreFourConnected) {
    SDCollisionPar par;
    MeshPtr m = MakeBrickMesh(Floor());
    SCollisionOutPar out;
    u32 steps = 0, type = 0;
    i32 rec[3 * 16] = {};
    // Along x only: bricks 1, 2 and 3 after the start.
    ASSERT_EQ(1u, m->LineCheck2D(0, 16, 0, 100, 0, 1023, par, out, steps, type, rec, 0xFFFFFFFF, 1, nullptr));
    // x 100 lies in brick 100 >> 5 = 3, so the chain is bricks 0 to 3 with the start included.
    EXPECT_EQ(4u, steps);
    for (i32 i = 0; i < 4; ++i) {
        EXPECT_EQ(i, rec[i * 3]);
        EXPECT_EQ(0, rec[i * 3 + 2]);
    }
    // 45 degrees: z and x steps alternate, never a diagonal.
    ASSERT_EQ(1u, m->LineCheck2D(16, 16, 16, 16 + 32 * 4, 16 + 32 * 4, 1023, par, out, steps, type, rec, 0xFFFFFFFF, 1,
                                 nullptr));
    // From 16 to 144 is brick 0 to brick 4 on both axes: the start, four x steps and four z steps
    // make 9.
    EXPECT_EQ(9u, steps);
    for (u32 i = 1; i < steps; ++i) {
        const i32 moved = std::abs(rec[i * 3] - rec[(i - 1) * 3]) + std::abs(rec[i * 3 + 2] - rec[(i - 1) * 3 + 2]);
        EXPECT_EQ(1, moved) << i;
    }
    EXPECT_EQ(4, rec[8 * 3]);
    EXPECT_EQ(4, rec[8 * 3 + 2]);
    // One cell allowed: only the start is walked, and the segment counts as not walkable.
    EXPECT_EQ(0u, m->LineCheck2D(0, 16, 0, 100, 0, 1, par, out, steps, type, rec, 0xFFFFFFFF, 1, nullptr));
    EXPECT_EQ(1u, steps);
    EXPECT_EQ(0u, m->LineCheck2D(0, 16, 0, 100, 0, 0, par, out, steps, type, rec, 0xFFFFFFFF, 1, nullptr));
}

// Adds one capsule in an obstacle table, and a default shape as the walker, to the floor tests.
class NavBrickSearch : public NavBrickWalk {
protected:
    void SetUp() override {
        obstacle.type = SSHAPE_CAPSULE;
        // Logic y runs against mesh z: 8192 - 176 = 8016 is mesh z 176, which is brick 5. Logic z
        // is the height, and 32 is the bottom of brick row 1, just above the floor.
        obstacle.pos = SLogicVectorBase(5 * 32 + 16, 8192 - 5 * 32 - 16, 32);  // over brick (5, 1, 5)
        obstacle.a = 100;
        obstacle.b = 20;
        ASSERT_EQ(1, table.AddShape(&obstacle));
        par.selfShape = &self;
    }
    // The table was given the address of a member, so the shape is taken out here, before the
    // members are destroyed.
    void TearDown() override {
        table.RemoveShape(&obstacle);
        SDObstacleTable::FreeNodeBlocks(&obstacle);
    }
    SDObstacleTable table{SLogicVectorBase(8192, 8192, 8192), nullptr};
    SNavCollisionShape obstacle;
    SNavCollisionShape self;
    SDCollisionPar par;
};

TEST_F(NavBrickSearch, WalkAroundAnObstacle) {
    MeshPtr m = MakeBrickMesh(Floor());
    SCollisionOutPar out;
    u32 steps = 0, type = 0;
    i32 rec[3 * 16] = {};
    // Straight through the obstacle: blocked at the fifth cell.
    ASSERT_EQ(0u, m->LineCheck2D(16, 16, 176, 336, 176, 1023, par, out, steps, type, rec, 0xFFFFFFFF, 3, &table));
    // Bricks 0 to 4 are walked, which makes steps 5; the obstacle stands over brick 5.
    EXPECT_EQ(2u, type);
    EXPECT_EQ(2u, out.hitKind);
    EXPECT_EQ(&obstacle, out.hitObject);
    EXPECT_EQ(5u, steps);
    // Without the dynamic mode the way is free.
    EXPECT_EQ(1u, m->LineCheck2D(16, 16, 176, 336, 176, 1023, par, out, steps, type, rec, 0xFFFFFFFF, 1, &table));

    // The accurate search goes around it and arrives on the end brick itself.
    SNMNodePool pool(256, 64);
    // Pool and queue go through all three searches below with no reset in between, so a search
    // must not depend on what the last one left in them.
    SNMNodeQueue queue(256);
    u32 path[256];
    const i32 from[3] = {16, 16, 176}, to[3] = {336, 16, 176};
    const u32 n = m->FindLevelFathAccurate(from, to, path, 256, &pool, &queue, par, out, 0xFFFFFFFF, 3, &table);
    // The straight chain from brick 0 to 10 has 11 bricks, so 12 or more already means a way
    // around.
    ASSERT_GE(n, 12u);
    EXPECT_EQ(0xE0000200u | (512u << 10), path[0]);
    bool detour = false;
    for (u32 i = 0; i < n; ++i) {
        // The z in a key counts from the start brick, which is in row 5, so 5 is added to get the
        // grid row. The start's x and y are 0 and need no such shift.
        const i32 x = SNMBrickKeyX(path[i]), z = SNMBrickKeyZ(path[i]) + 5;
        EXPECT_FALSE(x == 5 && z == 5) << i;
        EXPECT_EQ(0, SNMBrickKeyY(path[i]));
        detour |= z != 5;
        if (i) {
            const i32 moved = std::abs(x - SNMBrickKeyX(path[i - 1])) + std::abs(SNMBrickKeyZ(path[i]) - SNMBrickKeyZ(path[i - 1]));
            EXPECT_EQ(1, moved) << i;
        }
    }
    EXPECT_TRUE(detour);
    EXPECT_EQ(10, SNMBrickKeyX(path[n - 1]));
    // An offset of 0 is the start's own row, which is also the row of the end brick.
    EXPECT_EQ(0, SNMBrickKeyZ(path[n - 1]));

    // The level searches stop within one brick of the end.
    for (int kind = 0; kind < 2; ++kind) {
        const u32 k = kind == 0 ? m->FindLevelFath(from, to, path, 256, &pool, &queue, par, out, 0xFFFFFFFF, 3, &table)
                                : m->FindCubeFath(from, to, path, 256, &pool, &queue, par, out, 0xFFFFFFFF, 3, &table);
        ASSERT_GE(k, 2u) << kind;
        EXPECT_LE(std::abs(SNMBrickKeyX(path[k - 1]) - 10), 1) << kind;
        EXPECT_LE(std::abs(SNMBrickKeyZ(path[k - 1])), 1) << kind;
        // Here z stays an offset from the start, so the obstacle's brick (5, 5) appears as x 5, z
        // 0.
        for (u32 i = 0; i < k; ++i) EXPECT_FALSE(SNMBrickKeyX(path[i]) == 5 && SNMBrickKeyZ(path[i]) == 0) << kind;
    }
}

TEST_F(NavBrickSearch, ArgumentsAndOneBrick) {
    MeshPtr m = MakeBrickMesh(Floor());
    SCollisionOutPar out;
    SNMNodePool pool(256, 64);
    SNMNodeQueue queue(256);
    u32 path[4] = {};
    // Both points lie in brick (1, 0, 1): 40 and 50 on x, 16 and 20 in height, 40 and 60 on z.
    const i32 from[3] = {40, 16, 40}, to[3] = {50, 20, 60};
    // No room in the path, no node pool or no start point: each gives 0.
    EXPECT_EQ(0u, m->FindLevelFathAccurate(from, to, path, 0, &pool, &queue, par, out, 1, 3, &table));
    EXPECT_EQ(0u, m->FindLevelFath(from, to, path, 4, nullptr, &queue, par, out, 1, 3, &table));
    EXPECT_EQ(0u, m->FindCubeFath(nullptr, to, path, 4, &pool, &queue, par, out, 1, 3, &table));
    ASSERT_EQ(1u, m->FindLevelFathAccurate(from, to, path, 4, &pool, &queue, par, out, 1, 3, &table));
    // With start and end in one brick the path holds its plain x, y and z instead of a key. The
    // count is 1 although three entries are filled, so a caller needs room for three.
    EXPECT_EQ(1u, path[0]);
    EXPECT_EQ(0u, path[1]);
    EXPECT_EQ(1u, path[2]);
}

}  // namespace
