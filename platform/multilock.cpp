#include "platform/multilock.h"

#include <new>

namespace {

u64 Word(u32 head, u32 tag) { return (static_cast<u64>(tag) << 32) | head; }

}  // namespace

SFreeLock::SFreeLock() : m_word(Word(kNone, 0)) {
    for (auto& l : m_inline) l.store(0, std::memory_order_relaxed);
}

i32 SFreeLock::Create(i32 capacity, i32 fill) {
    if (capacity < 0) return 0;
    std::atomic<u32>* links = m_inline;
    if (capacity > kInline) {
        links = new (std::nothrow) std::atomic<u32>[capacity];
        if (!links) return 0;
    }
    if (m_links && m_links != m_inline) delete[] m_links;
    m_links = links;
    m_capacity = capacity;
    for (i32 i = 0; i < capacity; ++i) m_links[i].store(kNone, std::memory_order_relaxed);
    if (fill)
        for (i32 i = 0; i < capacity; ++i) Push(i);
    return 1;
}

i32 SFreeLock::Push(i32 index) {
    if (index < 0 || index >= m_capacity) return 0;
    u64 w = m_word.load(std::memory_order_relaxed);
    u64 next;
    do {
        // The tag stays: linking to whatever head is current at the exchange is always right.
        m_links[index].store(static_cast<u32>(w), std::memory_order_relaxed);
        next = (w & 0xFFFFFFFF00000000ULL) | static_cast<u32>(index);
    } while (!m_word.compare_exchange_weak(w, next, std::memory_order_release, std::memory_order_relaxed));
    m_free.fetch_add(1);
    return 1;
}

i32 SFreeLock::Pop() {
    u64 w = m_word.load(std::memory_order_acquire);
    u32 head;
    for (;;) {
        head = static_cast<u32>(w);
        if (head == kNone) return -1;
        // A stale head's link may be rewritten meanwhile; the raised tag makes such an exchange fail.
        u32 below = m_links[head].load(std::memory_order_relaxed);
        if (m_word.compare_exchange_weak(w, Word(below, static_cast<u32>(w >> 32) + 1), std::memory_order_acq_rel,
                                         std::memory_order_acquire))
            break;
    }
    m_free.fetch_sub(1);
    return static_cast<i32>(head);
}

i32 SFreeLock::PushMany(const i32* indexes, i32 count) {
    if (!indexes || count < 1) return 0;
    for (i32 k = 0; k < count; ++k)
        if (indexes[k] < 0 || indexes[k] >= m_capacity) return 0;
    // The chain is private until the exchange, so only its last link needs redoing on a retry.
    for (i32 k = 0; k + 1 < count; ++k)
        m_links[indexes[k]].store(static_cast<u32>(indexes[k + 1]), std::memory_order_relaxed);
    u32 first = static_cast<u32>(indexes[0]);
    u32 last = static_cast<u32>(indexes[count - 1]);
    u64 w = m_word.load(std::memory_order_relaxed);
    u64 next;
    do {
        m_links[last].store(static_cast<u32>(w), std::memory_order_relaxed);
        next = (w & 0xFFFFFFFF00000000ULL) | first;
    } while (!m_word.compare_exchange_weak(w, next, std::memory_order_release, std::memory_order_relaxed));
    m_free.fetch_add(count);
    return 1;
}

i32 SFreeLock::PopMany(i32* out, i32 max) {
    if (!out || max < 1) return 0;
    u64 w = m_word.load(std::memory_order_acquire);
    i32 n;
    for (;;) {
        u32 head = static_cast<u32>(w);
        if (head == kNone) return 0;
        // The links walked may be stale; then the head or the tag has moved and the exchange fails. An unchanged
        // word means nothing was pushed or popped meanwhile, so the walk saw the stack as it is.
        n = 0;
        u32 at = head;
        while (n < max && at != kNone) {
            out[n++] = static_cast<i32>(at);
            at = m_links[at].load(std::memory_order_relaxed);
        }
        if (m_word.compare_exchange_weak(w, Word(at, static_cast<u32>(w >> 32) + 1), std::memory_order_acq_rel,
                                         std::memory_order_acquire))
            break;
    }
    m_free.fetch_sub(n);
    return n;
}

void SFreeLock::Clear() {
    if (m_links && m_links != m_inline) delete[] m_links;
    m_links = nullptr;
    for (auto& l : m_inline) l.store(0, std::memory_order_relaxed);
    m_free.store(0, std::memory_order_relaxed);
    m_capacity = 0;
    m_word.store(Word(kNone, 0), std::memory_order_relaxed);
}

SMultiLock::SMultiLock() {
    for (auto& f : m_inline) f.store(0, std::memory_order_relaxed);
}

i32 SMultiLock::Open(u32 count) {
    if (count == 0) return 0;
    std::atomic<u32>* flags = m_inline;
    if (count > kInline) {
        // Allocated before the old set goes, so a failure leaves a usable set rather than a count over no flags.
        flags = new (std::nothrow) std::atomic<u32>[count];
        if (!flags) return 0;
    }
    Close();
    m_flags = flags;
    for (u32 i = 0; i < count; ++i) m_flags[i].store(0, std::memory_order_relaxed);
    m_count = count;
    return 1;
}

i32 SMultiLock::Lock(u32 start) {
    for (u32 i = start; i < m_count; ++i) {
        u32 expected = 0;
        if (m_flags[i].compare_exchange_strong(expected, 1)) return static_cast<i32>(i);
    }
    if (start == 0) return -1;
    for (u32 i = 0; i < start && i < m_count; ++i) {
        u32 expected = 0;
        if (m_flags[i].compare_exchange_strong(expected, 1)) return static_cast<i32>(i);
    }
    return -1;
}

i32 SMultiLock::Unlock(u32 index) {
    if (index >= m_count) return 0;
    u32 expected = 1;
    return m_flags[index].compare_exchange_strong(expected, 0) ? 1 : 0;
}

void SMultiLock::Close() {
    if (!m_flags || m_flags == m_inline) return;
    delete[] m_flags;
    m_flags = nullptr;
    m_count = 0;
}
