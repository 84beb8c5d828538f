// Block pools and allocators, sized at start-up so that play never calls the heap except to add a page.
//
// SMiniBlockSafeAlloc  thread-safe, lock-free pool of numbered blocks (the world objects shared by all cores).
// SMiniBlockAlloc      single-threaded pool with an intrusive free list.
// SMiniMemAlloc        size classes over up to 255 SMiniBlockAlloc levels (the script allocator's pool).
// SMiniFrameAlloc      bump allocator over equal frames, freed all at once.
// SMemAllocProfiler    heap allocator that counts requests by size and dumps the histogram.
#pragma once
#include <map>
#include <vector>

#include "platform/multilock.h"

// Blocks of one size, numbered 0..capacity-1, any number of threads at once. Each block sits in a slot behind
// a 4-byte header holding its index; slots are rounded up to 8 bytes and placed so that every block is
// 8-byte aligned. Entry i of the block table is the slot of index i (the block is 4 bytes after it); it is
// written once, before the index is first handed out, and never moves, so a holder of an index may read it
// without a lock. Pages are added on demand up to the maximum and kept until Clear.
//
// Each thread keeps a few free indexes of its own in front of the shared stack, so that allocation and release
// on one thread touch no line another thread writes. An index may be freed on any thread. A thread that finds
// no free index anywhere else takes back the indexes other threads keep, so exhaustion is reported only when
// no free block is left in the pool.
class SMiniBlockSafeAlloc {
public:
    SMiniBlockSafeAlloc() = default;
    // Constructs and calls Create.
    SMiniBlockSafeAlloc(i32 blockSize, i32 maxBlocks);
    ~SMiniBlockSafeAlloc() { Clear(); }
    SMiniBlockSafeAlloc(const SMiniBlockSafeAlloc&) = delete;
    SMiniBlockSafeAlloc& operator=(const SMiniBlockSafeAlloc&) = delete;

    // 1; 0 when already created, an argument is below 1, or a table cannot be allocated. The pool holds
    // maxBlocks rounded up to whole pages. Not while other threads use the pool.
    i32 Create(i32 blockSize, i32 maxBlocks);
    // The index of a newly taken block, or -1 when the pool is exhausted (or not created). Any thread; a
    // thread's own last freed index comes back first.
    i32 AllocIdx();
    // The address of a newly taken block, or null. Any thread.
    void* Alloc();
    // Returns the block of an index this caller holds; out-of-range indexes are ignored. Any thread.
    void FreeIdx(i32 index);
    // Returns a block that Alloc gave; an address whose header does not match the table is ignored.
    void Free(void* block);
    // The slot of an index (null when not carved); the block is 4 bytes after it.
    u8* GetSlot(i32 index) const;
    // The block of an index, or null.
    void* GetBlock(i32 index) const;
    // Bytes held by tables and pages; 0 when not created.
    i64 GetUsedMem() const;
    i32 GetBlockSize() const { return m_blockSize; }
    i32 GetSlotSize() const { return m_slotSize; }
    i32 GetPageNum() const { return m_blocksPerPage; }
    i32 GetMaxPageNum() const { return m_maxPages; }
    // Blocks handed out and not yet returned; exact while no allocation or free is in progress.
    i32 GetUsedCount() const;
    // Frees every page and table; back to not created. Not while other threads use the pool.
    void Clear();

private:
    static constexpr i32 kCacheSize = 62;
    static constexpr i32 kCaches = 64;  // at most 64: thread slots are bits of one word
    // A thread's free indexes. The word holds the item count in its low half and a sequence raised by every
    // change in its high half; a count of kBusy means one party (the thread itself, or another thread taking
    // the items back) works on the items, which belong to whoever swapped kBusy in.
    struct alignas(64) SCache {
        std::atomic<u64> word{0};
        i32 items[kCacheSize];
    };

    i32 Refill();
    SCache* MyCache() const;
    // Fills an empty cache held busy from the shared stack, in the order the stack would hand them out.
    i32 FillCache(SCache* cache);
    // The shared stack, new pages, then the other threads' caches; -1 only when all are empty at one moment.
    i32 AllocSlow();
    // Takes a busy-free, non-empty cache's indexes: one for the caller, the rest onto the shared stack. -1 with
    // state 1 when nothing was found but a cache was busy or changed, 2 when every cache was idle and empty.
    i32 Reclaim(i32& state);

    u32 m_created = 0;
    u8** m_blocks = nullptr;
    SFreeLock m_freeBlocks;
    std::atomic<i32> m_nextBlock{0};
    u8** m_pages = nullptr;
    SFreeLock m_pageStack;
    std::atomic<i32> m_nextPage{0};
    std::atomic<i32> m_carving{0};  // refills between claiming a page and pushing its last block
    SCache* m_caches = nullptr;     // kCaches, one per thread slot
    i32 m_cacheLimit = 0;           // items a cache holds at most; 0: small pools keep no caches
    i32 m_pageSize = 0;
    i32 m_blockSize = 0;
    i32 m_slotSize = 0;
    i32 m_blocksPerPage = 0;
    i32 m_maxPages = 0;
    i32 m_maxBlocks = 0;
    // A large pool carves its pages one after another from one reserved range backed by huge pages, so that
    // a walk over many of its blocks (players, actors) does not miss the address cache at every block; small
    // pools, and any pool when the range cannot be had, take each page from the heap.
    u8* m_range = nullptr;
    size_t m_rangeBytes = 0;
    size_t m_pageStride = 0;
};

// Single-threaded pool of blocks of one size; freed blocks are reused last-freed-first. One thread only.
class SMiniBlockAlloc {
public:
    SMiniBlockAlloc() = default;
    SMiniBlockAlloc(i32 blockSize, i32 maxBlocks);
    ~SMiniBlockAlloc() { Clear(); }
    SMiniBlockAlloc(const SMiniBlockAlloc&) = delete;
    SMiniBlockAlloc& operator=(const SMiniBlockAlloc&) = delete;

    // 1; 0 when already created or blockSize is below 1. maxBlocks -1: no limit.
    i32 Create(i32 blockSize, i32 maxBlocks);
    // A block, or null when the page limit is reached or the heap fails.
    void* Alloc();
    // Takes back a block of this pool.
    void Free(void* block);
    // Page count × page size.
    i64 GetUsedMem() const { return m_created ? static_cast<i64>(m_pageCount) * m_pageSize : 0; }
    i32 GetBlockSize() const { return m_blockSize; }
    i32 GetPageNum() const { return m_blocksPerPage; }
    i32 GetMaxPageNum() const { return m_maxPages; }
    // Frees every page; the pool stays created and empty.
    void Clear();

private:
    u32 m_created = 0;
    u8* m_free = nullptr;   // a free block's first 8 bytes hold the next free block
    u8* m_pageList = nullptr;  // a page's first 8 bytes hold the next page
    i32 m_pageCount = 0;
    i32 m_blockSize = 0;
    i32 m_blocksPerPage = 0;
    i32 m_pageSize = 0;
    i32 m_maxPages = 0;
};

// One level of SMiniMemAlloc: requests up to size bytes, at most count blocks (-1: no limit).
struct SMINIMEM_ALLOC_LEVEL {
    i32 size;
    i32 count;
};

struct SMINIMEM_LEVEL_INFO {
    SMiniBlockAlloc* pool;
    i32 blockSize;  // the level's size + 1 for the level byte
};

// Size classes: a one-byte level number sits in front of each block (255 = from the heap). A request larger
// than every level, or whose level is exhausted, is served from the heap. One thread only.
class SMiniMemAlloc {
public:
    SMiniMemAlloc() = default;
    SMiniMemAlloc(const SMINIMEM_ALLOC_LEVEL* levels, i32 levelCount);
    ~SMiniMemAlloc();
    SMiniMemAlloc(const SMiniMemAlloc&) = delete;
    SMiniMemAlloc& operator=(const SMiniMemAlloc&) = delete;

    // 1; 0 when already created. Only the first 255 levels are used; levels with a size below 1 are skipped.
    i32 Create(const SMINIMEM_ALLOC_LEVEL* levels, i32 levelCount);
    // At least size usable bytes, or null when not created, size is negative or the heap fails.
    void* Alloc(i32 size);
    // Returns a block of Alloc to where it came from; null does nothing.
    void Free(void* block);
    i64 GetMemUsed() const;
    // Destroys every level; the allocator stays created and serves everything from the heap.
    void Clear();

private:
    u32 m_created = 0;
    std::vector<SMINIMEM_LEVEL_INFO> m_levels;
};

// Bump allocation in frames of frameSize bytes; blocks are packed with no padding and freed all at once.
// One thread only.
class SMiniFrameAlloc {
public:
    SMiniFrameAlloc() = default;
    explicit SMiniFrameAlloc(i32 frameSize);
    ~SMiniFrameAlloc() { FreeAll(); }
    SMiniFrameAlloc(const SMiniFrameAlloc&) = delete;
    SMiniFrameAlloc& operator=(const SMiniFrameAlloc&) = delete;

    // 1; 0 when frameSize is below 1 or a frame size is already set.
    i32 Create(i32 frameSize);
    // bytes contiguous bytes, valid until FreeAll; null when bytes exceeds the frame size or the heap fails.
    void* Alloc(i32 bytes);
    void Free(void*) {}
    // Frees every frame; the next Alloc starts a new one.
    void FreeAll();
    // Frames × frame size.
    i64 GetUsedMem() const { return static_cast<i64>(m_frames.size()) * m_frameSize; }

private:
    i32 m_frameSize = 0;
    u8* m_pos = nullptr;
    i32 m_left = 0;
    std::vector<u8*> m_frames;
};

// A row of SMemAllocProfiler's dump; rows compare by times.
struct SMEM_PROFILE_INFO {
    i32 size;
    i32 times;
    bool operator<(const SMEM_PROFILE_INFO& o) const { return times < o.times; }
};

// Heap allocation that counts requests by size. The request size sits in the 4 bytes in front of each block
// (blocks stay 8-byte aligned). One thread only.
class SMemAllocProfiler {
public:
    // size bytes, or null when size is negative or the heap fails.
    void* Alloc(i32 size);
    // null does nothing. The histogram is not lowered.
    void Free(void* block);
    u32 GetMemUsed() const { return m_used; }
    // Empties the histogram; the bytes in use stay.
    void Clear() { m_counts.clear(); }
    // Writes the histogram, least frequent size first; 0 when the file cannot be written.
    i32 DumpProfile(const char* path) const;

private:
    std::map<i32, i32> m_counts;
    u32 m_used = 0;
};
