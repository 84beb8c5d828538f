// The wire form of the messages between the center and the worlds, independent of either core: the headers of
// named script calls, the batch buffer that collects small messages and flushes them once per pass
// (compressed with LZO from 100 bytes on when that is shorter), and the reader that unpacks a batch and hands
// every message in it to its core.
//
// A message is a byte string whose first byte says what it is: 0 a batch (u8 0, u8 compressed flag, records
// of a u16 length and that many bytes), 1 a named script call (u8 1, u8 name length n, the name, u8 0, packed
// script values), 2 and up a module message. Everything here runs on one core's runner; nothing is locked.
#pragma once
#include <memory>

#include "platform/base.h"

class ICompressor;

// Script-call headers. Each writes its header into buf and returns its length, or -1 (nothing written) for a
// null name or buffer, a name longer than 255 bytes, or a header longer than cap.
// Type 1 between cores: u8 1, u8 n, the name, u8 0 (n + 3 bytes).
i32 SC2WRPCPackHeader(const char* name, u8* buf, u32 cap);
i32 SW2CRPCPackHeader(const char* name, u8* buf, u32 cap);
// Type 2 from a world to a client: u8 2, u8 n, the name, u8 0.
i32 SS2CRPCPackHeader(const char* name, u8* buf, u32 cap);
// Cross server (parent to child, child to parent): u16 1 little-endian, u8 n, the name, u8 0 (n + 4 bytes).
i32 SWS2GRPCPackHeader(const char* name, u8* buf, u32 cap);
i32 SG2WSRPCPackHeader(const char* name, u8* buf, u32 cap);

constexpr u32 SC2W_BATCH_SIZE = 15360;
// The largest message a batch can take: an empty batch needs the message, its 2-byte length and the header.
constexpr u32 SC2W_MAX_MSG = SC2W_BATCH_SIZE - 4;
// Batches of fewer bytes (header included) are never compressed.
constexpr u32 SC2W_COMPRESS_FROM = 100;
// Decompression room of each side's reader.
constexpr u32 SC2W_CENTER_UNPACK = 16384;
constexpr u32 SC2W_WORLD_UNPACK = 32768;

// Hands a finished packet to the ring toward the peer; 1 when it was taken whole, 0 when the ring refused it.
typedef i32 (*SC2WSendFn)(void* ctx, const u8* data, u32 len);

// One direction's batch buffer.
class SMsgBatch {
public:
    SMsgBatch() = default;
    SMsgBatch(const SMsgBatch&) = delete;
    SMsgBatch& operator=(const SMsgBatch&) = delete;

    // Appends one message as a record; 0 (nothing changed) when it does not fit the room left.
    i32 CacheOne(const void* msg, u32 len);
    // Sends the batch through send: plain up to 99 bytes, else LZO-compressed when a compressor is given and
    // the result is shorter than the records. 1 when sent (or empty); 0 when the ring refused it, the batch
    // then staying whole for the next flush. now is the millisecond clock, kept as the last flush time.
    i32 Flush(ICompressor* compressor, SC2WSendFn send, void* ctx, u32 now);
    // CacheOne, and when the batch is full a flush and one more try. The result of the last try.
    i32 Cache(const void* msg, u32 len, ICompressor* compressor, SC2WSendFn send, void* ctx, u32 now);

    u32 GetUsed() const { return m_used; }
    const u8* GetData() const { return m_buf; }
    u32 GetLastFlush() const { return m_lastFlush; }
    void SetLastFlush(u32 now) { m_lastFlush = now; }
    void Clear() { m_used = 0; }

private:
    u8 m_buf[SC2W_BATCH_SIZE];
    u32 m_used = 0;
    u32 m_lastFlush = 0;
};

// Receives the messages that a reader takes out of a packet: script calls (first byte 1) and module messages
// (2 up to the side's limit). A message handed out is valid only during the call.
class IC2WMsgSink {
public:
    virtual void OnMessage(const u8* msg, u32 len) = 0;

protected:
    ~IC2WMsgSink() = default;
};

// Unpacks packets on one side: the limit is the highest first byte that side reads (9 on the center, 16 on a
// world), unpackRoom its decompression room.
class SC2WReader {
public:
    // Its decompression room is allocated here, once.
    SC2WReader(u32 limit, u32 unpackRoom);
    SC2WReader(const SC2WReader&) = delete;
    SC2WReader& operator=(const SC2WReader&) = delete;

    // Dispatches one packet: an empty message or a first byte above the limit is ignored; a batch is
    // unpacked (a compressed one with compressor; without one, or when it does not decompress into the room,
    // the whole batch is dropped) and each record dispatched the same way, in order; a record that runs past
    // the end of its batch ends that batch and is counted. Every other message goes to sink.
    void Dispatch(const u8* msg, u32 len, ICompressor* compressor, IC2WMsgSink& sink);

    // Batches cut short by a record that overran them.
    u32 GetOverruns() const { return m_overruns; }
    // Compressed batches that could not be unpacked.
    u32 GetDropped() const { return m_dropped; }

private:
    void DispatchAt(const u8* msg, u32 len, ICompressor* compressor, IC2WMsgSink& sink, u32 depth);

    u32 m_limit;
    u32 m_unpackRoom;
    std::unique_ptr<u8[]> m_unpack;  // one room per nesting level
    u32 m_overruns = 0;
    u32 m_dropped = 0;
};
