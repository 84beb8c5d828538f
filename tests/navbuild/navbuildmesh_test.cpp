/*
 * Checks how contour outlines become a polygon mesh: vertex welding, triangulation, merging into
 * convex polygons, border vertex removal, edge adjacency, joining of meshes and the 16-bit limits.
 * Most tests feed hand-made outlines to SNBBuildPolyMesh and measure the result through a small
 * owning wrapper; two run the heightfield pipeline on a scene first. Doubled integer areas stand
 * in for exact triangulations, so a test holds however the polygons happen to be cut. The log is
 * one global pointer, so a test that reads messages sets its own log and clears the pointer before
 * it ends.
 */
#include "navbuild/navbuildmesh.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "navbuild/navbuildlog.h"
#include "navbuild/navbuildregion.h"
#include "tests/navbuild/navbuild_scene.h"

namespace {

using navbscene::SCompact;
using navbscene::SHeightfield;
using navbscene::SScene;

struct SPoint {
    int x, z, flags;
};

// A contour set of hand-made outlines (x, z and flags per point, height 0), each its own region.
struct SOutlines {
    SNBContourSet cset;
    explicit SOutlines(std::initializer_list<std::vector<SPoint>> outlines) {
        // Zeroing first matters: nconts is the running index in the loop below, and the destructor
        // hands the whole set to SNBFreeContourSet.
        std::memset(&cset, 0, sizeof cset);
        cset.conts = new SNBContour[outlines.size()]();
        cset.cs = 0.3f;
        cset.ch = 0.2f;
        cset.bmax[0] = cset.bmax[1] = cset.bmax[2] = 10;
        for (const auto& o : outlines) {
            // Taken before nconts is raised below, so the first outline fills conts[0] and gets
            // region 1.
            SNBContour& c = cset.conts[cset.nconts];
            c.nverts = static_cast<int>(o.size());
            // Four ints per point, x, y, z and flags, the stride that calcAreaOfPolygon2D and
            // triangulate are also given in these tests.
            c.verts = new int[o.size() * 4];
            for (size_t i = 0; i < o.size(); ++i) {
                c.verts[i * 4] = o[i].x;
                c.verts[i * 4 + 1] = 0;
                c.verts[i * 4 + 2] = o[i].z;
                c.verts[i * 4 + 3] = o[i].flags;
            }
            c.reg = static_cast<u16>(++cset.nconts);
            c.area = SNB_WALKABLE_AREA;
        }
    }
    ~SOutlines() { SNBFreeContourSet(cset); }
};

// Owns the mesh it holds. It starts zeroed so that a refused build leaves null arrays, which tests
// can check and the destructor can pass on.
struct SMesh {
    SNBPolyMesh m;
    SMesh() { std::memset(&m, 0, sizeof m); }
    ~SMesh() { SNBFreePolyMesh(m); }
    // A polygon takes 2 * nvp entries: nvp vertex indices, then nvp neighbours, where entry nvp +
    // k belongs to the edge from corner k to the next.
    const u16* Poly(int i) const { return &m.polys[i * m.nvp * 2]; }
    const u16* Vert(int i) const { return &m.verts[i * 3]; }
    int Corners(int i) const { return countPolyVerts(Poly(i), m.nvp); }
    // Twice the x-z area of polygon i, positive in the outlines' winding.
    int Area2(int i) const {
        int a = 0;
        const int n = Corners(i);
        // Shoelace sum with j trailing k by one corner, starting at the closing edge. For the 10 x
        // 10 square the four terms are 0, 0, 100 and 100, so 200; staying doubled keeps it in
        // whole numbers.
        for (int k = 0, j = n - 1; k < n; j = k++) {
            const u16* vi = Vert(Poly(i)[k]);
            const u16* vj = Vert(Poly(i)[j]);
            a += vi[0] * vj[2] - vj[0] * vi[2];
        }
        return a;
    }
    // Signed areas are added, so a polygon wound the wrong way lowers the total rather than hiding
    // in it.
    int TotalArea2() const {
        int a = 0;
        for (int i = 0; i < m.npolys; ++i) a += Area2(i);
        return a;
    }
    // Every polygon turns one way at every corner.
    bool Convex(int i) const {
        const int n = Corners(i);
        for (int k = 0; k < n; ++k) {
            const u16* a = Vert(Poly(i)[k]);
            const u16* b = Vert(Poly(i)[(k + 1) % n]);
            const u16* c = Vert(Poly(i)[(k + 2) % n]);
            // Cross product of three successive corners, negative in the outlines' winding: (0,0),
            // (0,10), (10,10) gives 0 * 10 - 10 * 10 = -100. Zero passes, so corners in a straight
            // line still count as convex.
            const int t = (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]);
            if (t > 0) return false;
        }
        return true;
    }
    // Each edge's neighbour entry names the polygon that has the same edge the other way, and 0xFFFF otherwise.
    void ExpectAdjacency() const {
        std::map<std::pair<int, int>, int> owner;
        for (int i = 0; i < m.npolys; ++i) {
            const int n = Corners(i);
            // Keyed by directed edge: polygons with the same winding walk a shared edge in
            // opposite directions, so looking up the reversed pair below finds the neighbour and
            // not the polygon itself.
            for (int k = 0; k < n; ++k) owner[{Poly(i)[k], Poly(i)[(k + 1) % n]}] = i;
        }
        for (int i = 0; i < m.npolys; ++i) {
            const int n = Corners(i);
            for (int k = 0; k < n; ++k) {
                const auto it = owner.find({Poly(i)[(k + 1) % n], Poly(i)[k]});
                const int want = it == owner.end() ? SNB_MESH_NULL_IDX : it->second;
                EXPECT_EQ(Poly(i)[m.nvp + k], want) << "polygon " << i << " edge " << k;
            }
        }
    }
};

const std::vector<SPoint> kSquare = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
// The 10 x 10 square without its x > 5, z > 5 quarter: area 75, doubled 150, with one reflex
// corner at (5, 5).
const std::vector<SPoint> kL = {{0, 0, 0}, {0, 10, 0}, {5, 10, 0}, {5, 5, 0}, {10, 5, 0}, {10, 0, 0}};

TEST(NavBuildMesh, ASquareIsOnePolygonOrTwoTriangles) {
    // Pins the winding the other tests rely on: this corner order has positive area.
    ASSERT_GT(calcAreaOfPolygon2D(SOutlines({kSquare}).cset.conts[0].verts, 4), 0);
    struct {
        int nvp, polys, corners;
    } cases[] = {{6, 1, 4}, {3, 2, 3}};
    // With six corners allowed the two triangles merge into one quad; with three allowed the quad
    // would be too large, so they stay apart and share the diagonal as a linked edge.
    for (const auto& c : cases) {
        SOutlines o({kSquare});
        SMesh mesh;
        ASSERT_TRUE(SNBBuildPolyMesh(o.cset, c.nvp, mesh.m));
        EXPECT_EQ(mesh.m.nverts, 4);
        ASSERT_EQ(mesh.m.npolys, c.polys);
        for (int i = 0; i < mesh.m.npolys; ++i) {
            EXPECT_EQ(mesh.Corners(i), c.corners);
            EXPECT_EQ(mesh.m.regs[i], 1);
            EXPECT_EQ(mesh.m.areas[i], SNB_WALKABLE_AREA);
            EXPECT_EQ(mesh.m.flags[i], 0);
        }
        EXPECT_EQ(mesh.TotalArea2(), 200);
        mesh.ExpectAdjacency();
    }
}

TEST(NavBuildMesh, VerticesWeldWithinTwoCellHeights) {
    struct {
        u16 y2;
        int verts;
    } cases[] = {{10, 1}, {12, 1}, {8, 1}, {13, 2}, {7, 2}};
    // The first vertex has height 10, so 8 and 12 lie just within the weld range and 7 and 13 just
    // outside it.
    for (const auto& c : cases) {
        std::vector<u16> verts(30);
        std::vector<int> first(4096, -1), next(10);
        int nv = 0;
        EXPECT_EQ(addVertex(3, 10, 4, verts.data(), first.data(), next.data(), nv), 0);
        addVertex(3, c.y2, 4, verts.data(), first.data(), next.data(), nv);
        addVertex(4, 10, 3, verts.data(), first.data(), next.data(), nv);  // other x, z: never welded
        // The extra one is the vertex at the other x, z.
        EXPECT_EQ(nv, c.verts + 1) << c.y2;
    }
}

TEST(NavBuildMesh, AnLShapeTriangulatesInsideAndMergesConvex) {
    std::vector<int> verts;
    for (const SPoint& p : kL) verts.insert(verts.end(), {p.x, 0, p.z, 0});
    std::vector<int> idx = {0, 1, 2, 3, 4, 5}, tris(12);
    // Six corners give 6 - 2 = 4 triangles, which is why tris has 12 entries.
    ASSERT_EQ(triangulate(6, verts.data(), idx.data(), tris.data()), 4);
    int area = 0;
    for (int t = 0; t < 4; ++t) {
        const int* a = &verts[tris[t * 3] * 4];
        const int* b = &verts[tris[t * 3 + 1] * 4];
        const int* c = &verts[tris[t * 3 + 2] * 4];
        const int a2 = (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]);
        EXPECT_LT(a2, 0);  // wound like the outline
        // Each a2 is negative, so subtracting adds up positive doubled areas. A total of 150
        // together with the centroid check rules out triangles that spill over the notch at the
        // cost of the inside.
        area -= a2;
        // No triangle covers the missing quarter x > 5, z > 5.
        const double cx = (a[0] + b[0] + c[0]) / 3.0, cz = (a[2] + b[2] + c[2]) / 3.0;
        EXPECT_FALSE(cx > 5 && cz > 5) << t;
    }
    EXPECT_EQ(area, 2 * 75);

    SOutlines o({kL});
    SMesh mesh;
    ASSERT_TRUE(SNBBuildPolyMesh(o.cset, 6, mesh.m));
    // Only a lower bound: an L is not convex, so one polygon can't cover it, but the exact cut is
    // left open.
    EXPECT_GE(mesh.m.npolys, 2);
    for (int i = 0; i < mesh.m.npolys; ++i) EXPECT_TRUE(mesh.Convex(i)) << i;
    EXPECT_EQ(mesh.TotalArea2(), 150);
    mesh.ExpectAdjacency();
}

TEST(NavBuildMesh, BorderVerticesAreRemovedAndTheirHolesFilled) {
    // The square with two extra points on its x = 10 side, both on the tile border.
    const std::vector<SPoint> outline = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 7, SNB_BORDER_VERTEX},
                                         {10, 3, SNB_BORDER_VERTEX}, {10, 0, 0}};
    SOutlines o({outline});
    SMesh mesh;
    ASSERT_TRUE(SNBBuildPolyMesh(o.cset, 6, mesh.m));
    EXPECT_EQ(mesh.m.nverts, 4);
    // The flagged points lie at z 7 and 3, so a z of 0 or 10 shows that the four left are the real
    // corners. Both were on a straight side, so the area stays 200.
    for (int i = 0; i < mesh.m.nverts; ++i) EXPECT_TRUE(mesh.Vert(i)[2] == 0 || mesh.Vert(i)[2] == 10);
    EXPECT_EQ(mesh.TotalArea2(), 200);
    for (int i = 0; i < mesh.m.npolys; ++i) EXPECT_TRUE(mesh.Convex(i));
    mesh.ExpectAdjacency();

    // A single triangle keeps its border corner: nothing could fill the hole.
    SOutlines t({{{0, 0, 0}, {0, 10, SNB_BORDER_VERTEX}, {10, 0, 0}}});
    SMesh one;
    ASSERT_TRUE(SNBBuildPolyMesh(t.cset, 6, one.m));
    EXPECT_EQ(one.m.nverts, 3);
    EXPECT_EQ(one.m.npolys, 1);
}

TEST(NavBuildMesh, AFlatTileFromThePipeline) {
    SScene sc;
    // 9.9 / 0.25 = 39.6, so the floor still reaches into the last column, 39.
    sc.Floor(0, 0, 9.9f, 9.9f, 0);
    const float bmin[3] = {0, 0, 0}, bmax[3] = {10, 2, 10};
    SHeightfield h(40, 40, bmin, bmax, 0.25f, 0.2f);
    SCompact c;
    ASSERT_TRUE(navbscene::BuildCompact(sc, h, c, 5, 2));
    // The order is fixed: regions grow from the distance field, and contours trace the regions.
    ASSERT_TRUE(SNBBuildDistanceField(c.chf));
    ASSERT_TRUE(SNBBuildRegions(c.chf, 3, 8, 20));
    SNBContourSet cset;
    std::memset(&cset, 0, sizeof cset);
    ASSERT_TRUE(SNBBuildContours(c.chf, 1.3f, 12, cset));
    SMesh mesh;
    ASSERT_TRUE(SNBBuildPolyMesh(cset, 6, mesh.m));
    // The mesh keeps no pointers into the contours, so they can go before it is examined.
    SNBFreeContourSet(cset);
    ASSERT_GT(mesh.m.npolys, 0);
    for (int i = 0; i < mesh.m.npolys; ++i) {
        EXPECT_LE(mesh.Corners(i), 6);
        EXPECT_GE(mesh.Corners(i), 3);
        EXPECT_TRUE(mesh.Convex(i)) << i;
    }
    // The inner square 3..37 (border regions 3 deep all round) is covered exactly.
    EXPECT_EQ(mesh.TotalArea2(), 2 * 34 * 34);
    mesh.ExpectAdjacency();
    // Every vertex welded once.
    std::map<std::pair<int, int>, int> seen;
    for (int i = 0; i < mesh.m.nverts; ++i) {
        const std::pair<int, int> at(mesh.Vert(i)[0], mesh.Vert(i)[2]);
        // Keyed by x and z without height, so two vertices stacked in one place would fail too.
        EXPECT_EQ(seen[at]++, 0);
    }
}

TEST(NavBuildMesh, APlaneWithAHoleLeavesTheHoleOpen) {
    // 10 x 10 without the square 4..6; columns 17..23 stay empty (the floors ending at 4 also fill column 16).
    SScene sc;
    sc.Floor(0, 0, 10, 4, 0);
    sc.Floor(0, 6, 10, 10, 0);
    sc.Floor(0, 4, 4, 6, 0);
    sc.Floor(6, 4, 10, 6, 0);
    const float bmin[3] = {0, 0, 0}, bmax[3] = {10, 2, 10};
    navbscene::STileBuild t(sc, bmin, bmax, 40, 0.25f, 0.2f, 3, 0, 0.1f);
    ASSERT_TRUE(t.ok);
    SMesh view;
    // Copies the struct but not its arrays, so view and t point at the same memory until view is
    // zeroed at the end. Keep to EXPECT checks in between: an early return would free the arrays
    // twice.
    view.m = t.pmesh;
    for (int i = 0; i < view.m.npolys; ++i) EXPECT_TRUE(view.Convex(i)) << i;
    // The hole is 7 columns a side: 34 * 34 - 7 * 7 = 1107, doubled 2214.
    EXPECT_EQ(view.TotalArea2(), 2 * (34 * 34 - 7 * 7));
    view.ExpectAdjacency();
    std::memset(&view.m, 0, sizeof view.m);  // the tile build owns the arrays
}

TEST(NavBuildMesh, JoiningMeshesWeldsTheSharedEdge) {
    SOutlines oa({kSquare}), ob({kSquare});
    // Both squares keep cell coordinates 0..10; the shift of 10 cells puts the second one's x = 0
    // side on the first one's x = 10 side. Two of the eight vertices weld, leaving 6.
    ob.cset.bmin[0] = 10 * 0.3f;  // the second square starts where the first ends
    ob.cset.bmax[0] += 10 * 0.3f;
    SMesh a, b, joined;
    ASSERT_TRUE(SNBBuildPolyMesh(oa.cset, 6, a.m));
    ASSERT_TRUE(SNBBuildPolyMesh(ob.cset, 6, b.m));
    SNBPolyMesh* both[2] = {&a.m, &b.m};
    ASSERT_TRUE(SNBMergePolyMeshes(both, 2, joined.m));
    EXPECT_EQ(joined.m.nverts, 6);
    EXPECT_EQ(joined.m.npolys, 2);
    int linked = 0;  // the first square's one link is to the second
    for (int k = 0; k < joined.Corners(0); ++k) linked += joined.Poly(0)[joined.m.nvp + k] == 1;
    EXPECT_EQ(linked, 1);
    joined.ExpectAdjacency();
    EXPECT_FLOAT_EQ(joined.m.bmax[0], 10 + 3.0f);
    // An empty list counts as success.
    EXPECT_TRUE(SNBMergePolyMeshes(nullptr, 0, joined.m));

    // Past the vertex limit: refused with a message, nothing allocated.
    auto log = std::make_unique<SNBLog>();
    SNBSetLog(log.get());
    SNBPolyMesh big[2];
    std::memset(big, 0, sizeof big);
    // Only counts and sizes are set and the array pointers stay null, so the refusal has to come
    // from the sum, 80000, before a vertex is read.
    big[0].nverts = big[1].nverts = 40000;
    big[0].nvp = big[1].nvp = 6;
    big[0].cs = big[1].cs = 0.3f;
    SNBPolyMesh* huge[2] = {&big[0], &big[1]};
    SMesh none;
    EXPECT_FALSE(SNBMergePolyMeshes(huge, 2, none.m));
    EXPECT_EQ(none.m.verts, nullptr);
    ASSERT_EQ(log->m_messageCount, 1);
    // A message holds its category in the first character and its text from the second.
    EXPECT_EQ(log->m_messages[0][0], SNB_LOG_ERROR);
    EXPECT_NE(std::string(log->m_messages[0] + 1).find("80000"), std::string::npos);
    SNBSetLog(nullptr);
}

// The 16-bit limits that would otherwise number a large tile's vertices or edges wrong.
TEST(NavBuildMesh, VertexAndEdgeLimitsRefuseWithTheirLines) {
    auto log = std::make_unique<SNBLog>();
    SNBSetLog(log.get());
    // One outline of 65534 points: past the 65533 vertices a mesh holds, refused before anything is made.
    std::vector<SPoint> ring;
    // Just distinct points in rows of 200, not a sensible outline; the count alone must cause the
    // refusal.
    for (int i = 0; i < 65534; ++i) ring.push_back({i % 200, i / 200, 0});
    SOutlines big({ring});
    SMesh m;
    EXPECT_FALSE(SNBBuildPolyMesh(big.cset, 6, m.m));
    EXPECT_EQ(m.m.verts, nullptr);
    ASSERT_EQ(log->m_messageCount, 1);
    EXPECT_EQ(log->m_messages[0][0], SNB_LOG_ERROR);
    EXPECT_STREQ(log->m_messages[0] + 1, "SNBBuildPolyMesh: Too many vertices 65534.");

    // Triangles (i, i + 1, i + 2) record two edges each, a two-corner polygon one: 65535 edges are numbered,
    // 65536 refused with a line.
    const int tris = 32767;
    // The 32767 triangles give 65534 edges. One two-corner polygon makes 65535, which is accepted,
    // and a second makes 65536, which is not.
    for (const int extra : {0, 1}) {
        // A fresh log each round, so the message count is that round's own.
        SNBLog l;
        SNBSetLog(&l);
        const int npolys = tris + 1 + extra;
        // Six entries per polygon, for three corners and three neighbours. Filling with the null
        // index also ends the two-corner polygons below after their second corner.
        std::vector<u16> polys(static_cast<size_t>(npolys) * 6, SNB_MESH_NULL_IDX);
        for (int i = 0; i < tris; ++i) {
            for (int k = 0; k < 3; ++k) polys[i * 6 + k] = static_cast<u16>(i + k);
        }
        for (int i = tris; i < npolys; ++i) {
            polys[i * 6] = 0;
            polys[i * 6 + 1] = 1;
        }
        // The last triangle starts at 32766 and reaches vertex 32768, hence tris + 2 vertices.
        EXPECT_EQ(buildMeshAdjacency(polys.data(), npolys, tris + 2, 3), extra == 0) << npolys;
        ASSERT_EQ(l.m_messageCount, extra);
        if (extra) {
            EXPECT_EQ(l.m_messages[0][0], SNB_LOG_ERROR);
            EXPECT_NE(std::string(l.m_messages[0] + 1).find("65536"), std::string::npos) << l.m_messages[0] + 1;
        }
    }
    // The log set last was local to the loop and is gone, so the pointer must be cleared before
    // anything else logs.
    SNBSetLog(nullptr);
}

}  // namespace
