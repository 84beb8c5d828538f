// Drawing of the stages of a tile build for inspection: input triangles, the solid and compact heightfields, the
// distance field and regions, raw and simplified contours with the links between regions, and the polygon and
// detail meshes. Each reads its structure without changing it and sends float build coordinates to the sink.
// The heightfield and compact drawings send quads, which only a sink that keeps them (a display list) records.
// Builder thread only.
#pragma once
#include "navbuild/navbuildcontour.h"
#include "navbuild/navbuildmesh.h"
#include "navbuild/navbuildmeshdetail.h"
#include "navbuild/navdebugdraw.h"
#include "navbuild/navraycast.h"

// Every triangle shaded grey by its normal; with flags, those whose flag is 0 in the unwalkable colour.
void SDDDebugDrawTriMesh(SDDDebugDraw* dd, const float* verts, int nverts, const int* tris, const float* normals,
                         int ntris, const unsigned char* flags);
// Every triangle grey, those steeper than walkableSlopeAngle degrees in the unwalkable colour.
void SDDDebugDrawTriMeshSlope(SDDDebugDraw* dd, const float* verts, int nverts, const int* tris,
                              const float* normals, int ntris, float walkableSlopeAngle);

// Every span as a box (quads): white, or coloured by its walkable and ledge flags.
void SDDDebugDrawHeightfieldSolid(SDDDebugDraw* dd, const SNBHeightfield& hf);
void SDDDebugDrawHeightfieldWalkable(SDDDebugDraw* dd, const SNBHeightfield& hf);

// The top of every compact span as a quad: by area, grey by distance (nothing without a distance field), by
// region (drawn one cell height lower).
void SDDDebugDrawCompactHeightfieldSolid(SDDDebugDraw* dd, const SNBCompactHeightfield& chf);
void SDDDebugDrawCompactHeightfieldDistance(SDDDebugDraw* dd, const SNBCompactHeightfield& chf);
void SDDDebugDrawCompactHeightfieldRegions(SDDDebugDraw* dd, const SNBCompactHeightfield& chf);

// Closed outlines (lines) and their vertices (points) of the raw or simplified contours; alpha 0..1. Odd
// contours are drawn one cell height higher, tile-border vertices two more and in white.
void SDDDebugDrawRawContours(SDDDebugDraw* dd, const SNBContourSet& cset, float alpha);
void SDDDebugDrawContours(SDDDebugDraw* dd, const SNBContourSet& cset, float alpha);
// Arcs from each contour's centre to the centres of the regions across its edges (each pair once, from the
// lower region id), then the centres as points.
void SDDDebugDrawRegionConnections(SDDDebugDraw* dd, const SNBContourSet& cset, float alpha);

// Polygons as fans, inner and boundary edges, vertices.
void SDDDebugDrawPolyMesh(SDDDebugDraw* dd, const SNBPolyMesh& mesh);
// Triangles by record, inner edges (once each), outline edges, vertices.
void SDDDebugDrawPolyMeshDetail(SDDDebugDraw* dd, const SNBPolyMeshDetail& dmesh);

// The mean of a contour's simplified vertices, four cell heights up, in build coordinates; (0, 0, 0) for a
// contour without vertices.
void getContourCenter(const SNBContour* cont, const float* orig, float cs, float ch, float* center);
