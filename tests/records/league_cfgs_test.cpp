// The league tables: war time windows, rule lookup, prayer weight on reload, and the building, upgrade and
// task tables' row and column rules.
#include "records/league_cfgs.h"

#include <gtest/gtest.h>

#include <string>

#include "core/server_interface_imp.h"
#include "platform/time.h"
#include "tests/support/test_support.h"

namespace {

// These tests write small table texts into a temporary directory, load each through its creator
// and compare the getters with values worked out from the text. Load writes the text to the
// creator's own path, then runs Create, Preload and Reload in that order. It hands back a config
// the test must Release, or null when Reload refuses the text. Passing an earlier config as old
// turns the load into a hot update, so that config has to stay alive during the call. The time
// window tests also set the server clock, which the fixture puts back afterwards.
template <class T, class C>
T* Load(C& creator, const std::string& text, const ILogicCfg* old = nullptr) {
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a pointer.
    EXPECT_TRUE(orvtest::WriteFile(creator.GetPath(), text));
    T* cfg = static_cast<T*>(creator.Create());
    cfg->Preload();
    if (!cfg->Reload(old)) {
        // The refused config is released here, so a caller that gets null has nothing left to
        // release.
        cfg->Release();
        return nullptr;
    }
    return cfg;
}

// 2026-12-28 is a Monday; weekday w of that week at h:m.
i64 At(i32 w, i32 h, i32 m) {
    _ORV_DATETIME d{};
    d.year = 2026;
    d.month = 12;
    // Weekday 3 gives 27 + 3 = 30, the Wednesday of that week.
    d.day = 27 + w;  // 27 is the Sunday before
    d.hour = h;
    d.minute = m;
    return SFromDataTime(d);
}

// In the war keys type0 is the weekday, type1 the hour and type2 the minute, and the time suffix
// is the slot. Slot 2 has no warbegin or warend keys.
const char kWindows[] =
    "[LeagueWarTime]\r\n"
    "signup_begin_week_time=1\r\nsignup_begin_hour_time=20\r\nsignup_begin_minute_time=0\r\n"
    "signup_end_week_time=1\r\nsignup_end_hour_time=21\r\nsignup_end_minute_time=30\r\n"
    // slot 1: announce Wed 19:30, admission Wed 19:50, begin Wed 20:00, end Wed 20:30
    "announce_warrule_type0_time1=3\r\nannounce_warrule_type1_time1=19\r\nannounce_warrule_type2_time1=30\r\n"
    "admission_warrule_type0_time1=3\r\nadmission_warrule_type1_time1=19\r\nadmission_warrule_type2_time1=50\r\n"
    "warbegin_warrule_type0_time1=3\r\nwarbegin_warrule_type1_time1=20\r\nwarbegin_warrule_type2_time1=0\r\n"
    "warend_warrule_type0_time1=3\r\nwarend_warrule_type1_time1=20\r\nwarend_warrule_type2_time1=30\r\n"
    // slot 2: Saturday to Monday
    "announce_warrule_type0_time2=6\r\nannounce_warrule_type1_time2=0\r\nannounce_warrule_type2_time2=0\r\n"
    "admission_warrule_type0_time2=1\r\nadmission_warrule_type1_time2=23\r\nadmission_warrule_type2_time2=0\r\n"
    "[LeagueWarRule]\r\nrule1_league3_against=2\r\nrule0_league0_against=1\r\n";

// The clock set by a test outlives its fixture object, so it is saved before the body and restored
// after it. Each test gets its own fixture and with it its own directory.
class LeagueCfgTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = SUnixTimeStamp(); }
    void TearDown() override { SSetUnixTimeStamp(m_saved); }
    orvtest::TempDir m_dir;
    i64 m_saved = 0;
};

// The signup window runs from Monday 20:00 to 21:30. The 20:00 case catches a begin that takes the
// end's minute, since 20:30 would shut it out. 21:29 is inside and 21:30 outside, so the end is
// exclusive.
TEST_F(LeagueCfgTest, WarWindowsTakeTheBeginMinuteNotTheEndAndNeverWrapTheWeek) {
    SLeagueCfgCreator creator(m_dir.file("leaguecfg.ini").c_str());
    SLeagueCfg* cfg = Load<SLeagueCfg>(creator, kWindows);
    ASSERT_NE(cfg, nullptr);
    struct Case {
        i32 w, h, m, signup;
    } cases[] = {
        {1, 20, 0, 1}, {1, 21, 29, 1}, {1, 21, 30, 0}, {1, 19, 59, 0}, {0, 20, 30, 0}, {2, 20, 30, 0},
    };
    for (const Case& c : cases) {
        SSetUnixTimeStamp(At(c.w, c.h, c.m));
        EXPECT_EQ(cfg->IsSignupWarTime(), c.signup) << c.w << " " << c.h << ":" << c.m;
    }

    // Slot 1 on Wednesday: announce to admission, admission to begin, admission to end, begin to end.
    struct SlotCase {
        // One boundary moves at a time: at 19:50 announce closes as enter and war open, at 20:00
        // enter closes as matching opens, and at 20:30 war and matching close together.
        i32 h, m, announce, enter, war, matching;
    } slots[] = {
        {19, 30, 1, 0, 0, 0}, {19, 49, 1, 0, 0, 0}, {19, 50, 0, 1, 1, 0},
        {20, 0, 0, 0, 1, 1},  {20, 29, 0, 0, 1, 1}, {20, 30, 0, 0, 0, 0},
    };
    for (const SlotCase& c : slots) {
        SSetUnixTimeStamp(At(3, c.h, c.m));
        EXPECT_EQ(cfg->IsAnnounceWarTime(1), c.announce) << c.h << ":" << c.m;
        EXPECT_EQ(cfg->IsEnterWarMapTime(1), c.enter) << c.h << ":" << c.m;
        EXPECT_EQ(cfg->IsLeagueWarTime(1), c.war) << c.h << ":" << c.m;
        EXPECT_EQ(cfg->IsWarMatchingTime(1), c.matching) << c.h << ":" << c.m;
        // Slot 3 has no keys in the text and slot -1 is out of range; both answer 0 even at times
        // when slot 1 is open.
        EXPECT_EQ(cfg->IsAnnounceWarTime(3), 0);
        EXPECT_EQ(cfg->IsLeagueWarTime(-1), 0);
    }
    // A Saturday-to-Monday window matches no day at all.
    for (i32 w = 0; w < 7; ++w) {
        // Sunday noon would lie inside the window if it wrapped round the end of the week, so a 0
        // there shows that it does not.
        for (i32 h : {0, 12, 23}) {
            SSetUnixTimeStamp(At(w, h, 0));
            EXPECT_EQ(cfg->IsAnnounceWarTime(2), 0) << w << " " << h;
        }
    }

    // The index fits four leagues to a rule: 1 * 4 + 3 = 7. The raw read of index 7 below must
    // give the same value.
    EXPECT_EQ(cfg->GetLeagueWarRule(1, 3), 2);  // key index 7
    EXPECT_EQ(cfg->GetLeagueWarRule(0, 0), 1);
    EXPECT_EQ(cfg->GetLeagueWarRule(0, 1), -1);  // missing key
    EXPECT_EQ(cfg->GetLeagueWarRule(2, 0), -1);
    // League 4 of rule 0 would land on index 4, which belongs to rule 1, so it must be refused.
    EXPECT_EQ(cfg->GetLeagueWarRule(0, 4), -1);
    EXPECT_EQ(cfg->Get(SLCS_WARRULE, 7), 2);
    // A missing number reads -1 and a missing string reads as empty text, not null.
    EXPECT_EQ(cfg->Common(LCV_league_create_lv), -1);
    EXPECT_STREQ(cfg->GetStr(SLCS_POSITION, 0), "");
    cfg->Release();
}

TEST_F(LeagueCfgTest, ReloadRecomputesThePrayerWeightFromTheValuesInForce) {
    SLeagueCfgCreator creator(m_dir.file("leaguecfg.ini").c_str());
    SLeagueCfg* v1 = Load<SLeagueCfg>(
        creator, "[LeaguePray]\r\npray_item0=1,2,3,4\r\npray_item_weight0=10\r\npray_item_weight1=20\r\n"
                 "pray_item_weight2=30\r\n[LeagueCommonVar]\r\nleague_scale_cfg0=2000000000\r\nleague_scale_cfg1=5\r\n"
                 "league_build_cfg0=3\r\nleague_build_cfg1=4\r\n");
    ASSERT_NE(v1, nullptr);
    EXPECT_EQ(v1->GetPrayTotalWeight(), 60);  // the two missing weights count nothing
    EXPECT_STREQ(v1->GetStr(SLCS_PRAY, LPRAY_ITEM0), "1,2,3,4");
    // One unit costs 2000000000 + 5. Two would make 4000000005, past the 32-bit maximum.
    EXPECT_EQ(v1->GetBaseMaintainGold(1), 2000000005);
    EXPECT_EQ(v1->GetBaseMaintainGold(2), 2147483647);  // saturated, not wrapped
    // Scale 0 leaves the base 5, then 10 builds at 3 each add 30, and the fixed part adds 4.
    EXPECT_EQ(v1->GetNormalMaintainGold(0, 10), 5 + 30 + 4);

    // A hot update: weight 0 is marked updatable, weight 1 is not and keeps 20.
    SLeagueCfg* v2 = Load<SLeagueCfg>(creator,
                                      "[LeaguePray]\r\npray_item_weight0=50\r\npray_item_weight0Updatable=1\r\n"
                                      "pray_item_weight1=99\r\npray_item_weight2=30\r\n",
                                      v1);
    ASSERT_NE(v2, nullptr);
    // The new file says 99, but without an Updatable mark the value of v1 stays in force.
    EXPECT_EQ(v2->Get(SLCS_PRAY, LPRAY_WEIGHT0 + 1), 20);
    // Summing the file's own numbers would give 50 + 99 + 30 = 179, so the total has to be taken
    // after the old values are merged in.
    EXPECT_EQ(v2->GetPrayTotalWeight(), 50 + 20 + 30);
    v2->Release();
    v1->Release();
}

TEST_F(LeagueCfgTest, BuildingAndUpgradeRowsAreLevelMinusOne) {
    SLeagueBuildSetCreator build(m_dir.file("leaguebuild.txt").c_str());
    // The level column is wrong on purpose: rows are found by position.
    SLeagueBuildSet* b = Load<SLeagueBuildSet>(
        build,
        "leaguebuild_attr_lv\tleaguebuild_attr_memcnt_lmt\tleaguebuild_attr_money_lmt\tleaguebuild_attr_exchange_cnt\r\n"
        "0\t0\t0\t0\r\n7\t20\t10000\t3\r\n9\t30\t20000\t5\r\n");
    ASSERT_NE(b, nullptr);
    // The check accepts the table although its level column reads 7 and 9.
    EXPECT_EQ(b->Varify(), 1u);
    // The row of zeros under the header is not a level. Level 1 is the row after it, and levels 0
    // and 3 fall outside the two rows and give 0.
    EXPECT_EQ(b->GetMemCntLmt(0), 0);
    EXPECT_EQ(b->GetMemCntLmt(1), 20);
    EXPECT_EQ(b->GetMemCntLmt(2), 30);
    EXPECT_EQ(b->GetMemCntLmt(3), 0);
    EXPECT_EQ(b->GetGoldLmt(2), 20000);
    EXPECT_EQ(b->GetExchangeCnt(1), 3);
    EXPECT_EQ(b->GetResourceLmt(1), -1);  // the column is absent from the file
    EXPECT_STREQ(b->GetBuildName(1), "");
    b->Release();

    SLeagueBuildUpgradeSetCreator upgrade(m_dir.file("leaguebuildupgrade.txt").c_str());
    SLeagueBuildUpgradeSet* u = Load<SLeagueBuildUpgradeSet>(
        upgrade,
        "leaguebuildupgrade_level\tleaguebuildupgrade_scale_canupgrade\tleaguebuildupgrade_scale_costgold\t"
        "leaguebuildupgrade_build_canupgrade\tleaguebuildupgrade_coffers_costgold\tleaguebuildupgrade_house_costgold\t"
        "leaguebuildupgrade_college_costgold\tleaguebuildupgrade_scale_needprogress\t"
        "leaguebuildupgrade_build_needprogress\tleaguebuildupgrade_build_costpopularity\r\n"
        "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n1\t1\t2000\t5\t500\t600\t700\t100\t50\t9\r\n");
    ASSERT_NE(u, nullptr);
    // Build 0 has its own permission column and builds 1 to 5 share another, while gold has a
    // column for each build. A build or level out of range gives permission 0 and cost -1.
    struct Case {
        i32 build, level, can, gold;
    } cases[] = {
        {0, 0, 0, -1}, {0, 1, 1, 2000}, {1, 1, 5, 500}, {3, 1, 5, 600}, {5, 1, 5, 700},
        {6, 1, 0, -1}, {-1, 1, 0, -1},  {1, 2, 0, -1},  {2, 1, 5, -1},  // shop column absent
    };
    for (const Case& c : cases) {
        EXPECT_EQ(u->CanBuUpgradeBuild(c.build, c.level), c.can) << c.build << " " << c.level;
        EXPECT_EQ(u->GetLgBuildUpCostGold(c.build, c.level), c.gold) << c.build << " " << c.level;
    }
    // Progress splits the same way: build 0 reads the scale column, build 4 the shared one.
    EXPECT_EQ(u->GetLgBuildUpNeedProgress(0, 1), 100);
    EXPECT_EQ(u->GetLgBuildUpNeedProgress(4, 1), 50);
    EXPECT_EQ(u->GetLgBuildUpNeedProgress(6, 1), -1);
    EXPECT_EQ(u->GetLgBuildUpCostPopularity(2, 1), 9);
    u->Release();
}

TEST_F(LeagueCfgTest, DisabledTaskRowsNeverReachTheEnabledList) {
    SLeagueTaskSetCreator creator(m_dir.file("leaguetask.txt").c_str());
    SLeagueTaskSet* t = Load<SLeagueTaskSet>(
        creator,
        "leaguetask_attr_id\tleaguetask_attr_taskid\tleaguetask_attr_enable\tleaguetask_attr_name\tleaguetask_attr_buffid\r\n"
        "0\t0\t0\t0\t0\r\n1\t11\t1\tHunt\t0\r\n2\t12\t0\tIdle\t0\r\n3\t13\t2\tHaul\t0\r\n");
    ASSERT_NE(t, nullptr);
    // ASSERT, because the lines below index the list and a shorter one would be read past its end.
    ASSERT_EQ(t->GetEnabledTasks().size(), 2u);
    EXPECT_EQ(t->GetEnabledTasks()[0].leagueTaskId, 1u);
    EXPECT_EQ(t->GetEnabledTasks()[0].taskId, 11u);
    // An enable value of 2 counts as enabled, and row 2 is skipped without renumbering row 3.
    EXPECT_EQ(t->GetEnabledTasks()[1].leagueTaskId, 3u);
    // A disabled task can still be looked up by name; it is just absent from the enabled list.
    EXPECT_STREQ(t->GetTaskName(2), "Idle");
    EXPECT_STREQ(t->GetTaskName(0), "");
    EXPECT_STREQ(t->GetTaskName(4), "");
    EXPECT_EQ(t->CalcTaskFinCntLmt(1, 0), 0);
    t->Release();
}

}  // namespace
