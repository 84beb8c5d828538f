/*
 * Checks the debug drawing layer by comparing recorded vertices with hand-worked values. A sink
 * takes a primitive kind from Begin and files each following vertex under points, lines or
 * triangle chunks, scaling it on the way unless told not to. Shape helpers feed such a sink, and a
 * display list can stand in for one, keeping raw vertices until Draw replays them. SDDDumpText
 * condenses the stores into text for comparing whole drawings. The scale is shared by all sinks,
 * so a test that changes it must put back 100.
 */
#include "navbuild/navdebugdraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "nav/navtilemath.h"

namespace {

// Counts the sink calls a replay makes, on top of the plain sink's recording.
struct SCallCounter : SDDDebugDraw {
    int begins = 0, ends = 0, masks = 0;
    void Begin(SDDDebugDrawPrimitives kind, float size) override {
        ++begins;
        // The base needs the kind to choose a store for the vertices that follow, so a replay into
        // this counter can be compared with a direct drawing.
        SDDDebugDraw::Begin(kind, size);
    }
    void End() override { ++ends; }
    void DepthMask(unsigned int) override { ++masks; }
};

// At namespace scope, so the captureless lambdas in the shape table can use it. At scale 100 the
// centre becomes (100, 200, 300).
float g_ballPos[3] = {1, 2, 3};

size_t TriCount(const SDDDebugDraw& dd) {
    size_t n = 0;
    for (const auto& c : dd.m_triChunks) n += c.size();
    return n;
}

void ExpectAt(const SNavDBVertex& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(NavDebugDraw, Colours) {
    // Each channel takes a two-bit level from the index and holds (level + 1) x 63: level 0 gives
    // 63 = 0x3F, level 3 gives 252 = 0xFC. The second argument becomes the alpha byte.
    EXPECT_EQ(SDDIntToCol(0, 255), 0xFF3F3F3Fu);
    EXPECT_EQ(SDDIntToCol(63, 128), 0x80FCFCFCu);
    // Six bits feed the three channels, so indices repeat after 63.
    EXPECT_EQ(SDDIntToCol(64, 0x20), SDDIntToCol(0, 0x20));
    // Bit 0 feeds channel 0, bit 1 channel 2, bit 2 channel 1.
    EXPECT_EQ(SDDIntToCol(1, 0), 0x003F3F7Eu);
    EXPECT_EQ(SDDIntToCol(2, 0), 0x007E3F3Fu);
    EXPECT_EQ(SDDIntToCol(4, 0), 0x003F7E3Fu);
    float f[3];
    SDDIntToCol(8, f);  // bit 3 pairs with channel 0 in the float form
    // The float form is inverted. Bit 3 adds 2 to the level of channel 0, giving (2 + 1) x 63 =
    // 189, while the other channels stay at 63.
    EXPECT_FLOAT_EQ(f[0], 1 - 189.0f / 255);
    EXPECT_FLOAT_EQ(f[1], 1 - 63.0f / 255);
    EXPECT_FLOAT_EQ(f[2], 1 - 63.0f / 255);

    unsigned int c[6];
    SDDCalcBoxColors(c, 0xFF808080, 0xFF808080);
    // Each face darkens the colour by its own factor, rounding down. The first entry fits 250/256:
    // 128 x 250 / 256 = 125 = 0x7D; the second fits 140/256: 128 x 140 / 256 = 70 = 0x46.
    const unsigned int want[6] = {0xFF7D7D7D, 0xFF464646, 0xFF525252, 0xFF6C6C6C, 0xFF525252, 0xFF6C6C6C};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c[i], want[i]) << i;
    SDDCalcBoxColors(c, 0x12000000 | 0x000100FF, 0x34FFFFFF);
    // The first colour feeds entry 0 and the second feeds entry 1, as the two alphas show. The
    // channel holding 1 rounds down to 0 without borrowing from its neighbour.
    EXPECT_EQ(c[0], 0x120000F9u);  // alpha kept, channels darkened one by one
    EXPECT_EQ(c[1], 0x348B8B8Bu);
    unsigned int c2[6];
    SDDCalcBoxColors2(c2, 0xFF0000FF, 0xFF0000FF);
    // This variant swaps channels 0 and 2 before or after darkening: 255 moves to the other end
    // and becomes 255 x 250 / 256 = 249 = 0xF9.
    EXPECT_EQ(c2[0], 0xFFF90000u);
    EXPECT_EQ(c2[3], 0xFFD80000u);

    EXPECT_EQ(SDDDebugDrawGetDrawColor(0), 0x40FFFFFFu);
    EXPECT_EQ(SDDDebugDrawGetDrawColor(0x28), 0x80FF0000u);
    EXPECT_EQ(SDDDebugDrawGetDrawColor(0x1000), 0x800080FFu);
    // 0x21 and 0x28 both contain bit 0x20 but do not get the colour of 0x20 alone, so the other
    // bit decides.
    EXPECT_EQ(SDDDebugDrawGetDrawColor(0x21), 0x80FFFFFFu);
    EXPECT_EQ(SDDDebugDrawGetDrawColor(0x20), 0x80FF80FFu);
}

TEST(NavDebugDraw, TransformAndKinds) {
    SDDDebugDraw dd;
    dd.Begin(SDD_PRIM_POINTS, 5);
    dd.Vertex(2.5f, -1.0f, 0.25f, 1);
    const int ip[3] = {250, -100, 25};
    // Integer input is in hundredths: 250 x 0.01 x 100 = 250, the same place as the float 2.5 x
    // 100. AddVertexNoTrans stores its input as given.
    dd.Vertex(ip, 2);
    dd.AddVertexNoTrans(7, 8, 9, 3);
    ASSERT_EQ(dd.m_points.size(), 3u);
    ExpectAt(dd.m_points[0], 250, -100, 25);
    ExpectAt(dd.m_points[1], 250, -100, 25);
    ExpectAt(dd.m_points[2], 7, 8, 9);
    EXPECT_EQ(dd.m_points[1].colour, 2u);

    // The scale is read at each vertex.
    SSNavSetScalemath(50);
    // Both forms follow the new scale: 2.0 x 50 and 200 x 0.01 x 50 are each 100. Vertices stored
    // earlier keep their values.
    dd.Vertex(2.0f, 0.f, 0.f, 0);
    dd.Vertex(200, 0, 0, 0);
    SSNavSetScalemath(100);
    ExpectAt(dd.m_points[3], 100, 0, 0);
    ExpectAt(dd.m_points[4], 100, 0, 0);

    dd.Begin(SDD_PRIM_LINES, 1);
    dd.Vertex(0.f, 0.f, 0.f, 0);
    dd.End();
    dd.Vertex(1.f, 0.f, 0.f, 0);  // the kind outlives End
    EXPECT_EQ(dd.m_lines.size(), 2u);

    // Kinds without a store drop their vertices, whichever of the three vertex calls is used. The
    // counts after the loop are therefore the five points and two line vertices from before.
    for (u32 kind : {3u, 4u, 0xFFFFFFFFu}) {
        dd.Begin(static_cast<SDDDebugDrawPrimitives>(kind), 1);
        dd.Vertex(1.f, 2.f, 3.f, 0);
        dd.Vertex(1, 2, 3, 0);
        dd.AddVertexNoTrans(1, 2, 3, 0);
    }
    EXPECT_EQ(dd.m_points.size(), 5u);
    EXPECT_EQ(dd.m_lines.size(), 2u);
    EXPECT_TRUE(dd.m_triChunks.empty());
}

TEST(NavDebugDraw, TrianglesFillChunksOfAMillionAndTwo) {
    SDDDebugDraw dd;
    dd.Begin(SDD_PRIM_TRIS, 1);
    for (size_t i = 0; i < SDDDebugDraw::kChunkVerts; ++i) dd.AddVertexNoTrans(1, 2, 3, 4);
    // A full chunk does not open the next one; only the vertex after it does. The size is a
    // multiple of 3 (333334 triangles), so a run starting on a chunk boundary never has a triangle
    // split between chunks.
    ASSERT_EQ(dd.m_triChunks.size(), 1u);
    dd.AddVertexNoTrans(5, 6, 7, 8);
    ASSERT_EQ(dd.m_triChunks.size(), 2u);
    EXPECT_EQ(dd.m_triChunks[0].size(), 1000002u);
    ASSERT_EQ(dd.m_triChunks[1].size(), 1u);
    ExpectAt(dd.m_triChunks[1][0], 5, 6, 7);
    // The owner empties the stores between frames; drawing starts a new first chunk.
    dd.m_triChunks.clear();
    // The sink must look at the store afresh here, since a remembered chunk would be gone after
    // clear. The triangle kind from Begin still applies.
    dd.AddVertexNoTrans(9, 9, 9, 9);
    ASSERT_EQ(dd.m_triChunks.size(), 1u);
    EXPECT_EQ(dd.m_triChunks[0].size(), 1u);
}

TEST(NavDebugDraw, Boxes) {
    SDDDebugDraw dd;
    const unsigned int fcol[6] = {10, 11, 12, 13, 14, 15};
    SDDDebugDrawBox(&dd, 0, 0, 0, 2, 2, 2, fcol);
    // Six faces of two triangles each give 36 vertices, grouped by face, so face f owns vertices
    // 6f to 6f + 5.
    ASSERT_EQ(TriCount(dd), 36u);
    const auto& t = dd.m_triChunks[0];
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 6; ++k) EXPECT_EQ(t[f * 6 + k].colour, fcol[f]);
    }
    // Top face (7, 6, 5, 4) as 7 6 5, 5 4 7; corners x 0.01 x scale.
    ExpectAt(t[0], 0, 0.02f * 100, 0.02f * 100);
    ExpectAt(t[1], 2, 2, 2);
    ExpectAt(t[2], 2, 2, 0);
    ExpectAt(t[3], 2, 2, 0);
    ExpectAt(t[4], 0, 2, 0);
    ExpectAt(t[5], 0, 2, 2);
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(t[k].y, 2);
    for (int k = 6; k < 12; ++k) EXPECT_FLOAT_EQ(t[k].y, 0);  // bottom
    for (int k = 12; k < 18; ++k) EXPECT_FLOAT_EQ(t[k].x, 2);  // +x side

    SDDDebugDraw f;
    // 0.02 x 100 equals the integer box's 2 x 0.01 x 100, so both overloads must land on the same
    // vertices in the same order.
    SDDDebugDrawBox(&f, 0.f, 0.f, 0.f, 0.02f, 0.02f, 0.02f, fcol);
    ASSERT_EQ(TriCount(f), 36u);
    for (int k = 0; k < 36; ++k) {
        ExpectAt(f.m_triChunks[0][k], t[k].x, t[k].y, t[k].z);
    }

    SDDDisplayList quads(0);
    quads.Begin(SDD_PRIM_QUADS, 1);
    SDDAppendBox(&quads, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, fcol);
    // As quads a face needs four corners, 6 x 4 = 24, so vertex 4 is the first of the second face.
    // The list accepts this kind although the plain sink drops it.
    EXPECT_EQ(quads.Count(), 24);
    EXPECT_EQ(quads.Colours()[4], 11u);

    SDDDebugDraw w;
    SDDDebugDrawBoxWire(&w, 0.f, 0.f, 0.f, 1.f, 2.f, 3.f, 7, 1);
    ASSERT_EQ(w.m_lines.size(), 24u);
    ExpectAt(w.m_lines[0], 0, 0, 0);
    ExpectAt(w.m_lines[1], 100, 0, 0);
    ExpectAt(w.m_lines[16], 0, 0, 0);  // first upright
    ExpectAt(w.m_lines[17], 0, 200, 0);
    SDDDebugDraw wi;
    // The Append helpers leave Begin to the caller, which lets several shapes share one run.
    wi.Begin(SDD_PRIM_LINES, 1);
    SDDAppendBoxWire(&wi, 0, 0, 0, 100, 200, 300, 7);
    EXPECT_EQ(SDDDumpText(wi), SDDDumpText(w));
    SDDDebugDraw pts;
    pts.Begin(SDD_PRIM_POINTS, 1);
    SDDAppendBoxPoints(&pts, 0.f, 0.f, 0.f, 1.f, 2.f, 3.f, 7);
    ASSERT_EQ(pts.m_points.size(), 16u);
    // The points match the first 16 wire vertices, the ends of the eight horizontal edges, so each
    // corner appears twice.
    for (int i = 0; i < 16; ++i) ExpectAt(pts.m_points[i], w.m_lines[i].x, w.m_lines[i].y, w.m_lines[i].z);
}

TEST(NavDebugDraw, LineShapes) {
    struct SCase {
        const char* what;
        void (*draw)(SDDDebugDraw*);
        size_t lines;
    };
    // The last column counts vertices, two per line. A 2 x 1 grid has 3 + 2 lines, hence 10; a
    // negative size gives none. A circle is 40 segments and a ball 20 such rings. An arc has 8
    // segments, and each arrowhead adds 2 lines once its size passes 0.001.
    const SCase cases[] = {
        {"grid 2 x 1", [](SDDDebugDraw* d) { SDDDebugDrawGridXZ(d, 0, 0, 0, 2, 1, 1, 1, 1); }, 10},
        {"grid negative", [](SDDDebugDraw* d) { SDDDebugDrawGridXZ(d, 0, 0, 0, -1, -2, 1, 1, 1); }, 0},
        {"cross", [](SDDDebugDraw* d) { SDDDebugDrawCross(d, 0, 0, 0, 1, 1, 1); }, 6},
        {"circle", [](SDDDebugDraw* d) { SDDDebugDrawCircle(d, 0, 0, 0, 1, 1, 1); }, 80},
        {"int circle", [](SDDDebugDraw* d) { d->Begin(SDD_PRIM_LINES, 1); SDDAppendCircle(d, 0, 0, 0, 100, 1); }, 80},
        {"ball", [](SDDDebugDraw* d) { d->Begin(SDD_PRIM_LINES, 1); SDDAppendBall(d, g_ballPos, 1, 1); }, 1600},
        {"cylinder", [](SDDDebugDraw* d) { SDDDebugDrawCylinderWire(d, 0, 0, 0, 2, 1, 4, 1, 1); }, 72},
        {"arc 0.001", [](SDDDebugDraw* d) { SDDDebugDrawArc(d, 0, 0, 0, 1, 0, 0, 0.25f, 0.001f, 0, 1, 1); }, 16},
        {"arc 0.002", [](SDDDebugDraw* d) { SDDDebugDrawArc(d, 0, 0, 0, 1, 0, 0, 0.25f, 0.002f, 0, 1, 1); }, 20},
        {"arc both", [](SDDDebugDraw* d) { SDDDebugDrawArc(d, 0, 0, 0, 1, 0, 0, 0.25f, 0.6f, 0.6f, 1, 1); }, 24},
        {"arc of no length", [](SDDDebugDraw* d) { SDDDebugDrawArc(d, 1, 1, 1, 1, 1, 1, 0.25f, 0.6f, 0.6f, 1, 1); }, 24},
    };
    for (const SCase& c : cases) {
        SDDDebugDraw dd;
        c.draw(&dd);
        EXPECT_EQ(dd.m_lines.size(), c.lines) << c.what;
        for (const SNavDBVertex& v : dd.m_lines) {
            // Matters most for the arc whose ends coincide: its chord has length 0, and dividing
            // by that would give NaN or infinity.
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << c.what;
        }
    }

    SDDDebugDraw grid;
    SDDDebugDrawGridXZ(&grid, 0, 0, 0, 2, 1, 0.5f, 1, 1);
    ExpectAt(grid.m_lines[1], 100, 0, 0);   // along x, 2 x size
    ExpectAt(grid.m_lines[9], 100, 0, 50);  // last along z, 1 x size

    // The circle closes: segment 0 runs from direction 39 to direction 0.
    SDDDebugDraw circle;
    SDDDebugDrawCircle(&circle, 1, 5, 1, 1, 1, 1);
    ExpectAt(circle.m_lines[1], 200, 500, 100);
    EXPECT_FLOAT_EQ(circle.m_lines[0].x, circle.m_lines[79].x);
    EXPECT_FLOAT_EQ(circle.m_lines[0].z, circle.m_lines[79].z);
    SDDDebugDraw ic;
    ic.Begin(SDD_PRIM_LINES, 1);
    SDDAppendCircle(&ic, 1000, 0, 0, 200, 1);
    // Vertex 2k + 1 ends segment k at direction k, so index 1 shows direction 0 and index 41 shows
    // direction 20.
    ExpectAt(ic.m_lines[1], 1000 + 200, 0, 0);  // direction 0 is 100 in the integer table, x r x 0.01
    ExpectAt(ic.m_lines[41], 1000 - 198, 0, 0);  // direction 20: FtoI(-1) = -99

    // Ball rings 0 and 10 shrink to a point at the top and bottom; rings k and 20 - k coincide.
    SDDDebugDraw b;
    b.Begin(SDD_PRIM_LINES, 1);
    SDDAppendBall(&b, g_ballPos, 1, 1);
    for (int i = 0; i < 80; ++i) {
        EXPECT_NEAR(b.m_lines[i].y, 300, 1e-3);
        EXPECT_NEAR(b.m_lines[i].x, 100, 1e-3);
        EXPECT_NEAR(b.m_lines[10 * 80 + i].y, 100, 1e-3);
        const SNavDBVertex &p = b.m_lines[3 * 80 + i], &q = b.m_lines[17 * 80 + i];
        EXPECT_NEAR(p.y, q.y, 1e-3);
        // Rings are compared by height and by distance from the vertical axis through (100, 300),
        // so they need not start at the same angle.
        EXPECT_NEAR(std::hypot(p.x - 100, p.z - 300), std::hypot(q.x - 100, q.z - 300), 1e-3);
    }

    // The arc: highest at its middle (h x chord), starting at t = 0.05, ending at t = 0.95; the arrow opens away
    // from the arc.
    SDDDebugDraw arc;
    SDDDebugDrawArc(&arc, 0, 0, 0, 4, 0, 0, 0.25f, 0.6f, 0, 1, 1);
    // With chord 4 and height factor 0.25 the peak is 1. At t = 0.05 the parabola gives 1 - 0.9 x
    // 0.9 = 0.19, and x is 0.05 x 4 = 0.2, so the scaled point is (20, 19).
    ExpectAt(arc.m_lines[0], 20, 0.19f * 100, 0);
    ExpectAt(arc.m_lines[15], 380, 0.19f * 100, 0);
    ExpectAt(arc.m_lines[16], 20, 19, 0);
    EXPECT_GT(arc.m_lines[17].x, 20);
    float top = 0;
    for (const auto& v : arc.m_lines) top = std::max(top, v.y);
    EXPECT_LE(top, 100.0f + 1e-3f);
}

TEST(NavDebugDraw, DisplayListRecordsAndReplays) {
    SDDDisplayList dl(0);
    EXPECT_EQ(dl.Capacity(), 8);
    SDDDisplayList big(100);
    EXPECT_EQ(big.Capacity(), 100);
    dl.Begin(SDD_PRIM_TRIS, 2);
    for (int i = 0; i < 7; ++i) dl.Vertex(static_cast<float>(i), 0.f, 0.f, i);
    EXPECT_EQ(dl.Capacity(), 8);
    dl.Vertex(7.f, 0.f, 0.f, 7);
    // The eighth vertex would just fit, yet the list has already doubled: it grows as soon as an
    // addition would fill it.
    EXPECT_EQ(dl.Capacity(), 16);
    EXPECT_EQ(dl.Count(), 8);
    // Scaling is left to the sink that receives the replay; doing it here as well would apply it
    // twice.
    EXPECT_FLOAT_EQ(dl.Positions()[7 * 3], 7);  // kept untransformed
    EXPECT_EQ(dl.Colours()[5], 5u);

    // A box drawn straight into a sink and replayed from a list give the same vertices.
    const unsigned int fcol[6] = {1, 2, 3, 4, 5, 6};
    SDDDebugDraw direct;
    SDDDebugDrawBox(&direct, 0.5f, 0.f, 1.f, 1.5f, 2.f, 3.f, fcol);
    SDDDisplayList rec(0);
    SDDDebugDrawBox(&rec, 0.5f, 0.f, 1.f, 1.5f, 2.f, 3.f, fcol);
    EXPECT_EQ(rec.Kind(), SDD_PRIM_TRIS);
    SCallCounter replay;
    rec.Draw(&replay);
    EXPECT_EQ(replay.begins, 1);
    EXPECT_EQ(replay.ends, 1);
    // One replay is one DepthMask, one Begin and one End, however many vertices it carries.
    EXPECT_EQ(replay.masks, 1);
    ASSERT_EQ(TriCount(replay), 36u);
    for (int i = 0; i < 36; ++i) {
        const auto &a = direct.m_triChunks[0][i], &b = replay.m_triChunks[0][i];
        ExpectAt(b, a.x, a.y, a.z);
        EXPECT_EQ(a.colour, b.colour);
    }

    // Begin starts a new run; an empty list replays nothing at all.
    rec.Begin(SDD_PRIM_LINES, 1);
    EXPECT_EQ(rec.Count(), 0);
    SCallCounter none;
    // Recording again discards the box, and with no vertices Draw returns without touching the
    // sink's state.
    rec.Draw(&none);
    EXPECT_EQ(none.begins + none.ends + none.masks, 0);
}

TEST(NavDebugDraw, DumpIgnoresOrderButNotContent) {
    SDDDebugDraw a, b, c;
    a.Begin(SDD_PRIM_LINES, 1);
    a.Vertex(1.f, 2.f, 3.f, 5);
    a.Vertex(4.f, 5.f, 6.f, 5);
    b.Begin(SDD_PRIM_LINES, 1);
    b.Vertex(4.f, 5.f, 6.f, 5);
    b.Vertex(1.f, 2.f, 3.f, 5);
    c.Begin(SDD_PRIM_LINES, 1);
    c.Vertex(4.f, 5.f, 6.f, 5);
    // Only this colour differs from b, so the dump must cover colours as well as positions.
    c.Vertex(1.f, 2.f, 3.f, 6);
    EXPECT_EQ(SDDDumpText(a), SDDDumpText(b));
    EXPECT_NE(SDDDumpText(a), SDDDumpText(c));
    const std::string t = SDDDumpText(a);
    // An empty store still prints its line, and pinning the hash text makes a change of the hash's
    // starting value fail here.
    EXPECT_EQ(t.substr(0, t.find('\n')), "points 0 cbf29ce484222325");
    EXPECT_NE(t.find("\nlines 2 "), std::string::npos);
    EXPECT_NE(t.find("\ntris 0 "), std::string::npos);
}

}  // namespace
