/*
 * Exercises a thread class whose subclasses supply the body, together with thread ids,
 * thread-local values and atomic helpers. Start launches the body, Join waits for it, Kill asks it
 * to stop, and Close ends the thread and resets the object for another start. The bodies write to
 * atomic members that the test reads, and the subclasses with a destructor call Close there.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Loops until asked to stop, counting passes.
class SLoopThread : public SThread {
public:
    // Close belongs in this destructor: the body uses passes and the overridden ThreadProc, and
    // both are gone by the time the base destructor runs.
    ~SLoopThread() { Close(); }
    std::atomic<i32> passes{0};

protected:
    i32 ThreadProc() override {
        // The body has no other way out, so the thread lasts until Kill or Close requests the
        // stop.
        while (!IsStopRequested()) {
            passes.fetch_add(1);
            SThreadYield();
        }
        return 1;
    }
};

class SOnceThread : public SThread {
public:
    // The first base argument selects a detached thread and the second asks for ThreadClean after
    // the body; this class stays joinable.
    explicit SOnceThread(u32 cleanup = 0) : SThread(0, cleanup) {}
    ~SOnceThread() { Close(); }
    std::atomic<i32> ran{0};
    std::atomic<i32> cleaned{0};

protected:
    i32 ThreadProc() override {
        ran.store(1);
        return 1;
    }
    void ThreadClean() override { cleaned.store(1); }
};

struct STarget {
    std::atomic<i32> plain{0};
    std::atomic<u64> arg{0};
    void Run() { plain.fetch_add(1); }
    void RunArg(u64 v) { arg.store(v); }
};

}  // namespace

TEST(Thread, JoinRefusedWithoutJoinableThread) {
    SOnceThread never;
    EXPECT_EQ(never.Join(), 0);
    EXPECT_EQ(never.Kill(), 0);
    EXPECT_EQ(never.GetID(), SThreadNoHandle);

    SOnceThread t;
    ASSERT_EQ(t.Start(), 1);
    EXPECT_EQ(t.Join(), 1);
    EXPECT_EQ(t.ran.load(), 1);
    EXPECT_EQ(t.Join(), 0);  // second join: nothing left to join, does not block
    EXPECT_EQ(t.Kill(), 0);  // body already returned
    // The cleanup flag was left at 0, so ThreadClean was not called even though the body ran to
    // its end.
    EXPECT_EQ(t.cleaned.load(), 0);
    t.Close();
    EXPECT_EQ(t.GetID(), SThreadNoHandle);
}

TEST(Thread, DetachedCannotBeJoined) {
    struct SDetached : SThread {
        SDetached() : SThread(1, 0) {}
        std::atomic<i32> ran{0};
        i32 ThreadProc() override {
            ran.store(1);
            return 1;
        }
    } t;
    ASSERT_EQ(t.Start(), 1);
    EXPECT_EQ(t.Join(), 0);
    // A detached thread cannot be joined, so its end is polled for. The object is a local, and
    // leaving the test while the body still ran would destroy members in use.
    for (i32 i = 0; i < 10000 && t.IsRunning(); ++i) SThreadSleep(1);
    EXPECT_EQ(t.IsRunning(), 0u);
    EXPECT_EQ(t.ran.load(), 1);
}

TEST(Thread, KillStopsCooperativelyAndCloseJoins) {
    SLoopThread t;
    ASSERT_EQ(t.Start(), 1);
    EXPECT_EQ(t.Start(), 0);  // already running
    EXPECT_EQ(t.Kill(), 1);   // running: the stop is requested, even before the body began
    EXPECT_EQ(t.Join(), 1);
    EXPECT_EQ(t.IsRunning(), 0u);

    // Close alone also ends a looping body, and the object can start again afterwards.
    t.Close();
    ASSERT_EQ(t.Start(), 1);
    t.Close();
    EXPECT_EQ(t.IsRunning(), 0u);
}

TEST(Thread, CleanupRunsAfterBodyWhenAsked) {
    SOnceThread t(1);
    ASSERT_EQ(t.Start(), 1);
    ASSERT_EQ(t.Join(), 1);
    EXPECT_EQ(t.cleaned.load(), 1);
}

TEST(Thread, HelperRunsBothMembersInOrder) {
    STarget target;
    SThreadHelper<STarget> h;
    // The argument needs more than 32 bits, so a helper that narrowed it would fail the check
    // below.
    h.SetTarget(&target, &STarget::Run, &STarget::RunArg, 0x123456789ULL);
    ASSERT_EQ(h.Start(), 1);
    ASSERT_EQ(h.Join(), 1);
    EXPECT_EQ(target.plain.load(), 1);
    EXPECT_EQ(target.arg.load(), 0x123456789ULL);

    // No target: returns at once. The stack given must hold the thread-local blocks of every library loaded
    // (the test build loads all of the server's, near half a megabyte).
    SThreadHelper<STarget> empty;
    ASSERT_EQ(empty.Start(2 * 1024 * 1024), 1);
    EXPECT_EQ(empty.Join(), 1);
}

TEST(Thread, IdsSleepAndYield) {
    i32 mine = SThreadGetCurID();
    i32 other = 0;
    // Joining before the comparison makes the id written by the other thread visible here.
    std::thread([&] { other = SThreadGetCurID(); }).join();
    EXPECT_GT(mine, 0);
    EXPECT_NE(mine, other);
    EXPECT_EQ(SThreadSleep(0), 0);
    EXPECT_EQ(SThreadSleep(2), 0);
    EXPECT_EQ(SThreadYield(), 0);
    SThreadCancelPoint();
}

TEST(Thread, TlsValuesArePerThread) {
    i32 key = SThreadAllocTLS();
    ASSERT_NE(key, -1);
    int here = 0;
    EXPECT_EQ(SThreadGetTLSValue(key), nullptr);
    EXPECT_EQ(SThreadSetTLSValue(key, &here), 1);
    // Preset to a non-null address, so the null seen later must have been written by the other
    // thread.
    void* seen = &here;
    std::thread([&] { seen = SThreadGetTLSValue(key); }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(SThreadGetTLSValue(key), &here);
    EXPECT_EQ(SThreadFreeTLS(key), 1);
}

TEST(Atom, ResultsAndArgumentOrder) {
    std::atomic<i32> v{3};
    // The new value comes before the expected one: 5 is stored because v holds 3. The second call
    // finds 4, not 3, and changes nothing.
    EXPECT_EQ(SAtomCompareExchange(&v, 5, 3), 1);
    EXPECT_EQ(v.load(), 5);
    v = 4;
    EXPECT_EQ(SAtomCompareExchange(&v, 5, 3), 0);
    EXPECT_EQ(v.load(), 4);

    v = 1;
    // The exchange forms return the value from before the change: 1 here, while v becomes 0.
    EXPECT_EQ(SAtomExchangeAdd(&v, -1), 1);
    EXPECT_EQ(v.load(), 0);
    EXPECT_EQ(SAtomExchangeSub(&v, 2), 0);
    EXPECT_EQ(v.load(), -2);
    SAtomInc(&v);
    SAtomAdd(&v, 10);
    SAtomSub(&v, 3);
    SAtomDec(&v);
    // Starting from -2, the four calls give -1, 9, 6 and 5.
    EXPECT_EQ(v.load(), 5);

    v = INT32_MAX;  // wraps, defined for atomics
    SAtomInc(&v);
    EXPECT_EQ(v.load(), INT32_MIN);

    std::atomic<i64> w{1LL << 40};
    EXPECT_EQ(SAtomExchangeAdd64(&w, 1), 1LL << 40);
    // Returns the value before the subtraction and leaves 2^40 - 1; adding 1, -1, 5 and -4 then
    // brings it back to 2^40.
    EXPECT_EQ(SAtomExchangeSub64(&w, 2), (1LL << 40) + 1);
    SAtomInc64(&w);
    SAtomDec64(&w);
    SAtomAdd64(&w, 5);
    SAtomSub64(&w, 4);
    EXPECT_EQ(w.load(), (1LL << 40));
    EXPECT_EQ(SAtomCompareExchange64(&w, 7, 1LL << 40), 1);
    EXPECT_EQ(SAtomCompareExchange64(&w, 9, 8), 0);
    EXPECT_EQ(w.load(), 7);
}

TEST(Atom, ConcurrentAddsAreNotLost) {
    // Four threads make 100000 passes each, adding 1 to one counter and 2 to the other, hence
    // 400000 and 800000. The lambdas hold references to both counters, so the threads are joined
    // before the values are read.
    std::atomic<i32> n{0};
    std::atomic<i64> n64{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&] {
            for (int i = 0; i < 100000; ++i) {
                SAtomExchangeAdd(&n, 1);
                SAtomAdd64(&n64, 2);
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(n.load(), 400000);
    EXPECT_EQ(n64.load(), 800000);
}
