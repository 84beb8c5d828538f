#include "navbuild/navbuildregion.h"

#include <gtest/gtest.h>

#include <set>

#include "navbuild/navbuildarea.h"
#include "tests/navbuild/navbuild_scene.h"

namespace {

using navbscene::SCompact;
using navbscene::SHeightfield;
using navbscene::SScene;

const float kMin[3] = {0, 0, 0};
const float kMax[3] = {10, 2, 10};
constexpr float kCs = 0.25f;  // 40 x 40 columns

// A 10 x 10 plane without its middle square 4..6; the floors ending on a column boundary also fill columns
// 16, so the hole is columns 17..23.
SScene PlaneWithHole() {
    SScene sc;
    sc.Floor(0, 0, 10, 4, 0);
    sc.Floor(0, 6, 10, 10, 0);
    sc.Floor(0, 4, 4, 6, 0);
    sc.Floor(6, 4, 10, 6, 0);
    return sc;
}

struct SBuilt {
    SHeightfield h{40, 40, kMin, kMax, kCs, 0.2f};
    SCompact c;
    explicit SBuilt(const SScene& sc) { EXPECT_TRUE(navbscene::BuildCompact(sc, h, c, 5, 2)); }
    std::set<int> Ids() const {
        std::set<int> ids;
        for (int i = 0; i < c.chf.spanCount; ++i) {
            if (c.chf.spans[i].reg && !(c.chf.spans[i].reg & SNB_BORDER_REG)) ids.insert(c.chf.spans[i].reg);
        }
        return ids;
    }
    u16 Reg(int x, int z) const { return c.chf.spans[c.Cell(x, z).index].reg; }
};

void ExpectConsecutive(const std::set<int>& ids, int maxRegions) {
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), static_cast<int>(ids.size()));
    EXPECT_EQ(maxRegions, static_cast<int>(ids.size()));
}

TEST(NavBuildRegion, DistanceFieldOfAPlane) {
    SScene sc;
    sc.Floor(0, 0, 4.9f, 4.9f, 0);  // columns 0..19
    SBuilt b(sc);
    ASSERT_TRUE(SNBBuildDistanceField(b.c.chf));
    EXPECT_EQ(b.c.chf.maxDistance, 18);  // 9 straight steps from the nearest border column
    EXPECT_EQ(b.c.chf.dist[b.c.Cell(0, 7).index], 0);
    int prev = -1;
    for (int x = 0; x < 10; ++x) {
        const int d = b.c.chf.dist[b.c.Cell(x, 10).index];
        EXPECT_GE(d, prev);
        prev = d;
    }
    EXPECT_GE(prev, 15);
}

TEST(NavBuildRegion, APlaneWithAHoleIsCoveredByBorderAndConsecutiveRegions) {
    SBuilt b(PlaneWithHole());
    ASSERT_TRUE(SNBBuildDistanceField(b.c.chf));
    ASSERT_TRUE(SNBBuildRegions(b.c.chf, 3, 8, 20));
    ExpectConsecutive(b.Ids(), b.c.chf.maxRegions);
    for (int z = 0; z < 40; ++z) {
        for (int x = 0; x < 40; ++x) {
            const SNBCompactCell& cell = b.c.Cell(x, z);
            if (x >= 17 && x <= 23 && z >= 17 && z <= 23) {
                EXPECT_EQ(cell.count, 0u);
                continue;
            }
            ASSERT_EQ(cell.count, 1u) << x << "," << z;
            const u16 r = b.Reg(x, z);
            u16 want = 0;  // later paints win on the corners
            if (x < 3) want = 0x8001;
            if (x >= 37) want = 0x8002;
            if (z < 3) want = 0x8003;
            if (z >= 37) want = 0x8004;
            if (want)
                EXPECT_EQ(r, want) << x << "," << z;
            else
                EXPECT_TRUE(r != 0 && !(r & SNB_BORDER_REG)) << x << "," << z << " " << r;
        }
    }
}

TEST(NavBuildRegion, SmallIsolatedRegionsGoAndSmallOnesMerge) {
    // The plane with a hole, and a 1.5 x 1.5 island (36 spans) standing apart on the far side of a gap.
    SScene sc;
    sc.Floor(0, 0, 6, 10, 0);
    sc.Floor(8.1f, 8.1f, 9.4f, 9.4f, 0);  // columns 32..37
    struct {
        int minArea, mergeArea;
        bool island;
    } cases[] = {{37, 0, false}, {36, 0, true}};
    for (const auto& c : cases) {
        SBuilt b(sc);
        ASSERT_TRUE(SNBBuildDistanceField(b.c.chf));
        ASSERT_TRUE(SNBBuildRegions(b.c.chf, 0, c.minArea, c.mergeArea));
        EXPECT_EQ(b.Reg(34, 34) != 0, c.island) << c.minArea;
        EXPECT_NE(b.Reg(5, 5), 0);
        ExpectConsecutive(b.Ids(), b.c.chf.maxRegions);
    }
    // Merging: every region of the plane with a hole may merge when the merge size is large.
    SBuilt few(PlaneWithHole()), many(PlaneWithHole());
    ASSERT_TRUE(SNBBuildDistanceField(few.c.chf));
    ASSERT_TRUE(SNBBuildDistanceField(many.c.chf));
    ASSERT_TRUE(SNBBuildRegions(many.c.chf, 0, 0, 0));
    ASSERT_TRUE(SNBBuildRegions(few.c.chf, 0, 0, 100000));
    EXPECT_LT(few.Ids().size(), many.Ids().size());
    ExpectConsecutive(few.Ids(), few.c.chf.maxRegions);
    ExpectConsecutive(many.Ids(), many.c.chf.maxRegions);
}

TEST(NavBuildRegion, SmallRegionsMergeIntoTheirNeighbour) {
    // A U: rows 0-4 whole (50 spans), then two arms of 4 x 5 (20 spans each) with a gap between them. The sweep
    // makes three regions; arms up to mergeRegionSize join the base, larger ones stay.
    struct {
        int merge;
        size_t regions;
    } cases[] = {{19, 3}, {20, 1}, {0, 3}};
    for (const auto& c : cases) {
        const float bmax[3] = {10, 2, 10};
        SHeightfield h(10, 10, kMin, bmax, 1, 0.1f);
        for (int z = 0; z < 10; ++z) {
            for (int x = 0; x < 10; ++x) {
                if (z < 5 || x < 4 || x >= 6) SNBAddSpan(h.hf, x, z, 0, 1, 1, 0);
            }
        }
        SCompact cf;
        ASSERT_TRUE(SNBBuildCompactHeightfield(2, 1, 1, h.hf, cf.chf));
        ASSERT_TRUE(SNBBuildRegionsMonotone(cf.chf, 0, 0, c.merge));
        std::set<int> ids;
        for (int i = 0; i < cf.chf.spanCount; ++i) ids.insert(cf.chf.spans[i].reg);
        EXPECT_EQ(ids.size(), c.regions) << c.merge;
        ExpectConsecutive(ids, cf.chf.maxRegions);
    }
}

TEST(NavBuildRegion, RegionsOfDifferentAreasNeverMerge) {
    SScene sc;
    sc.Floor(0, 0, 10, 10, 0);
    SBuilt b(sc);
    const float half[12] = {0, 0, 0, 0, 0, 10, 5, 0, 10, 5, 0, 0};
    SNBMarkConvexPolyArea(half, 4, -1, 1, 3, b.c.chf);
    ASSERT_TRUE(SNBBuildDistanceField(b.c.chf));
    ASSERT_TRUE(SNBBuildRegions(b.c.chf, 0, 0, 100000));
    std::set<std::pair<int, int>> regArea;
    std::set<int> regs;
    for (int i = 0; i < b.c.chf.spanCount; ++i) {
        regArea.insert({b.c.chf.spans[i].reg, b.c.chf.areas[i]});
        regs.insert(b.c.chf.spans[i].reg);
    }
    EXPECT_GE(regs.size(), 2u);
    EXPECT_EQ(regArea.size(), regs.size());  // one area per region
}

TEST(NavBuildRegion, AllBoundaryLeavesEverythingUnlabelled) {
    // A one-column corridor: every span is on the boundary, so the distance field is 0 and no round runs.
    SScene sc;
    sc.Floor(1.05f, 0, 1.2f, 10, 0);  // column 4 only
    SBuilt b(sc);
    ASSERT_TRUE(SNBBuildDistanceField(b.c.chf));
    EXPECT_EQ(b.c.chf.maxDistance, 0);
    ASSERT_TRUE(SNBBuildRegions(b.c.chf, 0, 0, 0));
    for (int i = 0; i < b.c.chf.spanCount; ++i) EXPECT_EQ(b.c.chf.spans[i].reg, 0);
    EXPECT_EQ(b.c.chf.maxRegions, 0);
}

TEST(NavBuildRegion, TheSweepLabelsStackedShortRunsBeyondTheRowWidth) {
    // 4 x 4 columns of 10 storeys; neighbouring columns' floors differ by 3 so no run spans two columns in x,
    // and a row needs 40 runs, more than max(width, height).
    const float bmax[3] = {4, 20, 4};
    SHeightfield h(4, 4, kMin, bmax, 1, 0.1f);
    for (int z = 0; z < 4; ++z) {
        for (int x = 0; x < 4; ++x) {
            for (int k = 0; k < 10; ++k) {
                const int y = 10 * k + (x % 2) * 3;
                SNBAddSpan(h.hf, x, z, static_cast<u16>(y), static_cast<u16>(y + 1), 1, 0);
            }
        }
    }
    SCompact c;
    ASSERT_TRUE(SNBBuildCompactHeightfield(2, 1, 1, h.hf, c.chf));
    ASSERT_EQ(c.chf.spanCount, 160);
    ASSERT_TRUE(SNBBuildRegionsMonotone(c.chf, 0, 0, 0));
    std::set<int> ids;
    for (int i = 0; i < c.chf.spanCount; ++i) {
        EXPECT_NE(c.chf.spans[i].reg, 0) << i;
        ids.insert(c.chf.spans[i].reg);
    }
    ExpectConsecutive(ids, c.chf.maxRegions);
    // Each column's storey is one region along z (its spans link to the -z neighbour).
    EXPECT_EQ(c.chf.spans[c.Cell(1, 0).index].reg, c.chf.spans[c.Cell(1, 3).index].reg);
    EXPECT_NE(c.chf.spans[c.Cell(1, 0).index].reg, c.chf.spans[c.Cell(2, 0).index].reg);

    // With a border the sweep paints it and labels the inside.
    SScene sc;
    sc.Floor(0, 0, 10, 10, 0);
    SBuilt b(sc);
    ASSERT_TRUE(SNBBuildRegionsMonotone(b.c.chf, 2, 0, 0));
    EXPECT_EQ(b.Reg(0, 10), 0x8001);
    EXPECT_EQ(b.Reg(39, 10), 0x8002);
    ExpectConsecutive(b.Ids(), b.c.chf.maxRegions);
    for (int z = 2; z < 38; ++z) {
        for (int x = 2; x < 38; ++x) EXPECT_NE(b.Reg(x, z), 0);
    }
}

}  // namespace
