// A center league's upkeep: the hourly charge and its messages, the level lost when it cannot keep up, the
// catch-up for the hours spent withdrawn, the forecast stored at withdrawal and the withdrawal deadline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/server_interface_imp.h"
#include "platform/time.h"
#include "tests/center/society/league_fixture.h"
#include "tests/support/recording_proc.h"

namespace {

using namespace lgtest;

constexpr i64 kNow = 1800000000;
constexpr u32 kNever = 0xFFFFFFFFu;

// What a league row holds for these tests; every building 1..5 at level build.
struct SLgRow {
    i32 level = 1;
    i32 state = 1;
    i32 members = 4;
    i32 gold = 0;
    i32 build = 1;
    i32 prosperity = 100;
    i32 popularity = 200;
    i32 research = 0;
    i32 skill = 0;
    u32 unreg = 0;
    u32 recycle = 0;
};

SLgRow Figures(i32 level, i32 state, i32 gold, i32 popularity) {
    SLgRow r;
    r.level = level;
    r.state = state;
    r.gold = gold;
    r.popularity = popularity;
    return r;
}

class LeagueUpkeep : public LeagueFixture {
protected:
    std::string LeagueIni() const override { return UpkeepIni(Change0()); }
    std::string LeagueBuild() const override { return UpkeepBuild(); }
    virtual int Change0() const { return -10; }
    void SetUp() override {
        SSetUnixTimeStamp(kNow);
        LeagueFixture::SetUp();
    }
    // A fresh record loaded from r.
    void Load(const SLgRow& r) {
        lg.Unit();
        ASSERT_EQ(lg.Init(SLUUID("lg-1"), "Lg", 1, 5, 0, nullptr, 0), 1u);
        std::string blob(33, '\0');
        const u8 head[33] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 9, 0, 0, 0};
        blob.assign(reinterpret_cast<const char*>(head), sizeof head);
        for (int b = 0; b < 4; ++b) {
            blob[2 + b] = static_cast<char>(static_cast<u32>(r.research) >> (8 * b));
            blob[6 + b] = static_cast<char>(static_cast<u32>(r.skill) >> (8 * b));
        }
        SLoadRow row;
        row.Set(0, "lg-1").Set(1, "Lg").Set(2, r.level).Set(3, r.state).Set(6, r.members).Set(12, r.gold)
            .Set(18, blob).Set(19, static_cast<i64>(r.recycle)).Set(20, r.prosperity).Set(21, r.popularity)
            .Set(26, static_cast<i64>(r.unreg));
        for (u32 b = 13; b <= 17; ++b) row.Set(b, r.build);
        core.proc.Clear();
        lg.ProcessDbRet(row.Result(LoadCtx("lg-1")));
        ASSERT_EQ(lg.IsLoaded(), 1u);
        port.leagueMsgs.clear();
        port.leagueTexts.clear();
    }
    i32 U(i32 index) const { return lg.GetUnaryAttr(index); }
    std::vector<std::string> Calls(const char* name) const { return core.proc.Named(name); }

    orvtest::SRecordingProcCore core;
    SCurRunnerCoreScope scope{&core, 0};
};

// Level 1, buildings at 1: base upkeep 15, normal 26, so 48 base hours are 720 gold.
TEST_F(LeagueUpkeep, GoldAboveFortyEightBaseHoursPaysTheNormalUpkeepWhichRefillsRestocksAndResearches) {
    SLgRow r;
    r.gold = 720;
    r.skill = 7;
    r.research = 8;
    Load(r);
    ASSERT_EQ(lg.GetBaseMaintainGold(), 15);
    ASSERT_EQ(lg.GetNormalMaintainGold(), 26);
    lg.GetShrData().ChgShopItemLmtCnt(0);
    // The first upkeep comes with the 3600th second.
    for (int s = 1; s < 3600; ++s) lg.TimeTrigger1FPS();
    EXPECT_EQ(U(league_unary_gold), 720);
    lg.TimeTrigger1FPS();
    EXPECT_EQ(U(league_unary_gold), 705);
    EXPECT_EQ(U(league_unary_resource), 0);
    EXPECT_EQ(lg.GetShrData().GetCenterShrIData(), 0);
    EXPECT_EQ(U(league_unary_research), 8);
    // Society strings 82 and 83 are rows 2635 and 2636 of the string table.
    ASSERT_EQ(port.leagueMsgs, (std::vector<u32>{2635}));
    EXPECT_EQ(port.leagueTexts[0], (std::vector<std::string>{"15", "705", "190", "95", "", "", ""}));

    r.gold = 721;
    Load(r);
    lg.GetShrData().ChgShopItemLmtCnt(0);
    lg.DoMaintain();
    EXPECT_EQ(U(league_unary_gold), 695);
    EXPECT_EQ(U(league_unary_resource), 100);
    EXPECT_EQ(lg.GetShrData().GetCenterShrIData(), 5);
    // 8 + 4 points reach the 10 the first level needs.
    EXPECT_EQ(lg.GetSkillLv(7), 1);
    EXPECT_EQ(U(league_unary_research), 2);
    ASSERT_EQ(port.leagueMsgs, (std::vector<u32>{2636}));
    // The base upkeep, not the normal upkeep charged.
    EXPECT_EQ(port.leagueTexts[0], (std::vector<std::string>{"15", "695", "190", "95", "4", "100", ""}));
    EXPECT_EQ(U(league_unary_level), 1);
    EXPECT_TRUE(Calls("SetSocietyRecycleTime").empty());
}

TEST_F(LeagueUpkeep, PopularityFollowsTheFirstShareLimitAboveTheMembersOnline) {
    struct {
        i32 members, online, popularity;
    } cases[] = {
        {4, 0, 190}, {4, 1, 195}, {4, 2, 205},  // 50 % is not below the limit of 50
        {4, 4, 210}, {0, 0, 200},               // no members: no change
    };
    for (const auto& c : cases) {
        SLgRow r;
        r.members = c.members;
        r.gold = 5000;
        Load(r);
        lg.SetUnaryAttr(league_unary_online, c.online);
        lg.DoMaintain();
        EXPECT_EQ(U(league_unary_popularity), c.popularity) << c.members << " " << c.online;
        EXPECT_EQ(U(league_unary_prosperity), 95);
    }
}

TEST_F(LeagueUpkeep, ALeagueThatCannotKeepUpLosesALevelAndIsGivenGoldAndPopularityButLevelOneStays) {
    struct {
        const char* what;
        i32 level, state, gold, popularity;
        i32 wantLevel, wantGold, wantPopularity;
        u32 lost;
    } cases[] = {
        // Level 2 pays the normal 36; popularity 10 falls to 0 this hour.
        {"popularity spent", 2, 1, 10000, 10, 1, 10000 - 36 + 100, 0 + 50, 1},
        {"broke at level 1", 1, 1, 0, 200, 1, 100, 190 + 50, 1},
        {"kept up", 1, 1, 721, 200, 1, 695, 190, 0},
        {"founding pays nothing", 2, 0, 0, 10, 2, 0, 10, 0},
    };
    orvtest::RecordingProc logs;
    IProcedure* saved = core.SwapLogProcedure(&logs);
    for (const auto& c : cases) {
        Load(Figures(c.level, c.state, c.gold, c.popularity));
        logs.Clear();
        lg.DoMaintain();
        // The row carries the lowered level with the gold and popularity before the gift.
        const auto rows = logs.Named("WriteLog");
        if (c.lost) {
            const std::string want = "WriteLog 209,'lg-1',NULL,NULL,NULL," + std::to_string(c.wantLevel) + "," +
                                     std::to_string(c.wantGold - 100) + "," + std::to_string(c.wantPopularity - 50);
            EXPECT_EQ(rows, std::vector<std::string>{want}) << c.what;
        } else {
            EXPECT_TRUE(rows.empty()) << c.what;
        }
        EXPECT_EQ(U(league_unary_level), c.wantLevel) << c.what;
        EXPECT_EQ(U(league_unary_gold), c.wantGold) << c.what;
        EXPECT_EQ(U(league_unary_popularity), c.wantPopularity) << c.what;
        const auto recycle = Calls("SetSocietyRecycleTime");
        if (c.lost) {
            ASSERT_EQ(recycle.size(), 1u) << c.what;
            EXPECT_EQ(recycle[0], "SetSocietyRecycleTime 'lg-1',-1") << c.what;
            EXPECT_EQ(lg.GetRecycleTime(), kNever) << c.what;
        } else {
            EXPECT_TRUE(recycle.empty()) << c.what;
        }
    }
    core.SwapLogProcedure(saved);
}

// Level 2, buildings at 1: base 25, normal 36, 48 base hours are 1200 gold; 10 popularity an hour.
TEST_F(LeagueUpkeep, TheLoadChargesTheHoursSinceTheWithdrawalLevelByLevel) {
    // 10 hours: 4 normal hours from the gold above 1200, the other 6 at base upkeep; research runs with them.
    SLgRow r;
    r.level = 2;
    r.gold = 1200 + 4 * 36 + 20;
    r.popularity = 100;
    r.prosperity = 1000;
    r.skill = 7;
    r.research = 5;
    r.unreg = static_cast<u32>(kNow - 10 * 3600);
    Load(r);
    EXPECT_EQ(U(league_unary_level), 2);
    EXPECT_EQ(U(league_unary_gold), 1364 - 4 * 36 - 6 * 25);
    EXPECT_EQ(U(league_unary_popularity), 0);
    EXPECT_EQ(U(league_unary_prosperity), 1000 - 10 * 5);
    EXPECT_EQ(U(league_unary_resource), 100);
    // 5 + 40 points: level 1 takes 10, level 2 (the highest) ends the research.
    EXPECT_EQ(lg.GetSkillLv(7), 2);
    EXPECT_EQ(U(league_unary_discussskill), -1);
    EXPECT_EQ(U(league_unary_research), 0);
    EXPECT_EQ(lg.GetLeagueFlag() & 1, 1u);

    // 60 hours: 4 normal and 48 base hours, then level 1 with 100 gold given pays 4 more base hours and the
    // league has no level left for the other 4.
    r = SLgRow();
    r.level = 2;
    r.gold = 1200 + 4 * 36 + 10;
    r.popularity = 600;
    r.prosperity = 1000;
    r.unreg = static_cast<u32>(kNow - 60 * 3600 - 5);
    Load(r);
    EXPECT_EQ(U(league_unary_level), 1);
    EXPECT_EQ(U(league_unary_gold), 10 + 100 - 4 * 25);
    EXPECT_EQ(U(league_unary_popularity), 600 - 520 + 50 - 40);
    EXPECT_EQ(U(league_unary_prosperity), 1000 - 56 * 5);
    EXPECT_EQ(U(league_unary_resource), 100);
    EXPECT_EQ(lg.GetSkillLv(7), 0);

    EXPECT_EQ(Calls("SetSocietyUnRegTime"), (std::vector<std::string>{"SetSocietyUnRegTime 'lg-1',0"}));

    // No whole hour, a withdrawal time ahead of the clock, or none stored: nothing charged; a stored time is
    // cleared all the same.
    for (i64 unreg : {kNow - 3599, kNow + 3600, i64{0}}) {
        r = SLgRow();
        r.level = 2;
        r.gold = 1364;
        r.unreg = static_cast<u32>(unreg);
        Load(r);
        EXPECT_EQ(U(league_unary_gold), 1364) << unreg;
        EXPECT_EQ(U(league_unary_popularity), 200) << unreg;
        EXPECT_EQ(U(league_unary_prosperity), 100) << unreg;
        EXPECT_EQ(Calls("SetSocietyUnRegTime").size(), unreg ? 1u : 0u) << unreg;
    }
}

TEST_F(LeagueUpkeep, TheForecastCountsTheHoursTheGoldAndPopularityLastOverEveryLevel) {
    struct {
        i32 level, state, gold, popularity;
        u32 want;
    } cases[] = {
        // Level 1: base 15, normal 26, 48 base hours 720; 2 normal hours and 48 base hours in the gold.
        {1, 1, 772, 300, static_cast<u32>(kNow + 30 * 3600)},   // popularity runs out first
        {1, 1, 772, 1000, static_cast<u32>(kNow + 50 * 3600)},  // the gold does
        {1, 1, 772, 10, static_cast<u32>(kNow + 1 * 3600)},     // one hour, shorter than the normal hours
        // Level 2: 50 hours, then at level 1 the 100 gold given pays 4 base hours more.
        {2, 1, 1200 + 72, 1000, static_cast<u32>(kNow + 54 * 3600)},
        {0, 1, 772, 300, static_cast<u32>(kNow)},
        {1, 0, 772, 300, 4000},  // a founding league keeps its recycle time
    };
    for (const auto& c : cases) {
        SLgRow r = Figures(c.level, c.state, c.gold, c.popularity);
        r.recycle = 4000;
        Load(r);
        EXPECT_EQ(lg.CalDeleteTimeByMaintain(), c.want) << c.level << " " << c.gold << " " << c.popularity;
    }
}

TEST_F(LeagueUpkeep, AWithdrawalStoresTheForecastAndTheTimeButKeepsTheRecycleTimeInMemory) {
    SLgRow r;
    r.gold = 772;
    r.popularity = 300;
    Load(r);
    ASSERT_EQ(lg.GetRecycleTime(), kNever);
    lg.PreUnRegOp();
    EXPECT_EQ(Calls("SetSocietyRecycleTime"),
              (std::vector<std::string>{"SetSocietyRecycleTime 'lg-1'," + std::to_string(kNow + 30 * 3600)}));
    EXPECT_EQ(Calls("SetSocietyUnRegTime"),
              (std::vector<std::string>{"SetSocietyUnRegTime 'lg-1'," + std::to_string(kNow)}));
    EXPECT_EQ(lg.GetRecycleTime(), kNever);
}

TEST_F(LeagueUpkeep, TheWithdrawalDeadlineFollowsTheMembersOnlineUntilItIsAnnounced) {
    SLgRow r;
    r.gold = 772;
    Load(r);
    lg.SetUnaryAttr(league_unary_online, 1);
    EXPECT_EQ(lg.GetUnRegTime(), kNever);
    EXPECT_EQ(lg.IsTimeToUnReg(), 0u);
    const u32 before = SGetMilliSecondes();
    lg.SetUnaryAttr(league_unary_online, 0);
    const u32 after = SGetMilliSecondes();
    EXPECT_GE(lg.GetUnRegTime() - before, 180000u);
    EXPECT_LE(lg.GetUnRegTime() - after, 180000u);
    EXPECT_EQ(lg.IsTimeToUnReg(), 0u);
    lg.SetUnRegTime(SGetMilliSecondes() - 1);
    EXPECT_EQ(lg.IsTimeToUnReg(), 1u);
    // Across the millisecond clock's wrap the deadline compares by its distance: just under half the clock's
    // range ahead is still to come, just over it is behind (whichever side of the wrap now lies on).
    lg.SetUnRegTime(SGetMilliSecondes() + 0x7FFFFF00u);
    EXPECT_EQ(lg.IsTimeToUnReg(), 0u);
    lg.SetUnRegTime(SGetMilliSecondes() + 0x80000100u);
    EXPECT_EQ(lg.IsTimeToUnReg(), 1u);

    lg.SetUnRegAnnounced();
    const u32 frozen = lg.GetUnRegTime();
    lg.SetUnaryAttr(league_unary_online, 1);
    lg.SetUnRegTime(frozen + 5);
    EXPECT_EQ(lg.GetUnRegTime(), frozen);
}

// A popularity change 0 that is 0 or positive never runs out: the catch-up charges nothing.
class LeagueUpkeepNoLoss : public LeagueUpkeep, public ::testing::WithParamInterface<int> {
protected:
    int Change0() const override { return GetParam(); }
};

TEST_P(LeagueUpkeepNoLoss, TheCatchUpChargesNothing) {
    SLgRow r;
    r.level = 2;
    r.gold = 1364;
    r.popularity = 100;
    r.unreg = static_cast<u32>(kNow - 10 * 3600);
    Load(r);
    EXPECT_EQ(U(league_unary_gold), 1364);
    EXPECT_EQ(U(league_unary_popularity), 100);
    EXPECT_EQ(U(league_unary_prosperity), 100);
    EXPECT_EQ(U(league_unary_level), 2);
    // Without a loss the forecast is the recycle time, which the load made never for a formal league.
    if (GetParam() == 0) {
        EXPECT_EQ(lg.CalDeleteTimeByMaintain(), kNever);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, LeagueUpkeepNoLoss, ::testing::Values(0, 5));

}  // namespace

namespace {

using namespace lgtest;

// A base upkeep of 100000010 a level: 48 base hours are above the int32 range.
class LeagueUpkeepLarge : public LeagueUpkeep {
protected:
    std::string LeagueIni() const override {
        std::string ini = UpkeepIni();
        const std::string key = "league_scale_cfg1=5";
        return ini.replace(ini.find(key), key.size(), "league_scale_cfg1=100000000");
    }
    std::string LeagueBuild() const override {
        std::string rows = UpkeepBuild();
        const std::string limit = "100000";
        return rows.replace(rows.find(limit), limit.size(), "2000000000");
    }
};

TEST_F(LeagueUpkeepLarge, FortyEightBaseHoursAboveTheInt32RangeStillKeepTheLeagueOnBaseUpkeep) {
    const i32 base = 100000010, gold = 600000000;
    Load(Figures(1, 1, gold, 200));
    ASSERT_EQ(lg.GetBaseMaintainGold(), base);
    EXPECT_EQ(lg.CanBeNormalMaintain(), 0u);
    // 5 base hours in the gold, popularity for 20.
    EXPECT_EQ(lg.CalDeleteTimeByMaintain(), static_cast<u32>(kNow + 5 * 3600));
    lg.DoMaintain();
    EXPECT_EQ(U(league_unary_gold), gold - base);
    EXPECT_EQ(U(league_unary_level), 1);

    // 10 hours withdrawn: the gold pays 5 base hours, then the only level is spent.
    SLgRow r = Figures(1, 1, gold, 200);
    r.unreg = static_cast<u32>(kNow - 10 * 3600);
    Load(r);
    EXPECT_EQ(U(league_unary_gold), gold - 5 * base);
    EXPECT_EQ(U(league_unary_popularity), 200 - 5 * 10);
}

}  // namespace
