// The player's own components against the real database: achievements, titles, the shortcut bar and the pray
// data keep their exact blob layouts through a save, the database and the next login; fatigue refills missed
// days and spends past its total; the cool-down cut's price grows with the cuts made.
#include "core/global_services.h"
#include "logging/logic_procedure.h"
#include "tests/support/cfg_support.h"
#include "tests/world/player/world_fixture.h"
#include "world/npc/npc.h"
#include "world/player/player_cfgs.h"
#include "world/player/player_fatigue.h"

namespace {

using namespace wptest;

// A tab table text: the column names, no column updatable, the rows.
constexpr auto& Tab = orvtest::TabRows;

// The tables of the components: fatigue 20 a day up to 100 at level 1; 300 achievements worth 2 points each; titles 1 (slot 0, permanent), 2 (slot 1, an hour), 3 (slot 0, invalid); twelve cool-downs, the first
// priced 5 a step, the second 5 a step less 10.
class PlayerComps : public WorldPlayers {
protected:
    void BeforeCfgLoad() override {
        ILogicCfgMgr* mgr = g_CfgMgr;
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "player_pray_setting_chg_cost=0\r\nplayer_drop_maxexchange_fatigue=50\r\n"
                                       "player_instance_choice_time=1\r\nplayer_twin_pray_dist=300\r\nplayer_pray_energy_price=7\r\n"
                                       "player_pray_energy_maxlimit_c=10\r\nplayer_pray_energy_maxlimit_base=10\r\n"));
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/player/fatigue.txt",
            Tab({"fatigue_attr_refresh_val", "fatigue_attr_refresh_limit", "fatigue_attr_refresh_time"},
                {{"20", "100", "6"}, {"20", "100", "6"}})));
        std::vector<std::string> ac = {"achieve_id",   "achieve_name",     "achieve_group", "achieve_color",
                                       "achieve_cond", "achieve_val",      "achieve_desc",  "achieve_extral_desc",
                                       "achieve_buffid", "achieve_exp",    "achieve_money", "achieve_bind_money",
                                       "achieve_item_0", "achieve_item_1", "achieve_item_2", "achieve_item_3",
                                       "achieve_ef",   "achieve_simpdesc", "achieve_valid", "achieve_parent"};
        std::vector<std::vector<std::string>> ar;
        for (int i = 1; i <= 300; ++i)
            ar.push_back({std::to_string(i), "a", "g", "0", "c", "2", "d", "e", "0", "0", "0", "0", "", "", "", "",
                          "-", "s", "1", "0"});
        // 298 rewards two items (the third text does not parse), 299 gives experience and money, 301 is not
        // valid.
        ar[297][12] = "1-2-3-4", ar[297][13] = "5-6-7-8", ar[297][14] = "9-x";
        ar[298][9] = "10", ar[298][10] = "100", ar[298][11] = "50";
        ar.push_back(ar[0]);
        ar[300][0] = "301", ar[300][18] = "0";
        ASSERT_TRUE(orvtest::WriteFile("settings/player/achievement.txt", Tab(ac, ar)));
        std::vector<std::string> tc = {"title_attr_id", "title_attr_name", "title_attr_desc", "title_attr_color"};
        for (int i = 0; i < 118; ++i) tc.push_back("title_attr_append_" + std::to_string(i));
        for (const char* c : {"title_attr_persist", "title_attr_priority", "title_attr_displayef", "title_attr_valid",
                              "title_attr_parent", "title_attr_nametype"})
            tc.push_back(c);
        auto trow = [](const char* id, const char* color, const char* persist, const char* valid) {
            std::vector<std::string> r = {id, "t", "d", color};
            for (int i = 0; i < 118; ++i) r.push_back("0");
            for (const char* v : {persist, "0", "-", valid, "0", "0"}) r.push_back(v);
            return r;
        };
        // 4 to 303: 300 more permanent titles, more than the record's count byte holds.
        std::vector<std::vector<std::string>> tr = {trow("1", "0", "-1", "1"), trow("2", "1", "3600", "1"),
                                                    trow("3", "0", "-1", "0")};
        for (int i = 4; i <= 303; ++i) tr.push_back(trow(std::to_string(i).c_str(), "0", "-1", "1"));
        ASSERT_TRUE(orvtest::WriteFile("settings/player/title.txt", Tab(tc, tr)));
        std::vector<std::vector<std::string>> cr = {{"1", "InstanceReset", "0", "900", "5", "0"},
                                                    {"2", "DailyReset", "0", "901", "5", "10"}};
        for (int i = 3; i <= 12; ++i) cr.push_back({std::to_string(i), "cd", "0", "902", "1", "0"});
        // 13 clears with a status the table lacks, 14 with one whose precondition the scripts judge.
        cr.push_back({"13", "cd", "0", "905", "1", "0"});
        cr.push_back({"14", "cd", "0", "904", "1", "0"});
        ASSERT_TRUE(orvtest::WriteFile("settings/player/cooldowncfg.txt",
                                       Tab({"cooldowncfg_id", "cooldowncfg_name", "cooldowncfg_calc_buffid",
                                            "cooldowncfg_clear_buffid", "cooldowncfg_cost_ib_cfg0",
                                            "cooldowncfg_cost_ib_cfg1"},
                                           cr)));
        for (const char* t : {"FatigueCfg", "achievement", "PlayerTitle", "CoolDownCfg"})
            ASSERT_EQ(SRegWorldPlayerCfg(mgr, t), 1) << t;
        // The cuts' statuses exist: a cut tests its status's precondition first.
        TestStatusRow judged;
        judged.precond = 1;
        RegTestStatusTable(mgr, {{900, {}}, {901, {}}, {902, {}}, {904, judged}});
    }

    void Fresh(const char* name) {
        ASSERT_TRUE(ForgetRoleData(name));
        ASSERT_TRUE(Sql(std::string("DELETE FROM role WHERE name = '") + name + "'"));
    }
    void LogIn(u32 id, const char* name, u32 slot) {
        Handoff(id, name, &conns[slot], &shared[slot]);
        Pass();
        ASSERT_NE(InGame(id), nullptr);
    }
    void LogOut(u32 id) {
        OnWorld([&] { Set().FindPlayer(id)->ReqLogout(); });
        ASSERT_TRUE(PassUntil([&] { return Player(id) == nullptr; }));
    }
    std::string Blob(const char* name, const char* key, const char* expr = "HEX(data)") {
        return SqlValue(std::string("SELECT ") + expr + " FROM role_data WHERE name = '" + name +
                        "' AND data_key = '" + key + "'");
    }
    // The messages sent to a connection that begin with head.
    std::vector<std::string> Msgs(FakeConn& c, const std::string& head) {
        std::lock_guard<std::mutex> g(c.mu);
        std::vector<std::string> out;
        for (const auto& m : c.msgs)
            if (m.compare(0, head.size(), head) == 0) out.push_back(m);
        return out;
    }
    // The head of a client script call of that name.
    static std::string Call(const std::string& name) {
        return std::string("\x02", 1) + static_cast<char>(name.size()) + name + std::string("\0", 1);
    }
    static std::string I32(i32 v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
};

TEST_F(PlayerComps, BlocksKeepTheirLayoutsThroughSaveTheDatabaseAndLogin) {
    const char* name = "PartsRt";
    Fresh(name);
    LogIn(81, name, 0);
    i64 expiry = 0;
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(81);
        SWPlayerDBMgr& db = p->GetDBMgr();
        SPlayerAchievement& ach = p->GetAchievement();
        ach.GainAchievement(2);
        ach.GainAchievement(1);
        ach.RwdAchievement(1);
        ach.GainAchievement(513);
        ach.GainAchievement(2);
        EXPECT_EQ(db.IsDirty(SPDB_ACHIEVEMENT), 1u);
        EXPECT_EQ(ach.CalcTotalAchievement(), 4u);
        SPlayerTitle& t = p->GetTitle();
        t.AddTitle(1);
        t.AddTitle(2);
        t.AddTitle(3);  // not valid
        t.ReqSwitchTitle(1, 2);
        t.ReqSwitchTitle(2, 3);  // not owned
        EXPECT_EQ(t.GetTitleNum(), 2u);
        EXPECT_EQ(t.GetTitleByColor(1), 2u);
        expiry = t.GetExpiry(2);
        EXPECT_GT(expiry, static_cast<i64>(SUnixTimeStamp()) + 3500);
        EXPECT_EQ(db.IsDirty(SPDB_TITLE), 1u);
        SPlayerShortCut& bar = p->GetShortCut();
        db.SetDirtyFlag(SPDB_SHORTCUT, 0);
        bar.SetShortCut(0, 300, 65537, 2, 3, 4);
        bar.SetShortCut(55, 1, 9, 9, 9, 9);
        bar.SetShortCut(56, 1, 1, 1, 1, 1);
        bar.ClearShortcut(-1);
        EXPECT_EQ(db.IsDirty(SPDB_SHORTCUT), 1u);
    });
    LogOut(81);
    // Achievements: version 1, count 2, (1, rewarded), (2, gained).
    EXPECT_EQ(Blob(name, "Achievement"), "010002010002020001");
    // Titles: version 1, count 2, slot 1 wears title 2, then (1, permanent) and (2, its expiry).
    std::string title = Blob(name, "Title");
    ASSERT_EQ(title.size(), 2u * (19 + 10 * 2));
    std::string exp(16, '0');
    for (int i = 0; i < 8; ++i) {
        char h[3];
        std::snprintf(h, sizeof h, "%02X", static_cast<unsigned>((static_cast<u64>(expiry) >> (8 * i)) & 0xFF));
        exp.replace(2 * i, 2, h);
    }
    EXPECT_EQ(title, "010002" "0000" "0200" "000000000000000000000000" "0100" "FFFFFFFFFFFFFFFF" "0200" + exp);
    // The shortcut bar: 506 bytes, slot i at 2 + 9i; kind 300 and value 65537 cut to 44 and 1.
    EXPECT_EQ(Blob(name, "CommonList", "LENGTH(data)"), "506");
    EXPECT_EQ(Blob(name, "CommonList", "HEX(SUBSTRING(data, 1, 11))"), "00002C0100020003000400");
    EXPECT_EQ(Blob(name, "CommonList", "HEX(SUBSTRING(data, 498, 9))"), "010900090009000900");
    // No prayable skill: the six-byte empty record.
    EXPECT_EQ(Blob(name, "PrayData"), "010000000000");

    LogIn(82, name, 1);
    FakeConn& c = conns[1];
    auto all = Msgs(c, "\x11");
    ASSERT_EQ(all.size(), 1u);
    ASSERT_EQ(all[0].size(), 513u);
    EXPECT_EQ(all[0][1], 2);
    EXPECT_EQ(all[0][2], 1);
    EXPECT_EQ(all[0][3], 0);
    auto titles = Msgs(c, "\x12");
    ASSERT_EQ(titles.size(), 1u);
    ASSERT_EQ(titles[0].size(), 13u);
    EXPECT_EQ(titles[0].substr(1, 6), std::string("\x01\x00", 2) + I32(-1));
    EXPECT_EQ(Msgs(c, Call("SwtTitle")).size(), 8u);
    auto bar = Msgs(c, "\x14");
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0].size(), 505u);
    EXPECT_EQ(bar[0].substr(1, 9), std::string("\x2C\x01\x00\x02\x00\x03\x00\x04\x00", 9));
    EXPECT_EQ(Msgs(c, "\x15").size(), 1u);
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(82);
        EXPECT_EQ(p->GetAchievement().GetState(1), 2u);
        EXPECT_EQ(p->GetAchievement().GetState(2), 1u);
        EXPECT_EQ(p->GetAchievement().IsGained(3), 0u);
        EXPECT_EQ(p->GetTitle().GetExpiry(1), -1);
        EXPECT_EQ(p->GetTitle().GetExpiry(2), expiry);
        EXPECT_EQ(p->GetTitle().GetTitleByColor(1), 2u);
        EXPECT_EQ(p->GetTitle().GetTitleByColor(0), 0u);
        const SPlayerShortCutSlot* s0 = p->GetShortCut().GetShortCut(0);
        ASSERT_NE(s0, nullptr);
        EXPECT_EQ(s0->kind, 44u);
        EXPECT_EQ(s0->val[0], 1u);
        EXPECT_EQ(p->GetShortCut().GetShortCut(55)->val[3], 9u);
        EXPECT_EQ(p->GetShortCut().GetShortCut(56), nullptr);
        // Nothing was changed by the load: nothing is dirty.
        EXPECT_EQ(p->GetDBMgr().GetDirtyMask() & ((1u << SPDB_ACHIEVEMENT) | (1u << SPDB_TITLE) |
                                                  (1u << SPDB_SHORTCUT) | (1u << SPDB_PRAYDATA)),
                  0u);
        // Granting the worn title again takes it off, removes it and grants it anew.
        std::lock_guard<std::mutex> g(conns[1].mu);
        conns[1].msgs.clear();
    });
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(82);
        p->GetTitle().AddTitle(2);
        p->GetMessager().FlushNagleBuff();
        EXPECT_EQ(p->GetTitle().GetTitleByColor(1), 0u);
        EXPECT_EQ(p->GetTitle().HaveTitle(2), 1u);
    });
    {
        std::lock_guard<std::mutex> g(c.mu);
        ASSERT_EQ(c.msgs.size(), 3u);
        EXPECT_EQ(c.msgs[0].compare(0, Call("SwtTitle").size(), Call("SwtTitle")), 0);
        EXPECT_EQ(c.msgs[1].compare(0, Call("RmvTitle").size(), Call("RmvTitle")), 0);
        EXPECT_EQ(c.msgs[2].compare(0, Call("AddTitle").size(), Call("AddTitle")), 0);
    }
    LogOut(82);
}

// The count byte holds 255: the blob says so and carries every entry; reading takes them all from its length.
// A prayable skill and a marked block 14 ride along.
TEST_F(PlayerComps, ThreeHundredAchievementsAndAPrayableSkillSurviveASaveAndLoad) {
    const char* name = "ManyAchRt";
    Fresh(name);
    LogIn(83, name, 0);
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(83);
        for (u32 id = 300; id >= 1; --id) p->GetAchievement().GainAchievement(id);
        EXPECT_EQ(p->GetAchievement().CalcTotalAchievement(), 600u);
        p->GetDBMgr().SetDirtyFlag(SPDB_PRAYDATA, 0);
        p->GetPrayer().ChgSkillPrayable(5, 1);
        EXPECT_EQ(p->GetPrayer().IsSkillCanPray(5), 1u);
        EXPECT_EQ(p->GetDBMgr().IsDirty(SPDB_PRAYDATA), 1u);
        // One per group: a second skill of the same group is not marked.
        p->GetPrayer().ChgSkillPrayable(6, 1);
        EXPECT_EQ(p->GetPrayer().IsSkillCanPray(6), 0u);
    });
    LogOut(83);
    EXPECT_EQ(Blob(name, "Achievement", "LENGTH(data)"), "903");
    EXPECT_EQ(Blob(name, "Achievement", "HEX(SUBSTRING(data, 1, 6))"), "0100FF010001");
    EXPECT_EQ(Blob(name, "Achievement", "HEX(SUBSTRING(data, 898, 6))"), "2B01012C0101");
    EXPECT_EQ(Blob(name, "PrayData"), "01000100000000000500");
    LogIn(84, name, 1);
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(84);
        u32 gained = 0;
        for (u32 id = 1; id <= 512; ++id) gained += p->GetAchievement().IsGained(id);
        EXPECT_EQ(gained, 300u);
        EXPECT_EQ(p->GetAchievement().IsGained(300), 1u);
        EXPECT_EQ(p->GetPrayer().IsSkillCanPray(5), 1u);
    });
    LogOut(84);
}

TEST_F(PlayerComps, ThreeHundredTitlesSaveWithTheCountByteAt255AndAllComeBack) {
    const char* name = "ManyTitleRt";
    Fresh(name);
    LogIn(85, name, 0);
    OnWorld([&] {
        SPlayerTitle& t = Set().FindPlayer(85)->GetTitle();
        for (u32 id = 4; id <= 303; ++id) t.AddTitle(id);
        EXPECT_EQ(t.GetTitleNum(), 300u);
    });
    LogOut(85);
    // Version 1, the count byte at its 255 limit, eight worn slots, then 300 entries of 10 bytes.
    EXPECT_EQ(Blob(name, "Title", "LENGTH(data)"), "3019");
    EXPECT_EQ(Blob(name, "Title", "HEX(SUBSTRING(data, 1, 3))"), "0100FF");
    LogIn(86, name, 1);
    OnWorld([&] {
        SPlayerTitle& t = Set().FindPlayer(86)->GetTitle();
        EXPECT_EQ(t.GetTitleNum(), 300u);
        EXPECT_EQ(t.HaveTitle(4), 1u);
        EXPECT_EQ(t.HaveTitle(303), 1u);
        EXPECT_EQ(t.GetExpiry(303), -1);
    });
    LogOut(86);
}

TEST_F(PlayerComps, PrayDataOfAnotherVersionFailsTheLoadAndKeepsTheOldGroups) {
    SPrayData d;
    d.AddPrayable(3, 7);
    const u8 v2[] = {2, 0, 0, 0, 0, 0};
    EXPECT_EQ(d.LoadFromBuff(v2, sizeof v2), 0u);
    EXPECT_EQ(d.CanPray(7), 1u);
    const u8 shortOne[] = {1, 0, 2, 0, 0, 0, 1, 0, 2, 0};
    EXPECT_EQ(d.LoadFromBuff(shortOne, sizeof shortOne), 0u);
    EXPECT_EQ(d.GetGroupNum(), 0u);
    u8 buf[16];
    d.RmvPrayable(4, 1);  // an empty group writes nothing
    EXPECT_EQ(d.SaveToBuff(buf, sizeof buf), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), std::string("\x01\x00\x00\x00\x00\x00", 6));
    d.AddPrayable(1, 2);
    d.AddPrayable(1, 3);
    EXPECT_EQ(d.SaveToBuff(buf, 9), 0u);
    EXPECT_EQ(d.SaveToBuff(buf, 5), 0u);
    EXPECT_EQ(d.SaveToBuff(buf, 14), 14u);
    SPrayData back;
    EXPECT_EQ(back.LoadFromBuff(buf, 14), 14u);
    EXPECT_EQ(back.GetGroupCnt(1), 2u);
    EXPECT_EQ(back.GetGroupCnt(9), 0u);
    EXPECT_EQ(back.FindGroup(9), nullptr);

    // A stored record of version 2 fails the role's load: kick 4, and nothing of the role is written.
    const char* name = "PrayV2Rt";
    Fresh(name);
    EnsureRole(name);
    ASSERT_TRUE(Sql(std::string("REPLACE INTO role_data (name, data_key, data) VALUES ('") + name +
                    "', 'PrayData', X'020000000000')"));
    Handoff(85, name, &conns[0], &shared[0]);
    Pass();
    EXPECT_TRUE(std::find(conns[0].sent.begin(), conns[0].sent.end(), std::string("\x09\x04", 2)) !=
                conns[0].sent.end());
    ASSERT_TRUE(PassUntil([&] { return Player(85) == nullptr; }));
    EXPECT_EQ(Blob(name, "PrayData"), "020000000000");
}

TEST_F(PlayerComps, FatigueRefillsMissedDaysAndSpendsPastItsTotal) {
    const char* name = "FatigueRt";
    Fresh(name);
    EnsureRole(name);
    ASSERT_TRUE(Sql(std::string("UPDATE role SET fatigue_total = 30, fatigue_refill = UNIX_TIMESTAMP() - 3 * 86400 "
                                "WHERE name = '") +
                    name + "'"));
    Handoff(86, name, &conns[0], &shared[0]);
    // Three days away at 20 a day: 60 more at the first check, 90 in all.
    ASSERT_TRUE(PassUntil([&] { return conns[0].Got("\x07" + I32(90)); }));
    LogOut(86);
    EXPECT_EQ(SqlValue(std::string("SELECT fatigue_total FROM role WHERE name = '") + name + "'"), "90");
    u32 now = static_cast<u32>(SUnixTimeStamp());
    u32 refill = static_cast<u32>(std::stoul(SqlValue(std::string("SELECT fatigue_refill FROM role WHERE name = '") + name + "'")));
    EXPECT_EQ(refill, SFatigueRefillPoint(now, 6));

    LogIn(87, name, 1);
    OnWorld([&] {
        SPlayerFatigue& f = Set().FindPlayer(87)->GetFatigue();
        EXPECT_EQ(f.GetTotal(), 90);
        u32 t = static_cast<u32>(SUnixTimeStamp());
        // With a 50 % bonus the same three days give 90, held at the limit of 100.
        f.Load(0, 30, t - 3 * 86400, 0);
        f.ModGiveExtP(50);
        f.CheckGiving();
        EXPECT_EQ(f.GetTotal(), 100);
        // The client hears of the bonus refill as [07][i32 100].
        EXPECT_FALSE(conns[1].Got("\x07" + I32(100)));
        Set().FindPlayer(87)->GetMessager().FlushNagleBuff();
        EXPECT_TRUE(conns[1].Got("\x07" + I32(100)));
        f.ModGiveExtP(-50);
        // Within the day of the last refill point nothing; just before it, one day.
        f.Load(0, 30, t, 0);
        f.CheckGiving();
        EXPECT_EQ(f.GetTotal(), 30);
        f.Load(0, 30, SFatigueRefillPoint(t, 6) - 1, 0);
        f.CheckGiving();
        EXPECT_EQ(f.GetTotal(), 50);
        // Spending past the total.
        f.Load(0, 3, t, 0);
        EXPECT_EQ(f.Cost(0, 63, 0, 0), 1u);
        EXPECT_EQ(f.Cost(-1, 63, 0, 0), 0u);
        EXPECT_EQ(f.Cost(5, 63, 0, 0), 1u);
        EXPECT_EQ(f.GetTotal(), -2);
        EXPECT_EQ(f.Cost(1, 63, 0, 0), 0u);
        EXPECT_EQ(f.GetTotal(), -2);
        f.ModGiven(10);
        EXPECT_EQ(f.GetTotal(), 8);
        // Additions stop at the level's limit; the drop value within 0 and 50.
        EXPECT_EQ(Set().FindPlayer(87)->TaskAddFatigue(500), 1u);
        EXPECT_EQ(f.GetTotal(), 100);
        EXPECT_EQ(Set().FindPlayer(87)->TaskAddFatigue(0), 0u);
        f.ModDropVal(80);
        EXPECT_EQ(f.GetDropVal(), 50);
        f.ModDropVal(-100);
        EXPECT_EQ(f.GetDropVal(), 0);
    });
    Pass();
    EXPECT_TRUE(conns[1].Got("\x07" + I32(-2)));
    EXPECT_TRUE(conns[1].Got("\x07" + I32(8)));
    LogOut(87);
}

TEST_F(PlayerComps, CoolDownCutPriceGrowsWithTheCutsAndANothingPriceAsksNoPayment) {
    const char* name = "CoolDownRt";
    Fresh(name);
    LogIn(88, name, 0);
    // Fourteen rows: only the first ten are brought up to date at login.
    EXPECT_EQ(Msgs(conns[0], Call("SyncCD")).size(), 10u);
    SGlobalServices* gs = SGetGlobalService();
    ASSERT_NE(gs, nullptr);
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(88);
        SPlayerCoolDownAgent& cd = p->GetCDAgent();
        EXPECT_EQ(cd.GetClearCDCost(1), 50u);
        cd.ClearCDCostIBCallback(1, 1, 50);
        EXPECT_EQ(p->GetTask().GetTaskVal(58), 1u);
        EXPECT_EQ(cd.GetClearCDCost(1), 100u);
        cd.ClearCDCostIBCallback(0, 1, 100);  // a failed payment changes nothing
        EXPECT_EQ(cd.GetClearCDCost(1), 100u);
        cd.ClearOpCDCnt();
        EXPECT_EQ(cd.GetClearCDCost(1), 50u);
        EXPECT_EQ(cd.GetClearCDCost(99), 0u);
        EXPECT_STREQ(cd.GetCoolDownName(2), "DailyReset");
        EXPECT_STREQ(cd.GetCoolDownName(99), "");
        // (1 x 5 - 10) x 10 is below 0: nothing to pay, and no payment is asked for.
        EXPECT_EQ(cd.GetClearCDCost(2), 0u);
        p->SetSyncAttr(SPAA_IB, 1000);
        i32 before = gs->GetProcCount(kProcIBPay);
        cd.ReqClearCDTime(2);
        EXPECT_EQ(cd.IsPending(), 0u);
        EXPECT_EQ(gs->GetProcCount(kProcIBPay), before);
        EXPECT_EQ(p->GetTask().GetTaskVal(58), 0u);
    });
    Pass();
    EXPECT_EQ(Msgs(conns[0], Call("ClearCDSuc")).size(), 1u);
    LogOut(88);
}

// Titles expire three a second from where the last check stopped; a lifetime of 0 expires at the first check
// after the current second, -1 never. Stored worn titles and entries are read as far as the blob holds.
TEST_F(PlayerComps, TitlesExpireThreeASecondAndBlobsReadAsFarAsTheyHold) {
    Fresh("TitleRt");
    LogIn(89, "TitleRt", 0);
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(89);
        SPlayerTitle& t = p->GetTitle();
        // Seven titles: 1..6 expired a second ago, 7 permanent.
        std::string rec("\x01\x00\x07", 3);
        rec += std::string(16, '\0');
        i64 past = static_cast<i64>(SUnixTimeStamp()) - 1;
        for (u16 id = 1; id <= 7; ++id) {
            i64 e = id == 7 ? -1 : past;
            rec.append(reinterpret_cast<const char*>(&id), 2);
            rec.append(reinterpret_cast<const char*>(&e), 8);
        }
        ASSERT_EQ(t.LoadFromBuff(reinterpret_cast<const u8*>(rec.data()), static_cast<u32>(rec.size())), 1u);
        EXPECT_EQ(t.GetTitleNum(), 7u);
        t.Active();  // 1-3
        EXPECT_EQ(t.GetTitleNum(), 4u);
        EXPECT_EQ(t.HaveTitle(4), 1u);
        t.Active();  // 4-6
        EXPECT_EQ(t.GetTitleNum(), 1u);
        t.Active();  // 7, then back to the start
        t.Active();
        EXPECT_EQ(t.GetTitleNum(), 1u);
        EXPECT_EQ(t.HaveTitle(7), 1u);
        // A record cut inside its second entry keeps only the first.
        t.Unit();
        t.Init(p->GetPoolIndex());
        std::string cut = rec.substr(0, 19 + 10 + 5);
        EXPECT_EQ(t.LoadFromBuff(reinterpret_cast<const u8*>(cut.data()), static_cast<u32>(cut.size())), 1u);
        EXPECT_EQ(t.GetTitleNum(), 1u);
        // An empty record is nothing stored.
        EXPECT_EQ(t.LoadFromBuff(nullptr, 0), 1u);

        // Achievement blobs: ids 0 and 513 are skipped, the rest still load; one or two bytes fail.
        SPlayerAchievement& a = p->GetAchievement();
        const u8 ach[] = {1, 0, 3, 0, 0, 1, 1, 2, 2, 7, 0, 1};
        EXPECT_EQ(a.LoadFromBuff(ach, sizeof ach), 1u);
        EXPECT_EQ(a.GetState(7), 1u);
        EXPECT_EQ(a.IsGained(0), 0u);
        EXPECT_EQ(a.LoadFromBuff(ach, 2), 0u);
        EXPECT_EQ(a.LoadFromBuff(ach, 1), 0u);

        // A stored bar of 2 + 9 x 10 bytes restores slots 0..9 and leaves the others.
        SPlayerShortCut& bar = p->GetShortCut();
        bar.SetShortCut(10, 3, 3, 3, 3, 3);
        std::string b(2 + 9 * 10, '\0');
        for (int i = 0; i < 10; ++i) b[2 + 9 * i] = static_cast<char>(i + 1);
        EXPECT_EQ(bar.Load(reinterpret_cast<const u8*>(b.data()), static_cast<int>(b.size())), 1u);
        EXPECT_EQ(bar.GetShortCut(9)->kind, 10u);
        EXPECT_EQ(bar.GetShortCut(10)->kind, 3u);
    });
    LogOut(89);
}

// Twin prayer: a player who is not praying joins one praying alone within player_twin_pray_dist (300);
// one unit farther nothing happens; when the partner leaves, the other goes on praying alone.
TEST_F(PlayerComps, TwinPrayerWithinReachAndAloneAgainWhenThePartnerStops) {
    Fresh("PrayerA");
    LogIn(90, "PrayerA", 0);
    Fresh("PrayerB");
    LogIn(91, "PrayerB", 1);
    OnWorld([&] {
        SPlayer* a = Set().FindPlayer(90);
        SPlayer* b = Set().FindPlayer(91);
        ASSERT_NE(a->GetNpc(), nullptr);
        ASSERT_NE(b->GetNpc(), nullptr);
        EXPECT_EQ(a->GetPrayer().CanPray(), 0u);  // flag 8 not set
        a->ChgCanPray(1);
        b->ChgCanPray(1);
        a->GetNpc()->SetPos(1000, 0, 1000);
        b->GetNpc()->SetPos(1301, 0, 1000);
        b->GetPrayer().ReqTwinPray(90);  // A is not praying: nothing
        EXPECT_EQ(b->GetPrayer().GetPrayState(), 0u);
        a->GetPrayer().BeginSinglePray();
        EXPECT_EQ(a->GetPrayer().GetPrayState(), 1u);
        EXPECT_EQ(a->GetAttr(SPAA_PRAYSTATE), 1u);
        EXPECT_EQ(a->GetPrayer().CanPray(), 0u);
        b->GetPrayer().ReqTwinPray(90);  // 301 units away
        EXPECT_EQ(b->GetPrayer().GetPrayState(), 0u);
        EXPECT_EQ(a->GetPrayer().GetPrayState(), 1u);
        b->GetNpc()->SetPos(1300, 0, 1000);
        b->GetPrayer().ReqTwinPray(91);  // not to oneself
        EXPECT_EQ(b->GetPrayer().GetPrayState(), 0u);
        b->GetPrayer().ReqTwinPray(90);
        EXPECT_EQ(a->GetPrayer().GetPrayState(), 2u);
        EXPECT_EQ(b->GetPrayer().GetPrayState(), 2u);
        // While both pray together the tick keeps them so.
        a->GetPrayer().Active();
        EXPECT_EQ(a->GetPrayer().GetPrayState(), 2u);
        // B is interrupted: B stops, and A's next tick goes on alone.
        b->GetPrayer().OnInterrupt();
        EXPECT_EQ(b->GetPrayer().GetPrayState(), 0u);
        a->GetPrayer().Active();
        EXPECT_EQ(a->GetPrayer().GetPrayState(), 1u);
        a->GetPrayer().EndSinglePray();
        EXPECT_EQ(a->GetPrayer().GetPrayState(), 0u);
        // Offline prayer applied for: bit 17 of task value 1, cleared at the next entry; the selected prayer
        // item names no template these tables know, so nothing is paid and no "Do" call goes out.
        a->GetPrayer().ReqApplyOfflinePray();
        EXPECT_EQ(a->GetTask().GetTaskValBit(1, 17), 1u);
        a->GetPrayer().Online();
        EXPECT_EQ(a->GetTask().GetTaskValBit(1, 17), 0u);
    });
    Pass();
    EXPECT_EQ(Msgs(conns[0], Call("Do")).size(), 0u);
    LogOut(90);
    LogOut(91);
}

// The scripts' calls on the components, with their defaults: a fatigue cost's code 61, the shortcut's values.
TEST_F(PlayerComps, ScriptsReachTheComponentsWithTheirDefaults) {
    Fresh("CompScriptRt");
    LogIn(92, "CompScriptRt", 0);
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(92);
        p->GetFatigue().Load(0, 10, static_cast<u32>(SUnixTimeStamp()), 0);
        EXPECT_EQ(p->ExcScript("assert(Me:GetFatigue():Cost(4) == 1) assert(Me:GetFatigue():GetTotal() == 6)"), 1u);
        EXPECT_EQ(p->ExcScript("assert(Me:GetTotalFatigue() == 6) assert(Me:TaskAddFatigue(0) == 0)"), 1u);
        EXPECT_EQ(p->ExcScript("Me:GetShortCut():SetShortCut(4, 9, 8) Me:GetShortCut():ClearShortcut(5)"), 1u);
        EXPECT_EQ(p->GetShortCut().GetShortCut(4)->kind, 9u);
        EXPECT_EQ(p->GetShortCut().GetShortCut(4)->val[0], 8u);
        EXPECT_EQ(p->GetShortCut().GetShortCut(4)->val[1], 0u);
        EXPECT_EQ(p->ExcScript("Me:GetAchievement():GainAchievement(12) assert(Me:GetAchievement():IsGained(12) == 1)"),
                  1u);
        EXPECT_EQ(p->ExcScript("Me:GetTitle():AddTitle(1) Me:GetTitle():ReqSwitchTitle(0, 1) "
                               "assert(Me:GetTitle():HaveTitle(1) == 1)"),
                  1u);
        EXPECT_EQ(p->GetTitle().GetTitleByColor(0), 1u);
        p->GetTask().ChgTaskVal(58, 3);
        EXPECT_EQ(p->ExcScript("Me:GetCDAgent():ClearOpCDCnt() Me:GetCDAgent():SendCoolDownTime(7, 120)"), 1u);
        EXPECT_EQ(p->GetTask().GetTaskVal(58), 0u);
        EXPECT_EQ(p->ExcScript("assert(Me:GetPrayer():CanPray() == 0) Me:GetPrayer():ModDeltaExpP(5)"), 1u);
    });
    Pass();
    auto sync = Msgs(conns[0], Call("SyncCD"));
    ASSERT_FALSE(sync.empty());
    EXPECT_EQ(sync.back().substr(Call("SyncCD").size()), std::string("u", 1) + std::string("\x07\0\0\0", 4) +
                                                          std::string("i", 1) + I32(120));
    LogOut(92);
}

// Gaining grants the row's experience, money and bound money once; a reward needs a bag place for each item
// text that parses and stays undone without them; an achievement not marked valid is not gained.
TEST_F(PlayerComps, GainingGrantsOnceAndARewardWaitsForRoomInTheBag) {
    // An account outside the anti-addiction rule, so that gains are whole.
    shared[0].ChgCenterShrIData(SPSC_AUTH, 1);
    Fresh("AchRwdRt");
    LogIn(93, "AchRwdRt", 0);
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(93);
        SPlayerAchievement& a = p->GetAchievement();
        u32 money = p->GetItemList().GetMoney(0), bind = p->GetItemList().GetBindMoney(0);
        u64 exp = p->GetExp();
        a.GainAchievement(299);
        a.GainAchievement(299);
        EXPECT_EQ(p->GetItemList().GetMoney(0), money + 100);
        EXPECT_EQ(p->GetItemList().GetBindMoney(0), bind + 50);
        EXPECT_GT(p->GetExp(), exp);
        a.GainAchievement(301);
        EXPECT_EQ(a.IsGained(301), 0u);
        a.GainAchievement(298);
        p->GetItemList().SetRoomSize(0, p->GetItemList().GetRoomSize(0, 1) - p->GetItemList().GetRoomSize(0, 3) + 1);
        ASSERT_EQ(p->GetItemList().GetRoomSize(0, 3), 1);
        a.RwdAchievement(298);
        EXPECT_EQ(a.GetState(298), 1u);
        p->GetItemList().SetRoomSize(0, p->GetItemList().GetRoomSize(0, 1) + 1);
        a.RwdAchievement(298);
        EXPECT_EQ(a.GetState(298), 2u);
        // An achievement never gained can be rewarded outright.
        a.RwdAchievement(5);
        EXPECT_EQ(a.GetState(5), 2u);
    });
    Pass();
    EXPECT_EQ(Msgs(conns[0], Call("GainAch")).size(), 2u);
    EXPECT_EQ(Msgs(conns[0], Call("RwdAch")).size(), 2u);
    LogOut(93);
}

// A paid cut goes to the premium-currency agent as one IBPay; a second asks nothing while it waits; once the
// agent has answered, a new cut is asked for again.
TEST_F(PlayerComps, APaidCutAsksTheAgentOnceAtATime) {
    Fresh("PaidCutRt");
    LogIn(94, "PaidCutRt", 0);
    SGlobalServices* gs = SGetGlobalService();
    ASSERT_NE(gs, nullptr);
    i32 before = gs->GetProcCount(kProcIBPay);
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(94);
        SPlayerCoolDownAgent& cd = p->GetCDAgent();
        p->SetSyncAttr(SPAA_IB, 40);
        cd.ReqClearCDTime(1);  // 50 is more than the balance
        EXPECT_EQ(cd.IsPending(), 0u);
        p->SetSyncAttr(SPAA_IB, 1000);
        // A clear status the table lacks, or one whose precondition (told the cuts so far) says no, asks nothing.
        ASSERT_TRUE(SGetScriptEnv()->EnableGlobalDataModify(1));
        ASSERT_EQ(SGetScriptEnv()->DoString("StatusEnv = StatusEnv or {} told = -1 "
                                            "function StatusEnv:PreCond(tid, st, launcher, a, b) told = a return allow end"),
                  1u);
        p->GetTask().ChgTaskVal(58, 3);
        cd.ReqClearCDTime(13);
        EXPECT_EQ(cd.IsPending(), 0u);
        ASSERT_EQ(SGetScriptEnv()->DoString("allow = false"), 1u);
        cd.ReqClearCDTime(14);
        EXPECT_EQ(cd.IsPending(), 0u);
        EXPECT_EQ(SGetScriptEnv()->DoString("assert(told == 3)"), 1u);
        p->GetTask().ChgTaskVal(58, 0);
        cd.ReqClearCDTime(1);
        EXPECT_EQ(cd.IsPending(), 1u);
        // A second cut while one waits is told so (society message 2) and asks nothing.
        ForgetSysMsgs(p);
        cd.ReqClearCDTime(1);
        EXPECT_EQ(cd.IsPending(), 1u);
        EXPECT_EQ(LastSocietyMsg(p), 2);
    });
    EXPECT_EQ(gs->GetProcCount(kProcIBPay), before + 1);
    ASSERT_TRUE(PassUntil([&] {
        u32 waiting = 1;
        OnWorld([&] { waiting = Set().FindPlayer(94)->GetIBAgent().IsPending(); });
        return waiting == 0;
    }));
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(94);
        // The answer refreshed the balance from the account: give it back for the next cut.
        p->SetSyncAttr(SPAA_IB, 1000);
        p->GetCDAgent().ReqClearCDTime(1);
        EXPECT_EQ(p->GetCDAgent().IsPending(), 1u);
    });
    EXPECT_EQ(gs->GetProcCount(kProcIBPay), before + 2);
    LogOut(94);
}

// Energy points are bought only in the purchase window; the price is taken in 64 bits, so a count whose
// 32-bit price would wrap to almost nothing is refused, as are counts below 1 and prices above the bag's money.
TEST_F(PlayerComps, EnergyPointsAreBoughtInTheirWindowAtAPriceThatCannotWrap) {
    shared[0].ChgCenterShrIData(SPSC_AUTH, 1);
    Fresh("EnergyRt");
    LogIn(95, "EnergyRt", 0);
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(95);
        SPrayer& pr = p->GetPrayer();
        p->GetItemList().SetRoomMoney(0, 1000);
        u32 energy = p->GetAttr(SPAA_ENERGY);
        pr.ReqBuyEnergyPoint(3);  // no window
        EXPECT_EQ(p->GetItemList().GetMoney(0), 1000u);
        p->GetSvrUIState().OpenPrayPointBuy();
        for (int n : {0, -5, 306783379, 200}) {
            pr.ReqBuyEnergyPoint(n);
            EXPECT_EQ(p->GetItemList().GetMoney(0), 1000u) << n;
            EXPECT_EQ(p->GetAttr(SPAA_ENERGY), energy) << n;
        }
        pr.ReqBuyEnergyPoint(3);
        EXPECT_EQ(p->GetItemList().GetMoney(0), 979u);
        EXPECT_EQ(p->GetAttr(SPAA_ENERGY), energy + 3);
    });
    LogOut(95);
}

}  // namespace
