/*
 * Builds script-call headers, collects messages into a batch and takes batches apart again.
 * SMsgBatch writes two header bytes and then length-prefixed records, compresses only what follows
 * the header, and empties itself once send accepts the packet. SC2WReader undoes this: it unpacks
 * when the flag byte is set, walks the records and passes each through the same dispatch, so a
 * record may itself be a batch.
 */
#include "core/c2w_messager.h"

#include <cstring>

#include "compress/compressor.h"

namespace {

// Room for the LZO form of a full batch (LZO may grow its input slightly).
constexpr u32 kPackRoom = 31742;
// Nesting depth of batches inside batches that a reader follows; writers never nest them.
constexpr u32 kMaxDepth = 4;

i32 PackHeader(const char* name, u8* buf, u32 cap, u32 typeBytes, u8 type) {
    if (!name || !buf) return -1;
    size_t n = std::strlen(name);
    if (n > 255) return -1;
    // Type, length byte, name and terminator: "abc" gives 6 bytes with a one-byte type and 7 with
    // a two-byte one.
    u32 total = static_cast<u32>(n) + typeBytes + 2;
    if (total > cap) return -1;
    buf[0] = type;
    if (typeBytes == 2) buf[1] = 0;
    buf[typeBytes] = static_cast<u8>(n);
    std::memcpy(buf + typeBytes + 1, name, n + 1);
    return static_cast<i32>(total);
}

}  // namespace

i32 SC2WRPCPackHeader(const char* name, u8* buf, u32 cap) { return PackHeader(name, buf, cap, 1, 1); }
i32 SW2CRPCPackHeader(const char* name, u8* buf, u32 cap) { return PackHeader(name, buf, cap, 1, 1); }
i32 SS2CRPCPackHeader(const char* name, u8* buf, u32 cap) { return PackHeader(name, buf, cap, 1, 2); }
i32 SWS2GRPCPackHeader(const char* name, u8* buf, u32 cap) { return PackHeader(name, buf, cap, 2, 1); }
i32 SG2WSRPCPackHeader(const char* name, u8* buf, u32 cap) { return PackHeader(name, buf, cap, 2, 1); }

i32 SMsgBatch::CacheOne(const void* msg, u32 len) {
    if (!msg && len) return 0;
    // The first record also pays for the 2-byte batch header: two 10-byte messages take m_used
    // from 0 to 14 and then to 26.
    u32 need = len + (m_used == 0 ? 4 : 2);
    // len is checked on its own because need can wrap for a huge len.
    if (len > SC2W_MAX_MSG || need > SC2W_BATCH_SIZE - m_used) return 0;
    if (m_used == 0) m_used = 2;
    u16 l = static_cast<u16>(len);
    std::memcpy(m_buf + m_used, &l, 2);
    if (len) std::memcpy(m_buf + m_used + 2, msg, len);
    m_used += len + 2;
    return 1;
}

i32 SMsgBatch::Flush(ICompressor* compressor, SC2WSendFn send, void* ctx, u32 now) {
    if (m_used == 0) {
        m_lastFlush = now;
        return 1;
    }
    const u8* data = m_buf;
    u32 len = m_used;
    u8 packed[kPackRoom];
    m_buf[0] = 0;
    m_buf[1] = 0;
    if (m_used >= SC2W_COMPRESS_FROM && compressor) {
        // The largest input is 15358 bytes, for which SLzoCompressBound gives 16384, well inside
        // this room.
        u32 out = kPackRoom - 2;
        if (compressor->Compress(packed + 2, out, m_buf + 2, m_used - 2, 0) && out < m_used - 2) {
            packed[0] = 0;
            packed[1] = 1;
            data = packed;
            len = out + 2;
        }
    }
    // m_buf still has the plain records even when packed was sent, so a refused batch can be
    // compressed afresh on the next try.
    if (!send(ctx, data, len)) return 0;
    m_used = 0;
    m_lastFlush = now;
    return 1;
}

i32 SMsgBatch::Cache(const void* msg, u32 len, ICompressor* compressor, SC2WSendFn send, void* ctx, u32 now) {
    if (CacheOne(msg, len)) return 1;
    if (!Flush(compressor, send, ctx, now)) return 0;
    return CacheOne(msg, len);
}

SC2WReader::SC2WReader(u32 limit, u32 unpackRoom)
    : m_limit(limit), m_unpackRoom(unpackRoom), m_unpack(new u8[static_cast<size_t>(unpackRoom) * kMaxDepth]) {}

void SC2WReader::Dispatch(const u8* msg, u32 len, ICompressor* compressor, IC2WMsgSink& sink) {
    DispatchAt(msg, len, compressor, sink, 0);
}

void SC2WReader::DispatchAt(const u8* msg, u32 len, ICompressor* compressor, IC2WMsgSink& sink, u32 depth) {
    if (!msg || len == 0 || msg[0] > m_limit) return;
    if (msg[0] != 0) {
        sink.OnMessage(msg, len);
        return;
    }
    if (len < 2 || depth >= kMaxDepth) return;
    const u8* p = msg + 2;
    u32 left = len - 2;
    if (msg[1] != 0) {
        // Each depth has its own room, since the outer batch's remaining records may still lie in
        // its room while a nested one is unpacked.
        u8* room = m_unpack.get() + static_cast<size_t>(depth) * m_unpackRoom;
        u32 out = m_unpackRoom;
        if (!compressor || !compressor->DeCompress(room, out, p, left)) {
            ++m_dropped;
            return;
        }
        p = room;
        left = out;
    }
    while (left > 0) {
        u16 l;
        if (left < 2) {
            ++m_overruns;
            return;
        }
        std::memcpy(&l, p, 2);
        if (static_cast<u32>(l) > left - 2) {
            ++m_overruns;
            return;
        }
        // A zero-length record is ignored by this call, and the loop still moves on by its 2
        // length bytes.
        DispatchAt(p + 2, l, compressor, sink, depth + 1);
        p += l + 2u;
        left -= l + 2u;
    }
}
