// Path queries of the navigation: polygon paths refined at brick level around obstacles, quick paths from the
// path tables, brick paths, jumps, and the small polygon look-ups. The searches are the mesh's; this file
// fixes how they are called and combined and brings the answers back to logic units.
#include <algorithm>
#include <cmath>

#include "nav/navigation_imp.h"
#include "nav/navlinecheck.h"
#include "nav/navnode.h"
#include "nav/navobstacle.h"
#include "nav/navpathtable.h"
#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"

namespace {

// These limits size local arrays, so raising one costs stack in each call that uses it. kMaxWalk
// sizes the per-thread walk records, at three values a step.
constexpr u32 kMaxCorridor = 512;
constexpr u32 kMaxStraight = 512;
constexpr u32 kMaxCodes = 512;
constexpr u32 kMaxWalk = 1023;
constexpr u32 kMaxBrickPoints = 128;

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
i32 Narrow(i64 v) { return static_cast<i32>(std::min<i64>(std::max<i64>(v, INT32_MIN), INT32_MAX)); }

// The polygon queries take points within 2^23 of the origin: a point is kept within kReach and an extent
// within kSpan, so that their sum stays there.
constexpr i64 kReach = (i64{1} << 23) - (i64{1} << 21);
// kReach is 6291456 and kSpan 2097152, which add up to exactly 2^23 = 8388608. Changing one means
// changing the other.
constexpr i32 kSpan = 1 << 21;
i32 Reach(i64 v) { return static_cast<i32>(std::min(std::max(v, -kReach), kReach)); }
i32 Span(i64 v) { return static_cast<i32>(std::min<i64>(std::max<i64>(v, 0), kSpan)); }

// Squares of coordinate differences can pass 64 bits: the roots are taken over 128.
typedef __int128 i128;

// The root rounded down, 45 for 2048, and 0 for anything not positive. The floating-point root is
// only an estimate; the two loops correct it to the exact integer.
i64 Isqrt(i128 v) {
    if (v <= 0) return 0;
    i128 r = static_cast<i128>(std::sqrt(static_cast<long double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return static_cast<i64>(r);
}

i128 Sq(i64 v) { return static_cast<i128>(v) * v; }

i64 Dist3(const SLogicVectorBase& a, const SLogicVectorBase& b) {
    return Isqrt(Sq(i64{a.x} - b.x) + Sq(i64{a.y} - b.y) + Sq(i64{a.z} - b.z));
}

// The frame of one query: the mesh's bounds and brick.
struct SFrame {
    i32 mn[3], mx[3];
    i32 B = 32, sh = 5;

    explicit SFrame(const SNMNavMesh& m) {
        m.GetMapBox(mn, mx);
        i32 cube = 16;
        m.GetCubeAndBrickSize(cube, B);
        // A shift that is not positive falls back to 5, which fits bricks of 32 units.
        sh = m.GetParams()->brickShift > 0 ? m.GetParams()->brickShift : 5;
    }
    // Mesh y is the height and mesh z runs against logic y. With mn = (-1000, -50, -1000) and
    // mx[2] = 3000, logic (200, 300, 10) becomes mesh (-800, -40, 2700), and ToLogic turns that
    // back. The result is limited to the query range, so a point far outside does not survive the
    // round trip.
    void ToMesh(const SLogicVectorBase& p, i32* out) const {
        out[0] = Reach(i64{p.x} + mn[0]);
        out[1] = Reach(i64{p.z} + mn[1]);
        out[2] = Reach(i64{mx[2]} - p.y);
    }
    // Into the mesh bounds, where the brick walks run.
    void Clamp(i32* p) const {
        for (int a = 0; a < 3; ++a) p[a] = std::min(std::max(p[a], mn[a]), mx[a]);
    }
    SLogicVectorBase ToLogic(const i32* m) const {
        return SLogicVectorBase(Narrow(i64{m[0]} - mn[0]), Narrow(i64{mx[2]} - m[2]), Narrow(i64{m[1]} - mn[1]));
    }
    // Logic centre of brick indexes (bx, by, bz), bz counted along mesh z.
    SLogicVectorBase BrickCentre(i64 bx, i64 by, i64 bz) const {
        // Logic y falls as bz grows. With B = 32 and a mesh 4000 units deep, bz = 2 gives y = 4000
        // - 64 - 16 = 3920, while bx = 2 gives x = 80.
        return SLogicVectorBase(Narrow(bx * B + B / 2), Narrow(i64{mx[2]} - mn[2] - bz * B - B / 2),
                                Narrow(by * B + B / 2));
    }
    // The shift rounds down, so a value just below the mesh minimum gives brick -1 and not 0.
    i64 BrickOf(i32 meshValue, int axis) const { return (i64{meshValue} - mn[axis]) >> sh; }
};

}  // namespace

// Polygon queries need more than brick queries: in tile file mode the mesh file must be loaded as
// well. MeshReady comes first because m_navMesh is used right after it.
i32 SNavigation::PolyReady() const {
    if (!MeshReady()) return 0;
    const SNMTileFiles& f = m_navMesh->TileFiles();
    return !f.tileFileMode || f.meshFile.loaded ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Brick paths

i32 SNavigation::BrickPath(bool accurate, const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints,
                           SDCollisionPar& par, SLogicVectorBase* points, u32& count, u32 mask, u32 checkFlags) {
    count = 0;
    if (!MeshReady() || !points || maxPoints == 0 || !m_brickPool || !m_brickQueue) return 0;
    const SFrame f(*m_navMesh);
    i32 s[3], e[3];
    ToMesh(start, 0, true, s);
    ToMesh(end, 0, true, e);
    u32 codes[kMaxCodes];
    SCollisionOutPar scratch;
    // Only the accurate search is given the obstacle table; the plain one gets null.
    const u32 found =
        accurate ? m_navMesh->FindLevelFathAccurate(s, e, codes, kMaxCodes, m_brickPool, m_brickQueue, par, scratch,
                                                    mask, checkFlags, GetObstacleTable(par.tableId))
                 : m_navMesh->FindLevelFath(s, e, codes, kMaxCodes, m_brickPool, m_brickQueue, par, scratch, mask,
                                            checkFlags, nullptr);
    // The search result is limited by both the local array and the caller's room, so a long path
    // is cut short here.
    const u32 m = std::min({found, maxPoints, kMaxCodes});
    if (m == 0) return 0;
    const i64 sb[3] = {f.BrickOf(s[0], 0), f.BrickOf(s[1], 1), f.BrickOf(s[2], 2)};
    const i64 eb[3] = {f.BrickOf(e[0], 0), f.BrickOf(e[1], 1), f.BrickOf(e[2], 2)};
    SLogicVectorBase pts[kMaxCodes];
    pts[0] = start;
    bool reached = false;
    for (u32 i = 1; i < m; ++i) {
        // The codes hold brick offsets from the start brick, so the start's own indexes are added
        // to each.
        const i64 bx = sb[0] + SNMBrickKeyX(codes[i]), by = sb[1] + SNMBrickKeyY(codes[i]),
                  bz = sb[2] + SNMBrickKeyZ(codes[i]);
        pts[i] = f.BrickCentre(bx, by, bz);
        if (!accurate) {
            // The plain search puts the exact end in place of the centre only when the brick
            // matches on all three axes.
            if (bx == eb[0] && by == eb[1] && bz == eb[2]) pts[i] = end;
        } else if (bx == eb[0] && bz == eb[2] && std::abs(by - eb[1]) <= 1) {
            // The accurate search accepts the end's column with up to one brick of height
            // difference. It takes the end's ground position but keeps the height of the brick the
            // path really stands on.
            pts[i] = SLogicVectorBase(end.x, end.y, pts[i].z);
            reached = true;
        }
    }
    // Smoothing: every seventh point is tried straight from the last one kept.
    points[count++] = pts[0];
    // Handles the points in runs of seven: with m = 10 the runs are 0 to 7 and 7 to 9. A run that
    // can be walked straight adds only its last point; otherwise each point after its first is
    // added, so the shape of a detour is kept.
    for (u32 i = 0; i < m; i += 7) {
        const u32 j = std::min(i + 7, m - 1);
        bool straight = false;
        // A last run of a single point adds nothing, and the accurate path skips the walk test for
        // it.
        if (!accurate || j != i) {
            SCollisionOutPar o;
            straight = GetGroundNextPos(pts[i], pts[j], par, 0, o, mask, checkFlags) != 0;
        }
        if (straight) {
            if (count < maxPoints && j != i) points[count++] = pts[j];
        } else {
            for (u32 k = i + 1; k <= j && count < maxPoints; ++k) points[count++] = pts[k];
        }
    }
    // An accurate path that misses the end returns 0 but still leaves its points and count.
    // FindPath relies on this to go on from where the detour stopped.
    return accurate ? (reached ? 1 : 0) : 1;
}

i32 SNavigation::FindCubePath(const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints,
                              SDCollisionPar& par, SLogicVectorBase* points, u32& count, u32 mask, u32 checkFlags) {
    return BrickPath(false, start, end, maxPoints, par, points, count, mask, checkFlags);
}

i32 SNavigation::FindCubePathAccurate(const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints,
                                      SDCollisionPar& par, SLogicVectorBase* points, u32& count, u32 mask,
                                      u32 checkFlags) {
    return BrickPath(true, start, end, maxPoints, par, points, count, mask, checkFlags);
}

// ---------------------------------------------------------------------------------------------------------
// Polygon paths

i32 SNavigation::FindPath(const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints,
                          SLogicVectorBase* points, u32& count, u8* pointFlags, SDCollisionPar& par, u32, u32 filter,
                          u32 searchOption, u32 checkFlags) {
    count = 0;
    if (!PolyReady() || !m_searchPool || !m_searchQueue) return 0;
    const SFrame f(*m_navMesh);
    i32 s[3], e[3];
    f.ToMesh(start, s);
    f.ToMesh(end, e);
    // In mesh order, so the 100 is the height and the 128s span the ground.
    const i32 ext[3] = {128, 100, 128};
    i32 sNear[3] = {s[0], s[1], s[2]}, eNear[3] = {e[0], e[1], e[2]};
    const u32 startRef = m_navMesh->FindNearestPoly(s, ext, filter, sNear);
    const u32 endRef = m_navMesh->FindNearestPoly(e, ext, filter, eNear);
    if (!startRef || !endRef) return 0;

    u32 corridor[kMaxCorridor];
    const i32 n = m_navMesh->FindPath(startRef, endRef, sNear, eNear, filter, corridor, kMaxCorridor, m_searchPool,
                                      m_searchQueue, searchOption, nullptr);
    if (n <= 0) return 0;
    i32 goal[3] = {eNear[0], eNear[1], eNear[2]};
    // The corridor may stop short of the end polygon. The goal then becomes the point of its last
    // polygon closest to the requested end, and the path leads as near as it can.
    if (corridor[n - 1] != endRef) m_navMesh->ClosestPointOnPoly(corridor[n - 1], e, goal);

    i32 straight[kMaxStraight * 3];
    u8 flags[kMaxStraight];
    u32 refs[kMaxStraight];
    const u32 cap = std::min(maxPoints, kMaxStraight);
    const i32 got = cap ? m_navMesh->FindStraightPath(sNear, goal, corridor, n, straight, flags, refs,
                                                      static_cast<i32>(cap))
                        : 0;
    const u32 len = got > 0 ? std::min(static_cast<u32>(got), cap) : 0;
    count = len;
    if (len >= 2) {
        // A first point at the feet of the mover is moved on, so that the path does not begin with a step in place.
        i32* p0 = straight;
        const i32* p1 = straight + 3;
        const i64 fx = i64{p0[0]} - s[0], fz = i64{p0[2]} - s[2];
        // 900 is 30 squared, so this catches a first point less than 30 units from the start on
        // the ground. The heights are neither compared nor changed.
        if (Sq(fx) + Sq(fz) < 900) {
            const i64 dx = i64{p1[0]} - p0[0], dz = i64{p1[2]} - p0[2];
            const i64 d = Isqrt(Sq(dx) + Sq(dz));
            // At 32 units or more the 30-unit shift cannot pass the second point: with the second
            // point 100 units along x, the first moves 30 units that way. Nearer than that the
            // midpoint is taken, which also avoids dividing by a distance of 0.
            if (d >= 32) {
                p0[0] = Narrow(p0[0] + dx * 30 / d);
                p0[2] = Narrow(p0[2] + dz * 30 / d);
            } else {
                p0[0] = Narrow((i64{p0[0]} + p1[0]) / 2);
                p0[2] = Narrow((i64{p0[2]} + p1[2]) / 2);
            }
        }
    }
    // Copies one flag for each straight point found so far, before any refinement at brick level,
    // so the array needs room for up to maxPoints flags.
    if (pointFlags) std::copy(flags, flags + len, pointFlags);
    // Without a points array only the count and the flags are delivered.
    if (!points) return count <= maxPoints ? 1 : 0;

    // One buffer per thread, overwritten by each walk that records into it. arrive therefore has
    // to read it before the next walk starts.
    static thread_local i32 records[kMaxWalk * 3];
    if (checkFlags & 2) {
        // Dynamic obstacles: each straight stretch is walked, and what blocks it is gone round brick by brick.
        SDObstacleTable* table = GetObstacleTable(par.tableId);
        // cur and curLogic are the same place in mesh and logic units: walks start from the first,
        // brick paths from the second. They must move on together, or a detour would begin
        // somewhere else than the walk it replaces.
        i32 cur[3] = {s[0], s[1], s[2]};
        f.Clamp(cur);
        SLogicVectorBase curLogic = start;
        u32 written = 0;
        auto append = [&](const SLogicVectorBase& p) {
            // Points past the caller's room are dropped, while the walk itself goes on.
            if (written < maxPoints) points[written++] = p;
        };
        // cur and curLogic to the stretch's end at the height of the last brick walked.
        auto arrive = [&](const i32* p, u32 steps) {
            // Each step records three values, the second being the height index of its brick.
            // After 12 steps the last height is at records[34]; an index of 4 with 32-unit bricks
            // gives 4 * 32 + 16 = 144.
            const i64 g = (i64{records[(steps - 1) * 3 + 1]} << f.sh) + f.B / 2;
            curLogic = SLogicVectorBase(Narrow(i64{p[0]} - f.mn[0]), Narrow(i64{f.mx[2]} - p[2]), Narrow(g));
            cur[0] = p[0];
            cur[1] = Narrow(g + f.mn[1]);
            cur[2] = p[2];
        };
        // Begins with the stretch from the start to the first straight point, so that one is
        // checked as well.
        for (u32 k = 0; k < len; ++k) {
            const i32* p = straight + k * 3;
            const SLogicVectorBase P = f.ToLogic(p);
            SCollisionOutPar o;
            u32 steps = 0, type = 0;
            if (m_navMesh->LineCheck2D(cur[0], cur[1], cur[2], p[0], p[2], kMaxWalk, par, o, steps, type, records,
                                       filter, checkFlags, table) &&
                steps >= 1) {
                // At least one step is needed here, because arrive reads the record of the last
                // step.
                append(P);
                arrive(p, std::min(steps, kMaxWalk));
                continue;
            }
            SLogicVectorBase around[kMaxBrickPoints];
            u32 got2 = 0;
            const i32 reached =
                FindCubePathAccurate(curLogic, P, kMaxBrickPoints, par, around, got2, filter, checkFlags);
            if (got2 < 2) continue;  // nothing leads there: the point is left out
            // The first point of the detour is the current position, which is already in the path
            // or is the start itself.
            for (u32 i = 1; i < got2; ++i) append(around[i]);
            const SLogicVectorBase& last = around[got2 - 1];
            // The detour stopped short, but the point may be in open view from there. If a walk of
            // more than one step gets through, the point is added after the detour.
            if (!reached) {
                i32 lm[3];
                f.ToMesh(last, lm);
                steps = 0;
                if (m_navMesh->LineCheck2D(lm[0], lm[1], lm[2], p[0], p[2], kMaxWalk, par, o, steps, type, records,
                                           filter, checkFlags, table) &&
                    steps > 1) {
                    append(P);
                    arrive(p, std::min(steps, kMaxWalk));
                    continue;
                }
            }
            // Otherwise the next stretch begins at the detour's end, whether or not the straight
            // point was reached.
            curLogic = last;
            f.ToMesh(last, cur);
        }
        count = written;
        // Succeeds in this mode even when points were left out, so the last point need not be the
        // goal.
        return 1;
    }

    // Static bricks only: the path stands unless its first stretch is walled, which the brick path goes round.
    SDCollisionPar fresh;
    // The static check uses its own parameters, with no shape of its own and no table id; the
    // caller's par is not used from here on.
    fresh.selfShape = nullptr;
    fresh.mask = 0xFFFFFFFF;
    fresh.tableId = -1;
    SCollisionOutPar o;
    u32 steps = 0, type = 0;
    const i32* first = straight;
    // Clamped only now, as the polygon queries above take the unclamped start.
    f.Clamp(s);
    // Without brick checks no brick is solid, not even the floor, so a walk of more than one brick would find
    // no ground: there is nothing to check, and the polygon path stands.
    if (len == 0 || !(checkFlags & 1) ||
        m_navMesh->LineCheck2D(s[0], s[1], s[2], first[0], first[2], kMaxWalk, fresh, o, steps, type,
                                           nullptr, filter, checkFlags, nullptr)) {
        for (u32 k = 0; k < len && k < maxPoints; ++k) points[k] = f.ToLogic(straight + k * 3);
        return count <= maxPoints ? 1 : 0;
    }
    SLogicVectorBase around[kMaxBrickPoints];
    u32 got2 = 0;
    const i32 reached = FindCubePathAccurate(start, f.ToLogic(first), kMaxBrickPoints, fresh, around, got2, filter,
                                             checkFlags);
    // Unlike the dynamic branch this one accepts no partial detour: if the first point cannot be
    // reached, the whole query fails with no points.
    if (!reached || got2 < 2) {
        count = 0;
        return 0;
    }
    u32 written = 0;
    // The detour replaces the first straight point, which it ends at. Its own first point is the
    // start and is left out, and the straight points follow from the second on.
    for (u32 i = 1; i < got2 && written < maxPoints; ++i) points[written++] = around[i];
    for (u32 k = 1; k < len && written < maxPoints; ++k) points[written++] = f.ToLogic(straight + k * 3);
    count = written;
    return 1;
}

i32 SNavigation::FindPathQuick(const SLogicVectorBase& start, const SLogicVectorBase& end, u32 maxPoints,
                               SLogicVectorBase* points, u32& count, u32 filter, u32 extent) {
    count = 0;
    if (!PolyReady() || !points || maxPoints == 0) return 0;
    const SFrame f(*m_navMesh);
    i32 s[3], e[3];
    f.ToMesh(start, s);
    f.ToMesh(end, e);
    const i32 x = Span(extent);
    const i32 ext[3] = {x, x, x};
    // Looks for a polygon at the point itself first and searches the surrounding box only if there
    // is none. An extent of 0 leaves that box without size.
    auto polyOf = [&](const i32* p) {
        u32 ref = m_navMesh->FindLowPoint2(p, filter, nullptr);
        if (!ref) ref = m_navMesh->FindNearPathPoint(p, ext, filter, nullptr);
        return ref;
    };
    const u32 startRef = polyOf(s);
    if (!startRef) return 0;
    const u32 endRef = polyOf(e);
    if (!endRef) return 0;
    // This overload takes no node pool or queue and writes logic points straight into the caller's
    // array.
    const i32 got = m_navMesh->FindPath(startRef, endRef, filter, maxPoints, points);
    count = got > 0 ? std::min(static_cast<u32>(got), maxPoints) : 0;
    // The exact end is added only if there is room. When the returned points fill the array, the
    // path stops at the last of them.
    if (count > 0 && count < maxPoints) {
        points[count++] = end;
        if (count > 1) {
            // The table's first point is a polygon's; the mover's own ground step decides how near it comes.
            SDCollisionPar fresh;
            fresh.selfShape = nullptr;
            fresh.mask = 0xFFFFFFFF;
            fresh.tableId = -1;
            SCollisionOutPar o;
            // If the step towards the first point succeeds, the place it arrives at replaces that
            // point.
            if (DetectGetGroundNextPos(start, points[0], fresh, 0, o, 3, 3, 1, 1)) points[0] = o.hitPos;
        }
    }
    return count ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Jumps

i32 SNavigation::FindJumpPath(const SLogicVectorBase& start, const SLogicVectorBase& target, i32 gravity,
                              i32 jumpHeight, i32 maxSpeed, SDCollisionPar& par, SLogicVectorBase& velocity, u32,
                              u32) {
    // The formulas below divide by -g, so gravity has to be negative.
    if (gravity >= 0) return 0;
    // Apex heights over the horizontal distance, in 1024ths: about tan 45, 30, 60, 15 and 75 degrees.
    static const i64 kApex[5] = {1024, 591, 1773, 271, 3822};
    const i64 g = gravity;
    const i64 hx = i64{target.x} - start.x, hy = i64{target.y} - start.y;
    const i64 D = Isqrt(Sq(hx) + Sq(hy));
    // The highest upward speed allowed, from v^2 = 2 * |g| * h: a gravity of -10 and a jump height
    // of 500 give 100.
    const i64 vmax = Isqrt(static_cast<i128>(-2 * g) * jumpHeight);
    const i64 dStart = Dist3(target, start);
    // The first arc that passes all tests wins, so the order of the table is the order of
    // preference.
    for (const i64 k : kApex) {
        i64 T = 0, vz = 0;
        if (start.z < target.z) {
            // For a higher target, with g = -10, a rise of 100, D = 400 and k = 1024: apex is 500
            // above the start, T = 10 and vz = -(-100 + 40) = 60. After 10 ticks the height is 600
            // - 500 = 100, the target's.
            const i64 apex = target.z + k * D / 1024;
            T = Isqrt(2 * (apex - start.z) / -g);
            if (T <= 0) continue;
            vz = -(g * T + (apex - target.z) / T);
        } else {
            // For a level or lower target the apex is measured from the start. Level ground with g
            // = -10, D = 500 and k = 1024 gives apex 500, T = 10 and vz = 50, which is back at the
            // start height after 10 ticks.
            const i64 apex = start.z + k * D / 1024;
            T = Isqrt(2 * (apex - target.z) / -g);
            // Guards the divisions by T that follow.
            if (T <= 0) continue;
            vz = (apex - start.z) / T;
        }
        const i64 vx = hx / T, vy = hy / T;
        const i64 speed = Isqrt(Sq(vx) + Sq(vy));
        // A ground speed of 0 is refused too, so there is no jump straight up, nor one so short
        // that the division leaves nothing.
        if (speed <= 0 || speed > maxSpeed || vz > vmax) continue;
        // The position after one tick. Half of g is added because the speed changes during the
        // tick; the flight below uses the same step.
        const SLogicVectorBase p1(Narrow(start.x + vx), Narrow(start.y + vy), Narrow(start.z + g / 2 + vz));
        const i64 dP1 = Dist3(target, p1), step1 = Dist3(p1, start);
        // The first tick must bring the mover closer, and may not be longer than the distance that
        // then remains.
        if (dP1 >= dStart || step1 > dP1) continue;
        // Fly the arc tick by tick until it stops closing on the target.
        SLogicVectorBase pos = start;
        // w is the upward speed of the current tick and falls by |g| each time; vz stays as it
        // was, since it is the launch speed to return.
        i64 w = vz, best = dP1;
        bool first = true;
        for (;;) {
            const SLogicVectorBase next(Narrow(pos.x + vx), Narrow(pos.y + vy), Narrow(pos.z + g / 2 + w));
            par.addedCount = 0;
            SCollisionOutPar o;
            o.hitDetail = 0;
            o.normal = nullptr;
            const i32 free = FlyTo(pos, next, par, o, first ? 8 : 14, 3, 3);
            if (free) {
                pos = next;
            } else if (first) {
                // A first tick that is blocked goes on from the place of the hit; a later one ends
                // this arc, and the next apex is tried.
                pos = o.hitPos;
            } else {
                break;
            }
            first = false;
            w += g;
            const SLogicVectorBase ahead(Narrow(pos.x + vx), Narrow(pos.y + vy), Narrow(pos.z + g / 2 + w));
            const i64 d = Dist3(target, ahead);
            // The arc counts as good once the coming tick would get no closer, or would end within
            // one first step of the target. Otherwise best shrinks each round, so the loop must
            // end.
            if (d >= best || d < step1) {
                velocity = SLogicVectorBase(Narrow(vx), Narrow(vy), Narrow(vz));
                return 1;
            }
            best = d;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Polygon look-ups

i32 SNavigation::FindNearestPoint(const SLogicVectorBase& pos, const SLogicVectorBase& extents, u32& area,
                                  SLogicVectorBase& nearest, u32 filter) {
    if (!PolyReady()) return 0;
    const SFrame f(*m_navMesh);
    i32 p[3];
    f.ToMesh(pos, p);
    // The extents are reordered like a point, with logic z as the mesh height; negative ones
    // become 0.
    const i32 ext[3] = {Span(extents.x), Span(extents.z), Span(extents.y)};
    // Starts as the query point. The caller's nearest and area are written only once a polygon is
    // found.
    i32 n[3] = {p[0], p[1], p[2]};
    const u32 ref = m_navMesh->FindNearestPoly(p, ext, filter, n);
    if (!ref) return 0;
    nearest = f.ToLogic(n);
    area = m_navMesh->GetPolyArea(ref);
    return 1;
}

i32 SNavigation::FindNavmeshPathPoint(const SLogicVectorBase& pos, SLogicVectorBase& point, u32 radius, u32 filter) {
    if (!PolyReady()) return 0;
    const SFrame f(*m_navMesh);
    i32 p[3];
    f.ToMesh(pos, p);
    const i32 r = Span(radius);
    // The radius is used as a box with the same reach on all three axes, height included.
    const i32 ext[3] = {r, r, r};
    SLogicVectorBase found;
    // The point comes back in a local, so the caller's stays untouched when nothing is found.
    if (!m_navMesh->FindNearPathPoint(p, ext, filter, &found)) return 0;
    point = found;
    return 1;
}

// Asks only for a polygon at the position and, unlike FindPathQuick, does not search around it. A
// mesh that is not ready also gives 0, so 0 alone does not prove that the position is off the
// mesh.
i32 SNavigation::TestOnNavmesh(const SLogicVectorBase& pos, u32 filter) {
    if (!PolyReady()) return 0;
    const SFrame f(*m_navMesh);
    i32 p[3];
    f.ToMesh(pos, p);
    return m_navMesh->FindLowPoint2(p, filter, nullptr) ? 1 : 0;
}
