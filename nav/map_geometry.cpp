/*
 * Answers position, movement, line and path questions for one map instance by forwarding them to a
 * shared navigation object together with the instance's own obstacle table. Init obtains both
 * through the process-wide hooks, so SSetNavWorldHooks has to come first; Unit, or the Release
 * that brings the count to zero, gives the table back. Barriers enter and leave that table through
 * AttachBarrier and DettachBarrier. Most queries pack the caller's barrier and filter into an
 * SQuery, call the navigation and copy the wanted results out. Without a navigation each query
 * returns a fixed fallback instead of failing.
 */
#include "nav/map_geometry.h"

#include "platform/logic_math.h"

// Raised by AttachBarrier and lowered by DettachBarrier in whichever geometry they run; relaxed
// order is enough there because no other data is published through the count.
std::atomic<i32> g_GeoRegistry{0};

namespace {

std::atomic<const SNavWorldHooks*> g_hooks{nullptr};

// The collision parameter of a query: the caller's barrier or a point at the start, the caller's filter, the
// instance's table, and the barrier's excepted obstacle.
struct SQuery {
    SNavCollisionShape point;
    SDCollisionPar par;
    SCollisionOutPar out;

    SQuery(const SLogicVectorBase& at, SLogicBarrier* barrier, u32 filter, u32 table, SLogicVectorBase* extra) {
        point.pos = at;
        // Without a barrier, par points at this object's own point member. A copied SQuery would
        // still refer to the original, so build it in place and keep it alive until the navigation
        // call returns.
        par.selfShape = barrier ? static_cast<SNavCollisionShape*>(barrier) : &point;
        par.mask = filter;
        par.tableId = static_cast<i32>(table);
        // The excepted obstacle is copied into the query here, so clearing colExcepter after the
        // navigation call does not disturb the query itself.
        if (barrier && barrier->colExcepter) {
            par.shapes[0] = barrier->colExcepter;
            par.listCount = 1;
        }
        out.normal = extra;
    }
};

// A null pointer means the caller does not want that result.
void WriteOut(i32* o, i32 v) {
    if (o) *o = v;
}
void WriteOut(float* o, float v) {
    if (o) *o = v;
}

}  // namespace

// Release here pairs with acquire in the getter: a thread that sees the pointer also sees what was
// written to the hooks before this call. Only the pointer is stored, so the hooks must stay alive
// while they are set.
void SSetNavWorldHooks(const SNavWorldHooks* hooks) { g_hooks.store(hooks, std::memory_order_release); }
const SNavWorldHooks* SGetNavWorldHooks() { return g_hooks.load(std::memory_order_acquire); }

i32 SMapGeometry::AddRef() { return static_cast<i32>(++m_ref); }

i32 SMapGeometry::Release() {
    // The count never drops below zero, but a Release at zero still runs Unit. Calling it straight
    // after Init, with no AddRef between, therefore tears the geometry down.
    if (m_ref > 0) --m_ref;
    if (m_ref == 0) Unit();
    return static_cast<i32>(m_ref);
}

i32 SMapGeometry::GetRef() { return static_cast<i32>(m_ref); }

i32 SMapGeometry::Init(u32 templateId) {
    const SNavWorldHooks* h = SGetNavWorldHooks();
    SNavMapTemplateRow row;
    // Template ids start at 1 while the hook takes a row index from 0, so template 7 reads row 6
    // and id 0 is refused.
    if (!h || !h->templateRow || templateId < 1 || !h->templateRow(static_cast<i32>(templateId - 1), row)) return 0;
    // Rounds up to whole cells of 3200: a width of 3200 gives 1, 3201 gives 2 and 6500 gives 3. A
    // width or height of 0 gives 0 and is refused below.
    const i32 across = (row.width + 3199) / 3200, down = (row.height + 3199) / 3200;
    if (across < 1 || down < 1) return 0;
    m_cellsAcross = across;
    m_cellsDown = down;
    // Init takes no reference for its caller; each user calls AddRef, and the last Release then
    // frees the table.
    m_ref = 0;
    SNavGeometrySet* set = h->currentSet ? h->currentSet() : nullptr;
    INavigation* nav = set ? set->GetGeometry(templateId) : nullptr;
    if (!nav) return 0;
    SLogicVectorBase extent;
    extent.x = row.width;
    extent.y = row.height;
    const u32 table = nav->CreateObstacleTable(extent);
    if (table == 0xFFFFFFFF) return 0;
    // Stored only once the table exists, so a first Init that fails leaves m_nav unset and the
    // queries keep to their fallbacks.
    m_nav = nav;
    m_tableId = table;
    m_templateId = templateId;
    return 1;
}

void SMapGeometry::Unit() {
    if (m_nav) {
        // The table goes back to the navigation that created it, so this must come before m_nav is
        // cleared. A second Unit skips the block and only resets the count.
        if (m_tableId != 0xFFFFFFFF) m_nav->RecycleObstacleTable(m_tableId);
        m_templateId = 0;
        m_tableId = 0xFFFFFFFF;
        m_nav = nullptr;
    }
    m_ref = 0;
}

u32 SMapGeometry::DynamicAve() const {
    const SNavWorldHooks* h = SGetNavWorldHooks();
    SNavMapTemplateRow row;
    // The row is looked up again on each call, using the same id-minus-one index as Init. After
    // Unit the id is 0, so the answer is 0.
    if (!h || !h->templateRow || m_templateId < 1 || !h->templateRow(static_cast<i32>(m_templateId - 1), row)) return 0;
    return (row.flags & 0x2000) ? 0 : 1;
}

// A row with bit 0x2000 gives 1, one without it gives 3. The line trace, walk precheck, path and
// jump queries pass a constant 3 instead, so the row's bit does not affect them.
u32 SMapGeometry::GetDynamicFlag() const { return DynamicAve() ? 3 : 1; }

// --- Barriers ---

i32 SMapGeometry::AttachBarrier(SLogicBarrier* barrier) {
    if (!barrier || !m_nav || m_tableId == 0xFFFFFFFF) return 0;
    g_GeoRegistry.fetch_add(1, std::memory_order_relaxed);
    m_nav->AddObstacleShape(m_tableId, barrier);
    barrier->attached = 1;
    return 1;
}

void SMapGeometry::DettachBarrier(SLogicBarrier* barrier) {
    if (!barrier || !m_nav || m_tableId == 0xFFFFFFFF) return;
    // The count and the flag change whatever attached held before, so call this once for each
    // successful AttachBarrier and on the same geometry.
    g_GeoRegistry.fetch_sub(1, std::memory_order_relaxed);
    m_nav->RemoveObstacleShape(barrier);
    barrier->attached = 0;
}

void SMapGeometry::RmvBarrier(SLogicBarrier* barrier) { DettachBarrier(barrier); }

void SMapGeometry::UpdateBarrier(SLogicBarrier* barrier) {
    // A barrier that is not attached is ignored, so its owner may change the shape freely before
    // attaching it. Afterwards a change has to be reported here.
    if (barrier && barrier->attached && m_nav && m_tableId != 0xFFFFFFFF) m_nav->UpdateObstacleShape(barrier);
}

i32 SMapGeometry::FindBarrierIn(const std::set<const SLogicBarrier*>& set, const SLogicBarrier* barrier) {
    // The sets compare addresses, not contents: two barriers with equal shapes are different
    // entries, and adding the same one twice keeps one.
    return set.count(barrier) ? 1 : 0;
}
void SMapGeometry::AddBarrierIn(std::set<const SLogicBarrier*>& set, const SLogicBarrier* barrier) {
    set.insert(barrier);
}
void SMapGeometry::RmvBarrierIn(std::set<const SLogicBarrier*>& set, const SLogicBarrier* barrier) {
    set.erase(barrier);
}

// --- Positions and moves ---

i32 SMapGeometry::TestPos(i32 x, i32 y, i32& z, i32 zStart, SLogicBarrier* barrier, u32 filter,
                          const SNavCollisionShape** hit, u32 mask) {
    // Cleared before the early return, so the caller never reads a stale pointer. It is set below
    // only when the navigation reports a dynamic hit.
    if (hit) *hit = nullptr;
    if (!m_nav) return 0;
    SQuery q({x, y, zStart}, barrier, filter, m_tableId, nullptr);
    // Starts at zStart, so z receives zStart if the navigation leaves the height alone. Without a
    // navigation z is not written at all.
    i32 height = zStart;
    const i32 r = m_nav->TestPos(x, y, q.par, q.out, height, zStart, mask, GetDynamicFlag());
    z = height;
    if (hit && q.out.hitKind == SNAV_HIT_DYNAMIC) *hit = q.out.hitObject;
    return r;
}

i32 SMapGeometry::CheckPosBarrier(const SLogicVectorBase& pos, i32* z, SLogicBarrier* barrier, u32 filter,
                                  const SNavCollisionShape** hit, u32 mask) {
    i32 height = -1;
    if (!m_nav) {
        WriteOut(z, -1);
        if (hit) *hit = nullptr;
        return 1;
    }
    const i32 r = TestPos(pos.x, pos.y, height, pos.z, barrier, filter, hit, mask);
    WriteOut(z, height);
    // The sense is reversed against TestPos: 1 means TestPos returned 0. Having no navigation also
    // counts as 1, with a height of -1.
    return r == 0 ? 1 : 0;
}

i32 SMapGeometry::GetLogicPosType(const SLogicVectorBase& pos, SLogicBarrier* barrier, u32 filter,
                                  const SNavCollisionShape** hit, u32 mask) {
    if (hit) *hit = nullptr;
    if (!m_nav) return 2;
    SQuery q(pos, barrier, filter, m_tableId, nullptr);
    const i32 r = m_nav->GetLogicPosType(pos, q.par, q.out, mask, GetDynamicFlag());
    if (hit && q.out.hitKind == SNAV_HIT_DYNAMIC) *hit = q.out.hitObject;
    return r;
}

i32 SMapGeometry::LineTrace(const SLogicVectorBase& from, const SLogicVectorBase& to, u32 mask,
                            SLogicVectorBase* hitPos, u32* hitFlags, u32* hitType, u32* hitBrickFlag) {
    if (!m_nav) return 1;
    // The table id is the "no table" value, so this instance's barriers are not handed to the
    // trace.
    SQuery q(from, nullptr, 0xFFFFFFFF, 0xFFFFFFFF, nullptr);
    // A result of 1 means nothing was hit and 0 means a hit. The outputs are written only on a
    // hit, so callers must not read them after a 1.
    if (!m_nav->LineCheck(from, to, q.par, q.out, mask, 3)) return 1;
    if (hitPos) *hitPos = q.out.hitPos;
    if (hitFlags) *hitFlags = q.out.hitFace;
    if (hitType) *hitType = q.out.hitKind;
    if (hitBrickFlag) *hitBrickFlag = q.out.hitDetail;
    return 0;
}

i32 SMapGeometry::FlyTo(const SLogicVectorBase& from, const SLogicVectorBase& to, SNavCollisionSetPos setPos,
                        SLogicVectorBase* reached, u32* flags, SLogicBarrier* barrier, u32 filter, u32 arg,
                        i32* hitDynamic, SLogicVectorBase* extra) {
    if (hitDynamic) *hitDynamic = 0;
    if (!m_nav) return 0;
    SQuery q(from, barrier, filter, m_tableId, extra);
    const i32 r = m_nav->FlyTo(from, to, q.par, q.out, setPos, arg, GetDynamicFlag());
    // Bits are added to what flags already holds, so the caller zeroes it first, as ChkSpacePos
    // does.
    if (flags) {
        *flags |= q.out.hitFace;
        // Bit 8 marks a flight that asked for a height change and got none: from z 100 towards
        // 160, ending at 100. A level flight never sets it.
        if (from.z != to.z && from.z == q.out.hitPos.z) *flags |= 8;
    }
    // The exception lasts for one flight, whether or not it succeeded. Ground moves differ: they
    // drop it only on failure.
    if (barrier) barrier->colExcepter = nullptr;
    if (hitDynamic && q.out.hitKind == SNAV_HIT_DYNAMIC) *hitDynamic = 1;
    // Written after the last use of from, so reached may be the same vector as from.
    if (reached) *reached = q.out.hitPos;
    return r;
}

i32 SMapGeometry::ChkSpacePos(i32 x, i32 y, i32 z, i32 dx, i32 dy, i32 dz, i32* ox, i32* oy, i32* oz, i32* kind,
                              SLogicBarrier* barrier, u32 filter, u32 arg, i32* hitDynamic, SLogicVectorBase* extra) {
    WriteOut(kind, 0);
    WriteOut(hitDynamic, 0);
    const SLogicVectorBase from{x, y, z};
    // The sums are made unsigned because signed overflow is undefined; a sum past the range wraps
    // to the other end instead.
    const SLogicVectorBase to{static_cast<i32>(static_cast<u32>(x) + static_cast<u32>(dx)),
                              static_cast<i32>(static_cast<u32>(y) + static_cast<u32>(dy)),
                              static_cast<i32>(static_cast<u32>(z) + static_cast<u32>(dz))};
    // These values reach the caller when there is no navigation, since FlyTo then leaves reached
    // untouched.
    SLogicVectorBase reached{-1, -1, -1};
    u32 flags = 0;
    const i32 r = FlyTo(from, to, 14, &reached, &flags, barrier, filter, arg, hitDynamic, extra);
    // Moves the flight bits 2, 4 and 8 down to 1, 2 and 4 and drops the others: flags of 10 give a
    // kind of 5.
    if (kind) {
        *kind = (flags & 2) ? 1 : 0;
        if (flags & 4) *kind |= 2;
        if (flags & 8) *kind |= 4;
    }
    WriteOut(ox, reached.x);
    WriteOut(oy, reached.y);
    WriteOut(oz, reached.z);
    return r;
}

i32 SMapGeometry::DetectGetGroundNextPos(const SLogicVectorBase& from, const SLogicVectorBase& to, i32 dist,
                                         SLogicVectorBase& reached, SLogicBarrier* barrier, u32 filter, u32 arg,
                                         i32* hitDynamic, SLogicVectorBase* extra, u32 a, u32 b) {
    if (!m_nav) return 0;
    WriteOut(hitDynamic, 0);
    SQuery q(from, barrier, filter, m_tableId, extra);
    const i32 r = m_nav->DetectGetGroundNextPos(from, to, q.par, dist, q.out, arg, GetDynamicFlag(), a, b);
    // Written on failure too, so the caller gets the position the navigation reported even when
    // the move is refused.
    reached = q.out.hitPos;
    if (!r && barrier) barrier->colExcepter = nullptr;
    if (hitDynamic && q.out.hitKind == SNAV_HIT_DYNAMIC) *hitDynamic = 1;
    return r;
}

i32 SMapGeometry::StepPos(const SLogicVectorBase& from, const SLogicVectorBase& to, i32 dist, SLogicVectorBase& reached,
                          SLogicBarrier* barrier, u32 filter, u32 arg, i32* hitDynamic, SLogicVectorBase* extra, u32 a,
                          u32 b) {
    // Gives reached a value for the case without navigation, where the call below returns before
    // writing it. Because this comes first, reached must not be the same vector as from.
    reached = to;
    return DetectGetGroundNextPos(from, to, dist, reached, barrier, filter, arg, hitDynamic, extra, a, b);
}

i32 SMapGeometry::ChkGroundPos(i32 x, i32 y, i32 z, i32 dx, i32 dy, i32* ox, i32* oy, i32* oz, SLogicBarrier* barrier,
                               u32 filter, u32 arg, i32* hitDynamic, SLogicVectorBase* extra, u32 a, u32 b) {
    WriteOut(hitDynamic, 0);
    // A move of no length succeeds where it stands, without asking the navigation or testing any
    // barrier.
    if (dx == 0 && dy == 0) {
        WriteOut(ox, x);
        WriteOut(oy, y);
        WriteOut(oz, z);
        return 1;
    }
    // Widened before multiplying, because a dx of 50000 squared already passes the 32-bit range. A
    // move of 300 by 400 gives a distance of 500.
    const i64 dist = g_MathUtility.Sqrt(static_cast<i64>(dx) * dx + static_cast<i64>(dy) * dy);
    const SLogicVectorBase from{x, y, z};
    // The target carries no height of its own; oz comes from the position the navigation reaches,
    // and is 0 when there is no navigation.
    const SLogicVectorBase to{static_cast<i32>(static_cast<u32>(x) + static_cast<u32>(dx)),
                              static_cast<i32>(static_cast<u32>(y) + static_cast<u32>(dy)), 0};
    SLogicVectorBase reached = to;
    const i32 r = StepPos(from, to, static_cast<i32>(dist), reached, barrier, filter, arg, hitDynamic, extra, a, b);
    WriteOut(ox, reached.x);
    WriteOut(oy, reached.y);
    WriteOut(oz, reached.z);
    return r;
}

u32 SMapGeometry::PrechkGroundNextPos(const SLogicVectorBase& from, const SLogicVectorBase& to, i32 dist,
                                      SLogicBarrier* barrier, u32 filter, u32 mask) {
    if (!m_nav) return 0;
    SQuery q(from, barrier, filter, m_tableId, nullptr);
    // Unlike the real moves, this leaves the barrier's colExcepter in place, so a precheck does
    // not use up the exception.
    return m_nav->GetWalkCollisionType(from, to, q.par, dist, q.out, mask, 3);
}

u32 SMapGeometry::QueryWayPoint(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase* points,
                                u32 maxPoints, SLogicBarrier* barrier, u32 filter, u32 mask) {
    if (!m_nav) return 0;
    // Only a target with standable ground is worth a search.
    SLogicVectorBase target = to;
    {
        SDCollisionPar par0;
        par0.mask = filter;
        par0.tableId = static_cast<i32>(m_tableId);
        SCollisionOutPar out0;
        // The probe starts 100 above the requested height, so a z of 500 is tested from 600. It
        // also writes the height found into target.z, and the search below aims there rather than
        // at to.z.
        if (!m_nav->TestPos(to.x, to.y, par0, out0, target.z, to.z + 100, 3, 3)) return 0;
    }
    SQuery q(from, barrier, filter, m_tableId, nullptr);
    u32 count = 0;
    // A return of 0 covers no navigation, no ground at the target and no path. The points array
    // needs room for maxPoints entries.
    if (!m_nav->FindPath(from, target, maxPoints, points, count, nullptr, q.par, 0xFFFF, mask, 0, 3)) return 0;
    return count;
}

u32 SMapGeometry::QuickQueryWayPoint(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase* points,
                                     u32 maxPoints, u32 mask) {
    if (!m_nav) return 0;
    u32 count = 0;
    // Neither a barrier, a filter nor the obstacle table is passed, and the target is not probed
    // for ground first as in QueryWayPoint.
    if (!m_nav->FindPathQuick(from, to, maxPoints, points, count, mask, 512)) return 0;
    return count;
}

i32 SMapGeometry::FindJumpPath(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase& out, i32 a,
                               i32 b, i32 c, SLogicBarrier* barrier, u32 filter, u32 d) {
    // Cleared before from and to are read, so out must not be the same vector as either.
    out = SLogicVectorBase{};
    if (!m_nav) return 0;
    SQuery q(from, barrier, filter, m_tableId, nullptr);
    // The navigation takes these as a, c, b, not in this method's own order.
    return m_nav->FindJumpPath(from, to, a, c, b, q.par, out, d, 3);
}

void SMapGeometry::GetPosNormal(const SLogicVectorBase& dir, const SLogicVectorBase& pos, SLogicVectorBase& normal,
                                SLogicBarrier* barrier, u32 filter) {
    // Here normal keeps the caller's value, so set a default before the call.
    if (!m_nav) return;
    SQuery q(pos, barrier, filter, m_tableId, nullptr);
    normal = m_nav->GetMapNormal(q.par, dir, pos);
}

i32 SMapGeometry::FindValidStandPosOn(const SLogicVectorBase& pos, SLogicVectorBase& out, SLogicBarrier* barrier) {
    // The barrier is required, because the search looks for a place for that very shape.
    if (!m_nav || !barrier) return 0;
    out = m_nav->FindNoCollisionPos(pos, *barrier);
    // 1 says that the search ran; the position is whatever the navigation returned.
    return 1;
}

i32 SMapGeometry::ShapeCheck(const SNavBaseShape& shape, SDCollisionPar& par, SCollisionShapeOutPar& out, u32 a, u32 b,
                             u32 c) {
    if (!m_nav) return 0;
    // The caller fills par itself, including any table id; nothing of this instance is added.
    return m_nav->ShapeCheckShape(shape, par, out, c, a, b);
}

i32 SMapGeometry::GetGeoMinBoxSize() {
    if (!m_nav) return 0;
    i32 cube = 0, brick = 0;
    m_nav->GetCubeAndBrickSize(cube, brick);
    return brick;
}

i32 SMapGeometry::GroundPos(float x, float y, float z, float dx, float dy, float* ox, float* oy, float* oz) {
    // Outputs start as the unmoved position, so a caller without navigation stays in place.
    WriteOut(ox, x);
    WriteOut(oy, y);
    WriteOut(oz, z);
    if (!m_nav) return 0;
    // The casts cut toward zero, so -0.5 becomes 0, but only for the query's own shape. The move
    // itself uses the uncut floats.
    SQuery q({static_cast<i32>(x), static_cast<i32>(y), static_cast<i32>(z)}, nullptr, 0xFFFFFFFF, m_tableId, nullptr);
    q.point.type = SSHAPE_CAPSULE;
    float rx = x, ry = y, rz = z;
    const i32 r = m_nav->GroundNextPosUnCheck(x, y, z, x + dx, y + dy, q.par, rx, ry, rz, 0, 3, 3);
    WriteOut(ox, rx);
    WriteOut(oy, ry);
    WriteOut(oz, rz);
    return r;
}

i32 SMapGeometry::SpacePos(float x, float y, float z, float dx, float dy, float dz, float* ox, float* oy, float* oz) {
    WriteOut(ox, x);
    WriteOut(oy, y);
    WriteOut(oz, z);
    if (!m_nav) return 0;
    SQuery q({static_cast<i32>(x), static_cast<i32>(y), static_cast<i32>(z)}, nullptr, 0xFFFFFFFF, m_tableId, nullptr);
    q.point.type = SSHAPE_CAPSULE;
    float rx = x, ry = y, rz = z;
    m_nav->FlyToUnCheck(x, y, z, x + dx, y + dy, z + dz, q.par, rx, ry, rz, 14, 0, 3);
    WriteOut(ox, rx);
    WriteOut(oy, ry);
    WriteOut(oz, rz);
    // Always 1 once a navigation exists, since the flight's own result is not passed on; GroundPos
    // does return its result.
    return 1;
}
