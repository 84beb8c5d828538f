// The triangle mesh a navigation build starts from: vertices, index triangles, a unit normal per triangle and one
// flag per group of three vertices (the flag of vertex v is m_flags[v / 3]; a triangle's flag is that of its first
// vertex). Flag 1 marks the scene's own triangles, a link triangle carries its type, 0 marks a triangle a removal
// volume swallowed. The builder's one thread fills and reads it; readers use the fields directly.
#pragma once
#include "platform/base.h"

class SNBMeshLoaderObj {
public:
    SNBMeshLoaderObj();
    ~SNBMeshLoaderObj();
    SNBMeshLoaderObj(const SNBMeshLoaderObj&) = delete;
    SNBMeshLoaderObj& operator=(const SNBMeshLoaderObj&) = delete;

    // Reads a plain-text mesh ('v' rows and 'f' rows; see the .cpp) into this empty mesh and records the path.
    // 0 when the file cannot be opened or read whole.
    i32 Load(const char* path);
    // The same reader over text already in memory (size bytes, no terminator needed); the file name stays as it is.
    i32 LoadText(const char* text, u32 size);
    // Appends pointCount vertices (3 floats each) and triangleCount index triangles as given, all flags 1.
    // 0, with nothing added, for null arrays, negative counts or an index not below pointCount.
    i32 Load(const float* points, i32 pointCount, const u32* indices, i32 triangleCount);

    // Appends the triangle as three new vertices (divided by the global scale when scale is not 0) whose group
    // gets flag.
    void AddTriangle(const float* a, const float* b, const float* c, u32 scale, u32 flag);
    // Appends one index triangle with its normal; the indices must name existing vertices.
    void AddIndex(i32 a, i32 b, i32 c);
    // Appends a batch of vertices and triangles whose indices count from the batch's first vertex; the 32-bit
    // form divides the coordinates by the global scale when scale is not 0, the 16-bit form keeps them. 0, with
    // nothing added, for null arrays, negative counts or an index not below pointCount.
    i32 AddVertex(const float* points, i32 pointCount, const u32* indices, i32 triangleCount, u32 scale);
    i32 AddVertex(const float* points, i32 pointCount, const u16* indices, i32 triangleCount);

    char m_fileName[260];
    float* m_verts;    // 3 per vertex, y is height
    i32* m_tris;       // 3 per triangle
    float* m_normals;  // 3 per triangle
    u32* m_flags;      // one per vertex group of three
    i32 m_vertCount;
    i32 m_triCount;
    i32 m_vertCap;
    i32 m_triCap;

private:
    // One vertex or one index triangle more, growing the arrays (8, then doubling); nothing when room cannot be had.
    void addVer(float x, float y, float z);
    void addTri(i32 a, i32 b, i32 c);
    // Make room for `adding` more vertices (with their flag groups) or triangles (with their normals).
    i32 GrowVerts(i32 adding);
    i32 GrowTris(i32 adding);
    void CalcNormal(i32 t);
    template <class Index>
    i32 AppendBatch(const float* points, i32 pointCount, const Index* indices, i32 triangleCount, u32 scale);
};
