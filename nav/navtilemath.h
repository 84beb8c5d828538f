// Navigation units and the navigation's own math: unit conversions, integer distances, and the point, segment,
// polygon, triangle and box tests that the mesh, its searches and the builder share.
//
// Units: one scene unit is 100 navigation units (32-bit signed integers). Vectors are three components in mesh
// space: component 1 is the height, 0 and 2 span the ground plane; routines ending in 2D use 0 and 2 only.
// Segment and edge parameters are 16.16 fixed point (0x10000 is 1). Products that could leave 32 bits on a large
// map are taken in 64 bits, so the tests stay right whatever the coordinates.
//
// Nothing here allocates; every routine may be called from any thread once SNavInit built G_NavIntMath.
#pragma once
#include "platform/logic_math.h"

// The navigation's integer math tables, built by SNavInit with Init(65535, 0x10000, 0x10000) and freed by
// SNavUnInit (nav/navigation.h). Read-only in between, from any thread.
extern SLogicMath G_NavIntMath;

// Scene-to-navigation scale, 100 from the start. Only the TansRealWorTo / TansToRealWorl forms read it.
extern float g_fScale;
// Replaces g_fScale; the running server never does (main thread, before any reader).
void SSNavSetScalemath(float scale);
float TansRealWorTo(float v);
void TansRealWorTo(float* out, const float* in);
float TansToRealWorl(float v);
void TansToRealWorl(float* out, const float* in);

// v x 100 + 0.5 truncated toward zero: the nearest integer for positive values, not for negative ones.
i32 FtoI(float v);
void VcopyFtoI(i32* out, const float* in);
// v x 0.01.
float ItoF(i32 v);
void VcopyItoF(float* out, const i32* in);

float SNavCos(float v);
float SNavSin(float v);
float SNavFloor(float v);
float SNavCeil(float v);
// Single-precision square root (the processor's; the library's where that gives no number).
float SNavSqrt(float v);

// Ten times the plane distance: Sqrt(((x1 - x2)^2 + (y1 - y2)^2) x 100).
i32 VLevelDist(i32 x1, i32 y1, i32 x2, i32 y2);
// Ten times the 3D distance.
i32 VCubedDist(i32 x1, i32 y1, i32 z1, i32 x2, i32 y2, i32 z2);
// The 3D distance.
i32 Vdist(i32 x1, i32 y1, i32 z1, i32 x2, i32 y2, i32 z2);
i32 Vdist(const i32* a, const i32* b);

// Squared 2D distance from pt to the segment p-q; t gets the 16.16 parameter of the nearest point.
i64 DistancePtSegSqr2D(const i32* pt, const i32* p, const i32* q, i32& t);
// 1 when pt lies inside the polygon in 2D; ed[j] and et[j] get the squared distance and the parameter of edge j
// (from vertex j to j + 1). verts holds nverts x 3 values.
i32 DistancePtPolyEdgesSqr(const i32* pt, const i32* verts, i32 nverts, i32* ed, i32* et);
// Clips the 2D segment p0-p1 against a convex polygon: tmin, tmax the 16.16 entry and exit parameters, segMin,
// segMax the entering and leaving edges (-1 for none). 0 when the segment misses the polygon.
i32 IntersectSegmentPoly2D(const i32* p0, const i32* p1, const i32* verts, i32 nverts, i32& tmin, i32& tmax,
                           i32& segMin, i32& segMax);
// Height of the triangle at p's ground position; 0 when p lies outside it (a few units of tolerance).
i32 ClosestHeightPointTriangle(const i32* p, const i32* a, const i32* b, const i32* c, i32& h);
i32 ClosestHeightPointTriangle(const float* p, const float* a, const float* b, const float* c, float& h);
// Closest point of the triangle a-b-c to p in 3D.
void IClosestPtPointTriangle(i32* out, const i32* p, const i32* a, const i32* b, const i32* c);
void ClosestPtPointTriangle(float* out, const float* p, const float* a, const float* b, const float* c);
// Segment sp-sq against the triangle, either face; t gets the fraction from sp. 0 when they do not meet or the
// segment is parallel to the plane.
i32 SIntersectSegmentTriangle(const float* sp, const float* sq, const float* a, const float* b, const float* c,
                              float& t);
// Triangle against the box given by centre and half sizes.
i32 STriBoxOverlap(const float* boxCenter, const float* boxHalfSize, const float verts[3][3]);
// The plane normal . x + d = 0 against the box of half sizes maxBox around the origin.
i32 planeBoxOverlap(const float* normal, float d, const float* maxBox);
// Bounds pre-test: 1 when the triangle's bounds meet [bmin, bmax] on every axis (touching counts).
i32 SFastTriBoxIntersect(const float* a, const float* b, const float* c, const float* bmin, const float* bmax);
// Float centroid of count vertices named by 16-bit indices into verts (float3 each).
void CalcPolyCenter(float* out, const u16* indices, i32 count, const float* verts);
