// Mutexes, reader-writer locks with their guards, events and the spin lock.
#include <gtest/gtest.h>

#include <thread>

#include "platform/event.h"
#include "platform/mutex.h"
#include "platform/thread.h"
#include "platform/wrguard.h"
#include "platform/wrlock.h"

TEST(Mutex, RecursiveAndTry) {
    SMUTEXHANDLE m;
    ASSERT_EQ(SMutexCreate(&m, "x"), 1);
    EXPECT_EQ(SMutexLock(&m), 1);
    EXPECT_EQ(SMutexLock(&m), 1);  // same thread again
    i32 otherGot = -1;
    // The try has to come from another thread, since the owner may lock again. Joining at once
    // makes otherGot ready to read.
    std::thread([&] { otherGot = SMutexTryLock(&m); }).join();
    EXPECT_EQ(otherGot, 0);
    EXPECT_EQ(SMutexUnlock(&m), 1);
    // Two locks need two unlocks before another thread can get in.
    EXPECT_EQ(SMutexUnlock(&m), 1);
    std::thread([&] {
        otherGot = SMutexTryLock(&m);
        // The thread that took the mutex must release it itself before it ends.
        if (otherGot) SMutexUnlock(&m);
    }).join();
    EXPECT_EQ(otherGot, 1);
    SMutexClose(&m);
}

TEST(WRLock, GuardsShareReadsAndExcludeWrites) {
    SWRLock lock;
    ASSERT_EQ(lock.IsCreated(), 1u);
    {
        SReadGuard r(&lock);
        i32 read = 0, write = 1;
        std::thread([&] {
            read = SWRLockTryRead(lock.Handle());
            // The thread drops its own read lock first, so that only the outer guard can make the
            // write try fail.
            if (read) SWRLockDone(lock.Handle());
            write = SWRLockTryWrite(lock.Handle());
        }).join();
        EXPECT_EQ(read, 1);
        EXPECT_EQ(write, 0);
    }
    {
        SWriteGuard w(&lock, 2);
        i32 read = 1;
        std::thread([&] { read = SWRLockTryRead(lock.Handle()); }).join();
        EXPECT_EQ(read, 0);
    }
    // Released on scope exit.
    EXPECT_EQ(SWRLockTryWrite(lock.Handle()), 1);
    EXPECT_EQ(SWRLockDone(lock.Handle()), 1);

    SReadGuard none(nullptr, 3);  // guards nothing, must not crash
}

TEST(WRLock, TryingGuardBlocksUntilWriterLeaves) {
    SWRLock lock;
    std::atomic<i32> phase{0};
    std::atomic<i32> value{0};
    // The writer holds the lock before the reader starts, so all of the guard's tries fail.
    ASSERT_EQ(SWRLockWrite(lock.Handle()), 1);
    std::thread reader([&] {
        phase.store(1);
        SReadGuard g(&lock, 3);  // three failed tries, then it blocks
        phase.store(2);
        EXPECT_EQ(value.load(), 42);
    });
    while (phase.load() == 0) SThreadYield();
    // The pause gives the reader time to use up its tries and block. Phase 2 after it would mean
    // that the guard let the reader in beside the writer.
    SThreadSleep(20);
    EXPECT_EQ(phase.load(), 1);  // still waiting behind the writer
    // The value is stored before the lock is released, so the reader must see 42 once it gets in.
    value.store(42);
    SWRLockDone(lock.Handle());
    reader.join();
    EXPECT_EQ(phase.load(), 2);
}

TEST(Event, AutoResetConsumesAndManualStays) {
    SEVENTHANDLE autoEv, manualEv;
    // The second argument selects manual reset and the third the starting state.
    ASSERT_EQ(SEventCreate(&autoEv, 0, 0, nullptr), 1);
    ASSERT_EQ(SEventCreate(&manualEv, 1, 1, nullptr), 1);

    EXPECT_EQ(SEventWaitFor(&autoEv, 0), 0);
    EXPECT_EQ(SEventSignal(&autoEv), 1);
    // Signals do not add up: after two of them only one wait succeeds.
    EXPECT_EQ(SEventSignal(&autoEv), 1);  // already signalled
    EXPECT_EQ(SEventWaitFor(&autoEv, 0), 1);
    EXPECT_EQ(SEventWaitFor(&autoEv, 0), 0);
    EXPECT_EQ(SEventWaitFor(&autoEv, 5), 0);  // times out

    for (int i = 0; i < 5; ++i) EXPECT_EQ(SEventWaitFor(&manualEv, 0), 1);
    EXPECT_EQ(SEventUnsignal(&manualEv), 1);
    EXPECT_EQ(SEventWaitFor(&manualEv, 0), 0);

    SEventClose(&autoEv);
    SEventClose(&manualEv);
}

TEST(Event, SignalWakesWaitersOnOtherThreads) {
    SEVENTHANDLE manualEv;
    // Manual reset matters here, as an auto-reset event would let only one of the two waiters
    // through per signal.
    ASSERT_EQ(SEventCreate(&manualEv, 1, 0), 1);
    std::atomic<i32> woken{0};
    std::thread a([&] { woken.fetch_add(SEventWaitFor(&manualEv, SEVENT_INFINITE)); });
    std::thread b([&] { woken.fetch_add(SEventWaitFor(&manualEv, 60000)); });
    // A thread that starts waiting later than this still gets through, because the event stays
    // signalled.
    SThreadSleep(10);
    EXPECT_EQ(SEventSignal(&manualEv), 1);
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
    SEventClose(&manualEv);
}

TEST(SpinLock, ContendedLockWaitsForUnlock) {
    SSpinLock lock;
    EXPECT_EQ(lock.Create(-1), 0);
    EXPECT_EQ(lock.SpinTrylock(), 0);  // spin count 0
    // A refused Create leaves the lock usable, and Lock works even with a spin count of 0.
    ASSERT_EQ(lock.Lock(), 1);
    std::atomic<i32> got{0};
    std::thread other([&] {
        // The value is stored only after Lock returns, so 0 in the check below means that the
        // thread is still waiting.
        got.store(lock.Lock() ? 1 : -1);
        lock.Unlock();
    });
    SThreadSleep(20);
    EXPECT_EQ(got.load(), 0);
    lock.Unlock();
    other.join();
    EXPECT_EQ(got.load(), 1);

    ASSERT_EQ(lock.Create(10), 1);
    EXPECT_EQ(lock.SpinTrylock(), 1);
    lock.Unlock();  // no waiter: nothing signalled, the next Lock is the fast path
    EXPECT_EQ(lock.Lock(), 1);
    lock.Unlock();
}

TEST(SpinLock, ProtectsACounter) {
    SSpinLock lock;
    // A plain integer loses increments if two threads are ever inside together, and the total then
    // falls short of 4 * 20000.
    i32 counter = 0;
    std::thread ts[4];
    for (auto& t : ts)
        t = std::thread([&] {
            for (int i = 0; i < 20000; ++i) {
                lock.Lock();
                ++counter;
                lock.Unlock();
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(counter, 80000);
}
