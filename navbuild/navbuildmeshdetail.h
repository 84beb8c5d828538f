// The detail mesh: per polygon of a polygon mesh, a small triangle mesh that follows the walkable surface's
// real height, sampled from the compact heightfield along the edges and inside. Builder thread only.
#pragma once
#include "navbuild/navbuildmesh.h"
#include "navbuild/navraycast.h"

// The arrays are the owner's (array new): free them with SNBFreePolyMeshDetail.
struct SNBPolyMeshDetail {
    u16* meshes;  // 4 per polygon: first vertex, vertex count, first triangle, triangle count
    float* verts; // 3 per vertex, build coordinates; each polygon's corners come first
    u8* tris;     // 4 per triangle: vertex indices from the polygon's first vertex, edge flags
    i32 nmeshes;
    i32 nverts;
    i32 ntris;
};

// The heightfield floors under one polygon, 0xFFFF where no floor was reached.
struct SNBHeightPatch {
    u16* data;
    i32 xmin;
    i32 ymin;
    i32 width;
    i32 height;
};

void SNBFreePolyMeshDetail(SNBPolyMeshDetail& dmesh);

// Builds the detail mesh of every polygon of mesh over chf: edges sampled every sampleDist (0: no sampling,
// each polygon gets a fan of its corners) and samples kept while they lie more than sampleMaxError off the
// surface so far. True at once for an empty mesh; false (logged) on an allocation failure or when the whole
// mesh would pass 65535 vertices or triangles, with what was allocated left in dmesh.
bool SNBBuildPolyMeshDetail(const SNBPolyMesh& mesh, const SNBCompactHeightfield& chf, float sampleDist,
                            float sampleMaxError, SNBPolyMeshDetail& dmesh);

// Joins n detail meshes (null entries skipped). False (logged) on an allocation failure or past the 16-bit
// limits.
bool SNBMergePolyMeshDetails(SNBPolyMeshDetail** meshes, int n, SNBPolyMeshDetail& dmesh);

// The patch height under (fx, fz) (polygon-local build coordinates), or the nearest-height neighbour's when
// that cell has none; 0xFFFF when none has.
u16 getHeight(float fx, float fy, float fz, float cs, float ics, float ch, const SNBHeightPatch& hp);
// Squared x-z distance from p to the segment a-b.
float distancePtSeg2d(const float* p, const float* a, const float* b);
// The vertical distance from p to triangle a, b, c when p lies over it, else the largest float.
float distPtTri(const float* p, const float* a, const float* b, const float* c);
// The x-z circumcircle of three points; false (c = p1, r = 0) when they are collinear.
bool circumCircle(const float* p1, const float* p2, const float* p3, float* c, float& r);
// Delaunay triangulation of npts points bounded by the hull; tris gets 4 ints per triangle.
void delaunayHull(int npts, const float* pts, int nhull, const int* hull, SNBIntArray& tris, SNBIntArray& edges);
