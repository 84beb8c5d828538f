#include "platform/regexp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

TEST(TinyRegexp, FactoryRefusesBadPatterns) {
    EXPECT_EQ(SCreateTinyRegexp("abc\\", 1), nullptr);
    EXPECT_EQ(SCreateTinyRegexp(nullptr, 1), nullptr);
    ITinyRegexp* re = SCreateTinyRegexp("b+", 1);
    ASSERT_NE(re, nullptr);
    EXPECT_EQ(re->GetRef(), 1);
    EXPECT_EQ(re->Match("abbc"), 1);
    EXPECT_EQ(re->Match("ac"), 0);
    EXPECT_EQ(re->Match(nullptr), 0);
    EXPECT_EQ(re->Release(), 0);
}

TEST(TinyRegexp, CaseFlag) {
    ITinyRegexp* exact = SCreateTinyRegexp("abc", 1);
    ITinyRegexp* folded = SCreateTinyRegexp("abc", 0);
    ASSERT_TRUE(exact && folded);
    EXPECT_EQ(exact->Match("say ABC now"), 0);
    EXPECT_EQ(folded->Match("say ABC now"), 1);
    EXPECT_EQ(folded->Match("say aBc now"), 1);
    EXPECT_EQ(folded->Match("say ab now"), 0);
    exact->Release();
    folded->Release();
}

TEST(TinyRegexp, SubStrings) {
    STinyRegexp re("b+", 0);
    ASSERT_EQ(re.CompiledOK(), 1);
    const char* text = "aabbbc";
    ASSERT_EQ(re.Match(text), 1);
    EXPECT_EQ(re.SubStrings(), 0);
    EXPECT_EQ(re.SubStart(0), 2);
    EXPECT_EQ(re.SubLength(0), 3);
    EXPECT_EQ(re[0], "bbb");
    EXPECT_EQ(re.Match("xyz"), 0);
    EXPECT_EQ(re.SubStrings(), -1);

    // The count stops before the first group that did not take part.
    STinyRegexp g("(a)(x)?(c)", 0);
    const char* ac = "zac";
    ASSERT_EQ(g.Match(ac), 1);
    EXPECT_EQ(g.SubStrings(), 1);
    EXPECT_EQ(g.SubStart(3), 2);
    EXPECT_EQ(g.SubLength(2), 0);
    EXPECT_EQ(g[2], "");
    EXPECT_EQ(g.SubStart(2), -1);

    STinyRegexp nine("(a)(b)(c)(d)(e)(f)(g)(h)(i)", 0);
    ASSERT_EQ(nine.Match("abcdefghi"), 1);
    EXPECT_EQ(nine.SubStrings(), 9);
    EXPECT_EQ(nine.SubLength(12), 1);  // answers for group 9
    EXPECT_EQ(nine[12], "i");
    EXPECT_EQ(nine.SubStart(12), 8);
    EXPECT_EQ(nine.GetReplaceString("\\9\\1&"), "iaabcdefghi");
}

TEST(TinyRegexp, FailedCompile) {
    STinyRegexp re("a**", 0);
    EXPECT_EQ(re.CompiledOK(), 0);
    EXPECT_EQ(re.GetErrorString(), "nested *?+");
    EXPECT_EQ(re.Match("aaa"), 0);
    EXPECT_EQ(re.SubStrings(), -1);
}

TEST(TinyRegexp, CopiesShareUntilTheyMatch) {
    STinyRegexp a("(b+)", 1);
    STinyRegexp b(a);
    STinyRegexp c("zzz", 0);
    c = a;
    const char* t1 = "aBBc";
    const char* t2 = "xb";
    ASSERT_EQ(a.Match(t1), 1);
    ASSERT_EQ(b.Match(t2), 1);
    ASSERT_EQ(c.Match("bbbb"), 1);
    // Each kept its own groups.
    EXPECT_EQ(a[1], "BB");
    EXPECT_EQ(b[1], "b");
    EXPECT_EQ(c[1], "bbbb");
    c = c;
    EXPECT_EQ(c[1], "bbbb");
    EXPECT_EQ(a.GetReplaceString("<\\1>"), "<BB>");
}

TEST(Regexp, MatchIsWholeTextSearchIsAnywhere) {
    IRegexp* re = SCreateRegexp("b", 1);
    ASSERT_NE(re, nullptr);
    EXPECT_EQ(re->Match("abc"), 0);
    EXPECT_EQ(re->Search("abc"), 1);
    EXPECT_EQ(re->Match("b"), 1);
    EXPECT_EQ(re->Match(nullptr), 0);
    re->Release();
}

TEST(Regexp, CapturesAndCase) {
    IRegexp* re = SCreateRegexp("(a)(x)?(c)", 0);
    ASSERT_NE(re, nullptr);
    Strings out;
    EXPECT_EQ(re->Match("AC", out), 1);
    EXPECT_EQ(out, (Strings{"AC", "A", "", "C"}));
    out.clear();
    EXPECT_EQ(re->Match("zac", out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(re->Search("zacz", out), 1);
    EXPECT_EQ(out, (Strings{"ac", "a", "", "c"}));
    EXPECT_EQ(re->Reload("(a)(x)?(c)", 1), 1);
    EXPECT_EQ(re->Search("AC"), 0);
    // A pattern Boost.Regex refuses leaves the old one in place.
    EXPECT_EQ(re->Reload("(", 1), 0);
    EXPECT_EQ(re->Search("ac"), 1);
    re->Release();
    EXPECT_EQ(SCreateRegexp("(", 1), nullptr);
    EXPECT_EQ(SCreateRegexp(nullptr, 1), nullptr);
}

TEST(Regexp, SplitAndReplace) {
    IRegexp* re = SCreateRegexp(",\\s*", 1);
    ASSERT_NE(re, nullptr);
    std::string text = "a, b,c";
    Strings out;
    EXPECT_EQ(re->Split(text, out), 3);
    EXPECT_EQ(out, (Strings{"a", "b", "c"}));
    std::string replaced = "untouched";
    EXPECT_EQ(re->Replace("a, b,c", "|", replaced), 1);
    EXPECT_EQ(replaced, "a|b|c");
    re->Release();

    IRegexp* g = SCreateRegexp("a(b)", 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Replace("ab ab", "x$1", replaced), 1);
    EXPECT_EQ(replaced, "xb xb");
    g->Release();
}

TEST(Regexp, RunawayMatchIsCaught) {
    // Boost.Regex gives up on catastrophic backtracking by throwing; the wrapper answers 0.
    IRegexp* re = SCreateRegexp("(x+x+)+y", 1);
    ASSERT_NE(re, nullptr);
    const std::string xs(64, 'x');
    EXPECT_EQ(re->Search(xs.c_str()), 0);
    Strings out;
    EXPECT_EQ(re->Search(xs.c_str(), out), 0);
    std::string replaced = "kept";
    EXPECT_EQ(re->Replace(xs.c_str(), "-", replaced), 0);
    EXPECT_EQ(replaced, "kept");
    re->Release();
}

TEST(Regexp, OneUseForms) {
    Strings out;
    EXPECT_EQ(SRegexpMatch("a(b)c", "abc", out), 1);
    EXPECT_EQ(out, (Strings{"abc", "b"}));
    EXPECT_EQ(SRegexpMatch("b", "abc"), 0);
    EXPECT_EQ(SRegexpMatch("B", "b"), 0);  // case-sensitive
    out.clear();
    EXPECT_EQ(SRegexpSearch("(\\d+)", "ab 42 c", out), 1);
    EXPECT_EQ(out, (Strings{"42", "42"}));
    EXPECT_EQ(SRegexpSearch("\\d", "abc"), 0);
    std::string text = "one two  three";
    out.clear();
    EXPECT_EQ(SRegexpSplit("\\s+", text, out), 3);
    EXPECT_EQ(out, (Strings{"one", "two", "three"}));
    std::string r;
    EXPECT_EQ(SRegexpReplace(std::string("o"), "foo", "0", r), 1);
    EXPECT_EQ(r, "f00");
    EXPECT_EQ(SRegexpSearch("(", "("), 0);
}

}  // namespace
