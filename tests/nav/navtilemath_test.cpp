#include "nav/navtilemath.h"

#include <gtest/gtest.h>

#include "nav/navigation.h"
#include "tests/nav/nav_suite.h"

namespace {

class NavMath : public navfix::NavSuite {};

TEST_F(NavMath, ConversionsAndDistances) {
    EXPECT_EQ(FtoI(1.234f), 123);
    EXPECT_EQ(FtoI(-1.234f), -122);  // 0.5 added before truncating toward zero
    EXPECT_FLOAT_EQ(ItoF(123), 1.23f);
    i32 iv[3];
    const float fv[3] = {2.5f, -0.004f, 1e12f};
    VcopyFtoI(iv, fv);
    EXPECT_EQ(iv[0], 250);
    EXPECT_EQ(iv[1], 0);
    EXPECT_EQ(iv[2], INT32_MAX);  // saturates instead of an undefined cast
    EXPECT_EQ(FtoI(1.0f), 100);
    EXPECT_FLOAT_EQ(TansRealWorTo(2.0f), 200.0f);  // g_fScale starts at 100
    EXPECT_FLOAT_EQ(TansToRealWorl(50.0f), 0.5f);

    EXPECT_EQ(VLevelDist(0, 0, 3, 4), 50);
    EXPECT_EQ(Vdist(0, 0, 0, 3, 4, 0), 5);
    EXPECT_EQ(VCubedDist(0, 0, 0, 2, 3, 6), 70);
    // Squares beyond 32 bits: taken in 64.
    EXPECT_NEAR(Vdist(-1000000, 0, 0, 1000000, 0, 0), 2000000, 2000);
}

TEST_F(NavMath, SegmentsAndPolygons) {
    const i32 p[3] = {0, 0, 0}, q[3] = {100, 0, 0};
    struct Case {
        i32 pt[3];
        i64 d;
        i32 t;
    } cases[] = {
        {{50, 0, 30}, 900, 32768},   // above the middle
        {{-40, 0, 30}, 2500, 0},     // before the start: clamped
        {{130, 0, 40}, 2500, 65536}, // beyond the end
    };
    for (const Case& c : cases) {
        i32 t = -1;
        EXPECT_EQ(DistancePtSegSqr2D(c.pt, p, q, t), c.d);
        EXPECT_EQ(t, c.t);
    }
    i32 t = -1;
    const i32 pt[3] = {3, 0, 4};
    EXPECT_EQ(DistancePtSegSqr2D(pt, p, p, t), 25);  // p equal to q
    EXPECT_EQ(t, 0);

    // A square wound clockwise with x to the right and z up, as the builder writes polygons.
    const i32 sq[12] = {0, 0, 100, 100, 0, 100, 100, 0, 0, 0, 0, 0};
    i32 ed[4], et[4];
    const i32 in[3] = {50, 0, 50}, out[3] = {150, 0, 50};
    EXPECT_EQ(DistancePtPolyEdgesSqr(in, sq, 4, ed, et), 1);
    EXPECT_EQ(ed[1], 2500);
    EXPECT_EQ(DistancePtPolyEdgesSqr(out, sq, 4, ed, et), 0);
    EXPECT_EQ(ed[1], 2500);
    EXPECT_EQ(et[1], 32768);

    i32 tmin, tmax, smin, smax;
    EXPECT_EQ(IntersectSegmentPoly2D(in, out, sq, 0, tmin, tmax, smin, smax), 1);  // empty polygon
    EXPECT_EQ(tmin, 0);
    EXPECT_EQ(tmax, 65536);
    const i32 a[3] = {-50, 0, 50}, b[3] = {150, 0, 50};
    ASSERT_EQ(IntersectSegmentPoly2D(a, b, sq, 4, tmin, tmax, smin, smax), 1);
    EXPECT_EQ(tmin, 16384);
    EXPECT_EQ(tmax, 49152);
    EXPECT_EQ(smin, 3);  // enters over the min-x edge (vertex 3 to 0)
    EXPECT_EQ(smax, 1);  // leaves over the max-x edge
    const i32 c[3] = {-50, 0, 150}, d[3] = {150, 0, 150};  // parallel to the max-z edge, outside
    EXPECT_EQ(IntersectSegmentPoly2D(c, d, sq, 4, tmin, tmax, smin, smax), 0);
    EXPECT_EQ(SNavSqrt(2.25f), 1.5f);
}

TEST_F(NavMath, Triangles) {
    const i32 a[3] = {0, 0, 0}, b[3] = {100, 100, 0}, c[3] = {0, 200, 100};
    i32 h = -1;
    const i32 p[3] = {20, 999, 20};
    ASSERT_EQ(ClosestHeightPointTriangle(p, a, b, c, h), 1);
    EXPECT_EQ(h, 60);  // 20 along b (x) and 20 along c (z): 0.2 x 100 + 0.2 x 200
    const i32 far[3] = {90, 0, 90};
    EXPECT_EQ(ClosestHeightPointTriangle(far, a, b, c, h), 0);
    const i32 flat[3] = {0, 50, 0};  // a to c without ground extent
    EXPECT_EQ(ClosestHeightPointTriangle(p, a, b, flat, h), 0);
    float fh = 0;
    const float fa[3] = {0, 0, 0}, fb[3] = {1, 1, 0}, fc[3] = {0, 2, 1}, fp[3] = {0.2f, 0, 0.2f};
    ASSERT_EQ(ClosestHeightPointTriangle(fp, fa, fb, fc, fh), 1);
    EXPECT_NEAR(fh, 0.6f, 1e-5);

    // Closest point by region: a vertex, an edge, the inside.
    const i32 ta[3] = {0, 0, 0}, tb[3] = {100, 0, 0}, tc[3] = {0, 0, 100};
    struct Case {
        i32 p[3];
        i32 want[3];
    } cases[] = {
        {{-10, 5, -10}, {0, 0, 0}},
        {{50, 7, -30}, {50, 0, 0}},
        {{100, 0, 100}, {50, 0, 50}},
        {{20, 30, 20}, {20, 0, 20}},
    };
    for (const Case& k : cases) {
        i32 out[3];
        IClosestPtPointTriangle(out, k.p, ta, tb, tc);
        EXPECT_EQ(out[0], k.want[0]);
        EXPECT_EQ(out[1], k.want[1]);
        EXPECT_EQ(out[2], k.want[2]);
        float fo[3];
        const float fpp[3] = {float(k.p[0]), float(k.p[1]), float(k.p[2])};
        const float f1[3] = {0, 0, 0}, f2[3] = {100, 0, 0}, f3[3] = {0, 0, 100};
        ClosestPtPointTriangle(fo, fpp, f1, f2, f3);
        EXPECT_NEAR(fo[0], k.want[0], 1e-3);
        EXPECT_NEAR(fo[2], k.want[2], 1e-3);
    }

    // A segment through the triangle from either side; one lying in its plane never meets it.
    const float t0[3] = {0, 0, 0}, t1[3] = {10, 0, 0}, t2[3] = {0, 0, 10};
    const float up[3] = {2, 5, 2}, down[3] = {2, -5, 2};
    float t = 0;
    EXPECT_EQ(SIntersectSegmentTriangle(up, down, t0, t1, t2, t), 1);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_EQ(SIntersectSegmentTriangle(down, up, t0, t1, t2, t), 1);
    const float miss[3] = {20, 5, 20}, miss2[3] = {20, -5, 20};
    EXPECT_EQ(SIntersectSegmentTriangle(miss, miss2, t0, t1, t2, t), 0);
    const float inPlane0[3] = {-5, 0, 2}, inPlane1[3] = {15, 0, 2};
    EXPECT_EQ(SIntersectSegmentTriangle(inPlane0, inPlane1, t0, t1, t2, t), 0);

    const float box[3] = {1, 0, 1}, half[3] = {1, 1, 1};
    const float tri[3][3] = {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}};
    EXPECT_EQ(STriBoxOverlap(box, half, tri), 1);
    const float high[3] = {1, 5, 1};
    EXPECT_EQ(STriBoxOverlap(high, half, tri), 0);
    const float beyond[3] = {9, 0, 9};  // inside the bounds but past the long edge
    EXPECT_EQ(STriBoxOverlap(beyond, half, tri), 0);
    const float bmin[3] = {10, -1, 0}, bmax[3] = {12, 1, 1};  // touching counts
    EXPECT_EQ(SFastTriBoxIntersect(tri[0], tri[1], tri[2], bmin, bmax), 1);
    const u16 idx[3] = {0, 1, 2};
    float centre[3];
    CalcPolyCenter(centre, idx, 3, &tri[0][0]);
    EXPECT_FLOAT_EQ(centre[0], 10.0f / 3);
}

}  // namespace
