/*
 * Exercises a block pool shared between threads, a single-owner style block pool, an allocator
 * that picks a pool by size, a frame allocator and a counting profiler. The shared pool hands out
 * indexes or pointers, and a 4-byte index in front of each block leads from the pointer back to
 * its slot. The size-based allocator instead keeps one byte in front of each block that names its
 * level, with 255 for the heap. Several tests read these bytes directly, so they depend on that
 * layout as well as on the calls.
 */
#include "platform/minimem_alloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <barrier>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

TEST(SafeAlloc, FirstIndexesAndLimit) {
    // A 60-byte block plus its 4-byte index fills a 64-byte slot. Capacity is rounded up to whole
    // pages, so asking for 100 blocks gives 2 * 64 = 128.
    SMiniBlockSafeAlloc pool(60, 100);  // slot 64, 64 per page, 2 pages
    EXPECT_EQ(pool.GetSlotSize(), 64);
    EXPECT_EQ(pool.GetPageNum(), 64);
    EXPECT_EQ(pool.GetMaxPageNum(), 2);
    // A fresh page hands out its highest index first.
    EXPECT_EQ(pool.AllocIdx(), 63);
    std::set<i32> seen{63};
    // Starts at 1 because index 63 is already taken. Together with it, these calls use up the
    // whole capacity without a repeat.
    for (int i = 1; i < 128; ++i) {
        i32 x = pool.AllocIdx();
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 128);
        EXPECT_TRUE(seen.insert(x).second);
    }
    EXPECT_EQ(pool.AllocIdx(), -1);
    EXPECT_EQ(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.GetUsedCount(), 128);
    // More than the slots is counted: they take 2 * 64 * 64 = 8192 bytes of the 10264 expected.
    EXPECT_EQ(pool.GetUsedMem(), 2 * 64 * 16 + 2 * 12 + 2 * 64 * 64);
    // With everything else in use, the freed index is the only one the next call can return.
    pool.FreeIdx(5);
    EXPECT_EQ(pool.AllocIdx(), 5);
}

TEST(SafeAlloc, LargeBlocksOnePerPage) {
    // A block this large gets a page to itself, so the page limit equals the number of blocks.
    SMiniBlockSafeAlloc pool(5000, 3);
    EXPECT_EQ(pool.GetPageNum(), 1);
    EXPECT_EQ(pool.GetMaxPageNum(), 3);
    EXPECT_EQ(pool.GetSlotSize(), 5008);  // 5004 rounded up to 8
    std::set<i32> got;
    for (int i = 0; i < 3; ++i) got.insert(pool.AllocIdx());
    EXPECT_EQ(got, (std::set<i32>{0, 1, 2}));
    EXPECT_EQ(pool.AllocIdx(), -1);
}

// Pools of several megabytes carve their pages from one reserved range: every block of the whole pool is its
// own, aligned and writable to its last byte, and the pool can be cleared and made again.
TEST(SafeAlloc, LargePoolsHandOutWholeSeparateBlocksFromTheirRange) {
    struct Case {
        i32 blockSize, blocks;
    };
    for (const Case c : {Case{23000, 400}, Case{60, 200000}}) {
        SMiniBlockSafeAlloc pool;
        // The second round uses the same object again, so state left over from the first would
        // show up here.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(pool.Create(c.blockSize, c.blocks), 1);
            std::vector<u8*> got;
            // Runs until the pool is empty, which may be beyond the requested count because pages
            // are whole.
            for (i32 b = pool.AllocIdx(); b >= 0; b = pool.AllocIdx()) {
                u8* block = static_cast<u8*>(pool.GetBlock(b));
                ASSERT_NE(block, nullptr);
                ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
                u32 header;
                memcpy(&header, block - 4, 4);
                ASSERT_EQ(header, static_cast<u32>(b));
                // Fills the block with the low byte of its own index, leaving a pattern that can
                // be checked once all the blocks have been written.
                memset(block, static_cast<int>(b & 0xFF), static_cast<size_t>(c.blockSize));
                got.push_back(block);
            }
            ASSERT_GE(got.size(), static_cast<size_t>(c.blocks)) << c.blockSize;
            // A block that overlapped another would have had its bytes or its header written over.
            for (u8* block : got) {
                u32 header;
                memcpy(&header, block - 4, 4);
                // The index stored in front must still lead back to the same address after all
                // neighbours were filled.
                ASSERT_EQ(pool.GetBlock(static_cast<i32>(header)), block);
                for (i32 k : {0, c.blockSize / 2, c.blockSize - 1})
                    ASSERT_EQ(block[k], static_cast<u8>(header & 0xFF)) << c.blockSize << " block " << header;
            }
            // Needed before the next round, as Create refuses a pool that already exists.
            pool.Clear();
        }
    }
}

TEST(SafeAlloc, HeaderIndexAlignmentAndReuse) {
    SMiniBlockSafeAlloc pool;
    // Refused sizes leave the pool uncreated, so a later valid Create still succeeds.
    EXPECT_EQ(pool.Create(0, 10), 0);
    EXPECT_EQ(pool.Create(10, 0), 0);
    EXPECT_EQ(pool.AllocIdx(), -1);  // not created
    ASSERT_EQ(pool.Create(13, 1000), 1);
    EXPECT_EQ(pool.Create(13, 1000), 0);
    for (int i = 0; i < 50; ++i) {
        void* b = pool.Alloc();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
        u32 header;
        memcpy(&header, static_cast<u8*>(b) - 4, 4);
        EXPECT_EQ(pool.GetBlock(static_cast<i32>(header)), b);
        // The slot begins at the index, 4 bytes before the block that callers see.
        EXPECT_EQ(pool.GetSlot(static_cast<i32>(header)) + 4, b);
    }
    void* b = pool.Alloc();
    u32 idx;
    memcpy(&idx, static_cast<u8*>(b) - 4, 4);
    pool.Free(b);
    EXPECT_EQ(pool.AllocIdx(), static_cast<i32>(idx));  // last freed, first reused
    i32 j = pool.AllocIdx();
    pool.FreeIdx(j);
    // The same last-in, first-out reuse holds when an index is freed and the block is then taken
    // by pointer.
    EXPECT_EQ(pool.Alloc(), pool.GetBlock(j));
    // Foreign or out-of-range returns are ignored.
    pool.FreeIdx(-1);
    pool.FreeIdx(1 << 20);
    u64 foreign[4] = {0, 0, 0, 0};
    // The word in front of this address is zero, which reads as the valid index 0. A range check
    // on the index alone would therefore not turn the pointer away.
    pool.Free(reinterpret_cast<u8*>(foreign) + 8);
    // 50 blocks from the loop, one taken again by index and one by pointer. The ignored returns
    // have not lowered the count.
    EXPECT_EQ(pool.GetUsedCount(), 52);
    pool.Clear();
    EXPECT_EQ(pool.GetUsedMem(), 0);
    EXPECT_EQ(pool.AllocIdx(), -1);
}

TEST(SafeAlloc, ThreadsShareOnePoolWithoutDuplicates) {
    constexpr int kThreads = 8;
    constexpr int kHeld = 100;
    // Room for all threads to hold their full share at once, so a failed allocation counts as an
    // error.
    SMiniBlockSafeAlloc pool(24, kThreads * kHeld);
    // Sized by real capacity, not by the 800 requested, since indexes from the rounded-up part are
    // handed out too.
    std::vector<std::atomic<i32>> owner(pool.GetMaxPageNum() * pool.GetPageNum());
    std::atomic<i32> errors{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; ++t)
        ts.emplace_back([&, t] {
            std::vector<i32> held;
            for (int round = 0; round < 200; ++round) {
                for (int k = 0; k < kHeld; ++k) {
                    i32 x = pool.AllocIdx();
                    // A previous count other than 0 means that another thread holds the same
                    // index. The range check comes first so that -1 never reaches the array.
                    if (x < 0 || owner[x].fetch_add(1) != 0) {
                        errors.fetch_add(1);
                        continue;
                    }
                    *static_cast<i32*>(pool.GetBlock(x)) = t;  // a block is only ever written by its holder
                    held.push_back(x);
                }
                for (i32 x : held) {
                    if (*static_cast<i32*>(pool.GetBlock(x)) != t) errors.fetch_add(1);
                    // Dropped before the index is freed. The other way round, a thread that
                    // received it at once could still see the old count and report a false
                    // duplicate.
                    owner[x].fetch_sub(1);
                    pool.FreeIdx(x);
                }
                held.clear();
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(pool.GetUsedCount(), 0);
}

namespace {

// Takes every block the pool can give on this thread: all distinct, then -1.
std::vector<i32> TakeAll(SMiniBlockSafeAlloc& pool) {
    std::vector<i32> got;
    std::set<i32> seen;
    // Stops at the first -1, so the length of the result is what this thread could obtain,
    // including blocks that were freed elsewhere.
    for (i32 x = pool.AllocIdx(); x >= 0; x = pool.AllocIdx()) {
        EXPECT_TRUE(seen.insert(x).second) << "index " << x << " handed out twice";
        got.push_back(x);
    }
    return got;
}

}  // namespace

TEST(SafeAlloc, BlocksFreedOnALiveThreadServeAnother) {
    SMiniBlockSafeAlloc pool(60, 200);  // 256 blocks
    const i32 capacity = pool.GetMaxPageNum() * pool.GetPageNum();
    // Main and worker advance in lockstep through four meetings: worker has freed all, main has
    // taken all, worker has found nothing, main has freed one. Both sides must make the same
    // number of arrivals or the other one waits for ever, so an early return from either is not an
    // option.
    std::barrier sync(2);
    std::thread worker([&] {
        std::vector<i32> got = TakeAll(pool);
        EXPECT_EQ(static_cast<i32>(got.size()), capacity);
        for (i32 x : got) pool.FreeIdx(x);  // some stay with this thread
        sync.arrive_and_wait();
        sync.arrive_and_wait();  // main holds everything now
        EXPECT_EQ(pool.AllocIdx(), -1);
        sync.arrive_and_wait();
        sync.arrive_and_wait();  // main has freed one
        EXPECT_EQ(static_cast<i32>(TakeAll(pool).size()), 1);
    });
    sync.arrive_and_wait();
    // Blocks resting in the worker's cache count as free, not as used.
    EXPECT_EQ(pool.GetUsedCount(), 0);
    std::vector<i32> got = TakeAll(pool);
    // Main obtains the full capacity while the worker is still alive, so blocks kept by a live
    // thread are not lost to others.
    EXPECT_EQ(static_cast<i32>(got.size()), capacity);
    EXPECT_EQ(pool.GetUsedCount(), capacity);
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    pool.FreeIdx(got.back());  // stays in this thread's cache until the worker takes it back
    sync.arrive_and_wait();
    worker.join();
    // Main freed one block and the worker took it, so the pool is full again.
    EXPECT_EQ(pool.GetUsedCount(), capacity);
}

TEST(SafeAlloc, FreeOnAnotherThreadAndMoreThreadsThanCaches) {
    constexpr int kThreads = 72;  // more than there are thread caches
    constexpr int kEach = 5;
    SMiniBlockSafeAlloc pool(24, kThreads * kEach);
    const i32 capacity = pool.GetMaxPageNum() * pool.GetPageNum();
    std::mutex mu;
    std::vector<i32> handed;  // allocated by one thread, freed by another
    std::atomic<i32> errors{0};
    std::barrier sync(kThreads);
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; ++t)
        ts.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                std::vector<i32> mine;
                for (int k = 0; k < kEach; ++k) {
                    i32 x = pool.AllocIdx();
                    if (x < 0) errors.fetch_add(1);
                    else mine.push_back(x);
                }
                std::vector<i32> theirs;
                {
                    // Held only for the exchange. A thread takes the batch left by an earlier one
                    // and leaves its own, and the frees happen after the lock is released.
                    std::lock_guard<std::mutex> lock(mu);
                    handed.swap(theirs);
                    handed.insert(handed.end(), mine.begin(), mine.end());
                }
                for (i32 x : theirs) pool.FreeIdx(x);
                // Without this meeting early threads could end before late ones start, and there
                // might never be more threads than caches.
                if (round == 0) sync.arrive_and_wait();  // every thread alive at once
            }
        });
    for (auto& t : ts) t.join();
    // The last batch left behind has no later thread to free it.
    for (i32 x : handed) pool.FreeIdx(x);
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(pool.GetUsedCount(), 0);
    EXPECT_EQ(static_cast<i32>(TakeAll(pool).size()), capacity);  // nothing left behind in ended threads' caches
}

TEST(BlockAlloc, PageGeometryAndLimits) {
    // A limit of -1 means unbounded. At 511 blocks a page, 2000 allocations need 4 pages, hence
    // the 4 * 4096 bytes below.
    SMiniBlockAlloc tiny(4, -1);
    EXPECT_EQ(tiny.GetPageNum(), 511);
    EXPECT_EQ(tiny.GetMaxPageNum(), -1);
    for (int i = 0; i < 2000; ++i) ASSERT_NE(tiny.Alloc(), nullptr);  // no limit
    EXPECT_EQ(tiny.GetUsedMem(), 4 * 4096);

    // 50 blocks at 40 to a page round up to 2 pages, so 80 can be allocated before the pool is
    // empty.
    SMiniBlockAlloc mid(100, 50);
    EXPECT_EQ(mid.GetPageNum(), 40);
    EXPECT_EQ(mid.GetMaxPageNum(), 2);
    std::set<void*> blocks;
    for (int i = 0; i < 80; ++i) {
        void* b = mid.Alloc();
        ASSERT_NE(b, nullptr);
        memset(b, 0xAB, 100);  // whole blocks are usable and do not overlap (ASan)
        EXPECT_TRUE(blocks.insert(b).second);
    }
    EXPECT_EQ(mid.Alloc(), nullptr);
    void* back = *blocks.begin();
    mid.Free(back);
    EXPECT_EQ(mid.Alloc(), back);
    mid.Clear();
    EXPECT_EQ(mid.GetUsedMem(), 0);
    EXPECT_NE(mid.Alloc(), nullptr);  // still created after Clear

    // Each block has its own page of 5008 bytes, and the limit counts blocks and pages alike.
    SMiniBlockAlloc big(5000, 10);
    EXPECT_EQ(big.GetPageNum(), 1);
    EXPECT_EQ(big.GetMaxPageNum(), 10);
    for (int i = 0; i < 10; ++i) ASSERT_NE(big.Alloc(), nullptr);
    EXPECT_EQ(big.Alloc(), nullptr);
    EXPECT_EQ(big.GetUsedMem(), 10 * 5008);

    // A failed Create does not spoil the object: the valid one further down works, and only a
    // second success is refused.
    SMiniBlockAlloc bad;
    EXPECT_EQ(bad.Create(0, 5), 0);
    EXPECT_EQ(bad.Alloc(), nullptr);
    EXPECT_EQ(bad.Create(8, 5), 1);
    EXPECT_EQ(bad.Create(8, 5), 0);
}

TEST(MemAlloc, LevelsAndHeap) {
    // Given out of order. After sorting, 16 is level 0 and 64 is level 1, which is what the
    // expected level bytes rely on.
    SMINIMEM_ALLOC_LEVEL levels[] = {{64, 100}, {16, 100}};  // sorted on Create
    SMiniMemAlloc a(levels, 2);
    struct {
        i32 size;
        // A request goes to the smallest level that holds it: 16 fits level 0, 17 needs level 1,
        // and 65 is over the largest and goes to the heap.
        u8 level;
    } cases[] = {{16, 0}, {0, 0}, {17, 1}, {64, 1}, {65, 255}, {5000, 255}};
    for (auto& c : cases) {
        u8* p = static_cast<u8*>(a.Alloc(c.size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[-1], c.level) << c.size;
        memset(p, 1, c.size);
        a.Free(p);
        u8* again = static_cast<u8*>(a.Alloc(c.size));
        // Only levels promise to reuse the last block freed. The heap may return a different
        // address.
        if (c.level != 255) {
            EXPECT_EQ(again, p) << c.size;  // back in its level, reused first
        }
        a.Free(again);
    }
    EXPECT_EQ(a.Create(levels, 2), 0);
    EXPECT_EQ(a.Alloc(-1), nullptr);
    a.Free(nullptr);
    // All blocks have been given back, yet the levels still hold their pages.
    EXPECT_GT(a.GetMemUsed(), 0);
    a.Clear();
    EXPECT_EQ(a.GetMemUsed(), 0);
    u8* p = static_cast<u8*>(a.Alloc(8));
    ASSERT_NE(p, nullptr);
    // After Clear even a small request is served from the heap, unlike the allocator below that
    // was never created and returns null.
    EXPECT_EQ(p[-1], 255);
    a.Free(p);

    SMiniMemAlloc none;
    EXPECT_EQ(none.Alloc(8), nullptr);
}

TEST(MemAlloc, OnlyTheFirst255LevelsAndExhaustedLevelsFallBack) {
    std::vector<SMINIMEM_ALLOC_LEVEL> levels;
    // Sizes 1 to 300, so size n sits at level n - 1. Levels stop at index 254 because 255 marks
    // the heap in the byte before a block.
    for (i32 i = 1; i <= 300; ++i) levels.push_back({i, 2});
    SMiniMemAlloc a(levels.data(), static_cast<i32>(levels.size()));
    u8* p = static_cast<u8*>(a.Alloc(255));
    EXPECT_EQ(p[-1], 254);
    u8* q = static_cast<u8*>(a.Alloc(256));
    EXPECT_EQ(q[-1], 255);  // level 256 was not used
    a.Free(p);
    a.Free(q);

    SMINIMEM_ALLOC_LEVEL one[] = {{8, 1}};
    SMiniMemAlloc b(one, 1);
    std::vector<u8*> got;
    // One block was asked for, but the level owns a whole page. 600 requests go past what it
    // holds, and the rest come from the heap.
    for (int i = 0; i < 600; ++i) got.push_back(static_cast<u8*>(b.Alloc(8)));
    for (u8* g : got) ASSERT_NE(g, nullptr);
    EXPECT_EQ(got.front()[-1], 0);
    EXPECT_EQ(got.back()[-1], 255);  // the level's one page is used up
    // The list mixes level and heap blocks, and the byte before each one tells Free where it
    // belongs.
    for (u8* g : got) b.Free(g);
}

TEST(FrameAlloc, FramesAndLimits) {
    SMiniFrameAlloc f(1024);
    // The constructor has already created the allocator, so a second Create is refused.
    EXPECT_EQ(f.Create(10), 0);
    EXPECT_EQ(f.Alloc(1025), nullptr);
    u8* a = static_cast<u8*>(f.Alloc(1000));
    // Only 24 bytes are left in the first frame, so this opens a second one, and the used size
    // counts both frames in full.
    u8* b = static_cast<u8*>(f.Alloc(100));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(f.GetUsedMem(), 2048);
    u8* c = static_cast<u8*>(f.Alloc(24));
    EXPECT_EQ(c, b + 100);  // packed end to end
    memset(a, 1, 1000);
    memset(b, 2, 124);
    // Releases all the allocations at once. None of the pointers above may be used afterwards.
    f.FreeAll();
    EXPECT_EQ(f.GetUsedMem(), 0);
    EXPECT_NE(f.Alloc(1024), nullptr);

    SMiniFrameAlloc none;
    EXPECT_EQ(none.Alloc(1), nullptr);
    EXPECT_EQ(none.Create(0), 0);
}

TEST(Profiler, CountsAndDump) {
    orvtest::TempDir dir;
    SMemAllocProfiler prof;
    void* a = prof.Alloc(8);
    void* b = prof.Alloc(8);
    void* c = prof.Alloc(32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 8, 0u);
    // 8 + 8 + 32 bytes asked for. Bookkeeping is not included.
    EXPECT_EQ(prof.GetMemUsed(), 48u);
    prof.Free(b);
    prof.Free(nullptr);
    EXPECT_EQ(prof.GetMemUsed(), 40u);
    std::string path = dir.file("profile.txt");
    ASSERT_EQ(prof.DumpProfile(path.c_str()), 1);
    // The second column counts allocations made, not blocks still held: size 8 shows 2 although
    // one of them has been freed.
    EXPECT_EQ(orvtest::ReadFile(path),
              "------------------ Mem Profile -----------------------\n"
              "MemSize\tAllocTimes\n"
              "32\t1\n"
              "8\t2\n"
              "------------------ End -------------------------------\n\n");
    EXPECT_EQ(prof.DumpProfile(dir.file("no/such/dir/x").c_str()), 0);
    prof.Clear();
    // Clear leaves the bytes in use as they are, so the frees that follow can still bring the
    // figure down to 0.
    EXPECT_EQ(prof.GetMemUsed(), 40u);
    prof.Free(a);
    prof.Free(c);
    EXPECT_EQ(prof.GetMemUsed(), 0u);
}
