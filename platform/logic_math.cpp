/*
 * Builds lookup tables for roots and angles, then answers geometry questions from them in
 * integers. Init fills the tables at the sizes and scale it is given, and has to succeed before
 * the first lookup. Lengths come from Sqrt, while RotByZAxis and AngleBetweenLine work out a
 * cosine and turn it into an angle with AngleACos. Rotations multiply in 64 bits, divide by the
 * unit and cut the result to 32 bits. The SLogicVector methods go through the shared
 * g_MathUtility.
 */
#include "platform/logic_math.h"

#include <cmath>
#include <new>

SLogicMath g_MathUtility;

namespace {

// The tables are built in single precision so that every machine builds the same entries.
const float kTwoPi = 6.2831855f;

// Truncation toward zero as the processor does it: anything that does not fit becomes INT32_MIN.
i32 TruncToI32(float f) {
    // The negated range test also catches NaN, which fails both comparisons. The upper bound is
    // exclusive because 2147483648 is one above INT32_MAX.
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<i32>(f);
}

// Keeps the low 32 bits, so a result out of range wraps: 4294967301 becomes 5.
i32 Cut32(i64 v) { return static_cast<i32>(static_cast<u32>(static_cast<u64>(v))); }

i32* NewTable(u32 n) { return new (std::nothrow) i32[n > 0 ? n : 1]; }

// Nulling the pointer lets UnInit run twice, or after an Init that allocated only some tables.
void FreeTable(i32*& t) {
    delete[] t;
    t = nullptr;
}

i64 Dot(const SLogicVectorBase& a, const SLogicVectorBase& b) {
    return static_cast<i64>(a.x) * b.x + static_cast<i64>(a.y) * b.y + static_cast<i64>(a.z) * b.z;
}

}  // namespace

i32 SLogicMath::Init(u32 sqrtSize, u32 angleSteps, u32 unit) {
    m_sqrtSize = sqrtSize;
    m_angleSteps = angleSteps;
    m_halfSteps = angleSteps >> 1;
    m_unit = unit;
    if (unit == 0) return 0;
    // Releases the tables of an earlier Init, which would otherwise leak when the pointers are
    // overwritten.
    UnInit();
    m_sqrt = NewTable(sqrtSize);
    m_sin = NewTable(angleSteps);
    m_cos = NewTable(angleSteps);
    m_tan = NewTable(angleSteps);
    m_asin = NewTable(2 * unit);
    m_acos = NewTable(2 * unit);
    m_atan = NewTable(m_halfSteps);
    if (!m_sqrt || !m_sin || !m_cos || !m_tan || !m_asin || !m_acos || !m_atan) {
        UnInit();
        return 0;
    }
    const float s = static_cast<float>(angleSteps);
    const float u = static_cast<float>(unit);
    for (u32 i = 0; i < sqrtSize; ++i) m_sqrt[i] = TruncToI32(std::sqrt(static_cast<float>(i)));
    for (u32 i = 0; i < angleSteps; ++i) {
        float w = (kTwoPi * static_cast<float>(i)) / s;
        m_sin[i] = TruncToI32(u * std::sin(w));
        m_cos[i] = TruncToI32(u * std::cos(w));
        m_tan[i] = TruncToI32(u * std::tan(w));
    }
    // m_atan holds tangents from a quarter turn below zero upward, so its entries ascend and
    // AngleAtan can search them. With the start-up values entry 0 does not fit 32 bits and becomes
    // INT32_MIN, which keeps it lowest.
    const i64 quarter = angleSteps / 4;
    for (u32 j = 0; j < m_halfSteps; ++j) {
        float w = (static_cast<float>(static_cast<i64>(j) - quarter) * kTwoPi) / s;
        m_atan[j] = TruncToI32(u * std::tan(w));
    }
    const float k = static_cast<float>(angleSteps - 1) / kTwoPi;
    // Entry v + unit belongs to the value v. The range ends at unit - 1, so the lookups answer v =
    // unit without the table.
    for (i64 v = -static_cast<i64>(unit); v < static_cast<i64>(unit); ++v) {
        float r = static_cast<float>(v) / u;
        m_asin[v + unit] = TruncToI32(k * std::asin(r));
        m_acos[v + unit] = TruncToI32(k * std::acos(r));
    }
    return 1;
}

void SLogicMath::UnInit() {
    FreeTable(m_sqrt);
    FreeTable(m_sin);
    FreeTable(m_cos);
    FreeTable(m_tan);
    FreeTable(m_asin);
    FreeTable(m_acos);
    FreeTable(m_atan);
}

// The remainder is taken in i64 because mixing i32 with the unsigned step count would turn a
// negative angle into a large positive one. With 65536 steps, -1 gives 65535.
u32 SLogicMath::AngleIndex(i32 a) const {
    i64 m = static_cast<i64>(a) % static_cast<i64>(m_angleSteps);
    if (m < 0) m += m_angleSteps;
    return static_cast<u32>(m);
}

i32 SLogicMath::AngleSin(i32 a) const { return m_sin[AngleIndex(a)]; }
i32 SLogicMath::AngleCos(i32 a) const { return m_cos[AngleIndex(a)]; }
i32 SLogicMath::AngeleTan(i32 a) const { return m_tan[AngleIndex(a)]; }

i32 SLogicMath::AngleASin(i32 v) const {
    const i64 u = m_unit;
    i32 r;
    if (v < -u) r = -static_cast<i32>(m_angleSteps / 4);
    else if (v >= u) r = static_cast<i32>(m_angleSteps / 4);
    else r = m_asin[v + u];
    // A negative angle gets a full turn added. With the start-up values, v = -65536 reads -16383
    // and returns 49153.
    if (r < 0) r += static_cast<i32>(m_angleSteps);
    return r;
}

i32 SLogicMath::AngleACos(i32 v) const {
    const i64 u = m_unit;
    if (v < -u) return static_cast<i32>(m_halfSteps);
    if (v >= u) return 0;
    return m_acos[v + u];
}

i32 SLogicMath::AngleAtan(i32 t) const {
    const i32 s = static_cast<i32>(m_angleSteps);
    const i32 q = s / 4;
    const i32 h = static_cast<i32>(m_halfSteps);
    const i32* T = m_atan;
    if (t < T[0]) return 65536 - q;
    if (t > T[h - 1]) return q;
    if (t <= T[1]) return s - q;
    i32 lo = 0, hi = h - 2, mid = 0;
    // Binary search for neighbouring entries that enclose t. The checks above leave t between T[1]
    // and T[h - 1], so such a pair exists in the ascending table.
    while (lo <= hi) {
        mid = lo + (hi - lo) / 2;
        if (T[mid] <= t && t <= T[mid + 1]) break;
        if (t >= T[mid]) lo = mid + 1;
        else hi = mid - 1;
    }
    // Index S/4 stands for angle 0, hence the subtraction; with 65536 steps, mid 16000 gives -384
    // and then 65152.
    i32 r = mid - q;
    if (r < 0) r += s;
    return r;
}

i32 SLogicMath::AngleAtan(i32 x, i32 y) const {
    if (x == 0) return 0;
    // INT64_MIN / -1 cannot arise: |U * y| stays far below 2^63.
    return AngleAtan(Cut32(static_cast<i64>(m_unit) * y / x));
}

i32 SLogicMath::Sqrt(i64 v) const {
    if (v < 1) return 0;
    const i64 n = m_sqrtSize;
    if (v < n) return m_sqrt[v];
    // Above the table, v is shifted down 4 bits at a time until it fits; the root found is shifted
    // back by half as much and improved by one Newton step. With 65535 entries, 1000000 >> 4 is
    // 62500, its root 250 becomes 1000, and (1000 + 1000) / 2 is 1000.
    i64 e = n;
    for (int s = 4; s <= 28; s += 4) {
        if ((v >> s) < n) {
            e = static_cast<i64>(m_sqrt[v >> s]) << (s / 2);
            break;
        }
    }
    // A very small table can yield an estimate of 0, which must not reach the division.
    if (e == 0) return 0;
    return Cut32((v / e + e) >> 1);
}

i32 SLogicMath::RotByZAxis(i32 x, i32 y) const {
    const i32 s = static_cast<i32>(m_angleSteps);
    // Also answers the zero vector, so xx + yy cannot be 0 for it below.
    if (y == 0) return x < 0 ? static_cast<i32>(m_halfSteps) : 0;
    // Unsigned so that absurd coordinates wrap instead of overflowing; real ones never come close.
    const u64 xx = static_cast<u64>(static_cast<i64>(x) * x);
    const u64 yy = static_cast<u64>(static_cast<i64>(y) * y);
    // The squared cosine scaled by U * U, so that its root is the cosine scaled by U. Dividing
    // before the second multiplication keeps the intermediate value small.
    const u64 cc = xx * m_unit / (xx + yy) * m_unit;
    const i32 c = Sqrt(static_cast<i64>(cc));
    i32 a = x >= 0 ? AngleACos(c) : AngleACos(-c);
    // The cosine alone cannot tell +y from -y, so the lower half is mirrored. With the start-up
    // tables (1, 1) gives 8192 and (1, -1) gives 65535 - 8192 = 57343.
    if (y < 0) a = s - 1 - a;
    if (a < 0) a += s;
    return a;
}

void SLogicMath::RotVectorByZAxis(const SLogicVectorBase& v, i32 a, SLogicVectorBase& out) const {
    const i64 s = AngleSin(a), c = AngleCos(a), u = m_unit;
    // Both results wait in locals because out may be v; writing out.x first would put the new x
    // into the y formula.
    const i32 x = Cut32((v.x * c - s * v.y) / u);
    const i32 y = Cut32((c * v.y + s * v.x) / u);
    out.x = x;
    out.y = y;
    out.z = v.z;
}

void SLogicMath::TransDeltaLocalToWorld(i32 dx, i32 dy, i32 a, i32& wx, i32& wy) const {
    const i64 s = AngleSin(a), c = AngleCos(a), u = m_unit;
    const i32 x = Cut32((c * dx - s * dy) / u);
    const i32 y = Cut32((c * dy + s * dx) / u);
    wx = x;
    wy = y;
}

void SLogicMath::TransDeltaLocalToWorld(i32 dx, i32 dy, i32 dz, i32 a1, i32 a2, i32 a3, i32& wx, i32& wy,
                                        i32& wz) const {
    const i64 u = m_unit;
    const i64 s3 = AngleSin(a3), c3 = AngleCos(a3);
    const i32 y1 = Cut32((dy * c3 - dz * s3) / u);
    const i32 z1 = Cut32((dy * s3 + dz * c3) / u);
    const i64 s2 = AngleSin(a2), c2 = AngleCos(a2);
    const i32 x1 = Cut32((dx * c2 + z1 * s2) / u);
    // The last turn is about z and leaves the height alone, so z2 is already final.
    const i32 z2 = Cut32((z1 * c2 - dx * s2) / u);
    const i64 s1 = AngleSin(a1), c1 = AngleCos(a1);
    wx = Cut32((x1 * c1 - y1 * s1) / u);
    wy = Cut32((x1 * s1 + y1 * c1) / u);
    wz = z2;
}

// Works out dz * t / d - d * a / (2 * t), with d the ground distance. In this formula t acts as
// ground speed, making d / t the flight time. For d = 100, dz = 50, t = 10 and a = -2 it gives 5 +
// 10 = 15.
i32 SLogicMath::CaluLastSpeed(const SLogicVectorBase& p1, const SLogicVectorBase& p2, i32 t, i32 a) const {
    if (t == 0) return 0;
    const i64 dx = static_cast<i64>(p2.x) - p1.x, dy = static_cast<i64>(p2.y) - p1.y;
    const i32 d = Sqrt(dx * dx + dy * dy);
    if (d == 0) return 0;
    // 32-bit arithmetic as the game has always done it; products wrap rather than overflow.
    const i32 dz = static_cast<i32>(static_cast<u32>(p2.z) - static_cast<u32>(p1.z));
    const i32 up = static_cast<i32>(static_cast<u32>(dz) * static_cast<u32>(t));
    const i32 da = static_cast<i32>(static_cast<u32>(d) * static_cast<u32>(a));
    const i32 t2 = static_cast<i32>(2u * static_cast<u32>(t));
    if (t2 == 0) return 0;  // t = INT32_MIN: 2t wraps to 0
    return static_cast<i32>(static_cast<u32>(up / d) - static_cast<u32>(da / t2));
}

void SLogicMath::ProjectVector(const SLogicVectorBase& a, const SLogicVectorBase& b, SLogicVectorBase& out) const {
    const i64 q = Dot(a, a);
    if (q == 0) {
        out = SLogicVectorBase();
        return;
    }
    const i64 p = Dot(a, b);
    // Multiplying before dividing keeps the fraction p / q from being cut to a whole number: a =
    // (10, 0, 0) and b = (3, 4, 0) give 30 * 10 / 100 = 3.
    out.x = Cut32(p * a.x / q);
    out.y = Cut32(p * a.y / q);
    out.z = Cut32(p * a.z / q);
}

i32 SLogicMath::AngleBetweenLine(const SLogicVectorBase& a, const SLogicVectorBase& b) const {
    const i64 la = Sqrt(Dot(a, a)), lb = Sqrt(Dot(b, b));
    if (la * lb == 0) return 0;
    // Rounded-down lengths can push the cosine past the unit, and AngleACos clamps it. Two vectors
    // (1, 1, 0) have length 1 each and dot product 2, which gives twice the unit and so angle 0.
    return AngleACos(Cut32(Dot(a, b) * static_cast<i64>(m_unit) / (la * lb)));
}

SLogicVectorBase SLogicMath::ReflectDir(const SLogicVectorBase& d, const SLogicVectorBase& n) const {
    const float nx = static_cast<float>(n.x), ny = static_cast<float>(n.y), nz = static_cast<float>(n.z);
    // The navigation runtime's float root (SNavSqrt) is this same single-precision sqrt.
    const float m = 1.0f / std::sqrt(nx * nx + ny * ny + nz * nz);
    const float ux = nx * m, uy = ny * m, uz = nz * m;
    // k is twice the part of d along the unit normal, and subtracting that much of the normal
    // mirrors d: (10, -10, 0) on normal (0, 4, 0) becomes (10, 10, 0).
    const float k = 2.0f * (static_cast<float>(d.x) * ux + static_cast<float>(d.y) * uy +
                            static_cast<float>(d.z) * uz);
    SLogicVectorBase r;
    r.x = static_cast<i32>(static_cast<u32>(d.x) - static_cast<u32>(TruncToI32(ux * k)));
    r.y = static_cast<i32>(static_cast<u32>(d.y) - static_cast<u32>(TruncToI32(uy * k)));
    r.z = static_cast<i32>(static_cast<u32>(d.z) - static_cast<u32>(TruncToI32(uz * k)));
    return r;
}

double SLogicMath::Pow(int base, double e) { return std::pow(static_cast<double>(base), e); }
double SLogicMath::Pow(double base, int e) { return std::pow(base, static_cast<double>(e)); }

// The shift by 16 stands for a division by 65536, so the tables must be built with that unit. It
// rounds down, also for negative products.
void SLogicVector::ExtendByAngle(i32 a, i32 len) {
    const i64 c = g_MathUtility.AngleCos(a), s = g_MathUtility.AngleSin(a);
    x = static_cast<i32>(static_cast<u32>(x) + static_cast<u32>(Cut32((c * len) >> 16)));
    y = static_cast<i32>(static_cast<u32>(y) + static_cast<u32>(Cut32((s * len) >> 16)));
}

// Each component is cut toward zero, so the new length can fall slightly short of 65536: (3, 4, 0)
// becomes (39321, 52428, 0).
void SLogicVector::Normalize() {
    const i64 l = g_MathUtility.Sqrt(Dot(*this, *this));
    if (l == 0) return;
    x = Cut32(static_cast<i64>(x) * 65536 / l);
    y = Cut32(static_cast<i64>(y) * 65536 / l);
    z = Cut32(static_cast<i64>(z) * 65536 / l);
}

// Scales by len / l directly, without a normalised copy of dir: for dir (3, 4, 0) and len 10 the
// position moves by (6, 8, 0).
void SLogicVector::Extend(const SLogicVectorBase& dir, i32 len) {
    const i64 l = g_MathUtility.Sqrt(Dot(dir, dir));
    if (l == 0) return;
    x = static_cast<i32>(static_cast<u32>(x) + static_cast<u32>(Cut32(dir.x * static_cast<i64>(len) / l)));
    y = static_cast<i32>(static_cast<u32>(y) + static_cast<u32>(Cut32(dir.y * static_cast<i64>(len) / l)));
    z = static_cast<i32>(static_cast<u32>(z) + static_cast<u32>(Cut32(dir.z * static_cast<i64>(len) / l)));
}
