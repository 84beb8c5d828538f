/*
 * Traces a segment through the bricks of a navigation mesh at three levels of detail: the first
 * blocking brick or obstacle with the point where the line met it, a plain yes or no, or a list of
 * the triangle groups met. Each check tests the cell of the start point itself, then hands the
 * same test to SNavWalkGrid for the cells beyond, where a nonzero result ends the walk.
 */
#include "nav/navlinecheck.h"

#include <algorithm>
#include <cstring>

#include "nav/navgridwalk.h"
#include "nav/navtilemath.h"

namespace {

// The cube of a brick or cell, with the one found last kept while the next lies in it.
struct SCubeCache {
    const SNMNavMesh& mesh;
    i64 at[3] = {-1, -1, -1};
    const SNMNavMeshCube* cube = nullptr;

    const SNMNavMeshCube* Get(i64 x, i64 y, i64 z) {
        if (cube && at[0] == x && at[1] == y && at[2] == z) return cube;
        cube = nullptr;
        // The indexes are still 64-bit here, so a point far outside the mesh is refused before the
        // casts could wrap it onto a real cube.
        if (x < 0 || y < 0 || z < 0 || x > 0xFFFF || y > 0xFFFF || z > 0xFFFF) return nullptr;
        cube = mesh.GetCubeAt(static_cast<i32>(x), static_cast<i32>(y), static_cast<i32>(z));
        at[0] = x;
        at[1] = y;
        at[2] = z;
        return cube;
    }
};

constexpr u32 kSide[3] = {2, 4, 8};

}  // namespace

// Bit 1 of checkMode tests the mesh's own bricks, bit 2 the obstacles of table. Without a hit the
// result is 0 and out stays untouched.
u32 SNMNavMesh::LineCheck(const i32* start, const i32* end, SDCollisionPar& par, SCollisionOutPar& out,
                          u32 filterMask, u32 checkMode, SDObstacleTable* table) const {
    const SNMCubeStore& s = m_cubes;
    const i32 B = s.brickSize, shift = s.brickShift, cubeShift = s.cubeShift;
    const i64 cubeMask = (i64{1} << cubeShift) - 1;
    i32 n = 1;
    // A capsule is tested as a column of bricks: a = 240 with bricks of 32 units gives 480 / 96 =
    // 5, unless m_columnLimit is lower. Other movers test one brick.
    if (par.selfShape && par.selfShape->type == SSHAPE_CAPSULE) {
        n = static_cast<i32>((2 * static_cast<i64>(par.selfShape->a)) / (3 * B));
        if (n > m_columnLimit) n = m_columnLimit;
    }
    SCubeCache cache{*this};
    const u64* const palette = s.palette;
    const u32 paletteCount = s.paletteCount;
    // report reads what test last left in object and brickFlag, so no other brick may be tested
    // between a hit and its report.
    const SNavCollisionShape* object = nullptr;
    u32 brickFlag = 0;
    // 0 free, 1 static hit, 2 dynamic hit.
    auto test = [&](const i64* b) -> u32 {
        // Obstacles come first, so a brick blocked both ways is reported as dynamic.
        if (checkMode & 2) {
            const u32 dyn = GetDynamicBrickFlag(static_cast<u32>(b[0]), static_cast<u32>(b[1]),
                                                static_cast<u32>(b[2]), par, object, table);
            if (dyn & filterMask) return 2;
        }
        if (!(checkMode & 1)) return 0;
        for (i32 k = 1; k <= n; ++k) {
            // Column bricks above the base first, the base last.
            const i64 y = k < n ? b[1] + k : b[1];
            const SNMNavMeshCube* c = cache.Get(b[0] >> cubeShift, y >> cubeShift, b[2] >> cubeShift);
            if (!c) continue;
            const u32 flags = SNMDecodeBrick(*c, static_cast<u32>(b[0] & cubeMask), static_cast<u32>(y & cubeMask),
                                             static_cast<u32>(b[2] & cubeMask), palette, paletteCount);
            if (flags & filterMask) {
                brickFlag = flags;
                return 1;
            }
        }
        return 0;
    };
    auto report = [&](u32 kind, const i64* pos, u32 side) {
        out.hitKind = kind;
        out.hitPos = SLogicVectorBase(static_cast<i32>(pos[0]), static_cast<i32>(pos[1]), static_cast<i32>(pos[2]));
        out.hitFace = side;
        out.hitObject = kind == 2 ? object : nullptr;
        if (kind == 1) out.hitDetail = brickFlag;
        return 1u;
    };
    auto centre = [&](const i64* b, i64* c) {
        for (int k = 0; k < 3; ++k) c[k] = s.mapMin[k] + (b[k] << shift) + (B >> 1);
    };

    i64 sb[3];
    for (int k = 0; k < 3; ++k) sb[k] = (static_cast<i64>(start[k]) - s.mapMin[k]) >> shift;
    // A start inside a blocked brick yields that brick's centre and face 0, since no face was
    // crossed.
    if (const u32 kind = test(sb)) {
        i64 c[3];
        centre(sb, c);
        return report(kind, c, 0);
    }
    SNavGridWalk w;
    u32 hit = 0;
    i64 pos[3];
    u32 side = 0;
    SNavWalkGrid(start, end, s.mapMin, shift, B, w, [&](const i64* p, const i64* h, i32 a, i64 err) -> i32 {
        hit = test(h);
        if (!hit) return 0;
        if (p[0] == -1 || p[1] == -1 || p[2] == -1) {
            centre(h, pos);
            side = 0;
            return 1;
        }
        const i32 M = w.major;
        const i64 qM = p[M] + w.sign[M];
        // The face between p and its neighbour on the major axis, pulled back one unit to the near
        // side. With mapMin 0, B 32 and p[M] 3, going up gives 16 + 7 * 16 - 1 = 127, going down
        // 16 + 5 * 16 + 1 = 97.
        i64 m = s.mapMin[M] + (B >> 1) + (p[M] + qM) * (B >> 1) - (qM - p[M]);
        if (a != M) m -= (err * w.sign[M]) / w.d[a];
        const i64 spanM = static_cast<i64>(end[M]) - start[M];
        for (int k = 0; k < 3; ++k) {
            pos[k] = k == M ? m : start[k] + (m - start[M]) * (static_cast<i64>(end[k]) - start[k]) / spanM;
            const i64 c = s.mapMin[k] + (p[k] << shift) + (B >> 1), r = (B >> 1) - 1;
            // Keeps the point inside p, the brick before the hit, whatever the divisions rounded
            // away: index 3 on an axis allows 97 to 127 in the same example.
            if (pos[k] > c + r) pos[k] = c + r;
            if (pos[k] < c - r) pos[k] = c - r;
        }
        side = kSide[a];
        return 1;
    });
    return hit ? report(hit, pos, side) : 0;
}

// In mode 0 no triangle is intersected: 1 means that a crossed cell lists a triangle with a
// matching flag, even if the line passes beside it. In other modes any existing cube is a hit,
// flags is ignored, and out receives the cell's centre.
u32 SNMNavMesh::LineCheckFast(const i32* start, const i32* end, u32 flags, u32 mode, i32* out) const {
    const SNMCubeStore& s = m_cubes;
    if (!s.brickDataPresent || !s.triFlags) return 0;
    // Cells are eight bricks wide, half a cube, so c >> 1 names the cube and the low bits its
    // octant. The literals 256 and 128 below match a brickShift of 5.
    const i32 shift = s.brickShift + 3;
    SCubeCache cache{*this};
    auto test = [&](const i64* c) -> i32 {
        const SNMNavMeshCube* cube = cache.Get(c[0] >> 1, c[1] >> 1, c[2] >> 1);
        if (!cube) return 0;
        if (mode) {
            if (out) {
                for (int k = 0; k < 3; ++k) out[k] = static_cast<i32>(s.mapMin[k] + (c[k] << shift) + 128);
            }
            return 1;
        }
        // Cell (5, 2, 7) lies in cube (2, 1, 3), octant 4 + 0 + 1 = 5.
        const u32 oct = static_cast<u32>((c[0] & 1) * 4 + (c[1] & 1) * 2 + (c[2] & 1));
        const u32 refs = cube->GetTriangleRefCount();
        const u32 to = cube->octOffsets[oct + 1] < refs ? cube->octOffsets[oct + 1] : refs;
        for (u32 k = cube->octOffsets[oct]; k < to; ++k) {
            if ((GetAccurateTriFlag(cube->GetTriangleRef(k)) >> 16) & flags) return 1;
        }
        return 0;
    };
    i64 c0[3];
    for (int k = 0; k < 3; ++k) c0[k] = (static_cast<i64>(start[k]) - s.mapMin[k]) >> shift;
    if (test(c0)) return 1;
    SNavGridWalk w;
    return static_cast<u32>(
        SNavWalkGrid(start, end, s.mapMin, shift, 256, w, [&](const i64*, const i64* c, i32, i64) { return test(c); }));
}

// count enters as the capacity of results and leaves as the number filled; null results mean
// capacity 0. Entries stand in the order found, not sorted by hit.
u32 SNMNavMesh::LineCheckNode(const i32* start, const i32* end, SLineCheckNodeRes* results, u32& count,
                              u32 flags) const {
    const SNMCubeStore& s = m_cubes;
    if (!s.brickDataPresent || !s.triFlags) return 0;
    const u32 capacity = results ? count : 0;
    const i32 shift = s.brickShift + 3;
    const float sp[3] = {static_cast<float>(start[0]), static_cast<float>(start[1]), static_cast<float>(start[2])};
    const float sq[3] = {static_cast<float>(end[0]), static_cast<float>(end[1]), static_cast<float>(end[2])};
    u32 n = 0;
    SCubeCache cache{*this};
    // 1 when the results are full.
    auto visit = [&](const i64* c) -> i32 {
        const SNMNavMeshCube* cube = cache.Get(c[0] >> 1, c[1] >> 1, c[2] >> 1);
        if (!cube) return 0;
        const u32 oct = static_cast<u32>((c[0] & 1) * 4 + (c[1] & 1) * 2 + (c[2] & 1));
        const u32 refs = cube->GetTriangleRefCount();
        const u32 to = cube->octOffsets[oct + 1] < refs ? cube->octOffsets[oct + 1] : refs;
        for (u32 k = cube->octOffsets[oct]; k < to; ++k) {
            const u32 t = cube->GetTriangleRef(k);
            const u32 F = GetAccurateTriFlag(t);
            if (!((F >> 16) & flags)) continue;
            const float *a, *b, *cc;
            float h = 0;
            if (!GetAccurateTri(t, a, b, cc) || !SIntersectSegmentTriangle(sp, sq, a, b, cc, h)) continue;
            const u32 id = F & 0xFFFF;
            bool known = false;
            // A group can span many triangles and cells, so it gets one entry, lowered to the
            // smallest hit seen.
            for (u32 i = 0; i < n; ++i) {
                if (results[i].groupId == id) {
                    if (h < results[i].hit && h <= 1.0f) results[i].hit = h;
                    known = true;
                    break;
                }
            }
            if (known || n >= capacity) continue;
            results[n].hit = h;
            results[n].groupId = id;
            // Filling the last entry ends the whole walk, so triangles further on no longer lower
            // the hits already stored.
            if (++n == capacity) return 1;
        }
        return 0;
    };
    i64 c0[3];
    for (int k = 0; k < 3; ++k) c0[k] = (static_cast<i64>(start[k]) - s.mapMin[k]) >> shift;
    if (!visit(c0) && n < capacity) {
        SNavGridWalk w;
        SNavWalkGrid(start, end, s.mapMin, shift, 256, w, [&](const i64*, const i64* c, i32, i64) { return visit(c); });
    }
    for (u32 i = 0; i < n; ++i) {
        std::memset(results[i].name, 0, sizeof(results[i].name));
        const auto it = s.idNames.find(static_cast<u16>(results[i].groupId));
        if (it != s.idNames.end())
            std::memcpy(results[i].name, it->second.data(), std::min<size_t>(it->second.size(), sizeof(results[i].name) - 1));
    }
    count = n;
    return n ? 1 : 0;
}
