#include "platform/event.h"

#include <time.h>

#include <cerrno>

#include "platform/thread.h"

i32 SEventCreate(SEVENTHANDLE* event, u32 manualReset, u32 initiallySignalled, const char* name) {
    if (!event) return 0;
    if (!SMutexCreate(&event->mutex, name)) return 0;
    pthread_condattr_t attr;
    if (pthread_condattr_init(&attr) != 0) {
        SMutexClose(&event->mutex);
        return 0;
    }
    i32 ok = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) == 0 && pthread_cond_init(&event->cond, &attr) == 0;
    pthread_condattr_destroy(&attr);
    if (!ok) {
        SMutexClose(&event->mutex);
        return 0;
    }
    event->manualReset = manualReset ? 1 : 0;
    event->signalled = initiallySignalled ? 1 : 0;
    return 1;
}

i32 SEventSignal(SEVENTHANDLE* event) {
    if (!event || !SMutexLock(&event->mutex)) return 0;
    if (event->signalled) {
        SMutexUnlock(&event->mutex);
        return 1;
    }
    event->signalled = 1;
    i32 rc = event->manualReset ? pthread_cond_broadcast(&event->cond) : pthread_cond_signal(&event->cond);
    SMutexUnlock(&event->mutex);
    return rc == 0 ? 1 : 0;
}

i32 SEventUnsignal(SEVENTHANDLE* event) {
    if (!event || !SMutexLock(&event->mutex)) return 0;
    event->signalled = 0;
    SMutexUnlock(&event->mutex);
    return 1;
}

i32 SEventWaitFor(SEVENTHANDLE* event, u32 ms) {
    if (!event || !SMutexLock(&event->mutex)) return 0;
    timespec deadline;
    if (ms != SEVENT_INFINITE) {
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += ms / 1000;
        deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    while (!event->signalled) {
        int rc = ms == SEVENT_INFINITE ? pthread_cond_wait(&event->cond, &event->mutex)
                                       : pthread_cond_timedwait(&event->cond, &event->mutex, &deadline);
        if (rc != 0 && !event->signalled) {
            SMutexUnlock(&event->mutex);
            return 0;
        }
    }
    if (!event->manualReset) event->signalled = 0;
    SMutexUnlock(&event->mutex);
    return 1;
}

void SEventClose(SEVENTHANDLE* event) {
    if (!event) return;
    pthread_cond_destroy(&event->cond);
    SMutexClose(&event->mutex);
}

SSpinLock::SSpinLock() { m_eventReady = SEventCreate(&m_event, 0, 0) ? 1u : 0u; }

SSpinLock::~SSpinLock() {
    if (m_eventReady) SEventClose(&m_event);
}

i32 SSpinLock::Create(i32 spinCount) {
    if (spinCount < 0) return 0;
    m_spinCount = spinCount;
    return 1;
}

i32 SSpinLock::SpinTrylock() {
    for (i32 i = 0; i < m_spinCount; ++i)
        if (SAtomCompareExchange(&m_holders, 1, 0)) return 1;
    return 0;
}

i32 SSpinLock::Lock() {
    if (SpinTrylock()) return 1;
    if (SAtomExchangeAdd(&m_holders, 1) == 0) return 1;
    // The unlocker's signal hands the lock over; the count already includes this waiter.
    if (!m_eventReady) {
        // Nobody could ever hand the lock over: withdraw, so the count stays true.
        SAtomExchangeAdd(&m_holders, -1);
        return 0;
    }
    return SEventWaitFor(&m_event, SEVENT_INFINITE);
}

void SSpinLock::Unlock() {
    if (SAtomExchangeAdd(&m_holders, -1) - 1 > 0 && m_eventReady) SEventSignal(&m_event);
}
