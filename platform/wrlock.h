// Reader-writer locks: the plain functions over a platform lock, and SWRLock, a lock that knows whether it
// was created (the guards of wrguard.h test that).
#pragma once
#include <pthread.h>

#include "platform/base.h"

typedef pthread_rwlock_t SWRLOCKHANDLE;

// Each → 1 when the platform call succeeded, 0 otherwise. The Try forms never block. SWRLockDone releases
// either kind of hold. A thread must not take the write lock while it holds the read lock.
i32 SWRLockCreate(SWRLOCKHANDLE* lock);
i32 SWRLockRead(SWRLOCKHANDLE* lock);
i32 SWRLockTryRead(SWRLOCKHANDLE* lock);
i32 SWRLockWrite(SWRLOCKHANDLE* lock);
i32 SWRLockTryWrite(SWRLOCKHANDLE* lock);
i32 SWRLockDone(SWRLOCKHANDLE* lock);
// Destroys a created lock that nobody holds.
void SWRLockClose(SWRLOCKHANDLE* lock);

// A reader-writer lock created with the object and destroyed with it. Any thread may lock it.
class SWRLock {
public:
    SWRLock() { m_created = SWRLockCreate(&m_lock) ? 1u : 0u; }
    ~SWRLock() {
        if (m_created) SWRLockClose(&m_lock);
        m_created = 0;
    }
    SWRLock(const SWRLock&) = delete;
    SWRLock& operator=(const SWRLock&) = delete;

    // 1 when the platform lock was created; a guard on a lock that was not guards nothing.
    u32 IsCreated() const { return m_created; }
    SWRLOCKHANDLE* Handle() { return &m_lock; }

private:
    SWRLOCKHANDLE m_lock;
    u32 m_created;
};
