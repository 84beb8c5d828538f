// SRingBuffer: a single-producer, single-consumer byte ring over memory that its owner supplies, carrying raw
// bytes or packets (a u32 length in host order, then that many body bytes).
//
// Layout of the owner's block of T bytes with maximum packet M: the ring (capacity T - M - 4) from the start,
// 4 unused bytes, then a tail area of M bytes into which a wrapped receive is copied so it can be handed out
// contiguously. One byte of the ring always stays free, so that full and empty differ.
//
// Threads: exactly one producer (Send, SendPak, SendBuffer, CanFill, GetEmptySize, PreFillEmpty, EndFillEmpty)
// and one consumer (Recv, RecvPak, RecvBuffer, CanSuck, GetDataSize, PreSuckData, EndSuckData) at a time; no
// lock. Init, Reinit and Clear run while neither side is active. A ring is consumed either with the Recv family
// (which releases what it handed out at the next receive) or with PreSuckData/EndSuckData, never both.
#pragma once
#include <atomic>

#include "platform/base.h"

class SRingBuffer {
public:
    SRingBuffer() = default;
    ~SRingBuffer() { Clear(); }
    SRingBuffer(const SRingBuffer&) = delete;
    SRingBuffer& operator=(const SRingBuffer&) = delete;

    // Attaches the caller's block (it stays the caller's and must outlive the ring) and zeroes it.
    // 0 when memory is null or total is not above 2 * maxPacket + 4.
    i32 Init(void* memory, u32 total, u32 maxPacket);
    // Empties the ring; 0 without memory.
    i32 Reinit();
    // Detaches the memory; every field back to 0.
    void Clear();
    // Once at least `every` bytes went in since the last time and the producer finds the ring empty, the ring's
    // pages, but the one it writes next, go back to the system (0: never), and Reinit gives back the whole block.
    // The ring's bytes then cost memory only while they are in use, instead of every page the positions ever
    // passed. Only for a page-aligned block of an anonymous private mapping, whose given-back pages read as
    // zeros. Gives back the whole block at once; call while neither side is active. With minGapMs, pages go back
    // at most that often: a busy ring then pays for the pages it refills at most once per gap, not per span.
    void SetPageGiveBack(u32 every, u32 minGapMs = 0);

    // Producer side. Free bytes (0 without memory).
    u32 GetEmptySize() const;
    // 1 when n bytes fit now and n is at most the maximum packet.
    i32 CanFill(u32 n) const;
    // Appends all n bytes or nothing: 0 for null data, n 0, no memory, n above the maximum packet or above the
    // free bytes.
    i32 Send(const void* data, u32 n);
    // Appends the 4-byte length and the body, or nothing (0) when n + 4 does not fit or the body is null while
    // n is not 0. The body may be at most maximum packet - 4 bytes.
    i32 SendPak(const void* body, u32 n);
    // Appends as many of the n bytes as are free; → that count (0 for null data, n 0, no memory, n above the
    // maximum packet).
    u32 SendBuffer(const void* data, u32 n);
    // The write position and the contiguous free length there (to the ring's end, or to one byte before the
    // read position), for filling in place; null with length 0 when there is none.
    u8* PreFillEmpty(u32& length);
    // Publishes n bytes filled in place; 0, changing nothing, when n passes the ring's end or the free bytes.
    i32 EndFillEmpty(u32 n);

    // Consumer side. Bytes written and not yet handed out (0 without memory).
    u32 GetDataSize() const;
    // 1 when at least n bytes are in the ring.
    i32 CanSuck(u32 n) const;
    // n contiguous bytes, or null (consuming nothing) when n is 0 or above the maximum packet, there is no
    // memory, or fewer are there. The bytes stay valid until the next receive call.
    u8* Recv(u32 n);
    // The next packet's body and its length; null with length 0 while no whole packet is there (a length
    // already read is kept). A packet of length 0 is consumed and yields null.
    u8* RecvPak(u32& length);
    // All data present, contiguous (at most the maximum packet when it wraps), and its length; null with length
    // 0 when empty.
    u8* RecvBuffer(u32& length);
    // The read position and the contiguous data length there, for draining in place; null with length 0 when
    // empty.
    u8* PreSuckData(u32& length);
    // Releases n bytes drained in place; 0, changing nothing, when n passes the ring's end or the data present.
    i32 EndSuckData(u32 n);

    // 1 when the peer declared a packet longer than the maximum: no packet will ever complete, so the owner
    // should drop the peer. Any thread.
    i32 IsBroken() const { return m_pending.load(std::memory_order_relaxed) > m_maxPacket ? 1 : 0; }
    // The body length of a packet whose length was read and whose body has not fully arrived (0 for none).
    u32 GetPendingLength() const { return m_pending.load(std::memory_order_relaxed); }
    u32 GetCapacity() const { return m_capacity; }
    u32 GetMaxPacket() const { return m_maxPacket; }

private:
    // Copies n bytes in at most two pieces from position write; → the new write position (not published).
    u32 CopyIn(u32 write, const void* data, u32 n);
    // Free bytes for the producer, re-reading the consumer's position only when the cached one shows too little.
    u32 FreeFor(u32 write, u32 need) {
        u32 room = m_capacity - Used(write, m_cachedRead) - 1;
        if (room >= need) return room;
        m_cachedRead = m_read.load(std::memory_order_acquire);
        return m_capacity - Used(write, m_cachedRead) - 1;
    }
    // Data bytes from read for the consumer, re-reading the producer's position only when needed.
    u32 DataFor(u32 read, u32 need) {
        u32 have = Used(m_cachedWrite, read);
        if (have >= need) return have;
        m_cachedWrite = m_write.load(std::memory_order_acquire);
        return Used(m_cachedWrite, read);
    }
    // Hands out n bytes from the next read position without releasing anything; null when fewer are there.
    u8* Take(u32 n);
    // Makes the end of the last hand-out the read position the producer sees.
    void Release() {
        if (m_published != m_nextRead) {
            m_published = m_nextRead;
            m_read.store(m_nextRead, std::memory_order_release);
        }
    }
    u32 Used(u32 write, u32 read) const { return write >= read ? write - read : write + m_capacity - read; }
    // Producer side: counts bytes put in, and gives the pages back when due and the ring is empty.
    void Filled(u32 n) { m_sinceGiveBack += n; }
    void GiveBackWhenDue(u32 write) {
        if (m_giveBackEvery && m_sinceGiveBack >= m_giveBackEvery) GiveBackEmpty(write);
    }
    void GiveBackEmpty(u32 write);
    void GiveBackAll();

    // Positions are offsets from the base, below the capacity. Each side's fields sit on a cache line of their
    // own, and each side caches the other's position, so a transfer touches the shared lines only when the
    // cached view runs short.
    u8* m_base = nullptr;
    u8* m_tail = nullptr;
    u32 m_capacity = 0;
    u32 m_maxPacket = 0;

    alignas(64) std::atomic<u32> m_write{0};  // published by the producer after the bytes are copied
    u32 m_cachedRead = 0;                     // producer's last view of m_read
    u32 m_giveBackEvery = 0;                  // 0: pages are never given back
    u32 m_sinceGiveBack = 0;                  // bytes put in since the pages were last given back
    u32 m_giveBackGapMs = 0;                  // least time between two give-backs
    u64 m_givenBackMs = 0;                    // monotonic milliseconds of the last give-back

    alignas(64) std::atomic<u32> m_read{0};  // released by the consumer; the producer measures free space by it
    u32 m_published = 0;                     // the consumer's last store to m_read
    u32 m_nextRead = 0;                      // end of the last hand-out; released at the next receive
    u32 m_cachedWrite = 0;                   // consumer's last view of m_write
    std::atomic<u32> m_pending{0};
};
