/*
 * Checks the mesh's spatial lookups: which polygons a point or box meets, which floor of a stack
 * is chosen, and where heights, closest points and shared edges lie. Each test describes a grid,
 * lets the builder turn it into a mesh of its own and compares query results with values worked
 * out from the grid. Cells are 64 units wide, two by two to a tile, and y is the height. A polygon
 * reference is the tile's reference with the polygon's index in its low bits, and 0 means no
 * polygon.
 */
#include <gtest/gtest.h>

#include <vector>

#include "nav/navigation.h"
#include "tests/nav/nav_suite.h"

namespace {

class NavQuery : public navfix::NavSuite {};

using navfix::MeshPtr;
using navfix::Open4;

TEST_F(NavQuery, BoxQueriesWalkTilesRowByRow) {
    // The same results, in the same order, are expected with the grid's bvTree flag on and off.
    for (bool tree : {true, false}) {
        SCOPED_TRACE(tree);
        navfix::SGrid g = Open4();
        g.bvTree = tree;
        g.rows[1] = "..b.";
        navfix::SGridBuilder b(g);
        MeshPtr m{b.Build()};
        ASSERT_NE(m.m, nullptr);
        // The box spans 28..228 in x and z, so it meets all 4 x 4 cells.
        const i32 c[3] = {128, 0, 128}, e[3] = {100, 10, 100};
        u32 refs[32];
        ASSERT_EQ(m->QueryPolygons(c, e, 0, refs, 32), 16);
        EXPECT_EQ(m->QueryPolygons(c, e, 2, refs, 32), 15);  // flags sharing a bit with the filter are left out
        // Room for 6 of the 16 matches: four from the first tile and two from the next. Masking
        // the low two bits strips the index among a tile's four polygons.
        ASSERT_EQ(m->QueryPolygons(c, e, 0, refs, 6), 6);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(refs[i] & ~3u, m->GetTileRefAt(0, 0));
        // z outer, x inner: the tile beside comes before the tile below.
        EXPECT_EQ(refs[4] & ~3u, m->GetTileRefAt(1, 0));
        EXPECT_EQ(refs[5] & ~3u, m->GetTileRefAt(1, 0));
        const i32 c2[3] = {32, 0, 32}, e2[3] = {10, 10, 10};
        ASSERT_EQ(m->QueryPolygons(c2, e2, 0, refs, 32), 1);
        EXPECT_EQ(refs[0], b.Ref(m.m, 0, 0));
        // At y 490..510 the box is over the cell but far above its floor at 0.
        const i32 high[3] = {32, 500, 32};
        EXPECT_EQ(m->QueryPolygons(high, e2, 0, refs, 32), 0);
    }
}

TEST_F(NavQuery, PointQueriesAndStackedFloors) {
    navfix::SGrid g = Open4();
    // Cell (0, 0) gets two more floors, at heights 90 and 160, above its ground at 0.
    g.floors = {{0, 0, 90}, {0, 0, 160}};
    navfix::SGridBuilder b(g);
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    const u32 ground = b.Ref(m.m, 0, 0);
    const u32 mid = m->GetTileRefAt(0, 0) | static_cast<u32>(b.FloorIndex(0));
    const u32 roof = m->GetTileRefAt(0, 0) | static_cast<u32>(b.FloorIndex(1));
    u32 refs[4];
    const i32 at80[3] = {20, 80, 20};
    // Three floors match, but the count returned stops at the capacity of 2.
    EXPECT_EQ(m->QueryPolygons2(at80, 0, refs, 2), 2);
    EXPECT_EQ(m->QueryPolygons2(at80, 0, refs, 4), 3);
    const i32 lone[3] = {200, 0, 200};
    EXPECT_EQ(m->QueryPolygons2(lone, 0, refs, 2), 1);
    EXPECT_EQ(m->QueryPolygons(lone, 0, refs, 4), 1);
    EXPECT_EQ(refs[0], b.Ref(m.m, 3, 3));
    EXPECT_EQ(m->QueryPolygons(lone, 0, refs, 0), 0);
    const i32 below[3] = {200, -120, 200};
    EXPECT_EQ(m->QueryPolygons(below, 0, refs, 4), 0);
    // A point on the edge shared by two cells belongs to one of them.
    const i32 onEdge[3] = {64, 0, 96};
    EXPECT_EQ(m->QueryPolygons2(onEdge, 0, refs, 4), 1);
    // The count goes in as the capacity and comes back as the number found.
    u32 count = 4;
    EXPECT_EQ(m->FindLowPoint3(at80, 0, nullptr, refs, count), 3u);
    EXPECT_EQ(count, 3u);

    // Floors 10 below and 80 above: the upper; the roof 150 above is out of reach.
    const i32 pos[3] = {20, 10, 20};
    i32 h = -1;
    EXPECT_EQ(m->FindLowPoint(pos, 0, &h), mid);
    EXPECT_EQ(h, 90);
    // The floor at 90 is only 10 below, yet the one above is preferred.
    const i32 pos2[3] = {20, 100, 20};
    EXPECT_EQ(m->FindLowPoint(pos2, 0, &h), roof);  // 60 above
    const i32 c[3] = {20, 30, 20}, e[3] = {5, 200, 5};
    EXPECT_EQ(m->FindLowPoint(c, e, 0, &h), ground);  // closest in height
    EXPECT_EQ(h, 0);
    // With a box the height distance decides: 160 is 20 away, 90 is 50 and the ground 140.
    const i32 c2[3] = {20, 140, 20};
    EXPECT_EQ(m->FindLowPoint(c2, e, 0, &h), roof);
}

TEST_F(NavQuery, HeightsClosestPointsAndPortals) {
    navfix::SGrid g = Open4();
    // The floor is a ramp along x: cell (1, 0), x 64..128, rises from 16 to 32.
    g.height = [](i32 x, i32) { return x / 4; };
    navfix::SGridBuilder b(g);
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    const u32 r = b.Ref(m.m, 1, 0);
    i32 h = -1;
    const i32 p[3] = {96, 0, 32};
    ASSERT_EQ(m->GetPolyHeight(r, p, &h), 1);
    EXPECT_EQ(h, 24);
    const i32 away[3] = {300, 0, 32};
    EXPECT_EQ(m->GetPolyHeight(r, away, &h), 0);
    EXPECT_EQ(m->GetPolyHeight(0, p, &h), 0);

    i32 out[3];
    // A point within the outline comes back unchanged, its y of 7 included, though the ramp there
    // is at 22.
    const i32 inside[3] = {90, 7, 40};
    ASSERT_EQ(m->ClosestPointOnPolyBoundary(r, inside, out), 1);
    EXPECT_EQ(std::vector<i32>(out, out + 3), std::vector<i32>(inside, inside + 3));
    const i32 outside[3] = {96, 0, -40};
    ASSERT_EQ(m->ClosestPointOnPolyBoundary(r, outside, out), 1);
    EXPECT_EQ(std::vector<i32>(out, out + 3), (std::vector<i32>{96, 24, 0}));
    const i32 over[3] = {96, 100, 32};
    ASSERT_EQ(m->ClosestPointOnPoly(r, over, out), 1);
    EXPECT_NEAR(out[1], out[0] / 4, 1);  // on the detail surface

    // The point is off the map, but its box reaches x 20, so the nearest point lies on the edge at
    // x 0.
    const i32 off[3] = {-30, 0, 40}, ext[3] = {50, 50, 50};
    i32 nearest[3];
    EXPECT_EQ(m->FindNearestPoly(off, ext, 0, nearest), b.Ref(m.m, 0, 0));
    EXPECT_EQ(nearest[0], 0);
    EXPECT_EQ(nearest[2], 40);
    const i32 lost[3] = {-300, 0, 40};
    EXPECT_EQ(m->FindNearestPoly(lost, ext, 0, nearest), 0u);

    i32 centre[3];
    ASSERT_EQ(m->GetPolyCenterPoint(r, centre), 1);
    EXPECT_EQ(std::vector<i32>(centre, centre + 3), (std::vector<i32>{96, 24, 32}));

    i32 left[3], right[3], midp[3];
    u8 ft = 9, tt = 9;
    // The cells share the edge z 64, and its ends carry the ramp's heights.
    ASSERT_EQ(m->getPortalPoints(r, b.Ref(m.m, 1, 1), left, right, ft, tt), 1);
    EXPECT_EQ(ft, 0);
    EXPECT_EQ(std::vector<i32>(left, left + 3), (std::vector<i32>{64, 16, 64}));
    EXPECT_EQ(std::vector<i32>(right, right + 3), (std::vector<i32>{128, 32, 64}));
    ASSERT_EQ(m->getEdgeMidPoint(r, b.Ref(m.m, 1, 1), midp), 1);
    EXPECT_EQ(std::vector<i32>(midp, midp + 3), (std::vector<i32>{96, 24, 64}));
    EXPECT_EQ(m->getPortalPoints(r, b.Ref(m.m, 3, 3), left, right, ft, tt), 0);  // not linked

    // The box spans heights 19..29 and the ramp is at 24 under its centre; the higher box starts
    // at 55.
    const i32 box[3] = {96, 24, 32}, half[3] = {5, 5, 5};
    EXPECT_EQ(m->BoxInsect(box, half), 1);
    const i32 above[3] = {96, 60, 32};
    EXPECT_EQ(m->BoxInsect(above, half), 0);
}

}  // namespace
