#include "platform/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// One bit at a time, straight from the definition: the sliced code must agree with it.
u32 BitwiseCrc32(const u8* p, size_t n) {
    u32 r = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        r ^= p[i];
        for (int b = 0; b < 8; ++b) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    }
    return ~r;
}

}  // namespace

TEST(Crc32, StandardVectors) {
    EXPECT_EQ(SToCrc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(SToCrc32("", 0), 0u);
    EXPECT_EQ(SToCrc32("abc", -3), 0u);
    EXPECT_EQ(SToCrc32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
    EXPECT_EQ(crc32_table[1], 0x77073096u);
    EXPECT_EQ(crc32_table[255], 0x2D02EF8Du);
}

TEST(Crc32, EveryLengthAndAlignmentMatchesBitwise) {
    std::mt19937 rng(7);
    std::vector<u8> buf(300);
    for (auto& b : buf) b = static_cast<u8>(rng());
    for (size_t off = 0; off < 8; ++off)
        for (size_t n = 0; n + off <= 200; ++n)
            ASSERT_EQ(SToCrc32(buf.data() + off, static_cast<i32>(n)), BitwiseCrc32(buf.data() + off, n))
                << "off " << off << " len " << n;
}

TEST(Crc32, PiecesEqualWhole) {
    std::mt19937 rng(11);
    std::vector<u8> buf(100000);
    for (auto& b : buf) b = static_cast<u8>(rng());
    const u32 whole = SToCrc32(buf.data(), static_cast<i32>(buf.size()));
    EXPECT_EQ(whole, BitwiseCrc32(buf.data(), buf.size()));
    SCRC32_CONTEX ctx;
    SCRC32_Init(&ctx);
    size_t at = 0;
    while (at < buf.size()) {
        size_t n = std::min<size_t>(rng() % 3000, buf.size() - at);
        SCRC32_Update(&ctx, buf.data() + at, static_cast<i32>(n));
        at += n;
    }
    u32 out = 0;
    SCRC32_Finish(&ctx, &out);
    EXPECT_EQ(out, whole);
}

TEST(Crc32, FileChecksum) {
    orvtest::TempDir dir;
    std::string big(5000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);  // spans several chunks
    ASSERT_TRUE(orvtest::WriteFile(dir.file("big"), big));
    ASSERT_TRUE(orvtest::WriteFile(dir.file("empty"), ""));
    u32 out = 1;
    EXPECT_EQ(SGetFileCrc(dir.file("big").c_str(), &out), 1);
    EXPECT_EQ(out, SToCrc32(big.data(), static_cast<i32>(big.size())));
    out = 1;
    EXPECT_EQ(SGetFileCrc(dir.file("empty").c_str(), &out), 1);
    EXPECT_EQ(out, 0u);
    out = 1;
    EXPECT_EQ(SGetFileCrc(dir.file("missing").c_str(), &out), 0);
    EXPECT_EQ(out, 0u);
    out = 1;
    EXPECT_EQ(SGetFileCrc(dir.path().c_str(), &out), 0);  // a directory reads nothing
    EXPECT_EQ(out, 0u);
}
