// Ground moves of the navigation: how a move is bounded, which obstacles the mover may leave, how blocked
// moves retry to the side, and how the walked bricks become a logic position.
#include <algorithm>
#include <cmath>

#include "nav/navigation_imp.h"
#include "nav/navlinecheck.h"
#include "nav/navobstacle.h"
#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"

namespace {

// The most bricks one line check may walk. The record buffers hold three numbers per brick and are
// sized from this, so the limit passed to LineCheck2D and the buffer length must stay tied to it.
constexpr u32 kMaxWalk = 1023;

// Saturates instead of wrapping, so positions worked out in 64 bits come back as the nearest
// 32-bit bound.
i32 Narrow(i64 v) { return static_cast<i32>(std::min<i64>(std::max<i64>(v, INT32_MIN), INT32_MAX)); }

// Leaves hitDetail and the normal pointer untouched; callers set those up before the call, and
// FlyTo still writes through out.normal after this reset.
void Reset(SCollisionOutPar& out, const SLogicVectorBase& at) {
    out.hitKind = SNAV_HIT_NONE;
    out.hitPos = at;
    out.hitFace = 0;
    out.hitObject = nullptr;
}

// Rounds down, and gives at least 1 for any positive input, so a length of 0 means the two points
// coincide. The callers divide by it after testing for that.
i64 Sqrt64(i64 v) { return v <= 0 ? 0 : static_cast<i64>(std::sqrt(static_cast<long double>(v))); }

// A float coordinate truncated toward zero; what no integer holds becomes 0 or the nearest bound.
i32 TruncF(float v) { return Narrow(static_cast<i64>(std::isfinite(v) ? std::trunc(std::max(-2e9f, std::min(2e9f, v))) : 0)); }

}  // namespace

// Appends to par.shapes the obstacles around the start that the move leads away from, so a mover
// already standing in one can walk out. New entries go after the caller's listCount shapes and are
// counted in addedCount.
void SNavigation::AddLeavingObstacles(const SLogicVectorBase& start, const SLogicVectorBase& target,
                                      SDCollisionPar& par, u32 mask, bool withHeight) {
    SDObstacleTable* table = GetObstacleTable(par.tableId);
    if (!table || !m_navMesh) return;
    i32 mn[3], mx[3];
    m_navMesh->GetMapBox(mn, mx);
    const i32 shift = m_navMesh->GetParams()->brickShift > 0 ? m_navMesh->GetParams()->brickShift : 5;
    i32 cube = 16, brick = 32;
    m_navMesh->GetCubeAndBrickSize(cube, brick);
    // Logic y runs against mesh z, hence the subtraction from the map's depth, and the height is
    // taken one brick up. With shift 5 and brick 32, a start.z of 40 gives (40 + 32) >> 5 = 2, the
    // brick above the one holding 40.
    const i64 bx = i64{start.x} >> shift, by = (i64{start.z} + brick) >> shift, bz = (i64{mx[2]} - mn[2] - start.y) >> shift;
    // A negative index would turn into a huge one in the unsigned casts below.
    if (bx < 0 || by < 0 || bz < 0) return;
    const SNavCollisionShape* object = nullptr;
    // Only a start whose brick carries a dynamic flag in the mask goes on; a mover standing clear
    // gets no exemptions.
    if (!(m_navMesh->GetDynamicBrickFlag(static_cast<u32>(bx), static_cast<u32>(by), static_cast<u32>(bz), par, object,
                                         table) &
          mask))
        return;
    unsigned short* entries[3];
    table->GetCollision(start, entries);
    for (unsigned short* e : entries) {
        if (!e) continue;
        // The first three lists are filtered by the category mask; shapes in the fourth are
        // considered whatever their category.
        for (u32 slot = 0; slot < 4; ++slot) {
            for (const SDNode* n = table->GetNodeAt(e[slot]); n; n = n->next) {
                const SNavCollisionShape* o = n->shape;
                if (!o || (slot < 3 && !(o->category & par.mask))) continue;
                // Positive when the move points away from the obstacle's centre. Start x 10,
                // obstacle x 0: a target at 20 gives 10 * 10 = 100 and is added, a target at 5
                // gives -5 * 10 = -50 and is not. A start exactly on the centre gives 0 and is not
                // added.
                i64 dot = (i64{target.x} - start.x) * (i64{start.x} - o->pos.x) +
                          (i64{target.y} - start.y) * (i64{start.y} - o->pos.y);
                if (withHeight) dot += (i64{target.z} - start.z) * (i64{start.z} - o->pos.z);
                if (dot <= 0) continue;
                const u32 used = par.listCount + par.addedCount;
                if (used >= SNAV_MAX_PAR_SHAPES) return;
                bool known = false;
                // The same shape can turn up in several lists; a second entry would only use up
                // room in the fixed-size array.
                for (u32 i = 0; i < used && !known; ++i) known = par.shapes[i] == o;
                if (!known) {
                    par.shapes[used] = o;
                    ++par.addedCount;
                }
            }
        }
    }
}

// Walks bricks from start toward target and returns 1 when the line check gets through, with the
// end point in out.hitPos. It returns 0 when blocked, when there is no mesh, or when the two
// points share the same horizontal position. Heights come from the walked bricks, not from the
// target.
i32 SNavigation::GetGroundNextPos(const SLogicVectorBase& start, const SLogicVectorBase& target, SDCollisionPar& par,
                                  i32 maxDist, SCollisionOutPar& out, u32 mask, u32 checkFlags) {
    Reset(out, start);
    if (!MeshReady()) return 0;
    i32 s[3], t[3], mn[3], mx[3];
    ToMesh(start, 0, true, s);
    ToMesh(target, 0, true, t);
    m_navMesh->GetMapBox(mn, mx);
    i32 cube = 16, B = 32;
    m_navMesh->GetCubeAndBrickSize(cube, B);
    const i32 sh = m_navMesh->GetParams()->brickShift > 0 ? m_navMesh->GetParams()->brickShift : 5;
    const i64 dx = i64{t[0]} - s[0], dz = i64{t[2]} - s[2];
    const i64 d2 = Sqrt64(dx * dx + dz * dz);
    if (d2 == 0) return 0;
    // Shortens the move along its own direction; a maxDist below 1 means no limit. For dx 300, dz
    // 400 and maxDist 100, d2 is 500 and the target lands at 60, 80 from the start.
    if (maxDist >= 1 && d2 > maxDist) {
        t[0] = Narrow(s[0] + dx * maxDist / d2);
        t[2] = Narrow(s[2] + dz * maxDist / d2);
    }
    if ((checkFlags & 2) && GetObstacleTable(par.tableId)) AddLeavingObstacles(start, target, par, mask, false);
    // One buffer per thread keeps about 12 KB off the stack. The next call on the same thread
    // overwrites it, so no pointer into it may outlive this call.
    static thread_local i32 records[kMaxWalk * 3];
    u32 steps = 0, type = 0;
    const u32 ok = m_navMesh->LineCheck2D(s[0], s[1], s[2], t[0], t[2], kMaxWalk, par, out, steps, type, records, mask,
                                          checkFlags, GetObstacleTable(par.tableId));
    const i64 half = B / 2;
    if (!ok) {
        // Blocked in the first brick or before it: stay exactly at the start rather than jump to a
        // brick centre.
        if (steps <= 1) {
            out.hitPos = start;
            return 0;
        }
        const i32* L = records + (steps - 1) * 3;
        // Stop at the centre of the last walked brick, then lean 10 units toward the next record.
        // With shift 5 and half 16, brick 5 has its centre at 176, and a next brick of 6 moves
        // that to 186, still inside 160 to 191.
        i64 x = i64{mn[0]} + (i64{L[0]} << sh) + half, z = i64{mn[2]} + (i64{L[2]} << sh) + half;
        // The record after the last counted step exists only if the buffer was not filled.
        if (steps < kMaxWalk) {
            const i32* N = records + steps * 3;
            if (N[0] != L[0]) x += 10 * (i64{N[0]} - L[0]);
            else z += 10 * (i64{N[2]} - L[2]);
        }
        // Back from mesh to logic axes: z is flipped against the map's far edge, and the height is
        // already relative to the map's floor, so mn[1] is not taken off.
        out.hitPos = SLogicVectorBase(Narrow(x - mn[0]), Narrow(i64{mx[2]} - z), Narrow((i64{L[1]} << sh) + half));
        return 0;
    }
    if (steps < 1) return 0;
    const i32* L = records + (steps - 1) * 3;
    const i64 g = (i64{L[1]} << sh) + half;
    const i64 ty = g + mn[1];
    // Now that the ground height at the end is known, measure the move again in three dimensions,
    // so that climbing also uses up maxDist.
    const i64 ex = i64{t[0]} - s[0], ey = ty - s[1], ez = i64{t[2]} - s[2];
    const i64 d3 = Sqrt64(ex * ex + ey * ey + ez * ez);
    const SLogicVectorBase reached(Narrow(i64{t[0]} - mn[0]), Narrow(i64{mx[2]} - t[2]), Narrow(g));
    // The end point stands if there is no limit, if the slope still fits it, or if the horizontal
    // move is under half a brick.
    if (maxDist < 1 || maxDist >= d3 || d3 == 0 || half > std::abs(ez) + std::abs(ex)) {
        out.hitPos = reached;
        return 1;
    }
    // Cuts the sloped move to maxDist. With 300 across, 400 up and maxDist 300, d3 is 500, so the
    // point is 180 across and 240 up.
    const i64 p[3] = {s[0] + ex * maxDist / d3, s[1] + ey * maxDist / d3, s[2] + ez * maxDist / d3};
    const i64 col[2] = {(p[0] - mn[0]) >> sh, (p[2] - mn[2]) >> sh};
    const i64 ph = (p[1] - mn[1]) >> sh;
    // Kept when no walked brick lies in the cut point's column.
    out.hitPos = reached;
    for (u32 i = 0; i < steps; ++i) {
        const i32* r = records + i * 3;
        if (r[0] != col[0] || r[2] != col[1]) continue;
        const i64 b = r[1];
        // The straight line may pass above or below the brick really walked, so the height is held
        // inside that brick, a quarter from the side nearer the line. For B 32 and b 3 (96 to
        // 127), a line above gives 120 and a line below gives 104.
        const i64 h = b == ph ? p[1] - mn[1] : b < ph ? b * B + B - B / 4 : b * B + B / 4;
        out.hitPos = SLogicVectorBase(Narrow(p[0] - mn[0]), Narrow(i64{mx[2]} - p[2]), Narrow(h));
        break;
    }
    return 1;
}

// Adds two optional steps to GetGroundNextPos: meshGuard checks the result against the polygons
// under the start, and sideStep retries a fully blocked move 30 degrees to either side. Equal
// start and target count as success.
i32 SNavigation::DetectGetGroundNextPos(const SLogicVectorBase& start, const SLogicVectorBase& target,
                                        SDCollisionPar& par, i32 maxDist, SCollisionOutPar& out, u32 mask,
                                        u32 checkFlags, u32 sideStep, u32 meshGuard) {
    if (start == target) {
        Reset(out, start);
        return 1;
    }
    u32 polys[2] = {0, 0};
    u32 polyCount = 0;
    i32 sm[3] = {0, 0, 0};
    if (meshGuard && MeshReady()) {
        ToMesh(start, 0, true, sm);
        polyCount = 2;
        m_navMesh->FindLowPoint3(sm, 0xFFFF, nullptr, polys, polyCount);
        // Keeps the loop in the guard within the two-element array. With no polygon found the
        // guard lets the result through unchanged.
        if (polyCount > 2) polyCount = 2;
    }
    // A wall of the polygons between the start and the reached point turns the move back.
    auto guard = [&](i32 r) {
        if (!polyCount) return r;
        i32 e[3], hit[3], normal[3];
        ToMesh(out.hitPos, 0, true, e);
        u32 walls = 0;
        for (u32 i = 0; i < polyCount; ++i) {
            u32 visited[16];
            walls += m_navMesh->Raycast(polys[i], sm, e, 0xFFFF, hit, normal, visited, 16) ? 1 : 0;
        }
        // One polygon with a clear ray is enough; the move is refused only if the rays from all
        // the found polygons hit a wall.
        if (walls < polyCount) return r;
        out.hitKind = SNAV_HIT_WALL;
        out.hitPos = start;
        return 0;
    };
    const i32 r = GetGroundNextPos(start, target, par, maxDist, out, mask, checkFlags);
    if (!sideStep) return guard(r);
    // Side steps are for a mover that did not move at all and has a recorded hit. Partial progress
    // is kept as it is, and height is ignored.
    const bool stayed = out.hitPos.x == start.x && out.hitPos.y == start.y;
    if (!stayed || out.hitKind == SNAV_HIT_NONE) return guard(r);
    const i64 dx = i64{target.x} - start.x, dy = i64{target.y} - start.y;
    // Turns the move by 30 degrees, with 173/200 for the cosine and 1/2 for the sine. A move of
    // (200, 0) becomes (173, 100) here and (173, -100) for the other side, so its length hardly
    // changes.
    const SLogicVectorBase plus(Narrow(start.x + dx * 173 / 200 - dy / 2), Narrow(start.y + dx / 2 + dy * 173 / 200),
                                target.z);
    const SLogicVectorBase minus(Narrow(start.x + dx * 173 / 200 + dy / 2), Narrow(start.y - dx / 2 + dy * 173 / 200),
                                 target.z);
    SCollisionOutPar a = out, b = out;
    const i32 ra = GetGroundNextPos(start, plus, par, maxDist, a, mask, checkFlags);
    const i32 rb = GetGroundNextPos(start, minus, par, maxDist, b, mask, checkFlags);
    auto far = [&](const SCollisionOutPar& o) {
        const i64 x = i64{o.hitPos.x} - start.x, y = i64{o.hitPos.y} - start.y;
        return x * x + y * y;
    };
    // The side that got farther wins with its own return value, even if it too was blocked on the
    // way; a tie goes to minus.
    if (far(a) > far(b)) {
        out = a;
        return guard(ra);
    }
    out = b;
    return guard(rb);
}

// Float front end of DetectGetGroundNextPos: works on truncated coordinates, uses z for both ends,
// and first moves a colliding start to a nearby free spot if one is found.
i32 SNavigation::GroundNextPosUnCheck(float sx, float sy, float z, float tx, float ty, SDCollisionPar& par, float& ox,
                                      float& oy, float& oz, u32 sideStep, u32 mask, u32 checkFlags) {
    SLogicVectorBase start(TruncF(sx), TruncF(sy), TruncF(z));
    const SLogicVectorBase target(TruncF(tx), TruncF(ty), TruncF(z));
    SLogicVectorBase nudged;
    if (FindNearNoneCollsion(start, nudged, par, mask, checkFlags)) start = nudged;
    if (start.x == target.x && start.y == target.y) {
        ox = tx;
        oy = ty;
        oz = z;
        return 1;
    }
    // The length comes from the caller's original floats, not from the nudged start, so a nudge
    // does not change how far the mover may go.
    const double ddx = static_cast<double>(sx) - tx, ddy = static_cast<double>(sy) - ty;
    const i32 maxDist = Narrow(static_cast<i64>(std::sqrt(ddx * ddx + ddy * ddy) + 0.5));
    SCollisionOutPar out;
    out.hitDetail = 0;
    out.normal = nullptr;
    const i32 r = DetectGetGroundNextPos(start, target, par, maxDist, out, mask, checkFlags, sideStep, 0);
    if (r) {
        // Puts back the fraction that truncation took from the target: tx 12.75 with a reached x
        // of 12 gives 12.75. A blocked move stays on whole units.
        ox = static_cast<float>(out.hitPos.x) + (tx - std::trunc(tx));
        oy = static_cast<float>(out.hitPos.y) + (ty - std::trunc(ty));
    } else {
        ox = static_cast<float>(out.hitPos.x);
        oy = static_cast<float>(out.hitPos.y);
    }
    oz = static_cast<float>(out.hitPos.z);
    return r;
}

// Runs the same walk as GetGroundNextPos but returns only the type the line check reports, whether
// or not it got through. Unlike there, height counts when choosing the obstacles to leave. No mesh
// or no horizontal distance gives 0.
u32 SNavigation::GetWalkCollisionType(const SLogicVectorBase& start, const SLogicVectorBase& target,
                                      SDCollisionPar& par, i32 maxDist, SCollisionOutPar& out, u32 mask,
                                      u32 checkFlags) {
    Reset(out, start);
    if (!MeshReady()) return 0;
    i32 s[3], t[3];
    ToMesh(start, 0, true, s);
    ToMesh(target, 0, true, t);
    const i64 dx = i64{t[0]} - s[0], dz = i64{t[2]} - s[2];
    const i64 d2 = Sqrt64(dx * dx + dz * dz);
    if (d2 == 0) return 0;
    if (maxDist > 0 && d2 > maxDist) {
        t[0] = Narrow(s[0] + dx * maxDist / d2);
        t[2] = Narrow(s[2] + dz * maxDist / d2);
    }
    if ((checkFlags & 2) && GetObstacleTable(par.tableId)) AddLeavingObstacles(start, target, par, mask, true);
    static thread_local i32 records[kMaxWalk * 3];
    u32 steps = 0, type = 0;
    m_navMesh->LineCheck2D(s[0], s[1], s[2], t[0], t[2], kMaxWalk, par, out, steps, type, records, mask, checkFlags,
                           GetObstacleTable(par.tableId));
    return type;
}

// Flies straight to the target and returns 1 if nothing stops the flight. Otherwise it returns 0
// with the place reached: the hit itself if setPos has bit 1, else the end of a slide along the
// axes allowed by bits 2, 4 and 8 (x, y, z).
i32 SNavigation::FlyTo(const SLogicVectorBase& start, const SLogicVectorBase& target, SDCollisionPar& par,
                       SCollisionOutPar& out, SNavCollisionSetPos setPos, u32 mask, u32 checkFlags) {
    Reset(out, start);
    if (!MeshReady()) return 0;
    i32 mn[3], mx[3];
    m_navMesh->GetMapBox(mn, mx);
    // Logic order: mesh z is the logic y extent and mesh y the height. Both ends are clamped to
    // this box before the flight.
    const i64 size[3] = {i64{mx[0]} - mn[0], i64{mx[2]} - mn[2], i64{mx[1]} - mn[1]};
    auto clampTo = [&](const SLogicVectorBase& p) {
        const i64 v[3] = {p.x, p.y, p.z};
        i32 r[3];
        for (int a = 0; a < 3; ++a) r[a] = Narrow(std::min<i64>(std::max<i64>(v[a], 0), size[a]));
        return SLogicVectorBase(r[0], r[1], r[2]);
    };
    const SLogicVectorBase s = clampTo(start);
    SLogicVectorBase t = clampTo(target);

    SDObstacleTable* table = (checkFlags & 2) ? GetObstacleTable(par.tableId) : nullptr;
    if (table) {
        i32 cube = 16, B = 32;
        m_navMesh->GetCubeAndBrickSize(cube, B);
        const i32 sh = m_navMesh->GetParams()->brickShift > 0 ? m_navMesh->GetParams()->brickShift : 5;
        // Whether the mover stands inside an obstacle is asked once, when a node first needs it.
        i32 inside = -1;
        auto standsInside = [&]() {
            if (inside < 0) {
                const i64 bx = i64{start.x} >> sh, by = (i64{start.z} + B) >> sh,
                          bz = (i64{mx[2]} - mn[2] - start.y) >> sh;
                const SNavCollisionShape* object = nullptr;
                inside = bx >= 0 && by >= 0 && bz >= 0 &&
                                 (m_navMesh->GetDynamicBrickFlag(static_cast<u32>(bx), static_cast<u32>(by),
                                                                 static_cast<u32>(bz), par, object, table) &
                                  mask)
                             ? 1
                             : 0;
            }
            return inside == 1;
        };
        unsigned short* entries[3];
        table->GetCollision(start, entries);
        for (unsigned short* e : entries) {
            if (!e) continue;
            for (u32 slot = 0; slot < 4; ++slot) {
                for (const SDNode* n = table->GetNodeAt(e[slot]); n; n = n->next) {
                    const SNavCollisionShape* o = n->shape;
                    if (!o || (slot < 3 && !(o->category & par.mask))) continue;
                    if (o->type == SSHAPE_CAPSULE && o->c == 0) {
                        // An upright body pushes a flight that would end against its top sideways off it.
                        const i64 top = i64{o->pos.z} + o->a + o->b;
                        const i64 ex = i64{t.x} - o->pos.x, ey = i64{t.y} - o->pos.y, ez = i64{t.z} - top;
                        // Beyond 2^30 on an axis nothing is near enough to push.
                        const bool near = std::abs(ex) < (i64{1} << 30) && std::abs(ey) < (i64{1} << 30) &&
                                          std::abs(ez) < (i64{1} << 30);
                        // The 2^30 bound keeps the sum of three squares inside 64 bits; a far
                        // target gets the largest distance and so fails the push test.
                        const i64 d3 = near ? Sqrt64(ex * ex + ey * ey + ez * ez) : INT64_MAX;
                        const i64 d2 = near ? Sqrt64(ex * ex + ey * ey) : 0;
                        // A target right on the body's axis has no sideways direction, and d2
                        // would divide by zero. Otherwise, with b 20 and a target level with the
                        // top and 10 off the axis, push is 40 - 10 = 30, which moves it out to 40.
                        if (d3 < 2 * i64{o->b} && d2 != 0) {
                            const i64 push = 2 * i64{o->b} - d3;
                            t.x = Narrow(t.x + ex * push / d2);
                            t.y = Narrow(t.y + ey * push / d2);
                            const i64 rim = i64{o->pos.z} + o->a;
                            // A flight that starts below the rim and would end at or above it is
                            // kept level instead of climbing over the body.
                            if (s.z < rim && rim <= t.z) t.z = s.z;
                            break;
                        }
                    }
                    // Same leaving test as in AddLeavingObstacles, but against the target as
                    // pushed so far. Each difference can need 33 bits, so the products can exceed
                    // 64.
                    const __int128 dot = static_cast<__int128>(i64{t.x} - s.x) * (i64{start.x} - o->pos.x) +
                                         static_cast<__int128>(i64{t.y} - s.y) * (i64{start.y} - o->pos.y) +
                                         static_cast<__int128>(i64{t.z} - s.z) * (i64{start.z} - o->pos.z);
                    if (dot <= 0 || !standsInside()) continue;
                    const u32 used = par.listCount + par.addedCount;
                    // A full list must not end the scan, because later bodies may still push the
                    // target.
                    if (used >= SNAV_MAX_PAR_SHAPES) continue;
                    bool known = false;
                    for (u32 i = 0; i < used && !known; ++i) known = par.shapes[i] == o;
                    if (!known) {
                        par.shapes[used] = o;
                        ++par.addedCount;
                    }
                }
            }
        }
    }

    SCollisionOutPar hit;
    hit.hitDetail = 0;
    hit.normal = nullptr;
    SLogicVectorBase* const normal = out.normal;
    if (!LogicLineCheck(s, t, par, hit, mask, checkFlags)) {
        SCollisionOutPar at;
        if (t.z < s.z && GetLogicPosType(t, par, at, mask, checkFlags) == 1) {
            // A descent whose end lies in solid ground lands there.
            out.hitKind = hit.hitKind;
            out.hitObject = hit.hitObject;
            out.hitPos = t;
            out.hitFace = 8;
            if (normal) *normal = SLogicVectorBase(0, 0, 65536);
            return 0;
        }
        out.hitKind = hit.hitKind;
        out.hitPos = hit.hitPos;
        out.hitFace = hit.hitFace;
        out.hitObject = hit.hitObject;
        out.hitDetail = hit.hitDetail;
        return 1;
    }
    SLogicVectorBase reached = hit.hitPos;
    if (!(setPos & 1)) {
        // Slide along the free axes from the hit toward the target.
        SLogicVectorBase p = hit.hitPos;
        // An axis is freed only if the hit face does not block it and setPos allows it. With
        // hitFace 2 and setPos 14, x stays at the hit while y and z take the target's values.
        if (!(hit.hitFace & 2) && (setPos & 2)) p.x = t.x;
        if (!(hit.hitFace & 4) && (setPos & 4)) p.y = t.y;
        if (!(hit.hitFace & 8) && (setPos & 8)) p.z = t.z;
        SCollisionOutPar o;
        o.hitDetail = 0;
        // After hitting a horizontal face the slide is a plain line check. After a wall it first
        // tries to walk along the ground, and falls back to the line check if that is blocked.
        if (hit.hitFace == 8) {
            LogicLineCheck(hit.hitPos, p, par, o, mask, checkFlags);
        } else if (!GetGroundNextPos(hit.hitPos, p, par, 0, o, mask, checkFlags)) {
            LogicLineCheck(hit.hitPos, p, par, o, mask, checkFlags);
        }
        reached = o.hitPos;
        // The slide may end at another height, since a ground walk takes its height from the
        // bricks. This last vertical leg heads for the target's height, up as well as down.
        if (reached.z != t.z) {
            const SLogicVectorBase down(reached.x, reached.y, t.z);
            LogicLineCheck(reached, down, par, o, mask, checkFlags);
            reached = o.hitPos;
        }
    }
    // The kind, face and object describe the first hit; only the position comes from the slide.
    out.hitKind = hit.hitKind;
    out.hitPos = reached;
    out.hitFace = hit.hitFace;
    out.hitObject = hit.hitObject;
    out.hitDetail = hit.hitDetail;
    // Normals have length 65536 and point along the positive axis whichever side was hit. A hit on
    // several faces at once, such as 6, gives a zero vector.
    if (normal) {
        *normal = hit.hitFace == 2   ? SLogicVectorBase(65536, 0, 0)
                  : hit.hitFace == 4 ? SLogicVectorBase(0, 65536, 0)
                  : hit.hitFace == 8 ? SLogicVectorBase(0, 0, 65536)
                                     : SLogicVectorBase(0, 0, 0);
    }
    return 0;
}

// Float front end of FlyTo, with the same truncation and start nudge as GroundNextPosUnCheck. On
// success the caller's own target floats are handed back, fractions included; otherwise the
// whole-unit position reached.
void SNavigation::FlyToUnCheck(float sx, float sy, float sz, float tx, float ty, float tz, SDCollisionPar& par,
                               float& ox, float& oy, float& oz, SNavCollisionSetPos setPos, u32 mask, u32 checkFlags) {
    SLogicVectorBase start(TruncF(sx), TruncF(sy), TruncF(sz));
    const SLogicVectorBase target(TruncF(tx), TruncF(ty), TruncF(tz));
    SLogicVectorBase nudged;
    if (FindNearNoneCollsion(start, nudged, par, mask, checkFlags)) start = nudged;
    SCollisionOutPar out;
    out.hitDetail = 0;
    out.normal = nullptr;
    if (FlyTo(start, target, par, out, setPos, mask, checkFlags)) {
        ox = tx;
        oy = ty;
        oz = tz;
        return;
    }
    ox = static_cast<float>(out.hitPos.x);
    oy = static_cast<float>(out.hitPos.y);
    oz = static_cast<float>(out.hitPos.z);
}
