// Integer game math: logic vectors and the process-wide lookup tables behind every angle and distance.
//
// Angles are steps of a full turn (65536 with the start-up values), 0 along +x, growing toward +y;
// trigonometric results are fixed point with the unit U (65536). Positions are logic units, z is height.
#pragma once
#include "platform/base.h"

// An integer position or direction in logic units; z is the height.
struct SLogicVectorBase {
    i32 x = 0;
    i32 y = 0;
    i32 z = 0;
    SLogicVectorBase() = default;
    SLogicVectorBase(i32 vx, i32 vy, i32 vz) : x(vx), y(vy), z(vz) {}
    bool operator==(const SLogicVectorBase& o) const = default;
};

// The vector operations of the game; all of them read the tables of g_MathUtility, which must be built.
struct SLogicVector : SLogicVectorBase {
    using SLogicVectorBase::SLogicVectorBase;
    SLogicVector() = default;
    SLogicVector(const SLogicVectorBase& v) : SLogicVectorBase(v) {}

    // Moves len units along the ground direction of angle a (z unchanged).
    void ExtendByAngle(i32 a, i32 len);
    // Scales to length 65536; a zero vector stays zero.
    void Normalize();
    // Moves len units along dir; nothing when dir is zero.
    void Extend(const SLogicVectorBase& dir, i32 len);
};

struct SNavBaseShape;  // platform/logic_shape.h

// Lookup tables and the integer operations built on them. No lookup checks that Init succeeded.
// After Init the object is only read, so any thread may use it; Init and UnInit run while no other
// thread uses the instance.
class SLogicMath {
public:
    SLogicMath() = default;
    // Frees nothing: a static instance outlives every user; UnInit frees the tables.
    ~SLogicMath() = default;
    SLogicMath(const SLogicMath&) = delete;
    SLogicMath& operator=(const SLogicMath&) = delete;

    // Builds the tables for a square-root table of sqrtSize entries, angleSteps steps per turn and
    // the fixed-point unit. 0 when unit is 0 or a table cannot be allocated. May be called again.
    i32 Init(u32 sqrtSize, u32 angleSteps, u32 unit);
    // Frees the tables; the instance is unusable until the next Init.
    void UnInit();

    u32 GetSqrtSize() const { return m_sqrtSize; }
    u32 GetAngleSteps() const { return m_angleSteps; }
    u32 GetUnit() const { return m_unit; }

    // Table sine, cosine and tangent; any angle, taken modulo a full turn.
    i32 AngleSin(i32 a) const;
    i32 AngleCos(i32 a) const;
    i32 AngeleTan(i32 a) const;
    // Angle of a fixed-point sine or cosine value, in 0 .. S-1; values beyond +-U are clamped.
    i32 AngleASin(i32 v) const;
    i32 AngleACos(i32 v) const;
    // Angle of a fixed-point tangent, in 0 .. S/4 or 3S/4 .. S-1.
    i32 AngleAtan(i32 t) const;
    // Angle of the tangent U*y/x; 0 when x is 0.
    i32 AngleAtan(i32 x, i32 y) const;

    // Integer square root; 0 below 1. Beyond sqrtSize * 2^28 the result is a rough estimate.
    i32 Sqrt(i64 v) const;

    // Direction angle of the ground vector (x, y), in 0 .. S-1.
    i32 RotByZAxis(i32 x, i32 y) const;
    i32 RotByZAxis(const SLogicVectorBase& v) const { return RotByZAxis(v.x, v.y); }
    // v turned about z by angle a; z kept. out may be v.
    void RotVectorByZAxis(const SLogicVectorBase& v, i32 a, SLogicVectorBase& out) const;
    // A local ground offset turned by a into world axes.
    void TransDeltaLocalToWorld(i32 dx, i32 dy, i32 a, i32& wx, i32& wy) const;
    // A local offset turned about x by a3, then about y by a2, then about z by a1.
    void TransDeltaLocalToWorld(i32 dx, i32 dy, i32 dz, i32 a1, i32 a2, i32 a3, i32& wx, i32& wy,
                                i32& wz) const;

    // Starting vertical speed of a throw from p1 to p2 taking time t under acceleration a; 0 when t is 0
    // or the two points share their ground position.
    i32 CaluLastSpeed(const SLogicVectorBase& p1, const SLogicVectorBase& p2, i32 t, i32 a) const;
    // Projection of b on a; zero when a is zero.
    void ProjectVector(const SLogicVectorBase& a, const SLogicVectorBase& b, SLogicVectorBase& out) const;
    // Angle between two vectors, 0 .. S/2; 0 when either is zero.
    i32 AngleBetweenLine(const SLogicVectorBase& a, const SLogicVectorBase& b) const;
    // d reflected on the plane of normal n (float arithmetic); n must not be zero.
    SLogicVectorBase ReflectDir(const SLogicVectorBase& d, const SLogicVectorBase& n) const;
    static double Pow(int base, double e);
    static double Pow(double base, int e);

    // 1 when point p lies inside shape s (platform/logic_shape.h); any thread while models stay loaded.
    i32 PointIntersetShape(const SLogicVectorBase& p, const SNavBaseShape& s) const;
    // 1 when the two shapes meet (sampled, not exact; see platform/logic_shape.h).
    i32 ShapeIntersetShape(const SNavBaseShape& a, const SNavBaseShape& b) const;

private:
    u32 AngleIndex(i32 a) const;

    u32 m_sqrtSize = 0;
    u32 m_angleSteps = 0;
    u32 m_halfSteps = 0;
    u32 m_unit = 1000;
    i32* m_sqrt = nullptr;
    i32* m_sin = nullptr;
    i32* m_cos = nullptr;
    i32* m_tan = nullptr;
    i32* m_asin = nullptr;
    i32* m_acos = nullptr;
    i32* m_atan = nullptr;
};

// The process's tables: the server start builds them with Init(65535, 65536, 65536) before any game code
// runs and frees them with UnInit at shut-down.
extern SLogicMath g_MathUtility;
