/*
 * Converts between scene floats and navigation integers and answers distance, clipping, height,
 * closest-point and overlap questions about points, segments, polygons, triangles and boxes. Apart
 * from g_fScale and the tables behind G_NavIntMath, from which the integer distances take their
 * roots, the functions keep no state: they read three-component arrays and write results through
 * pointers or references. The integer tests widen coordinate differences to 64 bits before
 * multiplying, go to 128 bits for larger products, and express segment parameters as 0 to 65536.
 */
#include "nav/navtilemath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

SLogicMath G_NavIntMath;
float g_fScale = 100.0f;

namespace {

using i128 = __int128;

inline i64 Sq(i64 v) { return v * v; }

// Values whose product with 65536 still fits 64 bits.
constexpr i64 kFast = 1LL << 46;

// A float to i32 with the language's truncation; values beyond the range saturate instead of being undefined.
inline i32 TruncI32(float v) {
    // The negated comparison also catches NaN, which becomes 0, while the rest of this branch
    // saturates low. The upper test needs >= because 2147483648.0f is already one too large for
    // the cast.
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return static_cast<i32>(v);
}

inline i64 Clamp64(i128 v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<i64>(v);
}

inline void Sub3(i64* d, const i32* a, const i32* b) {
    for (int k = 0; k < 3; ++k) d[k] = static_cast<i64>(a[k]) - b[k];
}
inline i64 Dot3(const i64* a, const i64* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline void Sub3f(float* d, const float* a, const float* b) {
    for (int k = 0; k < 3; ++k) d[k] = a[k] - b[k];
}
inline float Dot3f(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void Cross3f(float* d, const float* a, const float* b) {
    d[0] = a[1] * b[2] - a[2] * b[1];
    d[1] = a[2] * b[0] - a[0] * b[2];
    d[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void SSNavSetScalemath(float scale) { g_fScale = scale; }
float TansRealWorTo(float v) { return v * g_fScale; }
void TansRealWorTo(float* out, const float* in) {
    for (int k = 0; k < 3; ++k) out[k] = in[k] * g_fScale;
}
float TansToRealWorl(float v) { return v / g_fScale; }
void TansToRealWorl(float* out, const float* in) {
    // One division serves the three components; the product can differ in the last bit from the
    // single-value form, which divides.
    const float inv = 1.0f / g_fScale;
    for (int k = 0; k < 3; ++k) out[k] = in[k] * inv;
}

i32 FtoI(float v) { return TruncI32(v * 100.0f + 0.5f); }
void VcopyFtoI(i32* out, const float* in) {
    for (int k = 0; k < 3; ++k) out[k] = FtoI(in[k]);
}
float ItoF(i32 v) { return static_cast<float>(v) * 0.01f; }
void VcopyItoF(float* out, const i32* in) {
    for (int k = 0; k < 3; ++k) out[k] = ItoF(in[k]);
}

float SNavCos(float v) { return std::cos(v); }
float SNavSin(float v) { return std::sin(v); }
float SNavFloor(float v) { return std::floor(v); }
float SNavCeil(float v) { return std::ceil(v); }
float SNavSqrt(float v) { return std::sqrt(v); }

i32 VLevelDist(i32 x1, i32 y1, i32 x2, i32 y2) {
    return G_NavIntMath.Sqrt((Sq(static_cast<i64>(x1) - x2) + Sq(static_cast<i64>(y1) - y2)) * 100);
}

i32 VCubedDist(i32 x1, i32 y1, i32 z1, i32 x2, i32 y2, i32 z2) {
    const i64 s = Sq(static_cast<i64>(x1) - x2) + Sq(static_cast<i64>(y1) - y2) + Sq(static_cast<i64>(z1) - z2);
    return G_NavIntMath.Sqrt(s * 100);
}

i32 Vdist(i32 x1, i32 y1, i32 z1, i32 x2, i32 y2, i32 z2) {
    return G_NavIntMath.Sqrt(Sq(static_cast<i64>(x1) - x2) + Sq(static_cast<i64>(y1) - y2) +
                             Sq(static_cast<i64>(z1) - z2));
}

i32 Vdist(const i32* a, const i32* b) { return Vdist(a[0], a[1], a[2], b[0], b[1], b[2]); }

// Projects pt on the line p-q, clamps the parameter to the segment and measures from the point
// found there. For p (0, 0), q (100, 0) and pt (25, 10) in the ground plane, dot is 2500 and d is
// 10000, so t becomes 16384, the nearest point is (25, 0) and the result is 100.
i64 DistancePtSegSqr2D(const i32* pt, const i32* p, const i32* q, i32& t) {
    const i64 dx = static_cast<i64>(q[0]) - p[0], dz = static_cast<i64>(q[2]) - p[2];
    const i64 ex = static_cast<i64>(pt[0]) - p[0], ez = static_cast<i64>(pt[2]) - p[2];
    const i64 dot = dx * ex + dz * ez;
    const i64 d = dx * dx + dz * dz;
    // 128 bits only where the shifted dot product leaves 64; map-sized values stay in the fast path.
    i128 tt;
    // When p and q coincide, d and dot are both 0, so t becomes 0 and the result is the distance
    // to p. The product of kFast and 65536 is 2^62, which is why these bounds are enough for 64
    // bits.
    if (dot > -kFast && dot < kFast) tt = d > 0 ? dot * 65536 / d : dot * 65536;
    else tt = d > 0 ? static_cast<i128>(dot) * 65536 / d : static_cast<i128>(dot) * 65536;
    if (tt < 0) tt = 0;
    if (tt > 65536) tt = 65536;
    t = static_cast<i32>(tt);
    const i64 nx = p[0] + ((dx * t) >> 16) - pt[0];
    const i64 nz = p[2] + ((dz * t) >> 16) - pt[2];
    return nx * nx + nz * nz;
}

i32 DistancePtPolyEdgesSqr(const i32* pt, const i32* verts, i32 nverts, i32* ed, i32* et) {
    if (nverts < 1) return 0;
    i32 inside = 0;
    for (i32 i = 0, j = nverts - 1; i < nverts; j = i++) {
        const i32* vi = &verts[i * 3];
        const i32* vj = &verts[j * 3];
        // Counts the edges crossed by a ray from pt along component 0; an odd count means inside.
        // Using < for both ends gives a vertex to just one of two edges that run on through it,
        // and an edge with equal component 2 at both ends fails the test, so the divisor below is
        // not zero.
        if ((pt[2] < vi[2]) != (pt[2] < vj[2])) {
            const i64 num = (static_cast<i64>(vj[0]) - vi[0]) * (static_cast<i64>(pt[2]) - vi[2]);
            if (static_cast<i64>(pt[0]) - vi[0] < num / (static_cast<i64>(vj[2]) - vi[2])) inside = !inside;
        }
        const i64 d = DistancePtSegSqr2D(pt, vj, vi, et[j]);
        // Saturates from 46341 units on, whose square is 2147488281, so edges farther away than
        // that compare as equal.
        ed[j] = d > INT32_MAX ? INT32_MAX : static_cast<i32>(d);
    }
    return inside;
}

// Each edge cuts the range from lo to hi down to the part on its inner side, and an empty range
// ends the search. Clipping (-10, 5) to (10, 5) against the square (0, 0), (0, 10), (10, 10), (10,
// 0) gives num -100 and den -200 for edge 0, so tmin becomes 32768 and segMin 0; edge 2 gives
// 65536, which does not lower hi, so segMax stays -1.
i32 IntersectSegmentPoly2D(const i32* p0, const i32* p1, const i32* verts, i32 nverts, i32& tmin, i32& tmax,
                           i32& segMin, i32& segMax) {
    tmin = 0;
    tmax = 65536;
    segMin = segMax = -1;
    if (nverts < 1) return 1;
    const i64 dir0 = static_cast<i64>(p1[0]) - p0[0], dir2 = static_cast<i64>(p1[2]) - p0[2];
    i64 lo = 0, hi = 65536;
    for (i32 i = 0, j = nverts - 1; i < nverts; j = i++) {
        const i32* vi = &verts[i * 3];
        const i32* vj = &verts[j * 3];
        const i64 e0 = static_cast<i64>(vi[0]) - vj[0], e2 = static_cast<i64>(vi[2]) - vj[2];
        const i64 d0 = static_cast<i64>(p0[0]) - vj[0], d2 = static_cast<i64>(p0[2]) - vj[2];
        // num is positive when p0 lies on the inner side, given the vertex order of the square
        // above. With the vertices in the opposite order the signs flip and inside points are
        // taken for outside ones.
        const i64 num = e2 * d0 - e0 * d2;
        const i64 den = -(e2 * dir0 - e0 * dir2);
        // The segment is parallel to this edge: on the outer side it misses the polygon, otherwise
        // the edge sets no limit.
        if (den == 0) {
            if (num < 0) return 0;
            continue;
        }
        const i64 t = num > -kFast && num < kFast ? num * 65536 / den : Clamp64(static_cast<i128>(num) * 65536 / den);
        if (den < 0) {
            if (t > lo) {
                lo = t;
                segMin = j;
                if (lo > hi) return 0;
            }
        } else if (t < hi) {
            hi = t;
            segMax = j;
            if (hi < lo) return 0;
        }
        // Written at the end of a pass, so after a 0 result tmin and tmax hold the range from
        // before the edge that failed.
        tmin = static_cast<i32>(lo);
        tmax = static_cast<i32>(hi);
    }
    return 1;
}

// Solves for the weights u of c and v of b in the ground plane and mixes the heights with them. If
// the determinant is exactly 0, inv is infinite, u and v come out infinite or NaN, and the
// comparison fails, so h stays untouched.
i32 ClosestHeightPointTriangle(const float* p, const float* a, const float* b, const float* c, float& h) {
    const float ca0 = c[0] - a[0], ca2 = c[2] - a[2];
    const float ba0 = b[0] - a[0], ba2 = b[2] - a[2];
    const float pa0 = p[0] - a[0], pa2 = p[2] - a[2];
    const float d00 = ca0 * ca0 + ca2 * ca2, d01 = ca0 * ba0 + ca2 * ba2, d02 = ca0 * pa0 + ca2 * pa2;
    const float d11 = ba0 * ba0 + ba2 * ba2, d12 = ba0 * pa0 + ba2 * pa2;
    const float inv = 1.0f / (d00 * d11 - d01 * d01);
    const float u = (d11 * d02 - d01 * d12) * inv;
    const float v = (d00 * d12 - d01 * d02) * inv;
    const float eps = 1e-4f;
    if (u >= -eps && v >= -eps && (u + v) <= 1.0f + eps) {
        h = a[1] + (c[1] - a[1]) * u + (b[1] - a[1]) * v;
        return 1;
    }
    return 0;
}

i32 ClosestHeightPointTriangle(const i32* p, const i32* a, const i32* b, const i32* c, i32& h) {
    const i64 ca0 = static_cast<i64>(c[0]) - a[0], ca2 = static_cast<i64>(c[2]) - a[2];
    const i64 ba0 = static_cast<i64>(b[0]) - a[0], ba2 = static_cast<i64>(b[2]) - a[2];
    const i64 pa0 = static_cast<i64>(p[0]) - a[0], pa2 = static_cast<i64>(p[2]) - a[2];
    const i64 m0 = std::max(std::llabs(ca0), std::llabs(ca2));
    const i64 m1 = std::max(std::llabs(ba0), std::llabs(ba2));
    if (m0 == 0 || m1 == 0) return 0;
    const i128 d00 = ca0 * ca0 + ca2 * ca2, d01 = ca0 * ba0 + ca2 * ba2, d02 = ca0 * pa0 + ca2 * pa2;
    const i128 d11 = ba0 * ba0 + ba2 * ba2, d12 = ba0 * pa0 + ba2 * pa2;
    const i128 den = d00 * d11 - d01 * d01;
    const i128 un = d02 * d11 - d01 * d12;
    const i128 vn = d12 * d00 - d02 * d01;
    // un and vn are still multiplied by den, so the tolerance is too. With c - a = (100, 0) and b
    // - a = (0, 100), den is 100000000 and eu is 4000000: a point 4 units outside against the
    // direction of c gives un = -4000000 and passes, one 5 units outside gives -5000000 and fails.
    const i128 eu = 4 * den / m0, ev = 4 * den / m1;
    if (den == 0 || un < -eu || vn < -ev || un + vn > (eu + ev) / 2 + den) return 0;
    h = static_cast<i32>(a[1] + (vn * (static_cast<i64>(b[1]) - a[1]) + un * (static_cast<i64>(c[1]) - a[1])) / den);
    return 1;
}

// Tests which part of the triangle faces p in a fixed order: corner a, corner b, edge ab, corner
// c, edge ac, edge bc, and the interior if none matched. Later tests reuse the dot products of
// earlier ones, and the interior formula relies on the outer regions having been ruled out.
void IClosestPtPointTriangle(i32* out, const i32* p, const i32* a, const i32* b, const i32* c) {
    i64 ab[3], ac[3], ap[3], bp[3], cp[3];
    Sub3(ab, b, a);
    Sub3(ac, c, a);
    Sub3(ap, p, a);
    const i64 d1 = Dot3(ab, ap), d2 = Dot3(ac, ap);
    auto copy = [out](const i32* v) {
        for (int k = 0; k < 3; ++k) out[k] = v[k];
    };
    if (d1 <= 0 && d2 <= 0) return copy(a);
    Sub3(bp, p, b);
    const i64 d3 = Dot3(ab, bp), d4 = Dot3(ac, bp);
    if (d3 >= 0 && d4 <= d3) return copy(b);
    // vc, vb and va are the unscaled weights of c, b and a; one that is not positive puts p's
    // projection on or beyond the opposite edge.
    const i128 vc = static_cast<i128>(d1) * d4 - static_cast<i128>(d3) * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        // This equals the squared length of ab, so 0 means that a and b coincide and the division
        // must not run.
        const i64 den = d1 - d3;
        if (den == 0) return copy(b);
        for (int k = 0; k < 3; ++k) out[k] = static_cast<i32>(a[k] + static_cast<i128>(ab[k]) * d1 / den);
        return;
    }
    Sub3(cp, p, c);
    const i64 d5 = Dot3(ab, cp), d6 = Dot3(ac, cp);
    if (d6 >= 0 && d5 <= d6) return copy(c);
    const i128 vb = static_cast<i128>(d5) * d2 - static_cast<i128>(d1) * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        const i64 den = d2 - d6;
        if (den == 0) return copy(c);
        for (int k = 0; k < 3; ++k) out[k] = static_cast<i32>(a[k] + static_cast<i128>(ac[k]) * d2 / den);
        return;
    }
    const i128 va = static_cast<i128>(d3) * d6 - static_cast<i128>(d5) * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const i64 den = (d4 - d3) + (d5 - d6);
        if (den == 0) return copy(c);
        for (int k = 0; k < 3; ++k) {
            const i64 cb = static_cast<i64>(c[k]) - b[k];
            out[k] = static_cast<i32>(b[k] + static_cast<i128>(cb) * (d4 - d3) / den);
        }
        return;
    }
    // The weights add up to the squared length of the cross product of ab and ac, which is 0 for a
    // triangle without area.
    const i128 den = va + vb + vc;
    if (den == 0) return copy(a);
    for (int k = 0; k < 3; ++k) out[k] = static_cast<i32>(a[k] + (ab[k] * vb + ac[k] * vc) / den);
}

// Follows the same region order as IClosestPtPointTriangle, so a change to the tests here belongs
// there as well.
void ClosestPtPointTriangle(float* out, const float* p, const float* a, const float* b, const float* c) {
    float ab[3], ac[3], ap[3], bp[3], cp[3];
    Sub3f(ab, b, a);
    Sub3f(ac, c, a);
    Sub3f(ap, p, a);
    auto copy = [out](const float* v) {
        for (int k = 0; k < 3; ++k) out[k] = v[k];
    };
    const float d1 = Dot3f(ab, ap), d2 = Dot3f(ac, ap);
    if (d1 <= 0 && d2 <= 0) return copy(a);
    Sub3f(bp, p, b);
    const float d3 = Dot3f(ab, bp), d4 = Dot3f(ac, bp);
    if (d3 >= 0 && d4 <= d3) return copy(b);
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        const float v = d1 / (d1 - d3);
        for (int k = 0; k < 3; ++k) out[k] = a[k] + v * ab[k];
        return;
    }
    Sub3f(cp, p, c);
    const float d5 = Dot3f(ab, cp), d6 = Dot3f(ac, cp);
    if (d6 >= 0 && d5 <= d6) return copy(c);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        const float w = d2 / (d2 - d6);
        for (int k = 0; k < 3; ++k) out[k] = a[k] + w * ac[k];
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        for (int k = 0; k < 3; ++k) out[k] = b[k] + w * (c[k] - b[k]);
        return;
    }
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom, w = vc * denom;
    for (int k = 0; k < 3; ++k) out[k] = a[k] + ab[k] * v + ac[k] * w;
}

i32 SIntersectSegmentTriangle(const float* sp, const float* sq, const float* a, const float* b, const float* c,
                              float& t) {
    float ab[3], ac[3], qp[3], ap[3], n[3], e[3];
    Sub3f(ab, b, a);
    Sub3f(ac, c, a);
    Sub3f(qp, sp, sq);
    Cross3f(n, ab, ac);
    float d = Dot3f(qp, n);
    if (d == 0.0f) return 0;
    // Seen from the back the same tests hold with every value negated.
    const float s = d > 0.0f ? 1.0f : -1.0f;
    d *= s;
    Sub3f(ap, sp, a);
    // tt, v and w are compared while still scaled by d, so a miss costs no division. A start 3
    // above the plane and an end 1 below give tt to d as 3 to 4, and t is 0.75.
    float tt = s * Dot3f(ap, n);
    if (tt < 0.0f || tt > d) return 0;
    Cross3f(e, qp, ap);
    const float v = s * Dot3f(ac, e);
    if (v < 0.0f || v > d) return 0;
    const float w = -s * Dot3f(ab, e);
    if (w < 0.0f || v + w > d) return 0;
    t = tt / d;
    return 1;
}

i32 planeBoxOverlap(const float* normal, float d, const float* maxBox) {
    float vmin[3], vmax[3];
    for (int q = 0; q < 3; ++q) {
        // vmin gets the box corner farthest against the normal and vmax the one farthest along it,
        // so two dot products decide for the eight corners; touching counts as overlap.
        if (normal[q] > 0.0f) {
            vmin[q] = -maxBox[q];
            vmax[q] = maxBox[q];
        } else {
            vmin[q] = maxBox[q];
            vmax[q] = -maxBox[q];
        }
    }
    if (Dot3f(normal, vmin) + d > 0.0f) return 0;
    if (Dot3f(normal, vmax) + d >= 0.0f) return 1;
    return 0;
}

// Looks for an axis on which the projections of box and triangle lie apart: nine cross products,
// the three box axes, then the triangle's plane. Moving the box centre to the origin makes the
// box's projection run from -rad to rad. One separating axis settles a 0.
i32 STriBoxOverlap(const float* boxCenter, const float* boxHalfSize, const float verts[3][3]) {
    float v[3][3];
    for (int i = 0; i < 3; ++i) Sub3f(v[i], verts[i], boxCenter);
    float e[3][3];
    Sub3f(e[0], v[1], v[0]);
    Sub3f(e[1], v[2], v[1]);
    Sub3f(e[2], v[0], v[2]);
    // The nine axes: each box axis crossed with each triangle edge.
    for (int ei = 0; ei < 3; ++ei) {
        for (int ax = 0; ax < 3; ++ax) {
            float unit[3] = {0, 0, 0};
            unit[ax] = 1.0f;
            float axis[3];
            // An edge parallel to the box axis gives a zero axis; lo, hi and rad are then 0 and
            // the strict comparisons reject nothing.
            Cross3f(axis, unit, e[ei]);
            float lo = Dot3f(axis, v[0]), hi = lo;
            for (int i = 1; i < 3; ++i) {
                const float p = Dot3f(axis, v[i]);
                lo = std::min(lo, p);
                hi = std::max(hi, p);
            }
            const float rad = std::fabs(axis[0]) * boxHalfSize[0] + std::fabs(axis[1]) * boxHalfSize[1] +
                              std::fabs(axis[2]) * boxHalfSize[2];
            if (lo > rad || hi < -rad) return 0;
        }
    }
    for (int k = 0; k < 3; ++k) {
        const float lo = std::min(v[0][k], std::min(v[1][k], v[2][k]));
        const float hi = std::max(v[0][k], std::max(v[1][k], v[2][k]));
        if (lo > boxHalfSize[k] || hi < -boxHalfSize[k]) return 0;
    }
    float normal[3];
    Cross3f(normal, e[0], e[1]);
    return planeBoxOverlap(normal, -Dot3f(normal, v[0]), boxHalfSize);
}

i32 SFastTriBoxIntersect(const float* a, const float* b, const float* c, const float* bmin, const float* bmax) {
    for (int k = 0; k < 3; ++k) {
        const float lo = std::min(a[k], std::min(b[k], c[k]));
        const float hi = std::max(a[k], std::max(b[k], c[k]));
        if (lo > bmax[k] || hi < bmin[k]) return 0;
    }
    return 1;
}

// Averages the vertices without weighting by area, so an index listed twice counts twice. out is
// cleared before verts is read and must not point into it.
void CalcPolyCenter(float* out, const u16* indices, i32 count, const float* verts) {
    out[0] = out[1] = out[2] = 0.0f;
    if (count < 1) return;
    for (i32 i = 0; i < count; ++i) {
        const float* v = &verts[indices[i] * 3];
        for (int k = 0; k < 3; ++k) out[k] += v[k];
    }
    const float s = 1.0f / static_cast<float>(count);
    for (int k = 0; k < 3; ++k) out[k] *= s;
}
