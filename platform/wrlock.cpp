/*
 * Turns the pthread reader-writer results, where 0 means success, into 1 for success and 0 for a
 * null pointer or a platform error.
 */
#include "platform/wrlock.h"

i32 SWRLockCreate(SWRLOCKHANDLE* lock) { return lock && pthread_rwlock_init(lock, nullptr) == 0 ? 1 : 0; }
i32 SWRLockRead(SWRLOCKHANDLE* lock) { return lock && pthread_rwlock_rdlock(lock) == 0 ? 1 : 0; }
// A lock that is merely busy also gives 0, just like an error.
i32 SWRLockTryRead(SWRLOCKHANDLE* lock) { return lock && pthread_rwlock_tryrdlock(lock) == 0 ? 1 : 0; }
i32 SWRLockWrite(SWRLOCKHANDLE* lock) { return lock && pthread_rwlock_wrlock(lock) == 0 ? 1 : 0; }
i32 SWRLockTryWrite(SWRLOCKHANDLE* lock) { return lock && pthread_rwlock_trywrlock(lock) == 0 ? 1 : 0; }
i32 SWRLockDone(SWRLOCKHANDLE* lock) { return lock && pthread_rwlock_unlock(lock) == 0 ? 1 : 0; }

void SWRLockClose(SWRLOCKHANDLE* lock) {
    if (lock) pthread_rwlock_destroy(lock);
}
