// The brick trace: the order of the face-connected walk, list and line output, and the ground normal found
// through the accurate triangles of the probe's first bricks.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "tests/nav/nav_brick_fixture.h"
#include "tests/nav/nav_suite.h"

namespace {

class NavBrickTrace : public navfix::NavSuite {};

using Bricks = std::vector<std::tuple<i32, i32, i32>>;

Bricks Walk(const SNMNavMesh& m, std::vector<i32> a, std::vector<i32> b, i32 capacity = 64,
            std::vector<SNavDBVertex>* lines = nullptr) {
    std::vector<i32> list(static_cast<size_t>(capacity) * 3 + 3);
    i32 count = -1;
    std::vector<SNavDBVertex> own;
    m.GetLineCheckPix(a.data(), b.data(), lines ? *lines : own, list.data(), &count, capacity);
    Bricks out;
    for (i32 i = 0; i < count; ++i) out.emplace_back(list[i * 3], list[i * 3 + 1], list[i * 3 + 2]);
    return out;
}

TEST_F(NavBrickTrace, WalkOrder) {
    navbrick::MeshPtr m = navbrick::MakeBrickMesh({});
    ASSERT_TRUE(m);
    EXPECT_EQ(Walk(*m, {0, 0, 0}, {100, 10, 0}), (Bricks{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    EXPECT_EQ(Walk(*m, {0, 0, 0}, {64, 64, 64}),
              (Bricks{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {2, 1, 1}, {2, 1, 2}, {2, 2, 2}}));
    EXPECT_EQ(Walk(*m, {0, 0, 0}, {64, 32, 0}), (Bricks{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}}));
    EXPECT_EQ(Walk(*m, {40, 0, 0}, {-40, 0, 0}), (Bricks{{1, 0, 0}, {0, 0, 0}, {-1, 0, 0}, {-2, 0, 0}}));
    EXPECT_EQ(Walk(*m, {3, 4, 5}, {30, 20, 10}), (Bricks{{0, 0, 0}}));
    // z and y majors; every brick shares a face with the one before.
    for (auto [a, b] : {std::pair<std::vector<i32>, std::vector<i32>>{{5, 7, 9}, {-70, 300, 90}},
                        {{0, 0, 0}, {33, -47, 400}}, {{-500, 20, 31}, {600, -100, -999}}}) {
        const Bricks w = Walk(*m, a, b, 200);
        ASSERT_FALSE(w.empty());
        EXPECT_EQ(w.back(), std::make_tuple(b[0] >> 5, b[1] >> 5, b[2] >> 5));
        for (size_t i = 1; i < w.size(); ++i) {
            const i32 dist = std::abs(std::get<0>(w[i]) - std::get<0>(w[i - 1])) +
                             std::abs(std::get<1>(w[i]) - std::get<1>(w[i - 1])) +
                             std::abs(std::get<2>(w[i]) - std::get<2>(w[i - 1]));
            EXPECT_EQ(dist, 1) << i;
        }
    }

    // A full list sends the rest to the lines, two corners per brick.
    std::vector<SNavDBVertex> lines;
    EXPECT_EQ(Walk(*m, {0, 0, 0}, {150, 0, 0}, 2, &lines), (Bricks{{0, 0, 0}, {1, 0, 0}}));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].x, 64.0f);
    EXPECT_EQ(lines[1].x, 96.0f);
    EXPECT_EQ(lines[1].y, 32.0f);
    lines.clear();
    EXPECT_EQ(Walk(*m, {3, 4, 5}, {6, 7, 8}, 0, &lines), Bricks{});
    EXPECT_EQ(lines.size(), 2u);
    // The horizontal trace stays in the start's row.
    lines.clear();
    const i32 a[3] = {0, 40, 0}, b[3] = {64, 900, 40};
    m->GetLineCheck2DPix(a, b, lines);
    ASSERT_EQ(lines.size(), 8u);  // (0,1,0) (1,1,0) (1,1,1) (2,1,1)
    for (size_t i = 0; i < lines.size(); i += 2) EXPECT_EQ(lines[i].y, 32.0f);
    EXPECT_EQ(lines[6].x, 64.0f);
    EXPECT_EQ(lines[6].z, 32.0f);
}

TEST_F(NavBrickTrace, GroundNormal) {
    // Cube (0, 0, 0), octant 0: a floor at 34.4 winding up and one at 47.2 winding down; cube (1, 0, 0): a wall
    // at x 530. No cube at (0, 0, 1).
    const std::vector<navbrick::STri> tris = {
        {{0, 34.4f, 0}, {0, 34.4f, 200}, {200, 34.4f, 0}, 1, {0, 0, 0}, 0},
        {{0, 47.2f, 0}, {200, 47.2f, 0}, {0, 47.2f, 200}, 1, {0, 0, 0}, 0},
        {{530, 0, 0}, {530, 200, 0}, {530, 0, 200}, 1, {1, 0, 0}, 0},
    };
    navbrick::MeshPtr m = navbrick::MakeBrickMesh({}, tris);
    ASSERT_TRUE(m);
    const i32 pos[3] = {100, 60, 100};
    const float down[3] = {0, -1, 0};
    float n[3] = {9, 9, 9};
    EXPECT_EQ(m->GetTrangelNormal(pos, down, n), 0);  // main file not marked loaded
    EXPECT_EQ(n[0], 9.0f);
    m->TileFiles().mainFile.loaded = 1;
    ASSERT_EQ(m->GetTrangelNormal(pos, down, n), 1);
    EXPECT_FLOAT_EQ(n[1], -1.0f);  // the nearer floor (t 0.2) decides
    EXPECT_FLOAT_EQ(n[0] * n[0] + n[2] * n[2], 0.0f);
    // Across a cube border: the first bricks have no cube, the wall's brick answers.
    const i32 side[3] = {500, 60, 100};
    const float east[3] = {1, 0, 0};
    ASSERT_EQ(m->GetTrangelNormal(side, east, n), 1);
    EXPECT_FLOAT_EQ(std::abs(n[0]), 1.0f);
    // Nothing in reach.
    const i32 high[3] = {100, 400, 100};
    n[0] = 9;
    EXPECT_EQ(m->GetTrangelNormal(high, down, n), 0);
    EXPECT_EQ(n[0], 9.0f);
}

// Each brick of the walk is one the segment passes through: where the segment leaves a brick row by two sides
// before the next major step, it takes the side it crosses first. With large bricks and long segments the
// products deciding that pass 64 bits.
TEST_F(NavBrickTrace, LongSegmentsOverLargeBricksVisitOnlyBricksOnTheSegment) {
    SNMNavMeshParams p = navcube::Params(64, 0, 0, 0);
    p.brickShift = 20;
    p.brickSize = 1 << 20;
    p.cubeEdge = 1 << 24;
    navbrick::MeshPtr m(new SNMNavMesh());
    ASSERT_EQ(m->Init(&p), 1);
    const long double B = 1 << 20;
    // Whether the closed brick b meets the segment a..e (slabs, in the parameter t of the segment).
    auto meets = [&](const std::vector<i32>& a, const std::vector<i32>& e, const std::tuple<i32, i32, i32>& b) {
        const i32 c[3] = {std::get<0>(b), std::get<1>(b), std::get<2>(b)};
        long double lo = 0, hi = 1;
        for (int k = 0; k < 3; ++k) {
            const long double from = a[k], d = static_cast<long double>(e[k]) - a[k];
            const long double min = c[k] * B, max = (c[k] + 1) * B;
            if (d == 0) {
                if (from < min || from > max) return false;
                continue;
            }
            long double t0 = (min - from) / d, t1 = (max - from) / d;
            if (t0 > t1) std::swap(t0, t1);
            lo = std::max(lo, t0);
            hi = std::min(hi, t1);
        }
        return lo <= hi + 1e-12L;
    };
    for (auto [a, e] : {std::pair<std::vector<i32>, std::vector<i32>>{{123457, 654321, 999}, {2012345678, 1498765432, 1001234567}},
                        {{2101234567, 77777, 1900000001}, {5, 1987654321, 300000}},
                        {{1000, 2000000000, 3000}, {1999999999, 1000000, 1333333333}}}) {
        SCOPED_TRACE(a[0]);
        const Bricks w = Walk(*m, a, e, 8000);
        ASSERT_GT(w.size(), 3000u);
        EXPECT_EQ(w.back(), std::make_tuple(e[0] >> 20, e[1] >> 20, e[2] >> 20));
        i32 off = 0;
        for (const auto& b : w) off += meets(a, e, b) ? 0 : 1;
        EXPECT_EQ(off, 0);
    }
}

}  // namespace
