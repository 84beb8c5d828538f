// Everything the builder knows of a scene before a build: the triangle mesh with its chunky index, the build
// box, and the editing marks laid over the mesh (off-mesh connections, convex volumes, link and accurate
// triangles, id names, find-path points). Points handed in are editor coordinates and are stored as build
// coordinates (divided by the global scale), except accurate triangles, which are kept as given.
// The marks travel inside the navigation file as the link and volume block (GetConAndMeshDate /
// LoadConAndMeshDate); the class also reads and writes a text file of its own. Builder thread only.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "navbuild/navbuildmeshloaderobj.h"
#include "navbuild/navchunkytrimesh.h"
#include "platform/base.h"

// Byte forms copied whole into the link and volume block.
struct SConvexVolume {
    float verts[12 * 3];
    float hmin;  // bottom
    float hmax;  // top
    i32 nverts;  // 3..12
    i32 area;    // 0: removal volume, the triangles inside are dropped
};
static_assert(sizeof(SConvexVolume) == 160);

struct STriangles {
    float a[3];
    float b[3];
    float c[3];
    u32 type;
};
static_assert(sizeof(STriangles) == 40);

struct SFindPathPoint {
    float p[3];
    u32 type;
};
static_assert(sizeof(SFindPathPoint) == 16);

class SInputGeom;
class SNMNavMesh;
class SDDDebugDraw;

// The editor's convex-volume drawing state; only Add is used.
class SConvexVolumeTool {
public:
    // Adds a volume of pts.size() / 3 points to geom with high as top, low as bottom and the area's low 8 bits.
    // Nothing for fewer than 3 or more than 12 points.
    void Add(SInputGeom* geom, float high, float low, u32 area, std::vector<float> pts);

    i32 m_areaType = 0;
    float m_boxHeight = 6.0f;
    float m_boxDescent = 1.0f;
    float m_pts[12 * 3] = {};
    i32 m_npts = 0;
    i32 m_hull[12] = {};
    i32 m_nhull = 0;
};

class SInputGeom {
public:
    enum { kMaxOffMeshConnections = 1024, kMaxVolumes = 1024, kMaxVolumePoints = 12, kChunkTris = 256 };

    SInputGeom();
    ~SInputGeom();
    SInputGeom(const SInputGeom&) = delete;
    SInputGeom& operator=(const SInputGeom&) = delete;

    // Drops the mesh and its index, the box, the accurate triangles and the id names, and starts an empty mesh;
    // connections, volumes, link triangles and find-path points stay.
    void Init();
    void MeshChanged() { Init(); }

    // Replaces the mesh by a text mesh file (or by arrays, taken as given), empties the connections and volumes,
    // sets the bounds from the vertices and indexes the triangles. 0, logged, when the file cannot be read, an
    // index is out of range or the index cannot be built.
    i32 LoadMesh(const char* path);
    i32 LoadMesh(const float* points, i32 pointCount, const u32* indices, i32 triangleCount);
    // One triangle more in the mesh (scaled, flag 1); nothing without a mesh.
    void AddTriangle(const float* a, const float* b, const float* c);
    // A batch into the mesh: the 32-bit form is scaled, the 16-bit form taken as given. 0 when refused.
    i32 AddVertex(const float* points, i32 pointCount, const u16* indices, i32 triangleCount);
    i32 AddVertex(const float* points, i32 pointCount, const u32* indices, i32 triangleCount);
    // Sets the bounds to the box and arms BuildChunkyTriMesh.
    void SetBox(const float* lo, const float* hi);
    // Appends the link triangles to the mesh (again on every call), zeroes the flags of triangles inside removal
    // volumes and rebuilds the index. 0 without a mesh, vertices or box, or when the index cannot be built.
    i32 BuildChunkyTriMesh();

    // Nothing when the table already holds 1024.
    void AddOffMeshConnection(const float* start, const float* end, float radius, u8 direction, u8 area, u16 flags);
    // i must be a valid index; the last connection moves into its slot.
    void DeleteOffMeshConnection(i32 i);
    // The end points of connection i; null for an index out of range.
    float* GetConectPointFirst(i32 i);
    float* getConectPointSecond(i32 i);

    // Nothing when the table is full or pointCount is outside 3..12.
    void AddConvexVolume(const float* points, i32 pointCount, float bottom, float top, u32 area);
    void AddConvexVerts(float high, float low, u32 area, std::vector<float> pts);
    // i must be a valid index; the last volume moves into its slot.
    void DeleteConvexVolume(i32 i);
    // Deletes the last volume whose footprint holds p.
    void RemoveVolume(const float* p);

    void AddLinkTriangle(const float* a, const float* b, const float* c, u32 type);
    // Erases the link triangle the segment p-q meets first; nothing when it meets none.
    void RemoveLinkTriangle(const float* p, const float* q);
    // Erases the first link triangle within 0.2 of p (box test).
    void RemoveLinkTriangle(const float* p);
    void AddAccurateTri(const float* a, const float* b, const float* c, u32 flag);
    void AddIdName(u16 id, std::string name);
    void AddFindPathPoint(const float* p, u32 type);
    // Erases the last find-path point nearer than 1.0 to p.
    void RemoveFindPathPoint(const float* p);
    // Empties connections, volumes, link and accurate triangles and find-path points; the id names stay.
    void CleanConAndLink();

    // ---- Queries, transfer into a navigation mesh, drawing of the marks (navbuild/navinputquery.cpp) ----

    // The segment src-dst (editor coordinates) against the mesh triangles facing it: 1 when one is hit, t the
    // smallest fraction along the segment (1.0 when none).
    i32 RaycastMesh(const float* src, const float* dst, float& t) const;
    // 0 when a removal volume holds all three points (integer mesh units as floats), else 1.
    i32 IsTriExsit(const float* a, const float* b, const float* c) const;
    // Boxes in build coordinates. 1 when an area volume's footprint overlaps the box within its heights; 1 too
    // without a mesh, vertices or box, or for a null corner.
    i32 VolInsectBox(const float* lo, const float* hi) const;
    // 1 when the first volume holding the box's four corners at mid height is an area volume; 0 for a removal
    // volume or none; 1 under VolInsectBox's first conditions.
    i32 HaveTri(const float* lo, const float* hi) const;
    // 1 when a mesh triangle overlaps the box; facing is not used.
    i32 BoxInsectMesh(const float* centre, const float* halfExtents, u32 facing) const;
    // Hands the accurate triangles (flag | 0x100000) and the link triangles (scaled to mesh units, flag type << 20
    // | id-name count) that no removal volume swallows to the mesh, points within 0.02 on every axis welded, and
    // replaces the mesh's id names by these. Nothing for a null mesh.
    void TransAccTriToNav(SNMNavMesh* mesh) const;
    // The volumes, off-mesh connections, link triangles and find-path points as sink runs; the second argument
    // of the first two is not used.
    void DrawConvexVolumes(SDDDebugDraw* dd, u32 unused) const;
    void DrawOffMeshConnections(SDDDebugDraw* dd, u32 unused) const;
    void DrawLinkTriangle(SDDDebugDraw* dd) const;
    void DrawFindPathPoint(SDDDebugDraw* dd) const;

    // The link and volume block (16-byte header, little-endian). 0, nothing allocated, when either table holds
    // more than 1023 entries; on 1 data is a new[] block the caller delete[]s.
    i32 GetConAndMeshDate(u8*& data, u32& size) const;
    // Reads a block written by a file of this version (a 12-byte header without find-path points up to 10).
    // 0, nothing changed, for null data, counts out of range or a block shorter than its counts need. A volume
    // whose point count is outside 3..12 is dropped.
    i32 LoadConAndMeshDate(const u8* data, u32 size, u32 version);

    // The text file: "f" mesh file row, "c" connection rows, "v" volume rows each followed by its point rows.
    // Save: 0 without a mesh or when the file does not open. Load: 0 when the file cannot be read or the mesh
    // it names cannot be loaded.
    i32 Save(const char* path) const;
    i32 Load(const char* path);
    // Load over text already in memory.
    i32 LoadText(const char* text, u32 size);

    // State; the builder stages read it directly.
    i32 m_hasBox;
    SNBChunkyTriMesh* m_chunkyMesh;
    SNBMeshLoaderObj* m_mesh;
    float m_meshBMin[3];
    float m_meshBMax[3];

    float m_offMeshConVerts[kMaxOffMeshConnections * 6];
    float m_offMeshConRads[kMaxOffMeshConnections];
    u8 m_offMeshConDirs[kMaxOffMeshConnections];
    u8 m_offMeshConAreas[kMaxOffMeshConnections];
    u16 m_offMeshConFlags[kMaxOffMeshConnections];
    i32 m_offMeshConCount;

    SConvexVolume m_volumes[kMaxVolumes];
    i32 m_volumeCount;

    SConvexVolumeTool m_volumeTool;
    std::vector<STriangles> m_linkTris;
    std::vector<STriangles> m_accurateTris;
    std::vector<u32> m_accurateFlags;
    std::map<u16, std::string> m_idNames;
    std::vector<SFindPathPoint> m_findPathPoints;

private:
    void FreeMesh();
    // Drops the mesh, the off-mesh links and the volumes and makes an empty mesh; 0 without memory.
    i32 FreshMesh();
    i32 IndexMesh(const char* what);
};

// Crossing test of p against the polygon of n points (3 floats each) on the x-z plane; 0 when n < 1.
i32 pointInPoly3(i32 n, const float* verts, const float* p);
// One-sided segment sp-sq against triangle a-b-c; on 1, t is the fraction along the segment.
i32 intersectSegmentTriangle(const float* sp, const float* sq, const float* a, const float* b, const float* c,
                             float& t);
