// Brick traces: the face-connected brick walk along a segment (integers only), the ground normal it finds
// through the accurate triangles of the first bricks, and the horizontal trace of the start's brick row.
#include <cmath>

#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"

namespace {

// Cursor of one trace: the caller changes b, then calls Visit to report that brick. b counts
// bricks from origin and is negative for points below it.
struct SWalk {
    i32 b[3];
    const SNMNavMesh* mesh;
    std::vector<SNavDBVertex>* lines;
    i32* bricks;
    i32* count;
    i32 capacity;
    i32 origin[3];
    i32 edge;

    void Visit() {
        // The integer buffer comes first. Once it is full, or when none is passed, bricks go to
        // lines as two opposite box corners, so one trace can be split over both outputs.
        if (bricks && count && *count < capacity) {
            i32* r = bricks + static_cast<size_t>(*count) * 3;
            r[0] = b[0];
            r[1] = b[1];
            r[2] = b[2];
            ++*count;
            return;
        }
        if (!lines) return;
        SNavDBVertex lo, hi;
        lo.x = static_cast<float>(static_cast<i64>(b[0]) * edge + origin[0]);
        lo.y = static_cast<float>(static_cast<i64>(b[1]) * edge + origin[1]);
        lo.z = static_cast<float>(static_cast<i64>(b[2]) * edge + origin[2]);
        hi.x = static_cast<float>(static_cast<i64>(b[0] + 1) * edge + origin[0]);
        hi.y = static_cast<float>(static_cast<i64>(b[1] + 1) * edge + origin[1]);
        hi.z = static_cast<float>(static_cast<i64>(b[2] + 1) * edge + origin[2]);
        lines->push_back(lo);
        lines->push_back(hi);
    }
};

using i128 = __int128;

}  // namespace

// Advances along the axis with the largest difference, M, and inserts steps on the other two, P
// and Q, when the segment crosses their faces first. Neither minor difference exceeds M's, so each
// needs at most one step per brick of M. Lines are appended to, while count restarts at 0.
void SNMNavMesh::GetLineCheckPix(const i32* start, const i32* end, std::vector<SNavDBVertex>& lines, i32* bricks,
                                 i32* count, i32 capacity) const {
    if (count) *count = 0;
    if (!start || !end) return;
    const i32 s = m_cubes.brickShift;
    const i64 B = i64{1} << s;
    SWalk w{{0, 0, 0}, this, &lines, bricks, count, capacity, {m_orig[0], m_orig[1], m_orig[2]}, static_cast<i32>(B)};
    i64 d[3], f[3];
    i32 sg[3], e[3];
    for (int a = 0; a < 3; ++a) {
        const i64 rs = static_cast<i64>(start[a]) - m_orig[a], re = static_cast<i64>(end[a]) - m_orig[a];
        d[a] = re >= rs ? re - rs : rs - re;
        sg[a] = re >= rs ? 1 : -1;
        f[a] = rs & (B - 1);
        // Offsets run along the direction of travel, so one set of formulas serves both signs:
        // with B = 16, offset 3 becomes 12 for a negative direction.
        if (sg[a] < 0) f[a] = B - 1 - f[a];
        w.b[a] = static_cast<i32>(rs >> s);
        e[a] = static_cast<i32>(re >> s);
    }
    w.Visit();
    const int M = d[0] >= d[1] && d[0] >= d[2] ? 0 : d[1] >= d[2] ? 1 : 2;
    const int P = M == 0 ? 1 : M == 1 ? 2 : 0;
    const int Q = M == 0 ? 2 : M == 1 ? 0 : 1;
    // errP tells how far P is past its next face when M reaches its own, scaled by d[M] to stay
    // integer; below 1 means not past. With B = 16, d = (40, 20, 0) and x, y offsets 4 and 10,
    // errP = 20 * 12 + 40 * (10 - 16) = 0, so M steps alone. Adding 20 * 16 gives 320, so next P
    // steps before M.
    i64 errP = d[P] * (B - f[M]) + d[M] * (f[P] - B);
    i64 errQ = d[Q] * (B - f[M]) + d[M] * (f[Q] - B);
    auto step = [&](int a) {
        w.b[a] += sg[a];
        w.Visit();
    };
    while (sg[M] > 0 ? w.b[M] < e[M] : w.b[M] > e[M]) {
        if (errP < 1 && errQ < 1) {
            step(M);
            errP += d[P] * B;
            errQ += d[Q] * B;
        } else if (errP < 1) {
            step(Q);
            step(M);
            errP += d[P] * B;
            errQ += (d[Q] - d[M]) * B;
        } else if (errQ < 1) {
            step(P);
            step(M);
            errP += (d[P] - d[M]) * B;
            errQ += d[Q] * B;
        } else {
            // The face with the larger error relative to its own difference is crossed earlier;
            // cross-multiplying avoids a division, but the products can outgrow 64 bits. On a tie
            // Q goes first, as after the loop.
            if (static_cast<i128>(errQ) * d[P] < static_cast<i128>(errP) * d[Q]) {
                step(P);
                step(Q);
            } else {
                step(Q);
                step(P);
            }
            step(M);
            errP += (d[P] - d[M]) * B;
            errQ += (d[Q] - d[M]) * B;
        }
    }
    if (w.b[P] == e[P] && w.b[Q] == e[Q]) return;
    if (errP < 1 && errQ < 1) return;
    if (errP < 1) {
        step(Q);
    } else if (errQ < 1) {
        step(P);
    } else if (static_cast<i128>(errP) * d[Q] <= static_cast<i128>(errQ) * d[P]) {
        step(Q);
        step(P);
    } else {
        step(P);
        step(Q);
    }
}

// Probes two brick edges along a unit direction and takes the nearest hit among the triangles of
// the first brick's octant that yields one. The normal's sign follows the vertex winding, not the
// direction, and normal is written only when 1 is returned.
i32 SNMNavMesh::GetTrangelNormal(const i32* position, const float* direction, float* normal) const {
    if (!m_files.mainFile.loaded || !position || !direction || !normal) return 0;
    const i32 s = m_cubes.brickShift, cs = m_cubes.cubeShift;
    const float B = static_cast<float>(1 << s);
    float p[3], q[3];
    i32 to[3];
    for (int a = 0; a < 3; ++a) {
        p[a] = static_cast<float>(position[a]);
        q[a] = p[a] + 2.0f * B * direction[a];
        const double t = std::trunc(static_cast<double>(q[a]));
        to[a] = t >= 2147483647.0 ? INT32_MAX : t <= -2147483648.0 ? INT32_MIN : static_cast<i32>(t);
    }
    i32 bricks[10 * 3];
    i32 count = 0;
    std::vector<SNavDBVertex> scratch;
    GetLineCheckPix(position, to, scratch, bricks, &count, 10);
    const i64 E = i64{1} << (s + cs);
    for (i32 i = 0; i < count; ++i) {
        const i32* b = bricks + i * 3;
        if (b[0] < 0 || b[1] < 0 || b[2] < 0) continue;
        const SNMNavMeshCube* cube = GetCubeAt(b[0] >> cs, b[1] >> cs, b[2] >> cs);
        if (!cube || !cube->triList) continue;
        u32 octant = 0;
        for (int a = 0; a < 3; ++a) {
            // The brick's centre within its cube picks the octant, x as the highest bit: with
            // 16-unit bricks and E = 256, brick (9, 3, 12) has centres 152, 56 and 200, giving
            // octant 5.
            const i64 centre = ((static_cast<i64>(b[a]) << s) + (i64{1} << s) / 2) & (E - 1);
            octant = octant * 2 + (centre >= E / 2 ? 1u : 0u);
        }
        const u32 from = cube->octOffsets[octant], until = cube->octOffsets[octant + 1];
        const u32 refs = cube->GetTriangleRefCount();
        // The segment ends at 1, so 2 stands for no hit yet.
        float best = 2.0f;
        float n[3] = {0, 0, 0};
        for (u32 k = from; k < until && k < refs; ++k) {
            const float *va, *vb, *vc;
            if (!GetAccurateTri(cube->GetTriangleRef(k), va, vb, vc)) continue;
            float t = 0;
            if (!SIntersectSegmentTriangle(p, q, va, vb, vc, t) || !(t < best)) continue;
            best = t;
            const float e1[3] = {vb[0] - va[0], vb[1] - va[1], vb[2] - va[2]};
            const float e2[3] = {vc[0] - va[0], vc[1] - va[1], vc[2] - va[2]};
            n[0] = e1[1] * e2[2] - e1[2] * e2[1];
            n[1] = e1[2] * e2[0] - e1[0] * e2[2];
            n[2] = e1[0] * e2[1] - e1[1] * e2[0];
        }
        if (best > 1.0f) continue;
        const float len = SNavSqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(len > 0)) continue;
        for (int a = 0; a < 3; ++a) normal[a] = n[a] / len;
        return 1;
    }
    return 0;
}

// Uses the same error scheme on x and z alone; y stays in the start's brick row whatever the end's
// height. With no integer buffer, bricks are appended to lines as corner pairs.
void SNMNavMesh::GetLineCheck2DPix(const i32* start, const i32* end, std::vector<SNavDBVertex>& lines) const {
    if (!start || !end) return;
    const i32 s = m_cubes.brickShift;
    const i64 B = i64{1} << s;
    SWalk w{{0, 0, 0}, this, &lines, nullptr, nullptr, 0, {m_orig[0], m_orig[1], m_orig[2]}, static_cast<i32>(B)};
    i64 d[3] = {0, 0, 0}, f[3] = {0, 0, 0};
    i32 sg[3] = {1, 1, 1}, e[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a) {
        const i64 rs = static_cast<i64>(start[a]) - m_orig[a], re = static_cast<i64>(end[a]) - m_orig[a];
        d[a] = re >= rs ? re - rs : rs - re;
        sg[a] = re >= rs ? 1 : -1;
        f[a] = rs & (B - 1);
        if (sg[a] < 0) f[a] = B - 1 - f[a];
        w.b[a] = static_cast<i32>(rs >> s);
        e[a] = static_cast<i32>(re >> s);
    }
    w.Visit();
    const int M = d[0] >= d[2] ? 0 : 2, m = M == 0 ? 2 : 0;
    i64 err = d[m] * (B - f[M]) + d[M] * (f[m] - B);
    while (sg[M] > 0 ? w.b[M] < e[M] : w.b[M] > e[M]) {
        if (err < 1) {
            w.b[M] += sg[M];
            w.Visit();
            err += d[m] * B;
        } else {
            w.b[m] += sg[m];
            w.Visit();
            w.b[M] += sg[M];
            w.Visit();
            err += (d[m] - d[M]) * B;
        }
    }
    // Since d[m] <= d[M], at most one m face is left before the end, so jumping to the end brick
    // is a single step.
    if (e[m] != w.b[m]) {
        w.b[0] = e[0];
        w.b[2] = e[2];
        w.Visit();
    }
}
