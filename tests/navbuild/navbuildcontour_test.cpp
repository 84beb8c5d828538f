/*
 * Exercises contour building on small compact fields, most of them written column by column with
 * chosen region ids, so that the expected corners and areas can be worked out by hand. Field adds
 * the spans, compacts them and then overwrites their regions; SNBBuildContours traces the result
 * into a set that SContours frees. The border test instead rasterises a floor and lets the
 * distance field and region steps assign the ids. The growth test also attaches a log through
 * SNBSetLog to read the builder's warning.
 */
#include "navbuild/navbuildcontour.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <set>
#include <utility>

#include "navbuild/navbuildlog.h"
#include "navbuild/navbuildregion.h"
#include "tests/navbuild/navbuild_scene.h"

namespace {

using navbscene::SCompact;
using navbscene::SHeightfield;
using navbscene::SScene;

// Owns one contour set. It is zeroed first so that the destructor finds null arrays when a test
// stops before building, and copying is off because two owners would free the same arrays.
struct SContours {
    SNBContourSet cset;
    SContours() { std::memset(&cset, 0, sizeof cset); }
    ~SContours() { SNBFreeContourSet(cset); }
    SContours(const SContours&) = delete;
    SContours& operator=(const SContours&) = delete;
    // Skips contours without vertices, such as the slot a hole leaves once it is joined to its
    // outline. The pointers lead into cset and die with it.
    std::vector<const SNBContour*> WithVerts() const {
        std::vector<const SNBContour*> out;
        for (int i = 0; i < cset.nconts; ++i) {
            if (cset.conts[i].nverts) out.push_back(&cset.conts[i]);
        }
        return out;
    }
};

// A compact field of w x h unit columns at floor 0 with the given columns left out, every span in region reg(x, z).
template <class Hole, class Reg>
void Field(SHeightfield& h, SCompact& c, int w, int d, Hole hole, Reg reg) {
    for (int z = 0; z < d; ++z) {
        for (int x = 0; x < w; ++x) {
            if (!hole(x, z)) SNBAddSpan(h.hf, x, z, 0, 1, 1, 0);
        }
    }
    // ASSERT_TRUE needs a function returning void and leaves only this helper; the calling test
    // goes on after a failure here.
    ASSERT_TRUE(SNBBuildCompactHeightfield(2, 1, 1, h.hf, c.chf));
    for (int z = 0; z < d; ++z) {
        for (int x = 0; x < w; ++x) {
            const SNBCompactCell& cell = c.Cell(x, z);
            // A filled column has one span, so cell.index is that span. In a left-out column the
            // index belongs to no span of its own, hence the check on count.
            if (cell.count) c.chf.spans[cell.index].reg = static_cast<u16>(reg(x, z));
        }
    }
    c.chf.maxRegions = 8;
}

const float kMin[3] = {0, 0, 0};
const float kMax[3] = {20, 2, 20};

TEST(NavBuildContour, PolygonArea) {
    const int square[16] = {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0};
    const int reversed[16] = {1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(calcAreaOfPolygon2D(square, 4), 1);
    // Wound the other way the unit square has signed area -1, yet 0 is expected, the same as for
    // no vertices, so this value cannot tell a unit hole from an empty outline.
    EXPECT_EQ(calcAreaOfPolygon2D(reversed, 4), 0);
    EXPECT_EQ(calcAreaOfPolygon2D(square, 0), 0);
}

TEST(NavBuildContour, AHoleIsJoinedToItsRegionsOutline) {
    SHeightfield h(12, 12, kMin, kMax, 1, 0.1f);
    SCompact c;
    Field(h, c, 12, 12, [](int x, int z) { return x >= 4 && x < 8 && z >= 4 && z < 8; }, [](int, int) { return 1; });
    SContours k;
    ASSERT_TRUE(SNBBuildContours(c.chf, 1.3f, 0, k.cset));
    // The joined hole keeps its slot, so the count stays 2 while WithVerts finds one.
    ASSERT_EQ(k.cset.nconts, 2);  // the outline and the hole, stored in that order
    const auto live = k.WithVerts();
    ASSERT_EQ(live.size(), 1u);
    const SNBContour& cont = *live[0];
    EXPECT_EQ(cont.reg, 1);
    EXPECT_EQ(cont.area, SNB_WALKABLE_AREA);
    EXPECT_EQ(cont.nverts, 4 + 4 + 2);  // both squares' corners, each closed once more at the joint
    // The joint is walked once each way and cancels out, which leaves the outer square minus the
    // hole.
    EXPECT_EQ(calcAreaOfPolygon2D(cont.verts, cont.nverts), 144 - 16);
    EXPECT_GT(cont.nrverts, 0);
    for (int i = 0; i < cont.nverts; ++i) EXPECT_EQ(cont.verts[i * 4 + 3], 0);  // walls only
}

TEST(NavBuildContour, LongWallEdgesAreSplitAndSharedEdgesMatch) {
    // Wall edges over the limit are halved until they fit: with 5, a side of 12 becomes 6, still
    // too long, then 3, whose square is 9. A limit of 0 turns splitting off, and 75 is longer than
    // a side.
    struct {
        int maxEdgeLen;
        int longest2;  // the longest squared edge of the outline
    } cases[] = {{0, 144}, {5, 9}, {75, 144}};
    for (const auto& cs : cases) {
        SHeightfield h(12, 12, kMin, kMax, 1, 0.1f);
        SCompact c;
        Field(h, c, 12, 12, [](int, int) { return false; }, [](int, int) { return 1; });
        SContours k;
        ASSERT_TRUE(SNBBuildContours(c.chf, 1.3f, cs.maxEdgeLen, k.cset));
        ASSERT_EQ(k.cset.nconts, 1);
        const SNBContour& cont = k.cset.conts[0];
        int longest = 0;
        for (int i = 0; i < cont.nverts; ++i) {
            const int* a = &cont.verts[i * 4];
            const int* b = &cont.verts[((i + 1) % cont.nverts) * 4];
            longest = std::max(longest, (b[0] - a[0]) * (b[0] - a[0]) + (b[2] - a[2]) * (b[2] - a[2]));
        }
        EXPECT_EQ(longest, cs.longest2) << cs.maxEdgeLen;
        EXPECT_GT(calcAreaOfPolygon2D(cont.verts, cont.nverts), 0);
    }

    // Two regions side by side share the points of their common edge x = 6, and neither splits it.
    SHeightfield h(12, 12, kMin, kMax, 1, 0.1f);
    SCompact c;
    Field(h, c, 12, 12, [](int, int) { return false; }, [](int x, int) { return x < 6 ? 1 : 2; });
    SContours k;
    // The common edge is 12 long, four times the limit of 3, so it stays whole only because a
    // region lies across it instead of a wall.
    ASSERT_TRUE(SNBBuildContours(c.chf, 1.3f, 3, k.cset));
    ASSERT_EQ(k.cset.nconts, 2);
    std::set<std::pair<int, int>> shared[2];
    for (int n = 0; n < 2; ++n) {
        const SNBContour& cont = k.cset.conts[n];
        for (int i = 0; i < cont.nverts; ++i) {
            // A set drops the order, since the two outlines run along the edge in opposite
            // directions.
            if (cont.verts[i * 4] == 6) shared[n].insert({cont.verts[i * 4], cont.verts[i * 4 + 2]});
        }
    }
    EXPECT_EQ(shared[0], shared[1]);
    // Equal sets alone would also pass if both outlines split the edge at the same points.
    EXPECT_EQ(shared[0], (std::set<std::pair<int, int>>{{6, 0}, {6, 12}}));
}

TEST(NavBuildContour, BorderVerticesAreMarked) {
    SScene sc;
    sc.Floor(0, 0, 19.9f, 19.9f, 0);  // columns 0..19
    SHeightfield h(20, 20, kMin, kMax, 1, 0.1f);
    SCompact c;
    ASSERT_TRUE(navbscene::BuildCompact(sc, h, c, 2, 1));
    ASSERT_TRUE(SNBBuildDistanceField(c.chf));
    ASSERT_TRUE(SNBBuildRegions(c.chf, 3, 0, 0));
    SContours k;
    ASSERT_TRUE(SNBBuildContours(c.chf, 1.3f, 0, k.cset));
    ASSERT_GE(k.cset.nconts, 1);
    // The inner region's raw outline runs along the border regions: its vertices where two columns of one
    // border region meet two inner ones are border vertices; the tile's inner corners are not.
    ASSERT_EQ(k.cset.nconts, 1);
    const SNBContour& cont = k.cset.conts[0];
    int border = 0;
    for (int i = 0; i < cont.nrverts; ++i) {
        const int* v = &cont.rverts[i * 4];
        const bool onEdge = v[0] == 3 || v[0] == 17 || v[2] == 3 || v[2] == 17;
        const bool corner = (v[0] == 3 || v[0] == 17) && (v[2] == 3 || v[2] == 17);
        EXPECT_TRUE(onEdge);
        // The mark shares the fourth int with the region across the edge, so it is tested as a
        // bit.
        if (v[3] & SNB_BORDER_VERTEX) {
            ++border;
            EXPECT_FALSE(corner) << v[0] << "," << v[2];
        } else {
            EXPECT_TRUE(corner) << v[0] << "," << v[2];
        }
        EXPECT_NE(v[3] & SNB_BORDER_REG, 0);
    }
    // The simplified outline keeps the four corners, where the border region across changes.
    EXPECT_EQ(cont.nverts, 4);
    // A raw outline of the four corners alone would pass the loop, so at least one marked vertex
    // is asked for.
    EXPECT_GT(border, 0);
}

TEST(NavBuildContour, MoreContoursThanRoomGrowTheStoreWithAWarning) {
    // Ten 2 x 2 regions apart from each other, with room for 8 contours.
    auto log = std::make_unique<SNBLog>();
    SNBSetLog(log.get());
    SHeightfield h(30, 2, kMin, kMax, 1, 0.1f);
    SCompact c;
    // Columns 0 and 1 form region 1, column 2 is empty, and so on up to columns 27 and 28 as
    // region 10.
    Field(h, c, 30, 2, [](int x, int) { return x % 3 == 2; }, [](int x, int) { return x / 3 + 1; });
    // This replaces the 8 set by Field, so the first room of 8 is the builder's own minimum and
    // not the field's region count.
    c.chf.maxRegions = 0;
    SContours k;
    ASSERT_TRUE(SNBBuildContours(c.chf, 1.3f, 0, k.cset));
    SNBSetLog(nullptr);
    ASSERT_EQ(k.cset.nconts, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(k.cset.conts[i].reg, i + 1);
        EXPECT_EQ(calcAreaOfPolygon2D(k.cset.conts[i].verts, k.cset.conts[i].nverts), 4);
    }
    // Doubling once from 8 to 16 makes room for ten, hence a single message.
    ASSERT_EQ(log->m_messageCount, 1);
    // The first byte of a message is its category; the text starts after it.
    EXPECT_EQ(log->m_messages[0][0], SNB_LOG_WARNING);
    const std::string text = log->m_messages[0] + 1;
    EXPECT_NE(text.find("8"), std::string::npos);
    EXPECT_NE(text.find("16"), std::string::npos);
}

TEST(NavBuildContour, ALoneSpanOrANullRegionMakesNoContour) {
    SHeightfield h(3, 3, kMin, kMax, 1, 0.1f);
    SCompact c;
    // The two spans left, (1, 1) in region 1 and (2, 2) in region 0, touch only at a corner, so
    // neither has a neighbour across an edge.
    Field(h, c, 3, 3, [](int x, int z) { return !(x == 1 && z == 1) && !(x == 2 && z == 2); },
          [](int x, int) { return x == 1 ? 1 : 0; });
    SContours k;
    ASSERT_TRUE(SNBBuildContours(c.chf, 1.3f, 12, k.cset));
    EXPECT_EQ(k.cset.nconts, 0);
}

}  // namespace
