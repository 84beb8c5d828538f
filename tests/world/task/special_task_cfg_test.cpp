#include "world/task/special_task_cfg.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/world/task/task_tab_text.h"

namespace {

using tasktest::Row;

// A player stand-in that is never looked into: the receivability test only compares it.
SPlayer* const kPlayer = reinterpret_cast<SPlayer*>(0x1000);
std::set<u32> g_refused;
i32 RefuseSome(SPlayer*, u32 taskId) { return g_refused.count(taskId) ? 0 : 1; }

struct RcvTest {
    explicit RcvTest(std::set<u32> refused) {
        g_refused = std::move(refused);
        SSetTaskRcvTest(RefuseSome);
    }
    ~RcvTest() { SSetTaskRcvTest(nullptr); }
};

Row Entries(const std::vector<std::pair<int, int>>& e) {
    Row r;
    for (size_t k = 0; k < e.size(); ++k) {
        r["taskrand_rand_id" + std::to_string(k)] = std::to_string(e[k].first);
        r["taskrand_rand_range" + std::to_string(k)] = std::to_string(e[k].second);
    }
    return r;
}

TEST(SpecialTaskTables, RangeSelection) {
    STaskRandRangeCreator c;
    std::vector<Row> rows = {Entries({{101, 3000}, {102, 7000}, {103, 10000}}), Entries({{10, 5000}, {0, 7000}, {20, 10000}})};
    Row wide;
    for (int k = 0; k < 50; ++k) wide["taskrand_rand_id" + std::to_string(k)] = std::to_string(200 + k);
    wide["taskrand_rand_range0"] = "10000";
    rows.push_back(wide);
    STaskRandRangeCfg* t = tasktest::Load<STaskRandRangeCfg>(c, rows);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->SelectIdAt(1, 0, nullptr), 101u);
    EXPECT_EQ(t->SelectIdAt(1, 2999, nullptr), 101u);
    EXPECT_EQ(t->SelectIdAt(1, 6999, nullptr), 102u);
    EXPECT_EQ(t->SelectIdAt(1, 7000, nullptr), 103u);
    EXPECT_EQ(t->SelectIdAt(0, 7000, nullptr), 0u);
    EXPECT_EQ(t->SelectIdAt(4, 7000, nullptr), 0u);
    {
        // Drawn entry refused: walk on from r mod 50, wrapping, to the first receivable entry.
        RcvTest rcv({102, 200, 203, 204});
        EXPECT_EQ(t->SelectIdAt(1, 6999, kPlayer), 101u);  // 6999 mod 50 = 49, then 0
        EXPECT_EQ(t->SelectIdAt(1, 6999, nullptr), 102u);  // no player, no test
        EXPECT_EQ(t->SelectIdAt(3, 9953, kPlayer), 205u);  // 9953 mod 50 = 3
        EXPECT_EQ(t->SelectIdAt(3, 9999, kPlayer), 249u);
    }
    {
        RcvTest rcv({101, 102, 103});
        EXPECT_EQ(t->SelectIdAt(1, 100, kPlayer), 0u);
    }

    // Entries 10, 0, 20: one counted entry, but the walks still see 20.
    EXPECT_EQ(t->GetEntryCount(2), 1);
    EXPECT_EQ(t->GetEntryCount(1), 3);
    EXPECT_EQ(t->GetEntryCount(3), 50);
    EXPECT_EQ(t->GetEntryCount(9), 0);
    EXPECT_EQ(t->SelectIdAt(2, 6000, nullptr), 10u);  // the empty entry hit: on from entry 0
    EXPECT_EQ(t->SelectIdAt(2, 6001, nullptr), 20u);  // on from entry 1
    u32 out[4] = {};
    EXPECT_EQ(t->LineSelectId(2, 1, 2, out, nullptr), 1);
    EXPECT_EQ(out[0], 20u);
    EXPECT_EQ(out[1], 10u);
    EXPECT_EQ(t->LineSelectId(2, 0, 3, out, nullptr), 0);
    EXPECT_EQ(t->LineSelectId(3, -1, 2, out, nullptr), 1);
    EXPECT_EQ(out[0], 249u);
    EXPECT_EQ(out[1], 200u);
    t->Release();
}

TEST(SpecialTaskTables, CircleIndexAndLevelGroups) {
    STaskRandRangeCreator rc;
    STaskRandRangeCfg* ranges = tasktest::Load<STaskRandRangeCfg>(
        rc, {Entries({{11, 5000}, {12, 10000}}), Entries({{21, 10000}, {5000, 10000}}), Entries({{31, 10000}})});
    ASSERT_NE(ranges, nullptr);
    SCircleTaskCreator c;
    const std::vector<Row> rows = {
        {{"task_series_lv_group_task_lv_min0", "1"}, {"task_series_lv_group_task_lv_max0", "30"},
         {"task_series_lv_group_task0", "1"}, {"task_series_lv_group_task_lv_min1", "30"},
         {"task_series_lv_group_task_lv_max1", "60"}, {"task_series_lv_group_task1", "2"}},
        // lv_min above lv_max: the group counts for nothing.
        {{"task_series_lv_group_task_lv_min0", "50"}, {"task_series_lv_group_task_lv_max0", "10"},
         {"task_series_lv_group_task0", "3"}, {"task_circle_specialseries", "7"}},
        // A later circle takes task 21 over.
        {{"task_series_lv_group_task_lv_min4", "0"}, {"task_series_lv_group_task_lv_max4", "100"},
         {"task_series_lv_group_task4", "2"}},
    };
    const std::string text = tasktest::TabText(c, rows);
    SCircleTaskCfg* t = static_cast<SCircleTaskCfg*>(c.Create());
    ASSERT_EQ(t->LoadText(text.c_str(), ranges), 1u);
    EXPECT_EQ(t->TaskId2CircleId(11), 1u);
    EXPECT_EQ(t->TaskId2CircleId(12), 1u);
    EXPECT_EQ(t->TaskId2CircleId(21), 3u);
    EXPECT_EQ(t->TaskId2CircleId(31), 0u);
    EXPECT_EQ(t->TaskId2CircleId(5000), 0u);
    EXPECT_EQ(t->TaskId2CircleId(0), 0u);
    EXPECT_EQ(t->GetRangeRowId(1, 29), 1u);
    EXPECT_EQ(t->GetRangeRowId(1, 30), 2u);  // lv_max is exclusive
    EXPECT_EQ(t->GetRangeRowId(1, 60), 0u);
    EXPECT_EQ(t->GetRangeRowId(2, 20), 0u);
    EXPECT_EQ(t->GetRangeRowId(4, 20), 0u);
    EXPECT_EQ(t->GetInt(1, SCTC_SPECIALSERIES), 7u);
    // Without a range table the index cannot be built.
    SCircleTaskCfg* u = static_cast<SCircleTaskCfg*>(c.Create());
    EXPECT_EQ(u->LoadText(text.c_str(), nullptr), 0u);
    u->Release();
    t->Release();
    ranges->Release();
}

TEST(SpecialTaskTables, LevelGiftsAndTowerLayers) {
    SLGiftCreator g;
    SLGift* gifts = tasktest::Load<SLGift>(
        g, {{{"lv_gift_attr_lv", "10"}}, {{"lv_gift_attr_lv", "30"}, {"lv_gift_attr_item_0", "1,1,0,0"}},
            {{"lv_gift_attr_lv", "30"}, {"lv_gift_attr_item_0", "1,2,0,0"}}});
    ASSERT_NE(gifts, nullptr);
    EXPECT_EQ(gifts->GetLvGifts(30), 2u);
    EXPECT_EQ(gifts->GetLvGifts(10), 0u);
    EXPECT_EQ(gifts->GetLvGifts(20), 0xFFFFFFFFu);
    gifts->Release();

    STowerRaidCreator c;
    EXPECT_EQ(c.GetDecleration().cols.size(), 7u + 13 * 8);
    STowerRaidCfg* t = tasktest::Load<STowerRaidCfg>(
        c, {{{"tower_map_id", "5"}, {"tower_map_player_pos", "TR1"}, {"tower_map_spawn_12_npc_id", "66"},
             {"tower_map_spawn_12_tmplategroupname", "wave"}}});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetIntAttr(1, tower_map_id), 5);
    EXPECT_STREQ(t->GetStrAttr(1, tower_map_player_pos), "TR1");
    EXPECT_EQ(t->GetIntAttr(1, tower_map_spawn_npc_id + 8 * 12), 66);
    EXPECT_STREQ(t->GetStrAttr(1, tower_map_spawn_tmplategroupname + 8 * 12), "wave");
    EXPECT_EQ(t->GetIntAttr(0, tower_map_id), 0);
    EXPECT_EQ(t->GetIntAttr(2, tower_map_id), 0);
    EXPECT_STREQ(t->GetStrAttr(2, tower_map_player_pos), "");
    t->Release();
}

}  // namespace
