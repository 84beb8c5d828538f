/*
 * Checks how triangles become voxel spans, from grid sizing and span insertion up to whole scenes,
 * and how whole meshes become cube keys and brick flags. The rasterising tests put floors or walls
 * into an SScene, rasterise them into an SHeightfield and read single columns back as a linked
 * list of spans. The smaller tests call one helper directly with hand-made numbers. Every test
 * builds its own field, so nothing but the constant box below is shared.
 */
#include "navbuild/navraycast.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "nav/navcube.h"
#include "navbuild/navbuildlog.h"
#include "tests/navbuild/navbuild_scene.h"

namespace {

using navbscene::SHeightfield;
using navbscene::SScene;

// With cells of 1 and a cell height of 0.1 this box gives 4 x 4 columns of 20 height levels, which
// is where the 4s and the top level 20 in the tests come from.
const float kMin[3] = {0, 0, 0};
const float kMax[3] = {4, 2, 4};

struct SSpanOut {
    int smin, smax, flags;
};

// Copies a column in list order, so comparing by index also checks that the spans are linked from
// low to high.
std::vector<SSpanOut> Spans(const SHeightfield& h, int x, int z) {
    std::vector<SSpanOut> out;
    for (const SNBSpan* s = h.Column(x, z); s; s = s->next) out.push_back({int(s->smin), int(s->smax), int(s->flags)});
    return out;
}

TEST(NavRaycast, GridSizeRoundsToTheNearestCount) {
    // Halves round up: 10.5 gives 11 while 10.4 gives 10, and an extent under half a cell gives a
    // count of 0.
    struct {
        float x, z;
        int w, h;
    } cases[] = {{10.4f, 10.5f, 10, 11}, {0.4f, 0.6f, 0, 1}, {3, 7, 3, 7}};
    for (const auto& c : cases) {
        const float bmin[3] = {0, 0, 0}, bmax[3] = {c.x, 2.5f, c.z};
        int w = -1, h = -1, d = -1;
        SNBCalcGridSize(bmin, bmax, 1.0f, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        // With three outputs the second one becomes the y count (2.5 rounds to 3) and the z count
        // moves to the third.
        SNBCalcGridSize(bmin, bmax, 1.0f, &w, &h, &d);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, 3);
        EXPECT_EQ(d, c.h);
    }
    // The extremes of each axis are spread over different points, so a box copied from one point
    // would fail: the minimum takes x from the second, y from the third and z from the first.
    const float pts[9] = {1, 5, -2, -1, 6, 3, 0, 4, 0};
    float bmin[3], bmax[3];
    SNBCalcBounds(pts, 3, bmin, bmax);
    EXPECT_EQ(bmin[0], -1);
    EXPECT_EQ(bmin[1], 4);
    EXPECT_EQ(bmin[2], -2);
    EXPECT_EQ(bmax[0], 1);
    EXPECT_EQ(bmax[1], 6);
    EXPECT_EQ(bmax[2], 3);
}

TEST(NavRaycast, AddSpanMergesTouchingSpansAndOrsFlagsWithinTheThreshold) {
    struct SCase {
        const char* what;
        std::vector<SSpanOut> insert;  // in order
        // Largest difference between two tops at which their flags are joined; beyond it the
        // higher top's flags stand alone.
        int thr;
        std::vector<SSpanOut> expect;
    };
    // The comparison uses the top after merging. In the fourth case the tops 8 and 4 are 4 apart,
    // yet the flags join at threshold 0 (1 | 2 = 3), because the merged span already has the old
    // top 8. In the fifth only the span 6..7 shares the new top 7 and adds its flag.
    const SCase cases[] = {
        {"apart", {{0, 2, 1}, {4, 6, 2}}, 1, {{0, 2, 1}, {4, 6, 2}}},
        {"touching, tops within", {{0, 4, 1}, {4, 5, 2}}, 1, {{0, 5, 3}}},
        {"touching, tops too far", {{0, 4, 1}, {4, 8, 2}}, 1, {{0, 8, 2}}},
        {"new one below keeps the old top's flags", {{4, 8, 1}, {0, 4, 2}}, 0, {{0, 8, 3}}},
        {"one swallows three", {{0, 1, 1}, {3, 4, 1}, {6, 7, 1}, {10, 11, 1}, {0, 7, 2}}, 0, {{0, 7, 3}, {10, 11, 1}}},
        {"15-bit heights and 2-bit flags", {{0x8005, 0x8007, 5}}, 0, {{5, 7, 1}}},
    };
    for (const SCase& c : cases) {
        // A fresh field for each case, as the result depends on what the column already holds.
        SHeightfield h(2, 2, kMin, kMax, 1, 0.1f);
        for (const SSpanOut& s : c.insert) {
            SNBAddSpan(h.hf, 1, 1, static_cast<u16>(s.smin), static_cast<u16>(s.smax), static_cast<u16>(s.flags), c.thr);
        }
        const auto got = Spans(h, 1, 1);
        ASSERT_EQ(got.size(), c.expect.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].smin, c.expect[i].smin) << c.what;
            EXPECT_EQ(got[i].smax, c.expect[i].smax) << c.what;
            EXPECT_EQ(got[i].flags, c.expect[i].flags) << c.what;
        }
    }
}

TEST(NavRaycast, SpansComeFromPoolsAndMergedOnesAreReused) {
    // Cells of 4 / 64 = 0.0625 give 4096 columns, one for each span added first, so none of those
    // merge.
    SHeightfield h(64, 64, kMin, kMax, 0.0625f, 0.1f);
    for (int i = 0; i < 64 * 64; ++i) SNBAddSpan(h.hf, i % 64, i / 64, 0, 1, 1, 0);
    int pools = 0;
    for (SNBSpanPool* p = h.hf.pools; p; p = p->next) ++pools;
    EXPECT_EQ(pools, 3);  // a new pool is taken while one span is left
    // Merging 100 times into one column keeps taking the spans that merging gives back.
    for (int i = 0; i < 100; ++i) SNBAddSpan(h.hf, 0, 0, 0, static_cast<u16>(2 + i), 1, 0);
    // The 100 spans all began at level 0 with tops rising from 2 to 101, so each one swallowed its
    // predecessor and the column still holds one span.
    pools = 0;
    for (SNBSpanPool* p = h.hf.pools; p; p = p->next) ++pools;
    EXPECT_EQ(pools, 3);
    EXPECT_EQ(h.SpanCount(0, 0), 1);
}

TEST(NavRaycast, FlatTrianglesBecomeThinSpansInsideTheFieldOnly) {
    struct SCase {
        const char* what;
        float y;
        int spans;  // in column (1, 1)
        // The height over 0.1, rounded down and up: 0.55 is level 5.5 and gives 5 and 6, while 0.5
        // is exactly 5 and gives a span of no thickness.
        int smin, smax;
    } cases[] = {
        {"on a cell-height multiple", 0.5f, 1, 5, 5},
        {"between", 0.55f, 1, 5, 6},
        {"on the top face", 2.0f, 1, 20, 20},
        {"above the field", 2.01f, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SScene sc;
        sc.Floor(0, 0, 4, 4, c.y);
        SHeightfield h(4, 4, kMin, kMax, 1, 0.1f);
        h.Rasterize(sc, 1);
        ASSERT_EQ(h.SpanCount(1, 1), c.spans) << c.what;
        // An empty column has no first span to read.
        if (c.spans) {
            EXPECT_EQ(h.Column(1, 1)->smin, c.smin) << c.what;
            EXPECT_EQ(h.Column(1, 1)->smax, c.smax) << c.what;
            EXPECT_EQ(h.Column(1, 1)->flags, 1) << c.what;
        }
    }
}

TEST(NavRaycast, AnEdgeOnAColumnBoundaryReachesTheNextColumn) {
    SScene sc;
    sc.Floor(0, 0, 2, 4, 0.5f);  // its edge x = 2 is the boundary of columns 1 and 2
    SHeightfield h(4, 4, kMin, kMax, 1, 0.1f);
    h.Rasterize(sc, 1);
    // The floor only touches column 2 along its side, yet that column gets a span; column 3 begins
    // at x = 3 and stays empty.
    for (int z = 0; z < 4; ++z) {
        EXPECT_EQ(h.SpanCount(1, z), 1);
        EXPECT_EQ(h.SpanCount(2, z), 1);
        EXPECT_EQ(h.SpanCount(3, z), 0);
    }
}

// A wall standing exactly on a column boundary is kept by a column beside it, whichever way the boundary's
// float rounds: in x and in z, over fields whose origin and cell size are not exact binary fractions (the
// second lost one wall on each axis when the boundary was computed two ways).
TEST(NavRaycast, AWallInACellBoundaryIsKept) {
    const int n = 128;
    const struct {
        float cs, origin;
    } fields[] = {{0.3f, 0.37f}, {0.2048f, -3.3f}};
    for (const auto& f : fields) {
        const float bmin[3] = {f.origin, 0, f.origin}, bmax[3] = {f.origin + n * f.cs, 2, f.origin + n * f.cs};
        for (int axis : {0, 2}) {
            int lost = 0;
            for (int k = 1; k < n; ++k) {
                const float w = bmin[axis] + k * f.cs;
                SScene sc;
                if (axis == 0) sc.Wall(w, bmin[2] + 1, w, bmin[2] + 2, 0.5f, 1.5f);
                else sc.Wall(bmin[0] + 1, w, bmin[0] + 2, w, 0.5f, 1.5f);
                SHeightfield h(n, n, bmin, bmax, f.cs, 0.1f);
                h.Rasterize(sc, 1);
                // Rounding decides which neighbour gets the wall, so columns k - 1 and k are both
                // searched along the whole field. For walls across z the two neighbours are rows,
                // hence the swapped indices.
                int spans = 0;
                for (int r = 0; r < n; ++r)
                    for (int c = k - 1; c <= k; ++c) spans += axis == 0 ? h.SpanCount(c, r) : h.SpanCount(r, c);
                lost += spans == 0;
            }
            EXPECT_EQ(lost, 0) << "axis " << axis << ", cell " << f.cs << ", origin " << f.origin;
        }
    }
}

TEST(NavRaycast, TheTileFormRasterisesOnlyGroupOne) {
    SScene sc;
    sc.Floor(0, 0, 4, 2, 0.5f);  // vertices 0-3: group 0 ...
    sc.Floor(0, 2, 4, 4, 0.5f);  // ... vertices 4-7: group 1 (first vertex 4 / 3)
    // The group's value must equal 1, not merely contain that bit: group 0 holds 3 and its floor
    // is skipped.
    const unsigned int groups[3] = {3, 1, 1};
    SHeightfield h(4, 4, kMin, kMax, 1, 0.1f);
    SNBRasterizeTriangles(sc.verts.data(), sc.VertCount(), sc.tris.data(), sc.flags.data(), sc.TriCount(), h.hf, groups,
                          1);
    // Corner columns are read because the floors' common edge z = 2 touches the rows on both sides
    // of it.
    EXPECT_EQ(h.SpanCount(0, 0), 0);
    EXPECT_EQ(h.SpanCount(3, 3), 1);

    // The plain and 16-bit forms take every triangle.
    SHeightfield h2(4, 4, kMin, kMax, 1, 0.1f);
    std::vector<unsigned short> t16(sc.tris.begin(), sc.tris.end());
    SNBRasterizeTriangles(sc.verts.data(), sc.VertCount(), t16.data(), sc.flags.data(), sc.TriCount(), h2.hf, 1);
    std::vector<float> soup;
    // This form takes no index list, so each index is replaced by the three floats of its vertex.
    for (int i : sc.tris) soup.insert(soup.end(), &sc.verts[i * 3], &sc.verts[i * 3] + 3);
    SHeightfield h3(4, 4, kMin, kMax, 1, 0.1f);
    SNBRasterizeTriangles(soup.data(), sc.flags.data(), sc.TriCount(), h3.hf, 1);
    // Along z = 2 both floors reach the same columns at the same height and merge, so the count is
    // 1 there too.
    for (int z = 0; z < 4; ++z) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(h2.SpanCount(x, z), 1);
            EXPECT_EQ(h3.SpanCount(x, z), 1);
        }
    }
}

TEST(NavRaycast, WalkableTrianglesAreTheFlatterOnes) {
    // Slopes of 0, 30 and 60 degrees (normal y = cos), facing up; one facing down.
    const float verts[] = {0, 0, 0, 0, 0, 1, 1, 0, 0,  0, 0, 0, 0, 0, 1, 1, 0.57735f, 0,
                           0, 0, 0, 0, 0, 1, 1, 1.7320508f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int tris[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    unsigned char flags[4] = {0, 2, 0, 0};
    // The limit is cos 45 = 0.707: normals of 1 and 0.866 pass, 0.5 does not, and the last
    // triangle's reversed winding gives -1.
    SNBMarkWalkableTriangles(45.0f, verts, 12, tris, 4, flags);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 3);  // other bits kept
    EXPECT_EQ(flags[2], 0);
    EXPECT_EQ(flags[3], 0);
}

// The last three arguments are a, b and c of a line, and the side where a * x + b * z + c >= 0 is
// kept.
TEST(NavRaycast, ClipPolyKeepsPointsOnTheLine) {
    const float tri[9] = {0, 0, 0, 2, 0, 0, 0, 0, 2};
    float out[21];
    EXPECT_EQ(clipPoly(tri, 3, out, 1, 0, -1), 3);  // x >= 1: a smaller triangle
    EXPECT_EQ(clipPoly(tri, 3, out, 0, 1, -1), 3);
    // The corner (2, 0) is cut off and replaced by the crossings (1, 0) and (1, 1), which makes
    // four points.
    EXPECT_EQ(clipPoly(tri, 3, out, -1, 0, 1), 4);  // x <= 1: a quad
    EXPECT_EQ(clipPoly(tri, 3, out, 1, 0, -3), 0);
    // Two corners lie exactly on x = 0; they are kept once each, with no crossing added beside
    // them.
    EXPECT_EQ(clipPoly(tri, 3, out, 1, 0, 0), 3);
    const int dx[4] = {-1, 0, 1, 0}, dz[4] = {0, 1, 0, -1};
    // Only the low two bits of a direction count, so 4..7 repeat 0..3.
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(SNBGetDirOffsetX(d), dx[d & 3]);
        EXPECT_EQ(SNBGetDirOffsetY(d), dz[d & 3]);
    }
}

TEST(NavRaycast, IntArrayGrowsFromEightByDoubling) {
    SNBIntArray a;
    a.Resize(0);
    EXPECT_EQ(a.Capacity(), 0);
    a.Resize(9);
    EXPECT_EQ(a.Capacity(), 16);
    EXPECT_EQ(a.Size(), 9);
    // Written before the array grows again, so that a[8] further down shows growth keeps the
    // contents.
    for (int i = 0; i < 9; ++i) a[i] = i;
    for (int i = 0; i < 30; ++i) a.Push(100 + i);
    // 9 + 30 = 39 values take the capacity from 16 through 32 to 64.
    EXPECT_EQ(a.Capacity(), 64);
    EXPECT_EQ(a[8], 8);
    EXPECT_EQ(a.Pop(), 129);
    EXPECT_EQ(a.Size(), 38);
    // A capacity given at construction is taken exactly, without rounding to 8, and the array
    // starts empty.
    SNBIntArray b(5);
    EXPECT_EQ(b.Capacity(), 5);
    EXPECT_EQ(b.Size(), 0);
}

// The whole-mesh walks take a triangle by its first vertex's group flag, which is also its brick flag; a
// triangle naming a missing vertex is left out.
TEST(NavRaycast, MeshWalksTakeTrianglesByTheirGroupFlag) {
    // Groups 0..2: a floor triangle across cubes (0, 0, 0) and (1, 0, 0), a wall in cube (0, 0, 1), a third
    // triangle that names vertex 99.
    const float v[] = {0.1f, 0.5f, 0.1f, 1.9f, 0.5f, 0.1f, 0.1f, 0.5f, 0.9f,
                       0.2f, 0.0f, 1.5f, 0.8f, 0.0f, 1.5f, 0.8f, 0.9f, 1.5f,
                       0.1f, 0.1f, 0.1f, 0.2f, 0.1f, 0.1f, 0.1f, 0.1f, 0.2f};
    const int tris[] = {0, 1, 2, 3, 4, 5, 6, 7, 99};
    const float lo[3] = {0, 0, 0}, hi[3] = {4, 4, 4};
    auto keys = [&](const unsigned int* flags) {
        std::set<unsigned long long> k;
        EXPECT_EQ(SCaculeCubeNumber(v, 9, tris, 3, flags, lo, hi, k, 1.0f), 1);
        return k;
    };
    // The third group belongs to the triangle naming vertex 99, so its flag 8 in the last set
    // still yields no key. In the keys x counts from bit 40 and z from bit 0: cube (1, 0, 0) is 1
    // << 40 and cube (0, 0, 1) is 1.
    const unsigned int both[3] = {1, 4, 1}, wallOnly[3] = {0, 4, 1}, none[3] = {0, 0, 8};
    EXPECT_EQ(keys(both), (std::set<unsigned long long>{0, 1ull << 40, 1}));
    EXPECT_EQ(keys(wallOnly), (std::set<unsigned long long>{1}));
    EXPECT_TRUE(keys(none).empty());

    // One cube of 16 bricks of 0.25 over lo..hi: the floor sets flag 1 at its height, the wall flag 4.
    SNMNavMeshCube cube;
    EXPECT_EQ(SCaculeObstructs(v, 9, tris, 3, both, &cube, 16, 0.25f, lo, hi), 1);
    // Brick indices are coordinates over 0.25: the floor at y = 0.5 is in layer 2 and the wall at
    // z = 1.5 in row 6. The brick just under the floor stays 0.
    EXPECT_EQ(cube.GetBrickFlagBefore(1, 2, 1), 1u);
    EXPECT_EQ(cube.GetBrickFlagBefore(2, 1, 6), 4u);
    EXPECT_EQ(cube.GetBrickFlagBefore(1, 1, 1), 0u);
    // Kept to show that the two calls below, which have nothing to set, add no layer.
    const u32 layers = cube.layerCount;
    EXPECT_EQ(SCaculeObstructs(v, 9, tris, 3, none, &cube, 16, 0.25f, lo, hi), 0);
    SCaculeObstructs(v, 3, &cube, 16, 0.25f, lo, hi);  // flag 0: refused by the cube
    EXPECT_EQ(cube.layerCount, layers);
    EXPECT_EQ(IsInsectMesh(v, 9, tris, 3, lo, hi, 1), 0);
    delete[] cube.brickData;
}

}  // namespace
