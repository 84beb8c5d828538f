#include <gtest/gtest.h>

#include <vector>

#include "nav/navigation.h"
#include "tests/nav/nav_suite.h"

namespace {

class NavStraight : public navfix::NavSuite {};

using navfix::MeshPtr;

std::vector<i32> Straight(const SNMNavMesh* m, const i32* s, const i32* e, const std::vector<u32>& corridor,
                          i32 max = 16) {
    i32 pts[64 * 3];
    const i32 n = m->FindStraightPath(s, e, corridor.data(), static_cast<i32>(corridor.size()), pts, nullptr, nullptr, max);
    return std::vector<i32>(pts, pts + n * 3);
}

TEST_F(NavStraight, WidePortalsNarrowByAQuarter) {
    // Two cells of one tile whose portal is 100 wide (squared 10000) or 99 (9801); the way runs 10 units off
    // one end of it.
    for (i32 w : {100, 99}) {
        SCOPED_TRACE(w);
        navfix::SGrid g;
        g.rows = {".."};
        g.cell = w;
        g.cellsPerTile = 4;
        navfix::SGridBuilder b(g);
        MeshPtr m{b.Build()};
        ASSERT_NE(m.m, nullptr);
        const i32 s[3] = {w / 2, 0, 10}, e[3] = {w + w / 2, 0, 10};
        const std::vector<i32> got = Straight(m.m, s, e, {b.Ref(m.m, 0, 0), b.Ref(m.m, 1, 0)});
        if (w == 100) EXPECT_EQ(got, (std::vector<i32>{50, 0, 10, 100, 0, 25, 150, 0, 10}));
        else EXPECT_EQ(got, (std::vector<i32>{49, 0, 10, 148, 0, 10}));
    }
}

TEST_F(NavStraight, PortalEndsOnTileCornersStay) {
    navfix::SGrid g;
    g.rows = {".."};
    g.cell = 128;
    g.cellsPerTile = 1;
    navfix::SGridBuilder b(g);
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    const i32 s[3] = {64, 0, 5}, e[3] = {192, 0, 5};
    EXPECT_EQ(Straight(m.m, s, e, {b.Ref(m.m, 0, 0), b.Ref(m.m, 1, 0)}), (std::vector<i32>{64, 0, 5, 192, 0, 5}));
}

TEST_F(NavStraight, ShortCorridorsAndLimits) {
    navfix::SGrid g;
    g.rows = {"....", "###.", "....", "...."};
    navfix::SGridBuilder b(g);
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    const i32 s[3] = {10, 0, 10}, e[3] = {50, 0, 40};
    EXPECT_EQ(Straight(m.m, s, e, {b.Ref(m.m, 0, 0)}), (std::vector<i32>{10, 0, 10, 50, 0, 40}));
    EXPECT_EQ(Straight(m.m, s, s, {b.Ref(m.m, 0, 0)}), (std::vector<i32>{10, 0, 10}));
    const i32 out[3] = {-20, 0, 10};  // outside: starts on the boundary
    EXPECT_EQ(Straight(m.m, out, e, {b.Ref(m.m, 0, 0)}), (std::vector<i32>{0, 0, 10, 50, 0, 40}));
    EXPECT_EQ(Straight(m.m, s, e, {b.Ref(m.m, 0, 0)}, 1), (std::vector<i32>{10, 0, 10}));
    EXPECT_EQ(Straight(m.m, s, e, {0}), std::vector<i32>{});
    // The full detour has four points; two fit.
    const std::vector<u32> corridor = {b.Ref(m.m, 0, 0), b.Ref(m.m, 1, 0), b.Ref(m.m, 2, 0), b.Ref(m.m, 3, 0),
                                       b.Ref(m.m, 3, 1), b.Ref(m.m, 3, 2), b.Ref(m.m, 2, 2), b.Ref(m.m, 1, 2),
                                       b.Ref(m.m, 0, 2)};
    const i32 s2[3] = {32, 0, 32}, e2[3] = {32, 0, 160};
    EXPECT_EQ(Straight(m.m, s2, e2, corridor, 2), (std::vector<i32>{32, 0, 32, 192, 0, 64}));
    // A corridor broken in the middle ends on the last polygon reached, at its point nearest the end.
    EXPECT_EQ(Straight(m.m, s2, e2, {corridor[0], corridor[1], corridor[5]}),
              (std::vector<i32>{32, 0, 32, 64, 0, 64}));
}

TEST_F(NavStraight, CorridorMoves) {
    navfix::SGrid g;
    g.rows = {"...."};
    navfix::SGridBuilder b(g);
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    const std::vector<u32> c = {b.Ref(m.m, 0, 0), b.Ref(m.m, 1, 0), b.Ref(m.m, 2, 0)};
    const i32 s[3] = {10, 0, 30};
    i32 r[3];
    const i32 near[3] = {40, 0, 20};
    EXPECT_EQ(m->MoveAlongPathCorridor(s, near, r, c.data(), 3), 0);
    EXPECT_EQ(std::vector<i32>(r, r + 3), (std::vector<i32>{40, 0, 20}));
    const i32 t2[3] = {150, 0, 30};
    EXPECT_EQ(m->MoveAlongPathCorridor(s, t2, r, c.data(), 3), 2);
    EXPECT_EQ(std::vector<i32>(r, r + 3), (std::vector<i32>{150, 0, 30}));
    const i32 beyond[3] = {300, 0, 30};  // past the corridor's end: stops on its last edge
    EXPECT_EQ(m->MoveAlongPathCorridor(s, beyond, r, c.data(), 3), 2);
    EXPECT_EQ(r[0], 192);
    const i32 aside[3] = {30, 0, 200};  // off to the side: held on the first polygon's wall
    EXPECT_EQ(m->MoveAlongPathCorridor(s, aside, r, c.data(), 3), 0);
    EXPECT_EQ(std::vector<i32>(r, r + 3), (std::vector<i32>{30, 0, 64}));
    EXPECT_EQ(m->MoveAlongPathCorridor(s, t2, r, c.data(), 0), 0);
}

TEST_F(NavStraight, RayCasts) {
    navfix::SGrid g;
    g.rows = {"..b."};
    navfix::SGridBuilder b(g);
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    const u32 r0 = b.Ref(m.m, 0, 0);
    const i32 s[3] = {20, 0, 32};
    i32 hit[3], normal[3];
    u32 visited[8];
    const i32 inside[3] = {50, 0, 40};
    EXPECT_EQ(m->Raycast(r0, s, inside, 0, hit, normal, visited, 8), 0);
    EXPECT_EQ(std::vector<i32>(hit, hit + 3), (std::vector<i32>{50, 0, 40}));
    EXPECT_EQ(std::vector<i32>(normal, normal + 3), (std::vector<i32>{0, 0, 0}));
    const i32 far[3] = {230, 0, 32};
    EXPECT_EQ(m->Raycast(r0, s, far, 0, hit, normal, visited, 8), 0);  // across both tiles
    EXPECT_EQ(hit[0], 230);
    // The flagged cell stops the ray on the exit edge of the last cell it may cross.
    EXPECT_EQ(m->Raycast(r0, s, far, 2, hit, normal, visited, 8), 1);
    EXPECT_EQ(std::vector<i32>(hit, hit + 3), (std::vector<i32>{127, 0, 32}));  // parameters truncate towards the start
    EXPECT_EQ(std::vector<i32>(normal, normal + 3), (std::vector<i32>{-64, 0, 0}));
    EXPECT_EQ(visited[0], r0);
    EXPECT_EQ(visited[1], b.Ref(m.m, 1, 0));
    const i32 off[3] = {20, 0, 200};  // leaves the mesh over its edge
    EXPECT_EQ(m->Raycast(r0, s, off, 0, hit, normal, nullptr, 0), 1);
    EXPECT_EQ(hit[2], 63);
    EXPECT_EQ(m->Raycast(0, s, off, 0, hit, normal, nullptr, 0), 1);
}

}  // namespace
