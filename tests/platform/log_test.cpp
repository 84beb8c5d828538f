#include "platform/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "platform/time.h"
#include "tests/support/test_support.h"

namespace {

const std::string kBlank(19, ' ');

// Checks that every stamped line of text carries a stamp taken between before and after (inclusive) and
// returns the text with each stamp replaced by "<stamp>".
std::string Unstamp(const std::string& text, const std::string& before, const std::string& after) {
    static const std::regex stamp(R"((^|\n)(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}) -> )");
    std::string out;
    auto it = text.cbegin();
    std::smatch m;
    while (std::regex_search(it, text.cend(), m, stamp)) {
        const std::string s = m[2];
        EXPECT_TRUE(s >= before && s <= after) << s << " not in [" << before << ", " << after << "]";
        out.append(it, m[0].first).append(m[1]).append("<stamp> -> ");
        it = m[0].second;
    }
    out.append(it, text.cend());
    return out;
}

std::string Now() {
    char b[20];
    return SFormatNow(b, sizeof(b));
}

}  // namespace

TEST(Log, LineFormats) {
    orvtest::TempDir dir;
    const std::string path = dir.file("run.log");
    const std::string before = Now();
    {
        SLog log(path.c_str());
        log << "Start" << 5 << SOEndl(0);
        log << char(65) << SOEndl(0);
        log << "more detail" << SOEndl(1);
        log << SOEndl(0);
        log.Out("%s=%d", "players", 12);
        log.Out("part ");
        std::string s = "two";
        log.Out(s);
        log << SOEndl(0);
        log << "line1\nline2" << SOEndl(0);
        log << "never ended";
    }
    const std::string after = Now();
    EXPECT_EQ(Unstamp(orvtest::ReadFile(path), before, after),
              "<stamp> -> Start5\n"
              "<stamp> -> 65\n" +
                  kBlank + " -> more detail\n"
                           "<stamp> -> \n"
                           "<stamp> -> players=12\n"
                           "<stamp> -> part two\n"
                           "<stamp> -> line1\nline2\n");
}

TEST(Log, EachLineIsFlushedAtOnce) {
    orvtest::TempDir dir;
    const std::string path = dir.file("a.log");
    SLog log(path.c_str());
    log << "pending";
    EXPECT_EQ(orvtest::ReadFile(path), "");
    log << SOEndl(1);
    EXPECT_EQ(orvtest::ReadFile(path), kBlank + " -> pending\n");
}

TEST(Log, OpeningTruncatesAndDisabledWritesNothing) {
    orvtest::TempDir dir;
    const std::string path = dir.file("b.log");
    ASSERT_TRUE(orvtest::WriteFile(path, "old lines\nold lines\n"));
    SLog log(path.c_str());
    EXPECT_EQ(orvtest::ReadFile(path), "");
    log.SetEnable(0);
    log << "hidden" << 1 << SOBinInv("\x01", 1) << SOEndl(0);
    log.Out("%d", 2);
    log.Out("hidden");
    EXPECT_EQ(orvtest::ReadFile(path), "");
    log.SetEnable(1);
    log << "shown" << SOEndl(1);  // nothing from the disabled time is left pending
    EXPECT_EQ(orvtest::ReadFile(path), kBlank + " -> shown\n");
}

TEST(Log, LongFormattedTextIsCut) {
    orvtest::TempDir dir;
    const std::string path = dir.file("c.log");
    SLog log(path.c_str());
    const std::string longText(9000, 'z');
    EXPECT_EQ(log.Out("%s", longText.c_str()), 8191u);
    const std::string got = orvtest::ReadFile(path);
    ASSERT_EQ(got.size(), 19u + 4u + 8191u + 1u);
    EXPECT_EQ(got.substr(23), std::string(8191, 'z') + "\n");
}

// A log whose file cannot be opened takes its lines as usual and puts them nowhere: nothing is created on the
// way to the path, and a path that is a folder is left as it was.
TEST(Log, UnopenableFileIsSilent) {
    orvtest::TempDir dir;
    {
        SLog log((dir.path() + "/no/such/dir/x.log").c_str());
        log << "x" << SOEndl(0);
        EXPECT_EQ(log.Out("%d", 12345), 5u);
        EXPECT_EQ(log.IsEnable(), 1);
        SLog onFolder(dir.path().c_str());
        EXPECT_EQ(onFolder.Out("%s", "text"), 4u);
    }
    struct stat st;
    EXPECT_NE(stat((dir.path() + "/no").c_str(), &st), 0);
    ASSERT_EQ(stat(dir.path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}
