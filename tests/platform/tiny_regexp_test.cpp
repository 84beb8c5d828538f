#include "platform/tiny_regexp_imp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Where the first match of pattern lies in text: "offset:length", or "-" for no match.
std::string Find(const char* pattern, const char* text, i32 ignoreCase = 0) {
    STinyRegexpImp re(pattern, ignoreCase);
    if (!re.Compiled()) return "compile: " + re.GetErrorString();
    if (!re.regexec(text)) return "-";
    return std::to_string(re.GroupStart(0) - text) + ":" + std::to_string(re.GroupEnd(0) - re.GroupStart(0));
}

std::string CompileError(const char* pattern) {
    STinyRegexpImp re(pattern, 0);
    return re.Compiled() ? "ok" : re.GetErrorString();
}

TEST(TinyRegexpCompile, SyntaxErrors) {
    const struct { const char* pattern; const char* error; } cases[] = {
        {"a**", "nested *?+"},
        {"a+?", "nested *?+"},
        {"(ab)*+", "nested *?+"},
        {"*a", "?+* follows nothing"},
        {"a|+b", "?+* follows nothing"},
        {"(?)", "?+* follows nothing"},
        {"(ab", "unterminated ()"},
        {"((a)", "unterminated ()"},
        {"ab)", "unmatched ()"},
        {"[z-a]", "invalid [] range"},
        {"[abc", "unmatched []"},
        {"[]", "unmatched []"},
        {"[^", "unmatched []"},
        {"ab\\", "trailing \\"},
        {"\\", "trailing \\"},
        {"()*", "*+ operand could be empty"},
        {"(a|)+", "*+ operand could be empty"},
        {"^*", "*+ operand could be empty"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "too many ()"},
        {"((((((((((a))))))))))", "too many ()"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)", "ok"},
        {"", "ok"},
        {"a{2}", "ok"},
        {"(a?)*", "*+ operand could be empty"},
        {"(a?)?", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(CompileError(c.pattern), c.error) << c.pattern;
    EXPECT_EQ(CompileError(nullptr), "SNULL argument to regcomp");
}

TEST(TinyRegexpCompile, ProgramSizeLimit) {
    // A lone literal of n bytes takes 1 + 3 (branch) + 3 + n + 1 (literal) + 3 (end) bytes.
    std::string fits(32766 - 11, 'a');
    STinyRegexpImp ok(fits.c_str(), 0);
    EXPECT_EQ(ok.Compiled(), 1);
    EXPECT_EQ(ok.ProgramSize(), 32766u);
    std::string text = "x" + fits;
    EXPECT_EQ(ok.regexec(text.c_str()), 1);
    fits += 'a';
    EXPECT_EQ(CompileError(fits.c_str()), "STinyRegexpImp too big");
}

TEST(TinyRegexpMatch, LeftmostFirstAlternativeGreedy) {
    const struct { const char* pattern; const char* text; const char* where; } cases[] = {
        {"a+b", "xxaaab", "2:4"},
        {"ab|abc", "abcd", "0:2"},
        {"abc|ab", "abcd", "0:3"},
        {"ab*", "abbbc", "0:4"},
        {"ab*", "a", "0:1"},      // the star takes the last letter only
        {"ab+", "a abb", "2:3"},
        {"ab?c", "ac abc", "0:2"},
        {"(ab)*", "ababx", "0:4"},
        {"(ab)+c", "abab abc", "5:3"},
        {"a.*b", "axbxbx", "0:5"},
        {"a.*b", "a", "-"},
        {"x*abc", "zzabc", "2:3"},
        {"b", "aab", "2:1"},
        {"", "abc", "0:0"},
        {"$", "abc", "3:0"},
        {"$", "", "0:0"},
        {"a^", "a^", "-"},
        {"^ab", "cab", "-"},
        {"^ab", "abc", "0:2"},
        {"ab$", "abab", "2:2"},
        {"\\.", "a", "-"},
        {"\\.", "a.b", "1:1"},
        {"ab\\.*c", "ab...c", "0:6"},
        {"a{2}", "aa a{2}", "3:4"},
        {"(a|b)*c", "ababc", "0:5"},
        {"[a-c]+", "xxbcaz", "2:3"},
        {"[]a]+", "x]a]", "1:3"},
        {"[a-]+", "x-a-", "1:3"},
        {"[^a]", "a", "-"},
        {"[^a]", "", "-"},
        {"[^a]+", "aabc", "2:2"},
        {"h.llo", "say hallo", "4:5"},
        {"colou?r", "color colour", "0:5"},
        {"(fa|fu)+ck", "fafuck", "0:6"},
        // Starts the search skips to: after an optional or repeated head the rest may begin the match.
        {"a*b", "xxb", "2:1"},
        {"(a|)b", "cb", "1:1"},
        {"x?y", "zy", "1:1"},
        {"[^a]x", "axbx", "2:2"},
        {"(ab|c*d)e", "zzde", "2:2"},
        {"a*", "bbb", "0:0"},
        {"(x)*$", "ab", "2:0"},
        {"\\<x", "ax x", "3:1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Find(c.pattern, c.text), c.where) << c.pattern << " on " << c.text;
}

TEST(TinyRegexpMatch, WordBoundaries) {
    const struct { const char* pattern; const char* text; const char* where; } cases[] = {
        {"\\<ab", "ab", "0:2"},   {"\\<ab", "x ab", "2:2"},  {"\\<ab", "xab", "-"},
        {"\\<ab", "_ab", "-"},    {"\\<ab", "-ab", "1:2"},   {"ab\\>", "abc", "-"},
        {"ab\\>", "ab c", "0:2"}, {"ab\\>", "ab", "0:2"},    {"\\<ab\\>", "abc ab", "4:2"},
        {"\\<", "  ", "-"},       {"ab\\>", "ab_", "-"},     {"ab\\>", "ab\xe4", "0:2"},
    };
    for (const auto& c : cases) EXPECT_EQ(Find(c.pattern, c.text), c.where) << c.pattern << " on " << c.text;
}

TEST(TinyRegexpMatch, SetRangesCompareSignedBytes) {
    // 0xA1..0xFE are all below zero as signed bytes: a range among them works as written.
    EXPECT_EQ(Find("[\xa1-\xfe]+", "ab\xb0\xa1z"), "2:2");
    // A range from a high byte up to an ASCII one passes through zero and covers both ends.
    EXPECT_EQ(Find("[\xf0-a]", "\xf5"), "0:1");
    EXPECT_EQ(Find("[\xf0-a]", "5"), "0:1");
    EXPECT_EQ(Find("[\xf0-a]", "b"), "-");
    EXPECT_EQ(CompileError("[a-\xf0]"), "invalid [] range");
}

TEST(TinyRegexpMatch, Groups) {
    const char* text = "xx ababy";
    STinyRegexpImp re("(a(b))*y", 0);
    ASSERT_EQ(re.regexec(text), 1);
    // A repeated group keeps its last pass.
    EXPECT_EQ(re.GroupStart(0) - text, 3);
    EXPECT_EQ(re.GroupStart(1) - text, 5);
    EXPECT_EQ(re.GroupEnd(1) - text, 7);
    EXPECT_EQ(re.GroupStart(2) - text, 6);
    EXPECT_EQ(re.GroupStart(3), nullptr);

    STinyRegexpImp nine("(a)(b)(c)(d)(e)(f)(g)(h)(i)", 0);
    const char* abc = "abcdefghi";
    ASSERT_EQ(nine.regexec(abc), 1);
    EXPECT_EQ(nine.GroupStart(9) - abc, 8);
    EXPECT_EQ(nine.GroupEnd(9) - abc, 9);
}

TEST(TinyRegexpMatch, IgnoreCase) {
    EXPECT_EQ(STinyRegexpImp::IgnoreCasePattern("a[bc]D1"), "[Aa][bc][Dd]1");
    EXPECT_EQ(STinyRegexpImp::IgnoreCasePattern("[a]b]c"), "[a][Bb]][Cc]");
    EXPECT_EQ(Find("abc", "xxABCxx", 1), "2:3");
    EXPECT_EQ(Find("abc", "xxABCxx", 0), "-");
    EXPECT_EQ(Find("[a]x", "Ax aX", 1), "3:2");  // letters inside a set stay as written
    // The rewrite is textual: an escaped letter becomes an escaped "[" and literal text.
    EXPECT_EQ(Find("\\d", "[Dd]", 1), "0:4");
    EXPECT_EQ(Find("\\d", "d", 1), "-");
}

TEST(TinyRegexpMatch, RunawayMatchesAreRefused) {
    // Exponential backtracking gives up with an error instead of spinning.
    std::string as(40, 'a');
    STinyRegexpImp expo("(a+)+[bc]", 0);
    EXPECT_EQ(expo.regexec(as.c_str()), 0);
    EXPECT_EQ(expo.GetErrorString(), "STinyRegexpImp match too complex");
    // So does recursion deeper than the thread's stack could take.
    std::string abs;
    for (int i = 0; i < 50000; ++i) abs += "ab";
    STinyRegexpImp deep("(ab)*$", 0);
    EXPECT_EQ(deep.regexec(abs.c_str()), 0);
    EXPECT_EQ(deep.GetErrorString(), "STinyRegexpImp match too complex");
    // The same patterns on ordinary input still work.
    deep.ClearErrorString();
    EXPECT_EQ(deep.regexec("abababab"), 1);
    EXPECT_EQ(deep.GetErrorString(), "");
    EXPECT_EQ(expo.regexec("aaab"), 1);
    // Simple repeats count with plain scans, so long runs cost no depth.
    std::string longRun(200000, 'x');
    EXPECT_EQ(Find("x*y", (longRun + "y").c_str()), "0:200001");
}

TEST(TinyRegexpMatch, MatchErrors) {
    STinyRegexpImp re("a", 0);
    EXPECT_EQ(re.regexec(nullptr), 0);
    EXPECT_EQ(re.GetErrorString(), "SNULL argument to regexec");
    STinyRegexpImp bad("(", 0);
    EXPECT_EQ(bad.regexec("a"), 0);
    EXPECT_EQ(bad.GetErrorString(), "corrupted STinyRegexpImp");
    EXPECT_EQ(bad.GetReplaceString("&"), "");
    EXPECT_EQ(bad.GetErrorString(), "damaged STinyRegexpImp fed to regsub");
    EXPECT_STREQ(SRegErrorHandler::ErrorText(0), "Unknown error");
    EXPECT_STREQ(SRegErrorHandler::ErrorText(99), "Unknown error");
    EXPECT_STREQ(SRegErrorHandler::ErrorText(24), "SNULL STinyRegexpImp");
}

TEST(TinyRegexpReplace, Formats) {
    STinyRegexpImp re("(a)(x)?(b+)", 0);
    const char* text = "zabbbz";
    ASSERT_EQ(re.regexec(text), 1);
    const struct { const char* format; const char* out; } cases[] = {
        {"<&>", "<abbb>"},     {"\\3\\1", "bbba"},   {"[\\2]", "[]"},     {"\\0", "abbb"},
        {"\\\\", "\\"},        {"\\&", "&"},         {"\\q", "\\q"},      {"", ""},
        {"a\\9b", "ab"},       {"x\\", "x\\"},       {"&&", "abbbabbb"},
    };
    for (const auto& c : cases) EXPECT_EQ(re.GetReplaceString(c.format), c.out) << c.format;
    EXPECT_EQ(re.GetReplaceString(nullptr), "");
    EXPECT_EQ(re.GetErrorString(), "SNULL parm to regsub");

    char changed[] = "zabbbz";
    ASSERT_EQ(re.regexec(changed), 1);
    changed[3] = 0;  // the subject changed under the match
    re.ClearErrorString();
    EXPECT_EQ(re.GetReplaceString("<&>"), "");
    EXPECT_EQ(re.GetErrorString(), "damaged match string");

    STinyRegexpImp fresh("a", 0);
    EXPECT_EQ(fresh.GetReplaceString("[&]"), "[]");  // no match yet: groups are empty
}

TEST(TinyRegexpImp, CopyOwnsItsProgram) {
    STinyRegexpImp* a = new STinyRegexpImp("x*(ab)c", 0);
    STinyRegexpImp b(*a);
    delete a;
    const char* text = "zzabc";
    ASSERT_EQ(b.regexec(text), 1);
    EXPECT_EQ(b.GroupStart(1) - text, 2);
    EXPECT_EQ(b.regexec("zzab"), 0);  // the required literal survived the copy
}

}  // namespace
