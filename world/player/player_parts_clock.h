// The millisecond clock of the player components' time-outs (invitations, verification pictures, the wait for
// an instance entry): the process clock SGetMilliSecondes, or a clock a test sets. Compare readings by unsigned
// subtraction.
#pragma once
#include <atomic>

#include "platform/base.h"
#include "platform/time.h"

using SPlayerPartClockFn = u32 (*)();

inline std::atomic<SPlayerPartClockFn>& SPlayerPartClockSlot() {
    static std::atomic<SPlayerPartClockFn> slot{nullptr};
    return slot;
}

// Null goes back to the process clock. Set it before the world runners use the components.
inline void SSetPlayerPartClock(SPlayerPartClockFn fn) { SPlayerPartClockSlot().store(fn); }

inline u32 SPlayerPartNow() {
    SPlayerPartClockFn fn = SPlayerPartClockSlot().load(std::memory_order_relaxed);
    return fn ? fn() : SGetMilliSecondes();
}
