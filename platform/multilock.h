// SFreeLock, the lock-free stack of small indexes behind every thread-shared pool and slot list, and
// SMultiLock, a fixed set of try-lock flags.
#pragma once
#include <atomic>

#include "platform/base.h"

// Indexes 0..capacity-1; any number of threads may Push and Pop at once. The links live in an array of their
// own (inline up to 20 entries, else on the heap), so nothing is stored inside the managed objects. Head and a
// tag that every pop raises share one 64-bit word changed only by compare-exchange, which defeats ABA.
// An index must be pushed only by its one owner and never while it is already on the stack.
class SFreeLock {
public:
    SFreeLock();
    ~SFreeLock() { Clear(); }
    SFreeLock(const SFreeLock&) = delete;
    SFreeLock& operator=(const SFreeLock&) = delete;

    // Sizes a new or cleared stack; with fill pushes 0, 1, ... capacity - 1, so the first pop is capacity - 1.
    // 0 for a negative capacity or when the link array cannot be allocated. No other thread may use the stack.
    i32 Create(i32 capacity, i32 fill);
    // 1; 0 (nothing changes) for an index outside 0..capacity-1. Any thread.
    i32 Push(i32 index);
    // The index taken from the top, or -1 when empty. Any thread.
    i32 Pop();
    // Pushes count indexes with one exchange, indexes[0] ending on top (as if pushed last); 1, or 0 (nothing
    // changes) when count is below 1 or an index is out of range. The same ownership rule holds for each.
    i32 PushMany(const i32* indexes, i32 count);
    // Pops up to max indexes with one exchange into out, the top first; → how many (0 when empty). Any thread.
    i32 PopMany(i32* out, i32 max);
    // Indexes on the stack; exact only while no push or pop is in progress.
    i32 GetFreeCount() const { return m_free.load(std::memory_order_relaxed); }
    i32 GetCapacity() const { return m_capacity; }
    // Frees a heap link array and empties the stack. No other thread may use the stack.
    void Clear();

private:
    static constexpr i32 kInline = 20;
    static constexpr u32 kNone = 0xFFFFFFFFu;

    std::atomic<u64> m_word;  // head (low half) and tag (high half)
    std::atomic<i32> m_free{0};
    i32 m_capacity = 0;
    std::atomic<u32>* m_links = nullptr;
    std::atomic<u32> m_inline[kInline];
};

// count try-lock flags; a thread takes the first free one from a starting index. Any thread.
class SMultiLock {
public:
    SMultiLock();
    ~SMultiLock() { Close(); }
    SMultiLock(const SMultiLock&) = delete;
    SMultiLock& operator=(const SMultiLock&) = delete;

    // 0 for a count of 0 or when the flags cannot be allocated (more than 200 live on the heap), and the set
    // stays as it was; else 1 with every flag free. No other thread may use the object.
    i32 Open(u32 count);
    // Takes the first free flag from start to the end, then from 0 up to start; → its index or -1 when all are
    // taken.
    i32 Lock(u32 start);
    // 1 when the flag was taken and is now free, 0 when it was already free or the index is out of range.
    i32 Unlock(u32 index);
    // Frees heap flags (more than 200) and ends the set; a set of inline flags stays usable.
    // No other thread may use the object.
    void Close();

private:
    static constexpr u32 kInline = 200;

    std::atomic<u32> m_inline[kInline];
    std::atomic<u32>* m_flags = nullptr;
    u32 m_count = 0;
};
