#include "navbuild/navstagedraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/navbuild/navbuild_scene.h"

namespace {

using navbscene::SScene;

size_t TriCount(const SDDDebugDraw& dd) {
    size_t n = 0;
    for (const auto& c : dd.m_triChunks) n += c.size();
    return n;
}
bool Empty(const SDDDebugDraw& dd) { return dd.m_points.empty() && dd.m_lines.empty() && TriCount(dd) == 0; }

void ExpectAt(const SNavDBVertex& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-3);
    EXPECT_NEAR(v.y, y, 1e-3);
    EXPECT_NEAR(v.z, z, 1e-3);
}

// Records the kind and size of every run begun.
struct SRuns : SDDDebugDraw {
    std::vector<std::pair<SDDDebugDrawPrimitives, float>> runs;
    void Begin(SDDDebugDrawPrimitives kind, float size) override {
        runs.emplace_back(kind, size);
        SDDDebugDraw::Begin(kind, size);
    }
};

TEST(NavStageDraw, InputTriangleShades) {
    const float verts[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int tris[] = {0, 1, 2, 0, 2, 1};
    const float normals[] = {0, 1, 0, 0, 0.5f, 0.866f};
    const unsigned char flags[] = {0, 1};
    SDDDebugDraw dd;
    SDDDebugDrawTriMesh(&dd, verts, 3, tris, normals, 1, nullptr);
    ASSERT_EQ(TriCount(dd), 3u);
    EXPECT_EQ(dd.m_triChunks[0][0].colour, 0xFF707070u);
    ExpectAt(dd.m_triChunks[0][1], 100, 0, 0);

    // Flag 0 marks the triangle unwalkable: a = 112 gives (7, 28, 112).
    SDDDebugDraw f;
    SDDDebugDrawTriMesh(&f, verts, 3, tris, normals, 2, flags);
    ASSERT_EQ(TriCount(f), 6u);
    EXPECT_EQ(f.m_triChunks[0][0].colour, 0xFF701C07u);
    EXPECT_EQ(f.m_triChunks[0][3].colour, 0xFF5D5D5Du);  // (0 + 2 + 0.5) x 37.5 = 93

    SDDDebugDraw s;
    const float slopeNormals[] = {0, 0.5f, 0.866f, 0, 1, 0};
    SDDDebugDrawTriMeshSlope(&s, verts, 3, tris, slopeNormals, 2, 45);
    ASSERT_EQ(TriCount(s), 6u);
    EXPECT_EQ(s.m_triChunks[0][0].colour, 0xFF9F2709u);
    EXPECT_EQ(s.m_triChunks[0][3].colour, 0xFFBFBFBFu);
}

TEST(NavStageDraw, HeightfieldBoxesAreQuads) {
    SScene sc;
    sc.Floor(0, 0, 1, 1, 0.5f);
    const float bmin[3] = {0, 0, 0}, bmax[3] = {1, 2, 1};
    navbscene::SHeightfield h(2, 2, bmin, bmax, 0.5f, 0.1f);
    h.Rasterize(sc, 1);
    int spans = 0;
    for (int z = 0; z < 2; ++z)
        for (int x = 0; x < 2; ++x) spans += h.SpanCount(x, z);
    ASSERT_EQ(spans, 4);

    SDDDebugDraw sink;
    SDDDebugDrawHeightfieldSolid(&sink, h.hf);
    SDDDebugDrawHeightfieldWalkable(&sink, h.hf);
    EXPECT_TRUE(Empty(sink));

    SDDDisplayList solid(0);
    SDDDebugDrawHeightfieldSolid(&solid, h.hf);
    EXPECT_EQ(solid.Kind(), SDD_PRIM_QUADS);
    ASSERT_EQ(solid.Count(), 4 * 24);
    unsigned int white[6];
    SDDCalcBoxColors(white, 0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(solid.Colours()[0], white[0]);
    EXPECT_EQ(solid.Colours()[4], white[1]);

    SDDDisplayList walk(0);
    SDDDebugDrawHeightfieldWalkable(&walk, h.hf);
    ASSERT_EQ(walk.Count(), 4 * 24);
    unsigned int want[6];
    SDDCalcBoxColors(want, 0xFF4D8CA5, 0xFFD9D9D9);  // a walkable floor
    EXPECT_EQ(walk.Colours()[0], want[0]);
    EXPECT_EQ(walk.Colours()[8], want[2]);
    // First box: column (0, 0), its top face at the span top.
    const SNBSpan* s = h.Column(0, 0);
    EXPECT_NEAR(walk.Positions()[1], s->smax * 0.1f, 1e-5);
    // A ledge span takes the ledge colour even when walkable.
    h.hf.spans[0]->flags = SNB_SPAN_WALKABLE | SNB_SPAN_LEDGE;
    SDDDebugDrawHeightfieldWalkable(&walk, h.hf);
    SDDCalcBoxColors(want, 0xFF802666, 0xFFD9D9D9);
    EXPECT_EQ(walk.Colours()[0], want[0]);
    h.hf.spans[0]->flags = 0;
    SDDDebugDrawHeightfieldWalkable(&walk, h.hf);
    SDDCalcBoxColors(want, 0xFF403020, 0xFFD9D9D9);
    EXPECT_EQ(walk.Colours()[0], want[0]);
}

// Two columns of one span each, filled by hand.
struct SSmallCompact {
    SNBCompactCell cells[2];
    SNBCompactSpan spans[2];
    u16 dist[2] = {5, 10};
    u16 areas[2] = {SNB_WALKABLE_AREA, 7};
    SNBCompactHeightfield chf;
    SSmallCompact() {
        std::memset(&chf, 0, sizeof chf);
        std::memset(spans, 0, sizeof spans);
        cells[0].index = 0;
        cells[0].count = 1;
        cells[1].index = 1;
        cells[1].count = 1;
        spans[0].y = 3;
        spans[0].reg = 0;
        spans[1].y = 5;
        spans[1].reg = 9;
        chf.width = 2;
        chf.height = 1;
        chf.spanCount = 2;
        chf.maxDistance = 10;
        chf.bmin[0] = 1;
        chf.bmin[1] = 2;
        chf.bmin[2] = 3;
        chf.cs = 0.5f;
        chf.ch = 0.25f;
        chf.cells = cells;
        chf.spans = spans;
        chf.dist = dist;
        chf.areas = areas;
    }
};

TEST(NavStageDraw, CompactSpanTops) {
    SSmallCompact c;
    SDDDebugDraw sink;
    SDDDebugDrawCompactHeightfieldSolid(&sink, c.chf);
    SDDDebugDrawCompactHeightfieldDistance(&sink, c.chf);
    SDDDebugDrawCompactHeightfieldRegions(&sink, c.chf);
    EXPECT_TRUE(Empty(sink));

    SDDDisplayList dl(0);
    SDDDebugDrawCompactHeightfieldSolid(&dl, c.chf);
    ASSERT_EQ(dl.Count(), 8);
    const float* p = dl.Positions();
    // Corners (fx, fz), (fx, fz + cs), (fx + cs, fz + cs), (fx + cs, fz) at (y + 1) ch.
    const float want[4][3] = {{1, 3, 3}, {1, 3, 3.5f}, {1.5f, 3, 3.5f}, {1.5f, 3, 3}};
    for (int k = 0; k < 4; ++k) {
        for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(p[k * 3 + a], want[k][a]) << k;
    }
    EXPECT_FLOAT_EQ(p[4 * 3], 1.5f);
    EXPECT_FLOAT_EQ(p[4 * 3 + 1], 2 + 6 * 0.25f);
    EXPECT_EQ(dl.Colours()[0], 0x4000C0FFu);
    EXPECT_EQ(dl.Colours()[4], SDDIntToCol(7, 0xFF));
    c.areas[0] = SNB_NULL_AREA;
    SDDDebugDrawCompactHeightfieldSolid(&dl, c.chf);
    EXPECT_EQ(dl.Colours()[0], 0x40000000u);

    SDDDebugDrawCompactHeightfieldDistance(&dl, c.chf);
    ASSERT_EQ(dl.Count(), 8);
    EXPECT_EQ(dl.Colours()[0], 0xFF7F7F7Fu);  // 5 x 25.5
    EXPECT_EQ(dl.Colours()[4], 0xFFFFFFFFu);
    c.chf.maxDistance = 0;  // scale 255: the byte wraps
    SDDDebugDrawCompactHeightfieldDistance(&dl, c.chf);
    EXPECT_EQ(dl.Colours()[0], 0xFFFBFBFBu);  // 5 x 255 = 1275, low byte 0xFB

    SDDDebugDrawCompactHeightfieldRegions(&dl, c.chf);
    ASSERT_EQ(dl.Count(), 8);
    EXPECT_FLOAT_EQ(dl.Positions()[1], 2 + 3 * 0.25f);  // one cell lower
    EXPECT_EQ(dl.Colours()[0], 0x40000000u);
    EXPECT_EQ(dl.Colours()[4], SDDIntToCol(9, 0xC0));

    // Without a distance field nothing is sent, not even a run.
    c.chf.dist = nullptr;
    SRuns runs;
    SDDDebugDrawCompactHeightfieldDistance(&runs, c.chf);
    EXPECT_TRUE(runs.runs.empty());
}

// A contour set of hand-made (x, y, z, r) outlines; a contour may be empty.
struct SContours {
    SNBContourSet cset;
    std::vector<std::vector<int>> store;
    SContours(std::vector<std::vector<int>> outlines, std::vector<u16> regs) : store(std::move(outlines)) {
        std::memset(&cset, 0, sizeof cset);
        cset.conts = new SNBContour[store.size()]();
        cset.nconts = static_cast<int>(store.size());
        cset.bmin[0] = 1;
        cset.bmin[1] = 0;
        cset.bmin[2] = 2;
        cset.cs = 0.5f;
        cset.ch = 0.25f;
        for (size_t i = 0; i < store.size(); ++i) {
            SNBContour& c = cset.conts[i];
            c.verts = store[i].empty() ? nullptr : store[i].data();
            c.nverts = static_cast<int>(store[i].size() / 4);
            c.rverts = c.verts;
            c.nrverts = c.nverts;
            c.reg = regs[i];
        }
    }
    ~SContours() { delete[] cset.conts; }
};

TEST(NavStageDraw, ContourOutlinesAndPoints) {
    SContours s({{0, 0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 0}, {}, {0, 2, 0, 0, 2, 2, 0, 0x10005, 2, 2, 2, 0}}, {3, 4, 5});
    for (bool raw : {false, true}) {
        SRuns dd;
        if (raw)
            SDDDebugDrawRawContours(&dd, s.cset, 0.5f);
        else
            SDDDebugDrawContours(&dd, s.cset, 0.5f);
        ASSERT_EQ(dd.runs.size(), 2u);
        EXPECT_EQ(dd.runs[0].first, SDD_PRIM_LINES);
        EXPECT_FLOAT_EQ(dd.runs[0].second, raw ? 2.0f : 2.5f);
        EXPECT_FLOAT_EQ(dd.runs[1].second, raw ? 2.0f : 3.0f);
        // Contour 0 (three vertices): P0 P1 P1 P2 P2 P0; the empty contour sends nothing; contour 2 the same.
        ASSERT_EQ(dd.m_lines.size(), 12u);
        ASSERT_EQ(dd.m_points.size(), 6u);
        const unsigned int col = SDDIntToCol(3, 127);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(dd.m_lines[k].colour, col);
        const int order[6] = {0, 1, 1, 2, 2, 0};
        const float xs[3] = {100, 300, 300};
        for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(dd.m_lines[k].x, xs[order[k]]);
        EXPECT_FLOAT_EQ(dd.m_lines[0].y, 0.25f * 100);                    // (y + 1) ch
        EXPECT_FLOAT_EQ(dd.m_lines[6].y, (2 + 1 + 0) * 0.25f * 100);      // index 2 is even
        EXPECT_EQ(dd.m_points[0].colour, SDDDarkenCol(col));
        EXPECT_FLOAT_EQ(dd.m_points[0].y, dd.m_lines[0].y);
        // The border vertex of contour 2 is raised two more cell heights and drawn white.
        EXPECT_EQ(dd.m_points[4].colour, 0x7FFFFFFFu);
        EXPECT_FLOAT_EQ(dd.m_points[4].y, (2 + 1 + 2) * 0.25f * 100);
    }
    // An odd contour is drawn one cell height higher.
    SContours odd({{0, 0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 0}, {0, 0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 0}}, {1, 2});
    SDDDebugDraw dd;
    SDDDebugDrawContours(&dd, odd.cset, 1);
    ASSERT_EQ(dd.m_lines.size(), 12u);
    EXPECT_FLOAT_EQ(dd.m_lines[6].y - dd.m_lines[0].y, 25);
    EXPECT_EQ(dd.m_lines[0].colour >> 24, 0xFFu);
}

TEST(NavStageDraw, RegionConnectionsAndCentres) {
    // Region 3 borders region 5 (a border-marked edge too) and region 1, which is below it: one arc only.
    SContours s({{0, 0, 0, 0x10005, 4, 0, 0, 1, 4, 0, 4, 0}, {}, {8, 4, 8, 3, 12, 4, 8, 0, 12, 4, 12, 0}},
                {3, 4, 5});
    float c[3] = {9, 9, 9};
    getContourCenter(&s.cset.conts[1], s.cset.bmin, s.cset.cs, s.cset.ch, c);
    ExpectAt({c[0], c[1], c[2], 0}, 0, 0, 0);
    getContourCenter(&s.cset.conts[0], s.cset.bmin, s.cset.cs, s.cset.ch, c);
    const float mean[3] = {8.0f / 3, 0, 4.0f / 3};
    ExpectAt({c[0], c[1], c[2], 0}, 1 + mean[0] * 0.5f, 4 * 0.25f, 2 + mean[2] * 0.5f);

    SRuns dd;
    SDDDebugDrawRegionConnections(&dd, s.cset, 0.5f);
    ASSERT_EQ(dd.runs.size(), 2u);
    EXPECT_FLOAT_EQ(dd.runs[0].second, 2.0f);
    EXPECT_FLOAT_EQ(dd.runs[1].second, 7.0f);
    // One arc of 16 vertices and two heads of 4; the vertex of contour 2 naming region 3 is below it: none.
    ASSERT_EQ(dd.m_lines.size(), 24u);
    for (const auto& v : dd.m_lines) EXPECT_EQ(v.colour, 0xC4000000u);
    ASSERT_EQ(dd.m_points.size(), 3u);
    ExpectAt(dd.m_points[0], c[0] * 100, c[1] * 100, c[2] * 100);
    ExpectAt(dd.m_points[1], 0, 0, 0);  // the empty contour's centre
    EXPECT_EQ(dd.m_points[2].colour, SDDDarkenCol(SDDIntToCol(5, 127)));

    // A neighbour id that names no contour draws no arc.
    s.cset.conts[0].verts[3] = 0x10009;
    SDDDebugDraw none;
    SDDDebugDrawRegionConnections(&none, s.cset, 0.5f);
    EXPECT_TRUE(none.m_lines.empty());
}

TEST(NavStageDraw, PolygonMeshFansEdgesAndPoints) {
    // One quad polygon in a mesh of nvp 6; edge 0 has a neighbour, the rest are boundary.
    u16 verts[] = {0, 0, 0, 4, 0, 0, 4, 0, 4, 0, 0, 4};
    u16 polys[] = {0, 1, 2, 3, 0xFFFF, 0xFFFF, 7, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    u16 areas[] = {SNB_WALKABLE_AREA};
    SNBPolyMesh m;
    std::memset(&m, 0, sizeof m);
    m.verts = verts;
    m.polys = polys;
    m.areas = areas;
    m.nverts = 4;
    m.npolys = 1;
    m.nvp = 6;
    m.cs = 0.5f;
    m.ch = 0.25f;
    SRuns dd;
    SDDDebugDrawPolyMesh(&dd, m);
    ASSERT_EQ(dd.runs.size(), 4u);
    const float sizes[4] = {1.0f, 1.5f, 2.5f, 3.0f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(dd.runs[i].second, sizes[i]);
    ASSERT_EQ(TriCount(dd), 6u);
    const auto& t = dd.m_triChunks[0];
    const int want[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) {
        ExpectAt(t[k], verts[want[k] * 3] * 50.0f, 25, verts[want[k] * 3 + 2] * 50.0f);
        EXPECT_EQ(t[k].colour, 0x4000C0FFu);
    }
    // Inner edge 0 (vertex 0 to 1) then boundary edges 1, 2 and 3 (the last back to vertex 0), raised by 0.1.
    ASSERT_EQ(dd.m_lines.size(), 8u);
    EXPECT_EQ(dd.m_lines[0].colour, 0x20003040u);
    ExpectAt(dd.m_lines[1], 200, 35, 0);
    for (int k = 2; k < 8; ++k) EXPECT_EQ(dd.m_lines[k].colour, 0xDC003040u);
    ExpectAt(dd.m_lines[6], 0, 35, 200);
    ExpectAt(dd.m_lines[7], 0, 35, 0);
    ASSERT_EQ(dd.m_points.size(), 4u);
    EXPECT_EQ(dd.m_points[3].colour, 0xDC000000u);
    EXPECT_FLOAT_EQ(dd.m_points[3].y, 35);
}

TEST(NavStageDraw, DetailMeshDrawsInnerEdgesOnce) {
    // Two triangles over four vertices, sharing the inner edge 0-2; every other edge lies on the outline.
    float verts[] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
    // Triangle (0, 1, 2): edges 0 (0-1) and 1 (1-2) outline, edge 2 (2-0) inner. Triangle (0, 2, 3): edge 0
    // (0-2) inner, edges 1 and 2 outline.
    u8 tris[] = {0, 1, 2, 0x05, 0, 2, 3, 0x14};
    u16 meshes[] = {0, 4, 0, 2};
    SNBPolyMeshDetail d;
    d.meshes = meshes;
    d.verts = verts;
    d.tris = tris;
    d.nmeshes = 1;
    d.nverts = 4;
    d.ntris = 2;
    SRuns dd;
    SDDDebugDrawPolyMeshDetail(&dd, d);
    ASSERT_EQ(dd.runs.size(), 4u);
    EXPECT_FLOAT_EQ(dd.runs[1].second, 1.0f);
    EXPECT_FLOAT_EQ(dd.runs[2].second, 2.0f);
    ASSERT_EQ(TriCount(dd), 6u);
    EXPECT_EQ(dd.m_triChunks[0][0].colour, SDDIntToCol(0, 0xC0));
    // The shared inner edge once (from corner 0 of the second triangle), then four outline edges.
    ASSERT_EQ(dd.m_lines.size(), 2u + 8u);
    ExpectAt(dd.m_lines[0], 0, 0, 0);
    ExpectAt(dd.m_lines[1], 100, 0, 100);
    // Outline order per triangle: edge 2, edge 0, edge 1.
    ExpectAt(dd.m_lines[2], 0, 0, 0);
    ExpectAt(dd.m_lines[3], 100, 0, 0);
    ExpectAt(dd.m_lines[6], 0, 0, 100);  // second triangle, edge 2 (3 to 0)
    ExpectAt(dd.m_lines[7], 0, 0, 0);
    for (const auto& v : dd.m_lines) EXPECT_EQ(v.colour, 0x40000000u);
    EXPECT_EQ(dd.m_points.size(), 4u);
}

TEST(NavStageDraw, APlaneWithABoxThroughThePipeline) {
    SScene sc;
    sc.Floor(0, 0, 10, 10, 0);
    sc.Box(4, 4, 6, 6, 0, 1.5f, 1);
    const float bmin[3] = {0, 0, 0}, bmax[3] = {10, 2, 10};
    navbscene::STileBuild t(sc, bmin, bmax, 40, 0.25f, 0.2f, 3, 1, 0.2f);
    ASSERT_TRUE(t.ok);
    ASSERT_GT(t.pmesh.npolys, 1);

    SDDDebugDraw dd;
    SDDDebugDrawPolyMesh(&dd, t.pmesh);
    size_t fans = 0;
    for (int i = 0; i < t.pmesh.npolys; ++i) fans += static_cast<size_t>(countPolyVerts(&t.pmesh.polys[i * 12], 6) - 2);
    EXPECT_EQ(TriCount(dd), fans * 3);
    EXPECT_EQ(dd.m_points.size(), static_cast<size_t>(t.pmesh.nverts));
    EXPECT_EQ(dd.m_lines.size() % 2, 0u);

    SDDDebugDraw det;
    SDDDebugDrawPolyMeshDetail(&det, t.dmesh);
    EXPECT_EQ(TriCount(det), static_cast<size_t>(t.dmesh.ntris) * 3);
    EXPECT_EQ(det.m_points.size(), static_cast<size_t>(t.dmesh.nverts));

    // Contours: outline line pairs equal the vertex count, one point per vertex.
    SDDDebugDraw con;
    SDDDebugDrawContours(&con, t.cset, 1);
    size_t nv = 0;
    for (int i = 0; i < t.cset.nconts; ++i) nv += static_cast<size_t>(t.cset.conts[i].nverts);
    EXPECT_EQ(con.m_lines.size(), nv * 2);
    EXPECT_EQ(con.m_points.size(), nv);

    // The compact stages send 4 vertices per span to a display list and nothing to the plain sink.
    SDDDisplayList dl(0);
    SDDDebugDrawCompactHeightfieldRegions(&dl, t.c.chf);
    EXPECT_EQ(dl.Count(), 4 * t.c.chf.spanCount);
    SDDDebugDraw plain;
    SDDDebugDrawCompactHeightfieldRegions(&plain, t.c.chf);
    EXPECT_TRUE(Empty(plain));
}

}  // namespace
