/*
 * Runs the searches over small grids drawn as text rows and compares them with results that follow
 * from the cell layout. The builder turns a grid into a mesh and also turns cell coordinates into
 * polygon references, so expected corridors can be written as cells. FindPath yields a corridor of
 * references, and FindStraightPath takes that corridor to produce corner points, so the first test
 * feeds one into the other. The node pool and queue come from the caller or, in the short call
 * form, from the mesh. The later tests cover flag filters, bounded searches, wall distance and the
 * polygons around a point.
 */
#include <gtest/gtest.h>

#include <vector>

#include "nav/navigation.h"
#include "nav/navnode.h"
#include "tests/nav/nav_suite.h"

namespace {

class NavSearch : public navfix::NavSuite {};

using navfix::MeshPtr;
using navfix::Detour;

// The order of the cells is kept, since the result is compared element by element with a path
// running from start to goal.
std::vector<u32> Corridor(const navfix::SGridBuilder& b, const SNMNavMesh* m,
                          std::initializer_list<std::pair<i32, i32>> cells) {
    std::vector<u32> out;
    for (auto [x, z] : cells) out.push_back(b.Ref(m, x, z));
    return out;
}

TEST_F(NavSearch, AStarAndFunnelGoRoundTheWall) {
    navfix::SGridBuilder b(Detour());
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    SNMNodePool pool(16384, 4096);
    SNMNodeQueue queue(16384);
    const i32 s[3] = {32, 0, 32}, e[3] = {32, 0, 160};
    u32 path[32];
    const i32 n = m->FindPath(b.Ref(m.m, 0, 0), b.Ref(m.m, 0, 2), s, e, 0, path, 32, &pool, &queue, 0, nullptr);
    const std::vector<u32> want =
        Corridor(b, m.m, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2}});
    EXPECT_EQ(std::vector<u32>(path, path + n), want);

    i32 pts[16 * 3];
    u8 flags[16];
    u32 refs[16];
    const i32 np = m->FindStraightPath(s, e, path, n, pts, flags, refs, 16);
    // Both corners belong to cell (3, 1), the gap in the wall: with cells of 64 units the wall
    // ends at x = 3 x 64 = 192 and spans z 64 to 128.
    EXPECT_EQ(std::vector<i32>(pts, pts + np * 3), (std::vector<i32>{32, 0, 32, 192, 0, 64, 192, 0, 128, 32, 0, 160}));
    EXPECT_EQ(std::vector<u8>(flags, flags + np), (std::vector<u8>{1, 0, 0, 2}));
    EXPECT_EQ(refs[0], want[0]);
    // The end point carries no polygon reference, unlike the start, which carries the first of the
    // corridor.
    EXPECT_EQ(refs[3], 0u);

    // The mesh's own pool finds the same corridor; the first three from the start when only three fit.
    u32 three[3];
    EXPECT_EQ(m->FindPath(b.Ref(m.m, 0, 0), b.Ref(m.m, 0, 2), s, e, 0, three, 3), 3);
    EXPECT_EQ(std::vector<u32>(three, three + 3), std::vector<u32>(want.begin(), want.begin() + 3));
    // The mesh's pool still holds the nodes of the last search, so the closed list can be asked
    // afterwards, even for a polygon that did not fit into the output.
    EXPECT_NE(m->IsInClosedList(want[4]), 0);

    EXPECT_EQ(m->FindPath(want[0], want[0], s, s, 0, path, 32, nullptr, nullptr, 0, nullptr), 1);  // no pool needed
    EXPECT_EQ(path[0], want[0]);
    // Failures give length 0: no room for output, an end reference naming no polygon, and a
    // missing pool when start and end differ.
    EXPECT_EQ(m->FindPath(want[0], want[8], s, e, 0, path, 0, &pool, &queue, 0, nullptr), 0);
    EXPECT_EQ(m->FindPath(want[0], want[8] + 100, s, e, 0, path, 32, &pool, &queue, 0, nullptr), 0);
    EXPECT_EQ(m->FindPath(want[0], want[8], s, e, 0, path, 32, nullptr, &queue, 0, nullptr), 0);
}

TEST_F(NavSearch, FiltersAndLimitedSearches) {
    navfix::SGrid g;
    g.rows = {"......b...", ".........."};
    g.cellsPerTile = 2;
    navfix::SGridBuilder b(g);
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    SNMNodePool pool(1024, 256);
    SNMNodeQueue queue(1024);
    i32 s[3], e[3];
    b.Centre(0, 0, s);
    b.Centre(9, 0, e);
    u32 path[128];
    const u32 from = b.Ref(m.m, 0, 0), to = b.Ref(m.m, 9, 0);
    // Exclusion mask 2 matches the flag of the 'b' cell at (6, 0). The second row stays open, so a
    // way round it exists.
    i32 n = m->FindPath(from, to, s, e, 2, path, 64, &pool, &queue, 0, nullptr);
    ASSERT_GT(n, 0);
    EXPECT_EQ(path[n - 1], to);
    for (i32 i = 0; i < n; ++i) EXPECT_NE(path[i], b.Ref(m.m, 6, 0));  // the flagged cell is avoided
    // Limited to 40 expansions on a long way: the corridor ends where the search came closest.
    navfix::SGrid lg;
    // 64 x 2 cells make 128 polygons, as many as path can hold, so a shorter result below comes
    // from the search limit and not from the output size.
    lg.rows = {std::string(64, '.'), std::string(64, '.')};
    lg.cellsPerTile = 4;
    navfix::SGridBuilder lb(lg);
    MeshPtr lm{lb.Build()};
    ASSERT_NE(lm.m, nullptr);
    lb.Centre(0, 0, s);
    lb.Centre(63, 1, e);
    n = lm->FindPath(lb.Ref(lm.m, 0, 0), lb.Ref(lm.m, 63, 1), s, e, 0, path, 128, &pool, &queue, 1, nullptr);
    ASSERT_GT(n, 1);
    EXPECT_NE(path[n - 1], lb.Ref(lm.m, 63, 1));
    const i32 full = lm->FindPath(lb.Ref(lm.m, 0, 0), lb.Ref(lm.m, 63, 1), s, e, 0, path, 128, &pool, &queue, 0, nullptr);
    EXPECT_EQ(path[full - 1], lb.Ref(lm.m, 63, 1));
    EXPECT_GT(full, n);

    // The table builder's search never leaves the 5 x 5 tiles round the start tile.
    n = lm->FindPathForTable(lb.Ref(lm.m, 0, 0), lb.Ref(lm.m, 63, 1), s, e, 0, path, 128);
    // The start tile is in column 0, so two tiles to either side reach column 2 at most.
    ASSERT_GT(n, 0);
    for (i32 i = 0; i < n; ++i) {
        const SNMMeshTile* t = lm->GetTileByPolyRef(path[i], nullptr);
        EXPECT_LE(t->header->x, 2);
    }
}

TEST_F(NavSearch, WallsAndNeighbourhoods) {
    navfix::SGrid g;
    g.rows = {"....", "....", "....", "...."};
    navfix::SGridBuilder b(g);
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    // The map is 4 x 64 = 256 wide, so the four borders lie 100, 156, 110 and 146 away and the
    // min-x one wins. The normal is centre minus hit point, left at full length.
    const i32 c[3] = {100, 0, 110};
    i32 hit[3] = {7, 7, 7}, normal[3];
    EXPECT_EQ(m->FindDistanceToWall(b.Ref(m.m, 1, 1), c, 500, 0, hit, normal), 100);  // the min-x edge of the map
    EXPECT_EQ(std::vector<i32>(hit, hit + 3), (std::vector<i32>{0, 0, 110}));
    EXPECT_EQ(std::vector<i32>(normal, normal + 3), (std::vector<i32>{100, 0, 0}));
    // Refilled with a marker, to show that a search finding no wall returns the radius and leaves
    // the hit point unwritten.
    hit[0] = hit[1] = hit[2] = 7;
    EXPECT_EQ(m->FindDistanceToWall(b.Ref(m.m, 1, 1), c, 50, 0, hit, normal), 50);  // none within the radius
    EXPECT_EQ(hit[0], 7);
    // A flagged cell counts as a wall.
    navfix::SGrid fg = g;
    fg.rows[1] = ".b..";
    navfix::SGridBuilder fb(fg);
    MeshPtr fm{fb.Build()};
    const i32 c2[3] = {100, 0, 40};
    // The flagged cell (1, 1) begins at z = 64, which is 64 - 40 = 24 away and nearer than the map
    // border at 40.
    EXPECT_EQ(fm->FindDistanceToWall(fb.Ref(fm.m, 1, 0), c2, 500, 2, hit, normal), 24);
    EXPECT_EQ(hit[2], 64);

    u32 refs[32], parents[32];
    i32 costs[32];
    // With room for one entry the start polygon is reported alone. It has no parent, hence 0.
    EXPECT_EQ(m->FindPolysAround(b.Ref(m.m, 0, 0), c2, 1000, 0, refs, parents, costs, 1), 1);
    EXPECT_EQ(refs[0], b.Ref(m.m, 0, 0));
    EXPECT_EQ(parents[0], 0u);
    const i32 corner[3] = {10, 0, 10};
    // From (10, 10) the edges at x = 64 and z = 64 are 54 away; the corner (64, 64) is the nearest
    // point of (1, 1).
    const i32 n = m->FindPolysAround(b.Ref(m.m, 0, 0), corner, 70, 0, refs, parents, costs, 32);
    EXPECT_EQ(n, 3);  // (0,0) and the two cells whose shared edge lies within 70; (1,1)'s edges lie 76 off
    EXPECT_EQ(m->FindPolysAround(0, corner, 70, 0, refs, parents, costs, 32), 0);
}

}  // namespace
