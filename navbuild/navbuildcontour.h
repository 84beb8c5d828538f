// Region outlines of a compact heightfield: the raw outline along the cell corners and the simplified one that
// the polygon mesh triangulates, with holes joined to their region's outline. Builder thread only.
#pragma once
#include "navbuild/navraycast.h"

enum : int {
    SNB_CONTOUR_REG_MASK = 0xffff,
    SNB_BORDER_VERTEX = 0x10000,  // the vertex lies on the tile's build border
    SNB_AREA_BORDER = 0x20000,    // raw vertices only: the edge faces another area id
};

// One region's outline; vertices are (x, y, z, r): x and z cell corners from bmin, y in cell heights, r the
// region across the edge starting there (bits 0-15) and the marks above.
struct SNBContour {
    int* verts;
    int nverts;
    int* rverts;
    int nrverts;
    u16 reg;
    u16 area;
};

// The caller allocates it zeroed and frees it with SNBFreeContourSet.
struct SNBContourSet {
    SNBContour* conts;
    int nconts;
    float bmin[3];
    float bmax[3];
    float cs;
    float ch;
};

// Frees every contour's arrays and the contour array; the set itself stays the caller's.
void SNBFreeContourSet(SNBContourSet& cset);

// Builds the outlines of every region of chf into cset (which must be empty). maxError is the largest distance
// (cells) a wall outline may stray from the raw one; wall edges longer than maxEdgeLen cells are split (0: not
// split). False (logged) only when the working flags cannot be allocated.
bool SNBBuildContours(SNBCompactHeightfield& chf, float maxError, int maxEdgeLen, SNBContourSet& cset);

// Twice the signed x-z area of a polygon of 4-value vertices, halved rounding up: positive for an outline,
// negative for a hole; 0 for no vertices.
int calcAreaOfPolygon2D(const int* verts, int nverts);
