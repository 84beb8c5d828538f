/*
 * Takes a tab-separated table through parsing, typed reads, edits and saving. Rows and columns
 * count from 1; the cells of row 1 name the columns, and the first cell of a row is its name.
 * Edits are checked through cell reads or by comparing the whole saved text. Steps within a test
 * build on the table left by the steps before, so their order matters.
 */
#include "platform/tab.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ioutput.h"
#include "tests/support/test_support.h"

namespace {

std::string Printed(const STabCtrl& tab) {
    SStrOutput out;
    EXPECT_EQ(1, tab.Save(out));
    return out.Str();
}

// Turns a null result into a visible mark, which keeps a missing cell apart from an empty one and
// avoids making a string from null.
std::string Cell(const STabCtrl& tab, i32 row, i32 col) {
    const char* t = tab.GetValStr(row, col);
    return t ? t : "<none>";
}

TEST(TabParse, HeaderLosesSpacesOtherRowsKeepThem) {
    STabCtrl tab;
    ASSERT_EQ(1, tab.Load("Id\tItem Name\t Max Count \r\n1\tRed Potion\t 5\r\n"));
    EXPECT_EQ(2, tab.GetHeight());
    EXPECT_EQ(3, tab.GetWidth());
    EXPECT_STREQ("ItemName", tab.GetColName(2));
    EXPECT_STREQ("MaxCount", tab.GetColName(3));
    EXPECT_EQ(3, tab.FindColumn("MaxCount"));
    // The blanks were removed when the header was parsed, and the name asked for is not stripped
    // the same way, so the spelling with a space finds nothing.
    EXPECT_EQ(-1, tab.FindColumn("Max Count"));
    EXPECT_EQ("Red Potion", Cell(tab, 2, 2));
    EXPECT_EQ(" 5", Cell(tab, 2, 3));
    EXPECT_EQ(nullptr, tab.GetColName(0));
    EXPECT_EQ(nullptr, tab.GetColName(4));

    // A second text appended to the table keeps the blanks of its first line.
    tab.Load("A B\tc\r\n");
    EXPECT_EQ(3, tab.GetHeight());
    EXPECT_EQ("A B", Cell(tab, 3, 1));
}

TEST(TabParse, LinesAndCells) {
    struct Case {
        const char* text;
        i32 height;
    } cases[] = {
        {"", 0},
        {"a\r\nb\r\nc\r\n", 3},
        {"a\r\nb\r\nc", 3},
        {"a\r\n\r\nc\r\n", 3},
        {"a\nb\nc\n", 1},  // LF alone is an ordinary character
        {"\r\n", 1},
    };
    // Each text gets a new table because a second Load would append to the first.
    for (const Case& c : cases) {
        STabCtrl tab;
        tab.Load(c.text);
        EXPECT_EQ(c.height, tab.GetHeight()) << c.text;
    }
    STabCtrl tab;
    tab.Load("h1\th2\th3\r\n\r\nx\t\ty\t\r\n");
    EXPECT_EQ("", Cell(tab, 2, 1));  // an empty line is one empty cell
    EXPECT_EQ("<none>", Cell(tab, 2, 2));
    EXPECT_EQ("x", Cell(tab, 3, 1));
    EXPECT_EQ("", Cell(tab, 3, 2));
    EXPECT_EQ("y", Cell(tab, 3, 3));
    EXPECT_EQ("", Cell(tab, 3, 4));  // a tab at the end gives a last, empty cell
    EXPECT_EQ("<none>", Cell(tab, 3, 5));
    EXPECT_EQ("<none>", Cell(tab, 0, 1));
    EXPECT_EQ("<none>", Cell(tab, 4, 1));
}

TEST(TabParse, CrOnlyLinesLoseTheirFirstCharacter) {
    STabCtrl tab;
    // A line end takes up two bytes, the CR and whatever follows it, so the "d" and the "g" are
    // swallowed where an LF would stand.
    tab.Load("abc\rdef\rghi");
    ASSERT_EQ(3, tab.GetHeight());
    EXPECT_EQ("abc", Cell(tab, 1, 1));
    EXPECT_EQ("ef", Cell(tab, 2, 1));
    EXPECT_EQ("hi", Cell(tab, 3, 1));
    // A CR as the very last byte ends the text without reading past it.
    STabCtrl last;
    last.Load("a\r");
    EXPECT_EQ(1, last.GetHeight());
}

TEST(TabParse, OverlongLineIsCut) {
    std::string text = "h\r\n" + std::string(40000, 'x') + "\tlost\r\nnext\r\n";
    STabCtrl tab;
    tab.Load(text.c_str());
    ASSERT_EQ(3, tab.GetHeight());
    // The limit of 32767 bytes applies to the line, so the tab and "lost" fall beyond the cut. The
    // rest is still skipped up to the real line end, which keeps "next" in row 3.
    EXPECT_EQ(32767, tab.GetValLen(2, 1));
    EXPECT_EQ("<none>", Cell(tab, 2, 2));
    EXPECT_EQ("next", Cell(tab, 3, 1));
}

TEST(TabRead, TypedReadsAndMissingCells) {
    STabCtrl tab;
    // Rows in this table: 1 the header, 2 "flag", 3 "row1", 4 "row2" with empty cells, 5 "big".
    tab.Load("Name\tNum\tRate\tText\r\nflag\t1\t\t\r\nrow1\t42x\t2.5\t0123456789\r\nrow2\t\t\t\r\n"
             "big\t99999999999999999999\t-1e2\t\r\n");
    i32 v = 0;
    // Reading stops at the first character that is no digit, so "42x" gives 42 and counts as
    // found.
    EXPECT_EQ(1, tab.GetVal(3, 2, -1, &v));
    EXPECT_EQ(42, v);
    // A return of 0 means that the default was stored; the output is overwritten either way.
    EXPECT_EQ(0, tab.GetVal(4, 2, -1, &v));  // empty cell reads as missing
    EXPECT_EQ(-1, v);
    EXPECT_EQ(0, tab.GetVal(3, 9, -3, &v));
    EXPECT_EQ(-3, v);
    EXPECT_EQ(1, tab.GetVal(5, 2, 0, &v));
    EXPECT_EQ(-1, v);  // saturated to the 64-bit maximum, low 32 bits kept
    float f = 0;
    EXPECT_EQ(1, tab.GetVal(3, "Rate", 0.0f, &f));
    EXPECT_FLOAT_EQ(2.5f, f);
    EXPECT_EQ(1, tab.GetVal("big", "Rate", 0.0f, &f));
    EXPECT_FLOAT_EQ(-100.0f, f);

    char buf[5];
    // Five bytes hold four characters and the terminator. The default text is cut in the same way
    // below, "dflt!" to "dflt".
    EXPECT_EQ(1, tab.GetVal(3, 4, "", buf, sizeof(buf)));
    EXPECT_STREQ("0123", buf);
    EXPECT_EQ(0, tab.GetVal(4, "Text", "dflt!", buf, sizeof(buf)));
    EXPECT_STREQ("dflt", buf);
    EXPECT_EQ(0, tab.GetVal(3, "NoSuch", 7, &v));
    EXPECT_EQ(7, v);
    EXPECT_EQ(1, tab.GetVal("row1", "Num", 0, &v));
    EXPECT_EQ(42, v);
    EXPECT_EQ(0, tab.GetVal("nobody", "Num", 5, &v));
    EXPECT_EQ(5, v);

    const char* text = "unchanged";
    i32 len = 9;
    EXPECT_EQ(1, tab.GetData(3, 4, &text, &len));
    EXPECT_STREQ("0123456789", text);
    // This length includes the terminator, 10 + 1, while GetValLen reports 10 for the same cell.
    EXPECT_EQ(11, len);
    EXPECT_EQ(0, tab.GetData(4, 2, &text, &len));
    EXPECT_STREQ("", text);
    EXPECT_EQ(0, len);
    text = "unchanged";
    len = 9;
    // For a missing cell the text pointer is left as it was and the length alone is cleared; an
    // empty cell, as above, sets both.
    EXPECT_EQ(0, tab.GetData(4, 9, &text, &len));
    EXPECT_STREQ("unchanged", text);
    EXPECT_EQ(0, len);
    EXPECT_EQ(10, tab.GetValLen(3, 4));
    EXPECT_EQ(0, tab.GetValLen(4, 2));
    EXPECT_EQ(0, tab.GetValLen(9, 9));

    // The header row takes part in a search by row name.
    EXPECT_EQ(1, tab.FindRow("Name"));
    EXPECT_EQ(3, tab.FindRow("row1"));
    EXPECT_EQ(-1, tab.FindRow("none"));
    EXPECT_STREQ("row2", tab.GetRowName(4));
    EXPECT_EQ(nullptr, tab.GetRowName(6));
}

TEST(TabWrite, WritesBeyondTheEndGrowTheTable) {
    STabCtrl tab;
    tab.Load("a\tb\tc\r\nx\r\n");
    // Writing to row 5 creates rows 3 to 5. The target row gets empty cells up to the column
    // written, while the rows skipped over stay without cells.
    ASSERT_EQ(1, tab.WriteVal(5, 3, 77));
    EXPECT_EQ(5, tab.GetHeight());
    EXPECT_EQ(3, tab.GetWidth());
    EXPECT_EQ(nullptr, tab.GetRowName(3));  // rows 3 and 4 have no cells
    EXPECT_EQ(nullptr, tab.GetRowName(4));
    EXPECT_EQ("", Cell(tab, 5, 1));
    EXPECT_EQ("", Cell(tab, 5, 2));
    EXPECT_EQ("77", Cell(tab, 5, 3));
    EXPECT_EQ(-1, tab.FindRow("nothing"));
    // Row 0, a negative column and an unknown column name are refused; only positions past the end
    // make the table grow.
    EXPECT_EQ(0, tab.WriteVal(0, 1, 1));
    EXPECT_EQ(0, tab.WriteVal(1, -1, 1));
    EXPECT_EQ(0, tab.WriteVal(1, "nocol", 1));
    EXPECT_EQ(1, tab.WriteVal(2, 2, 1.25f));
    EXPECT_EQ("1.250000", Cell(tab, 2, 2));
    EXPECT_EQ(1, tab.WriteVal(2, "c", "abcdef", 3));
    EXPECT_EQ("abc", Cell(tab, 2, 3));
    // The cell written is the row's own name, so this row answers to "y" from here on.
    EXPECT_EQ(1, tab.WriteVal("x", "a", "y"));
    EXPECT_EQ("y", Cell(tab, 2, 1));
    EXPECT_EQ(5, tab.GetHeight());

    EXPECT_EQ(4, tab.InsertColAtEnd("d"));
    // A name that already exists returns its column, 2, and adds nothing, so the width stays at 4.
    EXPECT_EQ(2, tab.InsertColAtEnd("b"));
    EXPECT_EQ(-1, tab.InsertColAtEnd(""));
    EXPECT_EQ(4, tab.GetWidth());
    EXPECT_EQ("<none>", Cell(tab, 2, 4));  // other rows are not padded

    std::string big(40000, 'q');
    EXPECT_EQ(1, tab.WriteVal(2, 1, big.c_str()));
    EXPECT_EQ(32767, tab.GetValLen(2, 1));
}

TEST(TabWrite, InsertAndRemoveRows) {
    STabCtrl tab;
    tab.Load("h\tv\r\nr2\t2\r\nr3\t3\r\n");
    ASSERT_EQ(1, tab.InsertRowAfter(1));
    EXPECT_EQ(4, tab.GetHeight());
    EXPECT_EQ(-1, tab.FindRow("r2"));  // the empty row 2 ends every name search
    // The inserted row has no cells of its own and is saved padded to the header's two columns, as
    // a single tab.
    EXPECT_EQ("h\tv\r\n\t\r\nr2\t2\r\nr3\t3\r\n", Printed(tab));
    // The empty row has to go first, since the search for "r3" in the next call would stop at it.
    EXPECT_EQ(1, tab.RemoveRow(2));
    EXPECT_EQ(1, tab.InsertBefore("r3"));
    EXPECT_EQ(nullptr, tab.GetRowName(3));
    EXPECT_EQ(1, tab.RemoveRow(3));
    EXPECT_EQ(1, tab.InsertRowAfter("r3"));
    EXPECT_EQ(5 - 1, tab.GetHeight());
    EXPECT_EQ(0, tab.InsertRowAfter(9));
    EXPECT_EQ(0, tab.InsertBefore("none"));
    EXPECT_EQ(0, tab.RemoveRow("none"));
    EXPECT_EQ(1, tab.RemoveRow("h"));  // the next row becomes the header
    EXPECT_STREQ("r2", tab.GetColName(1));
    // With the old header gone, the cells "r2" and "2" of the next row serve as column names.
    EXPECT_EQ(2, tab.FindColumn("2"));
    tab.Clear();
    EXPECT_EQ(0, tab.GetHeight());
    EXPECT_EQ(0, tab.GetWidth());
    EXPECT_EQ(-1, tab.FindColumn("h"));
    EXPECT_EQ("", Printed(tab));
}

TEST(TabWrite, SaveWritesExactlyTheHeaderWidth) {
    STabCtrl tab;
    tab.Load("a\tb\tc\r\n1\t2\t3\t4\t5\r\nonly\r\n");
    // The header has three columns: the row of five cells loses two and the row of one gains two
    // empty ones.
    EXPECT_EQ("a\tb\tc\r\n1\t2\t3\r\nonly\t\t\r\n", Printed(tab));
}

TEST(TabFile, SaveAndLoad) {
    orvtest::TempDir dir;
    STabFile tab;
    // Writing to an empty table builds it cell by cell; no header has to be loaded first.
    tab.WriteVal(1, 1, "Id");
    tab.WriteVal(1, 2, "Name");
    tab.WriteVal(2, 1, 7);
    tab.WriteVal(2, 2, "seven");
    std::string path = dir.file("settings/x/t.txt");
    ASSERT_EQ(1, tab.Save(path.c_str()));
    EXPECT_EQ("Id\tName\r\n7\tseven\r\n", orvtest::ReadFile(path));

    STabFile back;
    ASSERT_EQ(1, back.Load(path.c_str()));
    EXPECT_EQ(2, back.GetHeight());
    EXPECT_EQ("seven", Cell(back, 2, 2));
    // A failed load leaves the table as it was, which the height of 2 below confirms.
    EXPECT_EQ(0, back.Load(dir.file("missing.txt").c_str()));
    EXPECT_EQ(0, back.Load(nullptr));
    EXPECT_EQ(2, back.GetHeight());
    EXPECT_EQ(0, back.Save(""));
}

}  // namespace
