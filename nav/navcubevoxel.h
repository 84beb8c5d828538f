// Triangles into grid cells in three dimensions: which cubes of a mesh a triangle passes through, which bricks
// of one cube it occupies, which octants of a cube it touches, which bricks of a free-standing box it fills.
// One walk serves them all: the triangle is clipped row by row (z) and column by column (x) to the cells of a
// grid, and the height range of each clipped piece picks the cells above each other. The builder and the mesh's
// triangle-to-cube assignment use it; the running server does not.
//
// Points are 3 floats, y the height, in the units of the box they come with. Nothing here allocates outside the
// containers it is handed, and one caller at a time uses a mesh or cube.
#pragma once
#include <set>
#include <utility>
#include <vector>

#include "platform/base.h"
#include "platform/logic_math.h"

class SNMNavMesh;
struct SNMNavMeshCube;

// Clips a convex polygon of n points (at most 12) to pnx x + pnz z + pd >= 0 and returns the points written to
// out. A triangle clipped to one cell gives at most 7 points; out must hold them.
int clipPoly(const float* in, int n, float* out, float pnx, float pnz, float pd);

// clipPoly without the copy when the plane cuts nothing: returns in itself (m = n) when every point lies
// inside, else out holding the m points clipPoly would write (m may be 0). The walks of every cell use it.
inline const float* SClipPolyView(const float* in, int n, float* out, float pnx, float pnz, float pd, int& m) {
    float d[12];
    int inside = 0;
    for (int i = 0; i < n; ++i) {
        d[i] = pnx * in[i * 3] + pnz * in[i * 3 + 2] + pd;
        inside += d[i] >= 0;
    }
    m = 0;
    if (inside == n) {
        m = n;
        return in;
    }
    if (inside == 0) return out;
    for (int i = 0, j = n - 1; i < n; j = i, ++i) {
        const bool ina = d[j] >= 0;
        const bool inb = d[i] >= 0;
        if (ina != inb) {
            const float s = d[j] / (d[j] - d[i]);
            for (int k = 0; k < 3; ++k) out[m * 3 + k] = in[j * 3 + k] + (in[i * 3 + k] - in[j * 3 + k]) * s;
            ++m;
        }
        if (inb) {
            for (int k = 0; k < 3; ++k) out[m * 3 + k] = in[i * 3 + k];
            ++m;
        }
    }
    return out;
}

// Splits a convex polygon of n points (at most 12) at coordinate axis (0 x, 2 z) = p into the part at or below p
// (lo, nlo points) and the part at or above it (hi, nhi points); points on the line go to both, so that what
// lies exactly on a cell boundary belongs to the cells on either side. Each output holds at most n + 1 points.
inline void SDividePoly(const float* in, int n, float* lo, int& nlo, float* hi, int& nhi, int axis, float p) {
    float d[12];
    for (int i = 0; i < n; ++i) d[i] = in[i * 3 + axis] - p;
    nlo = nhi = 0;
    for (int i = 0, j = n - 1; i < n; j = i, ++i) {
        const bool a = d[j] >= 0, b = d[i] >= 0;
        if (a != b) {
            const float s = d[j] / (d[j] - d[i]);
            for (int k = 0; k < 3; ++k) lo[nlo * 3 + k] = hi[nhi * 3 + k] = in[j * 3 + k] + (in[i * 3 + k] - in[j * 3 + k]) * s;
            ++nlo;
            ++nhi;
            if (d[i] > 0) {
                for (int k = 0; k < 3; ++k) hi[nhi * 3 + k] = in[i * 3 + k];
                ++nhi;
            } else if (d[i] < 0) {
                for (int k = 0; k < 3; ++k) lo[nlo * 3 + k] = in[i * 3 + k];
                ++nlo;
            }
            continue;
        }
        if (d[i] >= 0) {
            for (int k = 0; k < 3; ++k) hi[nhi * 3 + k] = in[i * 3 + k];
            ++nhi;
            if (d[i] != 0) continue;
        }
        for (int k = 0; k < 3; ++k) lo[nlo * 3 + k] = in[i * 3 + k];
        ++nlo;
    }
}

// The x-z cells of a grid (origin bmin, cell edge s, inverse inv, cells 0..maxX and 0..maxZ) that a triangle
// covers, with the height range of the piece inside each (from bmin.y, clamped to 0..height): cell(x, z, smin,
// smax). Cell k spans bmin + k x s .. bmin + (k + 1) x s, each boundary computed once, so that neighbouring
// cells share it exactly; each row and column is cut off what is left of the triangle in one pass.
template <class F>
void SNavCellWalk(const float* a, const float* b, const float* c, const float* bmin, float s, float inv, int maxX,
                  int maxZ, float height, F&& cell) {
    if (maxX < 0 || maxZ < 0) return;
    float tmin[3], tmax[3];
    for (int k = 0; k < 3; ++k) {
        tmin[k] = a[k] < b[k] ? (a[k] < c[k] ? a[k] : c[k]) : (b[k] < c[k] ? b[k] : c[k]);
        tmax[k] = a[k] > b[k] ? (a[k] > c[k] ? a[k] : c[k]) : (b[k] > c[k] ? b[k] : c[k]);
    }
    auto plane = [&](int axis, int k) { return bmin[axis] + static_cast<float>(k) * s; };
    // The first and last cell by index, one further where the triangle reaches the boundary beyond it; -1 for
    // a start before the grid, whose piece is cut off and dropped.
    auto range = [&](int axis, int lim, int& lo, int& hi) -> bool {
        const float f0 = (tmin[axis] - bmin[axis]) * inv, f1 = (tmax[axis] - bmin[axis]) * inv;
        if (!(f1 >= -1.0f) || !(f0 <= static_cast<float>(lim) + 1.0f)) return false;
        lo = f0 < 0 ? -1 : static_cast<int>(f0);
        hi = f1 > static_cast<float>(lim) ? lim : static_cast<int>(f1);
        if (lo >= 0 && tmin[axis] < plane(axis, lo)) --lo;
        if (hi < lim && tmax[axis] >= plane(axis, hi + 1)) ++hi;
        if (lo > lim) lo = lim;
        return hi >= 0 && lo <= hi;
    };
    int x0, x1, z0, z1;
    if (!range(0, maxX, x0, x1) || !range(2, maxZ, z0, z1)) return;
    // A polygon wholly on one side of a boundary is handed on as it is: it is what dividing it would give.
    auto span = [](const float* poly, int n, int axis, float& lo, float& hi) {
        lo = hi = poly[axis];
        for (int i = 1; i < n; ++i) {
            const float v = poly[i * 3 + axis];
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
    };
    float restBuf[2][13 * 3], rowBuf[13 * 3], colBuf[2][13 * 3], pieceBuf[13 * 3];
    for (int k = 0; k < 3; ++k) restBuf[0][k] = a[k], restBuf[0][3 + k] = b[k], restBuf[0][6 + k] = c[k];
    const float* rest = restBuf[0];
    int nRest = 3, restNext = 1;
    for (int z = z0; z <= z1 && nRest >= 3; ++z) {
        const float pz = plane(2, z + 1);
        float lo, hi;
        span(rest, nRest, 2, lo, hi);
        const float* row = rest;
        int nRow = nRest;
        if (hi < pz) {
            nRest = 0;
        } else if (lo > pz) {
            nRow = 0;
        } else {
            float* out = restBuf[restNext];
            restNext ^= 1;
            int nLeft = 0;
            SDividePoly(rest, nRest, rowBuf, nRow, out, nLeft, 2, pz);
            row = rowBuf;
            rest = out;
            nRest = nLeft;
        }
        if (nRow < 3 || z < 0) continue;
        int colNext = 0;
        for (int x = x0; x <= x1 && nRow >= 3; ++x) {
            const float px = plane(0, x + 1);
            span(row, nRow, 0, lo, hi);
            const float* piece = row;
            int nPiece = nRow;
            if (hi < px) {
                nRow = 0;
            } else if (lo > px) {
                nPiece = 0;
            } else {
                float* out = colBuf[colNext];
                colNext ^= 1;
                int nAfter = 0;
                SDividePoly(row, nRow, pieceBuf, nPiece, out, nAfter, 0, px);
                piece = pieceBuf;
                row = out;
                nRow = nAfter;
            }
            if (nPiece < 3 || x < 0) continue;
            float smin = piece[1], smax = piece[1];
            for (int i = 1; i < nPiece; ++i) {
                const float y = piece[i * 3 + 1];
                smin = y < smin ? y : smin;
                smax = y > smax ? y : smax;
            }
            smin -= bmin[1];
            smax -= bmin[1];
            if (smax < 0 || smin > height) continue;
            cell(x, z, smin < 0 ? 0.0f : smin, smax > height ? height : smax);
        }
    }
}

// Sets flag (one bit; other values set nothing) on every brick of cube that the triangle occupies; boxMin and
// boxMax are the cube's box, brickSize and invBrickSize the brick edge and its inverse.
void CaculeObstruct(const float* a, const float* b, const float* c, unsigned int flag, SNMNavMeshCube* cube,
                    unsigned int bricksPerCube, float invBrickSize, float brickSize, const float* boxMin,
                    const float* boxMax);

// Appends triIndex to octants[x * 4 + y * 2 + z] for every eighth (x, y, z each 0 or 1) of the cube box that
// the triangle touches. The cube is not read.
void CaculeObstruct_BuildTri(std::vector<unsigned int>* octants, const float* a, const float* b, const float* c,
                             SNMNavMeshCube* cube, unsigned int bricksPerCube, float invBrickSize, float brickSize,
                             const float* boxMin, const float* boxMax, unsigned int triIndex);

// Appends triIndex to the build triangle list of every cube of nav that the triangle passes through, entering
// missing cubes (a cube that finds no free slot is passed over). bmin and bmax are the mesh's bounds as floats;
// the cube edge and the grid limits come from the mesh.
void CaculeObstruct_BuildTriInsCube(SNMNavMesh* nav, const float* a, const float* b, const float* c,
                                    const float* bmin, const float* bmax, unsigned int triIndex);

// Inserts the key x << 40 | y << 20 | z of every cube of the grid over bmin..bmax with edge cubeSize that the
// triangle passes through.
void SCauleTotalCubes(const float* a, const float* b, const float* c, const float* bmin, const float* bmax,
                      float cubeSize, std::set<unsigned long long>& cubes);

// Appends (x, y, z) for every brick of the grid over bmin..bmax with edge brickSize that the triangle occupies
// (a brick may come more than once).
void SCauleInsetctBrick(const float* a, const float* b, const float* c, const float* bmin, const float* bmax,
                        float brickSize, std::vector<SLogicVectorBase>& bricks);
