// An actor's obstacle record as the map geometry places it in a map instance's obstacle table, and the
// process-wide store of free-standing records (actors embed theirs).
#pragma once
#include "nav/navigation.h"

class SLogicBarrier : public SNavCollisionShape {
public:
    // Another barrier whose obstacle this actor's own checks ignore; null when none. The actor sets it, the
    // map geometry clears it after flights and failed ground moves.
    const SLogicBarrier* colExcepter = nullptr;
    // 1 while the map geometry has the barrier in its instance's obstacle table.
    u32 attached = 0;
    // What the owner records about itself; the obstacle tables read only the shape and the category.
    i32 owner = -1;     // the owning actor's pool index
    i32 group = -1;     // collide group
    u32 cls = 0;        // collide class (also the category)
    u32 cls2 = 0;       // second class
    u32 funcFlag = 0;   // the owner carries function flag 256
    i32 height = 0;
    i32 radius = 0;

    void ResetColExcepter(const SLogicBarrier* other) { colExcepter = other; }
};
static_assert(sizeof(SLogicBarrier) <= 128, "a barrier fills one block of the store");

class SLogicBarrierStore {
public:
    // Creates the pool of 128-byte blocks; 1 on success. Main thread, start-up, before any world core runs.
    static u32 Init();
    // Clears the pool; every record handed out is gone. Main thread, shut-down.
    static void Unit();
    // A fresh record from the pool, owned by the caller until Abandon; null when none can be had. Any thread.
    static SLogicBarrier* Require();
    // Gives a record of Require back; null is ignored. Any thread.
    static void Abandon(SLogicBarrier* barrier);
};
