/*
 * Checks two equality functions that answer 1 or 0, one for terminated texts and one for buffers
 * of a given length. Texts run from a table in both argument orders, so the answer cannot depend
 * on which side is shorter; buffers are checked by changing one bit at a time in a copy and
 * putting it back.
 */
#include "platform/secret_compare.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SecretCompare, TextsAreEqualOnlyWhenEveryByteAndTheLengthMatch) {
    const struct {
        const char* a;
        const char* b;
        u32 equal;
    } cases[] = {
        {"", "", 1},
        {"5f4dcc3b5aa765d61d8327deb882cf99", "5f4dcc3b5aa765d61d8327deb882cf99", 1},
        {"5f4dcc3b5aa765d61d8327deb882cf99", "5f4dcc3b5aa765d61d8327deb882cf98", 0},  // last byte
        {"5f4dcc3b5aa765d61d8327deb882cf99", "6f4dcc3b5aa765d61d8327deb882cf99", 0},  // first byte
        {"abc", "abcd", 0},                                                              // a prefix
        {"abcd", "abc", 0},
        {"", "a", 0},
        {"\xff", "\x7f", 0},  // high bit only
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SSecretTextEqual(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
        EXPECT_EQ(SSecretTextEqual(c.b, c.a), c.equal) << "swapped: \"" << c.a << '"';
    }
    // A null pointer equals nothing, not even another null, although two empty texts are equal.
    EXPECT_EQ(SSecretTextEqual(nullptr, ""), 0u);
    EXPECT_EQ(SSecretTextEqual("", nullptr), 0u);
    EXPECT_EQ(SSecretTextEqual(nullptr, nullptr), 0u);
}

TEST(SecretCompare, BuffersCompareTheirWholeLengthIncludingZeros) {
    const char a[] = {'k', 0, 'e', 'y', 0, 1};
    char b[sizeof a];
    std::memcpy(b, a, sizeof a);
    EXPECT_EQ(SSecretEqual(a, b, sizeof a), 1u);
    EXPECT_EQ(SSecretEqual(a, b, 0), 1u);
    for (size_t i = 0; i < sizeof a; ++i) {
        b[i] ^= 0x01;
        EXPECT_EQ(SSecretEqual(a, b, sizeof a), 0u) << "byte " << i;
        // With byte i changed, the first i bytes still match; at i = 0 nothing is compared and the
        // answer is 1.
        EXPECT_EQ(SSecretEqual(a, b, i), 1u) << "the bytes before " << i;
        b[i] ^= 0x01;
    }
}

}  // namespace
