// The way-point path of one moving actor: built by the actor's AI toward a far target through the map
// geometry, then walked point by point; plus two quick reachability questions answered by a trial ground move.
//
// Actors belong to the NPC subsystem above the navigation, so the path finder reaches them through a lookup
// that subsystem installs (SSetPathActorLookup). A path finder is used only on the world core that owns its
// actor; nothing locks.
#pragma once
#include "nav/map_geometry.h"
#include "platform/logic_math.h"

constexpr i32 SPATH_MAX_POINTS = 256;

// What the path finder needs of a live actor.
struct SPathActor {
    SMapGeometry* geometry = nullptr;  // its map's geometry; null when it stands on no map
    SLogicBarrier* barrier = nullptr;  // its own obstacle shape
    u32 moveCollideFilter = 0;
    u32 collideChkFlag = 0;
    u32 kind = 0;  // 0 for a player avatar
};

// Fills out for the actor of a pool index; 0 when the index is outside the pool, its slot is empty or the
// actor is not live. Called on the actor's world core.
typedef i32 (*SPathActorLookup)(i32 index, SPathActor& out);
// Installed by the NPC subsystem at start-up (main thread); null removes it, and then no actor is live.
void SSetPathActorLookup(SPathActorLookup lookup);

class SPathFinder {
public:
    // Binds the owning actor's pool index; the path is empty.
    void Init(i32 actorIndex);
    void Unit() { m_count = 0; }
    void Clear() {
        m_cursor = 0;
        m_count = 0;
    }

    // Replaces the path by a search from from to to: over the mesh with the actor's barrier and filters, or with
    // quick set over the template's path tables. 1 when it has at least one way point. 0, path empty, for a
    // missing or dead actor, an actor on no map, or no path.
    i32 Build(const SLogicVectorBase& from, const SLogicVectorBase& to, u32 quick);

    // Way point i, null outside the path; valid until the next Build.
    const SLogicVectorBase* GetWayPoint(i32 i) const;
    const SLogicVectorBase* GetFinalPos() const;
    i32 GetCount() const { return m_count; }
    // 1 and out = the way point under the cursor while one is left; 0, out untouched, otherwise.
    i32 GetCurrentPos(SLogicVectorBase& out) const;
    // Hands out the way point under the cursor and moves on (stamping the point time); 0 past the last.
    i32 GetNextPos(SLogicVectorBase& out);
    // Puts the cursor on way point i, for 0 <= i < count - 1 (the last cannot be chosen this way).
    void SetNextPos(i32 i);
    void RollbackPos();
    void RefreshCurPointTime();
    // Milliseconds since the current way point was taken or refreshed (right across the clock's wrap).
    u32 GetCurPointWaitTime() const;

    // 1 when a ground move from from reaches the ground-plane point of to exactly.
    i32 CanDirectGoto(const SLogicVectorBase& from, const SLogicVectorBase& to) const;
    // 1 when a ground move from from toward to ends strictly closer than radius to it on the ground plane.
    i32 CanGotoAround(const SLogicVectorBase& from, const SLogicVectorBase& to, i32 radius) const;

private:
    // The reached position of an unlimited trial move; 0 without a live actor on a map.
    i32 TrialMove(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase& reached, i32& moved) const;

    SLogicVectorBase m_points[SPATH_MAX_POINTS];
    u32 m_pointTime = 0;
    i32 m_count = 0;
    i32 m_cursor = 0;
    i32 m_actor = -1;
};
