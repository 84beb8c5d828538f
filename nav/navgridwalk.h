// The walk that the line checks share: the cells of a grid that a straight segment passes through, from the
// start cell to the end cell, stepping one axis at a time. Only for nav/navlinecheck.cpp.
#pragma once
#include "platform/base.h"

struct SNavGridWalk {
    i64 d[3];      // |end - start| per axis
    i32 sign[3];   // +1, or -1 where end < start
    i32 major;     // the axis of the largest delta (ties: x, then y)
};

// Calls visit(prev, next, axis, err) for every cell after the start cell, err the error term of a minor axis
// at its step (0 for a major step); visit returns 1 to stop. Returns 1 when stopped, 0 at the end. The error
// arithmetic is 64-bit, so the corner order holds for segments of any length.
template <class Visit>
i32 SNavWalkGrid(const i32* start, const i32* end, const i32* origin, i32 shift, i64 edge, SNavGridWalk& w,
                 Visit&& visit) {
    i64 cur[3], e[3], f[3];
    for (int k = 0; k < 3; ++k) {
        const i64 rel = static_cast<i64>(start[k]) - origin[k];
        cur[k] = rel >> shift;
        e[k] = (static_cast<i64>(end[k]) - origin[k]) >> shift;
        w.sign[k] = end[k] < start[k] ? -1 : 1;
        w.d[k] = end[k] < start[k] ? static_cast<i64>(start[k]) - end[k] : static_cast<i64>(end[k]) - start[k];
        f[k] = rel & (edge - 1);
        if (w.sign[k] < 0) f[k] = edge - f[k] - 1;
    }
    const i64* d = w.d;
    const i32 M = d[0] >= d[1] && d[0] >= d[2] ? 0 : (d[1] >= d[0] && d[1] >= d[2] ? 1 : 2);
    w.major = M;
    // The minor axis that steps first when both reach their boundary at once.
    static const i32 kTie[3][2] = {{2, 1}, {0, 2}, {1, 0}};
    const i32 t1 = kTie[M][0], t2 = kTie[M][1];
    i64 err[3] = {0, 0, 0};
    err[t1] = (f[t1] - edge) * d[M] + (edge - f[M]) * d[t1];
    err[t2] = (f[t2] - edge) * d[M] + (edge - f[M]) * d[t2];
    auto step = [&](i64* at, i32 axis, i64 er) -> i32 {
        // Each coordinate written whole: adding to one lane in place makes the whole-array reads that follow
        // wait for the store.
        const i64 dv = w.sign[axis];
        i64 next[3] = {at[0] + (axis == 0 ? dv : 0), at[1] + (axis == 1 ? dv : 0), at[2] + (axis == 2 ? dv : 0)};
        if (visit(static_cast<const i64*>(at), static_cast<const i64*>(next), axis, er)) return 1;
        at[0] = next[0];
        at[1] = next[1];
        at[2] = next[2];
        return 0;
    };
    // The minor steps due in one pass; 1 when visit stopped the walk.
    auto minors = [&](bool& any, i32& a, i32& b) -> i32 {
        const bool p1 = err[t1] > 0, p2 = err[t2] > 0;
        any = p1 || p2;
        a = b = -1;
        if (p1 && p2) {
            a = err[t2] * d[t1] > err[t1] * d[t2] ? t2 : t1;
            b = a == t1 ? t2 : t1;
            if (step(cur, a, err[a])) return 1;
            return step(cur, b, err[b]);
        }
        if (p1 || p2) {
            a = p1 ? t1 : t2;
            return step(cur, a, err[a]);
        }
        return 0;
    };
    while (w.sign[M] > 0 ? cur[M] < e[M] : cur[M] > e[M]) {
        bool any = false;
        i32 a = -1, b = -1;
        if (minors(any, a, b)) return 1;
        if (step(cur, M, 0)) return 1;
        for (i32 k : {t1, t2}) err[k] += d[k] * edge - ((k == a || k == b) ? d[M] * edge : 0);
    }
    if (cur[t1] == e[t1] && cur[t2] == e[t2]) return 0;
    bool any = false;
    i32 a = -1, b = -1;
    return minors(any, a, b);
}
