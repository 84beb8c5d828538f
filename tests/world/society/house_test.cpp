// The house level table's limits and getters, and the plant and life-skill resource tables.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"
#include "tests/world/society/house_tables.h"
#include "world/society/house_cfgs.h"

namespace {

// Takes a table through the creator's own steps: Create, then Preload, then Reload, which must
// return 1. The cast is unchecked, so T has to be the type that this creator makes. A failed
// Reload is only recorded by EXPECT, so the test goes on. The caller ends with Release.
template <class T, class C>
T* Load(C& creator) {
    T* t = static_cast<T*>(creator.Create());
    t->Preload();
    EXPECT_EQ(t->Reload(nullptr), 1u);
    return t;
}

// The cost and needs getters answer this largest i32 for a level or type they do not know. Zero
// could not mark that, since it is a real cost in row 1.
constexpr i32 kNone = 2147483647;

TEST(HouseTables, EachTypesLimitIsItsFirstFlaggedRowAndTheGettersGiveTheirValuesOutsideTheTable) {
    orvtest::TempDir dir;
    ASSERT_TRUE(orvtest::WriteFile(dir.file("houselv.txt"), housetest::HouseLvText()));
    SPlayerHouseLvCreator c(dir.file("houselv.txt").c_str());
    SPlayerHouseLv* t = Load<SPlayerHouseLv>(c);
    // Types 0 to 3 are house, planting land, output and extended planting. Type 4 gives the same 0
    // as a type with no flagged row.
    EXPECT_EQ(t->GetUpgradeLvLmt(0), 3);
    EXPECT_EQ(t->GetUpgradeLvLmt(1), 0) << "no planting-land row is flagged";
    EXPECT_EQ(t->GetUpgradeLvLmt(2), 2);
    EXPECT_EQ(t->GetUpgradeLvLmt(3), 2);
    EXPECT_EQ(t->GetUpgradeLvLmt(4), 0);
    EXPECT_EQ(t->GetHouseLevelLmt(), 3);
    EXPECT_EQ(t->GetPlantLandNumLmt(), 0);
    // The output and planting limits are the current value of the flagged row, not its level: row
    // 2 holds 20 and "rose,lily".
    EXPECT_EQ(t->GetOutputAdditionLmt(), 20);
    EXPECT_STREQ(t->GetEnablePlantLmt(), "rose,lily");

    const struct {
        i32 level, type, cost, needs;
    } cases[] = {{1, 0, 0, 1},       {2, 0, 30, 2},        {2, 1, 6, 2},          {1, 3, 3, 9},
                 {3, 2, 9, 3},       {0, 0, kNone, kNone}, {4, 1, kNone, kNone}, {1, 4, kNone, kNone},
                 {1, -1, kNone, kNone}};
    // Type 0 has no needs column, and its expected need equals the row's own level. The 9 in row 1
    // stands apart from its neighbours, so a getter reading the wrong column shows up.
    for (const auto& k : cases) {
        EXPECT_EQ(t->GetUpgradeLvCost(k.level, k.type), k.cost) << k.level << "/" << k.type;
        EXPECT_EQ(t->GetUpgradeLvNeeds(k.level, k.type), k.needs) << k.level << "/" << k.type;
    }
    EXPECT_EQ(t->GetCurPlantLand(2), 3);
    EXPECT_EQ(t->GetCurPlantLand(4), 0);
    EXPECT_EQ(t->GetCurOutput(3), 30);
    EXPECT_EQ(t->GetCurOutput(0), 0);
    EXPECT_STREQ(t->GetCurExtPlant(1), "rose");
    EXPECT_STREQ(t->GetCurExtPlant(4), "");
    EXPECT_EQ(t->GetPlantLandUpLvRes(3), 5);
    EXPECT_EQ(t->GetOutputUpLvRes(1), 20);
    EXPECT_EQ(t->GetOutputUpLvRes(-1), 0);
    EXPECT_STREQ(t->GetExtPlantUpLvRes(2), "all");
    EXPECT_STREQ(t->GetExtPlantUpLvRes(0), "");
    // No column holds this result: it is the level plus one, even for level 3, which carries the
    // limit flag. Level 4 has no row and gives 0.
    EXPECT_EQ(t->GetHouseUpLvRes(3), 4);
    EXPECT_EQ(t->GetHouseUpLvRes(4), 0);
    t->Release();
}

TEST(HouseTables, PlantStatesAndResourceLifetimesReadTheirRows) {
    orvtest::TempDir dir;
    std::vector<std::string> cols = {"plant_id"};
    // Each state adds its time and status id side by side, so 1 + 5 * 2 + 3 = 14 columns match the
    // 14 values below, and state 4 reads 500 and 15.
    for (int s = 0; s < 5; ++s) {
        cols.push_back("plant_state_" + std::to_string(s) + "_time");
        cols.push_back("plant_state_" + std::to_string(s) + "_status_id");
    }
    for (const char* c : {"plant_harvest_cnt", "plant_dephydration_interval", "plant_dephydration_persist"})
        cols.push_back(c);
    ASSERT_TRUE(orvtest::WriteFile(dir.file("plant.txt"),
                                   orvtest::TabRows(cols, {{"1", "100", "11", "200", "12", "300", "13", "400", "14",
                                                            "500", "15", "3", "60", "70"}})));
    ASSERT_TRUE(orvtest::WriteFile(
        dir.file("lifeskillsource.txt"),
        orvtest::TabRows({"life_skill_res_id", "life_skill_res_name", "life_skill_res_lifetime",
                          "life_skill_res_safetime", "life_skill_res_freetime", "life_skill_res_maxharvest",
                          "life_skill_res_minharvest", "life_skill_res_skillpadd", "life_skill_res_harvestlv",
                          "life_skill_res_fatigure", "life_skill_res_harvestresult", "life_skill_res_skillid"},
                         {{"1", "Herb", "10", "20", "30", "5", "1", "2", "3", "4", "herbs", "77"}})));
    SPlantSetCreator pc(dir.file("plant.txt").c_str());
    SLifeResSetCreator lc(dir.file("lifeskillsource.txt").c_str());
    SPlantSet* p = Load<SPlantSet>(pc);
    SLifeResSet* l = Load<SLifeResSet>(lc);
    EXPECT_EQ(p->GetStatePersistTime(1, 0), 100);
    EXPECT_EQ(p->GetStatePersistTime(1, 2), 300);
    EXPECT_EQ(p->GetStateStatusId(1, 4), 15u);
    EXPECT_EQ(p->GetStatePersistTime(1, 5), 0) << "a state above 4";
    EXPECT_EQ(p->GetStateStatusId(2, 0), 0u) << "an unknown plant";
    EXPECT_EQ(p->IsValidTemplateID(1), 1);
    EXPECT_EQ(p->IsValidTemplateID(0), 0);
    EXPECT_EQ(p->GetDephydrationInterval(1), 60);
    EXPECT_EQ(p->GetDephydrationPersist(1), 70);
    // The three phases are summed and turned from seconds into milliseconds: (10 + 20 + 30) * 1000
    // = 60000.
    EXPECT_EQ(l->GetTotalLifetime(1), 60000);
    EXPECT_EQ(l->GetTotalLifetime(2), 0);
    EXPECT_EQ(l->GetTemplateNum(), 1);
    // Attribute numbers follow the column order above, counted from 0: 10 is the harvest result
    // and 11 the skill id.
    EXPECT_STREQ(l->GetStrAttr(1, 10), "herbs");
    EXPECT_EQ(l->GetIntAttr(1, 11), 77);
    p->Release();
    l->Release();
}

}  // namespace
