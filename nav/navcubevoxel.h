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
