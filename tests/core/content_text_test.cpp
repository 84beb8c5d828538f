// Content texts: every conversion is checked against the kind of its value before anything is formatted, and
// the output is bounded.
#include "core/content_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "tests/support/center_call_header.h"

namespace {

TEST(ContentText, ConversionsAreCheckedAgainstTheNumbers) {
    char out[32];
    const i32 args[] = {3600, 7};
    EXPECT_EQ(SFormatContentText("Closes in %d s", args, 1, out, sizeof out), 1u);
    EXPECT_STREQ(out, "Closes in 3600 s");
    EXPECT_EQ(SFormatContentText("%d of %u, 100%%", args, 2, out, sizeof out), 1u);
    EXPECT_STREQ(out, "3600 of 7, 100%");
    // A text asking for more numbers, or another kind, goes out as it stands.
    EXPECT_EQ(SFormatContentText("%d and %d", args, 1, out, sizeof out), 0u);
    EXPECT_STREQ(out, "%d and %d");
    EXPECT_EQ(SFormatContentText("%s left", args, 1, out, sizeof out), 0u);
    EXPECT_STREQ(out, "%s left");
    EXPECT_EQ(SFormatContentText("no number", args, 1, out, sizeof out), 0u);
    // The output is bounded.
    char small[8];
    EXPECT_EQ(SFormatContentText("%05d%05d", args, 2, small, sizeof small), 1u);
    EXPECT_STREQ(small, "0360000");
}

// Names and numbers in any order, each conversion taking a value of its own kind: the shapes the center's map
// messages, the actors' league titles and the ladder's mails use, and the rows that would read a number as a
// text or the other way round.
TEST(ContentText, TextsAndNumbersTakeOnlyValuesOfTheirKind) {
    const std::string longName(300, 'n');
    struct Case {
        const char* fmt;
        std::vector<SContentArg> args;
        u32 ok;
        std::string out;
    };
    const Case cases[] = {
        {"%s closes in %d s", {"Cave", 30}, 1, "Cave closes in 30 s"},
        {"No.%d %s", {101, "Elder"}, 1, "No.101 Elder"},
        {"[%-6s]%3u", {"ab", 7u}, 1, "[ab    ]  7"},
        {"%s", {static_cast<const char*>(nullptr)}, 1, ""},
        {"%s closes in %d s", {30, "Cave"}, 0, "%s closes in %d s"},
        {"%d %s", {5, 6}, 0, "%d %s"},
        {"%s", {}, 0, "%s"},
        {"%s and %s", {"a"}, 0, "%s and %s"},
        {"%d", {1, "extra"}, 0, "%d"},
        {"%.3s", {"abcdef"}, 0, "%.3s"},
        {"%n", {1}, 0, "%n"},
        // A long name is cut to the room left, with the text terminated.
        {"<%s>", {longName.c_str()}, 1, "<" + std::string(62, 'n')},
        {"<%3s%s%d", {longName.c_str(), "x", 5}, 1, "<" + std::string(62, 'n')},
        // Bare and flagged numbers at their ends, and flags beyond any usual count.
        {"%d %i %d %u", {-2147483647 - 1, -7, 0, 4294967295u}, 1, "-2147483648 -7 0 4294967295"},
        {"%-------------------------------4d|%+d", {5, 0}, 1, "5   |+0"},
        {"100%% of %s: %d%%%%", {"Cave", 7}, 1, "100% of Cave: 7%%"},
        {"%%%s%%", {"a"}, 1, "%a%"},
        {"%s rolls for %s: %d.", {"<m0>", "[Potion]", 100}, 1, "<m0> rolls for [Potion]: 100."},
        {"%d%d%d%d%d%d%d%d%d%d", {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, 1, "1234567890"},
        {"-%d-%d-%d-%d-%d-%d-%d-%d-%d-%d", {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, 1, "-1-2-3-4-5-6-7-8-9-0"},
    };
    // A text split once formats as the text itself does, for the values it was split for and for any others.
    const SContentArg other[] = {"x", 1};
    for (const Case& c : cases) {
        const u32 n = static_cast<u32>(c.args.size());
        char out[64];
        EXPECT_EQ(SFormatContentText(c.fmt, c.args.data(), n, out, sizeof out), c.ok) << c.fmt;
        EXPECT_EQ(std::string(out), c.out) << c.fmt;
        SContentForm form, otherForm;
        form.Prepare(c.fmt, c.args.data(), n);
        otherForm.Prepare(c.fmt, other, 2);
        for (const SContentForm* f : {&form, &otherForm}) {
            char again[64] = "stale";
            EXPECT_EQ(f->Format(c.args.data(), n, again, sizeof again), c.ok) << c.fmt;
            EXPECT_EQ(std::string(again), c.out) << c.fmt;
        }
        char small[8];
        SFormatContentText(c.fmt, c.args.data(), n, small, sizeof small);
        char smallAgain[8];
        form.Format(c.args.data(), n, smallAgain, sizeof smallAgain);
        EXPECT_STREQ(smallAgain, small) << c.fmt;
    }
}

// Every integer conversion with a width or zero flag reads as the C library writes it, at the ends of the
// range and beyond the widths written out directly.
TEST(ContentText, PaddedNumbersReadAsTheCLibraryWritesThem) {
    const char* specs[] = {"%u", "%x", "%X", "%06X", "%08x", "%5d", "%05d", "%05i", "%3u", "%00012u",
                           "%032X", "%33d", "%099d", "%-5d", "%+d", "% d"};
    const i32 values[] = {0, 1, -1, 42, -42, 0xABCDEF, -2147483647 - 1, 2147483647};
    for (const char* spec : specs)
        for (const i32 v : values) {
            const std::string fmt = std::string("<") + spec + ">";
            char want[256], got[256], piece[64];
            std::snprintf(piece, sizeof piece, spec, v);
            std::snprintf(want, sizeof want, "<%s>", piece);
            const SContentArg arg(v);
            ASSERT_EQ(SFormatContentText(fmt.c_str(), &arg, 1, got, sizeof got), 1u) << spec;
            EXPECT_STREQ(got, want) << spec << " " << v;
        }
}

// A world core whose debug lines, which a world sends toward the center, are kept.
class LineCore final : public SServerCore {
public:
    LineCore() : SServerCore(SRCT_WORLD) {}
    void CoreProc(const std::atomic<u32>*) override {}
    std::vector<std::string> lines;

protected:
    void ProcessDbRet(IProcResult*) override {}
    i32 LogerPackCenterCallHeader(u8* buf, u32 size, const char* name) override {
        return orvtest::PackCenterCallHeader(buf, size, name);
    }
    i32 LogerSendToCenter(const void* msg, u32 len) override {
        lines.emplace_back(static_cast<const char*>(msg), len);
        return 1;
    }
};

// A row that does not fit its values is reported the first time only, however often it is shown; each such
// row once, and rows that fit never.
TEST(ContentText, AMismatchedRowIsLoggedOnce) {
    LineCore core;
    SCurRunnerCoreScope scope(&core, 3);
    const SContentArg args[] = {"Cave", 30};
    char out[64];
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SFormatContentText("Row one %d of %s", args, 2, out, sizeof out), 0u);
        EXPECT_EQ(SFormatContentText("Row two %s", args, 2, out, sizeof out), 0u);
        EXPECT_EQ(SFormatContentText("%s in %d s", args, 2, out, sizeof out), 1u);
    }
    auto count = [&](const char* text) {
        return std::count_if(core.lines.begin(), core.lines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("Content text does not match its values: Row one %d of %s"), 1);
    EXPECT_EQ(count("Content text does not match its values: Row two %s"), 1);
    EXPECT_EQ(core.lines.size(), 2u);
}

}  // namespace
