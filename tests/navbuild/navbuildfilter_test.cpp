#include "navbuild/navbuildfilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "navbuild/navbuildlog.h"
#include "tests/navbuild/navbuild_scene.h"

namespace {

using navbscene::SCompact;
using navbscene::SHeightfield;
using navbscene::SScene;

const float kMin[3] = {0, 0, 0};
const float kMax[3] = {4, 2, 4};
constexpr float kCs = 0.2f, kCh = 0.2f;
constexpr int kWalkH = 5;

// A 4 x 4 floor with a 0.3-high box (1.1..2.9) and a second one stacked on it (1.7..2.3), both of obstacle
// geometry that is not walkable by itself.
SScene StackedBoxes() {
    SScene sc;
    sc.Floor(0, 0, 4, 4, 0);
    sc.Box(1.1f, 1.1f, 2.9f, 2.9f, 0, 0.3f, 0);
    sc.Box(1.7f, 1.7f, 2.3f, 2.3f, 0.3f, 0.6f, 0);
    return sc;
}

struct SLogged {
    std::unique_ptr<SNBLog> log = std::make_unique<SNBLog>();
    SLogged() { SNBSetLog(log.get()); }
    ~SLogged() { SNBSetLog(nullptr); }
    std::string Last() const { return log->m_messageCount ? log->m_messages[log->m_messageCount - 1] + 1 : ""; }
    int LastCategory() const { return log->m_messageCount ? log->m_messages[log->m_messageCount - 1][0] : 0; }
};

TEST(NavBuildFilter, AStepOntoALowObstacleIsWalkableButNotTheOneAboveIt) {
    SHeightfield h(1, 1, kMin, kMax, 1, 0.1f);
    SNBAddSpan(h.hf, 0, 0, 0, 10, SNB_SPAN_WALKABLE, 0);
    SNBAddSpan(h.hf, 0, 0, 11, 12, 0, 0);
    SNBAddSpan(h.hf, 0, 0, 13, 14, 0, 0);
    SNBFilterLowHangingWalkableObstacles(2, h.hf);
    const SNBSpan* s = h.Column(0, 0);
    EXPECT_EQ(s->flags, SNB_SPAN_WALKABLE);
    EXPECT_EQ(s->next->flags, SNB_SPAN_WALKABLE);
    EXPECT_EQ(s->next->next->flags, 0);
}

TEST(NavBuildFilter, ThePlaneWithABoxTopWalkableWithinClimbTwo) {
    struct {
        int climb;
        bool boxTop;  // is the first box's top a linked floor
    } cases[] = {{2, true}, {1, false}};
    for (const auto& c : cases) {
        SScene sc = StackedBoxes();
        SHeightfield h(20, 20, kMin, kMax, kCs, kCh);
        SCompact cf;
        ASSERT_TRUE(navbscene::BuildCompact(sc, h, cf, kWalkH, c.climb));
        // Column (7, 7) lies on the first box only: floor 0 under it (no head room), box top at 2.
        EXPECT_EQ(cf.SpanAt(7, 7, 0), -1);
        const int top = cf.SpanAt(7, 7, 2);
        EXPECT_EQ(top >= 0, c.boxTop) << c.climb;
        // The second box's top (floor 3 at column (10, 10)) is never made walkable.
        EXPECT_EQ(cf.Cell(10, 10).count, 0u) << c.climb;
        // Plain floor well away from the boxes.
        const int far = cf.SpanAt(15, 15, 0);
        ASSERT_GE(far, 0);
        EXPECT_EQ(cf.chf.areas[far], SNB_WALKABLE_AREA);
        if (top >= 0) {
            // The box top is one connected floor with its neighbours on the box.
            EXPECT_NE(SNBGetCon(cf.chf.spans[top], 0), SNB_NOT_CONNECTED);
        }
    }
}

TEST(NavBuildFilter, LedgesAndLowHeadRoom) {
    // A raised floor on a 3 x 1 grid: the middle column's floor at 10, the others at 0.
    struct {
        const char* what;
        int left, mid;     // floors (smax) of columns 0 and 1; column 2 at 0
        int midFlags;      // after the ledge filter
    } cases[] = {
        {"a deep drop beside it", 0, 10, SNB_SPAN_WALKABLE | SNB_SPAN_LEDGE},
        {"uneven but climbable sides", 2, 1, SNB_SPAN_WALKABLE | SNB_SPAN_LEDGE},  // neighbours 2 and 0: spread 2 > 1
        {"level and within climb", 1, 1, SNB_SPAN_WALKABLE},
    };
    for (const auto& c : cases) {
        SHeightfield h(3, 3, kMin, kMax, 1, 0.1f);
        for (int z = 0; z < 3; ++z) {
            SNBAddSpan(h.hf, 0, z, 0, static_cast<u16>(c.left), 1, 0);
            SNBAddSpan(h.hf, 1, z, 0, static_cast<u16>(c.mid), 1, 0);
            SNBAddSpan(h.hf, 2, z, 0, 0, 1, 0);
        }
        SNBFilterLedgeSpans(kWalkH, 1, h.hf);
        EXPECT_EQ(h.Column(1, 1)->flags, c.midFlags) << c.what;
        // The border column's floor above 0 is a ledge (the outside counts as a drop), one at 0 is not.
        EXPECT_EQ(h.Column(0, 1)->flags, c.left > 0 ? 3 : 1) << c.what;
    }
    SHeightfield h(1, 1, kMin, kMax, 1, 0.1f);
    SNBAddSpan(h.hf, 0, 0, 0, 2, 3, 0);
    SNBAddSpan(h.hf, 0, 0, 7, 8, 1, 0);  // head room 5 = walkableHeight: not enough
    SNBFilterWalkableLowHeightSpans(kWalkH, h.hf);
    EXPECT_EQ(h.Column(0, 0)->flags, SNB_SPAN_LEDGE);
    EXPECT_EQ(h.Column(0, 0)->next->flags, SNB_SPAN_WALKABLE);
}

TEST(NavBuildFilter, APrismClearsOnlySpansWhollyInsideIt) {
    SHeightfield h(4, 4, kMin, kMax, 1, 0.1f);
    for (int z = 0; z < 4; ++z) {
        for (int x = 0; x < 4; ++x) {
            SNBAddSpan(h.hf, x, z, 2, 4, 1, 0);
            SNBAddSpan(h.hf, x, z, 8, 12, 1, 0);
        }
    }
    const float quad[12] = {0.9f, 0, 0.9f, 0.9f, 0, 2.9f, 2.9f, 0, 2.9f, 2.9f, 0, 0.9f};
    SNBDeleteConvexPolyArea(quad, 4, 0.15f, 1.05f, h.hf);  // heights 1..10: the upper span pokes out
    for (int z = 0; z < 4; ++z) {
        for (int x = 0; x < 4; ++x) {
            const bool in = x >= 1 && x <= 2 && z >= 1 && z <= 2;
            EXPECT_EQ(h.Column(x, z)->flags, in ? 0 : 1) << x << "," << z;
            EXPECT_EQ(h.Column(x, z)->next->flags, 1);
        }
    }
    const float away[12] = {5, 0, 5, 5, 0, 6, 6, 0, 6, 6, 0, 5};
    SNBDeleteConvexPolyArea(away, 4, -10, 10, h.hf);
    EXPECT_EQ(h.Column(3, 3)->flags, 1);
}

TEST(NavBuildFilter, CompactionKeepsFlagsExactlyOneAndCapsHeadRoom) {
    SHeightfield h(2, 1, kMin, kMax, 1, 0.1f);
    SNBAddSpan(h.hf, 0, 0, 0, 2, SNB_SPAN_WALKABLE, 0);
    SNBAddSpan(h.hf, 0, 0, 10, 12, SNB_SPAN_WALKABLE | SNB_SPAN_LEDGE, 0);
    SNBAddSpan(h.hf, 0, 0, 20, 22, SNB_SPAN_LEDGE, 0);
    SNBAddSpan(h.hf, 0, 0, 400, 402, SNB_SPAN_WALKABLE, 0);
    SNBAddSpan(h.hf, 1, 0, 0, 3, SNB_SPAN_WALKABLE, 0);
    SCompact c;
    ASSERT_TRUE(SNBBuildCompactHeightfield(kWalkH, 1, 1, h.hf, c.chf));
    ASSERT_EQ(c.chf.spanCount, 3);
    EXPECT_EQ(c.Cell(0, 0).count, 2u);
    EXPECT_EQ(c.chf.spans[0].y, 2);
    EXPECT_EQ(c.chf.spans[0].h, 8u);  // up to the next span, kept or not
    EXPECT_EQ(c.chf.spans[1].y, 402);
    EXPECT_EQ(c.chf.spans[1].h, 255u);
    EXPECT_EQ(c.Cell(1, 0).index, 2u);
    // Floors 2 and 3 link both ways; the floor at 402 has no neighbour.
    EXPECT_EQ(SNBGetCon(c.chf.spans[0], 2), 0);
    EXPECT_EQ(SNBGetCon(c.chf.spans[2], 0), 0);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(SNBGetCon(c.chf.spans[1], d), SNB_NOT_CONNECTED);
    EXPECT_FLOAT_EQ(c.chf.bmax[1], 2 + kWalkH * 0.1f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.chf.areas[i], SNB_WALKABLE_AREA);
}

TEST(NavBuildFilter, NoLinkBeyondLayerSixtyTwo) {
    SLogged logged;
    SHeightfield h(2, 1, kMin, kMax, 1, 0.1f);
    for (int k = 0; k < 64; ++k) SNBAddSpan(h.hf, 1, 0, static_cast<u16>(4 * k), static_cast<u16>(4 * k + 1), 1, 0);
    SNBAddSpan(h.hf, 0, 0, 0, 253, 1, 0);  // level with layer 63 (floor 253) only
    SCompact c;
    ASSERT_TRUE(SNBBuildCompactHeightfield(2, 1, 1, h.hf, c.chf));
    EXPECT_EQ(SNBGetCon(c.chf.spans[0], 2), SNB_NOT_CONNECTED);
    EXPECT_EQ(SNBGetCon(c.chf.spans[1 + 63], 0), 0);  // the other way is layer 0
    EXPECT_EQ(logged.LastCategory(), SNB_LOG_ERROR);
    EXPECT_NE(logged.Last().find("63"), std::string::npos) << logged.Last();
    EXPECT_NE(logged.Last().find("62"), std::string::npos) << logged.Last();
}

TEST(NavBuildFilter, AColumnBeyondTheCellCountFails) {
    SLogged logged;
    SHeightfield h(1, 1, kMin, kMax, 1, 0.1f);
    for (int k = 0; k < 256; ++k) SNBAddSpan(h.hf, 0, 0, static_cast<u16>(3 * k), static_cast<u16>(3 * k + 1), 1, 0);
    SCompact c;
    EXPECT_FALSE(SNBBuildCompactHeightfield(2, 1, 1, h.hf, c.chf));
    EXPECT_EQ(logged.LastCategory(), SNB_LOG_ERROR);
    EXPECT_NE(logged.Last().find("256"), std::string::npos) << logged.Last();
    // 255 spans still fit.
    SHeightfield h2(1, 1, kMin, kMax, 1, 0.1f);
    for (int k = 0; k < 255; ++k) SNBAddSpan(h2.hf, 0, 0, static_cast<u16>(3 * k), static_cast<u16>(3 * k + 1), 1, 0);
    SCompact c2;
    ASSERT_TRUE(SNBBuildCompactHeightfield(2, 1, 1, h2.hf, c2.chf));
    EXPECT_EQ(c2.Cell(0, 0).count, 255u);
}

// A tile of 257 x 257 columns that all share one chain of 255 walkable spans: 16,842,495 spans, more than the
// cells' 24-bit first index reaches; refused before anything is allocated.
TEST(NavBuildFilter, MoreSpansThanTheCellsAddressFail) {
    SLogged logged;
    SHeightfield h(257, 257, kMin, kMax, 1, 0.1f);
    for (int k = 0; k < 255; ++k) SNBAddSpan(h.hf, 0, 0, static_cast<u16>(3 * k), static_cast<u16>(3 * k + 1), 1, 0);
    SNBSpan* chain = h.hf.spans[0];
    for (int i = 1; i < 257 * 257; ++i) h.hf.spans[i] = chain;
    SCompact c;
    EXPECT_FALSE(SNBBuildCompactHeightfield(2, 1, 1, h.hf, c.chf));
    EXPECT_EQ(c.chf.cells, nullptr);
    EXPECT_EQ(c.chf.spans, nullptr);
    EXPECT_EQ(logged.LastCategory(), SNB_LOG_ERROR);
    EXPECT_NE(logged.Last().find("16842495"), std::string::npos) << logged.Last();
    // The spans are the pools', which the heightfield frees once.
    for (int i = 1; i < 257 * 257; ++i) h.hf.spans[i] = nullptr;
}

}  // namespace
