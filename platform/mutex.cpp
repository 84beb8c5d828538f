#include "platform/mutex.h"

i32 SMutexCreate(SMUTEXHANDLE* mutex, const char*) {
    if (!mutex) return 0;
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return 0;
    i32 ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 && pthread_mutex_init(mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

i32 SMutexLock(SMUTEXHANDLE* mutex) { return mutex && pthread_mutex_lock(mutex) == 0 ? 1 : 0; }
i32 SMutexUnlock(SMUTEXHANDLE* mutex) { return mutex && pthread_mutex_unlock(mutex) == 0 ? 1 : 0; }
i32 SMutexTryLock(SMUTEXHANDLE* mutex) { return mutex && pthread_mutex_trylock(mutex) == 0 ? 1 : 0; }

void SMutexClose(SMUTEXHANDLE* mutex) {
    if (mutex) pthread_mutex_destroy(mutex);
}
