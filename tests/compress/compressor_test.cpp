// LZO and LZMA through ICompressor, and the .lzma file tool.
#include <gtest/gtest.h>
#include <lzma.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compress/lzmacompressor.h"
#include "compress/lzmafile.h"
#include "compress/mlzocompressor.h"
#include "tests/support/test_support.h"

namespace {

// Xorshift generator that keeps the low byte of each 32-bit state, so a given seed yields the same
// bytes in every run. The seed must not be zero: shifts and xors of zero stay zero, and the result
// would be n zero bytes.
std::string Noise(size_t n, u32 seed) {
    std::string s(n, '\0');
    u32 x = seed;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x);
    }
    return s;
}

// Whole rows are appended until at least n bytes exist, then the tail is cut, so the last row may
// be partial. The two counters come round together only after 977 * 13 = 12701 rows.
std::string Text(size_t n) {
    std::string s;
    for (u32 i = 0; s.size() < n; ++i) s += "row " + std::to_string(i % 977) + "\tname_" + std::to_string(i % 13) + "\r\n";
    s.resize(n);
    return s;
}

struct Input {
    const char* what;
    std::string bytes;
};

std::vector<Input> Inputs() {
    return {{"empty", ""}, {"tiny", "a"}, {"small text", "hello hello hello"}, {"incompressible", Noise(70000, 7)},
            {"large text", Text(1024 * 1024 + 333)}};
}

// The compressors are reference counted, so the smart pointer gives its reference back through
// Release instead of deleting the object.
struct Releaser {
    void operator()(ICompressor* c) const { c->Release(); }
};
using Ptr = std::unique_ptr<ICompressor, Releaser>;

TEST(Compressor, LzoRoundTrips) {
    Ptr c(SCreateMiniLzoCompressor());
    ASSERT_TRUE(c);
    EXPECT_EQ(1, c->GetRef());
    for (const Input& in : Inputs()) {
        SCOPED_TRACE(in.what);
        u32 srcLen = static_cast<u32>(in.bytes.size());
        std::vector<u8> packed(SLzoCompressBound(srcLen));
        // Goes in as the room available and comes back as the packed size, which the decompression
        // below then uses as its input length.
        u32 packedLen = static_cast<u32>(packed.size());
        ASSERT_EQ(1, c->Compress(packed.data(), packedLen, reinterpret_cast<const u8*>(in.bytes.data()), srcLen, 9));
        // The spare byte keeps the buffer from being empty when the input is.
        std::vector<u8> out(srcLen + 1);
        u32 outLen = static_cast<u32>(out.size());
        ASSERT_EQ(1, c->DeCompress(out.data(), outLen, packed.data(), packedLen));
        EXPECT_EQ(in.bytes, std::string(reinterpret_cast<char*>(out.data()), outLen));
        // Lengths 0 and 1 are left out: 0 - 1 would wrap to 4294967295 in u32, and 1 - 1 would
        // leave a buffer of no bytes.
        if (srcLen > 1) {
            // Too little room is a failure, never an overrun.
            std::vector<u8> small(srcLen - 1);
            u32 smallLen = static_cast<u32>(small.size());
            EXPECT_EQ(0, c->DeCompress(small.data(), smallLen, packed.data(), packedLen));
            EXPECT_LE(smallLen, srcLen - 1);
        }
    }
    u8 junk[8] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4};
    u8 out[64];
    u32 outLen = sizeof(out);
    EXPECT_EQ(0, c->DeCompress(out, outLen, junk, sizeof(junk)));
}

TEST(Compressor, LzmaRoundTripsAndProps) {
    Ptr c(SCreateLzmaCompressor());
    ASSERT_TRUE(c);
    for (const Input& in : Inputs()) {
        SCOPED_TRACE(in.what);
        u32 srcLen = static_cast<u32>(in.bytes.size());
        // Noise can grow when packed, so there is slack: 70000 bytes get 70000 + 23333 + 128 =
        // 93461, and the empty input still gets 128.
        std::vector<u8> packed(srcLen + srcLen / 3 + 128);
        u32 packedLen = static_cast<u32>(packed.size());
        ASSERT_EQ(1, c->Compress(packed.data(), packedLen, reinterpret_cast<const u8*>(in.bytes.data()), srcLen, 0));
        // Five property bytes of level 5 whatever level was asked: lc 3, lp 0, pb 2 and a 16 MiB dictionary.
        ASSERT_GE(packedLen, 5u);
        // In the LZMA header the first byte is (pb * 5 + lp) * 9 + lc, here (2 * 5 + 0) * 9 + 3 =
        // 93 = 0x5D. The other four are the dictionary size, low byte first: 0x01000000 =
        // 16777216.
        const u8 props[5] = {0x5D, 0x00, 0x00, 0x00, 0x01};
        EXPECT_EQ(0, std::memcmp(packed.data(), props, 5));
        std::vector<u8> out(srcLen);
        u32 outLen = srcLen;
        ASSERT_EQ(1, c->DeCompress(out.data(), outLen, packed.data(), packedLen));
        EXPECT_EQ(in.bytes, std::string(reinterpret_cast<char*>(out.data()), outLen));
        if (srcLen > 100) {
            u32 smallLen = srcLen / 2;
            EXPECT_EQ(0, c->DeCompress(out.data(), smallLen, packed.data(), packedLen));
            // The previous call had the whole stream and half the room; this one has full room and
            // half the stream. outLen is set again because it is both capacity and result.
            packedLen /= 2;
            outLen = srcLen;
            EXPECT_EQ(0, c->DeCompress(out.data(), outLen, packed.data(), packedLen));
        }
    }
    // Four bytes cannot hold even the five property bytes, so Compress has to fail, and dstLen
    // must keep its value.
    u8 dst[4];
    u32 dstLen = 4;
    const u8 src[4] = {1, 2, 3, 4};
    EXPECT_EQ(0, c->Compress(dst, dstLen, src, 4, 5));
    EXPECT_EQ(4u, dstLen);
    u8 out[16];
    u32 outLen = sizeof(out);
    // Likewise a source of four bytes ends before its properties do.
    EXPECT_EQ(0, c->DeCompress(out, outLen, src, 4));
}

std::string LzmaAloneOfLiblzma(const std::string& data) {
    // liblzma writes the stand-alone form with an unknown size and an end marker.
    lzma_options_lzma opt;
    lzma_lzma_preset(&opt, 1);
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&s, &opt) != LZMA_OK) return {};
    std::string out(data.size() + data.size() / 2 + 1024, '\0');
    s.next_in = reinterpret_cast<const uint8_t*>(data.data());
    s.avail_in = data.size();
    s.next_out = reinterpret_cast<uint8_t*>(out.data());
    s.avail_out = out.size();
    // A single call with LZMA_FINISH must consume the input and write the whole stream, so the
    // buffer is sized for that beforehand. Anything but LZMA_STREAM_END turns into an empty
    // string, which shows up in the caller as a failed decode.
    lzma_ret r = lzma_code(&s, LZMA_FINISH);
    out.resize(out.size() - s.avail_out);
    lzma_end(&s);
    return r == LZMA_STREAM_END ? out : std::string();
}

TEST(LzmaFile, EncodeDecodeAndRefusals) {
    orvtest::TempDir dir;
    std::string plain = dir.file("plain"), packed = dir.file("packed.lzma"), back = dir.file("back");
    std::string content = Text(300000) + Noise(100000, 3);
    orvtest::WriteFile(plain, content);
    const char* enc[] = {"e", plain.c_str(), packed.c_str()};
    ASSERT_EQ(1, SExcLzmaCmd(3, enc));
    std::string bytes = orvtest::ReadFile(packed);
    ASSERT_GT(bytes.size(), 13u);
    // The header is 13 bytes: five of properties, then the plain size in eight, low byte first. It
    // is copied in host order, so the comparison with 400000 holds on a little-endian machine.
    u64 size;
    std::memcpy(&size, bytes.data() + 5, 8);
    EXPECT_EQ(content.size(), size);
    EXPECT_EQ(0x5D, static_cast<u8>(bytes[0]));
    const char* dec[] = {"D", packed.c_str(), back.c_str()};
    ASSERT_EQ(1, LzmaExc(3, dec));
    EXPECT_EQ(content, orvtest::ReadFile(back));

    // An unknown size ends at the stream's end marker.
    std::string alone = dir.file("alone.lzma");
    orvtest::WriteFile(alone, LzmaAloneOfLiblzma(content));
    const char* dec2[] = {"d", alone.c_str(), back.c_str()};
    ASSERT_EQ(1, LzmaExc(3, dec2));
    EXPECT_EQ(content, orvtest::ReadFile(back));

    // A stream cut short fails and leaves no output behind.
    std::string cut = dir.file("cut.lzma"), cutOut = dir.file("cut.out");
    // The first half still contains the complete header announcing 400000 bytes, so the shortage
    // appears only once decoding is under way.
    orvtest::WriteFile(cut, bytes.substr(0, bytes.size() / 2));
    const char* dec3[] = {"d", cut.c_str(), cutOut.c_str()};
    EXPECT_EQ(0, LzmaExc(3, dec3));
    EXPECT_NE(0, ::access(cutOut.c_str(), F_OK));

    struct Bad {
        const char* what;
        i32 count;
        const char* cmd;
        std::string in;
    } bads[] = {{"unknown command", 3, "x", plain}, {"two-character command", 3, "ee", plain},
                {"encode without output", 2, "e", plain}, {"decode without output", 2, "d", packed},
                {"missing input", 3, "d", dir.file("nothere")}, {"count 4", 4, "e", plain}};
    for (const Bad& b : bads) {
        SCOPED_TRACE(b.what);
        std::string out = dir.file("bad.out");
        // Four valid pointers are passed whatever b.count says, so a refusal for a wrong count
        // comes from the count itself and not from a missing argument.
        const char* args[] = {b.cmd, b.in.c_str(), out.c_str(), out.c_str()};
        EXPECT_EQ(0, LzmaExc(b.count, args));
    }
    std::string empty = dir.file("empty"), emptyPacked = dir.file("empty.lzma"), emptyBack = dir.file("empty.back");
    orvtest::WriteFile(empty, "");
    const char* e1[] = {"e", empty.c_str(), emptyPacked.c_str()};
    const char* e2[] = {"d", emptyPacked.c_str(), emptyBack.c_str()};
    // Zero bytes are valid content: both directions must report success, unlike the missing input
    // above.
    ASSERT_EQ(1, LzmaExc(3, e1));
    ASSERT_EQ(1, LzmaExc(3, e2));
    EXPECT_EQ("", orvtest::ReadFile(emptyBack));
}

}  // namespace
