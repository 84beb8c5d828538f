#include "core/tab_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/tab.h"
#include "tests/support/test_support.h"

namespace {

class SItfCreator : public STabConfigCreator {
public:
    explicit SItfCreator(const std::string& path) : STabConfigCreator(path.c_str()) {
        DecColInt("Id");
        DecColStr("Name", 32);
        DecColFloat("Rate");
    }
};

STabConfigHelper* Load(STabConfigCreator& creator, const std::string& path, const std::string& text,
                       const ILogicCfg* old = nullptr) {
    EXPECT_TRUE(orvtest::WriteFile(path, text));
    auto* cfg = static_cast<STabConfigHelper*>(creator.Create());
    cfg->Preload();
    if (!cfg->Reload(old)) {
        cfg->Release();
        return nullptr;
    }
    return cfg;
}

TEST(TabConfig, LayoutAndMemoryUse) {
    orvtest::TempDir dir;
    SItfCreator c(dir.file("t.txt"));
    const STabConfigDecleration& d = c.GetDecleration();
    ASSERT_EQ(d.cols.size(), 3u);
    EXPECT_EQ(d.cols[0].offset, 0);
    EXPECT_EQ(d.cols[1].offset, 5);
    EXPECT_EQ(d.cols[2].offset, 14);
    EXPECT_EQ(d.rowWidth, 19u);

    std::string text = "Id\tName\tRate\r\n0\t0\t0\r\n";
    for (int i = 0; i < 100; ++i) text += std::to_string(i) + "\tn" + std::to_string(i) + "\t0.5\r\n";
    STabConfigHelper* cfg = Load(c, dir.file("t.txt"), text);
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->GetRowNum(), 100);
    EXPECT_EQ(cfg->GetMemUsed(), 2048u);
    EXPECT_EQ(cfg->GetInt(99, 0), 99u);
    EXPECT_STREQ(cfg->GetStr(42, 1), "n42");
    EXPECT_FLOAT_EQ(cfg->GetFloat(0, 2), 0.5f);
    cfg->Release();
}

TEST(TabConfig, ColumnsByNameDefaultsAndTypeChecks) {
    orvtest::TempDir dir;
    SItfCreator c(dir.file("t.txt"));
    // Columns in another order, Rate missing, an empty cell and a short line.
    STabConfigHelper* cfg = Load(c, dir.file("t.txt"),
                                 "Extra\tName\tId\r\n\t\t\r\nq\talpha\t7\r\nq\t\t\r\nq\r\n");
    ASSERT_NE(cfg, nullptr);
    ASSERT_EQ(cfg->GetRowNum(), 3);
    EXPECT_EQ(cfg->GetFileCol(0), 3);
    EXPECT_EQ(cfg->GetFileCol(2), -1);
    EXPECT_EQ(cfg->GetInt(0, 0), 7u);
    EXPECT_STREQ(cfg->GetStr(0, 1), "alpha");
    for (int r = 0; r < 3; ++r) EXPECT_EQ(cfg->GetFloat(r, 2), 0.0f);
    EXPECT_EQ(cfg->GetInt(1, 0), 0xFFFFFFFFu);
    EXPECT_STREQ(cfg->GetStr(1, 1), "");
    EXPECT_EQ(cfg->GetInt(2, 0), 0xFFFFFFFFu);
    // Wrong types and bad indexes.
    EXPECT_EQ(cfg->GetInt(0, 1), 0xFFFFFFFFu);
    EXPECT_STREQ(cfg->GetStr(0, 0), "");
    EXPECT_EQ(cfg->GetFloat(0, 0), 0.0f);
    EXPECT_EQ(cfg->GetInt(3, 0), 0xFFFFFFFFu);
    EXPECT_EQ(cfg->GetInt(-1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(cfg->GetInt(0, 3), 0xFFFFFFFFu);

    STabRowQueryer q;
    EXPECT_EQ(q.IsValid(), 0);
    EXPECT_EQ(q.GetInt(0), 0xFFFFFFFFu);
    EXPECT_EQ(cfg->GetRowQueryer(q, cfg->GetRowNum()), 0);
    EXPECT_EQ(q.IsValid(), 0);
    ASSERT_EQ(cfg->GetRowQueryer(q, 0), 1);
    EXPECT_EQ(q.GetInt(0), 7u);
    EXPECT_STREQ(q.GetStr(1), "alpha");
    EXPECT_STREQ(q.GetStr(0), "");
    cfg->SetInt(0, 0, 8);
    cfg->SetInt(0, 1, 8);  // not an integer column: ignored
    EXPECT_EQ(q.GetInt(0), 8u);
    cfg->Release();
}

TEST(TabConfig, HeaderOnlyFailsHeaderAndMarksLoadEmpty) {
    orvtest::TempDir dir;
    SItfCreator c(dir.file("t.txt"));
    EXPECT_EQ(Load(c, dir.file("t.txt"), "Id\tName\tRate\r\n"), nullptr);
    STabConfigHelper* cfg = Load(c, dir.file("t.txt"), "Id\tName\tRate\r\n1\t1\t1\r\n");
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->GetRowNum(), 0);
    EXPECT_EQ(cfg->GetMemUsed(), 0u);
    cfg->Release();
    SItfCreator missing(dir.file("none.txt"));
    ILogicCfg* m = missing.Create();
    m->Preload();
    EXPECT_EQ(m->Reload(nullptr), 0u);
    m->Release();
}

TEST(TabConfig, HotUpdateKeepsUnmarkedColumnsByRowPosition) {
    orvtest::TempDir dir;
    SItfCreator c(dir.file("t.txt"));
    STabConfigHelper* v1 = Load(c, dir.file("t.txt"),
                                "Id\tName\tRate\r\n\t\t\r\n1\tone\t1.0\r\n2\ttwo\t2.0\r\n");
    ASSERT_NE(v1, nullptr);
    // Name is marked 1 and takes new texts; Id (0) and Rate (2) keep old values in the rows v1 had.
    // A row was inserted at the top, so old values now sit one row off, as the row position decides.
    STabConfigHelper* v2 = Load(c, dir.file("t.txt"),
                                "Rate\tId\tName\r\n2\t0\t1\r\n9.0\t0\tzero\r\n1.5\t1\tuno\r\n2.5\t2\tdos\r\n", v1);
    ASSERT_NE(v2, nullptr);
    ASSERT_EQ(v2->GetRowNum(), 3);
    EXPECT_EQ(v2->GetInt(0, 0), 1u);
    EXPECT_EQ(v2->GetInt(1, 0), 2u);
    EXPECT_EQ(v2->GetInt(2, 0), 2u);  // beyond the old rows: the new value
    EXPECT_STREQ(v2->GetStr(0, 1), "zero");
    EXPECT_STREQ(v2->GetStr(2, 1), "dos");
    EXPECT_FLOAT_EQ(v2->GetFloat(0, 2), 1.0f);
    EXPECT_FLOAT_EQ(v2->GetFloat(1, 2), 2.0f);
    EXPECT_FLOAT_EQ(v2->GetFloat(2, 2), 2.5f);
    // Kept texts are copies: the old version can go.
    STabConfigHelper* v3 = Load(c, dir.file("t.txt"), "Id\tName\r\n\t0\r\n5\tfive\r\n6\tuno\r\n", v2);
    v1->Release();
    v2->Release();
    ASSERT_NE(v3, nullptr);
    EXPECT_STREQ(v3->GetStr(0, 1), "zero");
    EXPECT_STREQ(v3->GetStr(1, 1), "uno");  // the same text as the new cell's
    EXPECT_EQ(v3->GetInt(0, 0), 1u);
    v3->Release();
}

TEST(TabConfig, LongTextsAreStoredWhole) {
    orvtest::TempDir dir;
    SItfCreator c(dir.file("t.txt"));
    std::string big(10000, 'x');
    STabConfigHelper* cfg = Load(c, dir.file("t.txt"), "Name\r\n\r\n" + big + "\r\nshort\r\n");
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(std::string(cfg->GetStr(0, 1)), big);
    EXPECT_STREQ(cfg->GetStr(1, 1), "short");
    cfg->Release();
}

// The table reads a file as the tab parser reads it, cell for cell: header spaces dropped, a CR's next byte
// skipped whatever it is, a line cut at 32767 bytes, a last line without CR LF, a cell left empty or missing.
// Rows across many 64-byte blocks: numbers of every length and sign, empty and missing cells, extra columns,
// a CR followed by a tab or a CR, and a last line without its CR LF.
std::string BigTable(u32 x = 12345, int rows = 600, const char* marks = "1\t1\t1\t1\t1", const char* renamed = "name_") {
    const char* const ids[] = {"0", "7", "123456789", "1234567890", "4294967295", "99999999999", "-12", "007", " 5", "3x", ""};
    const char* const seps[] = {"\r\n", "\r\n", "\r\n", "\r\t", "\r\r"};
    std::string t = std::string("Id\tExtra\tName\tRate\tMore\r\n") + marks + "\r\n";
    for (int r = 0; r < rows; ++r) {
        x = x * 1103515245u + 12345u;
        t += ids[(x >> 8) % 11];
        t += "\t";
        t += std::string((x >> 4) % 70, 'e');
        if ((x >> 12) % 9 == 0) {
            t += seps[(x >> 16) % 5];
            continue;
        }
        t += std::string("\t") + ((x >> 7) & 1 ? renamed : "name_") + std::to_string(r) + "\t" + std::to_string((x >> 20) % 100) + ".5";
        if ((x >> 3) % 4 == 0) t += "\tmore\tand more";
        t += seps[(x >> 16) % 5];
    }
    return t + "last\tline";
}

TEST(TabConfig, CellsReadAsTheTabParserReadsThem) {
    orvtest::TempDir dir;
    SItfCreator c(dir.file("t.txt"));
    const std::string cut = std::string(32765, 'y') + "\t9\t1.5";
    const std::string cases[] = {
        "I d\t Name \tRate\r\n1\t1\t1\r\n7\talpha\t0.25\r\n-3\t\t\r\n",
        "Id\tName\tRate\r\n1\t1\t1\r\n7\ta\r\r8\tb\t2\r\n9\tc\t3",
        "Name\tId\tRate\r\n1\t1\t1\r\n" + cut + "\r\nz\t12345678901\t-0.5e1\r\n\r\n",
        "Id\tName\tRate\r\n1\t1\t1\r\n+12abc\t x \t 1e-3\r\n\t\t\r\nq",
        BigTable(),
    };
    for (const std::string& text : cases) {
        STabConfigHelper* cfg = Load(c, dir.file("t.txt"), text);
        ASSERT_NE(cfg, nullptr) << text.substr(0, 40);
        STabCtrl tab;
        tab.Load(text.c_str());
        ASSERT_EQ(cfg->GetRowNum(), tab.GetHeight() - 2) << text.substr(0, 40);
        const i32 id = tab.FindColumn("Id"), name = tab.FindColumn("Name"), rate = tab.FindColumn("Rate");
        for (i32 r = 0; r < cfg->GetRowNum(); ++r) {
            i32 v = 0;
            float f = 0;
            tab.GetVal(r + 3, id, -1, &v);
            tab.GetVal(r + 3, rate, 0.0f, &f);
            char t[40000];
            tab.GetVal(r + 3, name, "", t, sizeof t);
            EXPECT_EQ(cfg->GetInt(r, 0), static_cast<u32>(v)) << r << " " << text.substr(0, 40);
            EXPECT_STREQ(cfg->GetStr(r, 1), t) << r << " " << text.substr(0, 40);
            EXPECT_EQ(cfg->GetFloat(r, 2), f) << r << " " << text.substr(0, 40);
        }
        cfg->Release();
    }
}

// What a version should hold, worked out from the tab parser's reading of its text and, for unmarked
// columns of the rows the old version had, from what the old version should hold.
struct SExpected {
    i32 rows = 0;
    std::vector<u32> id;
    std::vector<std::string> name;
    std::vector<float> rate;
};

SExpected Expect(const std::string& text, const SExpected* old) {
    STabCtrl tab;
    tab.Load(text.c_str());
    SExpected e;
    e.rows = tab.GetHeight() - 2;
    const char* const names[] = {"Id", "Name", "Rate"};
    bool kept[3];
    for (int c = 0; c < 3; ++c) {
        i32 mark = 0;
        tab.GetVal(2, tab.FindColumn(names[c]), 0, &mark);
        kept[c] = mark != 1;
    }
    for (i32 r = 0; r < e.rows; ++r) {
        const bool fromOld = old && r < old->rows;
        i32 v = -1;
        float f = 0;
        static char t[40000];
        tab.GetVal(r + 3, tab.FindColumn("Id"), -1, &v);
        tab.GetVal(r + 3, tab.FindColumn("Rate"), 0.0f, &f);
        tab.GetVal(r + 3, tab.FindColumn("Name"), "", t, sizeof t);
        e.id.push_back(fromOld && kept[0] ? old->id[r] : static_cast<u32>(v));
        e.name.push_back(fromOld && kept[1] ? old->name[r] : std::string(t));
        e.rate.push_back(fromOld && kept[2] ? old->rate[r] : f);
    }
    return e;
}

void ExpectHolds(const STabConfigHelper* cfg, const SExpected& e, const char* what) {
    ASSERT_EQ(cfg->GetRowNum(), e.rows) << what;
    for (i32 r = 0; r < e.rows; ++r) {
        ASSERT_EQ(cfg->GetInt(r, 0), e.id[r]) << what << " row " << r;
        ASSERT_EQ(cfg->GetStr(r, 1), e.name[r]) << what << " row " << r;
        ASSERT_EQ(cfg->GetFloat(r, 2), e.rate[r]) << what << " row " << r;
    }
}

// Hot updates of a table large enough that its blocks are kept for the next version: versions that
// grow (past the room the old row count suggests), shrink and stop at a zero byte, with every column marked,
// unmarked or left empty, keep old values and new cells exactly as the rule says, also once the older
// versions are gone and their blocks serve the newer ones.
TEST(TabConfig, HotUpdatesOfABigTableKeepAndTakeValuesCellForCell) {
    orvtest::TempDir dir;
    SItfCreator c(dir.file("t.txt"));
    std::string withZero = BigTable(7, 36000, "1\t0\t\t1\t0");
    withZero[withZero.size() / 2] = 0;
    const std::string texts[] = {
        BigTable(1, 24000, "1\t1\t1\t1\t1"),
        BigTable(2, 36000, "0\t1\t0\t0\t1", "nom_"),  // more rows than the old one: its room grows
        BigTable(2, 36000, "0\t0\t0\t0\t0", "nom_"),  // the same cells: kept texts equal the new ones
        BigTable(3, 20000, "2\t1\t\t1\t1", "n_"),
        withZero,
        BigTable(5, 36000, "\t\t1\t\t"),
    };
    STabConfigHelper* prev = nullptr;
    SExpected prevExpect;
    int step = 0;
    for (const std::string& text : texts) {
        ASSERT_GT(text.size(), size_t{1} << 20);
        STabConfigHelper* cfg = Load(c, dir.file("t.txt"), text, prev);
        ASSERT_NE(cfg, nullptr) << step;
        SExpected e = Expect(text.substr(0, std::strlen(text.c_str())), prev ? &prevExpect : nullptr);
        if (prev) prev->Release();
        const std::string what = "step " + std::to_string(step++);
        ExpectHolds(cfg, e, what.c_str());
        prev = cfg;
        prevExpect = std::move(e);
    }
    prev->Release();
}

}  // namespace
