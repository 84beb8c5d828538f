#include "platform/csconv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
const char kGbk[] = "\xc4\xe3\xba\xc3 ok";              // "你好 ok" in GBK
const char kUtf8[] = "\xe4\xbd\xa0\xe5\xa5\xbd ok";     // the same in UTF-8
}  // namespace

TEST(CsConv, GbkRoundTrip) {
    char out[64];
    ASSERT_EQ(SAnsiToUtf8(kGbk, strlen(kGbk), out, sizeof(out), "GBK"), static_cast<i32>(strlen(kUtf8)));
    EXPECT_STREQ(out, kUtf8);
    char back[64];
    ASSERT_EQ(SUtf8ToAnsi(out, strlen(out), back, sizeof(back), "GBK"), static_cast<i32>(strlen(kGbk)));
    EXPECT_STREQ(back, kGbk);
    EXPECT_EQ(SAnsiToUtf8("", 0, out, sizeof(out), "GBK"), 0);
    EXPECT_STREQ(out, "");
}

TEST(CsConv, FailuresReturnMinusOne) {
    char out[64];
    const i32 need = static_cast<i32>(strlen(kUtf8));
    // Exactly the text's length is one byte short: the zero needs room too.
    EXPECT_EQ(SAnsiToUtf8(kGbk, strlen(kGbk), out, need, "GBK"), -1);
    EXPECT_EQ(SAnsiToUtf8(kGbk, strlen(kGbk), out, need + 1, "GBK"), need);
    EXPECT_EQ(SAnsiToUtf8(kGbk, strlen(kGbk), out, sizeof(out), "NO-SUCH-CODEPAGE"), -1);
    // A GBK lead byte without its trail byte, and bytes that are not UTF-8.
    EXPECT_EQ(SAnsiToUtf8("ab\xc4", 3, out, sizeof(out), "GBK"), -1);
    EXPECT_EQ(SUtf8ToAnsi("\xff\xfe", 2, out, sizeof(out), "GBK"), -1);
    // A character the target code page does not have.
    EXPECT_EQ(SUtf8ToAnsi("\xf0\x9f\x98\x80", 4, out, sizeof(out), "GBK"), -1);
    EXPECT_EQ(SAnsiToUtf8(nullptr, 1, out, sizeof(out), "GBK"), -1);
    EXPECT_EQ(SAnsiToUtf8(kGbk, 1, nullptr, 8, "GBK"), -1);
    EXPECT_EQ(SAnsiToUtf8(kGbk, 1, out, 0, "GBK"), -1);
}
