// The solid heightfield of one tile and how input triangles become its spans; the compact (open-space) field
// that the later stages read; the grid helpers and the growable integer array of the builder. Floats are build
// coordinates, y is height; the cube, brick and octant walks come with it from nav/navcubevoxel.h. Builder
// thread only.
#pragma once
#include "nav/navcubevoxel.h"
#include "platform/base.h"

// Span flags (a 2-bit field).
enum : u8 { SNB_SPAN_WALKABLE = 1, SNB_SPAN_LEDGE = 2 };

// One solid interval of a column, in cell heights.
struct SNBSpan {
    u32 smin : 15;
    u32 smax : 15;
    u32 flags : 2;
    SNBSpan* next;  // next span up the column, null at the top
};

enum { SNB_SPANS_PER_POOL = 2048 };
struct SNBSpanPool {
    SNBSpanPool* next;
    SNBSpan items[SNB_SPANS_PER_POOL];
};

// The caller allocates the object zeroed and frees it with SNBFreeHeightfield.
struct SNBHeightfield {
    i32 width;
    i32 height;
    float bmin[3];
    float bmax[3];
    float cs;
    float ch;
    SNBSpan** spans;      // width x height column heads, column (x, z) at x + z x width
    SNBSpanPool* pools;   // every pool the spans came from
    SNBSpan* freelist;
};

// Frees the column array and every pool; the fields are zeroed, the object itself stays the caller's.
void SNBFreeHeightfield(SNBHeightfield& hf);

// A growable array of 32-bit integers.
class SNBIntArray {
public:
    SNBIntArray() : m_data(nullptr), m_size(0), m_cap(0) {}
    explicit SNBIntArray(int n) : m_data(n > 0 ? new int[n] : nullptr), m_size(0), m_cap(n > 0 ? n : 0) {}
    ~SNBIntArray() { delete[] m_data; }
    SNBIntArray(const SNBIntArray&) = delete;
    SNBIntArray& operator=(const SNBIntArray&) = delete;

    // Grows the capacity to 8, then doubling, until it holds n; the size becomes n in every case.
    void Resize(int n);
    void Push(int v) {
        if (m_size < m_cap) {
            m_data[m_size++] = v;
            return;
        }
        Resize(m_size + 1);
        m_data[m_size - 1] = v;
    }
    // The last element, removed; undefined on an empty array.
    int Pop() {
        if (m_size > 0) --m_size;
        return m_data[m_size];
    }
    int& operator[](int i) { return m_data[i]; }
    const int& operator[](int i) const { return m_data[i]; }
    int Size() const { return m_size; }
    int Capacity() const { return m_cap; }

private:
    int* m_data;
    int m_size;
    int m_cap;
};

// Component-wise bounds of nv (at least 1) points of 3 floats.
void SNBCalcBounds(const float* verts, int nv, float* bmin, float* bmax);
// Cells along x and z (and y in the second form, with d along z), each rounded to the nearest count.
void SNBCalcGridSize(const float* bmin, const float* bmax, float cs, int* w, int* h);
void SNBCalcGridSize(const float* bmin, const float* bmax, float cs, int* w, int* h, int* d);

// Sets the size and box and allocates the cleared column array; false only when that allocation fails.
bool SNBCreateHeightfield(SNBHeightfield& hf, int width, int height, const float* bmin, const float* bmax, float cs,
                          float ch);

// Inserts a span into column (x, y) (y is the z index, not checked), merging it with every span it touches;
// flags of merged spans are ORed when their tops lie within flagMergeThr.
void SNBAddSpan(SNBHeightfield& hf, int x, int y, unsigned short smin, unsigned short smax, unsigned short flags,
                int flagMergeThr);

// Sets bit 0 of flags[i] for every triangle flatter than walkableSlopeAngle degrees.
void SNBMarkWalkableTriangles(float walkableSlopeAngle, const float* verts, int nv, const int* tris, int nt,
                              unsigned char* flags);

// Rasterisation: every triangle becomes spans of the field. Triangles outside the field are skipped.
// 9 floats per triangle:
void SNBRasterizeTriangles(const float* verts, const unsigned char* flags, int nt, SNBHeightfield& hf,
                           int flagMergeThr);
// 16-bit index triples:
void SNBRasterizeTriangles(const float* verts, int nv, const unsigned short* tris, const unsigned char* flags, int nt,
                           SNBHeightfield& hf, int flagMergeThr);
// 32-bit index triples; triangle i only when vertexGroupFlags[tris[3i] / 3] is exactly 1:
void SNBRasterizeTriangles(const float* verts, int nv, const int* tris, const unsigned char* flags, int nt,
                           SNBHeightfield& hf, const unsigned int* vertexGroupFlags, int flagMergeThr);
void SNBRasterizeTriangle(const float* a, const float* b, const float* c, unsigned char flags, SNBHeightfield& hf,
                          int flagMergeThr);

// clipPoly, which rasterisation shares with the 3-D cell walks, is in nav/navcubevoxel.h.

// Whole index meshes through the cube and brick walks of nav/navcubevoxel.h; the editor's own build goes
// triangle by triangle instead. A triangle takes part when the flag of its first vertex's group
// (vertexGroupFlags[tris[3i] / 3]) is not 0; triangles naming a vertex outside the nv given are skipped.
// Inserts the keys of the cubes the taking-part triangles pass through; 1.
int SCaculeCubeNumber(const float* verts, unsigned int nv, const int* tris, unsigned int nt,
                      const unsigned int* vertexGroupFlags, const float* bmin, const float* bmax,
                      std::set<unsigned long long>& cubes, float cubeSize);
// Sets each taking-part triangle's group flag, as brick flag, on the bricks of cube it occupies; 1 when at
// least one triangle was walked, else 0.
int SCaculeObstructs(const float* verts, unsigned int nv, const int* tris, unsigned int nt,
                     const unsigned int* vertexGroupFlags, SNMNavMeshCube* cube, unsigned int bricksPerCube,
                     float brickSize, const float* boxMin, const float* boxMax);
// nt triangles of 9 floats walked with flag 0, which the cube refuses: the cube is left as it was.
void SCaculeObstructs(const float* verts, unsigned int nt, SNMNavMeshCube* cube, unsigned int bricksPerCube,
                      float brickSize, const float* boxMin, const float* boxMax);
// Always 0; nothing is read.
int IsInsectMesh(const float* verts, unsigned int nv, const int* tris, unsigned int nt, const float* bmin,
                 const float* bmax, unsigned int flag);

// Column offsets of the neighbour directions 0..3 (-x, +z, +x, -z); dir is taken modulo 4.
inline int SNBGetDirOffsetX(int dir) {
    static const int off[4] = {-1, 0, 1, 0};
    return off[dir & 3];
}
inline int SNBGetDirOffsetY(int dir) {
    static const int off[4] = {0, 1, 0, -1};
    return off[dir & 3];
}

// ---- The compact heightfield ----

enum { SNB_NOT_CONNECTED = 63, SNB_MAX_LAYERS = 62 };
enum : u16 { SNB_NULL_AREA = 0, SNB_WALKABLE_AREA = 0xFFFF, SNB_BORDER_REG = 0x8000 };

struct SNBCompactCell {
    u32 index : 24;  // the column's first span
    u32 count : 8;
};

struct SNBCompactSpan {
    u16 y;        // floor, in cell heights
    u16 reg;      // region id; bit 15 marks a border region
    u32 con : 24; // four 6-bit neighbour layers, direction d at bit 6d; 63 none
    u32 h : 8;    // clear height above the floor, at most 255
};
static_assert(sizeof(SNBCompactSpan) == 8);

inline int SNBGetCon(const SNBCompactSpan& s, int dir) { return (s.con >> (dir * 6)) & 0x3f; }
inline void SNBSetCon(SNBCompactSpan& s, int dir, int layer) {
    const u32 shift = static_cast<u32>(dir) * 6;
    s.con = (s.con & ~(0x3fu << shift)) | ((static_cast<u32>(layer) & 0x3f) << shift);
}

// The caller allocates the object zeroed and frees it with SNBFreeCompactHeightfield.
struct SNBCompactHeightfield {
    i32 width;
    i32 height;
    i32 spanCount;
    i32 walkableHeight;
    i32 walkableClimb;
    u16 maxDistance;
    u16 maxRegions;
    float bmin[3];
    float bmax[3];
    float cs;
    float ch;
    SNBCompactCell* cells;
    SNBCompactSpan* spans;
    u16* dist;
    u16* areas;
};

// Frees the four arrays (null ones are skipped) and zeroes the pointers.
void SNBFreeCompactHeightfield(SNBCompactHeightfield& chf);

// Packs the spans whose flags equal `flags` exactly into chf and links neighbouring floors an agent can step
// between. False (logged) when an array cannot be allocated or the field would not fit the cell layout (more
// than 2^24 spans, or a column of more than 255); what was allocated stays in chf for the caller to free.
bool SNBBuildCompactHeightfield(int walkableHeight, int walkableClimb, unsigned char flags, SNBHeightfield& hf,
                                SNBCompactHeightfield& chf);
