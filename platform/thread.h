// Threads, sleeping, thread-local slots and the SAtom integer operations.
//
// SThread is the only way the process makes a thread. Stopping is cooperative: Kill raises a stop flag that the
// body polls (IsStopRequested) and Close waits for the body to end; a thread is never cancelled from outside,
// so it can never die holding a lock.
#pragma once
#include <pthread.h>

#include <atomic>

#include "platform/base.h"

typedef pthread_t SThreadHandle;
// The handle value of "no thread".
constexpr SThreadHandle SThreadNoHandle = static_cast<SThreadHandle>(~static_cast<SThreadHandle>(0));

class SThread {
public:
    // detached: the thread is created detached and cannot be joined. cleanup: ThreadClean runs after the body.
    // Every engine thread is built with both 0.
    SThread(u32 detached = 0, u32 cleanup = 0);
    // Calls Close: a thread still running is asked to stop and joined. The owner's derived members are already
    // gone by then, so an owner whose body uses them must Close in its own destructor.
    ~SThread();
    SThread(const SThread&) = delete;
    SThread& operator=(const SThread&) = delete;

    // Creates the thread; stackSize 0 keeps the platform default. 1 when created, 0 on failure (nothing runs).
    // Owner thread only; 0 while a previous thread of this object runs or waits to be joined.
    i32 Start(u32 stackSize = 0);
    // Waits for the body to end. 0 without a thread, when never started or already joined, or when detached.
    // Owner thread only.
    i32 Join();
    // Asks the body to stop (IsStopRequested turns 1). 1 when the thread was running, 0 when there is no
    // thread or its body has already returned. Never blocks; any thread.
    i32 Kill();
    // Kill, then Join, then forget the handle. Owner thread only.
    void Close();
    // The platform handle; SThreadNoHandle before Start and after Close.
    SThreadHandle GetID() const { return m_handle; }
    // 1 from Start until the body has returned.
    u32 IsRunning() const { return m_running.load(std::memory_order_acquire); }
    // 1 once Kill or Close asked the body to stop; the body polls it. Any thread.
    u32 IsStopRequested() const { return m_stop.load(std::memory_order_acquire); }

protected:
    // The thread's body. Returns when done or when IsStopRequested turns 1; the result is not used.
    virtual i32 ThreadProc() { return 1; }
    // Runs on the thread after the body, when the object was built with cleanup 1.
    virtual void ThreadClean() {}

private:
    static void* Entry(void* self);

    SThreadHandle m_handle;
    std::atomic<u32> m_running{0};
    u32 m_started = 0;
    u32 m_detached;
    u32 m_cleanup;
    std::atomic<u32> m_stop{0};
};

// A thread that runs member functions of a target object: first the argument-less one, then the one taking the
// stored 64-bit argument; either may be empty. The target must outlive the thread.
template <class T>
class SThreadHelper final : public SThread {
public:
    typedef void (T::*Proc)();
    typedef void (T::*ProcArg)(u64);

    SThreadHelper() = default;
    ~SThreadHelper() { Close(); }

    // Set before Start, on the owner thread.
    void SetTarget(T* target, Proc proc, ProcArg procArg = nullptr, u64 arg = 0) {
        m_target = target;
        m_proc = proc;
        m_procArg = procArg;
        m_arg = arg;
    }

protected:
    i32 ThreadProc() override {
        if (!m_target) return 1;
        if (m_proc) (m_target->*m_proc)();
        if (m_procArg) (m_target->*m_procArg)(m_arg);
        return 1;
    }

private:
    T* m_target = nullptr;
    Proc m_proc = nullptr;
    ProcArg m_procArg = nullptr;
    u64 m_arg = 0;
};

// Sleeps ms milliseconds in a select-style wait; 0 after the full time, -1 when interrupted by a signal.
i32 SThreadSleep(u32 ms);
// A 1-microsecond timed wait: gives the processor away and wakes again almost at once. Core loops call it
// once per pass.
i32 SThreadYield();
// The kernel's id of the calling thread (not the platform handle).
i32 SThreadGetCurID();
// Kept for callers that mark a cancellation point; threads are never cancelled, so it does nothing.
void SThreadCancelPoint();

// Thread-local slots without destructors. SThreadAllocTLS → a new key or -1.
i32 SThreadAllocTLS();
// 1 on success.
i32 SThreadSetTLSValue(i32 key, void* value);
// The calling thread's value; null when never set on this thread.
void* SThreadGetTLSValue(i32 key);
// 1 on success.
i32 SThreadFreeTLS(i32 key);

// SAtom: the only way shared integers are changed. Each is one locked instruction and a full barrier, on a
// std::atomic of the plain integer's size (so shared blocks keep their layout). Any thread.
// Compare-exchange takes the new value BEFORE the expected one and returns 1 when it stored, else 0.
inline void SAtomInc(std::atomic<i32>* p) { p->fetch_add(1); }
inline void SAtomDec(std::atomic<i32>* p) { p->fetch_sub(1); }
inline void SAtomAdd(std::atomic<i32>* p, i32 v) { p->fetch_add(v); }
inline void SAtomSub(std::atomic<i32>* p, i32 v) { p->fetch_sub(v); }
// → the previous value.
inline i32 SAtomExchangeAdd(std::atomic<i32>* p, i32 v) { return p->fetch_add(v); }
// → the previous value.
inline i32 SAtomExchangeSub(std::atomic<i32>* p, i32 v) { return p->fetch_sub(v); }
inline i32 SAtomCompareExchange(std::atomic<i32>* p, i32 newValue, i32 expected) {
    return p->compare_exchange_strong(expected, newValue) ? 1 : 0;
}

inline void SAtomInc64(std::atomic<i64>* p) { p->fetch_add(1); }
inline void SAtomDec64(std::atomic<i64>* p) { p->fetch_sub(1); }
inline void SAtomAdd64(std::atomic<i64>* p, i64 v) { p->fetch_add(v); }
inline void SAtomSub64(std::atomic<i64>* p, i64 v) { p->fetch_sub(v); }
inline i64 SAtomExchangeAdd64(std::atomic<i64>* p, i64 v) { return p->fetch_add(v); }
inline i64 SAtomExchangeSub64(std::atomic<i64>* p, i64 v) { return p->fetch_sub(v); }
inline i32 SAtomCompareExchange64(std::atomic<i64>* p, i64 newValue, i64 expected) {
    return p->compare_exchange_strong(expected, newValue) ? 1 : 0;
}
