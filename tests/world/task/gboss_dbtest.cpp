// The global boss and the duel maps with a real center and two worlds: the center sizes the pool from the
// participants' levels, opens boss maps of the template's capacity and sends each participant in with its
// entry position; the worlds' hits share one pool; the event ends by the center's tick. Duels move both
// players onto a new duel map.
#include <lua.hpp>

#include <atomic>
#include <thread>

#include "center/society/center_society_modules.h"
#include "center/task/center_task_modules.h"
#include "center/task/centerglobal_boss.h"
#include "script/scriptenv.h"
#include "tests/world/player/two_worlds_fixture.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/task/centerglobal_boss.h"
#include "world/task/task_modules.h"

namespace {

using namespace wptest;

// The time the boss sees once BeforeCfgLoad has handed Now to it. Atomic because the tests move it
// from their own thread while other threads may be reading it.
std::atomic<u32> g_now{3000000};
u32 Now() { return g_now.load(); }

// Both ids appear again as plain text: 41 in the gboss_map_id line of the config and in the entry
// records the tests search, 42 in the expected duel moves. Change them together.
constexpr u32 kBossMap = 41;
constexpr u32 kDuelMap = 42;

class CenterActivities : public TwoWorlds {
protected:
    // The map template every duel is fought on.
    virtual u32 BattleMap() const { return kDuelMap; }
    // Writes the config and scripts and registers the map tables before the config loads. It also
    // hooks the module factory and the clock, which TearDown has to undo.
    void BeforeCfgLoad() override {
        // map_ef_playercount is the capacity that splits the participants: with 3 a map, seven
        // sign-ups need three instances, filled 3, 3 and 1.
        const std::map<std::string, i32> boss = {{"map_width", 20000}, {"map_hight", 20000}, {"map_isinstance", 1},
                                                 {"map_ef_playercount", 3}, {"map_ef_recycletime", -1}};
        const std::map<std::string, i32> duel = {{"map_width", 20000}, {"map_hight", 20000}, {"map_isinstance", 1},
                                                 {"map_ef_playercount", 2}, {"map_ef_recycletime", -1}};
        RegTestMapTables(g_CfgMgr, {{kBossMap, boss}, {kDuelMap, duel}},
                         {{kDuelMap, {SLogicVector(1000, 1000, 0), SLogicVector(1200, 1200, 0)}}});
        // Asks for the real task module in the task and fight slots and answers null for the
        // others. The hook is a global, so it stays set until TearDown clears it.
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_TASK || slot == SWM_FIGHT ? SMakeWorldTaskWorldModule(slot) : nullptr;
        };
        ASSERT_EQ(system("mkdir -p scripts/task"), 0);
        // PlyEnter appends one record per entry in the form player:map:instance:position, closed
        // by a semicolon, for example 900:41:5:100; with 5 as the instance. The boss test counts
        // the semicolons and parses the fields, so the format is shared with it.
        ASSERT_TRUE(orvtest::WriteFile("scripts/task/preload_s.lua",
                                       "TaskEnv = TaskEnv or {}\nfunction TaskEnv:Refresh() end\nbossEntered = ''\n"
                                       "TaskEnv[2018] = {}\nTaskEnv[2018].PlyEnter = function(self, m, i, p)\n"
                                       "  bossEntered = bossEntered .. Me:GetID() .. ':' .. m .. ':' .. i .. ':' .. p .. ';'\n"
                                       "end\n"));
        std::string cfg = "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n[SPlayerGBoss]\r\n";
        // Life per participant by level band: band 0 adds 10, band 1 adds 20, up to 60 for band 5.
        for (int b = 0; b < 6; ++b) cfg += "gboss_life_p_" + std::to_string(b) + "=" + std::to_string(10 * (b + 1)) + "\r\n";
        cfg += "gboss_map_id=41\r\n";
        // The entry positions 100 to 104 are distinct numbers, so a record shows which of the five
        // a participant was given.
        for (int k = 0; k < 5; ++k) cfg += "gboss_enterpos_" + std::to_string(k) + "=" + std::to_string(100 + k) + "\r\n";
        cfg += "gboss_totaltime=600\r\n[SPlayerBattleAttr]\r\n";
        // All three map entries hold the same id, so it does not matter which one a duel uses.
        // BattleMap() is virtual, which lets a derived fixture change the map here.
        for (int k = 0; k < 3; ++k) cfg += "player_battle_map_id_" + std::to_string(k) + "=" + std::to_string(BattleMap()) + "\r\n";
        cfg += "player_battle_lv=1\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini", cfg));
        // The center's task module does not start without its task scripts.
        ASSERT_EQ(system("mkdir -p scripts/task"), 0);
        ASSERT_TRUE(orvtest::WriteFile("scripts/task/preload_center.lua", "TaskEnv = TaskEnv or {}\n"));
        SGBoss::SetClock(Now);
    }
    // The base builds the core first and the factory is set afterwards, so this factory is the one
    // in place when the core is handed back.
    IRunnerCore* CenterCore() override {
        IRunnerCore* core = TwoWorlds::CenterCore();
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
            if (slot == SCM_MAP) return SMakeCenterMapCenterModule(slot);
            if (slot == SCM_CHAT || slot == SCM_GLOBALTASK) return SMakeCenterSocietyCenterModule(slot);
            if (slot == SCM_FIGHT || slot == SCM_VERIFY) return SMakeCenterTaskCenterModule(slot);
            return slot == SCM_PLAYER || slot == SCM_PLAYERTRANSPORT ? SMakeCenterLoginCenterModule(slot) : nullptr;
        });
        return core;
    }
    void SetUp() override {
        TwoWorlds::SetUp();
        // A failed ASSERT in the base leaves only the base's function, so without this check the
        // code below would run on a half-built setup.
        if (HasFatalFailure()) return;
        UseCenterMaps();
        OnCenter([&] {
            for (u32 slot : {SCM_CHAT, SCM_FIGHT, SCM_VERIFY, SCM_GLOBALTASK})
                ASSERT_TRUE(cc->GetModuleMgr().GetModule(slot)->Init()) << slot;
        });
    }
    // The boss is reached through a global getter and outlives the test, so its event is ended
    // while the cores still exist. The map tables, module hook and clock go after the cores are
    // down.
    void TearDown() override {
        SGetGBoss()->End();
        TwoWorlds::TearDown();
        EndTestMapTables();
        g_ExtraWorldModule = nullptr;
        SGBoss::SetClock(nullptr);
    }
    // A role of that level logged in through the center on connection slot `slot`.
    SCPlayer* Login(u32 id, const char* name, u32 slot, i32 level) {
        // Returns null when the center takes no such player; the callers assert on the result.
        SCPlayer* cp = AddThroughCenter(id, name, slot, level);
        if (!cp) return nullptr;
        // Waits until the role is in game in one of the two worlds, is not changing worlds and has
        // its level in the shared data. The boss tests need that level in place before they sign
        // the player up.
        EXPECT_TRUE(ExchangeUntil([&] {
            SPlayer* p = Where(id);
            return p && p->GetState() == SPS_INGAME && cp->IsTransing() == 0 &&
                   cp->GetShrData().GetWorldShrIData(SPSW_LEVEL) == level;
        }));
        return cp;
    }
    SPlayer* Where(u32 id) {
        SPlayer* p = Player(id);
        return p ? p : InWorld2(id);
    }
    // Each world has its own script state, so the text is read from both, each read run through
    // its own world's call. World 1's records come first in the result, whatever the order in
    // time.
    std::string Entered() {
        std::string all;
        auto read = [&] {
            lua_State* L = SGetScriptEnv()->GetState();
            lua_getglobal(L, "bossEntered");
            // A missing global gives null here and adds nothing to the text.
            if (const char* s = lua_tostring(L, -1)) all += s;
            lua_pop(L, 1);
        };
        OnWorld(read);
        OnWorld2(read);
        return all;
    }
    std::string Moved() {
        std::string all;
        auto read = [&] {
            lua_State* L = SGetScriptEnv()->GetState();
            lua_getglobal(L, "moved");
            if (const char* s = lua_tostring(L, -1)) all += s;
            lua_pop(L, 1);
        };
        OnWorld(read);
        OnWorld2(read);
        return all;
    }
    size_t Instances(u32 map) {
        size_t n = 0;
        // A map without any instance register leaves the count at 0, the same answer as an empty
        // register.
        OnCenter([&] {
            if (auto* regs = CMaps()->FindInstRegs(map)) n = regs->size();
        });
        return n;
    }
    template <class M>
    M* Center(u32 slot) {
        // The cast is unchecked: M has to be the class that the factory in CenterCore builds for
        // that slot.
        return static_cast<M*>(cc->GetModuleMgr().GetModule(slot));
    }
};

TEST_F(CenterActivities, SevenSignUpsFillThreeBossMapsAndTheLastHitsOfTwoWorldsKillOnce) {
    const i32 levels[7] = {10, 20, 25, 30, 35, 40, 50};
    SCPlayer* cps[7] = {};
    for (u32 i = 0; i < 7; ++i) {
        const std::string name = "Boss" + std::to_string(i);
        // Id, connection slot and sign-up order all follow i, so participant index i is player 900
        // + i in every check below.
        cps[i] = Login(900 + i, name.c_str(), i, levels[i]);
        ASSERT_NE(cps[i], nullptr);
    }
    SGBoss* boss = SGetGBoss();
    OnCenter([&] {
        // The order matters: Prestart opens the sign-up, the pushes add the participants, and the
        // start turns them into a life pool and maps.
        boss->Prestart();
        for (SCPlayer* cp : cps) SGBossPushStartParam(boss, cp);
        SGBossStart(boss);
    });
    // Bands 0, 1, 2, 3, 4, 5, 5.
    EXPECT_EQ(boss->GetLifeUpLimit(), 10 + 20 + 30 + 40 + 50 + 60 + 60);
    EXPECT_EQ(boss->GetCurLife(), 270);
    EXPECT_EQ(Instances(kBossMap), 3u);
    // Each player's shared data carries its index among the participants.
    for (u32 i = 0; i < 7; ++i) EXPECT_EQ(cps[i]->GetShrData().GetCenterShrIData(SPSC_GBOSS_PARAM), static_cast<i32>(i));
    std::string entered;
    ASSERT_TRUE(ExchangeUntil([&] {
        entered = Entered();
        return std::count(entered.begin(), entered.end(), ';') == 7;
    }))
        << entered;
    // Participants 0-2, 3-5 and 6 share an instance each; positions run 0..4 and start again.
    u32 inst[7] = {};
    for (u32 i = 0; i < 7; ++i) {
        const std::string head = std::to_string(900 + i) + ":41:";
        const size_t at = entered.find(head);
        ASSERT_NE(at, std::string::npos) << entered;
        u32 id = 0, pos = 0;
        // The text after the head reads instance:position, and the scan stops at the semicolon.
        // Both numbers must be found.
        ASSERT_EQ(std::sscanf(entered.c_str() + at + head.size(), "%u:%u", &id, &pos), 2);
        inst[i] = id;
        // Five positions for seven participants: indexes 5 and 6 get 100 and 101 again.
        EXPECT_EQ(pos, 100 + i % 5) << i;
    }
    EXPECT_EQ(inst[0], inst[2]);
    EXPECT_EQ(inst[3], inst[5]);
    EXPECT_NE(inst[0], inst[3]);
    EXPECT_NE(inst[6], inst[3]);
    EXPECT_NE(inst[6], inst[0]);

    // One player of each world deals the last 70 at the same moment.
    SPlayer* one = Player(900);
    SPlayer* two = InWorld2(901);
    ASSERT_TRUE(one && two);
    u32 w1 = 0, w2 = 0;
    // 270 - 200 leaves 70, so this hit returns 0 for no kill.
    OnWorld([&] { EXPECT_EQ(SGBossModLife(boss, one->GetNpc(), -200), 0u); });
    // Two hits of 50 against 70: whichever comes first leaves 20 and the other one kills. Exactly
    // one call may return 1, in either order.
    std::thread a([&] { OnWorld([&] { w1 = SGBossModLife(boss, one->GetNpc(), -50); }); });
    std::thread b([&] { OnWorld2([&] { w2 = SGBossModLife(boss, two->GetNpc(), -50); }); });
    a.join();
    b.join();
    EXPECT_EQ(w1 + w2, 1u);
    EXPECT_EQ(boss->GetCurLife(), 0);
    EXPECT_EQ(boss->GetKiller(), w1 ? 0 : 1);
    // 200 + 50: the last hit counts with its full 50 even when only 20 life was left.
    EXPECT_EQ(boss->GetRuntimeDmg(0), 250);
    // The dead boss ends at the next tick with a final ranking.
    OnCenter([&] { SGBossActiveCenter(boss); });
    EXPECT_EQ(boss->GetState(), SGBoss::Ending);
    EXPECT_EQ(boss->GetRuntimeRank(0), 0);
    EXPECT_EQ(boss->GetRuntimeRank(1), 1);
}

TEST_F(CenterActivities, AnEventWithoutSignUpsEndsAtTheNextTickAndGoesIdleWithTheBanner) {
    // A player online sees the end banner as a banner record (kind 7) of its row.
    ASSERT_TRUE(Login(930, "BannerSeer", 0, 10));
    auto banners = [&] {
        u32 n = 0;
        for (const std::string& m : ChatRecs(0)) {
            u32 row = 0;
            // A record needs 6 bytes: the kind at byte 1 and the row number in bytes 2 to 5,
            // copied out because it may lie unaligned. The comma keeps the count under the same
            // condition as the copy.
            if (m.size() >= 6 && m[1] == 7) std::memcpy(&row, m.data() + 2, 4), n += row == 2922;
        }
        return n;
    };
    SGBoss* boss = SGetGBoss();
    auto* tasks = Center<SCenterGlobalTaskMgr>(SCM_GLOBALTASK);
    OnCenter([&] {
        boss->Prestart();
        SGBossStart(boss);
        EXPECT_EQ(boss->GetLifeUpLimit(), 0);
        // With nobody signed up the pool is 0, so the first routine already finds the boss dead
        // and ends the event.
        tasks->Routine();
        EXPECT_EQ(boss->GetState(), SGBoss::Ending);
    });
    EXPECT_EQ(Instances(kBossMap), 0u);
    // The ending state lasts through second 90 and is left at second 91, and the banner goes out
    // with that change, not before.
    g_now += 90;
    OnCenter([&] { tasks->Routine(); });
    EXPECT_EQ(boss->GetState(), SGBoss::Ending);
    Exchange();
    EXPECT_EQ(banners(), 0u);
    g_now += 1;
    OnCenter([&] { tasks->Routine(); });
    EXPECT_EQ(boss->GetState(), SGBoss::Idle);
    EXPECT_TRUE(ExchangeUntil([&] { return banners() == 1; }));
}

TEST_F(CenterActivities, ARunningEventEndsOnTimeOutWithTheBossAlive) {
    SGBoss* boss = SGetGBoss();
    OnCenter([&] {
        boss->Prestart();
        // A participant of level 20 is in band 1 and brings 20 life. No player is online behind
        // it; the pool needs just the level.
        boss->AddParticipant("x", 0, 20, 0);
        SGBossStart(boss);
        EXPECT_EQ(boss->GetCurLife(), 20);
        SGBossActiveCenter(boss);
        EXPECT_EQ(boss->GetState(), SGBoss::Running);
        EXPECT_EQ(boss->GetLeftTime(), 600);
    });
    // At exactly gboss_totaltime seconds the event still runs. It takes one second more to end it.
    g_now += 600;
    OnCenter([&] {
        SGBossActiveCenter(boss);
        EXPECT_EQ(boss->GetState(), SGBoss::Running);
    });
    g_now += 1;
    OnCenter([&] {
        SGBossActiveCenter(boss);
        EXPECT_EQ(boss->GetState(), SGBoss::Ending);
        EXPECT_EQ(boss->GetCurLife(), 20);
    });
}

TEST_F(CenterActivities, AnAcceptedDuelSendsBothPlayersToRevivePointOneOfANewDuelMap) {
    ASSERT_NE(Login(950, "Duel1", 0, 20), nullptr);
    ASSERT_NE(Login(951, "Duel2", 1, 20), nullptr);
    // The players' moves are noted instead of made: the map change itself is the player's own business.
    auto note = [&] {
        ASSERT_TRUE(SGetScriptEnv()->EnableGlobalDataModify(1));
        // Replaces the method in the metatable the player objects use. The lookup tries both ids
        // because each world holds one of the two players; a world with neither would fail in
        // getmetatable and so fail the assertion.
        ASSERT_TRUE(SGetScriptEnv()->DoString(
            "moved = ''\nlocal p = PlayerSet:FindPlayer(950) or PlayerSet:FindPlayer(951)\n"
            "getmetatable(p).ChangeMapToPos = function(self, m, r, i) moved = moved .. self:GetID() .. ':' .. m .. "
            "':' .. r .. ':' .. i .. ';' end\n"));
    };
    OnWorld(note);
    OnWorld2(note);
    OnCenter([&] {
        Center<SCenterFightMgr>(SCM_FIGHT)->RspToFightMap(950, 951);
        Center<SCenterFightMgr>(SCM_FIGHT)->RspToFightMap(950, 9999);  // one side gone: nothing
    });
    EXPECT_EQ(Instances(kDuelMap), 1u);
    u32 instance = 0;
    OnCenter([&] {
        // One instance exists at this point, so the first key of the register is the new map's id.
        if (auto* regs = CMaps()->FindInstRegs(kDuelMap)) instance = regs->begin()->first;
    });
    // Each player's world runs the move for that player: both texts name the duel map's revive point 1 on
    // the new instance.
    std::string moved;
    ASSERT_TRUE(ExchangeUntil([&] {
        moved = Moved();
        return std::count(moved.begin(), moved.end(), ';') == 2;
    })) << moved;
    const std::string tail = ":42:1:" + std::to_string(instance) + ";";
    EXPECT_NE(moved.find("950" + tail), std::string::npos) << moved;
    EXPECT_NE(moved.find("951" + tail), std::string::npos) << moved;
}

// The duel maps name a template no table holds, so no instance can be made.
class CenterActivitiesNoDuelMap : public CenterActivities {
protected:
    // Read by BeforeCfgLoad when it writes the three battle map entries, so the center is
    // configured with map 43, for which no table is registered.
    u32 BattleMap() const override { return 43; }
};

TEST_F(CenterActivitiesNoDuelMap, ADuelWhoseMapCannotBeMadeMovesNobody) {
    ASSERT_NE(Login(952, "Duel3", 0, 20), nullptr);
    ASSERT_NE(Login(953, "Duel4", 1, 20), nullptr);
    auto note = [&] {
        ASSERT_TRUE(SGetScriptEnv()->EnableGlobalDataModify(1));
        ASSERT_TRUE(SGetScriptEnv()->DoString(
            "moved = ''\nlocal p = PlayerSet:FindPlayer(952) or PlayerSet:FindPlayer(953)\n"
            "getmetatable(p).ChangeMapToPos = function(self, m, r, i) moved = moved .. self:GetID() .. ';' end\n"));
    };
    OnWorld(note);
    OnWorld2(note);
    OnCenter([&] { Center<SCenterFightMgr>(SCM_FIGHT)->RspToFightMap(952, 953); });
    EXPECT_EQ(Instances(43), 0u);
    // Nothing can be waited for when no move is expected, so twenty exchanges give a stray one
    // time to arrive.
    for (int i = 0; i < 20; ++i) Exchange();
    EXPECT_EQ(Moved(), "");
}

TEST_F(CenterActivities, TheVerificationIntervalStartsAtTwo) {
    auto* v = Center<SCenterVerifyMgr>(SCM_VERIFY);
    EXPECT_EQ(v->GetIntervalTimes(), 2u);
    OnCenter([&] { v->ModIntervalTimes(5); });
    EXPECT_EQ(v->GetIntervalTimes(), 5u);
}

}  // namespace
