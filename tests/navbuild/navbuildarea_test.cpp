#include "navbuild/navbuildarea.h"

#include <gtest/gtest.h>

#include "tests/navbuild/navbuild_scene.h"

namespace {

using navbscene::SCompact;
using navbscene::SHeightfield;
using navbscene::SScene;

const float kMin[3] = {0, 0, 0};
const float kMax[3] = {4, 2, 4};

// A flat 20 x 20 floor at height 0 (cell 0.2), compacted.
struct SFlat {
    SHeightfield h{20, 20, kMin, kMax, 0.2f, 0.2f};
    SCompact c;
    SFlat() {
        SScene sc;
        sc.Floor(0, 0, 4, 4, 0);
        EXPECT_TRUE(navbscene::BuildCompact(sc, h, c, 5, 2));
        EXPECT_EQ(c.chf.spanCount, 400);
    }
    u16 Area(int x, int z) const { return c.chf.areas[c.Cell(x, z).index]; }
};

TEST(NavBuildArea, ErosionTakesTheBorderStripNarrowerThanTheRadius) {
    struct {
        int radius, strip;  // columns eroded along every side
    } cases[] = {{0, 0}, {1, 1}, {3, 3}};
    for (const auto& c : cases) {
        SFlat f;
        ASSERT_TRUE(SNBErodeArea(SNB_WALKABLE_AREA, c.radius, f.c.chf));
        for (int z = 0; z < 20; ++z) {
            for (int x = 0; x < 20; ++x) {
                const int edge = std::min(std::min(x, z), std::min(19 - x, 19 - z));
                EXPECT_EQ(f.Area(x, z), edge < c.strip ? SNB_NULL_AREA : SNB_WALKABLE_AREA)
                    << "radius " << c.radius << " at " << x << "," << z;
            }
        }
    }
}

TEST(NavBuildArea, ErosionMeasuresDiagonalsAroundAHole) {
    // One null column in the middle: its four neighbours are boundary (0); two straight steps away is 4; the
    // diagonal (12, 12) is 2 + 3 = 5, where straight steps alone would give 6.
    SFlat f;
    f.c.chf.areas[f.c.Cell(10, 10).index] = SNB_NULL_AREA;
    ASSERT_TRUE(SNBErodeArea(SNB_WALKABLE_AREA, 3, f.c.chf));  // threshold 6
    EXPECT_EQ(f.Area(13, 10), SNB_NULL_AREA);
    EXPECT_EQ(f.Area(12, 12), SNB_NULL_AREA);
    EXPECT_EQ(f.Area(14, 10), SNB_WALKABLE_AREA);
    EXPECT_EQ(f.Area(13, 13), SNB_WALKABLE_AREA);
    EXPECT_EQ(f.Area(10, 6), SNB_WALKABLE_AREA);
}

TEST(NavBuildArea, VolumesStampAndCombineTheirIds) {
    SFlat f;
    f.c.chf.areas[f.c.Cell(3, 3).index] = 5;
    f.c.chf.areas[f.c.Cell(4, 4).index] = SNB_NULL_AREA;
    // Columns 2..5 (centres 0.5..1.1) and, overlapping, 4..7.
    const float a[12] = {0.4f, 0, 0.4f, 0.4f, 0, 1.2f, 1.2f, 0, 1.2f, 1.2f, 0, 0.4f};
    const float b[12] = {0.8f, 0, 0.8f, 0.8f, 0, 1.6f, 1.6f, 0, 1.6f, 1.6f, 0, 0.8f};
    SNBMarkConvexPolyArea(a, 4, 0, 0, 8, f.c.chf);  // floor 0 lies exactly on the range's ends
    SNBMarkConvexPolyArea(b, 4, 0, 1, 1, f.c.chf);
    EXPECT_EQ(f.Area(3, 3), 13);          // 5 | 8
    EXPECT_EQ(f.Area(2, 2), 8);
    EXPECT_EQ(f.Area(5, 5), 9);           // inside both
    EXPECT_EQ(f.Area(6, 6), 1);
    EXPECT_EQ(f.Area(4, 4), SNB_NULL_AREA);
    EXPECT_EQ(f.Area(1, 1), SNB_WALKABLE_AREA);
    EXPECT_EQ(f.Area(8, 8), SNB_WALKABLE_AREA);
    // An outline whose right edge passes exactly through column 9's centre (x 1.9) leaves it.
    const float edge[12] = {1.3f, 0, 1.7f, 1.3f, 0, 2.1f, 1.9f, 0, 2.1f, 1.9f, 0, 1.7f};
    SNBMarkConvexPolyArea(edge, 4, 0, 1, 2, f.c.chf);
    EXPECT_EQ(f.Area(8, 9), 2);
    EXPECT_EQ(f.Area(9, 9), SNB_WALKABLE_AREA);
    // Above the floor's height: nothing.
    SNBMarkConvexPolyArea(a, 4, 0.5f, 1, 4, f.c.chf);
    EXPECT_EQ(f.Area(2, 2), 8);
}

TEST(NavBuildArea, BoxesKeepTheSmallerId) {
    SFlat f;
    f.c.chf.areas[f.c.Cell(1, 1).index] = 3;
    f.c.chf.areas[f.c.Cell(2, 2).index] = SNB_NULL_AREA;
    const float bmin[3] = {0, 0, 0}, bmax[3] = {0.7f, 0, 0.7f};
    SNBMarkBoxArea(bmin, bmax, 6, f.c.chf);
    EXPECT_EQ(f.Area(0, 0), 6);
    EXPECT_EQ(f.Area(1, 1), 3);
    EXPECT_EQ(f.Area(2, 2), SNB_NULL_AREA);
    EXPECT_EQ(f.Area(4, 4), SNB_WALKABLE_AREA);
}

}  // namespace
