/*
 * Checks the string helpers (in-place edits, hex, integers, splitting, bracketed sections) and
 * then the process-level ones for core dumps, limits, backtraces and error texts. The string tests
 * write into small local buffers, so that cuts and terminating zeros show in the result. The last
 * test acts on the running process itself and puts none of the limits it sets back, so tests run
 * later in the same process inherit them.
 */
#include "platform/utility.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

TEST(Str, InPlaceEdits) {
    char a[] = "a,,,b,,c,d";
    SStrClearDupChr(a, ',');
    EXPECT_STREQ(a, "a,b,c,d");
    char b[] = "a,,,b,,c";
    SStrClearChar(b, ',');
    EXPECT_STREQ(b, "abc");
    char c[] = "a\\b\\c";
    SStrReplaceChar(c, '\\', '/');
    EXPECT_STREQ(c, "a/b/c");
    char d[] = "MiXeD 1";
    SStrToLower(d);
    EXPECT_STREQ(d, "mixed 1");
    SStrToUpper(d);
    EXPECT_STREQ(d, "MIXED 1");
    // Null pointers do nothing.
    SStrClearChar(nullptr, ',');
    SStrClearDupChr(nullptr, ',');
    SStrReplaceChar(nullptr, 'a', 'b');
    SStrToLower(nullptr);
    SStrToUpper(nullptr);

    EXPECT_EQ(SStrIsKeyChar('a'), 1);
    EXPECT_EQ(SStrIsKeyChar('Z'), 1);
    EXPECT_EQ(SStrIsKeyChar('7'), 1);
    EXPECT_EQ(SStrIsKeyChar('_'), 0);
    // Where char is signed this byte is negative; it must still be refused, not taken for a
    // letter.
    EXPECT_EQ(SStrIsKeyChar(static_cast<char>(0xE9)), 0);
}

TEST(Str, Hex) {
    const u8 bytes[] = {0x0A, 0xFF};
    // Two bytes need four digits and a zero. The array starts as ones, so the zero must come from
    // the call; the returned 4 leaves it out.
    char out[5] = {1, 1, 1, 1, 1};
    EXPECT_EQ(SStrHex(bytes, out, 2), 4);
    EXPECT_STREQ(out, "0AFF");
    EXPECT_EQ(SStrHex(nullptr, out, 2), 0);
}

// Leading blanks and a sign are accepted, reading stops at the first non-digit, and a value out of
// range is clamped to the nearest limit instead of wrapping.
TEST(Str, Atoi64) {
    struct {
        const char* text;
        i64 want;
    } cases[] = {
        {"  -123abc", -123},
        {"+42", 42},
        {"9223372036854775807", LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN},
        {"99999999999999999999", LLONG_MAX},
        {"-99999999999999999999", LLONG_MIN},
        {"x1", 0},
        {"", 0},
        {"-", 0},
    };
    for (auto& c : cases) EXPECT_EQ(Satoi64(c.text), c.want) << c.text;
    EXPECT_EQ(Satoi64(nullptr), 0);
}

TEST(Str, Split) {
    char p0[8], p1[8], p2[8];
    char* pieces[] = {p0, p1, p2};
    EXPECT_EQ(SStrSplit("alone", ',', pieces, 3, 8), 1);
    EXPECT_STREQ(p0, "alone");
    EXPECT_EQ(SStrSplit("a,b,c,d", ',', pieces, 3, 8), 3);
    EXPECT_STREQ(p0, "a");
    EXPECT_STREQ(p1, "b");
    EXPECT_STREQ(p2, "c,d");  // the last piece keeps the rest
    EXPECT_EQ(SStrSplit("a,,b", ',', pieces, 3, 8), 3);
    EXPECT_STREQ(p1, "");
    // What does not fit is dropped, not carried into the next piece, so the count is still 2.
    EXPECT_EQ(SStrSplit("verylongpiece,x", ',', pieces, 3, 8), 2);
    EXPECT_STREQ(p0, "verylon");  // cut to the buffer
    EXPECT_EQ(SStrSplit(nullptr, ',', pieces, 3, 8), 0);
    EXPECT_EQ(SStrSplit("a", ',', pieces, 0, 8), 0);
}

TEST(Str, Sections) {
    char out[16];
    EXPECT_EQ(SStrCopyInSec("run \"my prog\" -x", out, sizeof(out), '"', '"'), 1);
    EXPECT_STREQ(out, "my prog");
    EXPECT_EQ(SStrCopyInSec("a[bc", out, sizeof(out), '[', ']'), 0);
    EXPECT_EQ(SStrCopyInSec("abc]", out, sizeof(out), '[', ']'), 0);
    EXPECT_EQ(SStrCopyInSec("[0123456789abcdefghij]", out, 5, '[', ']'), 1);
    EXPECT_STREQ(out, "0123");

    // '[' is at offset 2 and ']' at 5. Both count as inside, and the result points one past the
    // ']', at 6.
    const char* text = "ab[cd]ef";
    EXPECT_EQ(SStrIsInSec(text, text + 1, '[', ']'), nullptr);  // before the open character
    EXPECT_EQ(SStrIsInSec(text, text + 2, '[', ']'), text + 6);
    EXPECT_EQ(SStrIsInSec(text, text + 5, '[', ']'), text + 6);
    EXPECT_EQ(SStrIsInSec(text, text + 6, '[', ']'), nullptr);
    EXPECT_EQ(SStrIsInSec("ab[cd", "ab[cd" + 3, '[', ']'), nullptr);
}

TEST(Diag, LimitsBacktraceAndErrors) {
    EXPECT_EQ(SIsDebuging(), 0);
    // Raising past the hard limit needs privileges; only the result's form is checked.
    i32 core = SEnableCoreDump();
    EXPECT_TRUE(core == 0 || core == 1);
    SDebugDump(nullptr, nullptr, nullptr);
    EXPECT_EQ(SSetMaxOFCount(256), 1);  // lowering is always allowed

    // Two spare rows filled with 'x' follow the rows the call may fill, so a write past the limit
    // shows.
    char rows[SBACKTRACE_ROWS + 2][SBACKTRACE_ROW_SIZE];
    memset(rows, 'x', sizeof(rows));
    i32 n = SBacktrace(rows);
    EXPECT_GT(n, 0);
    EXPECT_LE(n, SBACKTRACE_ROWS);
    for (i32 i = 0; i < n; ++i) EXPECT_LT(strlen(rows[i]), static_cast<size_t>(SBACKTRACE_ROW_SIZE));
    EXPECT_EQ(rows[SBACKTRACE_ROWS][0], 'x');  // nothing past row 10

    SSetLastError(ENOENT);
    EXPECT_EQ(SGetLastError(), ENOENT);
    char desc[8];
    // A cut text still counts as success: 8 bytes hold the first 7 characters and the zero.
    EXPECT_EQ(SGetErrorDesc(ENOENT, desc, sizeof(desc)), 1);
    EXPECT_EQ(std::string(desc), std::string(strerror(ENOENT)).substr(0, 7));
    EXPECT_EQ(SGetErrorDesc(ENOENT, nullptr, 8), 0);
}
