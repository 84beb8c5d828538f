// SIPCBuffer: the single-producer, single-consumer packet ring of ringbuffer.h laid out inside a shared-memory
// segment with offsets, and SIPCStream: a pair of them, one per direction, to another local process (the
// management bridge).
//
// Segment layout (both processes must use it): a 32-byte header of eight u32, every position an offset from
// the header's first byte, then the ring, 4 unused bytes and the tail area of the maximum packet size:
//   0 base offset (32)   4 read offset      8 write offset   12 tail offset (32 + capacity + 4)
//  16 next read offset  20 capacity        24 maximum packet 28 pending length
// The producer writes only the write offset; the consumer writes the read and next read offsets and the
// pending length. The peer is another process, so every offset read from the header is checked before use:
// a header out of shape makes every operation fail, never read or write outside the ring.
#pragma once
#include "platform/base.h"

class SIPCBuffer {
public:
    // Sets the header for a segment of total bytes; the ring bytes are not cleared. 0 unless total is above
    // 2 * maxPacket + 36.
    i32 Init(u32 total, u32 maxPacket);
    // 1 when the header is in shape for a segment of segmentSize bytes.
    i32 Check(u64 segmentSize) const;

    // Producer side (as SRingBuffer).
    u32 GetEmptySize() const;
    i32 CanFill(u32 n) const;
    i32 Send(const void* data, u32 n);
    i32 SendPak(const void* body, u32 n);
    u8* PreFillEmpty(u32& length);
    i32 EndFillEmpty(u32 n);

    // Consumer side (as SRingBuffer), except that RecvPak takes two calls per packet: the call that reads the
    // 4-byte length returns null, and the body comes from the next call.
    u32 GetDataSize() const;
    i32 CanSuck(u32 n) const;
    u8* Recv(u32 n);
    u8* RecvPak(u32& length);
    u8* PreSuckData(u32& length);
    i32 EndSuckData(u32 n);
    // 1 when the peer declared a packet longer than the maximum: nothing will ever complete.
    i32 IsBroken() const;
    // When IsBroken: forgets the declared packet and returns its length (its body must then be skipped);
    // else 0.
    u32 TakeOversized();
    // Discards up to n bytes of what the ring holds now, as read; the count discarded.
    u32 Skip(u32 n);

private:
    struct Shape {
        u32 cap;
        u32 max;
    };
    bool GetShape(Shape& s) const;
    // A position field as an offset into the ring; false when the peer left it out of range.
    bool Pos(const u32& field, const Shape& s, u32& rel) const;
    u8* Ring() { return reinterpret_cast<u8*>(this) + 32; }
    u32 CopyIn(const Shape& s, u32 write, u32 read, const void* data, u32 n);

    u32 m_base;
    u32 m_read;
    u32 m_write;
    u32 m_tail;
    u32 m_nextRead;
    u32 m_capacity;
    u32 m_maxPacket;
    u32 m_pending;
};
static_assert(sizeof(SIPCBuffer) == 32, "the shared header is eight u32");

// Clears and initialises the header at memory for a segment of total bytes; → the buffer, or null when memory
// is null or Init fails. The buffer lives in the caller's memory.
SIPCBuffer* SInitIPCBuffer(void* memory, u32 total, u32 maxPacket);
// Attaches to a header another side initialised, unchanged (check it with Check before use).
SIPCBuffer* SGetIPCBuffer(void* memory);

// Two shared-memory rings named name + "_RD" and name + "_WR". The creator sends into "_WR" and receives from
// "_RD"; the opener (the server) the mirror. One thread sends and one thread receives at a time.
class SIPCStream {
public:
    SIPCStream() = default;
    ~SIPCStream() { Close(); }
    SIPCStream(const SIPCStream&) = delete;
    SIPCStream& operator=(const SIPCStream&) = delete;

    // Creates (or takes over this user's existing) segments of size bytes each, maps and initialises them.
    // 1 on success; on failure nothing stays open or created.
    i32 Create(const char* name, u32 size, u32 maxPacket);
    // Opens both existing segments and checks their headers. 1 on success; on failure nothing stays open.
    i32 Open(const char* name);
    // The write buffer's SendPak.
    i32 SendPak(const void* body, u32 n);
    // The read buffer's RecvPak (two calls per packet). A packet the peer declares longer than the read
    // buffer's maximum is skipped whole, as its bytes arrive, and the packets behind it are read.
    u8* RecvPak(u32& length);
    // The length of the last packet skipped as too long since the previous call, once; else 0.
    u32 TakeSkipped();
    // 1 when the peer's pending packet length is above the maximum; never once RecvPak skips it.
    i32 IsBroken() const;
    // Unmaps both segments and marks for removal those this side created.
    void Close();

private:
    SIPCBuffer* m_writeBuf = nullptr;
    SIPCBuffer* m_readBuf = nullptr;
    i32 m_wrId = -1;
    u32 m_ownWr = 0;
    i32 m_rdId = -1;
    u32 m_ownRd = 0;
    // The bytes of a too-long packet still to be skipped, and the length of the last one skipped.
    u32 m_skipLeft = 0;
    u32 m_skipped = 0;
};
