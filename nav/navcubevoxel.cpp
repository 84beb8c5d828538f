/*
 * Finds the grid cells that a triangle passes through and records them as brick flags, octant
 * lists, cube lists or plain cell lists. The functions share one path: each describes its grid in
 * an SGrid, Walk visits the covered x-z columns with the height range inside each, and a callback
 * turns that range into cells, mostly through Layers. Cell numbers count from bmin, and heights
 * reach the callbacks relative to bmin as well.
 */
#include "nav/navcubevoxel.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "nav/navcube.h"
#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"

namespace {

// Truncation toward zero that saturates instead of being undefined for values beyond int.
inline int Trunc(float v) {
    // Written as a negated comparison so that NaN also lands here and becomes 0.
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT_MIN;
    // INT_MAX has no exact float, so the test uses 2147483648, the first float that no longer fits
    // an int.
    if (v >= 2147483648.0f) return INT_MAX;
    return static_cast<int>(v);
}
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Cell edge s and its reciprocal inv must agree, and maxX and maxZ are the last cell numbers, not
// counts. The box pointers are borrowed and must outlive the walk.
struct SGrid {
    const float* bmin;
    const float* bmax;
    float s;
    float inv;
    int maxX;
    int maxZ;
    bool overlap;  // leave at once when the triangle's box misses the grid's
};

// The cells of the grid's x-z plane that the triangle covers, with the height range (from bmin.y, clamped to
// the box) of the piece inside each: cell(x, z, smin, smax).
template <class F>
void Walk(const float* a, const float* b, const float* c, const SGrid& g, F&& cell) {
    float tmin[3], tmax[3];
    for (int k = 0; k < 3; ++k) {
        tmin[k] = std::min(a[k], std::min(b[k], c[k]));
        tmax[k] = std::max(a[k], std::max(b[k], c[k]));
    }
    if (g.overlap) {
        for (int k = 0; k < 3; ++k) {
            // Strict comparisons keep a triangle that only touches the box.
            if (tmin[k] > g.bmax[k] || tmax[k] < g.bmin[k]) return;
        }
    }
    SNavCellWalk(a, b, c, g.bmin, g.s, g.inv, g.maxX, g.maxZ, g.bmax[1] - g.bmin[1], cell);
}

// Height cells (int)(smin x inv) .. (int)(smax x inv), each clamped to [0, lim].
template <class F>
void Layers(float smin, float smax, float inv, int lim, F&& act) {
    if (lim < 0) return;
    // With cells of 32, heights 40 to 100 give 1.25 and 3.125, so layers 1 to 3. Clamping puts
    // heights beyond the grid into the nearest end layer instead of dropping them.
    const int y0 = Clamp(Trunc(smin * inv), 0, lim), y1 = Clamp(Trunc(smax * inv), 0, lim);
    for (int y = y0; y <= y1; ++y) act(y);
}

}  // namespace

int clipPoly(const float* in, int n, float* out, float pnx, float pnz, float pd) {
    int m = 0;
    // SClipPolyView can return the input itself as its result, so the vertices are copied here to
    // let the caller find them in out.
    if (SClipPolyView(in, n, out, pnx, pnz, pd, m) == in) std::memcpy(out, in, static_cast<size_t>(n) * 3 * sizeof(float));
    return m;
}

void CaculeObstruct(const float* a, const float* b, const float* c, unsigned int flag, SNMNavMeshCube* cube,
                    unsigned int bricksPerCube, float invBrickSize, float brickSize, const float* boxMin,
                    const float* boxMax) {
    // The cube takes single bits only; anything else would walk for nothing.
    if (!cube || bricksPerCube == 0 || flag == 0 || (flag & (flag - 1)) != 0) return;
    // The cap makes the conversion to int fit for any count. A cube of 16 bricks gives a limit of
    // 15.
    const int lim = static_cast<int>(std::min(bricksPerCube, 0x10000u)) - 1;
    const SGrid g{boxMin, boxMax, brickSize, invBrickSize, lim, lim, true};
    Walk(a, b, c, g, [&](int x, int z, float smin, float smax) {
        Layers(smin, smax, invBrickSize, lim, [&](int y) {
            cube->SetBrickFlagBefore(static_cast<u32>(x), static_cast<u32>(y), static_cast<u32>(z), flag);
        });
    });
}

void CaculeObstruct_BuildTri(std::vector<unsigned int>* octants, const float* a, const float* b, const float* c,
                             SNMNavMeshCube*, unsigned int bricksPerCube, float invBrickSize, float brickSize,
                             const float* boxMin, const float* boxMax, unsigned int triIndex) {
    // Fewer than 8 bricks per cube give a limit of -1, for which Layers adds nothing.
    const int lim = static_cast<int>(std::min(bricksPerCube / 8, 2u)) - 1;  // octant x, y, z stay 0 or 1
    const float inv = invBrickSize * 0.125f;
    const SGrid g{boxMin, boxMax, brickSize * 8, inv, lim, lim, false};
    Walk(a, b, c, g, [&](int x, int z, float smin, float smax) {
        // GetBrickAccurateHight computes the same octant number, so the order of x, y and z must
        // stay equal in both. The caller supplies eight vectors.
        Layers(smin, smax, inv, lim, [&](int y) { octants[x * 4 + y * 2 + z].push_back(triIndex); });
    });
}

void CaculeObstruct_BuildTriInsCube(SNMNavMesh* nav, const float* a, const float* b, const float* c,
                                    const float* bmin, const float* bmax, unsigned int triIndex) {
    if (!nav) return;
    const float edge = static_cast<float>(nav->GetParams()->cubeEdge);
    if (!(edge > 0)) return;
    const float inv = 1.0f / edge;
    i32 mn[3], mx[3];
    nav->GetMapBox(mn, mx);
    // Cube coordinates are 16-bit. The height range is clamped by the z limit, as the stored grids were built.
    const int maxX = std::min(Trunc(static_cast<float>(i64{mx[0]} - mn[0]) * inv) - 1, 0xFFFF);
    const int maxZ = std::min(Trunc(static_cast<float>(i64{mx[2]} - mn[2]) * inv) - 1, 0xFFFF);
    const SGrid g{bmin, bmax, edge, inv, maxX, maxZ, false};
    Walk(a, b, c, g, [&](int x, int z, float smin, float smax) {
        Layers(smin, smax, inv, maxZ, [&](int y) {
            // A missing cube gives index -1, which GetCube turns into null, so one test covers the
            // lookup.
            SNMNavMeshCube* cube = nav->GetCube(static_cast<u32>(nav->GetCubeIndexAt(x, y, z)));
            if (!cube) {
                SNMNavMeshCube fresh;
                fresh.x = static_cast<u16>(x);
                fresh.y = static_cast<u16>(y);
                fresh.z = static_cast<u16>(z);
                if (!nav->AddCube(fresh)) return;  // no free slot
                // AddCube copies fresh into a slot, so the stored cube has to be looked up again.
                // Writing to fresh would be lost.
                cube = nav->GetCube(static_cast<u32>(nav->GetCubeIndexAt(x, y, z)));
                if (!cube) return;
            }
            if (!cube->buildTriList) cube->buildTriList = new (std::nothrow) std::vector<u32>();
            if (cube->buildTriList) cube->buildTriList->push_back(triIndex);
        });
    });
}

void SCauleTotalCubes(const float* a, const float* b, const float* c, const float* bmin, const float* bmax,
                      float cubeSize, std::set<unsigned long long>& cubes) {
    if (!(cubeSize > 0)) return;
    const float inv = 1.0f / cubeSize;
    const int maxX = Trunc((bmax[0] - bmin[0]) * inv) - 1, maxZ = Trunc((bmax[2] - bmin[2]) * inv) - 1;
    const int nz = Trunc((bmax[2] - bmin[2]) * inv);
    const SGrid g{bmin, bmax, cubeSize, inv, maxX, maxZ, false};
    Walk(a, b, c, g, [&](int x, int z, float smin, float smax) {
        // The upper end is rounded up and excluded, unlike in Layers. With cubes of 512, heights
        // 600 to 1024 give y0 = 1 and y1 = 2, so only cube 1 is taken.
        const int y0 = Clamp(Trunc(SNavFloor(smin * inv)), 0, nz), y1 = Clamp(Trunc(SNavCeil(smax * inv)), 0, nz);
        auto key = [&](int y) {
            return (static_cast<unsigned long long>(x) << 40) | (static_cast<unsigned long long>(y) << 20) |
                   static_cast<unsigned long long>(z);
        };
        // A flat piece exactly on a cube boundary has an empty range and would be lost without
        // this case: height 1024 gives 2 for both ends and takes cube 2.
        if (y0 == y1) cubes.insert(key(y0));
        for (int y = y0; y < y1; ++y) cubes.insert(key(y));
    });
}

// Appends to bricks without clearing it or removing duplicates, so a brick crossed by several
// triangles appears once for each.
void SCauleInsetctBrick(const float* a, const float* b, const float* c, const float* bmin, const float* bmax,
                        float brickSize, std::vector<SLogicVectorBase>& bricks) {
    if (!(brickSize > 0)) return;
    const float inv = 1.0f / brickSize;
    // Rounding up keeps a partly filled last brick: a width of 100 with bricks of 32 gives 4
    // bricks and a last number of 3.
    const int maxX = Trunc(SNavCeil((bmax[0] - bmin[0]) * inv)) - 1;
    const int maxZ = Trunc(SNavCeil((bmax[2] - bmin[2]) * inv)) - 1;
    const int maxY = Trunc(SNavCeil((bmax[1] - bmin[1]) * inv)) - 1;
    const SGrid g{bmin, bmax, brickSize, inv, maxX, maxZ, true};
    Walk(a, b, c, g, [&](int x, int z, float smin, float smax) {
        Layers(smin, smax, inv, maxY, [&](int y) { bricks.emplace_back(x, y, z); });
    });
}
