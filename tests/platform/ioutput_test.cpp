#include "platform/ioutput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

template <u32 N>
std::string Bytes(const SMemOutput<N>& m) {
    return std::string(m.GetBuffer(), m.GetSize());
}

// Reads back what a binary stream wrote.
class SBufInput final : public SInput {
public:
    explicit SBufInput(std::string bytes) : m_bytes(std::move(bytes)) {}
    u32 FromDevice(char* buf, u32 len) override {
        u32 n = std::min<u32>(len, static_cast<u32>(m_bytes.size() - m_at));
        std::memcpy(buf, m_bytes.data() + m_at, n);
        m_at += n;
        return n;
    }
    size_t Left() const { return m_bytes.size() - m_at; }

private:
    std::string m_bytes;
    size_t m_at = 0;
};

}  // namespace

TEST(Output, TextFormOfEachValue) {
    const u8 blk[2] = {0x01, 0xAB};
    struct {
        std::string want;
        void (*write)(SOutput&, const u8*);
    } cases[] = {
        {"65", [](SOutput& o, const u8*) { o << char(65); }},
        {"-1", [](SOutput& o, const u8*) { o << char(-1); }},
        {"255", [](SOutput& o, const u8*) { o << static_cast<unsigned char>(255); }},
        {"-32768", [](SOutput& o, const u8*) { o << short(-32768); }},
        {"65535", [](SOutput& o, const u8*) { o << static_cast<unsigned short>(65535); }},
        {"-2147483648", [](SOutput& o, const u8*) { o << int(-2147483647 - 1); }},
        {"4294967295", [](SOutput& o, const u8*) { o << 4294967295u; }},
        {"-9223372036854775807", [](SOutput& o, const u8*) { o << -9223372036854775807LL; }},
        {"18446744073709551615", [](SOutput& o, const u8*) { o << 18446744073709551615ULL; }},
        {"1.500000", [](SOutput& o, const u8*) { o << 1.5f; }},
        {"01AB", [](SOutput& o, const u8* b) { o << SOBin(b, 2); }},
        {"AB01", [](SOutput& o, const u8* b) { o << SOBinInv(b, 2); }},
        {"abc", [](SOutput& o, const u8*) { o << "abc"; }},
        {"xyz", [](SOutput& o, const u8*) { o << std::string("xyz"); }},
        {"a7b", [](SOutput& o, const u8*) { o << "a" << 7 << "b"; }},
    };
    for (const auto& c : cases) {
        SStrOutput s;
        c.write(s, blk);
        EXPECT_EQ(s.Str(), c.want);
        SMemOutput<64> m;
        c.write(m, blk);
        EXPECT_EQ(Bytes(m), c.want);
    }
}

TEST(Output, BinaryFormIsHostBytes) {
    SMemOutput<256> m;
    m.m_binary = 1;
    m << "abc" << std::string("de") << char(-1) << short(0x0102) << 0x01020304 << 0x0102030405060708LL << 1.5f
      << SOEndl(0);
    const std::string want("\x03\0\0\0abc\x02\0\0\0de\xFF\x02\x01\x04\x03\x02\x01"
                           "\x08\x07\x06\x05\x04\x03\x02\x01\x00\x00\xC0\x3F\n",
                           7 + 6 + 1 + 2 + 4 + 8 + 4 + 1);
    EXPECT_EQ(Bytes(m), want);
}

TEST(Output, BlockLimits) {
    std::vector<u8> big(8193, 0x5A);
    SMemOutput<20000> text, bin;
    bin.m_binary = 1;
    text << SOBin(big.data(), 4097) << SOBinInv(big.data(), 4097);
    EXPECT_EQ(text.GetSize(), 0u);
    text << SOBin(big.data(), 4096);
    EXPECT_EQ(text.GetSize(), 8192u);
    bin << SOBin(big.data(), 4097);
    EXPECT_EQ(bin.GetSize(), 4097u);
    bin << SOBin(big.data(), 8193) << SOBinInv(big.data(), 8193);
    EXPECT_EQ(bin.GetSize(), 4097u);
    const u8 two[2] = {1, 2};
    bin << SOBinInv(two, 2);  // the binary form keeps the order
    EXPECT_EQ(Bytes(bin).substr(4097), std::string("\x01\x02", 2));
}

TEST(Output, LineEnds) {
    SStrOutput s;
    s << "a" << SOEndl(0);
    EXPECT_EQ(s.Str(), "a\n");
    SMemOutput<16> m;
    m << "a" << SOEndl(0);
    EXPECT_EQ(m.GetSize(), 3u);
    EXPECT_EQ(Bytes(m), std::string("a\n\0", 3));
    EXPECT_STREQ(m.GetBuffer(), "a\n");
}

TEST(Output, MemoryBufferDropsWritesThatDoNotFit) {
    SMemOutput<1024> m;
    std::string fill(1020, 'x');
    EXPECT_EQ(m.Out(fill), 1020u);
    EXPECT_EQ(m.ToDevice("12345678", 8), 0u);
    EXPECT_EQ(m.GetSize(), 1020u);
    EXPECT_EQ(m.ToDevice("1234", 4), 4u);
    EXPECT_EQ(m.GetSize(), 1024u);
    EXPECT_EQ(m.ToDevice("1", 1), 0u);
}

TEST(Output, TextDevicesRefuseBinary) {
    SStrOutput s;
    s.m_binary = 1;
    EXPECT_EQ(s.ToDevice("abc", 3), 0u);
    s << "abc" << 5;
    EXPECT_EQ(s.Str(), "");
    SStdOutput o;
    o.m_binary = 1;
    EXPECT_EQ(o.ToDevice("abc", 3), 0u);
}

TEST(Output, FormattedOut) {
    SStrOutput s;
    EXPECT_EQ(s.Out("%s=%d", "hp", 12), 5u);
    EXPECT_EQ(s.Out("100%"), 4u);  // a plain text is never a format
    EXPECT_EQ(s.Str(), "hp=12100%");
    SStrOutput big;
    std::string longText(9000, 'q');
    EXPECT_EQ(big.Out("%s", longText.c_str()), 8191u);
    EXPECT_EQ(big.Str(), std::string(8191, 'q'));
    SStrOutput a;
    SAssertPrint(a, "p != 0", "x.cpp", 42);
    EXPECT_EQ(a.Str(), "Orvane Assert: p != 0 [File:x.cpp] [Line: 42]");
}

TEST(Output, StandardAndDebugOutputWriteTextUnformatted) {
    testing::internal::CaptureStdout();
    SStdOutput o;
    o << "%s%n" << 3 << SOEndl(0);
    SDebugOutput d;
    d << "dbg%d";
    STraceDebugString("|trace%s");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "%s%n3\ndbg%d|trace%s");
}

TEST(Output, FileGetsExactBytesAndIsTruncated) {
    orvtest::TempDir dir;
    const std::string path = dir.file("out.bin");
    ASSERT_TRUE(orvtest::WriteFile(path, "old content that is longer"));
    {
        SFileOutput f(path.c_str(), 0);
        f << "ab" << 7 << SOEndl(0);
        EXPECT_EQ(orvtest::ReadFile(path), std::string("ab7\n\0", 5));  // flushed at once
    }
    {
        SFileOutput f(path.c_str(), 1);
        f << 0x01020304;
    }
    EXPECT_EQ(orvtest::ReadFile(path), std::string("\x04\x03\x02\x01", 4));
    SFileOutput bad((dir.path() + "/missing/x").c_str(), 0);
    EXPECT_EQ(bad.ToDevice("a", 1), 0u);
}

TEST(Input, ReadsBackTheBinaryForm) {
    SMemOutput<512> m;
    m.m_binary = 1;
    u8 blk[3] = {9, 8, 7};
    m << "hello" << std::string("wo\0rld", 6) << char(-5) << static_cast<unsigned char>(200) << short(-300)
      << static_cast<unsigned short>(60000) << -7 << 4000000000u << -8000000000LL << 9000000000ULL << 2.25f
      << SOBin(blk, 3);
    SBufInput in(Bytes(m));
    char text[8192];
    std::string str;
    char c;
    unsigned char uc;
    short sh;
    unsigned short us;
    int i;
    unsigned u;
    long long ll;
    unsigned long long ull;
    float f;
    u8 got[3] = {};
    SOBin gb(got, 3);
    in >> text >> str >> c >> uc >> sh >> us >> i >> u >> ll >> ull >> f >> gb >> SOEndl(0);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(str, "wo");  // the string takes the text up to its first zero
    EXPECT_EQ(c, -5);
    EXPECT_EQ(uc, 200);
    EXPECT_EQ(sh, -300);
    EXPECT_EQ(us, 60000);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_EQ(ll, -8000000000LL);
    EXPECT_EQ(ull, 9000000000ULL);
    EXPECT_EQ(f, 2.25f);
    EXPECT_EQ(0, std::memcmp(got, blk, 3));
    EXPECT_EQ(in.Left(), 0u);
}

TEST(Input, OverlongTextLengthReadsNoText) {
    const u32 len = 8192;
    std::string bytes(reinterpret_cast<const char*>(&len), 4);
    bytes += "tail";
    SBufInput in(bytes);
    char text[8192];
    std::strcpy(text, "stale");
    in >> text;
    EXPECT_STREQ(text, "");
    EXPECT_EQ(in.Left(), 4u);
    SBufInput in2(bytes);
    std::string s = "stale";
    in2 >> s;
    EXPECT_EQ(s, "");
    EXPECT_EQ(in2.Left(), 4u);
}
