/*
 * Compares MD5 digests with known values, through the one-call text function and through the Init,
 * Update, Finish sequence. The text form is 32 upper-case hex digits and a terminator, so it needs
 * a buffer of 33 bytes.
 */
#include "platform/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The buffer starts zeroed, so if nothing were written the result would be an empty string and not
// stray bytes.
std::string Md5Text(const std::string& s) {
    char buf[33] = {};
    SToMD5String(s.data(), static_cast<i32>(s.size()), buf, sizeof(buf));
    return buf;
}

}  // namespace

TEST(Md5, Rfc1321Vectors) {
    struct {
        std::string in, out;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        {std::string(1000000, 'a'), "7707D6AE4E027C70EEA2A935C2296F21"},
    };
    for (const auto& c : cases) EXPECT_EQ(Md5Text(c.in), c.out) << c.in.size() << " bytes";
}

TEST(Md5, PaddingBoundaries) {
    // 55, 56 and 64 bytes straddle the point where the length no longer fits in the last block.
    EXPECT_EQ(Md5Text(std::string(55, 'x')), "04364420E25C512FD958A70738AA8F72");
    EXPECT_EQ(Md5Text(std::string(56, 'x')), "668A72D5BA17F08E62DABCAFAD6DB14B");
    EXPECT_EQ(Md5Text(std::string(64, 'x')), "C1BB4F81D892B2D57947682AEB252456");
}

TEST(Md5, SmallBufferWritesNothing) {
    char buf[33];
    std::memset(buf, '#', sizeof(buf));
    // One byte short of digits plus terminator: the call leaves the buffer untouched instead of
    // truncating.
    SToMD5String("", 0, buf, 32);
    for (char c : buf) EXPECT_EQ(c, '#');
    SToMD5String("", 0, buf, 33);
    EXPECT_STREQ(buf, "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(Md5, PiecesEqualWhole) {
    // A fixed seed keeps data and piece lengths the same on every run.
    std::mt19937 rng(3);
    std::vector<u8> data(5000);
    for (auto& b : data) b = static_cast<u8>(rng());
    u8 whole[16], pieces[16];
    SMD5_CONTEX ctx;
    SMD5_Init(&ctx);
    SMD5_Update(&ctx, data.data(), static_cast<i32>(data.size()));
    SMD5_Finish(&ctx, whole);
    // Starts the context afresh, since the same one has just been finished.
    SMD5_Init(&ctx);
    size_t at = 0;
    while (at < data.size()) {
        // Pieces run from 0 to 129 bytes, so some updates can be empty and others span more than
        // one 64-byte block.
        size_t n = std::min<size_t>(rng() % 130, data.size() - at);
        SMD5_Update(&ctx, data.data() + at, static_cast<i32>(n));
        at += n;
    }
    SMD5_Finish(&ctx, pieces);
    EXPECT_EQ(0, std::memcmp(whole, pieces, 16));
}
