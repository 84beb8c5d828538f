#include "platform/ringbuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ctime>

namespace {

uintptr_t PageSize() {
    static const uintptr_t size = [] {
        long n = sysconf(_SC_PAGESIZE);
        return n > 0 ? static_cast<uintptr_t>(n) : uintptr_t{4096};
    }();
    return size;
}

// Read once per span that went through a ring: the coarse clock is precise enough and cheap.
u64 CoarseMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return static_cast<u64>(t.tv_sec) * 1000 + static_cast<u64>(t.tv_nsec) / 1000000;
}

// Hands the whole pages within [from, to) back to the system.
void GiveBackPages(uintptr_t from, uintptr_t to) {
    const uintptr_t page = PageSize();
    from = (from + page - 1) & ~(page - 1);
    to &= ~(page - 1);
    if (from < to) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace

i32 SRingBuffer::Init(void* memory, u32 total, u32 maxPacket) {
    if (!memory || static_cast<u64>(total) <= 2ULL * maxPacket + 4) return 0;
    memset(memory, 0, total);
    m_base = static_cast<u8*>(memory);
    m_capacity = total - maxPacket - 4;
    m_maxPacket = maxPacket;
    m_tail = m_base + m_capacity + 4;
    Reinit();
    return 1;
}

i32 SRingBuffer::Reinit() {
    if (!m_base) return 0;
    m_write.store(0, std::memory_order_relaxed);
    m_cachedRead = 0;
    m_read.store(0, std::memory_order_relaxed);
    m_published = 0;
    m_nextRead = 0;
    m_cachedWrite = 0;
    m_pending.store(0, std::memory_order_relaxed);
    m_sinceGiveBack = 0;
    if (m_giveBackEvery) GiveBackAll();
    return 1;
}

void SRingBuffer::SetPageGiveBack(u32 every, u32 minGapMs) {
    m_giveBackEvery = every;
    m_sinceGiveBack = 0;
    m_giveBackGapMs = minGapMs;
    m_givenBackMs = CoarseMs();
    if (every && m_base) GiveBackAll();
}

void SRingBuffer::GiveBackAll() {
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_base);
    GiveBackPages(base, base + m_capacity + 4 + m_maxPacket);
}

void SRingBuffer::GiveBackEmpty(u32 write) {
    // Only an empty ring: the consumer then holds none of the ring's bytes (a hand-out it may still read from
    // the tail area lies beyond the ring's end and stays). The page at the write position is written next.
    if (m_read.load(std::memory_order_acquire) != write) return;
    m_cachedRead = write;
    m_sinceGiveBack = 0;
    if (m_giveBackGapMs) {
        const u64 now = CoarseMs();
        if (now - m_givenBackMs < m_giveBackGapMs) return;  // looked at again after another span
        m_givenBackMs = now;
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_base), page = PageSize();
    const uintptr_t at = (base + write) & ~(page - 1);
    GiveBackPages(base, at);
    GiveBackPages(at + page, base + m_capacity);
}

void SRingBuffer::Clear() {
    m_base = nullptr;
    m_tail = nullptr;
    m_capacity = 0;
    m_maxPacket = 0;
    m_write.store(0, std::memory_order_relaxed);
    m_cachedRead = 0;
    m_read.store(0, std::memory_order_relaxed);
    m_published = 0;
    m_nextRead = 0;
    m_cachedWrite = 0;
    m_pending.store(0, std::memory_order_relaxed);
    m_giveBackEvery = 0;
    m_sinceGiveBack = 0;
    m_giveBackGapMs = 0;
    m_givenBackMs = 0;
}

u32 SRingBuffer::GetEmptySize() const {
    if (!m_base) return 0;
    return m_capacity - Used(m_write.load(std::memory_order_relaxed), m_read.load(std::memory_order_acquire)) - 1;
}

u32 SRingBuffer::GetDataSize() const {
    if (!m_base) return 0;
    return Used(m_write.load(std::memory_order_acquire), m_nextRead);
}

i32 SRingBuffer::CanFill(u32 n) const { return m_base && n <= m_maxPacket && n <= GetEmptySize() ? 1 : 0; }

i32 SRingBuffer::CanSuck(u32 n) const {
    if (!m_base) return 0;
    return Used(m_write.load(std::memory_order_acquire), m_read.load(std::memory_order_relaxed)) >= n ? 1 : 0;
}

u32 SRingBuffer::CopyIn(u32 write, const void* data, u32 n) {
    // With n within the free bytes, only the ring's end can split the copy.
    u32 toEnd = m_capacity - write;
    if (n < toEnd) {
        memcpy(m_base + write, data, n);
        return write + n;
    }
    memcpy(m_base + write, data, toEnd);
    memcpy(m_base, static_cast<const u8*>(data) + toEnd, n - toEnd);
    return n - toEnd;
}

i32 SRingBuffer::Send(const void* data, u32 n) {
    if (!data || n == 0 || !m_base || n > m_maxPacket) return 0;
    u32 write = m_write.load(std::memory_order_relaxed);
    GiveBackWhenDue(write);
    if (n > FreeFor(write, n)) return 0;
    m_write.store(CopyIn(write, data, n), std::memory_order_release);
    Filled(n);
    return 1;
}

i32 SRingBuffer::SendPak(const void* body, u32 n) {
    if (!m_base || (n != 0 && !body) || m_maxPacket < 4 || n > m_maxPacket - 4) return 0;
    u32 write = m_write.load(std::memory_order_relaxed);
    GiveBackWhenDue(write);
    if (n + 4 > FreeFor(write, n + 4)) return 0;
    // Length and body are published together, so the consumer never sees half a packet.
    if (n + 4 < m_capacity - write) {
        // The whole packet lies before the ring's end: the usual case, with the length as one fixed-size store.
        memcpy(m_base + write, &n, 4);
        if (n) memcpy(m_base + write + 4, body, n);
        write += n + 4;
    } else {
        write = CopyIn(write, &n, 4);
        if (n) write = CopyIn(write, body, n);
    }
    m_write.store(write, std::memory_order_release);
    Filled(n + 4);
    return 1;
}

u32 SRingBuffer::SendBuffer(const void* data, u32 n) {
    if (!data || n == 0 || !m_base || n > m_maxPacket) return 0;
    u32 write = m_write.load(std::memory_order_relaxed);
    GiveBackWhenDue(write);
    u32 room = FreeFor(write, n);
    if (n > room) n = room;
    if (n == 0) return 0;
    m_write.store(CopyIn(write, data, n), std::memory_order_release);
    Filled(n);
    return n;
}

u8* SRingBuffer::PreFillEmpty(u32& length) {
    length = 0;
    if (!m_base) return nullptr;
    u32 write = m_write.load(std::memory_order_relaxed);
    GiveBackWhenDue(write);
    u32 read = m_cachedRead = m_read.load(std::memory_order_acquire);
    // Filling up to the end while the reader sits at the base would make the ring look empty.
    u32 n = write < read ? read - write - 1 : m_capacity - write - (read == 0 ? 1 : 0);
    if (n == 0) return nullptr;
    length = n;
    return m_base + write;
}

i32 SRingBuffer::EndFillEmpty(u32 n) {
    if (!m_base) return 0;
    u32 write = m_write.load(std::memory_order_relaxed);
    if (n > m_capacity - write || n > FreeFor(write, n)) return 0;
    write += n;
    if (write == m_capacity) write = 0;
    m_write.store(write, std::memory_order_release);
    Filled(n);
    return 1;
}

u8* SRingBuffer::Take(u32 n) {
    u32 read = m_nextRead;
    if (DataFor(read, n) < n) return nullptr;
    u32 toEnd = m_capacity - read;
    if (n > toEnd) {
        memcpy(m_tail, m_base + read, toEnd);
        memcpy(m_tail + toEnd, m_base, n - toEnd);
        m_nextRead = n - toEnd;
        return m_tail;
    }
    m_nextRead = read + n == m_capacity ? 0 : read + n;
    return m_base + read;
}

u8* SRingBuffer::Recv(u32 n) {
    if (n == 0 || !m_base || n > m_maxPacket) return nullptr;
    Release();
    return Take(n);
}

u8* SRingBuffer::RecvPak(u32& length) {
    length = 0;
    if (!m_base || m_maxPacket < 4) return nullptr;
    Release();
    u32 pending = m_pending.load(std::memory_order_relaxed);
    if (pending == 0) {
        // A whole packet that lies before the ring's end is handed out in place without noting its length as
        // pending; every other case takes the general path below, which reads the same length again.
        u32 read = m_nextRead;
        u32 toEnd = m_capacity - read;
        if (toEnd > 4 && DataFor(read, 4) >= 4) {
            u32 n;
            memcpy(&n, m_base + read, 4);
            if (n != 0 && n <= m_maxPacket && n + 4 < toEnd && DataFor(read, n + 4) >= n + 4) {
                m_nextRead = read + n + 4;
                length = n;
                return m_base + read + 4;
            }
        }
        u8* head = Take(4);
        if (!head) return nullptr;
        memcpy(&pending, head, 4);
        m_pending.store(pending, std::memory_order_relaxed);
        if (pending == 0) return nullptr;
    }
    if (pending > m_maxPacket) return nullptr;
    u8* body = Take(pending);
    if (!body) return nullptr;
    length = pending;
    m_pending.store(0, std::memory_order_relaxed);
    return body;
}

u8* SRingBuffer::RecvBuffer(u32& length) {
    length = 0;
    if (!m_base) return nullptr;
    Release();
    u32 read = m_nextRead;
    u32 n = DataFor(read, m_capacity);
    if (n == 0) return nullptr;
    u32 toEnd = m_capacity - read;
    // In place up to the ring's end; a wrapped rest goes through the tail area, at most its size.
    if (n > toEnd && n > m_maxPacket) n = toEnd > m_maxPacket ? toEnd : m_maxPacket;
    u8* p = Take(n);
    if (p) length = n;
    return p;
}

u8* SRingBuffer::PreSuckData(u32& length) {
    length = 0;
    if (!m_base) return nullptr;
    u32 read = m_published;
    u32 write = m_cachedWrite = m_write.load(std::memory_order_acquire);
    u32 n = write >= read ? write - read : m_capacity - read;
    if (n == 0) return nullptr;
    length = n;
    return m_base + read;
}

i32 SRingBuffer::EndSuckData(u32 n) {
    if (!m_base) return 0;
    u32 read = m_published;
    if (n > m_capacity - read || n > DataFor(read, n)) return 0;
    read += n;
    if (read == m_capacity) read = 0;
    m_nextRead = read;
    Release();
    return 1;
}
