// The polygon mesh of a tile: region outlines cut into convex polygons of at most K corners over one set of
// welded vertices, with each edge's neighbour polygon; and the join of several such meshes. Coordinates are
// cells from the bounds minimum (x, z) and cell heights (y). Builder thread only.
#pragma once
#include "navbuild/navbuildcontour.h"

enum : u16 { SNB_MESH_NULL_IDX = 0xffff };
enum { SNB_MAX_MESH_VERTS = 65533 };

// The arrays are the owner's: free them with SNBFreePolyMesh.
struct SNBPolyMesh {
    u16* verts;   // 3 per vertex
    u16* polys;   // 2 x nvp per polygon: corners (unused 0xFFFF), then the polygon across each edge (0xFFFF none)
    u16* regs;
    u16* flags;
    u16* areas;
    i32 nverts;
    i32 npolys;
    i32 nvp;      // the most corners a polygon may have
    float bmin[3];
    float bmax[3];
    float cs;
    float ch;
};

// Frees the arrays (array delete) and zeroes them; the mesh object stays the owner's.
void SNBFreePolyMesh(SNBPolyMesh& mesh);

// Builds mesh from the outlines of cset with polygons of at most nvp corners; vertices marked as lying on the
// tile border are removed and their holes filled again. False (logged) on failure, with what was allocated
// left in mesh.
bool SNBBuildPolyMesh(SNBContourSet& cset, int nvp, SNBPolyMesh& mesh);

// Joins n meshes (of one nvp and cell size) into mesh, welding their shared vertices. True at once for none;
// false (logged, nothing built) when the joined mesh would pass the 16-bit limits.
bool SNBMergePolyMeshes(SNBPolyMesh** meshes, int n, SNBPolyMesh& mesh);

// Welds (x, y, z) into verts: an existing vertex with the same x and z and a y within 2 is reused, else the
// vertex is appended. firstVert holds 4096 bucket heads, nextVert one link per vertex. Returns the index.
int addVertex(u16 x, u16 y, u16 z, u16* verts, int* firstVert, int* nextVert, int& nv);
// Corners of polygon p before the first empty slot, at most nvp.
int countPolyVerts(const u16* p, int nvp);
// Ear clipping of the outline of n points (4 ints each in verts, point numbers in indices, which it changes):
// writes triangles as point-number triples and returns their count, or minus the count made before failing.
int triangulate(int n, const int* verts, int* indices, int* tris);
// The squared length of the edge pa and pb share when merging them keeps both ends convex and within nvp
// corners, else -1; ea and eb get the edge's index in each.
int getPolyMergeValue(const u16* pa, const u16* pb, const u16* verts, int& ea, int& eb, int nvp);
// Replaces pa's corners with those of pa and pb joined across edges ea and eb.
void mergePolys(u16* pa, const u16* pb, int ea, int eb, u16* tmp, int nvp);
// Fills every polygon's neighbour entries. False (logged) when the edges do not fit 16-bit numbers or the
// scratch arrays cannot be had.
bool buildMeshAdjacency(u16* polys, int npolys, int nverts, int nvp);
