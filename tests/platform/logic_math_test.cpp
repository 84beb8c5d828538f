/*
 * Checks fixed-point trigonometry, square roots and vector operations against known integer
 * results, with a full turn of 65536 steps and 65536 standing for 1.0. The fixture's cases share
 * one global object, which is initialised before the first of them and released after the last.
 * They reach it through a const reference, so no case can change the tables for another. The test
 * of initialisation itself uses an object of its own, because it rebuilds the tables with other
 * sizes.
 */
#include "platform/logic_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class LogicMath : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
    static void TearDownTestSuite() { g_MathUtility.UnInit(); }
    const SLogicMath& m = g_MathUtility;
};

TEST_F(LogicMath, TrigonometryTables) {
    struct Case { i32 angle, sin, cos; };
    // Angle 8192 is 45 degrees: 65536 * 0.70711 is 46340.9, cut to 46340. Angles outside one turn
    // wrap, so 65536 + 8192 gives the same.
    const Case cases[] = {
        {0, 0, 65536},       {16384, 65536, 0},  {32768, 0, -65536}, {8192, 46340, 46340},
        {-16384, -65536, 0}, {65536 + 8192, 46340, 46340}, {-65536 * 3, 0, 65536},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.AngleSin(c.angle), c.sin) << c.angle;
        EXPECT_EQ(m.AngleCos(c.angle), c.cos) << c.angle;
    }
    // A quarter turn has no tangent; both poles hold the smallest value.
    EXPECT_EQ(m.AngeleTan(16384), INT32_MIN);
    EXPECT_EQ(m.AngeleTan(49152), INT32_MIN);
    EXPECT_EQ(m.AngeleTan(0), 0);
    EXPECT_NEAR(m.AngeleTan(8192), 65536, 1);
}

TEST_F(LogicMath, SquareRoot) {
    // Small values give the root cut to an integer, as 99 gives 9. From 65535 on the result is an
    // estimate, so 10000000000 gives 100002 and not 100000.
    const struct { i64 v; i32 root; } cases[] = {
        {0, 0}, {-5, 0}, {1, 1}, {99, 9}, {65534, 255}, {65535, 256}, {10000000000LL, 100002},
    };
    for (const auto& c : cases) EXPECT_EQ(m.Sqrt(c.v), c.root) << c.v;
    // Within the estimate's range the one Newton step lands next to the true root.
    for (i64 v = 70000; v < (i64(65535) << 28); v = v * 3 + 7) {
        const double r = std::sqrt(static_cast<double>(v));
        EXPECT_NEAR(m.Sqrt(v), r, r * 0.02 + 1) << v;
    }
}

TEST_F(LogicMath, ArcFunctions) {
    // Searching the table can end one step short, hence 16383 for a quarter turn. Inputs beyond
    // -65536 or 65536 are clamped to the exact end angle.
    EXPECT_EQ(m.AngleACos(0), 16383);
    EXPECT_EQ(m.AngleACos(-65536), 32767);
    EXPECT_EQ(m.AngleACos(-70000), 32768);
    EXPECT_EQ(m.AngleACos(65536), 0);
    EXPECT_EQ(m.AngleACos(70000), 0);
    // Negative angles are reported a full turn higher: -16383 becomes 49153.
    EXPECT_EQ(m.AngleASin(-65536), 49153);
    EXPECT_EQ(m.AngleASin(-70000), 49152);
    EXPECT_EQ(m.AngleASin(70000), 16384);
    EXPECT_EQ(m.AngleASin(0), 0);
    EXPECT_EQ(m.AngleAtan(0, 5), 0);
    // The search stops at the first bracket it meets, which may be the step below an exact entry.
    EXPECT_EQ(m.AngleAtan(0), 65535);
    EXPECT_NEAR(m.AngleAtan(65536), 8192, 1);
    EXPECT_NEAR(m.AngleAtan(-65536), 65536 - 8192, 1);
    EXPECT_EQ(m.AngleAtan(INT32_MAX), 16384);
    EXPECT_EQ(m.AngleAtan(INT32_MIN + 1), 65536 - 16384);
    // The tangent table and its search invert each other within a step over the open half turn.
    for (i32 a = -16000; a <= 16000; a += 500) {
        const i32 back = m.AngleAtan(m.AngeleTan(a));
        const i32 want = a < 0 ? a + 65536 : a;
        const i32 diff = std::abs(back - want);
        // The distance is taken around the circle: for angle 0 the search gives 65535, which is
        // one step away and not 65535.
        EXPECT_LE(std::min(diff, 65536 - diff), 1) << a;
    }
}

TEST_F(LogicMath, DirectionAngle) {
    // For (3, 4) the direction is 53.13 degrees, and 53.13 / 360 * 65536 gives 9672.
    const struct { i32 x, y, angle; } cases[] = {
        {1, 0, 0},      {0, 1, 16383},    {-1, 0, 32768}, {0, -1, 49152}, {1, 1, 8192},
        {-1, -1, 40960}, {3, 4, 9672},    {0, 0, 0},      {-5, 0, 32768},
    };
    for (const auto& c : cases) EXPECT_EQ(m.RotByZAxis(c.x, c.y), c.angle) << c.x << "," << c.y;
    EXPECT_EQ(m.RotByZAxis(SLogicVectorBase(3, 4, 99)), 9672);
}

TEST_F(LogicMath, Rotations) {
    SLogicVectorBase out;
    m.RotVectorByZAxis(SLogicVectorBase(100, 0, 7), 16384, out);
    EXPECT_EQ(out, SLogicVectorBase(0, 100, 7));
    m.RotVectorByZAxis(SLogicVectorBase(100, 50, 7), 32768, out);
    EXPECT_EQ(out, SLogicVectorBase(-100, -50, 7));

    i32 wx = 0, wy = 0, wz = 0;
    m.TransDeltaLocalToWorld(100, 0, -16384, wx, wy);
    EXPECT_EQ(wx, 0);
    EXPECT_EQ(wy, -100);
    // About y by a2 turns x into -z; about x by a3 turns y into z; a1 last, about z.
    m.TransDeltaLocalToWorld(100, 0, 0, 0, 16384, 0, wx, wy, wz);
    EXPECT_EQ(std::make_tuple(wx, wy, wz), std::make_tuple(0, 0, -100));
    m.TransDeltaLocalToWorld(0, 100, 0, 0, 0, 16384, wx, wy, wz);
    EXPECT_EQ(std::make_tuple(wx, wy, wz), std::make_tuple(0, 0, 100));
    m.TransDeltaLocalToWorld(0, 100, 0, 16384, 0, 0, wx, wy, wz);
    EXPECT_EQ(std::make_tuple(wx, wy, wz), std::make_tuple(-100, 0, 0));
}

TEST_F(LogicMath, VectorOperations) {
    // Only x and y count for the distance: 300 and 400 give 500, which over 10 is 50. With no time
    // or no distance the result is 0.
    EXPECT_EQ(m.CaluLastSpeed({0, 0, 0}, {300, 400, 100}, 10, 2), 2 - 50);
    EXPECT_EQ(m.CaluLastSpeed({0, 0, 0}, {300, 400, 100}, 0, 2), 0);
    EXPECT_EQ(m.CaluLastSpeed({5, 5, 0}, {5, 5, 100}, 10, 2), 0);

    SLogicVectorBase p;
    // The second vector is projected onto the first: the dot product 6 over the squared length 4
    // is 1.5, and 1.5 * 2 gives 3. A zero axis gives the zero vector.
    m.ProjectVector({2, 0, 0}, {3, 4, 5}, p);
    EXPECT_EQ(p, SLogicVectorBase(3, 0, 0));
    m.ProjectVector({1, 1, 0}, {2, 0, 0}, p);
    EXPECT_EQ(p, SLogicVectorBase(1, 1, 0));
    m.ProjectVector({0, 0, 0}, {3, 4, 5}, p);
    EXPECT_EQ(p, SLogicVectorBase(0, 0, 0));

    EXPECT_EQ(m.AngleBetweenLine({1, 0, 0}, {0, 1, 0}), 16383);
    EXPECT_EQ(m.AngleBetweenLine({5, 0, 0}, {7, 0, 0}), 0);
    EXPECT_EQ(m.AngleBetweenLine({5, 0, 0}, {-7, 0, 0}), 32767);
    EXPECT_EQ(m.AngleBetweenLine({0, 0, 0}, {-7, 0, 0}), 0);

    // The normal need not have unit length: 5 along y reflects just as 1 would.
    EXPECT_EQ(m.ReflectDir({100, -100, 0}, {0, 5, 0}), SLogicVectorBase(100, 100, 0));
    EXPECT_EQ(m.ReflectDir({30, 0, -40}, {0, 0, 1}), SLogicVectorBase(30, 0, 40));

    EXPECT_DOUBLE_EQ(SLogicMath::Pow(2, 0.5), std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(SLogicMath::Pow(1.5, 2), 2.25);
}

TEST_F(LogicMath, LogicVector) {
    SLogicVector v(3, 4, 0);
    // 3 / 5 * 65536 is 39321.6 and 4 / 5 * 65536 is 52428.8; both are cut, not rounded.
    v.Normalize();
    EXPECT_EQ(v, SLogicVectorBase(39321, 52428, 0));
    SLogicVector zero;
    zero.Normalize();
    EXPECT_EQ(zero, SLogicVectorBase(0, 0, 0));

    SLogicVector e(10, 20, 30);
    e.ExtendByAngle(0, 100);
    EXPECT_EQ(e, SLogicVectorBase(110, 20, 30));
    e.ExtendByAngle(32768, 1);  // -65536 >> 16 rounds toward minus infinity
    EXPECT_EQ(e, SLogicVectorBase(109, 20, 30));
    // A negative distance moves backwards along the direction, here from y = 20 to 17, and z stays
    // as it is.
    e.ExtendByAngle(16384, -3);
    EXPECT_EQ(e, SLogicVectorBase(109, 17, 30));

    SLogicVector d(0, 0, 0);
    // The direction has length 5 and is scaled to 10, which adds (6, 8, 0). A zero direction
    // leaves the point where it is.
    d.Extend({3, 4, 0}, 10);
    EXPECT_EQ(d, SLogicVectorBase(6, 8, 0));
    d.Extend({0, 0, 0}, 10);
    EXPECT_EQ(d, SLogicVectorBase(6, 8, 0));
}

TEST(LogicMathInit, RefusesZeroUnitAndRebuilds) {
    SLogicMath t;
    EXPECT_EQ(t.GetUnit(), 1000u);
    EXPECT_EQ(t.Init(65535, 65536, 0), 0);
    // With 360 steps to a turn and a unit of 1000, angle 90 is the quarter turn and its sine is
    // 1000.
    ASSERT_EQ(t.Init(100, 360, 1000), 1);
    EXPECT_EQ(t.AngleCos(90), 0);
    EXPECT_EQ(t.AngleSin(90), 1000);
    EXPECT_EQ(t.Sqrt(81), 9);
    // A second Init without UnInit must replace the tables completely, so the results match the
    // fixture's again.
    ASSERT_EQ(t.Init(65535, 65536, 65536), 1);
    EXPECT_EQ(t.AngleSin(8192), 46340);
    EXPECT_EQ(t.Sqrt(10000000000LL), 100002);
    t.UnInit();
}

}  // namespace
