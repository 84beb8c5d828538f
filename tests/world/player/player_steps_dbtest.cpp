// The player's steps that lean on its neighbours: the entry and exit events and statuses, the level-up's
// skills and its condition, the instance's fatigue on entry with the map's statistics, the countdown on a
// team's map, free and league transfers paid or refused, the automatic cast and the map's own queries.
#include <cstring>
#include <string>

#include "core/server_interface_imp.h"
#include "tests/support/item_support.h"
#include "tests/world/item/item_players_fixture.h"
#include "tests/world/player/team_helpers.h"
#include "tests/world/player/world_fixture.h"
#include "tests/world/player/level_table.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill.h"
#include "world/combat/skill_cfgs.h"
#include "world/item/item.h"
#include "world/map/map.h"
#include "world/map/map_pos_cfgs.h"
#include "world/npc/npc.h"
#include "world/player/player_cfgs.h"
#include "world/player/player_exp.h"
#include "world/player/player_ibprovider.h"
#include "world/player/prayer.h"
#include "world/player/wplayer_instance.h"
#include "world/player/wplayer_svruistate.h"
#include "world/society/wplayer_teamagent.h"

namespace {

using namespace wptest;

constexpr u32 kOnlineStatus = 5, kLvUpStatus = 6, kLvUpCondStatus = 7;
// Maps: 70 and 72 plain maps with revive points, 71 a gaming instance costing 10 / 20 fatigue at levels 0 / 1,
// 73 an instance with the cave director (actor template 16), 146 the league map.
constexpr u32 kPlain = 70, kInstance = 71, kOther = 72, kDirected = 73, kLeagueMap = 146;

SItemTemplateId T(i32 g, i32 d) {
    SItemTemplateId t;
    t.genre = g, t.detailType = d;
    return t;
}

class Steps : public itemtest::ItemPlayers {
protected:
    Steps() : ItemPlayers(256, orvtest::MapPlayerAndItemSubMgr) {}
    void BeforeCfgLoad() override {
        RegTestMapTables(g_CfgMgr,
                         {{kPlain, {{"map_type", 0}, {"map_def_enterpos", 1}}},
                          {kInstance, {{"map_type", 1}, {"map_isinstance", 1}, {"map_instance_fatigue_0", 10},
                                       {"map_instance_fatigue_1", 20}, {"map_instance_rwd_coin_lv_0", 7},
                                       {"map_instance_rwd_lv_0", 4},
                                       {"map_random_task_rand_id", 12}}},
                          {kOther, {{"map_type", 0}, {"map_def_enterpos", 1}}},
                          {kDirected, {{"map_width", 8192}, {"map_hight", 8192}, {"map_type", 0}, {"map_isinstance", 1},
                                       {"map_instance_director_npc_id", 16}, {"map_flags", 0}}},
                          {kLeagueMap, {{"map_type", 4}, {"map_isinstance", 1}}}},
                         {{kPlain, {SLogicVector(500, 500, 0)}}, {kOther, {SLogicVector(700, 700, 0)}}});
        SSetCfgSubMgrFactory(orvtest::MapPlayerAndItemSubMgr);
        // The instance's south-west corner is an area of type 3.
        ASSERT_EQ(system("mkdir -p settings/map/area"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/map/area/71.txt",
                                       "map_area_type\tmap_area_left\tmap_area_top\tmap_area_width\tmap_area_hight\r\n"
                                       "0\t0\t0\t0\t0\r\n3\t0\t0\t500\t500\r\n"));
        static SMapAreaCfgCreator areas("./settings/map/area/71.txt");  // the manager keeps a pointer to it
        ASSERT_EQ(g_CfgMgr->RegCfg("MArea_71", &areas, 1), 1u);
        // The transfer scroll, of one use, is of the sample's free-transfer category (9).
        // A potion of log level 1, which the sample's item_log_lv_min logs.
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{T(1, 1), 10, "scroll", 0, 0, 1, 0, 9, -1, 0, 0, 1},
                                                       {T(1, 2), 10, "potion", 0, 0, 1, 0, 0, -1, 1}}),
                  1);
        // Casting reads the avatars' figures.
        ASSERT_EQ(system("cp " ORV_SOURCE_DIR "/sample/settings/npc/npcfigures.txt settings/npc/"), 0);
        ASSERT_EQ(SRegWorldNpcCfg(g_CfgMgr, "NpcFigure"), 1);
        // Skill 2 is cast at a point within 300.
        RegTestSkillTables(g_CfgMgr, 4, 0, {}, {{2, {{"skill_attr_style", "3"}, {"skill_attr_cast_radius", "300"}}}});
        // Statuses 5 and 6 stay on the avatar; 7 has a precondition the scripts judge.
        std::string st = "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\tstatus_event_mask\r\n"
                         "0\t0\t0\t0\t0\t0\r\n";
        for (u32 id = 1; id <= 7; ++id)
            st += std::string(id >= 5 ? "-1" : "0") + "\t" + std::to_string(id) + "\t0\t" + (id == 7 ? "1" : "0") +
                  "\t1\t0\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/status.txt", st));
        ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, "NpcStatus"), 1);
        ASSERT_EQ(SStatusStore::Init(), 1u);
        // Ten levels needing 100 each; leaving level 1 teaches skill 3 (skill 5 is not in the table).
        const std::string text = LevelTableText(10, [](int lv, size_t i) -> std::string {
            if (i == SPLC_EXP_LOW) return "100";
            if (lv == 1 && i == SPLC_SKILL0) return "3";
            if (lv == 1 && i == SPLC_SKILL0 + 1) return "5";
            return "0";
        });
        ASSERT_EQ(system("mkdir -p settings/player/playerlv"), 0);
        for (int p = 0; p < 5; ++p)
            ASSERT_TRUE(orvtest::WriteFile("settings/player/playerlv/levelup_" + std::to_string(p) + "_0.txt", text));
        ASSERT_EQ(SGlobalRegPlayerLvCfg(g_CfgMgr), 1);
        ASSERT_TRUE(orvtest::WriteFile("settings/player/fatigue.txt",
                                       "fatigue_attr_refresh_val\tfatigue_attr_refresh_limit\tfatigue_attr_refresh_time\r\n"
                                       "0\t0\t0\r\n20\t100\t6\r\n20\t100\t6\r\n20\t100\t6\r\n"));
        ASSERT_EQ(SRegWorldPlayerCfg(g_CfgMgr, "FatigueCfg"), 1);
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/player/playercfg.ini",
            "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\nplayer_online_buffid=5\r\nplayer_comlvup_event=6\r\n"
            "player_common_lvup_cond_status=7\r\nplayer_exp_userlv_level=1\r\nplayer_open_max_level=10\r\n"
            "playerlog_exp_add_amount=1000000\r\nplayer_team_fatigue_percent_1=100\r\n"
            "player_team_fatigue_percent_2=90\r\nplayer_drop_maxexchange_fatigue=100\r\n"
            "player_instance_choice_time=1000\r\n"));
    }
    void TearDown() override {
        ItemPlayers::TearDown();
        EndTestMapTables();
        SRefreshUnixTimeStamp();
    }
    // A new role on map 70 at (1000, 1000), outside the online-time rules.
    SPlayer* Fresh(u32 id, const std::string& name, u32 slot) {
        shared[slot].ChgCenterShrIData(SPSC_AUTH, 1);
        EXPECT_TRUE(ForgetRoleData(name));
        EXPECT_TRUE(Sql("DELETE FROM role WHERE name = '" + name + "'"));
        return Enter(id, name.c_str(), slot, kPlain, 1000, 1000);
    }
    // The messages of that first byte the client of slot got.
    std::vector<std::string> Msgs(u32 slot, u8 first) {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const auto& s : conns[slot].msgs)
            if (!s.empty() && static_cast<u8>(s[0]) == first) out.push_back(s);
        return out;
    }
    // The game-event row of the role with that code, "" when there is none: "number|value|text".
    std::string LogRow(const SPlayer* p, int event) {
        const std::string q = std::string("SELECT CONCAT(number, '|', value, '|', IFNULL(text, '')) FROM game_log "
                                          "WHERE first_id = '") +
                              p->GetUUIDStr() + "' AND event = " + std::to_string(event) + " ORDER BY id DESC LIMIT 1";
        std::string v;
        for (int i = 0; i < 200 && (v = LogValue(q)).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return v;
    }
};

TEST_F(Steps, EnteringAndLeavingTheGameAreLoggedAndTheOnlineStatusIsGiven) {
    MakeMap(kPlain);
    SPlayer* p = Fresh(401, RoleOfThisTest("Ent"), 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        EXPECT_EQ(p->GetNpc()->GetStatusList()->HasStatus(kOnlineStatus), 1u);
        // The mount refill is a once-per-role step.
        EXPECT_EQ(p->GetTask().GetTaskValBit(1, 22), 1u);
    });
    const std::string uuid = p->GetUUIDStr();
    // The box money, the history, the experience and "level,voucher,energy,center 0" (the login check, which
    // the entry copies from the center's block and may find either way here).
    const std::string entered = LogRow(p, 55);
    EXPECT_TRUE(entered == "0|0|1,0,0,1" || entered == "0|0|1,0,0,0") << entered;
    OnWorld([&] {
        p->GetExpComp().DirectAddExp(40, SPEAR_TASK, 0);
        p->ReqLogout();
    });
    ASSERT_TRUE(PassUntil([&] { return Player(401) == nullptr; }));
    const std::string q = "SELECT CONCAT(number, '|', value, '|', IFNULL(text, '')) FROM game_log WHERE first_id = '" +
                          uuid + "' AND event = 56 ORDER BY id DESC LIMIT 1";
    std::string left;
    for (int i = 0; i < 200 && (left = LogValue(q)).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(left, "40|0|1,0,0");
}

TEST_F(Steps, ALevelUpTeachesTheRowsSkillsGivesItsStatusAndARequestWaitsForTheCondition) {
    MakeMap(kPlain);
    SPlayer* p = Fresh(402, RoleOfThisTest("Lvl"), 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        ASSERT_TRUE(SGetScriptEnv()->EnableGlobalDataModify(1));
        ASSERT_EQ(SGetScriptEnv()->DoString("StatusEnv = StatusEnv or {} "
                                            "function StatusEnv:PreCond(tid, st, launcher, a, b) return allow end"),
                  1u);
        SNpc* npc = p->GetNpc();
        p->GetExpComp().DirectAddExp(150, SPEAR_TASK, 0);
        ASSERT_EQ(p->GetLevel(), 1);
        ASSERT_EQ(SGetScriptEnv()->DoString("allow = 0"), 1u);
        p->ReqLevelUp();
        EXPECT_EQ(p->GetLevel(), 1);
        EXPECT_EQ(p->GetExpComp().GetExp(), 150);
        ASSERT_EQ(SGetScriptEnv()->DoString("allow = 1"), 1u);
        p->ReqLevelUp();
        EXPECT_EQ(p->GetLevel(), 2);
        EXPECT_EQ(p->GetExpComp().GetExp(), 50);
        // Skill 3 is learnt; 5, which the skill table does not have, is not.
        EXPECT_NE(npc->GetSkillList()->FindSkill(3), nullptr);
        EXPECT_EQ(npc->GetSkillList()->FindSkill(5), nullptr);
        EXPECT_EQ(npc->GetStatusList()->HasStatus(kLvUpStatus), 1u);
        // The condition status was made only for the test.
        EXPECT_EQ(npc->GetStatusList()->HasStatus(kLvUpCondStatus), 0u);
    });
}

TEST_F(Steps, AGamingInstanceChargesItsFatigueOnEntryAndItsStatisticsCountKillsAndExchanges) {
    i32 plain = MakeMap(kPlain);
    i32 cave = MakeMap(kInstance, 1, 0);
    ASSERT_GE(plain, 0);
    SPlayer* p = Fresh(403, RoleOfThisTest("Cav"), 0);
    SPlayer* q = Fresh(404, RoleOfThisTest("Tem"), 1);
    ASSERT_TRUE(p && q);
    OnWorld([&] {
        SMap* m = SMapPool::GetMap(cave);
        ASSERT_EQ(m->GetLevel(), 0);
        EXPECT_EQ(m->GetCostFatigue(p), 10);
        EXPECT_EQ(m->GetRwdCoin(), 7);
        EXPECT_EQ(m->GetRandomTaskGroup(), 12);
        EXPECT_EQ(m->GetRwdParam(), 4);
        EXPECT_EQ(m->GetAreaType(SLogicVector(100, 100, 0)), 3);
        EXPECT_EQ(m->GetAreaType(SLogicVector(600, 100, 0)), 0);
        // In a team of two each pays its 90 percent.
        FormTeam(9401, {p, q});
        EXPECT_EQ(m->GetCostFatigue(p), 9);
        EndTeam(9401, {p, q});
        EXPECT_EQ(m->GetCostFatigue(p), 10);

        p->GetFatigue().Load(0, 50, static_cast<u32>(SUnixTimeStamp()), 0);
        p->CMapReady();
        p->ChangeMap(kInstance, 2000, 2000, 0, 0, 0);
        ASSERT_EQ(p->GetMap(), m);
        EXPECT_EQ(p->GetFatigue().GetTotal(), 40);
        EXPECT_EQ(p->GetFatigue().GetDropVal(), 10);
        // Kill experience counts toward the map's total, task experience does not; an exchange of dropped
        // fatigue counts too.
        const i64 e0 = p->GetExpComp().GetExp();
        p->GetExpComp().DirectAddExp(30, SPEAR_KILL, 0);
        EXPECT_EQ(p->GetExpComp().GetExp() - e0, 30);
        p->GetExpComp().DirectAddExp(20, SPEAR_TASK, 0);
        EXPECT_EQ(m->GetProcessCount(1), 30);
        p->GetExpComp().DirectAddExp(5, SPEAR_INSTANCE, 0);
        EXPECT_EQ(m->GetProcessCount(1), 35);
        p->GetFatigue().ModDropVal(-4);
        p->GetFatigue().ModDropVal(3);
        EXPECT_EQ(m->GetProcessCount(2), 4);
        EXPECT_EQ(p->GetFatigue().GetDropVal(), 9);
    });
    // The client was told the lowered total.
    auto seven = Msgs(0, 7);
    ASSERT_FALSE(seven.empty());
    i32 total = 0;
    ASSERT_EQ(seven.back().size(), 5u);
    std::memcpy(&total, seven.back().data() + 1, 4);
    EXPECT_EQ(total, 40);
}

TEST_F(Steps, AStrangerOnATeamsMapHearsTheCountdownAndLeavesAtThirtySeconds) {
    i32 plain = MakeMap(kPlain);
    MakeMap(kOther);
    SPlayer* p = Fresh(405, RoleOfThisTest("Own"), 0);
    ASSERT_NE(p, nullptr);
    const i64 t0 = SUnixTimeStamp();
    auto countdowns = [&] {
        u32 n = 0;
        for (const auto& m : Msgs(0, 0x7C)) n += m.size() > 1 && m[1] == 1;
        return n;
    };
    u32 before = 0;
    OnWorld([&] {
        SMap* m = SMapPool::GetMap(plain);
        // Its revive point lies on map 72, where it goes when sent out.
        p->SetRevivePredefPos(kOther, 1);
        p->ChkMapValid();
        m->SetOwner(2, 77, "");
    });
    before = countdowns();
    for (i64 t = 1; t <= 29; ++t)
        OnWorld([&] {
            SSetUnixTimeStamp(t0 + t);
            p->ChkMapValid();
        });
    // At 27, 24, ..., 3 seconds left.
    EXPECT_EQ(countdowns() - before, 9u);
    OnWorld([&] {
        EXPECT_EQ(p->GetMap()->GetTemplateID(), kPlain);
        SSetUnixTimeStamp(t0 + 30);
        p->ChkMapValid();
        ASSERT_NE(p->GetMap(), nullptr);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), kOther);
    });
    // A member of the owning team stays.
    OnWorld([&] {
        SMap* m = SMapPool::GetMap(plain);
        p->CMapReady();
        p->ChangeMap(kPlain, 1000, 1000, 0, 0, 0);
        ASSERT_EQ(p->GetMap(), m);
        p->SetTeamId(77);
        SSetUnixTimeStamp(t0 + 100);
        p->ChkMapValid();
        EXPECT_EQ(p->GetMap(), m);
        p->SetTeamId(0);
    });
}

TEST_F(Steps, AFreeTransferIsPaidWithTheTransferItemAndTheLeagueMapNeedsALeagueLand) {
    MakeMap(kPlain);
    MakeMap(kOther);
    SPlayer* p = Fresh(406, RoleOfThisTest("Frt"), 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        p->CMapReady();
        p->ReqFreeTrans(2, static_cast<i32>(kOther), 1);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), kPlain);
        ASSERT_EQ(p->TaskAddItem(1, 1, 0, 0, 1, 0, 1, 0), 1u);
        // A revive point the destination lacks moves no one and keeps the scroll.
        p->ReqFreeTrans(2, static_cast<i32>(kOther), 9);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), kPlain);
        EXPECT_EQ(p->CountItemInBox(1, 1, 0, 0), 1);
        p->ReqFreeTrans(2, static_cast<i32>(kOther), 1);
        ASSERT_NE(p->GetMap(), nullptr);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), kOther);
        EXPECT_EQ(p->GetNpc()->GetX(), 700);
        // The move spent the scroll: the next one is refused.
        EXPECT_EQ(p->CountItemInBox(1, 1, 0, 0), 0);
        p->CMapReady();
        p->ReqFreeTrans(2, static_cast<i32>(kPlain), 1);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), kOther);
        // Without a league the league map is refused by either way.
        p->CMapReady();
        p->ReqFreeTrans(2, static_cast<i32>(kLeagueMap), 1);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), kOther);
        p->GetIBProvider().EnableVCardFunc(0x21, 1);
        ForgetSysMsgs(p);
        p->ReqTrans(kLeagueMap);
        EXPECT_EQ(LastSocietyMsg(p), 45);
        ASSERT_EQ(p->TaskAddItem(1, 2, 0, 0, 1, 0, 1, 0), 1u);
    });
    // Only the potion's gain is logged (reason 37): the scroll's log level is below the configured one.
    auto rows = [&](int detail) {
        return LogValue(std::string("SELECT COUNT(*) FROM game_log WHERE event = 37 AND first_id = '") + p->GetUUIDStr() +
                        "' AND text = '1," + std::to_string(detail) + ",0,0'");
    };
    for (int i = 0; i < 200 && rows(2) != "1"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(rows(2), "1");
    EXPECT_EQ(rows(1), "0");
    // The one paid transfer showed effect 20.
    u32 shown = 0;
    for (const auto& m : Msgs(0, 0x42)) shown += m.size() == 11 && m[5] == 20 && m[6] == 0;
    EXPECT_EQ(shown, 1u);
}

TEST_F(Steps, TheAutomaticCastTriesTheSkillListAndLeavingTheMapStopsItAndAPrayer) {
    MakeMap(kPlain);
    MakeMap(kOther);
    SPlayer* p = Fresh(407, RoleOfThisTest("Aut"), 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        p->CMapReady();
        SWPlayerAutoAction& a = p->GetAutoAction();
        // A forced cast of a skill the avatar does not own fails at once.
        a.ForceAutoCast(4, 0, 0, 0);
        ASSERT_EQ(a.GetMode(), 1u);
        a.Active();
        EXPECT_EQ(a.GetForceCast().skill, 0u);
        EXPECT_EQ(a.GetDelay(), 0);
        // A continuous cast whose target is no live actor waits for one.
        a.ContiAutoCast(1, -1, 999999, 0);
        a.Active();
        EXPECT_EQ(a.GetContiCast().skill, 1u);
        // A forced cast at a point within reach is cast at once and is done with; the next try waits four ticks.
        SNpc* npc = p->GetNpc();
        ASSERT_EQ(npc->GetSkillList()->AddSkill(2, skill_status_usable), 1u);
        while (a.GetDelay() > 0) a.Active();
        a.ForceAutoCast(2, npc->GetX() + 100, npc->GetY(), 0);
        a.Active();
        EXPECT_EQ(npc->IsCasting(), 1u);
        EXPECT_EQ(a.GetForceCast().skill, 0u);
        EXPECT_EQ(a.GetDelay(), 4);
        p->CMapReady();
        p->ChangeMap(kOther, 700, 700, 0, 0, 0);
        ASSERT_EQ(p->GetMap()->GetTemplateID(), kOther);
        EXPECT_EQ(a.GetMode(), 0u);
        EXPECT_EQ(a.GetContiCast().skill, 0u);
        EXPECT_EQ(p->GetAutoCastFlags(), 0u);
        // Leaving a map ends a prayer too.
        p->ChgCanPray(1);
        p->GetPrayer().BeginSinglePray();
        ASSERT_EQ(p->GetPrayer().GetPrayState(), 1u);
        p->CMapReady();
        p->ChangeMap(kPlain, 1000, 1000, 0, 0, 0);
        ASSERT_EQ(p->GetMap()->GetTemplateID(), kPlain);
        EXPECT_EQ(p->GetPrayer().GetPrayState(), 0u);
    });
}

TEST_F(Steps, AVipCardOpensTheAcceptanceWindowOfADirectTaskAndRaisesTheInstanceShare) {
    MakeMap(kPlain);
    SPlayer* p = Fresh(409, RoleOfThisTest("Vip"), 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        // Task 2 of the sample's table is of acceptance kind 3, task 1 is not.
        SPlayerIBProvider& vip = p->GetIBProvider();
        vip.ReqDirectRcv(2);
        EXPECT_EQ(p->GetSvrUIState().GetCurUIType(), SPSUI_NONE);
        vip.EnableVCardFunc(SVCF_DIRECTRCV, 1);
        vip.ReqDirectRcv(1);
        EXPECT_EQ(p->GetSvrUIState().GetCurUIType(), SPSUI_NONE);
        vip.ReqDirectRcv(2);
        EXPECT_EQ(p->GetSvrUIState().GetCurUIType(), SPSUI_TASKRECV);
        vip.ModInstExpP(15);
        vip.ModInstExpP(5);
        EXPECT_EQ(p->GetInstanceAgent().GetExpPercent(), 20);
        // Gift 1 names no item.
        EXPECT_EQ(vip.GetVipGift(1), nullptr);
    });
}

TEST_F(Steps, ABattleResultStoredWhileAwayWaitsWhileThePlayerEntersOnABattleMap) {
    const i32 m = MakeMap(kPlain);
    const std::string name = RoleOfThisTest("Bat");
    SPlayer* p = Fresh(410, name, 0);
    ASSERT_NE(p, nullptr);
    const std::string uuid = p->GetUUIDStr();
    OnWorld([&] { p->ReqLogout(); });
    ASSERT_TRUE(PassUntil([&] { return Player(410) == nullptr; }));
    ASSERT_TRUE(Sql("INSERT INTO lost_battle_result (uuid, map_id, result) VALUES ('" + uuid + "', 0, 16)"));
    OnWorld([&] { SMapPool::GetMap(m)->FormatForBattle(0, 0); });
    p = Enter(410, name.c_str(), 0, kPlain, 1000, 1000);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(PassUntilDbIdle());
    OnWorld([&] { EXPECT_EQ(p->GetBattleMan().GetScore(0), 0); });
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM lost_battle_result WHERE uuid = '" + uuid + "'"), "1");
    ASSERT_TRUE(Sql("DELETE FROM lost_battle_result WHERE uuid = '" + uuid + "'"));
}

TEST_F(Steps, TheDirectorHearsTheSceneMovieEndAndAPlayerLeave) {
    i32 plain = MakeMap(kPlain);
    SPlayer* p = Fresh(408, RoleOfThisTest("Dir"), 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        const i32 idx = SMapPool::OpenMap(kDirected, 0, 0);
        ASSERT_GE(idx, 0);
        SMap* m = SMapPool::GetMap(idx);
        m->InitDirector();
        ASSERT_NE(m->GetDirector(), nullptr);
        m->ChgDirectorAI(5);
        ASSERT_TRUE(SGetScriptEnv()->EnableGlobalDataModify(1));
        ASSERT_EQ(SGetScriptEnv()->DoString("heard = '' rawset(_G, 'NpcAi', {"
                                            "OnPlayerLeave = function(t, n, q) heard = heard .. 'left ' .. q:GetName() .. ' ' end, "
                                            "OnMapMovieStoped = function(t, n) heard = heard .. 'stopped ' end})"),
                  1u);
        SMapPool::GetMap(plain)->RemovePlayer(p);
        ASSERT_EQ(m->AddPlayer(p, SLogicVector(1000, 1000, 0)), 1u);
        m->PlaySceneMovie(3);
        m->StopSceneMovie();
        m->RemovePlayer(p);
        EXPECT_EQ(SGetScriptEnv()->DoString(("assert(heard == 'stopped left " + std::string(p->GetName()) + " ')").c_str()),
                  1u);
        SMapPool::DestroyMap(idx);
    });
}

}  // namespace
