// Recursive mutexes over a platform mutex object that the caller owns.
#pragma once
#include <pthread.h>

#include "platform/base.h"

typedef pthread_mutex_t SMUTEXHANDLE;

// Initialises a recursive mutex (the name is not used). 1 on success; on failure nothing stays initialised.
i32 SMutexCreate(SMUTEXHANDLE* mutex, const char* name = nullptr);
// Each → 1 when the platform call succeeded, 0 otherwise. The same thread may lock again; each lock needs its
// unlock. TryLock never blocks.
i32 SMutexLock(SMUTEXHANDLE* mutex);
i32 SMutexUnlock(SMUTEXHANDLE* mutex);
i32 SMutexTryLock(SMUTEXHANDLE* mutex);
// Destroys a created mutex that nobody holds.
void SMutexClose(SMUTEXHANDLE* mutex);
