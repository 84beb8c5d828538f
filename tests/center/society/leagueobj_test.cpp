// The center league: attribute checks and their side effects, scores, awards, prayer, the one-second step and
// its messages, the server-opening GM commands, the task queue, and the data blob and load of its record.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstring>
#include <string>

#include "core/server_interface_imp.h"
#include "tests/center/society/league_fixture.h"

namespace {

using namespace lgtest;

class LeagueObj : public LeagueFixture {
protected:
    // Loads the league from a row (state 1, level 1, coffers 1) so that its step runs.
    void LoadFormal(SLoadRow& row) {
        row.Set(0, "lg-1").Set(1, "Lg").Set(2, 1).Set(3, 1).Set(4, "leader-1").Set(5, "Boss").Set(6, 2).Set(13, 1)
            .Set(12, 500);
        lg.ProcessDbRet(row.Result(LoadCtx("lg-1")));
        ASSERT_EQ(lg.IsLoaded(), 1u);
    }
};

TEST_F(LeagueObj, UnaryChecksClampRefuseAndKeepNegativesOnlyWhereAllowed) {
    lg.SetUnaryAttr(league_unary_level, 1);
    lg.SetUnaryAttr(league_unary_coffers, 1);  // gold limit 1000
    struct Case {
        i32 index, value, expect;
    } cases[] = {
        {league_unary_gold, 5000, 1000},     {league_unary_gold, -5, 0},
        {league_unary_prosperity, 6000, 5000}, {league_unary_popularity, 4999, 4999},
        {league_unary_curbuild, -1, -1},     {league_unary_discussskill, -1, -1},
        {league_unary_resource, -3, 0},
    };
    for (const Case& c : cases) {
        lg.SetUnaryAttr(c.index, c.value);
        EXPECT_EQ(lg.GetUnaryAttr(c.index), c.expect) << c.index << " " << c.value;
    }
    // Progress while nothing is being built: refused, nothing marked.
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_curbuild), -1);
    lg.SetUnaryAttr(league_unary_curprogress, 5);
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_curprogress), 0);
    EXPECT_EQ(lg.IsUnaryChanged(league_unary_curprogress), 0u);
    EXPECT_EQ(lg.IsSaveDirty(lgsave_curprogress), 0u);

    // Level 0 becomes 1, which a level-1 league already has; -3 on level 2 stores 0.
    const u32 levelDirty = lg.IsSaveDirty(lgsave_level);
    lg.SetUnaryAttr(league_unary_level, 0);
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_level), 1);
    EXPECT_EQ(lg.IsSaveDirty(lgsave_level), levelDirty);
    lg.SetUnaryAttr(league_unary_level, 2);
    lg.SetUnaryAttr(league_unary_level, -3);
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_level), 0);
    EXPECT_EQ(lg.IsSaveDirty(lgsave_level), 1u);
    EXPECT_EQ(lg.GetUnaryAttr(19), 0);
    lg.SetUnaryAttr(19, 5);  // ignored
}

TEST_F(LeagueObj, ReachingTheNeededProgressFinishesTheBuildingInThatCall) {
    lg.SetUnaryAttr(league_unary_coffers, 1);
    lg.SetUnaryAttr(league_unary_curbuild, 1);
    lg.SetUnaryAttr(league_unary_curprogress, 30);
    lg.SetUnaryAttr(league_unary_curprogress, -7);  // negative: 0 at once
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_curprogress), 0);
    EXPECT_TRUE(lg.GetCourseList().empty());

    lg.SetUnaryAttr(league_unary_curprogress, 50);  // the coffers need 50 from level 1
    EXPECT_EQ(lg.GetBuildLevel(1), 2);
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_curprogress), 0);
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_curbuild), -1);
    ASSERT_EQ(lg.GetCourseList().size(), 1u);
    EXPECT_STREQ(lg.GetCourseList()[0].text, "Coffers was finished at level 2");
    ASSERT_EQ(port.leagueMsgs.size(), 1u);
    // Society string 91's row of the string table.
    EXPECT_EQ(port.leagueMsgs[0], 2687u);
    EXPECT_EQ(lg.IsSaveDirty(lgsave_buildlv), 1u);
    EXPECT_EQ(lg.IsSaveDirty(lgsave_curbuild), 1u);
}

TEST_F(LeagueObj, ScoresAwardsAndGold) {
    SSetUnixTimeStamp(1000);
    lg.SetScore(0, 40, 0);
    SSetUnixTimeStamp(2000);
    lg.SetScore(0, 40, 0);  // unchanged: not marked again
    EXPECT_EQ(lg.IsScoreDirty(0), 1u);
    EXPECT_EQ(lg.GetScoreTime(0), 1000u);
    lg.SetScore(0, 40, 1);
    EXPECT_EQ(lg.GetScoreTime(0), 2000u);

    // Building score: 100 x level + 10 x coffers + 1 x college.
    lg.SetUnaryAttr(league_unary_level, 2);
    lg.SetUnaryAttr(league_unary_coffers, 1);
    EXPECT_EQ(lg.GetScore(0), 210);
    lg.WarAwardScore(1, 2);  // 3 x 4 + 1
    EXPECT_EQ(lg.GetBonusScore(), 13);
    EXPECT_EQ(lg.GetScore(0), 223);
    EXPECT_EQ(lg.IsSaveDirty(lgsave_data), 1u);
    lg.WarAwardScore(8, 0);
    EXPECT_EQ(lg.GetBonusScore(), 13);
    lg.SetUnaryAttr(league_unary_gold, 700);
    EXPECT_EQ(lg.GetScore(1), 700);
    EXPECT_EQ(lg.ChkCostMoney(-1), 0u);
    EXPECT_EQ(lg.ChkCostMoney(701), 0u);
    EXPECT_EQ(lg.ChkCostMoney(0), 1u);
    EXPECT_EQ(lg.ChkCostMoney(200), 1u);
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_gold), 500);

    Members(lg, {{"a"}, {"b"}});
    lg.WarAwardLeader(7);  // leader items are declared for levels 0..6 only
    lg.WarAwardItem(1);    // no text for rank 1
    EXPECT_TRUE(port.mails.empty());
    lg.WarAwardItem(0);
    ASSERT_EQ(port.mails.size(), 2u);
    EXPECT_EQ(port.mails[1].to, "b");
    EXPECT_EQ(port.mails[1].item, (std::vector<i32>{5, 6, 0, 0}));
    lg.WarAwardLeader(0);
    ASSERT_EQ(port.mails.size(), 3u);
    EXPECT_EQ(port.mails[2].item, (std::vector<i32>{1, 2, 3, 4}));
}

TEST_F(LeagueObj, PrayerGroupsHoldAsManySkillsAsTheLevelAndCostGold) {
    lg.SetUnaryAttr(league_unary_level, 1);
    lg.SetUnaryAttr(league_unary_coffers, 1);
    lg.SetUnaryAttr(league_unary_gold, 15);
    EXPECT_EQ(lg.AddPrayable(1, 100), 1u);
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_gold), 5);
    EXPECT_EQ(lg.AddPrayable(1, 100), 1u);  // already prayable: free
    EXPECT_EQ(lg.AddPrayable(1, 101), 0u);  // the group is full at level 1
    EXPECT_EQ(lg.AddPrayable(2, 102), 0u);  // 5 gold is not enough
    lg.SyncPray();
    auto pray = port.OfSub(12);
    ASSERT_EQ(pray.size(), 1u);
    EXPECT_EQ(pray[0].world, 0xFFFFFFFEu);
    EXPECT_EQ(pray[0].bytes.size(), 56u + 10u);  // version, count 1, one pair
    EXPECT_EQ(lg.IsSaveDirty(lgsave_data), 1u);
    lg.SyncPray();  // nothing changed since
    EXPECT_EQ(port.OfSub(12).size(), 1u);
}

TEST_F(LeagueObj, TheFirstTickResetsActivitiesAndOneSubSixCarriesEveryChange) {
    SSetUnixTimeStamp(1767000000);  // 2025-12-29, a Monday
    SLoadRow row;
    LoadFormal(row);
    ASSERT_EQ(port.OfSub(2).size(), 1u);
    EXPECT_EQ(port.OfSub(2)[0].world, 0xFFFFFFFEu);
    port.sent.clear();
    EXPECT_EQ(lg.GetActivityResetTime(), 0u);

    lg.TimeTrigger1FPS();
    EXPECT_EQ(lg.GetShrData().GetCWShrIData(SLCW_ACTIVITIES), 2);
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_activity), 2);
    EXPECT_EQ(lg.GetActivityResetTime(), 1767000000u);
    lg.TimeTrigger1FPS();  // the reset's own change goes out
    lg.TimeTrigger1FPS();
    port.sent.clear();

    lg.SetUnaryAttr(league_unary_gold, 900);
    lg.SetUnaryAttr(league_unary_prosperity, 30);
    lg.TimeTrigger1FPS();
    auto unary = port.OfSub(6);
    ASSERT_EQ(unary.size(), 1u);
    ASSERT_EQ(unary[0].bytes.size(), 52u + 10u);
    EXPECT_EQ(static_cast<u8>(unary[0].bytes[52]), league_unary_gold);
    EXPECT_EQ(Le32(unary[0].bytes, 53), 900u);
    EXPECT_EQ(static_cast<u8>(unary[0].bytes[57]), league_unary_prosperity);
    EXPECT_EQ(Le32(unary[0].bytes, 58), 30u);
    lg.TimeTrigger1FPS();
    EXPECT_EQ(port.OfSub(6).size(), 1u);

    // A world started an activity: the center takes the count and clears the flag.
    lg.GetShrData().ChgCWShrIData(SLCW_ACTIVITIES, 1);
    lg.GetShrData().ChgCWShrIData(SLCW_FLAGS, 2);
    lg.TimeTrigger1FPS();
    EXPECT_EQ(lg.GetShrData().GetCWShrIData(SLCW_FLAGS), 0);
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_activity), 1);
    // The next Monday resets it again.
    SSetUnixTimeStamp(1767000000 + 604800);
    lg.TimeTrigger1FPS();
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_activity), 2);
}

TEST_F(LeagueObj, OfflineMembersGetTheirServerOpeningStatusAsAnExactLiteral) {
    Members(lg, {{"a\"b\\c"}, {"on"}});
    port.online["on"] = 1;
    lg.SetUnaryAttr(league_unary_level, 2);  // outside the window: nothing
    EXPECT_TRUE(port.gmCmds.empty());
    port.sot = 1;
    lg.SetUnaryAttr(league_unary_level, 3);
    ASSERT_EQ(port.gmCmds.size(), 1u);
    EXPECT_EQ(port.gmCmds[0].first, "a\"b\\c");

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, "GM = {} function GM:AddStatusToPlayer(n, s) got = n; st = s end"), 0);
    ASSERT_EQ(luaL_dostring(L, port.gmCmds[0].second.c_str()), 0) << port.gmCmds[0].second;
    lua_getglobal(L, "got");
    EXPECT_STREQ(lua_tostring(L, -1), "a\"b\\c");
    lua_close(L);
}

TEST_F(LeagueObj, ResearchRaisesOneLevelPerCallUntilTheTemplatesHighest) {
    lg.SetUnaryAttr(league_unary_discussskill, 7);
    lg.SetUnaryAttr(league_unary_research, 25);
    lg.ChkDiscussExp();  // level 0 needs 10
    EXPECT_EQ(lg.GetSkillLv(7), 1);
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_research), 15);
    ASSERT_EQ(port.OfSub(11).size(), 1u);
    EXPECT_EQ(Le32(port.OfSub(11)[0].bytes, 56), 1u);
    lg.ChkDiscussExp();  // level 1 needs 20
    EXPECT_EQ(lg.GetSkillLv(7), 1);
    lg.SetUnaryAttr(league_unary_research, 21);
    lg.ChkDiscussExp();  // level 2 is the template's highest: research ends
    EXPECT_EQ(lg.GetSkillLv(7), 2);
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_discussskill), -1);
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_research), 0);
    lg.SetUnaryAttr(league_unary_discussskill, 4);  // not a league skill
    lg.SetUnaryAttr(league_unary_research, 100);
    lg.ChkDiscussExp();
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_discussskill), -1);
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_research), 100);
}

TEST_F(LeagueObj, APublishedTaskStartsAtOnceAndAWaitingOneWhenTheRunningOneEnds) {
    lg.LoadTaskCfg();
    ASSERT_EQ(lg.GetTasks().size(), 2u);  // the disabled row is left out
    EXPECT_EQ(lg.GetTasks()[0].id, 1u);
    EXPECT_EQ(lg.GetTasks()[1].id, 3u);
    port.sent.clear();
    lg.RspPubTask(3);  // moved to the front and run: nothing else was running
    EXPECT_EQ(lg.GetTasks()[0].id, 3u);
    EXPECT_EQ(lg.GetTasks()[0].state, 2);
    EXPECT_EQ(lg.GetCurTask(), 0);
    EXPECT_EQ(port.sent.size(), 1u);  // AddTaskToAll
    lg.RspPubTask(1);  // waits behind it
    EXPECT_EQ(lg.GetTasks()[1].state, 3);
    lg.RspPubTask(3);  // already running
    EXPECT_EQ(port.societyMsgs, (std::vector<i32>{1}));
    lg.RspChgTaskPos(1, 3);  // only two waiting tasks swap
    EXPECT_EQ(lg.GetTasks()[0].id, 3u);
    port.sent.clear();
    lg.OnPlyCompleteTask(9, 3);  // the limit is 0: done at once, the next one runs
    EXPECT_EQ(lg.GetTasks()[0].state, 0);
    EXPECT_EQ(lg.GetTasks()[1].state, 2);
    EXPECT_EQ(lg.GetCurTask(), 1);
    ASSERT_EQ(port.sent.size(), 2u);  // DelTaskToAll, AddTaskToAll
    // Published again while the last entry runs it waits before it; the last one's end starts it.
    lg.RspPubTask(3);
    EXPECT_EQ(lg.GetTasks()[0].state, 3);
    lg.OnPlyCompleteTask(9, 1);
    EXPECT_EQ(lg.GetTasks()[1].state, 0);
    EXPECT_EQ(lg.GetTasks()[0].state, 2);
    EXPECT_EQ(lg.GetCurTask(), 0);
}

u32 g_gateMs = 0;
u32 GateNow() { return g_gateMs; }

// The declaration and the bulletin each keep their own 300000 ms gate: the first change passes, one exactly
// 300000 ms later does not, one at 300001 ms does, also across the clock's wrap.
TEST_F(LeagueObj, TheTextGatesPassMoreThan300000MsAfterTheLastAcceptedChange) {
    SCLeagueObj::SetTextGateClock(GateNow);
    g_gateMs = 0xFFFFFFFFu - 100000;
    EXPECT_EQ(lg.ChkModDeclOptime(), 1u);
    g_gateMs += 150000;
    EXPECT_EQ(lg.ChkModBullOpTime(), 1u);
    g_gateMs += 150000;  // the declaration's 300000th ms
    EXPECT_EQ(lg.ChkModDeclOptime(), 0u);
    g_gateMs += 1;
    EXPECT_EQ(lg.ChkModDeclOptime(), 1u);
    EXPECT_EQ(lg.ChkModBullOpTime(), 0u);  // 150001 ms after its own
    g_gateMs += 149999;
    EXPECT_EQ(lg.ChkModBullOpTime(), 0u);
    g_gateMs += 1;
    EXPECT_EQ(lg.ChkModBullOpTime(), 1u);
    SCLeagueObj::SetTextGateClock(nullptr);
}

TEST_F(LeagueObj, TheDataBlobHoldsItsSkillsInIdOrderAndNothingWhenItOverflows) {
    u8 buf[SCLeagueObj::kDataBlobMax];
    lg.SetUnaryAttr(league_unary_research, 17);
    lg.SetUnaryAttr(league_unary_discussskill, 7);
    u32 n = lg.BuildDataBlob(buf, sizeof buf);
    ASSERT_EQ(n, 33u);
    const u8 expect[33] = {2, 0, 17, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 9, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(buf, expect, 33), 0);

    // Skills 7 and 3 at levels 1 and 2: id 3 first.
    SLoadRow row;
    std::string blob("\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00", 14);
    blob += std::string("\x01\x00\x07\x00\x00\x00\x01\x00\x00\x00", 10);
    blob += std::string("\x01\x00\x03\x00\x00\x00\x02\x00\x00\x00", 10);
    blob += std::string("\x01\x00\x01\x00\x00\x00\x05\x00\x09\x00", 10);  // prayer: group 5, skill 9
    blob += std::string("\x09\x00\x00\x00\x10\x00\x00\x00\x01\x0B\x00\x00\x00", 13);
    lg.OnLoadData(reinterpret_cast<const u8*>(blob.data()), static_cast<u32>(blob.size()));
    EXPECT_EQ(lg.GetSkillLv(7), 1);
    EXPECT_EQ(lg.GetSkillLvLmt(3), 2);
    EXPECT_EQ(lg.GetBonusScore(), 11);
    EXPECT_EQ(lg.GetActivityResetTime(), 16u);
    EXPECT_EQ(lg.GetShrData().GetCWShrIData(SLCW_ACTIVITIES), 1);
    EXPECT_EQ(lg.GetPrayData().CanPray(9), 1u);
    n = lg.BuildDataBlob(buf, sizeof buf);
    ASSERT_EQ(n, 14u + 20 + 10 + 13);
    EXPECT_EQ(buf[16], 3);
    EXPECT_EQ(buf[26], 7);
    EXPECT_EQ(std::memcmp(buf + 34, blob.data() + 34, 23), 0);  // prayer groups and tail as read

    // A count claiming more records than the blob holds: those that fit, nothing after.
    SCLeagueObj other;
    other.Init(SLUUID("lg-2"), "L2", 2, 5, 0, nullptr, 0);
    std::string cut = blob.substr(0, 14 + 10);
    cut[10] = 5;
    other.OnLoadData(reinterpret_cast<const u8*>(cut.data()), static_cast<u32>(cut.size()));
    EXPECT_EQ(other.GetSkillLv(7), 1);
    EXPECT_EQ(other.GetPrayData().GetGroupNum(), 0u);
    // Version 1 has no tail: reset time, activities and bonus stay.
    std::string v1 = blob;
    v1[0] = 1;
    other.OnLoadData(reinterpret_cast<const u8*>(v1.data()), static_cast<u32>(v1.size()));
    EXPECT_EQ(other.GetSkillLv(3), 2);
    EXPECT_EQ(other.GetBonusScore(), 0);
    other.Unit();

    // Prayer groups beyond the buffer: nothing is written.
    for (u32 s = 1; s <= 2600; ++s) lg.GetPrayData().AddPrayable(1, s);
    EXPECT_EQ(lg.BuildDataBlob(buf, sizeof buf), 0u);
}

TEST_F(LeagueObj, PowerAndNameBlobs) {
    u8 power[26];
    ASSERT_EQ(lg.BuildPosPowerBlob(2, 14, power), 26u);
    const u8 expect[26] = {0xFF, 0xFF, 0xFE, 0x0F, 0, 0, 0xFE, 0x02, 0, 0, 14, 0, 0, 0,
                           0,    0,    0,    0,    0, 0, 0,    0,    0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(power, expect, 26), 0);
    u8 names[56];
    const char* five[5] = {"abcdefghij", "b", "", nullptr, "e"};
    SCLeagueObj::BuildPosNameBlob(five, names);
    EXPECT_EQ(std::memcmp(names + 2, "abcdefgh", 8), 0);
    EXPECT_EQ(names[10], 0);
    EXPECT_EQ(names[11], 'b');
    EXPECT_EQ(names[38], 'e');
    EXPECT_EQ(names[0], 0);
    EXPECT_EQ(lg.SavePosPower(5, 1), 0u);
    EXPECT_EQ(lg.SavePosPower(1, 1), 1u);  // not loaded: nothing written
}

TEST_F(LeagueObj, ALoadedRowSyncsTheWorldsOnceAndKeepsDefaultPowersForAShortBlob) {
    SLoadRow row;
    row.Set(11, std::string(21, '\x01'));  // below 22 bytes: the default powers stay
    std::string names(56, '\0');
    names.replace(2, 5, "Chief");
    names.replace(38, 3, "Mem");
    row.Set(10, names);
    row.Set(8, "hello").Set(9, "we hunt").Set(23, -1).Set(19, 0).Set(27, 3).Set(31, 250);
    LoadFormal(row);
    EXPECT_EQ(lg.GetPositionPower(0), 4094u);
    EXPECT_EQ(lg.GetPositionPower(1), 766u);
    EXPECT_STREQ(lg.GetPositionName(0), "Chief");
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_freeland), 47);
    EXPECT_EQ(lg.GetRecycleTime(), 0xFFFFFFFFu);
    EXPECT_EQ(lg.GetWarSignupMoney(), 250);
    EXPECT_EQ(lg.GetWarLimit(0), 4);
    EXPECT_EQ(lg.GetWarLimit(2), 1);
    EXPECT_EQ(lg.GetUnaryAttr(league_unary_gold), 500);
    EXPECT_EQ(lg.GetBuildLevel(1), 1);
    auto all = port.OfSub(2);
    ASSERT_EQ(all.size(), 1u);
    const std::string& m = all[0].bytes;
    // Fixed part, two league skills (3 and 7 at level 0), empty prayer groups, then both texts.
    ASSERT_EQ(m.size(), 257u + 12 + 6 + 6 + 8);
    EXPECT_EQ(m.substr(52, 3), std::string("Lg\0", 3));
    EXPECT_EQ(static_cast<u8>(m[137]), 1);  // level
    EXPECT_EQ(static_cast<u8>(m[138]), 1);  // state
    EXPECT_EQ(Le32(m, 146), 500u);
    EXPECT_EQ(static_cast<u8>(m[162]), 0xFF);  // nothing being built
    EXPECT_EQ(m.substr(187, 5), "Chief");
    EXPECT_EQ(Le32(m, 187 + 9), 4094u);
    EXPECT_EQ(static_cast<u8>(m[252]), 2);
    EXPECT_EQ(Le32(m, 253), 6u);
    EXPECT_EQ(Le32(m, 257), 3u);
    EXPECT_EQ(m.substr(m.size() - 14), std::string("hello\0we hunt\0", 14));

    // Without a database the gold cannot be queued: its slot stays marked for the next second.
    lg.SetUnaryAttr(league_unary_gold, 600);
    lg.TimeTrigger1FPS();
    EXPECT_EQ(lg.IsSaveDirty(lgsave_gold), 1u);

    // A second answer for the same record is ignored.
    SLoadRow again;
    again.Set(0, "lg-1").Set(1, "Other").Set(3, 1);
    lg.ProcessDbRet(again.Result(LoadCtx("lg-1")));
    EXPECT_STREQ(lg.GetLeagueName(), "Lg");
    EXPECT_EQ(port.OfSub(2).size(), 1u);
}

TEST_F(LeagueObj, MessagesThatWouldNotFitAreNotSent) {
    const char* names[5] = {"a", "b", "c", "d", "e"};
    // 500 prayer pairs: 2006 bytes, with the two skills and the texts' zeros just within 2048.
    for (u32 s = 1; s <= 500; ++s) lg.GetPrayData().AddPrayable(1, s);
    EXPECT_EQ(lg.SyncAllInfo("", "", names, 4, 0, 1), 1u);
    EXPECT_EQ(lg.SyncAllInfo(std::string(40, 'x').c_str(), "", names, 4, 0, 1), 0u);
    ASSERT_EQ(port.OfSub(2).size(), 1u);
    EXPECT_EQ(port.OfSub(2)[0].bytes.size(), 257u + 12 + 2006 + 2);
    std::string big(4096 - 56, 'p');
    EXPECT_EQ(lg.SyncPrayData(reinterpret_cast<const u8*>(big.data()), static_cast<u32>(big.size()), 0), 1u);
    EXPECT_EQ(lg.SyncPrayData(reinterpret_cast<const u8*>(big.data()), static_cast<u32>(big.size()) + 1, 0), 0u);
    EXPECT_EQ(port.OfSub(12).size(), 1u);
}

TEST_F(LeagueObj, AFailedOrDueLoadSyncsNothing) {
    SLoadRow row;
    row.Set(0, "lg-1").Set(1, "Lg").Set(3, 1);
    lg.ProcessDbRet(row.Result(LoadCtx("lg-1"), 0));
    EXPECT_EQ(lg.IsLoaded(), 0u);
    lg.TimeTrigger1FPS();
    EXPECT_EQ(lg.GetTick(), 0);

    // A founding league whose recycle time has passed is left to the registry to delete.
    SSetUnixTimeStamp(5000);
    SLoadRow due;
    due.Set(0, "lg-1").Set(1, "Lg").Set(3, 0).Set(19, 4000);
    lg.ProcessDbRet(due.Result(LoadCtx("lg-1")));
    EXPECT_EQ(lg.IsLoaded(), 1u);
    EXPECT_EQ(lg.IsTimeToDelete(), 1u);
    EXPECT_TRUE(port.OfSub(2).empty());
}

}  // namespace
