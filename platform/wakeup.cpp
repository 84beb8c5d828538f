#include "platform/wakeup.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <new>
#include <vector>

namespace {

thread_local SWakeup* t_wakeup = nullptr;

// How long after the last poke a wait first spins, and for how long at most.
constexpr u64 kHotNs = 1000 * 1000;
constexpr u64 kSpinNs = 10 * 1000;
// After n spins in a row that found nothing, the next 2^n hot waits sleep without one (n at most this).
constexpr u32 kMaxSkipShift = 6;

u64 NowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<u64>(t.tv_sec) * 1000000000ull + static_cast<u64>(t.tv_nsec);
}

long Futex(std::atomic<u32>* word, int op, u32 value, const timespec* timeout) {
    return syscall(SYS_futex, reinterpret_cast<u32*>(word), op, value, timeout, nullptr, 0);
}

struct SStore {
    std::mutex lock;
    std::vector<SWakeup*> free;
    std::vector<SWakeup*> all;  // keeps every wake-up reachable until the process ends
};

SStore& Store() {
    static SStore* store = new SStore;  // never destroyed: threads may poke wake-ups during exit
    return *store;
}

}  // namespace

void SWakeup::Notify() {
    // Pairs with the owner's clearing of m_busy: either this poke sees the owner busy (and the owner looks
    // again before it sleeps), or the owner's last look sees the work made visible before this fence.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_busy.load(std::memory_order_relaxed)) {
        if (!m_busyPoke.load(std::memory_order_relaxed)) m_busyPoke.store(1, std::memory_order_release);
        return;
    }
    m_seq.fetch_add(1, std::memory_order_seq_cst);
    if (m_sleeping.load(std::memory_order_seq_cst)) Futex(&m_seq, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
}

i32 SWakeup::Poked() {
    m_lastPokeNs = NowNs();
    m_busy.store(1, std::memory_order_relaxed);
    return 1;
}

i32 SWakeup::Wait(u32 mark, u32 timeoutUs) {
    if (m_busy.load(std::memory_order_relaxed)) {
        if (m_busyPoke.exchange(0, std::memory_order_seq_cst)) return Poked();
        // No poke found the owner busy since its last wait, but one may come until the flag is down: clear it,
        // then have the owner look once more before it may sleep.
        m_busy.store(0, std::memory_order_seq_cst);
        return 1;
    }
    if (m_seq.load(std::memory_order_seq_cst) != mark) return Poked();
    if (timeoutUs == 0) return 0;
    // Right after a poke more work tends to follow at once: look for it a little while before paying for a
    // sleep and a wake-up. An idle loop skips this, and so does a loop whose pokes come further apart than
    // a spin lasts (one request and its answer at a time): there a spin only burns the processor.
    u64 now = NowNs();
    u64 sleptFrom = 0;
    if (now - m_lastPokeNs < kHotNs) {
        if (m_spinSkips == 0) {
            u64 until = now + (timeoutUs * 1000ull < kSpinNs ? timeoutUs * 1000ull : kSpinNs);
            for (u32 i = 1;; ++i) {
                if (m_seq.load(std::memory_order_acquire) != mark) {
                    m_spinMisses = 0;
                    return Poked();
                }
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
                if ((i & 63) == 0 && NowNs() >= until) break;
            }
            if (m_spinMisses < kMaxSkipShift) ++m_spinMisses;
            m_spinSkips = 1u << m_spinMisses;
        } else {
            --m_spinSkips;
            sleptFrom = now;
        }
    }
    // Pairs with Notify: either the poker sees the owner asleep, or the owner sees the new count.
    m_sleeping.store(1, std::memory_order_seq_cst);
    timespec t;
    t.tv_sec = timeoutUs / 1000000;
    t.tv_nsec = static_cast<long>(timeoutUs % 1000000) * 1000;
    if (m_seq.load(std::memory_order_seq_cst) == mark) Futex(&m_seq, FUTEX_WAIT_PRIVATE, mark, &t);
    m_sleeping.store(0, std::memory_order_relaxed);
    if (m_seq.load(std::memory_order_seq_cst) == mark) return 0;
    // A poke that came within a spin's length of a sleep without a spin: spinning pays again.
    if (sleptFrom && NowNs() - sleptFrom < kSpinNs) m_spinMisses = m_spinSkips = 0;
    return Poked();
}

SWakeup* SAcquireWakeup() {
    SStore& s = Store();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.free.empty()) {
        SWakeup* w = s.free.back();
        s.free.pop_back();
        return w;
    }
    SWakeup* w = new (std::nothrow) SWakeup;
    if (!w) return nullptr;
    s.all.push_back(w);
    s.free.reserve(s.all.size());
    return w;
}

void SReleaseWakeup(SWakeup* wakeup) {
    if (!wakeup) return;
    SStore& s = Store();
    std::lock_guard<std::mutex> g(s.lock);
    s.free.push_back(wakeup);
}

SWakeup* SGetThreadWakeup() { return t_wakeup; }

void SSetThreadWakeup(SWakeup* wakeup) { t_wakeup = wakeup; }
