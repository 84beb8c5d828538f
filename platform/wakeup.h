// A wake-up for a loop that polls several inputs: the loop's thread sleeps on it when a pass found nothing,
// and whoever hands that thread work pokes it. A poke costs one atomic add; it makes a system call only
// while the owner sleeps.
//
// The owner takes a mark before it looks for work and passes it to Wait: a Notify after the mark (work the
// pass may have missed) makes Wait return at once, so no hand-off is lost between the look and the sleep.
// A spurious wake-up only costs the owner one more pass, so producers may poke a wake-up that has moved on
// to another thread.
//
// While the owner is busy (its last wait ended with a poke) a Notify only raises a flag the owner reads at its
// next wait, without a locked instruction or a system call. The owner clears its busy flag before it may sleep
// and then looks once more (Wait returns 1 at once), so a hand-off that saw the owner busy is never left
// behind.
#pragma once
#include <atomic>

#include "platform/base.h"

class SWakeup {
public:
    SWakeup() = default;
    SWakeup(const SWakeup&) = delete;
    SWakeup& operator=(const SWakeup&) = delete;

    // After making work visible to the owner (a ring written, a flag set). Any thread, also signal-free
    // contexts that may not block.
    void Notify();
    // The owner's mark, taken before a pass looks at its inputs. Owner thread only.
    u32 Mark() const { return m_seq.load(std::memory_order_seq_cst); }
    // Sleeps until a Notify later than mark, or timeoutUs microseconds (0: return at once); 1 when woken by a
    // Notify (or one had come already, or the owner's busy stretch just ended and it must look once more), 0
    // after the time-out. Within a millisecond of the last poke it first spins for up to 10 us, so a loop that
    // is being fed keeps its latency; after spins that found nothing it sleeps at once, spinning only now
    // and then, until a poke comes soon after a sleep again. Owner thread only.
    i32 Wait(u32 mark, u32 timeoutUs);

private:
    // 1 when this wait found a poke: the owner runs its next pass busy.
    i32 Poked();

    std::atomic<u32> m_seq{0};
    alignas(64) std::atomic<u32> m_sleeping{0};
    // Written by the owner only, read by every poker: on a line of its own so that pokes only read it.
    alignas(64) std::atomic<u32> m_busy{0};
    // Raised by pokes that found the owner busy, taken back by the owner's next wait.
    alignas(64) std::atomic<u32> m_busyPoke{0};
    u64 m_lastPokeNs = 0;  // the owner's own: when a wait last found a poke
    u32 m_spinMisses = 0;  // the owner's own: spins in a row that ended without a poke
    u32 m_spinSkips = 0;   // the owner's own: hot waits left to sleep without a spin
};

// A wake-up from a process-wide store that is never freed, so a late Notify through a stale pointer stays
// harmless. Give it back with SReleaseWakeup when the loop ends. Any thread; null only when out of memory.
SWakeup* SAcquireWakeup();
void SReleaseWakeup(SWakeup* wakeup);

// The wake-up of the calling thread's loop, for code that hands out work to be collected on this thread
// (database results, received packets, new connections): it remembers the pointer and pokes it. Null on a
// thread whose loop does not sleep on one.
SWakeup* SGetThreadWakeup();
void SSetThreadWakeup(SWakeup* wakeup);
