/*
 * Keeps a fixed array of way points for one actor and a cursor that walks it. Init binds the
 * actor's index, Build fills the array from the actor's map geometry, and GetNextPos then hands
 * the points out in order. The actor is looked up afresh in each search or reachability test, so
 * no pointer to it or its map is held between calls. The reachability tests leave the stored path
 * alone.
 */
#include "nav/path_finder.h"

#include <atomic>

#include "platform/time.h"

namespace {

std::atomic<SPathActorLookup> g_lookup{nullptr};

i32 LiveActor(i32 index, SPathActor& out) {
    // Loaded once into a local, so the pointer tested is the one called even if the lookup is
    // replaced in between.
    SPathActorLookup f = g_lookup.load(std::memory_order_acquire);
    return f && f(index, out) ? 1 : 0;
}

}  // namespace

void SSetPathActorLookup(SPathActorLookup lookup) { g_lookup.store(lookup, std::memory_order_release); }

void SPathFinder::Init(i32 actorIndex) {
    m_actor = actorIndex;
    m_pointTime = SGetMilliSecondes();
    m_cursor = 0;
    m_count = 0;
}

i32 SPathFinder::Build(const SLogicVectorBase& from, const SLogicVectorBase& to, u32 quick) {
    // Clearing first means a failed actor lookup leaves an empty path, not the previous one.
    Clear();
    SPathActor a;
    if (!LiveActor(m_actor, a) || !a.geometry) return 0;
    const u32 n = quick ? a.geometry->QuickQueryWayPoint(from, to, m_points, SPATH_MAX_POINTS, a.collideChkFlag)
                        : a.geometry->QueryWayPoint(from, to, m_points, SPATH_MAX_POINTS, a.barrier,
                                                    a.moveCollideFilter, a.collideChkFlag);
    // The searches never write beyond the capacity they were given; a count claiming more is cut to it.
    m_count = static_cast<i32>(n > static_cast<u32>(SPATH_MAX_POINTS) ? SPATH_MAX_POINTS : n);
    m_cursor = 0;
    return m_count != 0 ? 1 : 0;
}

const SLogicVectorBase* SPathFinder::GetWayPoint(i32 i) const {
    return i >= 0 && i < m_count ? &m_points[i] : nullptr;
}

const SLogicVectorBase* SPathFinder::GetFinalPos() const { return m_count > 0 ? &m_points[m_count - 1] : nullptr; }

i32 SPathFinder::GetCurrentPos(SLogicVectorBase& out) const {
    if (m_cursor < 0 || m_cursor >= m_count || m_cursor >= SPATH_MAX_POINTS) return 0;
    out = m_points[m_cursor];
    return 1;
}

i32 SPathFinder::GetNextPos(SLogicVectorBase& out) {
    if (m_cursor < 0 || m_cursor > m_count - 1) return 0;
    // The cursor may end at m_count, one past the last point; from there both this and
    // GetCurrentPos return 0.
    out = m_points[m_cursor++];
    m_pointTime = SGetMilliSecondes();
    return 1;
}

void SPathFinder::SetNextPos(i32 i) {
    // With 5 points, 0 to 3 are accepted; any other index leaves the cursor where it was.
    if (i >= 0 && i < m_count - 1) m_cursor = i;
}

void SPathFinder::RollbackPos() {
    // Steps back over one GetNextPos without touching the point time.
    if (m_cursor > 0) --m_cursor;
}

void SPathFinder::RefreshCurPointTime() { m_pointTime = SGetMilliSecondes(); }

// Unsigned subtraction survives the wrap: a stamp of 0xFFFFFFF0 read at 0x10 gives 32.
u32 SPathFinder::GetCurPointWaitTime() const { return SGetMilliSecondes() - m_pointTime; }

i32 SPathFinder::TrialMove(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase& reached,
                           i32& moved) const {
    SPathActor a;
    if (!LiveActor(m_actor, a) || !a.geometry) return 0;
    reached = SLogicVectorBase{-1, -1, -1};
    const u32 avatar = a.kind == 0 ? 1 : 0;
    moved = a.geometry->StepPos(from, to, 2147483647, reached, a.barrier, a.moveCollideFilter, a.collideChkFlag,
                                nullptr, nullptr, avatar, avatar ? 0 : 1);
    return 1;
}

i32 SPathFinder::CanDirectGoto(const SLogicVectorBase& from, const SLogicVectorBase& to) const {
    SPathActor a;
    if (!LiveActor(m_actor, a)) return 0;
    // Height is ignored, and equal ground coordinates succeed even for an actor on no map.
    if (from.x == to.x && from.y == to.y) return 1;
    SLogicVectorBase reached;
    i32 moved = 0;
    if (!TrialMove(from, to, reached, moved)) return 0;
    return moved && reached.x == to.x && reached.y == to.y ? 1 : 0;
}

i32 SPathFinder::CanGotoAround(const SLogicVectorBase& from, const SLogicVectorBase& to, i32 radius) const {
    SPathActor a;
    if (!LiveActor(m_actor, a)) return 0;
    if (from.x == to.x && from.y == to.y) return 1;
    SLogicVectorBase reached;
    i32 moved = 0;
    if (!TrialMove(from, to, reached, moved)) return 0;
    // Widened before subtracting, so distant coordinates cannot overflow 32 bits.
    const i64 dx = static_cast<i64>(reached.x) - to.x, dy = static_cast<i64>(reached.y) - to.y;
    // The radius is squared in 32 bits, as the actors' ranges always were.
    const i32 r2 = static_cast<i32>(static_cast<u32>(radius) * static_cast<u32>(radius));
    // With radius 5, stopping 3 and 4 units off gives 25 < 25, hence 0.
    return dx * dx + dy * dy < r2 ? 1 : 0;
}
