/*
 * Checks a shared stack of free indexes, with single and batched pops and pushes, and a set of
 * numbered locks searched from a starting place. Indexes run from 0 to one below the capacity, and
 * -1 means none was available. The concurrent tests keep an owner count beside each index, so one
 * that is handed to two holders at once is caught. Afterwards they drain the stack to show that
 * each index came back exactly once.
 */
#include "platform/multilock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(FreeLock, FilledStackPopsHighestFirst) {
    SFreeLock s;
    // The second argument asks for a full stack. With 0 it is created empty, and indexes have to
    // be pushed first.
    ASSERT_EQ(s.Create(5, 1), 1);
    EXPECT_EQ(s.GetFreeCount(), 5);
    for (i32 want = 4; want >= 0; --want) {
        EXPECT_EQ(s.Pop(), want);
        EXPECT_EQ(s.GetFreeCount(), want);
    }
    EXPECT_EQ(s.Pop(), -1);
    EXPECT_EQ(s.GetFreeCount(), 0);

    // Last pushed, first popped; the same index can go round again.
    EXPECT_EQ(s.Push(2), 1);
    EXPECT_EQ(s.Push(0), 1);
    EXPECT_EQ(s.Pop(), 0);
    EXPECT_EQ(s.Push(0), 1);
    // Index 2 stays underneath while 0 goes out and back again.
    EXPECT_EQ(s.Pop(), 0);
    EXPECT_EQ(s.Pop(), 2);
    EXPECT_EQ(s.Pop(), -1);
}

TEST(FreeLock, RangeChecksAndSizes) {
    SFreeLock s;
    EXPECT_EQ(s.Create(-1, 0), 0);
    ASSERT_EQ(s.Create(5, 0), 1);
    EXPECT_EQ(s.Pop(), -1);  // created empty
    // Valid indexes for capacity 5 are 0 to 4. A refused push leaves the count unchanged.
    EXPECT_EQ(s.Push(5), 0);
    EXPECT_EQ(s.Push(-1), 0);
    EXPECT_EQ(s.GetFreeCount(), 0);

    // Inline links up to 20, a heap array above (ASan checks that Clear frees exactly the latter).
    for (i32 cap : {20, 21, 1000}) {
        SFreeLock t;
        ASSERT_EQ(t.Create(cap, 1), 1);
        EXPECT_EQ(t.Pop(), cap - 1);
        t.Clear();
        EXPECT_EQ(t.Pop(), -1);
        EXPECT_EQ(t.Push(0), 0);  // capacity 0 after Clear
        // A cleared stack can be created again, and it comes back full.
        ASSERT_EQ(t.Create(cap, 1), 1);
        EXPECT_EQ(t.GetFreeCount(), cap);
    }
}

TEST(FreeLock, ConcurrentPopPushKeepsEveryIndexOnce) {
    constexpr i32 kCap = 64;
    constexpr i32 kThreads = 4;
    constexpr i32 kPairs = 1000000 / kThreads;
    SFreeLock s;
    ASSERT_EQ(s.Create(kCap, 1), 1);
    // One count per index, above 0 only while a thread holds it.
    std::vector<std::atomic<i32>> owners(kCap);
    std::atomic<i32> errors{0};
    std::vector<std::thread> ts;
    for (i32 t = 0; t < kThreads; ++t)
        ts.emplace_back([&] {
            i32 held[3];
            for (i32 i = 0; i < kPairs; ++i) {
                // Hold a few at once so pops and pushes of different indexes interleave.
                i32 n = 1 + (i % 3);
                for (i32 k = 0; k < n; ++k) {
                    held[k] = s.Pop();
                    // The sign is checked first, so a failed pop never indexes the array. With 64
                    // indexes and at most 4 * 3 = 12 held, a pop that finds nothing is an error
                    // here.
                    if (held[k] < 0 || owners[held[k]].fetch_add(1) != 0) errors.fetch_add(1);
                }
                for (i32 k = n - 1; k >= 0; --k) {
                    if (held[k] < 0) continue;
                    // Must precede the push: once pushed, the index may be popped by another
                    // thread, which would find the old count still set.
                    owners[held[k]].fetch_sub(1);
                    s.Push(held[k]);
                }
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(s.GetFreeCount(), kCap);
    std::vector<i32> seen(kCap, 0);
    for (i32 i = 0; i < kCap; ++i) {
        i32 x = s.Pop();
        ASSERT_GE(x, 0);
        ++seen[x];
    }
    EXPECT_EQ(s.Pop(), -1);
    for (i32 i = 0; i < kCap; ++i) EXPECT_EQ(seen[i], 1) << i;
}

TEST(FreeLock, BatchesKeepStackOrder) {
    SFreeLock s;
    ASSERT_EQ(s.Create(30, 1), 1);
    i32 out[8];
    ASSERT_EQ(s.PopMany(out, 4), 4);
    // A batch comes out in the order that single pops would give, top first.
    EXPECT_EQ(std::vector<i32>(out, out + 4), (std::vector<i32>{29, 28, 27, 26}));
    EXPECT_EQ(s.GetFreeCount(), 26);
    const i32 back[3] = {27, 29, 28};
    EXPECT_EQ(s.PushMany(back, 3), 1);
    // 26 were left and 3 returned.
    EXPECT_EQ(s.GetFreeCount(), 29);
    EXPECT_EQ(s.Pop(), 27);  // the first of a batch ends on top
    EXPECT_EQ(s.Pop(), 29);
    EXPECT_EQ(s.Pop(), 28);
    EXPECT_EQ(s.Pop(), 25);
    // Refusals change nothing.
    const i32 bad[2] = {1, 30};
    // With capacity 30, index 30 is out of range. The whole batch is refused, so the valid index 1
    // is not pushed either.
    EXPECT_EQ(s.PushMany(bad, 2), 0);
    EXPECT_EQ(s.PushMany(back, 0), 0);
    EXPECT_EQ(s.PopMany(out, 0), 0);
    // 29 less the four single pops.
    EXPECT_EQ(s.GetFreeCount(), 25);
    // A batch larger than the stack takes what is there.
    i32 all[30];
    EXPECT_EQ(s.PopMany(all, 30), 25);
    EXPECT_EQ(all[0], 24);
    EXPECT_EQ(all[24], 0);
    EXPECT_EQ(s.PopMany(out, 8), 0);
    EXPECT_EQ(s.Pop(), -1);
}

TEST(FreeLock, ConcurrentBatchesAndSinglesKeepEveryIndexOnce) {
    constexpr i32 kCap = 96;
    constexpr i32 kThreads = 4;
    constexpr i32 kRounds = 200000 / kThreads;
    SFreeLock s;
    ASSERT_EQ(s.Create(kCap, 1), 1);
    std::vector<std::atomic<i32>> owners(kCap);
    std::atomic<i32> errors{0};
    std::vector<std::thread> ts;
    for (i32 t = 0; t < kThreads; ++t)
        ts.emplace_back([&, t] {
            i32 held[8];
            for (i32 i = 0; i < kRounds; ++i) {
                i32 n = 0;
                // Adding the thread number makes neighbouring threads differ in the same round, so
                // batches and single pops can meet.
                if ((i + t) % 2) {
                    n = s.PopMany(held, 1 + i % 8);
                } else {
                    for (; n < 1 + i % 3; ++n) {
                        held[n] = s.Pop();
                        // Leaves n at the number of indexes actually obtained, so the loops below
                        // never touch the -1.
                        if (held[n] < 0) break;
                    }
                }
                for (i32 k = 0; k < n; ++k)
                    if (owners[held[k]].fetch_add(1) != 0) errors.fetch_add(1);
                // All counts are dropped before anything is returned, for both ways of pushing.
                for (i32 k = 0; k < n; ++k) owners[held[k]].fetch_sub(1);
                if (n == 0) continue;
                // Chosen separately from the way the indexes were taken, so a batch can go back
                // singly and single pops can go back as a batch.
                if (i % 3 == 0) {
                    s.PushMany(held, n);
                } else {
                    for (i32 k = 0; k < n; ++k) s.Push(held[k]);
                }
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(s.GetFreeCount(), kCap);
    i32 all[kCap + 1];
    // Asks for one more than can exist. Getting exactly the capacity shows that no extra index has
    // appeared.
    ASSERT_EQ(s.PopMany(all, kCap + 1), kCap);
    std::vector<i32> seen(kCap, 0);
    for (i32 k = 0; k < kCap; ++k) ++seen[all[k]];
    for (i32 i = 0; i < kCap; ++i) EXPECT_EQ(seen[i], 1) << i;
}

TEST(MultiLock, TakesFirstFreeFromStart) {
    SMultiLock m;
    EXPECT_EQ(m.Open(0), 0);
    ASSERT_EQ(m.Open(3), 1);
    // The search starts at 1, goes on to 2, wraps round to 0, and then finds nothing.
    EXPECT_EQ(m.Lock(1), 1);
    EXPECT_EQ(m.Lock(1), 2);
    EXPECT_EQ(m.Lock(1), 0);
    EXPECT_EQ(m.Lock(1), -1);
    EXPECT_EQ(m.Unlock(2), 1);
    EXPECT_EQ(m.Unlock(2), 0);  // already free
    EXPECT_EQ(m.Unlock(3), 0);  // out of range
    // 0 and 1 are still held, so the search passes over them to the one just released.
    EXPECT_EQ(m.Lock(0), 2);
    EXPECT_EQ(m.Lock(0), -1);

    SMultiLock big;
    ASSERT_EQ(big.Open(500), 1);
    EXPECT_EQ(big.Lock(499), 499);
    // The search wraps from the last lock to the first.
    EXPECT_EQ(big.Lock(499), 0);
    big.Close();
    // A closed set has nothing to lock, so the call reports -1.
    EXPECT_EQ(big.Lock(0), -1);
}

#if defined(__SANITIZE_ADDRESS__)
// Allocations above 1 GiB fail (return null) instead of ending the run, so a failing heap can be shown.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=1024"; }
#endif

TEST(MultiLock, FailedOpenKeepsTheSetUsable) {
#if !defined(__SANITIZE_ADDRESS__)
    // An ordinary heap might grant the huge request, and then there would be no failure to
    // observe.
    GTEST_SKIP() << "needs the sanitizer's allocation limit to make the heap fail";
#else
    SMultiLock m;
    ASSERT_EQ(m.Open(3), 1);
    EXPECT_EQ(m.Lock(0), 0);
    EXPECT_EQ(m.Open(0x80000000u), 0);  // 8 GiB of flags: refused
    EXPECT_EQ(m.Lock(0), 1);            // the old set still works
    // A lock taken before the failed Open is still held and can be released as usual.
    EXPECT_EQ(m.Unlock(0), 1);
#endif
}
