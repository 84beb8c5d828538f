/*
 * Checks the RPC name headers, the message batch that fills a ring and the reader that takes
 * packets apart again. Messages go into an SMsgBatch, Flush hands one packet to Ring::Send, and
 * SC2WReader::Dispatch delivers the messages to a Sink. A packet starts with a zero byte and a
 * byte that is 1 for a compressed body; records follow, each a two-byte length and its message.
 * Some packets are built by hand to reach forms a batch would not produce. The sink collects
 * across calls, so tests clear it between steps.
 */
#include "core/c2w_messager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compress/compressor.h"
#include "compress/mlzocompressor.h"

namespace {

// Ties the compressor to a test's scope, so a failed ASSERT that returns early still releases it.
// It must not be copied, as both copies would call Release.
struct Lzo {
    Lzo() : c(SCreateMiniLzoCompressor()) {}
    ~Lzo() { c->Release(); }
    ICompressor* c;
};

// A ring stand-in: keeps every packet, or refuses while closed.
struct Ring {
    std::vector<std::vector<u8>> packets;
    bool open = true;
    // Matches the send callback the batch takes: ctx carries the Ring, 0 means refused and 1
    // taken. The bytes are copied, so a packet can still be inspected after the batch has been
    // emptied and refilled.
    static i32 Send(void* ctx, const u8* data, u32 len) {
        Ring* r = static_cast<Ring*>(ctx);
        if (!r->open) return 0;
        r->packets.emplace_back(data, data + len);
        return 1;
    }
};

// Copies by length, so messages holding zero bytes compare correctly.
struct Sink : IC2WMsgSink {
    std::vector<std::string> got;
    void OnMessage(const u8* msg, u32 len) override { got.emplace_back(reinterpret_cast<const char*>(msg), len); }
};

// The first byte decides how a reader treats a message, so it is set apart from the fill. With len
// 0 the string stays empty and first is unused.
std::string Msg(u8 first, u32 len, u8 fill = 'a') {
    std::string m(len, static_cast<char>(fill));
    if (len) m[0] = static_cast<char>(first);
    return m;
}

// The one-byte-length form takes type, length, name and a closing zero: 1 + 1 + 15 + 1 = 18 for
// the first name. The length excludes the closing zero.
TEST(C2WHeaders, TypesLengthsAndRefusals) {
    u8 buf[300];
    EXPECT_EQ(SC2WRPCPackHeader("SNotiWorldState", buf, sizeof buf), 18);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[1], 15);
    EXPECT_STREQ(reinterpret_cast<char*>(buf + 2), "SNotiWorldState");
    EXPECT_EQ(SW2CRPCPackHeader("a", buf, sizeof buf), 4);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(SS2CRPCPackHeader("ab", buf, sizeof buf), 5);
    EXPECT_EQ(buf[0], 2);
    EXPECT_EQ(buf[1], 2);
    // These two put a zero byte before the length, so the name starts at offset 3 and "xyz" needs
    // 1 + 2 + 3 + 1 = 7 bytes.
    for (auto fn : {SWS2GRPCPackHeader, SG2WSRPCPackHeader}) {
        EXPECT_EQ(fn("xyz", buf, sizeof buf), 7);
        EXPECT_EQ(buf[0], 1);
        EXPECT_EQ(buf[1], 0);
        EXPECT_EQ(buf[2], 3);
        EXPECT_STREQ(reinterpret_cast<char*>(buf + 3), "xyz");
    }
    // 255 is the largest length one byte can hold, giving 258 bytes in all; 256 is refused rather
    // than cut.
    std::string n255(255, 'n'), n256(256, 'n');
    EXPECT_EQ(SC2WRPCPackHeader(n255.c_str(), buf, sizeof buf), 258);
    EXPECT_EQ(SC2WRPCPackHeader(n256.c_str(), buf, sizeof buf), -1);
    EXPECT_EQ(SC2WRPCPackHeader(nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(SC2WRPCPackHeader("abc", nullptr, 10), -1);
    // "abc" needs exactly 6 bytes here, so 5 is one short. The wider form needs 7, which is why
    // the same 6 fail below.
    EXPECT_EQ(SC2WRPCPackHeader("abc", buf, 5), -1);
    EXPECT_EQ(SC2WRPCPackHeader("abc", buf, 6), 6);
    EXPECT_EQ(SWS2GRPCPackHeader("abc", buf, 6), -1);
}

TEST(C2WBatch, SmallBatchesStayPlainLargerOnesCompressWhenShorter) {
    Lzo lzo;
    // The limit is on used bytes: 95 + 4 = 99 stays plain even though it would shrink, while 96 +
    // 4 = 100 is compressed. The random row is large enough but does not get shorter, so it is
    // sent plain.
    struct {
        u32 msgLen;       // one message: used = msgLen + 4
        u8 fill;          // 'a' compresses, 0 marks random bytes
        u8 compressed;
    } cases[] = {{95, 'a', 0}, {96, 'a', 1}, {400, 'a', 1}, {400, 0, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.msgLen);
        SMsgBatch b;
        Ring ring;
        std::string m = Msg(2, c.msgLen, c.fill ? c.fill : 'x');
        if (!c.fill) {
            u32 x = 12345;
            // A fixed seed gives the same noise on each run; the u32 arithmetic wraps by
            // definition.
            for (auto& ch : m) ch = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
            // The noise also overwrote the first byte. It must be a plain message value again,
            // since 0 would mark a nested batch and a value above 16 would be ignored.
            m[0] = 2;
        }
        ASSERT_EQ(b.CacheOne(m.data(), c.msgLen), 1);
        ASSERT_EQ(b.GetUsed(), c.msgLen + 4);
        ASSERT_EQ(b.Flush(lzo.c, Ring::Send, &ring, 7), 1);
        ASSERT_EQ(ring.packets.size(), 1u);
        const auto& p = ring.packets[0];
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[1], c.compressed);
        if (c.compressed) {
            EXPECT_LT(p.size(), c.msgLen + 4);
        } else {
            EXPECT_EQ(p.size(), c.msgLen + 4);
        }
        EXPECT_EQ(b.GetUsed(), 0u);
        EXPECT_EQ(b.GetLastFlush(), 7u);
        // Whatever the form, the reader gives back the one message.
        SC2WReader reader(16, SC2W_WORLD_UNPACK);
        Sink sink;
        reader.Dispatch(p.data(), static_cast<u32>(p.size()), lzo.c, sink);
        ASSERT_EQ(sink.got.size(), 1u);
        EXPECT_EQ(sink.got[0], m);
    }
}

TEST(C2WBatch, LargestMessageAndFullBuffers) {
    SMsgBatch b;
    Ring ring;
    std::string big = Msg(3, SC2W_MAX_MSG);
    EXPECT_EQ(b.Cache(big.data(), 15357, nullptr, Ring::Send, &ring, 1), 0);  // refused even after a flush
    // 15356 + 2 header bytes + 2 length bytes = 15360, which fills the batch exactly.
    EXPECT_EQ(b.Cache(big.data(), 15356, nullptr, Ring::Send, &ring, 1), 1);
    EXPECT_EQ(b.GetUsed(), SC2W_BATCH_SIZE);
    // A full buffer is flushed first, then the message goes into the emptied one.
    EXPECT_EQ(b.Cache("\x02x", 2, nullptr, Ring::Send, &ring, 2), 1);
    ASSERT_EQ(ring.packets.size(), 1u);
    EXPECT_EQ(ring.packets[0].size(), SC2W_BATCH_SIZE);
    // 2 header bytes, 2 length bytes and the 2-byte message.
    EXPECT_EQ(b.GetUsed(), 6u);
    // A ring that refuses keeps the batch for the next pass and refuses the new message.
    std::string half = Msg(2, 10000);
    ASSERT_EQ(b.Cache(half.data(), 10000, nullptr, Ring::Send, &ring, 3), 1);
    ring.open = false;
    EXPECT_EQ(b.Cache(half.data(), 10000, nullptr, Ring::Send, &ring, 4), 0);
    // The kept batch is 6 + 2 + 10000 bytes. Another 10002 would not fit, so Cache had to flush,
    // and the closed ring refused it.
    EXPECT_EQ(b.GetUsed(), 10008u);
    EXPECT_EQ(b.Flush(nullptr, Ring::Send, &ring, 5), 0);
    ring.open = true;
    EXPECT_EQ(b.Flush(nullptr, Ring::Send, &ring, 6), 1);
    ASSERT_EQ(ring.packets.size(), 2u);
    SC2WReader reader(16, SC2W_WORLD_UNPACK);
    Sink sink;
    reader.Dispatch(ring.packets[1].data(), static_cast<u32>(ring.packets[1].size()), nullptr, sink);
    ASSERT_EQ(sink.got.size(), 2u);
    EXPECT_EQ(sink.got[0], "\x02x");
    EXPECT_EQ(sink.got[1], half);
    // Flushing an empty batch sends nothing.
    EXPECT_EQ(b.Flush(nullptr, Ring::Send, &ring, 7), 1);
    EXPECT_EQ(ring.packets.size(), 2u);
}

// Builds one record as it lies in a batch. The length is 16 bits in host byte order, so m must
// stay below 65536 bytes.
std::string Record(const std::string& m) {
    u16 l = static_cast<u16>(m.size());
    return std::string(reinterpret_cast<char*>(&l), 2) + m;
}

TEST(C2WReader, LimitsNestingOverrunsAndBadCompression) {
    Lzo lzo;
    // A center reader: first bytes up to 9.
    SC2WReader center(9, SC2W_CENTER_UNPACK);
    Sink sink;
    // The explicit length 2 keeps the zero bytes, which a plain literal would end at. "\x01"
    // stands apart from "call" because c and a would otherwise be read as more hex digits.
    std::string inner = std::string("\0\0", 2) + Record("\x04in") + Record("\x01" "call");
    std::string batch = std::string("\0\0", 2) + Record("\x02one") + Record(inner) + Record("\x0aten") +
                        Record("") + Record("\x09nine");
    center.Dispatch(reinterpret_cast<const u8*>(batch.data()), static_cast<u32>(batch.size()), lzo.c, sink);
    // Nested messages arrive at the place of their batch. The record starting with 10 and the
    // empty one are skipped without ending the batch or counting as overruns.
    std::vector<std::string> expected = {"\x02one", "\x04in", "\x01" "call", "\x09nine"};
    EXPECT_EQ(sink.got, expected);
    EXPECT_EQ(center.GetOverruns(), 0u);

    // A record running past its batch ends the batch there and is counted.
    sink.got.clear();
    // The record claims 16 bytes but 3 follow. The message before it is still delivered.
    std::string cut = std::string("\0\0", 2) + Record("\x02ok") + std::string("\x10\x00\x03zz", 5);
    center.Dispatch(reinterpret_cast<const u8*>(cut.data()), static_cast<u32>(cut.size()), lzo.c, sink);
    EXPECT_EQ(sink.got, std::vector<std::string>{"\x02ok"});
    EXPECT_EQ(center.GetOverruns(), 1u);
    // One leftover byte cannot hold a two-byte length, so it counts as an overrun too.
    std::string odd = std::string("\0\0", 2) + Record("\x02ok") + std::string("\x01", 1);
    center.Dispatch(reinterpret_cast<const u8*>(odd.data()), static_cast<u32>(odd.size()), lzo.c, sink);
    EXPECT_EQ(center.GetOverruns(), 2u);

    // Corrupt compressed bytes, or no compressor, drop the whole batch.
    sink.got.clear();
    std::string bad = std::string("\0\x01", 2) + "garbage that is not lzo";
    center.Dispatch(reinterpret_cast<const u8*>(bad.data()), static_cast<u32>(bad.size()), lzo.c, sink);
    SMsgBatch b;
    Ring ring;
    std::string m = Msg(2, 500);
    b.CacheOne(m.data(), 500);
    b.Flush(lzo.c, Ring::Send, &ring, 0);
    // Makes sure the packet really is compressed; a plain one would be readable without a
    // compressor and prove nothing.
    ASSERT_EQ(ring.packets[0][1], 1);
    center.Dispatch(ring.packets[0].data(), static_cast<u32>(ring.packets[0].size()), nullptr, sink);
    EXPECT_TRUE(sink.got.empty());
    EXPECT_EQ(center.GetDropped(), 2u);

    // Empty messages and first bytes above the limit are ignored.
    center.Dispatch(reinterpret_cast<const u8*>("\x0a"), 1, lzo.c, sink);
    center.Dispatch(reinterpret_cast<const u8*>("\x02"), 0, lzo.c, sink);
    EXPECT_TRUE(sink.got.empty());
    SC2WReader world(16, SC2W_WORLD_UNPACK);
    // The limit is inclusive: 0x10 is 16 and passes, 0x11 is 17 and is ignored.
    world.Dispatch(reinterpret_cast<const u8*>("\x10" "x"), 2, lzo.c, sink);
    world.Dispatch(reinterpret_cast<const u8*>("\x11" "x"), 2, lzo.c, sink);
    EXPECT_EQ(sink.got, std::vector<std::string>{"\x10" "x"});
}

// Each record is 1002 bytes, so the loop stops at 20 records, 20040 bytes. That is more than one
// batch holds, so the packet is packed by hand.
TEST(C2WReader, CompressedBatchBeyondTheCenterRoomIsDropped) {
    Lzo lzo;
    // 20000 bytes of records compress well but do not fit the center's 16384-byte room.
    std::string records;
    while (records.size() < 20000) records += Record(Msg(2, 1000));
    std::vector<u8> packed(40000);
    // Compress takes the room in out and leaves the packed size there. Two bytes are kept in front
    // for the packet header.
    u32 out = static_cast<u32>(packed.size()) - 2;
    ASSERT_EQ(lzo.c->Compress(packed.data() + 2, out, reinterpret_cast<const u8*>(records.data()),
                              static_cast<u32>(records.size()), 0),
              1);
    packed[0] = 0;
    packed[1] = 1;
    Sink sink;
    SC2WReader center(9, SC2W_CENTER_UNPACK);
    center.Dispatch(packed.data(), out + 2, lzo.c, sink);
    EXPECT_TRUE(sink.got.empty());
    EXPECT_EQ(center.GetDropped(), 1u);
    SC2WReader world(16, SC2W_WORLD_UNPACK);
    world.Dispatch(packed.data(), out + 2, lzo.c, sink);
    // The same packet unpacks in the world reader, which shows that the center dropped it for its
    // size and not for bad data.
    EXPECT_EQ(sink.got.size(), 20u);
}

}  // namespace
