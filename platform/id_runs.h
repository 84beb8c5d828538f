// A process-wide 32-bit id counter that each thread draws from a run of ids at a time. Ids stay unique among
// the process's live objects until the counter wraps, 0 is never handed out, and one thread's ids rise one
// by one; threads creating objects touch the shared counter once a run instead of once an id.
#pragma once
#include <atomic>

#include "platform/base.h"

class SIdRuns {
public:
    // The calling thread's place in the counter; one per thread and counter (thread_local).
    struct SRun {
        u32 next = 0;
        u32 left = 0;
        u32 generation = 0;
    };

    explicit constexpr SIdRuns(u32 first) : m_next(first) {}

    // The next id for the thread that owns run (never 0). Any thread.
    u32 Take(SRun& run) {
        const u32 generation = m_generation.load(std::memory_order_acquire);
        for (;;) {
            if (run.left == 0 || run.generation != generation) {
                run.next = m_next.fetch_add(kRun, std::memory_order_relaxed);
                run.left = kRun;
                run.generation = generation;
            }
            const u32 id = run.next++;
            --run.left;
            if (id != 0) return id;
        }
    }

    // Starts the counter again at first; every thread drops the rest of its run at its next Take. Only
    // while no other thread takes ids (tests, start-up).
    void Reset(u32 first) {
        m_next.store(first, std::memory_order_relaxed);
        m_generation.fetch_add(1, std::memory_order_acq_rel);
    }

private:
    static constexpr u32 kRun = 64;
    // Apart, so the rarely written generation that every Take reads does not share the counter's line.
    alignas(64) std::atomic<u32> m_next;
    alignas(64) std::atomic<u32> m_generation{0};
};
