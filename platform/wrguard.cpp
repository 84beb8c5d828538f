#include "platform/wrguard.h"

namespace {

// Takes the lock with the try form up to tries times, then blocking; null when nothing was taken.
SWRLock* Take(SWRLock* lock, i32 tries, i32 (*tryTake)(SWRLOCKHANDLE*), i32 (*take)(SWRLOCKHANDLE*)) {
    if (!lock || !lock->IsCreated()) return nullptr;
    for (i32 i = 0; i < tries; ++i)
        if (tryTake(lock->Handle())) return lock;
    return take(lock->Handle()) ? lock : nullptr;
}

}  // namespace

SReadGuard::SReadGuard(SWRLock* lock, i32 tries) : m_lock(Take(lock, tries, SWRLockTryRead, SWRLockRead)) {}

SReadGuard::~SReadGuard() {
    if (m_lock) SWRLockDone(m_lock->Handle());
}

SWriteGuard::SWriteGuard(SWRLock* lock, i32 tries) : m_lock(Take(lock, tries, SWRLockTryWrite, SWRLockWrite)) {}

SWriteGuard::~SWriteGuard() {
    if (m_lock) SWRLockDone(m_lock->Handle());
}
