// The builder's drawing: a sink that records coloured vertices by primitive kind (there is no window here; the
// editing tool or a test reads the lists), a display list that records one run and replays it into a sink, the
// shape primitives every drawing routine uses, and the colour helpers.
//
// Colours are 0xAABBGGRR-style words: channels 0, 1, 2 in bits 0-23, opacity in bits 24-31. Float coordinates
// are build coordinates and integer ones integer mesh units; the sink turns both into drawing units (integer
// mesh units as floats). Everything here runs on the builder's one thread.
#pragma once
#include <string>
#include <vector>

#include "nav/navtilemesh.h"
#include "platform/base.h"

enum SDDDebugDrawPrimitives : u32 {
    SDD_PRIM_POINTS = 0,
    SDD_PRIM_LINES = 1,  // consecutive pairs
    SDD_PRIM_TRIS = 2,   // consecutive triples
    SDD_PRIM_QUADS = 3,  // consecutive quadruples; the plain sink drops them
};

// The plain sink. Points and lines go to one list each, triangles to chunks of at most kChunkVerts vertices.
// The owner reads the three stores and may empty them directly between frames.
class SDDDebugDraw {
public:
    // A multiple of three, so a whole triangle never spans two chunks.
    static constexpr size_t kChunkVerts = 1000002;

    SDDDebugDraw() = default;
    virtual ~SDDDebugDraw() = default;
    SDDDebugDraw(const SDDDebugDraw&) = delete;
    SDDDebugDraw& operator=(const SDDDebugDraw&) = delete;

    void SetDrawPrimitives(SDDDebugDrawPrimitives kind) { m_prim = kind; }

    // The seven slots, in this order. Begin sets the kind (the size is not kept); DepthMask and End do nothing.
    virtual void DepthMask(unsigned int state);
    virtual void Begin(SDDDebugDrawPrimitives kind, float size);
    virtual void Vertex(const float* pos, unsigned int colour);
    virtual void Vertex(float x, float y, float z, unsigned int colour);
    virtual void Vertex(const int* pos, unsigned int colour);
    virtual void Vertex(int x, int y, int z, unsigned int colour);
    virtual void End();

    // Float build coordinates x scale; integer mesh units x 0.01 x scale (scale: g_fScale). Stored by the
    // current kind; dropped under any kind but points, lines and triangles.
    void AddVertex(float x, float y, float z, unsigned int colour);
    void AddVertex(int x, int y, int z, unsigned int colour);
    // Stored as given, for coordinates already in drawing units.
    void AddVertexNoTrans(float x, float y, float z, unsigned int colour);

    SDDDebugDrawPrimitives m_prim = SDD_PRIM_POINTS;
    std::vector<SNavDBVertex> m_points;
    std::vector<SNavDBVertex> m_lines;
    std::vector<std::vector<SNavDBVertex>> m_triChunks;

private:
    void Store(float x, float y, float z, unsigned int colour);
    __attribute__((noinline)) void StoreSlow(const SNavDBVertex& v);
};

// One recorded run of one kind: Begin empties it and records the kind and size; vertices are kept untransformed
// (the two integer Vertex forms stay the plain sink's and go to the inherited stores). Draw replays the run into
// another sink, which applies its own transform.
class SDDDisplayList : public SDDDebugDraw {
public:
    // A capacity of 7 or less becomes 8.
    explicit SDDDisplayList(int capacity);
    ~SDDDisplayList();
    SDDDisplayList(const SDDDisplayList&) = delete;
    SDDDisplayList& operator=(const SDDDisplayList&) = delete;

    void DepthMask(unsigned int state) override { m_depthMask = state; }
    void Begin(SDDDebugDrawPrimitives kind, float size) override;
    // Grows to twice the capacity when count + 1 reaches it.
    void Vertex(float x, float y, float z, unsigned int colour) override;
    void Vertex(const float* pos, unsigned int colour) override { Vertex(pos[0], pos[1], pos[2], colour); }
    using SDDDebugDraw::Vertex;
    void End() override {}

    // Reallocates to capacity (not below the count), keeping what is held.
    void resize(int capacity);
    void Clear() { m_count = 0; }
    // Nothing for an empty list; else DepthMask, Begin, every vertex through Vertex(const float*, colour), End.
    void Draw(SDDDebugDraw* target) const;

    int Count() const { return m_count; }
    int Capacity() const { return m_cap; }
    const float* Positions() const { return m_pos; }
    const unsigned int* Colours() const { return m_colour; }
    SDDDebugDrawPrimitives Kind() const { return m_kind; }

private:
    float* m_pos = nullptr;  // 3 per vertex
    unsigned int* m_colour = nullptr;
    int m_count = 0;
    int m_cap = 0;
    unsigned int m_depthMask = 1;
    SDDDebugDrawPrimitives m_kind = SDD_PRIM_LINES;
    float m_size = 1.0f;
};

// ---- Colours ----

// A distinct colour for a small integer (i and i + 64 alike), alpha a; channels 63, 126, 189 or 252.
unsigned int SDDIntToCol(int i, int a);
// Three floats in 0..1 for a small integer (the bits paired differently from the packed form).
void SDDIntToCol(int i, float* col);
// Six face colours for the box face order (top, bottom, +x, -x, +z, -z), darkened from the two colours.
void SDDCalcBoxColors(unsigned int* colors, unsigned int colTop, unsigned int colSide);
// The same with channels 0 and 2 exchanged.
void SDDCalcBoxColors2(unsigned int* colors, unsigned int colTop, unsigned int colSide);
// The colour of a polygon or brick by its flag word (the lowest of bits 0-5 decides).
unsigned int SDDDebugDrawGetDrawColor(unsigned int flags);
// Half as bright, same opacity.
inline unsigned int SDDDarkenCol(unsigned int c) { return ((c >> 1) & 0x007F7F7Fu) | (c & 0xFF000000u); }

// ---- Shapes ----
// The Append forms only send vertices, under whatever kind the caller began; the Draw forms begin their own run
// (triangles for boxes, lines for the rest), send and end it.

// Face f (table: top, bottom, +x, -x, +z, -z) as two triangles in fcol[f]: 36 vertices.
void SDDDebugDrawBox(SDDDebugDraw* dd, int minx, int miny, int minz, int maxx, int maxy, int maxz,
                     const unsigned int* fcol);
void SDDDebugDrawBox(SDDDebugDraw* dd, float minx, float miny, float minz, float maxx, float maxy, float maxz,
                     const unsigned int* fcol);
// Face f as one quad in fcol[f]: 24 vertices.
void SDDAppendBox(SDDDebugDraw* dd, float minx, float miny, float minz, float maxx, float maxy, float maxz,
                  const unsigned int* fcol);
void SDDAppendBox(SDDDebugDraw* dd, int minx, int miny, int minz, int maxx, int maxy, int maxz,
                  const unsigned int* fcol);
// The 12 edges as 24 line vertices: bottom ring, top ring, uprights.
void SDDAppendBoxWire(SDDDebugDraw* dd, float minx, float miny, float minz, float maxx, float maxy, float maxz,
                      unsigned int col);
void SDDAppendBoxWire(SDDDebugDraw* dd, int minx, int miny, int minz, int maxx, int maxy, int maxz,
                      unsigned int col);
void SDDDebugDrawBoxWire(SDDDebugDraw* dd, float minx, float miny, float minz, float maxx, float maxy, float maxz,
                         unsigned int col, float lineWidth);
// The first 16 vertices of the wire list (the two rings).
void SDDAppendBoxPoints(SDDDebugDraw* dd, float minx, float miny, float minz, float maxx, float maxy, float maxz,
                        unsigned int col);
// h + 1 lines along x, then w + 1 along z, cells of size.
void SDDDebugDrawGridXZ(SDDDebugDraw* dd, float ox, float oy, float oz, int w, int h, float size, unsigned int col,
                        float lineWidth);
void SDDAppendCross(SDDDebugDraw* dd, float x, float y, float z, float s, unsigned int col);
void SDDDebugDrawCross(SDDDebugDraw* dd, float x, float y, float z, float s, unsigned int col, float lineWidth);
// 40 segments around (x, y, z) in the plane of constant y.
void SDDAppendCircle(SDDDebugDraw* dd, float x, float y, float z, float r, unsigned int col);
void SDDDebugDrawCircle(SDDDebugDraw* dd, float x, float y, float z, float r, unsigned int col, float lineWidth);
void SDDAppendCircle(SDDDebugDraw* dd, int x, int y, int z, int r, unsigned int col);
// 20 rings of 40 segments: 1,600 vertices.
void SDDAppendBall(SDDDebugDraw* dd, float* pos, float r, unsigned int col);
// Two rings of 16 segments and 4 uprights.
void SDDAppendCylinderWire(SDDDebugDraw* dd, float minx, float miny, float minz, float maxx, float maxy, float maxz,
                           unsigned int col);
void SDDDebugDrawCylinderWire(SDDDebugDraw* dd, float minx, float miny, float minz, float maxx, float maxy,
                              float maxz, unsigned int col, float lineWidth);
// 8 segments of a parabola raised h x the chord length over the chord, and an arrow head at each end whose size
// is above 0.001.
void SDDAppendArc(SDDDebugDraw* dd, float x0, float y0, float z0, float x1, float y1, float z1, float h, float as0,
                  float as1, unsigned int col);
void SDDDebugDrawArc(SDDDebugDraw* dd, float x0, float y0, float z0, float x1, float y1, float z1, float h, float as0,
                     float as1, unsigned int col, float lineWidth);
// Two lines from the tip p, opening away from q.
void appendArrowHead(SDDDebugDraw* dd, const float* p, const float* q, float s, unsigned int col);

// ---- Dump ----

// One line per kind ("points", "lines", "tris"): the vertex count and a 64-bit hash over the sink's vertices
// sorted by their bytes, so equal drawings give equal text whatever order they were sent in.
std::string SDDDumpText(const SDDDebugDraw& dd);

// ---- Navigation mesh and collision drawing (navbuild/navmeshdraw.cpp) ----
//
// These read the mesh, its cubes and the collision registry without changing them. Integer mesh points go to
// the float Vertex form as build coordinates (x 0.01), so every sink receives them at their mesh position.

class SNavEditorHelper;

// Tiles whose bounds centre lies horizontally nearer than radius to centre (drawFlags 2), and cubes nearer
// than radius and 30.0 build units in all three axes (drawFlags 4) with the bricks whose flags meet brickMask.
// flags bit 0 shows the closed list of the mesh's last search, bit 1 the off-mesh connections. centre and
// radius are in drawing units. Nothing for a null mesh.
void SDDDebugDrawNavMesh(SDDDebugDraw* dd, const SNMNavMesh* mesh, unsigned char flags, unsigned int drawFlags,
                         unsigned int brickMask, const float* centre, float radius);
// One tile's ground polygon edges: inner non-zero the edges between polygons (coloured by their kind of
// neighbour), zero the outer edges in col.
void drawPolyBoundaries(SDDDebugDraw* dd, const SNMMeshTile* tile, unsigned int col, float lineWidth,
                        unsigned int inner);
// The squared distance in x and z from pt to the unbounded line through p and q.
float distancePtLine2d(const float* pt, const float* p, const float* q);
// The leaf boxes of every tile's bounding-volume tree, when drawFlags has 16.
void SDDDebugDrawNavMeshBVTree(SDDDebugDraw* dd, const SNMNavMesh* mesh, unsigned int drawFlags);
// The mesh's accurate triangles; pos only has to be given.
void SDDDebugDrawAccTri(SDDDebugDraw* dd, const SNMNavMesh* mesh, const float* pos);
// Every polygon the path tables of pathFlag reach from itself, in pathFlag's colour. Nothing for pathFlag 0.
void SDDDebugDrawPathPoly(SDDDebugDraw* dd, const SNMNavMesh* mesh, unsigned int pathFlag);
// One polygon (an off-mesh connection as its arc) in col at opacity 0x40; nothing when ref names none.
void SDDDebugDrawNavMeshPoly(SDDDebugDraw* dd, const SNMNavMesh* mesh, unsigned int ref, unsigned int col);
// The cells of every registered collision model of that name whose flags meet flagMask, as brick boxes.
void SDDDebugDrawNavDCollision(SDDDebugDraw* dd, const std::string& name, unsigned int flagMask);
// The triangles of the editor's collision meshes of that name, untransformed.
void SDDDebugDrawNavCollisionMesh(SDDDebugDraw* dd, SNavEditorHelper* editor, const std::string& name);
