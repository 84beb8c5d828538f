/*
 * Writes resource files into a temporary directory, loads them through the creator and reads texts
 * back by kind, file number and line. Whatever cannot be found must read as an empty string, not
 * as null.
 */
#include "core/tooltxt.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/support/test_support.h"

namespace {

// Builds a file of the given number of lines, two of them head lines, so text i stands on file
// line i + 3. A non-empty longText replaces text 1.
std::string ResFile(int lines, const std::string& longText = "") {
    std::string s = "Id\tText\r\n0\t0\r\n";
    for (int i = 0; i < lines - 2; ++i) {
        s += std::to_string(i) + "\t" + (i == 1 && !longText.empty() ? longText : "line" + std::to_string(i));
        s += "\r\n";
    }
    return s;
}

TEST(ToolTxt, FilesLinesAndLimits) {
    orvtest::TempDir dir;
    const std::string big(5000, 'q');
    // 70 lines give texts 0 to 67, more than the 64 that are read, so text 64 is in the file yet
    // reads as empty.
    ASSERT_TRUE(orvtest::WriteFile(dir.file("dlg_7_res.txt"), ResFile(70, big)));
    ASSERT_TRUE(orvtest::WriteFile(dir.file("task_1_res.txt"), ResFile(2)));
    ASSERT_TRUE(orvtest::WriteFile(dir.file("movie_5119_res.txt"), ResFile(3)));
    ASSERT_TRUE(orvtest::WriteFile(dir.file("ai_2_res.txt"), "Id\tText\r\n0\t0\r\nonly-one-cell\r\n"));
    SToolTxtCreator creator(dir.path().c_str());
    auto* t = static_cast<SToolTxt*>(creator.Create());
    t->Preload();
    ASSERT_EQ(t->Reload(nullptr), 1u);
    EXPECT_EQ(t->GetMemUsed(), 0u);

    EXPECT_STREQ(t->GetToolText(1, 7, 0), "line0");  // column 2 of file line 3
    // A text of 5000 bytes must come back whole, without being cut to a fixed size.
    EXPECT_EQ(std::string(t->GetToolText(1, 7, 1)), big);
    EXPECT_STREQ(t->GetToolText(1, 7, 63), "line63");  // file line 66 is the last read
    EXPECT_STREQ(t->GetToolText(1, 7, 64), "");
    EXPECT_STREQ(t->GetToolText(2, 1, 0), "");  // a file of 2 lines gives no texts
    EXPECT_STREQ(t->GetToolText(5, 5119, 0), "line0");
    EXPECT_STREQ(t->GetToolText(3, 2, 0), "");  // absent cell
    for (auto [kind, number, line] : {std::tuple{0, 7u, 0}, {6, 7u, 0}, {1, 0u, 0}, {1, 5120u, 0}, {1, 7u, -1}}) {
        EXPECT_STREQ(t->GetToolText(kind, number, line), "") << kind << " " << number << " " << line;
    }
    t->Release();
}

}  // namespace
