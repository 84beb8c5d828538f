// The rank list's compilation into entries (file rows, then one list per instance map) and its getters, and
// the score table's rows by score type.
#include "records/rank_cfgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"

namespace {

// The rank list tests build a wide tab-separated table in memory, load it and check the entries
// compiled from it. RankListCols gives the header and Row the cells, so both must keep the same
// column order. RankListTest::Load writes the rank list and a map table, reloads both and then
// calls Build with the chosen maps, which appends one list per map after the file's rows. The map
// table has to be loaded before Build, which takes the names of the appended lists from it. Two
// separate tests cover the full Reload without an instance choice, and the score table.
std::vector<std::string> RankListCols() {
    std::vector<std::string> c = {"ranklist_id", "ranklist_name", "ranklist_desc", "ranklist_group_id",
                                  "ranklist_enable", "ranklist_type", "ranklist_score_type_id", "ranklist_orderid",
                                  "ranklist_datatype", "ranklist_gains_id", "ranklist_isofen_lookover",
                                  "ranklist_show_type"};
    // Cells are grouped by index: the five fields of column 0, then those of column 1. With the
    // label groups below, the header has 12 + 7 * 5 + 7 * 4 = 75 columns.
    for (int i = 0; i < 7; ++i) {
        for (const char* f : {"ranklist_col_uictrltype_", "rkls_col_strrestype_", "ranklist_col_strresid_",
                              "ranklist_col_name_", "ranklist_col_width_scale_"}) {
            c.push_back(f + std::to_string(i));
        }
    }
    for (int j = 0; j < 7; ++j) {
        for (const char* f : {"ranklist_label_name_", "ranklist_label_score_type_id", "ranklist_label_gains_id",
                              "ranklist_label_is_shou_banner"}) {
            c.push_back(f + std::to_string(j));
        }
    }
    return c;
}

// The tests fill this by position, so {"A", 6, 1, 0} is score type 6, gains 1 and no banner. An
// empty name makes the list leave the label out.
struct Label {
    std::string name;
    int scoreType, gains, banner;
};

// A row with two display columns (the second of width 0) and the given labels.
std::vector<std::string> Row(int id, int type, int scoreType, const std::vector<Label>& labels, int enable = 1) {
    // The fixed cells differ from one another so that tests can tell what an instance list copies
    // from row 14 (gains 9, show type 5) from what it replaces (group 3, order 4, data type 2).
    std::vector<std::string> r = {std::to_string(id), "List" + std::to_string(id), "Desc" + std::to_string(id), "3",
                                  std::to_string(enable), std::to_string(type), std::to_string(scoreType), "4",
                                  "2", "9", "1", "5"};
    for (int c = 0; c < 7; ++c) {
        // Columns 0 and 2 get width 20, column 1 gets -3 and the rest 0. Two columns therefore
        // survive, and they are not neighbours.
        const bool shown = c == 0 || c == 2;
        r.insert(r.end(), {"1", "0", "0", "Col" + std::to_string(c), shown ? "20" : (c == 1 ? "-3" : "0")});
    }
    for (int j = 0; j < 7; ++j) {
        // Missing labels are padded with empty ones so that each row fills the whole header.
        const Label l = j < static_cast<int>(labels.size()) ? labels[j] : Label{"", 0, 0, 0};
        r.insert(r.end(), {l.name, std::to_string(l.scoreType), std::to_string(l.gains), std::to_string(l.banner)});
    }
    return r;
}

// The fixture holds one rank list and one map table. A test calls Load once, since TearDown
// releases just the pair stored last.
class RankListTest : public ::testing::Test {
protected:
    SRankListSet* Load(const std::vector<std::vector<std::string>>& rows, const std::set<u32>& maps) {
        EXPECT_TRUE(orvtest::WriteFile(m_creator.GetPath(), orvtest::TabRows(RankListCols(), rows)));
        EXPECT_TRUE(orvtest::WriteFile(m_mapCreator.GetPath(),
                                       orvtest::TabRows({"map_id", "map_name"}, MapRows())));
        m_maps = static_cast<STabConfigHelper*>(m_mapCreator.Create());
        m_maps->Preload();
        EXPECT_EQ(m_maps->Reload(nullptr), 1u);
        m_set = static_cast<SRankListSet*>(m_creator.Create());
        m_set->Preload();
        // The framework reload alone: the manager holds no instance choice here.
        EXPECT_EQ(m_set->STabConfigHelper::Reload(nullptr), 1u);
        // The set hands over its map ids in ascending order, whatever order the test wrote them
        // in.
        EXPECT_EQ(m_set->Build(maps, m_maps), 1u);
        return m_set;
    }
    static std::vector<std::vector<std::string>> MapRows() {
        std::vector<std::vector<std::string>> r;
        for (int m = 1; m <= 12; ++m) r.push_back({std::to_string(m), "Map" + std::to_string(m)});
        return r;
    }
    void TearDown() override {
        // The pointers stay null in a test that ends before Load has created the configs.
        if (m_set) m_set->Release();
        if (m_maps) m_maps->Release();
    }
    // Declared ahead of the creators because their initialisers take paths from it, and members
    // are initialised in declaration order.
    orvtest::TempDir m_dir;
    SRankListSetCreator m_creator{(m_dir.file("ranklist.txt")).c_str()};
    STabConfigCreator m_mapCreator{(m_dir.file("maptemplate.txt")).c_str()};
    SRankListSet* m_set = nullptr;
    STabConfigHelper* m_maps = nullptr;

public:
    RankListTest() {
        // The generic creator is told its columns here, before Load calls Create on it.
        m_mapCreator.DecColInt("map_id");
        m_mapCreator.DecColStr("map_name", 64);
    }
};

TEST_F(RankListTest, TwentyRowsAndFiveInstanceMapsGiveTwentyFiveListsTheInstanceOnesCopyingRowFourteen) {
    std::vector<std::vector<std::string>> rows;
    for (int id = 1; id <= 20; ++id) rows.push_back(Row(id, 1, id, {{"All", id, 7, 0}}));
    // Index 13 is list 14, the row the instance lists copy. Its four labels are one more than a
    // copy takes.
    rows[13] = Row(14, 12, 0, {{"Fast", 0, 3, 1}, {"First", 0, 4, 0}, {"Team", 0, 5, 0}, {"Fourth", 0, 6, 0}});
    const SRankListSet* s = Load(rows, {9, 3, 5, 11, 7});
    ASSERT_EQ(s->GetEntryCount(), 25u);
    // Row 14 itself: an instance list of the smallest map.
    EXPECT_EQ(s->GetScoreType(14, -1), (3u << 16) | 1);
    EXPECT_EQ(s->GetScoreType(14, 0), (3u << 16) | 2);
    const u32 maps[] = {3, 5, 7, 9, 11};
    for (u32 k = 0; k < 5; ++k) {
        // Ids go on after the 20 file rows, while the entry index starts at 0, so entry 20 is list
        // 21.
        const u32 id = 21 + k;
        SCOPED_TRACE(id);
        const SRankListEntry* e = s->GetRankListBuildData(20 + k);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->id, id);
        EXPECT_EQ(s->GetRankListId(20 + k), id);
        EXPECT_EQ(s->GetRankListType(id), 12);
        EXPECT_EQ(s->IsRankListEnable(id), 1u);
        // Row 14 says 2 here; an instance list gets 0, just as its group and order become 1000.
        EXPECT_EQ(s->GetRankListDataType(id), 0);
        EXPECT_EQ(s->GetScoreType(id, -1), maps[k] << 16);
        EXPECT_STREQ(s->GetRankListName(id), ("Map" + std::to_string(maps[k])).c_str());
        EXPECT_STREQ(e->desc, "Desc14");
        EXPECT_EQ(e->gainsId, 9);
        EXPECT_EQ(e->showType, 5);
        EXPECT_EQ(e->groupId, 1000);
        EXPECT_EQ(e->orderId, 1000);
        EXPECT_EQ(e->colCount, 2);
        ASSERT_EQ(s->GetRankListLabelCnt(id), 3);  // only label groups 0..2
        // Labels 0, 1 and 2 carry the low parts 2, 1 and 0, so label 0 of map 3 reads 196610. The
        // score types in the label cells are 0 and play no part.
        for (i32 j = 0; j < 3; ++j) EXPECT_EQ(s->GetScoreType(id, j), (maps[k] << 16) | static_cast<u32>(2 - j));
        EXPECT_STREQ(s->GetRankListLabelDesc(id, 1), "First");
        EXPECT_EQ(s->IsShowFirstBanner(id, 0), 1u);
        EXPECT_EQ(s->GetRankGainsID(id, 2), 5);
    }
}

TEST_F(RankListTest, EmptyLabelNamesAndNarrowColumnsAreLeftOutAndDefaultsCoverBadIdsAndLabels) {
    const SRankListSet* s = Load({Row(1, 1, 6, {{"A", 6, 1, 0}, {"B", 0, 2, 1}, {"", 9, 3, 1}, {"D", -4, 4, 0},
                                               {"E", 12, 300, 0}, {"F", 13, 6, 0}, {"G", 14, 7, 0}}),
                                  Row(2, 1, 8, {}, 0)},
                                 {});
    ASSERT_EQ(s->GetEntryCount(), 2u);
    // Dropping the unnamed third label moves the later ones up: "D" is label 2 and "G" label 5.
    ASSERT_EQ(s->GetRankListLabelCnt(1), 6);
    const char* names[] = {"A", "B", "D", "E", "F", "G"};
    for (i32 j = 0; j < 6; ++j) EXPECT_STREQ(s->GetRankListLabelDesc(1, j), names[j]) << j;
    EXPECT_EQ(s->GetRankListBuildData(0)->colCount, 2);  // widths 20, -3, 20, 0...
    // A label score type of 0 or below falls back to the list's own; so does -1.
    EXPECT_EQ(s->GetScoreType(1, -1), 6u);
    EXPECT_EQ(s->GetScoreType(1, 1), 6u);
    EXPECT_EQ(s->GetScoreType(1, 2), 6u);  // "D": -4 reads 0
    EXPECT_EQ(s->GetScoreType(1, 3), 12u);
    // Label 6 was a column group in the file but is past the six labels kept, so the list's own
    // value answers.
    EXPECT_EQ(s->GetScoreType(1, 6), 6u);
    // Label gains keep their low 8 bits: 300 becomes 44.
    EXPECT_EQ(s->GetRankGainsID(1, 3), 300 & 0xFF);
    EXPECT_EQ(s->GetRankGainsID(1, -1), 9);
    EXPECT_EQ(s->GetRankGainsID(1, 6), 9);
    EXPECT_EQ(s->IsShowFirstBanner(1, 1), 1u);
    // The banner has no list-wide default to fall back on, so a bad label gives 0.
    EXPECT_EQ(s->IsShowFirstBanner(1, 9), 0u);
    EXPECT_STREQ(s->GetRankListLabelDescByScoreType(1, 13), "F");
    EXPECT_STREQ(s->GetRankListLabelDescByScoreType(1, 99), "");
    // A disabled row still takes up an entry and an id.
    EXPECT_EQ(s->IsRankListEnable(2), 0u);
    // Ids start at 1, so with two lists both 0 and 3 are bad. Type, data type and label count then
    // answer -1, while score type and gains answer 0.
    for (u32 bad : {0u, 3u}) {
        EXPECT_EQ(s->IsRankListEnable(bad), 0u);
        EXPECT_EQ(s->GetRankListType(bad), -1);
        EXPECT_EQ(s->GetRankListDataType(bad), -1);
        EXPECT_EQ(s->GetRankListLabelCnt(bad), -1);
        EXPECT_STREQ(s->GetRankListName(bad), "");
        EXPECT_STREQ(s->GetRankListLabelDesc(bad, 0), "");
        EXPECT_EQ(s->GetScoreType(bad, 0), 0u);
        EXPECT_EQ(s->GetRankGainsID(bad, 0), 0);
        EXPECT_EQ(s->IsShowFirstBanner(bad, 0), 0u);
    }
    // This getter takes an index, not an id. Index 2 is past the end and gives 0, an id no list
    // has.
    EXPECT_EQ(s->GetRankListId(2), 0u);
}

// Without a row 14 to copy, the instance list takes its id, name and score type as usual and keeps
// defaults for the rest.
TEST_F(RankListTest, FewerThanFourteenRowsGiveInstanceListsTheMissingRowsDefaults) {
    const SRankListSet* s = Load({Row(1, 1, 6, {{"A", 6, 1, 0}}), Row(2, 1, 7, {{"B", 7, 1, 0}})}, {2});
    ASSERT_EQ(s->GetEntryCount(), 3u);
    const SRankListEntry* e = s->GetRankListBuildData(2);
    EXPECT_EQ(e->id, 3u);
    EXPECT_EQ(e->scoreType, 2u << 16);
    EXPECT_STREQ(e->name, "Map2");
    EXPECT_STREQ(e->desc, "");
    EXPECT_EQ(e->colCount, 0);
    EXPECT_EQ(e->labelCount, 0);
    EXPECT_EQ(e->gainsId, -1);
    // 255 is what -1 becomes in an unsigned byte.
    EXPECT_EQ(e->showType, 255);
}

// This goes through the rank list's own Reload, which the fixture steps around. Rows without an
// instance choice make it fail, and an empty table has nothing that needs the choice.
TEST(RankTables, WithoutTheInstanceChoiceTableARankListWithRowsFailsToLoadAndAnEmptyOneLoads) {
    orvtest::TempDir dir;
    SRankListSetCreator creator((dir.file("ranklist.txt")).c_str());
    for (int rows : {1, 0}) {
        std::vector<std::vector<std::string>> r;
        if (rows) r.push_back(Row(1, 1, 6, {}));
        ASSERT_TRUE(orvtest::WriteFile(creator.GetPath(), orvtest::TabRows(RankListCols(), r)));
        // A new config for each pass, because the file has been rewritten.
        ILogicCfg* cfg = creator.Create();
        cfg->Preload();
        EXPECT_EQ(cfg->Reload(nullptr), rows ? 0u : 1u) << rows;
        cfg->Release();
    }
}

// IsSync takes a score type, counted from 1, and GetRwd a row, counted from 0. So IsSync(2) reads
// the second row and GetRwd(2) the third. Values outside the table give 0 in both.
TEST(RankTables, TheScoreTableSyncsByScoreTypeAndGivesRewardsByRow) {
    orvtest::TempDir dir;
    SScoreSetCreator creator((dir.file("score.txt")).c_str());
    ASSERT_TRUE(orvtest::WriteFile(
        creator.GetPath(), orvtest::TabRows({"score_attr_id", "score_attr_sync", "score_attr_rwd"},
                                            {{"1", "0", "4"}, {"2", "1", "0"}, {"3", "1", "7"}})));
    SScoreSet* s = static_cast<SScoreSet*>(creator.Create());
    s->Preload();
    ASSERT_EQ(s->Reload(nullptr), 1u);
    const std::pair<u32, u32> sync[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 0}};
    for (const auto& c : sync) EXPECT_EQ(s->IsSync(c.first), c.second) << c.first;
    EXPECT_EQ(s->GetRwd(0), 4);
    EXPECT_EQ(s->GetRwd(2), 7);
    EXPECT_EQ(s->GetRwd(3), 0);
    EXPECT_EQ(s->GetRwd(-1), 0);
    s->Release();
}

}  // namespace
