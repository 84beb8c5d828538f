// The smaller item tables: treasure buckets and their weighted draw, the treasure area, stone and armour set
// tables, the inlay effect lists, and the sample's versions of them loaded as a world loads them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/server_core.h"
#include "core/world_cfg_list.h"
#include "pak/pakfile_mgr.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "tests/world/item/sample_settings_run.h"
#include "world/item/item_cfgs.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A tab table text: the column names, no column updatable, the rows.
constexpr auto& Tab = orvtest::TabRows;

// The returned pointer is empty when the text does not load, so a test can check for a refused
// table as well as a good one. The deleter calls Release instead of delete. T must be the type the
// creator makes, as the cast is not checked.
template <class T, class C>
std::unique_ptr<T, void (*)(T*)> Load(C& creator, const std::string& text) {
    std::unique_ptr<T, void (*)(T*)> t(static_cast<T*>(creator.Create()), [](T* p) { p->Release(); });
    if (!t->ReloadFromText(text.c_str())) t.reset();
    return t;
}

// Prize fills its cells in exactly this order, so a column added or moved here needs the same
// change there.
const std::vector<std::string> kTreasureCols = {
    "treasurecfg_id",          "treasurecfg_desc",          "treasurecfg_item_id",
    "treasurecfg_rand_weight", "treasurecfg_area_limit",    "treasurecfg_prof_limit",
    "treasurecfg_lvrange_limit", "treasurecfg_announcement_type", "treasurecfg_is_middle_show",
    "treasurecfg_is_gain_bind", "treasurecfg_is_ui_show"};

// id, item, weight, area, profession mask, level-range mask.
std::vector<std::string> Prize(int id, const char* item, int weight, int area, int profs, int ranges) {
    return {std::to_string(id), "p",  item, std::to_string(weight), std::to_string(area), std::to_string(profs),
            std::to_string(ranges), "0", "0", "0", "0"};
}

STreasureCfgCreator g_TreasureCreator("unused");

// Areas count from 1 in the table and from 0 in the getters, while the masks give bit k to index
// k. Profession mask 0b00101 is thus professions 0 and 2, range mask 0b11 ranges 0 and 1, and rows
// 1 and 2 share four buckets of weight 5 + 3 = 8.
TEST(TreasureCfg, RowsEnterTheBucketsOfTheirAreaProfessionsAndRangesOrderedByWeight) {
    auto t = Load<STreasureCfg>(g_TreasureCreator,
                                Tab(kTreasureCols, {Prize(1, "1,2,3,4", 5, 1, 0b00101, 0b11),
                                                    Prize(2, "5,6,7,8", 3, 1, 0b00101, 0b11),
                                                    Prize(3, "1,1,1,1", 9, 5, 31, 1023),   // no such area
                                                    Prize(4, "1,1,1,1", 0, 1, 31, 1023),   // no weight
                                                    Prize(5, "9,x", 4, 2, 1, 1)}));
    ASSERT_TRUE(t);
    for (int p = 0; p < 5; ++p)
        for (int l = 0; l < 10; ++l) {
            const bool in = (p == 0 || p == 2) && l <= 1;
            EXPECT_EQ(t->GetBucketWeight(0, p, l), in ? 8 : 0) << p << "," << l;
            ASSERT_EQ(t->GetBucket(0, p, l)->size(), in ? 2u : 0u);
        }
    // Ascending by weight, whatever the row order.
    const auto& b = *t->GetBucket(0, 2, 1);
    EXPECT_EQ(b[0].id, 2u);
    EXPECT_EQ(b[0].weight, 3u);
    EXPECT_EQ(b[0].tmpl, (SItemTemplateId{5, 6, 7, 8}));
    EXPECT_EQ(b[1].id, 1u);
    // A template text that does not parse leaves its missing parts 0.
    EXPECT_EQ((*t->GetBucket(1, 0, 0))[0].tmpl, (SItemTemplateId{9, 0, 0, 0}));
    // Rows of area 5 or weight 0 are nowhere.
    for (int a = 0; a < 4; ++a)
        for (int p = 0; p < 5; ++p)
            for (int l = 0; l < 10; ++l)
                for (const STreasureInfo& e : *t->GetBucket(a, p, l)) EXPECT_TRUE(e.id != 3 && e.id != 4);
    // An area outside 0..3 gives no bucket at all, unlike an area without rows, whose bucket
    // exists and is empty.
    EXPECT_EQ(t->GetBucket(4, 0, 0), nullptr);
    EXPECT_EQ(t->GetBucket(-1, 0, 0), nullptr);

    // W = 8: a draw up to 3 picks the weight-3 entry, from 4 the weight-5 one; draws come out sorted.
    u32 draws[] = {7, 4, 3, 0};
    STreasureInfo out[4];
    // The draws go in descending, so the order of the results shows the sorting: 0 and 3 give id
    // 2, then 4 and 7 give id 1. Served as passed they would give 1, 1, 2, 2.
    ASSERT_EQ(t->PickTreasure(0, 0, 0, draws, 4, out), 4);
    EXPECT_EQ(out[0].id, 2u);
    EXPECT_EQ(out[1].id, 2u);
    EXPECT_EQ(out[2].id, 1u);
    EXPECT_EQ(out[3].id, 1u);
}

TEST(TreasureCfg, ADrawRefusesBadArgumentsAndWritesAtMostFifty) {
    // One row fills area index 3 for all five professions (31) and all ten level ranges (1023), so
    // a refusal below comes from the arguments or from an area without rows.
    auto t = Load<STreasureCfg>(g_TreasureCreator, Tab(kTreasureCols, {Prize(1, "1,1,0,0", 10, 4, 31, 1023)}));
    ASSERT_TRUE(t);
    STreasureInfo out[60];
    struct {
        // The count asked for is checked against the capacity before it is cut to 50: 60 into 60
        // writes 50, but 51 into 50 writes nothing rather than a part.
        int area, prof, range, cap, count, written;
    } cases[] = {
        {3, 4, 9, 60, 60, 50}, {3, 0, 0, 50, 50, 50}, {3, 0, 0, 50, 51, 0}, {3, 0, 0, 50, 1, 1},
        {4, 0, 0, 50, 1, 0},   {-1, 0, 0, 50, 1, 0},  {3, 5, 0, 50, 1, 0},  {3, -1, 0, 50, 1, 0},
        {3, 0, 10, 50, 1, 0},  {3, 0, -1, 50, 1, 0},  {0, 0, 0, 50, 5, 0},  // area 0 (1-based 1) is empty
        {3, 0, 0, 50, 0, 0},
    };
    for (const auto& c : cases) {
        const i32 n = t->RandomTreasure(c.area, c.prof, c.range, out, c.cap, c.count);
        EXPECT_EQ(n, c.written) << c.area << " " << c.prof << " " << c.range << " " << c.count << "/" << c.cap;
        for (i32 i = 0; i < n; ++i) EXPECT_EQ(out[i].id, 1u);
    }
}

// It has static storage so that the log callback, a lambda without captures, can append to it.
std::string g_CfgLines;

TEST(TreasureCfg, EntriesBeyondTheLargestDrawAreNeverWon) {
    // 32767 + the light row: draws lie in 0..32767, so the row whose running sum starts beyond them loses. The
    // load runs without a core, as at start-up: its warning goes where table loads report.
    g_CfgLines.clear();
    // The bar after each text marks where a message ends, so the comparison below also fails on a
    // second message.
    SSetLogicCfgLog([](const char* text) { g_CfgLines += std::string(text) + "|"; });
    auto t = Load<STreasureCfg>(g_TreasureCreator, Tab(kTreasureCols, {Prize(1, "1,1,0,0", 32767, 1, 1, 1),
                                                                       Prize(2, "2,1,0,0", 40000, 1, 1, 1)}));
    // The callback comes off before the first assertion, which may leave the test early and would
    // otherwise keep it installed for later tests.
    SSetLogicCfgLog(nullptr);
    ASSERT_TRUE(t);
    // The message names the area as the table does, from 1, but profession and level range from 0.
    // The weight is 32767 + 40000 = 72767.
    EXPECT_EQ(g_CfgLines, "TreasureCfg: area 1 prof 0 lvrange 0 weighs 72767, above 32768|");
    EXPECT_EQ(t->GetBucketWeight(0, 0, 0), 72767);
    STreasureInfo out[50];
    for (int round = 0; round < 20; ++round) {
        // Ordered by weight, row 1 comes first with a running sum of 32767. The highest draw
        // equals that sum and still falls to row 1, so none is left for row 2.
        ASSERT_EQ(t->RandomTreasure(0, 0, 0, out, 50, 50), 50);
        for (const STreasureInfo& e : out) ASSERT_EQ(e.id, 1u);
    }
}

TEST(SmallItemTables, AreaStoneAndArmourSetRowsReadAsDeclared) {
    STreasureAreaCfgCreator areaCreator("unused");
    std::vector<std::string> areaCols = {"treasureareacfg_id", "treasureareacfg_name"};
    // The three counts stand together, then the three costs, so that a type's cell is the first
    // column's index plus the type: cost 1 of the row below is 12.
    for (int k = 0; k < 3; ++k) areaCols.push_back("treasureareacfg_type" + std::to_string(k) + "_cnt");
    for (int k = 0; k < 3; ++k) areaCols.push_back("treasureareacfg_type" + std::to_string(k) + "_cost");
    for (const char* c : {"treasureareacfg_minlv", "treasureareacfg_maxlv", "treasureareacfg_issort"}) areaCols.push_back(c);
    // A table with its header but no rows does not load.
    EXPECT_FALSE(Load<STreasureAreaCfg>(areaCreator, Tab(areaCols, {})));
    auto area = Load<STreasureAreaCfg>(areaCreator, Tab(areaCols, {{"1", "Ruins", "1", "3", "10", "5", "12", "40", "20", "90", "1"}}));
    ASSERT_TRUE(area);
    EXPECT_STREQ(area->GetStr(0, STAC_NAME), "Ruins");
    EXPECT_EQ(area->GetInt(0, STAC_TYPE_CNT_0 + 2), 10u);
    EXPECT_EQ(area->GetInt(0, STAC_TYPE_COST_0 + 1), 12u);
    EXPECT_EQ(area->GetInt(0, STAC_ISSORT), 1u);

    SStoneMoneyCostSetCreator payCreator("unused");
    auto pay = Load<SStoneMoneyCostSet>(payCreator, Tab({"stone_player_lv", "stone_player_pay_money"}, {{"1", "10"}, {"2", "25"}}));
    ASSERT_TRUE(pay);
    // A level without a row answers -1, which keeps it apart from a price of 0.
    for (auto [level, want] : std::vector<std::pair<int, int>>{{1, 10}, {2, 25}, {0, -1}, {3, -1}, {-5, -1}})
        EXPECT_EQ(pay->GetLvPay(level), want) << level;

    // Part 1 has "1,2,3,4", "", "5,6,7,8" (one alternate), part 2 has no name but alternates, part 4 only a
    // name; two counts carry statuses.
    SArmorsetCfgCreator setCreator("unused");
    // The row has 2 leading cells, 31 parts of 6 cells (a name and five alternates) and 31 counts:
    // 2 + 186 + 31 = 219.
    std::vector<std::string> setCols = {"armorset_id", "armorset_desc"};
    for (int p = 0; p < 31; ++p) {
        setCols.push_back("armorset_part" + std::to_string(p) + "_name");
        for (int i = 0; i < 5; ++i) setCols.push_back("armorset_alt_part" + std::to_string(p) + "_item" + std::to_string(i));
    }
    for (int n = 1; n <= 31; ++n) setCols.push_back("armorset_efid_count" + std::to_string(n));
    ASSERT_EQ(setCols.size(), 219u);
    std::vector<std::string> row(219, "");
    row[0] = "1";
    // Skips the two leading cells, the earlier parts and this part's name: part(1, 2) is cell 2 +
    // 6 + 1 + 2 = 11.
    auto part = [&](int p, int i) -> std::string& { return row[static_cast<size_t>(2 + 6 * p + 1 + i)]; };
    row[2 + 6 * 0] = "Helm";
    part(0, 0) = "0,1,1,0";
    part(0, 1) = "0,1,2,0";
    row[2 + 6 * 1] = "Coat";
    part(1, 0) = "1,2,3,4";
    part(1, 2) = "5,6,7,8";
    part(2, 0) = "9,9,9,9";
    row[2 + 6 * 4] = "Boots";
    // Count n stands at 187 + n, from 188 for one piece to 218, the last cell, for 31.
    for (int n = 1; n <= 31; ++n) row[static_cast<size_t>(187 + n)] = n == 2 ? "7" : n == 31 ? "9" : n == 3 ? "-4" : "0";
    auto sets = Load<SArmorsetCfgs>(setCreator, Tab(setCols, {row}));
    ASSERT_TRUE(sets);
    SArmorsetQueryer q(sets.get());
    // Reset answers 0 for a set id without a row; the queries below need the successful Reset(1).
    EXPECT_EQ(q.Reset(0), 0u);
    EXPECT_EQ(q.Reset(2), 0u);
    ASSERT_EQ(q.Reset(1), 1u);
    // Parts count by their names: 0, 1 and 4. Part 2 has an alternate but no name, so it is left
    // out and reports no alternates either.
    EXPECT_EQ(q.GetPartCount(), 3);
    EXPECT_STREQ(q.GetPartName(1), "Coat");
    EXPECT_STREQ(q.GetPartName(31), "");
    EXPECT_EQ(q.GetPartAlternateNum(0), 2);
    // The list of alternates ends at the first empty cell, so "5,6,7,8" behind the gap is not
    // reached.
    EXPECT_EQ(q.GetPartAlternateNum(1), 1);
    EXPECT_EQ(q.GetPartAlternateNum(2), 0);
    EXPECT_EQ(q.GetPartAlternateNum(4), 0);
    EXPECT_EQ(q.GetPartAlternateNum(31), 0);
    ASSERT_NE(q.GetPartAlternateEquip(1, 0), nullptr);
    EXPECT_EQ(*q.GetPartAlternateEquip(1, 0), (SItemTemplateId{1, 2, 3, 4}));
    EXPECT_EQ(*q.GetPartAlternateEquip(0, 1), (SItemTemplateId{0, 1, 2, 0}));
    EXPECT_EQ(q.GetPartAlternateEquip(1, 1), nullptr);
    EXPECT_EQ(q.GetPartAlternateEquip(31, 0), nullptr);
    // The negative cell of count 3 reads as 0, the same answer as for a count outside 1..31.
    for (auto [n, want] : std::vector<std::pair<int, u32>>{{0, 0}, {1, 0}, {2, 7}, {3, 0}, {31, 9}, {32, 0}, {-1, 0}})
        EXPECT_EQ(q.GetCountStatusId(n), want) << n;
}

// The sample's tables registered and loaded as a world core holds them.
class SampleItemTables : public ::testing::Test {
protected:
    // The tables are registered between opening the settings and loading them, since the load
    // fills what is registered by then. The wrappers are needed because a fatal failure inside a
    // helper ends just that helper.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_run.Enter());
        ASSERT_NO_FATAL_FAILURE(m_run.OpenCfg());
        for (const char* name : {"TreasureCfg", "TreasureAreaCfg", "stonerule", "stonelvpay", "armorset"})
            ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, name), 1) << name;
        ASSERT_EQ(SGlobalRegItemInlayEffectCfg(g_CfgMgr), 1);
        ASSERT_NO_FATAL_FAILURE(m_run.Load());
    }
    // GoogleTest calls this even after a fatal failure in SetUp, so Close may meet a run that was
    // not fully entered or loaded.
    void TearDown() override {
        m_run.Close();
    }
    itemtest::SampleSettingsRun m_run;
};

TEST_F(SampleItemTables, LoadWithTheirDerivedDataAndOnlyTheExistingInlayLists) {
    const STreasureCfg* t = SGetTreasureCfg();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetBucketWeight(0, 0, 0), 100);
    EXPECT_GE(SGetTreasureAreaCfg()->GetRowNum(), 1);
    EXPECT_GT(SGetStoneMoneyCostSet()->GetLvPay(1), 0);
    EXPECT_GE(SGetStoneRuleSet()->GetRowNum(), 1);
    // Built without a table, unlike the queryer in the test above, so it relies on the armour sets
    // the fixture loaded.
    SArmorsetQueryer q;
    ASSERT_EQ(q.Reset(1), 1u);
    EXPECT_EQ(q.GetPartCount(), 1);
    EXPECT_EQ(q.GetPartAlternateNum(1), 3);

    const SItemInlayEffectTabMgr* inlay = SGetItemInlayEffectMgr();
    ASSERT_NE(inlay, nullptr);
    EXPECT_TRUE(inlay->IsValidInlayEffect(1));
    EXPECT_EQ(inlay->GetInlayEffectNum(1), 1);
    EXPECT_EQ(inlay->GetInlayEffectIDByIdx(1, 0), 1u);
    // An index past the end of an existing list gives effect 0, as does an absent list, so 0
    // cannot serve as a real effect id.
    EXPECT_EQ(inlay->GetInlayEffectIDByIdx(1, 1), 0u);
    for (u32 absent : {0u, 2u, 9u, 10u}) {
        EXPECT_FALSE(inlay->IsValidInlayEffect(absent)) << absent;
        EXPECT_EQ(inlay->GetInlayEffectNum(absent), 0) << absent;
        EXPECT_EQ(inlay->GetInlayEffectIDByIdx(absent, 0), 0u) << absent;
    }
}

}  // namespace
