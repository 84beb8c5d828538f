// Events (manual- or auto-reset, with timed waits) and SSpinLock, a counting lock whose waiters sleep on an
// event.
#pragma once
#include <pthread.h>

#include <atomic>

#include "platform/mutex.h"

// Wait without limit.
constexpr u32 SEVENT_INFINITE = 0xFFFFFFFFu;

// The fields are guarded by the event's own mutex; use only the functions below.
struct SEVENTHANDLE {
    u32 manualReset;  // 1: a signal releases every waiter and stays; 0: it releases one waiter and resets
    u32 signalled;
    SMUTEXHANDLE mutex;
    pthread_cond_t cond;
};

// 1 when the mutex and the condition variable were both made; on failure nothing stays initialised. The name
// is not used.
i32 SEventCreate(SEVENTHANDLE* event, u32 manualReset, u32 initiallySignalled, const char* name = nullptr);
// Signals the event. 1 on success (also when already signalled), 0 when the mutex or the wake-up failed.
// Any thread.
i32 SEventSignal(SEVENTHANDLE* event);
// Clears the signal. 1, or 0 when the mutex cannot be taken.
i32 SEventUnsignal(SEVENTHANDLE* event);
// 1 when the event was or became signalled within ms milliseconds (SEVENT_INFINITE: no limit); an auto-reset
// event consumes the signal. 0 on time-out or error; ms 0 only tests. Waits on the monotonic clock.
i32 SEventWaitFor(SEVENTHANDLE* event, u32 ms);
// Destroys a created event nobody waits on.
void SEventClose(SEVENTHANDLE* event);

// A lock whose uncontended path is one atomic add; contended lockers sleep on an auto-reset event and the
// unlocker hands the lock to exactly one of them. Not recursive. Any thread.
class SSpinLock {
public:
    SSpinLock();
    ~SSpinLock();
    SSpinLock(const SSpinLock&) = delete;
    SSpinLock& operator=(const SSpinLock&) = delete;

    // Sets how many times Lock first tries to take the free lock by spinning. 0 for a negative count, else 1.
    i32 Create(i32 spinCount);
    // 1 when held. 0 only when contended and the event could not be made.
    i32 Lock();
    // Releases a held lock; wakes one sleeper when there is one.
    void Unlock();
    // 1 when the lock was taken by spinning (never with a spin count below 1).
    i32 SpinTrylock();

private:
    std::atomic<i32> m_holders{0};
    i32 m_spinCount = 0;
    SEVENTHANDLE m_event;
    u32 m_eventReady = 0;
};
