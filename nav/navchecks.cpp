// Position, line and shape checks of the navigation: how it calls the mesh's brick primitives and brings the
// results back to logic units.
#include <algorithm>
#include <cmath>

#include "nav/navdcollision.h"
#include "nav/navigation_imp.h"
#include "nav/navlinecheck.h"
#include "nav/navobstacle.h"
#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"

namespace {

// Answers whether a point, line or shape meets the static map or dynamic shapes, by moving logic
// positions into the mesh's frame and reading its bricks there. The position searches share one
// brick test that tells a blocked body from mere ground, and the logic line checks share one trace
// that also turns the hit back. The checks that take float pointers skip this change of frame and
// expect mesh coordinates. In checkFlags, value 1 asks for static bricks and value 2 for dynamic
// ones. Without a ready mesh the checks that need it report nothing found.
i32 Clamp(i64 v, i32 lo, i32 hi) { return static_cast<i32>(std::min<i64>(std::max<i64>(v, lo), hi)); }

// Faces come back from the mesh in its own frame: height and depth trade places.
u32 LogicFace(u32 face) { return face == 4 ? 8 : face == 8 ? 4 : face; }

// Adds a half and cuts towards zero, so 2.5 gives 3 and -2.5 gives -2. NaN gives 0 and large
// values stop at the ends of the i32 range, because casting them directly would be undefined.
i32 RoundHalf(float v) {
    const double r = std::trunc(static_cast<double>(v) + 0.5);
    if (!(r == r)) return 0;
    return r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : static_cast<i32>(r);
}

}  // namespace

// Logic z becomes mesh height, and logic y is counted back from the far end of the depth. With mn
// all 0, mx[2] = 1000 and a lift of 32, (10, 200, 30) becomes (10, 62, 800). With clamp off, the
// result may lie outside the map box.
void SNavigation::ToMesh(const SLogicVectorBase& p, i32 lift, bool clamp, i32* out) const {
    i32 mn[3], mx[3];
    m_navMesh->GetMapBox(mn, mx);
    const i64 v[3] = {i64{p.x} + mn[0], i64{p.z} + lift + mn[1], i64{mx[2]} - p.y};
    for (int a = 0; a < 3; ++a)
        out[a] = clamp ? Clamp(v[a], mn[a], mx[a]) : Clamp(v[a], INT32_MIN, INT32_MAX);
}

// Returns 2 when the brick above the position is solid, 1 when only its own brick is, and 0 when
// both are open. Callers treat 2 alone as blocked, since 1 is the ground itself.
i32 SNavigation::GetLogicPosType(const SLogicVectorBase& pos, SDCollisionPar& par, SCollisionOutPar& out, u32 mask,
                                 u32 checkFlags) {
    out.hitPos = pos;
    out.hitFace = 0;
    out.hitKind = SNAV_HIT_NONE;
    out.hitObject = nullptr;
    if (!MeshReady() || !(checkFlags & 3)) return 0;
    i32 brickSize = 32, cube = 16;
    m_navMesh->GetCubeAndBrickSize(cube, brickSize);
    const i32 shift = m_navMesh->GetParams()->brickShift > 0 ? m_navMesh->GetParams()->brickShift : 5;
    i32 mn[3], mx[3];
    m_navMesh->GetMapBox(mn, mx);
    SDObstacleTable* table = GetObstacleTable(par.tableId);
    // The brick above (the mover's body), then the own brick; static before dynamic.
    const i64 mx0 = i64{pos.x} + mn[0], mz0 = i64{mx[2]} - pos.y;
    const i32 sx = Clamp(mx0, mn[0], mx[0]), sz = Clamp(mz0, mn[2], mx[2]);
    // Brick indices count from the map's corner, so mn[0] cancels out for x, while the mirrored
    // depth needs both ends of the box.
    const i64 bx = i64{pos.x} >> shift, bz = (i64{mx[2]} - mn[2] - pos.y) >> shift;
    // The upper brick goes first so that 2 wins when both are solid. With bricks of 32 and pos.z =
    // 40, the dynamic test reads brick 72 >> 5 = 2 and then 40 >> 5 = 1.
    for (i32 above = 1; above >= 0; --above) {
        const i32 result = above ? 2 : 1;
        const i64 lift = above ? brickSize : 0;
        // The static lookup uses clamped coordinates, so a position outside the map reads the
        // border brick; the dynamic one below skips negative indices instead.
        if ((checkFlags & 1) &&
            (m_navMesh->GetCollionFlag(sx, Clamp(i64{pos.z} + lift + mn[1], mn[1], mx[1]), sz) & mask)) {
            out.hitKind = SNAV_HIT_STATIC;
            return result;
        }
        if (checkFlags & 2) {
            const i64 by = (i64{pos.z} + lift) >> shift;
            const SNavCollisionShape* object = nullptr;
            if (bx >= 0 && by >= 0 && bz >= 0 &&
                (m_navMesh->GetDynamicBrickFlag(static_cast<u32>(bx), static_cast<u32>(by), static_cast<u32>(bz), par,
                                                object, table) &
                 mask)) {
                out.hitKind = SNAV_HIT_DYNAMIC;
                out.hitObject = object;
                return result;
            }
        }
    }
    return 0;
}

// Accepts the position itself or the first open one among offsets of -2, 0 and 2 on each axis,
// which helps when it lies just across a brick edge. The first match in loop order wins, not the
// nearest. On false, out is not written.
bool SNavigation::FindNearNoneCollsion(const SLogicVectorBase& pos, SLogicVectorBase& out, SDCollisionPar& par,
                                       u32 mask, u32 checkFlags) {
    SCollisionOutPar o;
    if (GetLogicPosType(pos, par, o, mask, checkFlags) != 2) {
        out = pos;
        return true;
    }
    for (i32 dx = -2; dx <= 2; dx += 2)
        for (i32 dy = -2; dy <= 2; dy += 2)
            for (i32 dz = -2; dz <= 2; dz += 2) {
                const SLogicVectorBase p(pos.x + dx, pos.y + dy, pos.z + dz);
                if (GetLogicPosType(p, par, o, mask, checkFlags) != 2) {
                    out = p;
                    return true;
                }
            }
    return false;
}

// Drops a vertical line from one brick above z to the bottom of the map and takes the hit as
// ground. Only groundZ is brought to logic units; out keeps the hit in mesh coordinates. groundZ
// is also set when ground was found but the body there is blocked, which returns 0.
i32 SNavigation::TestPos(i32 x, i32 y, SDCollisionPar& par, SCollisionOutPar& out, i32& groundZ, i32 z, u32 mask,
                         u32 checkFlags) {
    if (!MeshReady()) return 0;
    i32 cube = 16, brick = 32;
    m_navMesh->GetCubeAndBrickSize(cube, brick);
    i32 mn[3], mx[3];
    m_navMesh->GetMapBox(mn, mx);
    i32 s[3] = {Clamp(i64{x} + mn[0], INT32_MIN, INT32_MAX),
                Clamp(std::min<i64>(i64{mn[1]} + brick + z, mx[1]), INT32_MIN, INT32_MAX),
                Clamp(i64{mx[2]} - y, INT32_MIN, INT32_MAX)};
    const i32 e[3] = {s[0], mn[1], s[2]};
    SDObstacleTable* table = GetObstacleTable(par.tableId);
    out.hitKind = SNAV_HIT_NONE;
    u32 hit = 0;
    if (checkFlags & 2) {
        hit = m_navMesh->LineCheck(s, e, par, out, mask, checkFlags, table);
    } else {
        i32 h[3] = {0, 0, 0};
        if (!m_navMesh->LineCheckFast(s, e, 3, 1, h)) return 0;
        // The quick check finds roughly where the ground is, so the exact one can start at most 16
        // bricks above it, 512 units for bricks of 32. The start is only ever lowered.
        s[1] = Clamp(std::min<i64>(s[1], i64{h[1]} + 16 * i64{brick}), INT32_MIN, INT32_MAX);
        hit = m_navMesh->LineCheck(s, e, par, out, mask, checkFlags & ~2u, nullptr);
    }
    if (!hit) return 0;
    // Takes off the brick added to the start: with mn[1] = 0 and bricks of 32, a hit at 96 gives
    // 64.
    groundZ = static_cast<i32>(i64{out.hitPos.y} - brick - mn[1]);
    // A separate result keeps this last test from overwriting the ground hit in out.
    SCollisionOutPar o;
    return GetLogicPosType(SLogicVectorBase(x, y, groundZ), par, o, mask, checkFlags) != 2 ? 1 : 0;
}

// Both ends get the same lift, and the hit loses it again, so callers see heights on their own
// scale. A miss, or a mesh that is not ready, reports the end point as the position.
i32 SNavigation::TraceLine(const SLogicVectorBase& from, const SLogicVectorBase& to, SDCollisionPar& par,
                           SCollisionOutPar& out, u32 mask, u32 checkFlags, i32 lift, bool clamp) {
    if (MeshReady()) {
        i32 a[3], b[3], mn[3], mx[3];
        ToMesh(from, lift, clamp, a);
        ToMesh(to, lift, clamp, b);
        m_navMesh->GetMapBox(mn, mx);
        if (m_navMesh->LineCheck(a, b, par, out, mask, checkFlags, GetObstacleTable(par.tableId))) {
            const SLogicVectorBase h = out.hitPos;
            // The inverse of ToMesh: with mx[2] = 1000, a mesh depth of 800 becomes y = 200, and
            // with mn[1] = 0 and a lift of 32, a mesh height of 62 becomes z = 30.
            out.hitPos = SLogicVectorBase(Clamp(i64{h.x} - mn[0], INT32_MIN, INT32_MAX),
                                          Clamp(i64{mx[2]} - h.z, INT32_MIN, INT32_MAX),
                                          Clamp(i64{h.y} - mn[1] - lift, INT32_MIN, INT32_MAX));
            out.hitFace = LogicFace(out.hitFace);
            return 1;
        }
    }
    out.hitKind = SNAV_HIT_NONE;
    out.hitPos = to;
    out.hitFace = 0;
    out.hitObject = nullptr;
    return 0;
}

// Traces at the given height with both ends held inside the map box. An end outside is moved on
// each axis by itself, which can change the line's direction.
i32 SNavigation::LineCheck(const SLogicVectorBase& from, const SLogicVectorBase& to, SDCollisionPar& par,
                           SCollisionOutPar& out, u32 mask, u32 checkFlags) {
    return TraceLine(from, to, par, out, mask, checkFlags, 0, true);
}

// Traces one brick higher, at the level where GetLogicPosType looks for the body, so the ground
// underfoot does not block the line. Ends outside the map are kept, and so is the direction.
i32 SNavigation::LogicLineCheck(const SLogicVectorBase& from, const SLogicVectorBase& to, SDCollisionPar& par,
                                SCollisionOutPar& out, u32 mask, u32 checkFlags) {
    i32 cube = 16, brick = 32;
    GetCubeAndBrickSize(cube, brick);
    return TraceLine(from, to, par, out, mask, checkFlags, brick, false);
}

// Climbs brick by brick to the top of the map and returns the first height where the body is not
// blocked. (0, 0, 0) means failure and cannot be told from a real result at the origin.
SLogicVectorBase SNavigation::FindValidPos(const SLogicVectorBase& pos, SDCollisionPar& par, u32 mask,
                                           u32 checkFlags) {
    if (!MeshReady()) return SLogicVectorBase(0, 0, 0);
    i32 cube = 16, brick = 32, mn[3], mx[3];
    m_navMesh->GetCubeAndBrickSize(cube, brick);
    m_navMesh->GetMapBox(mn, mx);
    const i64 top = i64{mx[1]} - mn[1];
    SCollisionOutPar o;
    for (i64 z = pos.z; z < top; z += brick) {
        const SLogicVectorBase p(pos.x, pos.y, static_cast<i32>(z));
        if (GetLogicPosType(p, par, o, mask, checkFlags) != 2) return p;
    }
    return SLogicVectorBase(0, 0, 0);
}

// Normals use 65536 for 1.0. The triangle under the ray gives the exact one; failing that, the
// face hit on the way to pos + dir gives an axis, and failing that, dir comes back unscaled.
SLogicVectorBase SNavigation::GetMapNormal(SDCollisionPar& par, const SLogicVectorBase& dir,
                                           const SLogicVectorBase& pos) {
    if (MeshReady()) {
        float d[3] = {static_cast<float>(dir.x), static_cast<float>(dir.z), -static_cast<float>(dir.y)};
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (len > 0) {
            for (float& c : d) c /= len;
            i32 p[3];
            ToMesh(pos, 0, false, p);
            float n[3];
            // The axes are swapped back here, so a mesh normal of (0, 1, 0) becomes (0, 0, 65536),
            // straight up.
            if (m_navMesh->GetTrangelNormal(p, d, n))
                return SLogicVectorBase(static_cast<i32>(65536.0f * n[0]), static_cast<i32>(-65536.0f * n[2]),
                                        static_cast<i32>(65536.0f * n[1]));
        }
    }
    SCollisionOutPar hit;
    const SLogicVectorBase end(pos.x + dir.x, pos.y + dir.y, pos.z + dir.z);
    if (LogicLineCheck(pos, end, par, hit, 3, 3)) {
        // The trace has already turned the face into the logic frame, so 8 is the vertical one.
        // The sign is positive whichever side was hit.
        if (hit.hitFace == 2) return SLogicVectorBase(65536, 0, 0);
        if (hit.hitFace == 4) return SLogicVectorBase(0, 65536, 0);
        if (hit.hitFace == 8) return SLogicVectorBase(0, 0, 65536);
    }
    return dir;
}

// Reduces a shape to a centre and a radius. Returns 0 for other types or an unknown model and then
// writes neither.
i32 SNavigation::GetDCollisionBox(SNavCollisionShape& shape, SLogicVectorBase& centre, i32& radius) {
    switch (shape.type) {
        case SSHAPE_DCOLLISION: {
            const SDCollision* m = SNMNavMesh::GetDCollision(static_cast<u32>(shape.a));
            if (!m) return 0;
            i64 sum = 0;
            for (int a = 0; a < 3; ++a) sum += i64{m->boundMax[a]} - m->boundMin[a];
            centre = shape.pos;
            // The mean half extent: sides of 60, 120 and 180 give 360 / 6 = 60, so the longest
            // side reaches beyond the radius.
            radius = static_cast<i32>(sum / 6);
            return 1;
        }
        case SSHAPE_SPHERE:
            centre = shape.pos;
            radius = shape.a;
            return 1;
        case SSHAPE_BOX:
            centre = shape.pos;
            radius = std::max({shape.a, shape.b, shape.c});
            return 1;
        case 4:
        case 5:
            // Here pos is the low end, so the centre lies half of a higher. With a = 180 and b =
            // 30 the centre is 90 up and the radius 120.
            centre = SLogicVectorBase(shape.pos.x, shape.pos.y, shape.pos.z + shape.a / 2);
            radius = shape.a / 2 + shape.b;
            return 1;
        default:
            return 0;
    }
}

// Takes mesh coordinates, which are only rounded and held inside the map box.
i32 SNavigation::LineCheckFast(const float* from, const float* to, SNavSceneCheckFlag flags) {
    if (!MeshReady() || !from || !to) return 0;
    i32 mn[3], mx[3], a[3], b[3];
    m_navMesh->GetMapBox(mn, mx);
    for (int k = 0; k < 3; ++k) {
        a[k] = Clamp(RoundHalf(from[k]), mn[k], mx[k]);
        b[k] = Clamp(RoundHalf(to[k]), mn[k], mx[k]);
    }
    return static_cast<i32>(m_navMesh->LineCheckFast(a, b, flags, 0, nullptr));
}

i32 SNavigation::LineCheckNode(const float* from, const float* to, SLineCheckNodeRes* results, u32& count,
                               SNavSceneCheckFlag flags) {
    if (!MeshReady() || !from || !to) {
        // Zeroed so the caller does not read old results after an early return.
        count = 0;
        return 0;
    }
    i32 mn[3], mx[3], a[3], b[3];
    m_navMesh->GetMapBox(mn, mx);
    for (int k = 0; k < 3; ++k) {
        a[k] = Clamp(RoundHalf(from[k]), mn[k], mx[k]);
        b[k] = Clamp(RoundHalf(to[k]), mn[k], mx[k]);
    }
    return static_cast<i32>(m_navMesh->LineCheckNode(a, b, results, count, flags));
}

// The rounded copy goes along with the exact floats, and neither is clamped to the map. Positions
// are in the mesh's frame.
i32 SNavigation::GetGroundAccuratePos(const float* pos, float* out, float range) {
    if (!MeshReady() || !pos || !out) return 0;
    const i32 p[3] = {RoundHalf(pos[0]), RoundHalf(pos[1]), RoundHalf(pos[2])};
    return m_navMesh->GetBrickAccurateHight(p, pos, out, range);
}

// Lifted by one brick, so the test is made at the body and not in the ground.
i32 SNavigation::IsObstruct(const SLogicVectorBase& pos) {
    if (!MeshReady()) return 0;
    i32 cube = 16, brick = 32, p[3];
    m_navMesh->GetCubeAndBrickSize(cube, brick);
    ToMesh(pos, brick, false, p);
    return static_cast<i32>(m_navMesh->IsObstruct(p));
}

i32 SNavigation::IsObstruct(const SLogicVectorBase& from, const SLogicVectorBase& to) {
    if (!MeshReady()) return 0;
    i32 cube = 16, brick = 32, a[3], b[3];
    m_navMesh->GetCubeAndBrickSize(cube, brick);
    ToMesh(from, brick, false, a);
    ToMesh(to, brick, false, b);
    return static_cast<i32>(m_navMesh->IsObstruct(a, b));
}

// Scans down from the model's height above pos and returns the first point whose brick above
// touches the model, or pos when none does. It moves m_probeShape as it goes, so two calls on one
// object must not overlap.
SLogicVectorBase SNavigation::FindNoCollisionPos(const SLogicVectorBase& pos, SNavCollisionShape& shape) {
    if (!MeshReady() || shape.type != SSHAPE_DCOLLISION) return pos;
    const SDCollision* m = SNMNavMesh::GetDCollision(static_cast<u32>(shape.a));
    if (!m) return pos;
    // A tall model is scanned over 3000 units at most; a height of 0 or less skips the scan.
    const i32 h = std::min<i64>(i64{m->boundMax[1]} - m->boundMin[1], 3000) > 0
                      ? static_cast<i32>(std::min<i64>(i64{m->boundMax[1]} - m->boundMin[1], 3000))
                      : 0;
    i32 cube = 16, brick = 32;
    m_navMesh->GetCubeAndBrickSize(cube, brick);
    const i32 shift = m_navMesh->GetParams()->brickShift > 0 ? m_navMesh->GetParams()->brickShift : 5;
    i32 mn[3], mx[3];
    m_navMesh->GetMapBox(mn, mx);
    SDCollisionPar par;
    par.selfShape = &m_probeShape;
    par.mask = 0xFFFFFFFF;
    par.tableId = -1;
    // The model is the only shape in the list, and no obstacle table is passed, so nothing else is
    // offered for the test.
    par.shapes[0] = &shape;
    par.listCount = 1;
    for (i32 down = 0; down < h; down += brick) {
        // par holds a pointer to this shape, so moving it here is what moves the tested body. With
        // h = 100 and bricks of 32, the heights are pos.z + 100, 68, 36 and 4.
        m_probeShape.pos = SLogicVectorBase(pos.x, pos.y, pos.z + h - down);
        const SLogicVectorBase& p = m_probeShape.pos;
        const i64 bx = i64{p.x} >> shift, by = (i64{p.z} + brick) >> shift, bz = (i64{mx[2]} - mn[2] - p.y) >> shift;
        if (bx < 0 || by < 0 || bz < 0) continue;
        const SNavCollisionShape* object = nullptr;
        if (m_navMesh->GetDynamicBrickFlag(static_cast<u32>(bx), static_cast<u32>(by), static_cast<u32>(bz), par,
                                           object, nullptr))
            return p;
    }
    return pos;
}

// Writes one result per listed shape, so results needs room for listCount entries, up to
// SNAV_MAX_PAR_SHAPES. A plain shape that meets gives 1; a model gives the combined flags of the
// layers that meet. Null entries and unknown models give 0.
i32 SNavigation::ShapeCheckShape(const SNavBaseShape& shape, SDCollisionPar& par, SCollisionShapeOutPar& out, u32 mode,
                                 u32, u32) {
    if (!out.results || par.listCount == 0) return 0;
    const u32 listed = std::min(par.listCount, SNAV_MAX_PAR_SHAPES);
    const SLogicMath& math = G_NavIntMath;
    i32 hit = 0;
    for (u32 i = 0; i < listed; ++i) {
        u32& result = out.results[i];
        result = 0;
        const SNavCollisionShape* other = par.shapes[i];
        if (!other) continue;
        if (other->type != SSHAPE_DCOLLISION) {
            if (math.ShapeIntersetShape(shape, *other)) {
                result = 1;
                hit = 1;
            }
            continue;
        }
        const SDCollision* m = SNMNavMesh::GetDCollision(static_cast<u32>(other->a));
        if (!m) continue;
        const u32 full = m->count[0] * m->count[1] * m->count[2];
        for (u32 L = 0; L < m->layerCount && L < 32; ++L) {
            const std::vector<SCompressDCol>& bricks = m->layerCells[L];
            const u32 flag = m->layerFlags[L];
            // Layers with few bricks or with gaps are tested brick by brick. A completely filled
            // layer of 301 bricks or more takes a coarser test: 10 x 10 x 10 with all 1000 bricks
            // does, with 999 it does not.
            if (bricks.size() < 301 || bricks.size() < full) {
                // Brick by brick: a brick inside the shape counts when the scene does not wall it off.
                for (const SCompressDCol& b : bricks) {
                    const i64 half = m->brickSize / 2;
                    // Centre of the brick in the model's frame: with bricks of 32, a lower bound
                    // of -64 and index 1, this is 16 - 64 + 32 = -16.
                    const i64 lx = half + m->boundMin[0] + i64{b.i0} * m->brickSize;
                    const i64 ly = half + m->boundMin[1] + i64{b.i1} * m->brickSize;
                    const i64 lz = half + m->boundMin[2] + i64{b.i2} * m->brickSize;
                    i32 wx = 0, wy = 0, wz = 0;
                    // The model keeps height second, so its axes are reordered and the depth
                    // negated for the logic frame before turning.
                    math.TransDeltaLocalToWorld(Clamp(lx, INT32_MIN, INT32_MAX), Clamp(-lz, INT32_MIN, INT32_MAX),
                                                Clamp(ly, INT32_MIN, INT32_MAX), other->angle + 16384, other->angle2,
                                                other->angle3, wx, wy, wz);
                    const SLogicVectorBase p(Clamp(i64{other->pos.x} + wx, INT32_MIN, INT32_MAX),
                                             Clamp(i64{other->pos.y} + wy, INT32_MIN, INT32_MAX),
                                             Clamp(i64{other->pos.z} + wz, INT32_MIN, INT32_MAX));
                    if (!math.PointIntersetShape(p, shape)) continue;
                    SDCollisionPar scene;
                    scene.tableId = -1;
                    SCollisionOutPar o;
                    // The line runs level from the shape's own x and y to the brick, against
                    // static bricks only, so a wall between them rules the brick out.
                    if (LineCheck(SLogicVectorBase(shape.pos.x, shape.pos.y, p.z), p, scene, o, 3, 1)) continue;
                    if (mode != 0) {
                        // Any other mode than 0 adds a vertical line at the brick's x and y, from
                        // the shape's top for mode 2 and from its base otherwise. A floor or
                        // ceiling in between also rules the brick out.
                        const i64 from = mode == 2 ? i64{shape.pos.z} + shape.GetShapeHeight() : shape.pos.z;
                        const SLogicVectorBase q(p.x, p.y, Clamp(from, INT32_MIN, INT32_MAX));
                        if (LineCheck(q, p, scene, o, 3, 1)) continue;
                    }
                    result |= flag;
                    hit = 1;
                    // One brick is enough to set the layer's flag.
                    break;
                }
            } else if (shape.type == SSHAPE_BOX) {
                // A solid model box against a box: the box grown by the model's mean half extent, sampled up
                // the model's axis.
                i64 sum = 0;
                for (int a = 0; a < 3; ++a) sum += i64{m->boundMax[a]} - m->boundMin[a];
                const i32 grow = static_cast<i32>(sum / 6);
                SNavBaseShape grown = shape;
                grown.a = Clamp(i64{grown.a} + grow, INT32_MIN, INT32_MAX);
                grown.b = Clamp(i64{grown.b} + grow, INT32_MIN, INT32_MAX);
                grown.c = Clamp(i64{grown.c} + grow, INT32_MIN, INT32_MAX);
                const i32 height = std::min(other->GetShapeHeight(), 1000);
                // Both ends are included: a height of 100 samples 0, 32, 64 and 96, and a height
                // of 0 still tests the base.
                for (i32 h = 0; h <= height; h += 32) {
                    const SLogicVectorBase p(other->pos.x, other->pos.y, Clamp(i64{other->pos.z} + h, INT32_MIN, INT32_MAX));
                    if (math.PointIntersetShape(p, grown)) {
                        result |= flag;
                        hit = 1;
                        break;
                    }
                }
            } else {
                SLogicVectorBase amin, amax, bmin, bmax;
                shape.GetShapeBox(amin, amax);
                other->GetShapeBox(bmin, bmax);
                // Only the enclosing boxes are compared, and touching counts, so shapes that
                // merely come close at a corner can be reported.
                if (amin.x <= bmax.x && bmin.x <= amax.x && amin.y <= bmax.y && bmin.y <= amax.y && amin.z <= bmax.z &&
                    bmin.z <= amax.z) {
                    result |= flag;
                    hit = 1;
                }
            }
        }
    }
    return hit;
}
