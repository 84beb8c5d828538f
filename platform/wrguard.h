// Scoped holds of an SWRLock: taken by the constructor, released by the destructor on every path.
#pragma once
#include "platform/wrlock.h"

// Holds the read lock for the guard's scope. A null lock, or one that was not created, is not guarded.
// tries below 1: block at once; otherwise try the non-blocking form up to tries times, then block.
class SReadGuard {
public:
    explicit SReadGuard(SWRLock* lock, i32 tries = 0);
    ~SReadGuard();
    SReadGuard(const SReadGuard&) = delete;
    SReadGuard& operator=(const SReadGuard&) = delete;

private:
    SWRLock* m_lock;
};

// Holds the write lock for the guard's scope; otherwise as SReadGuard.
class SWriteGuard {
public:
    explicit SWriteGuard(SWRLock* lock, i32 tries = 0);
    ~SWriteGuard();
    SWriteGuard(const SWriteGuard&) = delete;
    SWriteGuard& operator=(const SWriteGuard&) = delete;

private:
    SWRLock* m_lock;
};
