/*
 * Turns shapes into coloured vertices and gathers them in separate stores for points, lines and
 * triangles. Begin selects the store, Vertex scales by g_fScale and appends, and the sink's End
 * does nothing. Shape functions with DebugDraw in their name issue their own Begin and End; the
 * others only emit vertices and depend on the caller having begun the matching kind. A display
 * list records vertices unscaled and replays them into a sink later. The dump reduces the stores
 * to counts and hashes that ignore drawing order.
 */
#include "navbuild/navdebugdraw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "nav/navtilemath.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// Corner numbers: bit pattern of the box corners 0..7 as listed with the face table.
const int kBoxFaces[6][4] = {{7, 6, 5, 4}, {0, 1, 2, 3}, {1, 5, 6, 2}, {3, 7, 4, 0}, {2, 6, 7, 3}, {0, 4, 5, 1}};

// Corners 0 to 3 run round the bottom and 4 to 7 round the top in the same order, so corner k + 4
// stands above corner k. The face and edge tables both depend on this numbering.
template <class T>
void BoxCorners(T (&v)[8][3], T minx, T miny, T minz, T maxx, T maxy, T maxz) {
    const T c[8][3] = {{minx, miny, minz}, {maxx, miny, minz}, {maxx, miny, maxz}, {minx, miny, maxz},
                       {minx, maxy, minz}, {maxx, maxy, minz}, {maxx, maxy, maxz}, {minx, maxy, maxz}};
    std::memcpy(v, c, sizeof c);
}

// Built once, on first use; function statics make that first use safe from any thread.
struct SDirs {
    // Unit directions 9 degrees apart; the 16 cylinder directions are 22.5 degrees apart. The last
    // entry stops one step short of a full turn, so users must join it to the first themselves.
    float circle[40][2];
    int icircle[40][2];
    float cyl[16][2];
    SDirs() {
        for (int i = 0; i < 40; ++i) {
            const float a = static_cast<float>(i) / 40.0f * kTwoPi;
            circle[i][0] = SNavCos(a);
            circle[i][1] = SNavSin(a);
            icircle[i][0] = FtoI(circle[i][0]);
            icircle[i][1] = FtoI(circle[i][1]);
        }
        for (int i = 0; i < 16; ++i) {
            const float a = static_cast<float>(i) * 0.0625f * kTwoPi;
            cyl[i][0] = SNavCos(a);
            cyl[i][1] = SNavSin(a);
        }
    }
};
const SDirs& Dirs() {
    static const SDirs d;
    return d;
}

// Scales the three colour channels by k / 256 and leaves the top byte, alpha, alone. For example
// 255 with k = 140 becomes 35700 >> 8 = 139.
inline unsigned int Darken(unsigned int c, unsigned int k) {
    const unsigned int r = ((c & 0xFF) * k) >> 8, g = (((c >> 8) & 0xFF) * k) >> 8, b = (((c >> 16) & 0xFF) * k) >> 8;
    return r | (g << 8) | (b << 16) | (c & 0xFF000000u);
}
// Swaps the lowest and third bytes and keeps green and alpha: 0x80FF0000 becomes 0x800000FF.
inline unsigned int SwapRB(unsigned int c) {
    return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}

inline int Bit(int i, int k) { return (i >> k) & 1; }

// The straight line from start to end plus a parabola in y that is 0 at both ends and hh at t =
// 0.5. At t = 0.25, u is -0.5 and the lift is 0.75 * hh.
void EvalArc(float x0, float y0, float z0, float dx, float dy, float dz, float hh, float t, float* out) {
    const float u = t * 2 - 1;
    out[0] = x0 + dx * t;
    out[1] = y0 + dy * t + hh * (1 - u * u);
    out[2] = z0 + dz * t;
}

// A solid box, each face two triangles in fcol's face colour.
template <class T>
void DrawBox(SDDDebugDraw* dd, T minx, T miny, T minz, T maxx, T maxy, T maxz, const unsigned int* fcol) {
    T v[8][3];
    BoxCorners(v, minx, miny, minz, maxx, maxy, maxz);
    dd->Begin(SDD_PRIM_TRIS, 1.0f);
    for (int f = 0; f < 6; ++f) {
        const int* q = kBoxFaces[f];
        // Two triangles share the diagonal between the face's corners 0 and 2, which makes 36
        // vertices for the box.
        for (int k : {0, 1, 2, 2, 3, 0}) dd->Vertex(v[q[k]], fcol[f]);
    }
    dd->End();
}

}  // namespace

// ---- Sink ----

// Triangles into a first chunk with room to spare take the short road; everything else goes through StoreSlow.
inline __attribute__((always_inline)) void SDDDebugDraw::Store(float x, float y, float z, unsigned int colour) {
    // Only the first chunk is tried here; once it is full, triangle vertices go through the search
    // in StoreSlow.
    if (m_prim == SDD_PRIM_TRIS && !m_triChunks.empty()) {
        std::vector<SNavDBVertex>& first = m_triChunks.front();
        // Growing the chunk is left to the slow road too, which keeps this path free of the copy loop.
        if (first.size() < kChunkVerts && first.size() < first.capacity()) {
            first.push_back(SNavDBVertex{x, y, z, colour});
            return;
        }
    }
    StoreSlow(SNavDBVertex{x, y, z, colour});
}

void SDDDebugDraw::StoreSlow(const SNavDBVertex& v) {
    switch (m_prim) {
    case SDD_PRIM_POINTS:
        m_points.push_back(v);
        return;
    case SDD_PRIM_LINES:
        m_lines.push_back(v);
        return;
    case SDD_PRIM_TRIS:
        // The first chunk with room takes the vertex, so chunks fill in order and reading them
        // front to back gives the drawing order.
        for (auto& chunk : m_triChunks) {
            if (chunk.size() < kChunkVerts) {
                chunk.push_back(v);
                return;
            }
        }
        // A chunk never grows past its bound, so it takes its whole room at once: no copying as it fills, and
        // the pages nobody draws into are never touched.
        m_triChunks.emplace_back();
        m_triChunks.back().reserve(kChunkVerts);
        m_triChunks.back().push_back(v);
        return;
    // Vertices of any other kind are discarded.
    default:
        return;
    }
}

void SDDDebugDraw::DepthMask(unsigned int) {}
// Keeps the kind and ignores the size. Nothing is cleared, so successive batches add up, unlike in
// SDDDisplayList::Begin.
void SDDDebugDraw::Begin(SDDDebugDrawPrimitives kind, float) { m_prim = kind; }
// The float slots carry nearly every vertex: they store directly rather than through AddVertex.
void SDDDebugDraw::Vertex(const float* pos, unsigned int colour) {
    // The scale is read anew for each vertex, so changing g_fScale affects only what is drawn
    // afterwards.
    const float s = g_fScale;
    Store(pos[0] * s, pos[1] * s, pos[2] * s, colour);
}
void SDDDebugDraw::Vertex(float x, float y, float z, unsigned int colour) {
    const float s = g_fScale;
    Store(x * s, y * s, z * s, colour);
}
void SDDDebugDraw::Vertex(const int* pos, unsigned int colour) { AddVertex(pos[0], pos[1], pos[2], colour); }
void SDDDebugDraw::Vertex(int x, int y, int z, unsigned int colour) { AddVertex(x, y, z, colour); }
void SDDDebugDraw::End() {}

void SDDDebugDraw::AddVertex(float x, float y, float z, unsigned int colour) {
    const float s = g_fScale;
    Store(x * s, y * s, z * s, colour);
}

// Integer coordinates pass through ItoF first and are then scaled like the float ones.
void SDDDebugDraw::AddVertex(int x, int y, int z, unsigned int colour) {
    const float s = g_fScale;
    Store(ItoF(x) * s, ItoF(y) * s, ItoF(z) * s, colour);
}

// Stores the position without g_fScale, for coordinates that are already in the units of the
// stored vertices.
void SDDDebugDraw::AddVertexNoTrans(float x, float y, float z, unsigned int colour) { Store(x, y, z, colour); }

// ---- Display list ----

SDDDisplayList::SDDDisplayList(int capacity) { resize(capacity <= 7 ? 8 : capacity); }

SDDDisplayList::~SDDDisplayList() {
    delete[] m_pos;
    delete[] m_colour;
}

void SDDDisplayList::resize(int capacity) {
    // A request below the number of recorded vertices is raised to it, so shrinking cannot lose
    // any.
    if (capacity < m_count) capacity = m_count;
    float* pos = new float[static_cast<size_t>(capacity) * 3];
    unsigned int* colour = new unsigned int[static_cast<size_t>(capacity)];
    if (m_count > 0) {
        std::memcpy(pos, m_pos, sizeof(float) * 3 * static_cast<size_t>(m_count));
        std::memcpy(colour, m_colour, sizeof(unsigned int) * static_cast<size_t>(m_count));
    }
    delete[] m_pos;
    delete[] m_colour;
    m_pos = pos;
    m_colour = colour;
    m_cap = capacity;
}

// Starting a batch discards the previous one: a list holds a single kind and size at a time.
void SDDDisplayList::Begin(SDDDebugDrawPrimitives kind, float size) {
    Clear();
    m_kind = kind;
    m_size = size;
}

void SDDDisplayList::Vertex(float x, float y, float z, unsigned int colour) {
    // Grows one slot early: at capacity 8 the eighth vertex already doubles the arrays to 16.
    if (m_count + 1 >= m_cap) resize(m_cap * 2);
    float* p = m_pos + static_cast<size_t>(m_count) * 3;
    p[0] = x;
    p[1] = y;
    p[2] = z;
    m_colour[m_count] = colour;
    ++m_count;
}

// An empty list makes no call on the target at all, not even Begin. Replaying leaves the list
// unchanged, so it can be drawn repeatedly, and the target applies its own scale each time.
void SDDDisplayList::Draw(SDDDebugDraw* target) const {
    if (!target || m_count == 0) return;
    target->DepthMask(m_depthMask);
    target->Begin(m_kind, m_size);
    for (int i = 0; i < m_count; ++i) target->Vertex(m_pos + static_cast<size_t>(i) * 3, m_colour[i]);
    target->End();
}

// ---- Colours ----

unsigned int SDDIntToCol(int i, int a) {
    // Each channel takes two bits of i, weighted 1 and 2, giving 1 to 4 times 63. For i = 1 and a
    // = 255, red is 126 and the others 63, packed as 0xFF3F3F7E. Only the low six bits count, so
    // colours repeat every 64.
    const unsigned int r = static_cast<unsigned int>(Bit(i, 0) + Bit(i, 5) * 2 + 1) * 63;
    const unsigned int g = static_cast<unsigned int>(Bit(i, 2) + Bit(i, 4) * 2 + 1) * 63;
    const unsigned int b = static_cast<unsigned int>(Bit(i, 1) + Bit(i, 3) * 2 + 1) * 63;
    return r | (g << 8) | (b << 16) | (static_cast<unsigned int>(a) << 24);
}

void SDDIntToCol(int i, float* col) {
    // Pairs the bits differently from the packed form and inverts the result, so the two overloads
    // give unrelated colours for one i. The range runs from 1 - 252/255, about 0.01, to 1 -
    // 63/255, about 0.75.
    col[0] = 1 - static_cast<float>(Bit(i, 0) + Bit(i, 3) * 2 + 1) * 63.0f / 255.0f;
    col[1] = 1 - static_cast<float>(Bit(i, 1) + Bit(i, 4) * 2 + 1) * 63.0f / 255.0f;
    col[2] = 1 - static_cast<float>(Bit(i, 2) + Bit(i, 5) * 2 + 1) * 63.0f / 255.0f;
}

// The entries follow the order of kBoxFaces: top, bottom, max x, min x, max z, min z. The sides
// facing max x and max z share the darker 165 and the opposite ones 217, so neighbouring sides
// stay distinguishable.
void SDDCalcBoxColors(unsigned int* colors, unsigned int colTop, unsigned int colSide) {
    colors[0] = Darken(colTop, 250);
    colors[1] = Darken(colSide, 140);
    colors[2] = Darken(colSide, 165);
    colors[3] = Darken(colSide, 217);
    colors[4] = Darken(colSide, 165);
    colors[5] = Darken(colSide, 217);
}

void SDDCalcBoxColors2(unsigned int* colors, unsigned int colTop, unsigned int colSide) {
    SDDCalcBoxColors(colors, colTop, colSide);
    for (int i = 0; i < 6; ++i) colors[i] = SwapRB(colors[i]);
}

// The lowest set bit among the first six decides: flags 6 has bits 1 and 2 and gets 0x80FFFF00.
// Zero has its own fainter colour.
unsigned int SDDDebugDrawGetDrawColor(unsigned int flags) {
    static const unsigned int kByBit[6] = {0x80FFFFFF, 0x80FFFF00, 0x800000FF, 0x80FF0000, 0x8000FF00, 0x80FF80FF};
    if (flags == 0) return 0x40FFFFFF;
    for (int k = 0; k < 6; ++k) {
        if (flags & (1u << k)) return kByBit[k];
    }
    // Reached when only bits above the sixth are set.
    return 0x800080FF;
}

// ---- Shapes ----

void SDDDebugDrawBox(SDDDebugDraw* dd, int minx, int miny, int minz, int maxx, int maxy, int maxz,
                     const unsigned int* fcol) {
    DrawBox(dd, minx, miny, minz, maxx, maxy, maxz, fcol);
}

void SDDDebugDrawBox(SDDDebugDraw* dd, float minx, float miny, float minz, float maxx, float maxy, float maxz,
                     const unsigned int* fcol) {
    DrawBox(dd, minx, miny, minz, maxx, maxy, maxz, fcol);
}

// Emits four corners per face, 24 in all, so the surrounding batch must be of a kind that takes
// quads; DrawBox is the form that splits faces into triangles.
void SDDAppendBox(SDDDebugDraw* dd, float minx, float miny, float minz, float maxx, float maxy, float maxz,
                  const unsigned int* fcol) {
    float v[8][3];
    BoxCorners(v, minx, miny, minz, maxx, maxy, maxz);
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 4; ++k) dd->Vertex(v[kBoxFaces[f][k]], fcol[f]);
    }
}

void SDDAppendBox(SDDDebugDraw* dd, int minx, int miny, int minz, int maxx, int maxy, int maxz,
                  const unsigned int* fcol) {
    int v[8][3];
    BoxCorners(v, minx, miny, minz, maxx, maxy, maxz);
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 4; ++k) dd->Vertex(v[kBoxFaces[f][k]], fcol[f]);
    }
}

namespace {

// Bottom ring, top ring, uprights.
const int kWireEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                               {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Draws the first `edges` entries of kWireEdges. Because the table lists both rings before the
// uprights, 12 gives the whole box and 8 just the rings.
template <class T>
void AppendWireEdges(SDDDebugDraw* dd, const T (&v)[8][3], int edges, unsigned int col) {
    for (int e = 0; e < edges; ++e) {
        dd->Vertex(v[kWireEdges[e][0]], col);
        dd->Vertex(v[kWireEdges[e][1]], col);
    }
}

}  // namespace

void SDDAppendBoxWire(SDDDebugDraw* dd, float minx, float miny, float minz, float maxx, float maxy, float maxz,
                      unsigned int col) {
    float v[8][3];
    BoxCorners(v, minx, miny, minz, maxx, maxy, maxz);
    AppendWireEdges(dd, v, 12, col);
}

void SDDAppendBoxWire(SDDDebugDraw* dd, int minx, int miny, int minz, int maxx, int maxy, int maxz,
                      unsigned int col) {
    int v[8][3];
    BoxCorners(v, minx, miny, minz, maxx, maxy, maxz);
    AppendWireEdges(dd, v, 12, col);
}

void SDDDebugDrawBoxWire(SDDDebugDraw* dd, float minx, float miny, float minz, float maxx, float maxy, float maxz,
                         unsigned int col, float lineWidth) {
    dd->Begin(SDD_PRIM_LINES, lineWidth);
    SDDAppendBoxWire(dd, minx, miny, minz, maxx, maxy, maxz, col);
    dd->End();
}

void SDDAppendBoxPoints(SDDDebugDraw* dd, float minx, float miny, float minz, float maxx, float maxy, float maxz,
                        unsigned int col) {
    float v[8][3];
    BoxCorners(v, minx, miny, minz, maxx, maxy, maxz);
    // Eight edges give 16 vertices, and each corner lies on two ring edges, so it is emitted
    // twice.
    AppendWireEdges(dd, v, 8, col);
}

void SDDDebugDrawGridXZ(SDDDebugDraw* dd, float ox, float oy, float oz, int w, int h, float size, unsigned int col,
                        float lineWidth) {
    dd->Begin(SDD_PRIM_LINES, lineWidth);
    // The bounds are inclusive so that the far border is drawn: a grid with w = 2 and h = 3 has 4
    // lines along x and 3 along z.
    for (int i = 0; i <= h; ++i) {
        dd->Vertex(ox, oy, oz + i * size, col);
        dd->Vertex(ox + w * size, oy, oz + i * size, col);
    }
    for (int i = 0; i <= w; ++i) {
        dd->Vertex(ox + i * size, oy, oz, col);
        dd->Vertex(ox + i * size, oy, oz + h * size, col);
    }
    dd->End();
}

// s is the reach from the centre, so each of the three lines is 2 * s long.
void SDDAppendCross(SDDDebugDraw* dd, float x, float y, float z, float s, unsigned int col) {
    dd->Vertex(x - s, y, z, col);
    dd->Vertex(x + s, y, z, col);
    dd->Vertex(x, y - s, z, col);
    dd->Vertex(x, y + s, z, col);
    dd->Vertex(x, y, z - s, col);
    dd->Vertex(x, y, z + s, col);
}

void SDDDebugDrawCross(SDDDebugDraw* dd, float x, float y, float z, float s, unsigned int col, float lineWidth) {
    dd->Begin(SDD_PRIM_LINES, lineWidth);
    SDDAppendCross(dd, x, y, z, s, col);
    dd->End();
}

void SDDAppendCircle(SDDDebugDraw* dd, float x, float y, float z, float r, unsigned int col) {
    const SDirs& d = Dirs();
    // j trails i by one and starts at the last point, so the first segment closes the ring. The
    // result is 40 lines, or 80 vertices.
    for (int i = 0, j = 39; i < 40; j = i++) {
        dd->Vertex(x + r * d.circle[j][0], y, z + r * d.circle[j][1], col);
        dd->Vertex(x + r * d.circle[i][0], y, z + r * d.circle[i][1], col);
    }
}

void SDDDebugDrawCircle(SDDDebugDraw* dd, float x, float y, float z, float r, unsigned int col, float lineWidth) {
    dd->Begin(SDD_PRIM_LINES, lineWidth);
    SDDAppendCircle(dd, x, y, z, r, col);
    dd->End();
}

void SDDAppendCircle(SDDDebugDraw* dd, int x, int y, int z, int r, unsigned int col) {
    const SDirs& d = Dirs();
    const float rf = ItoF(r);
    // The cast truncates the offset before the centre is added, so the rounding of the shape does
    // not depend on where the circle lies.
    auto px = [&](int k) { return x + static_cast<int>(static_cast<float>(d.icircle[k][0]) * rf); };
    auto pz = [&](int k) { return z + static_cast<int>(static_cast<float>(d.icircle[k][1]) * rf); };
    for (int i = 0, j = 39; i < 40; j = i++) {
        dd->Vertex(px(j), y, pz(j), col);
        dd->Vertex(px(i), y, pz(i), col);
    }
}

// Builds the ball from 20 level rings of 40 segments, 1600 vertices in all. pos is only read.
void SDDAppendBall(SDDDebugDraw* dd, float* pos, float r, unsigned int col) {
    const SDirs& d = Dirs();
    for (int k = 0; k < 20; ++k) {
        // The angle makes a full turn, not a half, so q turns negative past the bottom and those
        // rings retrace earlier ones: k = 5 and k = 15 both draw the equator. At k = 0 the radius
        // is 0 and the ring shrinks to the top point.
        const float a = static_cast<float>(k) / 20.0f * kTwoPi;
        const float q = r * SNavSin(a), h = r * SNavCos(a);
        for (int i = 0, j = 39; i < 40; j = i++) {
            dd->Vertex(pos[0] + q * d.circle[j][0], pos[1] + h, pos[2] + q * d.circle[j][1], col);
            dd->Vertex(pos[0] + q * d.circle[i][0], pos[1] + h, pos[2] + q * d.circle[i][1], col);
        }
    }
}

void SDDAppendCylinderWire(SDDDebugDraw* dd, float minx, float miny, float minz, float maxx, float maxy, float maxz,
                           unsigned int col) {
    const SDirs& d = Dirs();
    // The two half widths are kept apart, so a box that is not square in x and z gives an ellipse.
    const float cx = (minx + maxx) / 2, cz = (minz + maxz) / 2;
    const float rx = (maxx - minx) / 2, rz = (maxz - minz) / 2;
    for (int i = 0, j = 15; i < 16; j = i++) {
        dd->Vertex(cx + rx * d.cyl[j][0], miny, cz + rz * d.cyl[j][1], col);
        dd->Vertex(cx + rx * d.cyl[i][0], miny, cz + rz * d.cyl[i][1], col);
        dd->Vertex(cx + rx * d.cyl[j][0], maxy, cz + rz * d.cyl[j][1], col);
        dd->Vertex(cx + rx * d.cyl[i][0], maxy, cz + rz * d.cyl[i][1], col);
    }
    // Every fourth direction gets an upright, four in all, one per quarter turn.
    for (int i = 0; i < 16; i += 4) {
        dd->Vertex(cx + rx * d.cyl[i][0], miny, cz + rz * d.cyl[i][1], col);
        dd->Vertex(cx + rx * d.cyl[i][0], maxy, cz + rz * d.cyl[i][1], col);
    }
}

void SDDDebugDrawCylinderWire(SDDDebugDraw* dd, float minx, float miny, float minz, float maxx, float maxy,
                              float maxz, unsigned int col, float lineWidth) {
    dd->Begin(SDD_PRIM_LINES, lineWidth);
    SDDAppendCylinderWire(dd, minx, miny, minz, maxx, maxy, maxz, col);
    dd->End();
}

void SDDAppendArc(SDDDebugDraw* dd, float x0, float y0, float z0, float x1, float y1, float z1, float h, float as0,
                  float as1, unsigned int col) {
    const float dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
    // h is a fraction of the end-to-end distance: points 10 apart with h = 0.25 give a lift of 2.5
    // at the middle.
    const float hh = SNavSqrt(dx * dx + dy * dy + dz * dz) * h;
    float prev[3], pt[3];
    // The curve covers t from 0.05 to 0.95 in 8 steps of 0.1125 (8 * 0.1125 = 0.9), leaving a
    // small gap at both end points.
    EvalArc(x0, y0, z0, dx, dy, dz, hh, 0.05f, prev);
    for (int i = 1; i <= 8; ++i) {
        EvalArc(x0, y0, z0, dx, dy, dz, hh, 0.05f + static_cast<float>(i) * 0.1125f, pt);
        dd->Vertex(prev, col);
        dd->Vertex(pt, col);
        std::memcpy(prev, pt, sizeof pt);
    }
    float p[3], q[3];
    // A head is drawn only for a size above 0.001. Its tip sits at the end of the drawn curve, and
    // the second point, a little farther in, gives the direction in which it opens.
    if (as0 > 0.001f) {
        EvalArc(x0, y0, z0, dx, dy, dz, hh, 0.05f, p);
        EvalArc(x0, y0, z0, dx, dy, dz, hh, 0.1f, q);
        appendArrowHead(dd, p, q, as0, col);
    }
    if (as1 > 0.001f) {
        EvalArc(x0, y0, z0, dx, dy, dz, hh, 0.95f, p);
        EvalArc(x0, y0, z0, dx, dy, dz, hh, 0.9f, q);
        appendArrowHead(dd, p, q, as1, col);
    }
}

void SDDDebugDrawArc(SDDDebugDraw* dd, float x0, float y0, float z0, float x1, float y1, float z1, float h, float as0,
                     float as1, unsigned int col, float lineWidth) {
    dd->Begin(SDD_PRIM_LINES, lineWidth);
    SDDAppendArc(dd, x0, y0, z0, x1, y1, z1, h, as0, as1, col);
    dd->End();
}

// p is the tip and q a point back along the shaft. Two strokes leave the tip toward q, reaching s
// along the shaft and up to s / 3 to either side.
void appendArrowHead(SDDDebugDraw* dd, const float* p, const float* q, float s, unsigned int col) {
    float az[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const float len = SNavSqrt(az[0] * az[0] + az[1] * az[1] + az[2] * az[2]);
    // A zero-length arc has no direction: its head folds onto the tip instead of becoming NaN.
    if (len > 0) {
        for (float& c : az) c /= len;
    }
    // Perpendicular to az and level, since the dot product az[0] * az[2] - az[2] * az[0] is 0. It
    // is not normalised: the steeper the arrow, the narrower the head, and for a vertical one both
    // strokes coincide.
    const float ay[3] = {az[2], 0, -az[0]};
    const float t = s / 3;
    dd->Vertex(p, col);
    dd->Vertex(p[0] + az[0] * s + ay[0] * t, p[1] + az[1] * s + ay[1] * t, p[2] + az[2] * s + ay[2] * t, col);
    dd->Vertex(p, col);
    dd->Vertex(p[0] + az[0] * s - ay[0] * t, p[1] + az[1] * s - ay[1] * t, p[2] + az[2] * s - ay[2] * t, col);
}

// ---- Dump ----

namespace {

// A vertex as plain bytes. Comparing bytes gives a strict order even when a coordinate is NaN,
// which comparing floats would not; the order itself has no geometric meaning.
struct SRaw {
    unsigned char b[16];
    bool operator<(const SRaw& o) const { return std::memcmp(b, o.b, 16) < 0; }
};

// Sorting first makes the hash independent of the order in which vertices were drawn. It also
// forgets which vertices belonged together, so equal lines mean equal sets of vertices, not
// necessarily equal shapes. An empty list prints count 0 and the starting value cbf29ce484222325.
void DumpKind(std::string& out, const char* name, std::vector<SRaw>& v) {
    std::sort(v.begin(), v.end());
    unsigned long long h = 14695981039346656037ULL;  // FNV-1a
    for (const SRaw& r : v) {
        for (unsigned char c : r.b) h = (h ^ c) * 1099511628211ULL;
    }
    char line[96];
    std::snprintf(line, sizeof line, "%s %zu %016llx\n", name, v.size(), h);
    out += line;
}

// Appends rather than replaces, which lets the triangle chunks be gathered into one array. The
// copy is skipped for an empty source, whose data() may be null.
void Collect(std::vector<SRaw>& v, const std::vector<SNavDBVertex>& from) {
    const size_t at = v.size();
    v.resize(at + from.size());
    if (!from.empty()) std::memcpy(v.data() + at, from.data(), from.size() * sizeof(SNavDBVertex));
}

}  // namespace

std::string SDDDumpText(const SDDDebugDraw& dd) {
    // Collect copies vertices into SRaw byte for byte, so the sizes have to match.
    static_assert(sizeof(SRaw) == sizeof(SNavDBVertex));
    std::string out;
    std::vector<SRaw> v;
    Collect(v, dd.m_points);
    DumpKind(out, "points", v);
    v.clear();
    Collect(v, dd.m_lines);
    DumpKind(out, "lines", v);
    v.clear();
    // All chunks are joined before hashing, so the text does not depend on where one chunk ended
    // and the next began.
    for (const auto& chunk : dd.m_triChunks) Collect(v, chunk);
    DumpKind(out, "tris", v);
    return out;
}
