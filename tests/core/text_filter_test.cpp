/*
 * Loads a small word file into a text filter and checks what it bars, masks and leaves alone. Each
 * row carries a mode (0 plain word, 1 case-sensitive pattern, 2 case-insensitive pattern), a text
 * and a category, of which 0 to 2 are kept. The fixture loads a fresh filter for each of its
 * tests, and most call it directly. The role name test instead goes through free functions, which
 * find their filter in a reader list bound to the calling thread. The last test works without the
 * fixture.
 */
#include "core/text_filter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/center_cfg_list.h"
#include "core/core_cfgs.h"
#include "core/string_res.h"
#include "core/tooltxt.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"

namespace {

// Two-byte characters of the code page (lead 0xB0..0xF7, second 0xA1..0xFE).
const char kGamble[] = "\xB6\xC4\xB2\xA9";
const char kSystem[] = "\xCF\xB5\xCD\xB3";

// The row of empty cells must not become a word that matches everything; "good" passing in
// category 0 shows that it bars nothing.
const char kFilterFile[] =
    "Mode\tText\tCategory\r\n"
    "\t\t\r\n"
    "0\tbad\t0\r\n"
    "\tevil\t\r\n"  // empty mode and category: a category-0 word
    "0\t\xB6\xC4\xB2\xA9\t0\r\n"
    "0\t\xA1\xB2\t0\r\n"
    "1\tCase[0-9]\t0\r\n"
    "2\tno?case\t0\r\n"
    "1\t(unclosed\t0\r\n"  // does not compile: dropped
    "0\tGM\t1\r\n"
    "0\t\xCF\xB5\xCD\xB3\t1\r\n"
    "0\thttp\t2\r\n"
    "0\tignored\t3\r\n"
    "0\tignored\t-1\r\n";

class TextFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(orvtest::WriteFile(m_dir.file("textfilter.txt"), kFilterFile));
        STextFilterCreator creator(m_dir.file("textfilter.txt").c_str());
        m_filter = static_cast<STextFilter*>(creator.Create());
        // Reload reports success although one pattern does not compile and two rows have
        // categories out of range: bad rows are dropped one by one and do not fail the load.
        ASSERT_EQ(m_filter->Reload(nullptr), 1u);
    }
    void TearDown() override { m_filter->Release(); }
    int Pass(const char* text, int category) { return m_filter->IsTextPass(text, category); }

    orvtest::TempDir m_dir;
    STextFilter* m_filter = nullptr;
};

TEST_F(TextFilterTest, WordsPerCategory) {
    EXPECT_EQ(Pass("good", 0), 1);
    EXPECT_EQ(Pass("notbadatall", 0), 0);
    EXPECT_EQ(Pass("b a d", 0), 0);  // blanks go before testing
    EXPECT_EQ(Pass("pure evil", 0), 0);
    EXPECT_EQ(Pass("bad", 1), 1);  // category 1 does not hold it
    EXPECT_EQ(Pass("xGMx", 1), 0);
    EXPECT_EQ(Pass("xgmx", 1), 1);  // plain words are case-sensitive
    EXPECT_EQ(Pass("a http link", 2), 0);
    EXPECT_EQ(Pass("ignored", 0), 1);  // entries of categories 3 and -1 were skipped
    std::string gamble = std::string("ab") + kGamble + "cd";
    EXPECT_EQ(Pass(gamble.c_str(), 0), 0);
    // The word A1 B2 only exists across the boundary inside the characters B0 A1 and B2 A3.
    EXPECT_EQ(Pass("\xB0\xA1\xB2\xA3", 0), 1);
    EXPECT_EQ(SStrWordFind("\xB0\xA1\xB2\xA3", "\xA1\xB2"), nullptr);
    // Here the lead byte follows a single-byte character, so the word starts on a character
    // boundary and is found at offset 1.
    const char* t = "x\xA1\xB2";
    EXPECT_EQ(SStrWordFind(t, "\xA1\xB2"), t + 1);
}

TEST_F(TextFilterTest, PatternsAndTheirCase) {
    EXPECT_EQ(Pass("Case7", 0), 0);
    EXPECT_EQ(Pass("case7", 0), 1);  // mode 1 keeps case
    EXPECT_EQ(Pass("NOCASE", 0), 0);  // mode 2 ignores it
    // The "o?" in the pattern makes the o optional, so "NcAsE" matches once case is ignored.
    EXPECT_EQ(Pass("xNcAsEx", 0), 0);
    EXPECT_EQ(m_filter->IsAdvancedPass(0, "(unclosed"), 1);
    // IsCommonPass looks at plain words and IsAdvancedPass at patterns, so each lets through what
    // the other bars. IsTextPass fails a text when either one does.
    EXPECT_EQ(m_filter->IsCommonPass(0, "Case7"), 1);
    EXPECT_EQ(m_filter->IsAdvancedPass(0, "bad"), 1);
    EXPECT_EQ(m_filter->IsAdvancedPass(1, "anything"), 1);  // no patterns
}

TEST_F(TextFilterTest, NullEmptyAndBadCategories) {
    EXPECT_EQ(Pass(nullptr, 0), 1);
    // Empty text passes before the category is looked at, which is why even category 5 gives 1,
    // while "x" in a bad category fails.
    EXPECT_EQ(Pass("", 5), 1);
    EXPECT_EQ(Pass("x", 3), 0);
    EXPECT_EQ(Pass("x", -1), 0);
    EXPECT_EQ(m_filter->IsCommonPass(3, "x"), 0);
    EXPECT_EQ(m_filter->IsAdvancedPass(-1, "x"), 0);
    EXPECT_EQ(m_filter->FilterText(nullptr, '*'), 0);
    char empty[1] = "";
    EXPECT_EQ(m_filter->FilterText(empty, '*'), 0);
    char x[] = "bad";
    EXPECT_EQ(m_filter->FilterCommon(3, x, '*'), 0);
    EXPECT_STREQ(x, "bad");
    EXPECT_EQ(m_filter->Like("team of heroes", "of h"), 1);
    EXPECT_EQ(m_filter->Like("team", "Team"), 0);
    EXPECT_EQ(m_filter->Like(nullptr, "a"), 0);
    EXPECT_EQ(SStrWordFind(nullptr, "a"), nullptr);
    EXPECT_EQ(SStrWordFind("", "a"), nullptr);
    EXPECT_EQ(SStrWordFind("ab", "abc"), nullptr);
}

TEST_F(TextFilterTest, MaskingInPlace) {
    // Masking searches the text as it stands, without removing blanks, so a spaced word that fails
    // IsTextPass stays unmasked here.
    char spaced[] = "b a d";
    EXPECT_EQ(m_filter->FilterText(spaced, '*'), 0);
    EXPECT_STREQ(spaced, "b a d");
    char inner[] = "xbadx";
    // The result does not tell whether anything was masked: it is 0 here despite the three stars,
    // and 1 below because of the category-2 word.
    EXPECT_EQ(m_filter->FilterText(inner, '*'), 0);
    EXPECT_STREQ(inner, "x***x");
    char reported[] = "see http here, bad";
    EXPECT_EQ(m_filter->FilterText(reported, '#'), 1);
    EXPECT_STREQ(reported, "see http here, ###");  // category-2 words are reported, not masked
    char patterned[] = "Case7";
    EXPECT_EQ(m_filter->FilterText(patterned, '*'), 0);
    EXPECT_STREQ(patterned, "Case7");  // masking never uses patterns

    // One call masks at most ten occurrences of a word; the eleventh "bad." must come out
    // unchanged.
    std::string eleven;
    for (int i = 0; i < 11; ++i) eleven += "bad.";
    std::vector<char> buf(eleven.begin(), eleven.end());
    buf.push_back(0);
    m_filter->FilterText(buf.data(), '*');
    std::string want;
    for (int i = 0; i < 10; ++i) want += "***.";
    want += "bad.";
    EXPECT_EQ(std::string(buf.data()), want);

    // Masking writes one mask character per byte, so two double-byte characters become four stars
    // and the text keeps its length.
    std::string dbl = std::string("a") + kGamble + "b";
    std::vector<char> d(dbl.begin(), dbl.end());
    d.push_back(0);
    m_filter->FilterText(d.data(), '*');
    EXPECT_STREQ(d.data(), "a****b");
}

TEST_F(TextFilterTest, CompactionBound) {
    // Every third character is a blank, so 2000 letters remain after compaction, still more than
    // the 1022 bytes that TransTxt writes before the closing zero.
    std::string longText(3000, 'a');
    for (size_t i = 0; i < longText.size(); i += 3) longText[i] = ' ';
    char out[1024];
    m_filter->TransTxt(longText.c_str(), out, 0);
    EXPECT_EQ(std::strlen(out), 1022u);
    EXPECT_EQ(std::strchr(out, ' '), nullptr);
    // A two-byte character that would pass the bound is not split.
    std::string dbl(1021, 'a');
    // After 1021 letters one byte is left below the bound of 1022. The next character needs two,
    // so it is left out whole and the length stays 1021.
    dbl += kGamble;
    m_filter->TransTxt(dbl.c_str(), out, 0);
    EXPECT_EQ(std::strlen(out), 1021u);
}

TEST_F(TextFilterTest, RoleNamesThroughTheBoundFilter) {
    // Bind a core's readers to this thread through a manager holding this filter.
    ASSERT_TRUE(orvtest::WriteFile(m_dir.file("s.txt"), "STRING\r\n\r\n"));
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    SStringResCreator strings(m_dir.file("s.txt").c_str());
    SToolTxtCreator texts(m_dir.path().c_str());
    STextFilterCreator filter(m_dir.file("textfilter.txt").c_str());
    mgr->RegCfg("StringRes", &strings, 1);
    mgr->RegCfg("scriptres", &texts, 1);
    mgr->RegCfg("TextFilter", &filter, 1);
    orvtest::RegListCfgsLeft(mgr);
    ASSERT_EQ(mgr->LoadAll(), 1u);
    // Without bound readers nothing but empty texts passes.
    EXPECT_EQ(SIsTextPass("fine", 0), 0);
    EXPECT_EQ(SIsTextPass("", 0), 1);
    {
        SCenterCfgList readers;
        ASSERT_EQ(readers.Init(mgr), 1u);
        SBindCfgList(&readers);
        // Names are judged more strictly than texts: blanks, underscores and the empty name fail,
        // and words of both category 0 and category 1 bar a name.
        struct Case {
            std::string name;
            int pass;
        } cases[] = {
            {"Abc12", 1},
            {"Abc 12", 0},
            {"a_b", 0},
            {"", 0},
            {"xbadx", 0},                                // category 0
            {"myGM", 0},                                 // category 1
            {"http", 1},                                 // category 2 does not bar names
            {"\xB0\xA1\xC4\xE3\xF7\xFE", 1},             // double-byte characters
            {std::string("a") + kSystem, 0},             // a category-1 double-byte word
            {"\x81\x40\xA0\xFE", 1},                     // other lead and second bytes of the rules
            {"\x80\xFF\xA5", 1},                         // lone high bytes are characters too
            {"\xB0\x21", 0},                             // no second byte: the '!' fails by itself
        };
        for (const Case& c : cases) EXPECT_EQ(SIsRoleNamePass(c.name.c_str()), c.pass) << c.name;
        EXPECT_EQ(SIsRoleNamePass(nullptr), 0);
        char text[] = "so bad";
        EXPECT_EQ(SFilterText(text, '*'), 0);
        EXPECT_STREQ(text, "so ***");
        // Unbind while the list still exists: readers is destroyed at the end of this block, and
        // the thread must not keep a pointer to it. The manager is unloaded only after that.
        SBindCfgList(nullptr);
    }
    mgr->UnloadAll();
    mgr->Release();
}

// Four threads query one filter at once with no lock in the test. One text must fail by the
// case-insensitive pattern and the other must pass, so a mix-up in either direction is counted;
// the total is checked after the joins.
TEST_F(TextFilterTest, CoresShareOneVersion) {
    std::vector<std::thread> cores;
    std::atomic<int> wrong{0};
    for (int i = 0; i < 4; ++i) {
        cores.emplace_back([&] {
            for (int n = 0; n < 2000; ++n) {
                if (m_filter->IsTextPass("xNOCASEx", 0) != 0 || m_filter->IsTextPass("clean name", 0) != 1)
                    wrong.fetch_add(1);
            }
        });
    }
    for (auto& c : cores) c.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(TextFilter, MissingFileFailsAndSqlKeywords) {
    STextFilterCreator creator("/nonexistent/textfilter.txt");
    // Create hands back an object even though the file does not exist. The failure shows up in
    // Reload, and the object must still be released.
    ILogicCfg* f = creator.Create();
    EXPECT_EQ(f->Reload(nullptr), 0u);
    f->Release();
    EXPECT_EQ(SSqlKeywordFilter("1 OR 1"), 1);
    // "order" contains "or" and still passes, so a keyword inside a longer word does not count.
    EXPECT_EQ(SSqlKeywordFilter("order"), 0);
    EXPECT_EQ(SSqlKeywordFilter(nullptr), 0);
    EXPECT_EQ(SSqlKeywordFilter("it's"), 1);
    EXPECT_EQ(SSqlKeywordFilter("x Select y"), 1);
    EXPECT_EQ(SSqlKeywordFilter("plain words only"), 0);
    // Only the first 127 bytes are looked at.
    std::string late(127, 'a');
    EXPECT_EQ(SSqlKeywordFilter((late + ";").c_str()), 0);
    // With 126 letters in front, the semicolon is byte 127, the last one examined; with 127
    // letters it is byte 128 and goes unnoticed.
    EXPECT_EQ(SSqlKeywordFilter((late.substr(1) + ";").c_str()), 1);
}

}  // namespace
