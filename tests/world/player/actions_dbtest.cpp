// What a player does with its hands: talking to an NPC through the sample dialogue scripts, delayed actions
// and their bar, the server-side UI state, death and revive.
#include <string>
#include <thread>

#include "core/server_interface_imp.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcstatus.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill.h"
#include "world/combat/skill_cfgs.h"
#include "tests/support/item_support.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item.h"
#include "world/player/player_cfgs.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_store.h"
#include "world/player/wplayer_autoaction.h"
#include "world/player/wplayer_dialogue.h"

namespace {

using namespace wptest;

std::string U32(u32 v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}
std::string Z(const char* s) { return std::string(s) + '\0'; }

class PlayerActs : public WorldPlayers {
protected:
    void SetUp() override {
        WorldPlayers::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(system(("mkdir -p scripts && cp -r '" + std::string(ORV_SOURCE_DIR) +
                          "/sample/scripts/dialogue' scripts/")
                             .c_str()),
                  0);
        ASSERT_TRUE(orvtest::WriteFile("scripts/dialogue/3_s.lua",
                                       "DiagEnv.Reg(3, {Open = function(p, key) return 1, {'a', 'b', 7, 'c'} end})\n"));
        ASSERT_TRUE(orvtest::WriteFile("scripts/dialogue/5_s.lua", "loaded5 = true\n"));
        u32 loaded = 0;
        OnWorld([&] {
            IScriptEnv* env = SGetScriptEnv();
            env->EnableGlobalDataModify(1);
            env->DoString("deaths = 0 revives = 0 answers = ''\n"
                          "function PlayerEvent.OnDeath(p) deaths = deaths + 1 end\n"
                          "function PlayerEvent.OnRevive(p) revives = revives + 1 end\n"
                          "NpcEnv = NpcEnv or {}\n"
                          "function NpcEnv.DefDialgChk(npc, player) return 1 end\n"
                          "function NpcEnv.DefDialgFunc(npc, player) player:GetSvrUIState():OpenDialogue(1) end\n");
            SWorldDialogueMgr mgr;
            loaded = mgr.ReloadScripts();
            env->EnableGlobalDataModify(0);
        });
        ASSERT_EQ(loaded, 1u);
        // Alice enters at (1000, 1000) of a map of template 7; the NPC stands 100 units east of her.
        OnWorld([&] { map = SMapPool::GetMap(SGetMapSet()->CreateMap(7, 0, 40000, 40000, 0)); });
        ASSERT_NE(map, nullptr);
        EnsureRole("Alice");
        std::string why;
        ASSERT_TRUE(Sql("UPDATE role SET map_id = 7, pos_x = 1000, pos_y = 1000, pos_z = 0, instance_id = 0 "
                        "WHERE name = 'Alice'",
                        &why))
            << why;
        Handoff(7, "Alice", &conns[0], &shared[0]);
        Pass();
        p = Player(7);
        ASSERT_NE(p, nullptr);
        OnWorld([&] {
            avatar = p->GetNpc();
            i32 n = SNpcStore::Create(1, -1);
            npc = SNpcStore::GetNpc(n);
            EXPECT_EQ(SGetNpcSet()->Add(n, map->GetIndex(), SLogicVector(1100, 1000, 0)), 1u);
            npc->SetType(npc_type_dialoger);
            npc->SetDialgTime(600);
        });
        ASSERT_NE(avatar, nullptr);
        ASSERT_EQ(avatar->GetMap(), map);
        ASSERT_EQ(avatar->GetX(), 1000);
        ASSERT_NE(npc, nullptr);
        FlushClients();
        Clear();
    }
    void BeforeCfgLoad() override {
        RegTestMapTables(g_CfgMgr, {}, {{7, {SLogicVector(300, 400, 0)}}});
        ASSERT_EQ(system("mkdir -p settings/skill"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/status.txt", StatusTable()));
        ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, "NpcStatus"), 1);
        // Runs read the avatars' figures for their speeds.
        ASSERT_EQ(system("cp " ORV_SOURCE_DIR "/sample/settings/npc/npcfigures.txt settings/npc/"), 0);
        ASSERT_EQ(SRegWorldNpcCfg(g_CfgMgr, "NpcFigure"), 1);
        ASSERT_EQ(SStatusStore::Init(), 1u);
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        EndTestMapTables();
    }
    // Three plain status templates (ids 1 to 3), each in a group of its own.
    virtual std::string StatusTable() const {
        return "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\r\n"
               "0\t0\t0\t0\t0\r\n10000\t1\t0\t0\t1\r\n10000\t2\t0\t0\t1\r\n"
               "10000\t3\t0\t0\t1\r\n";
    }
    void Clear() {
        std::lock_guard<std::mutex> g(conns[0].mu);
        conns[0].msgs.clear();
    }
    // The client's messages so far, in order.
    std::vector<std::string> Msgs() {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[0].mu);
        return conns[0].msgs;
    }
    // Position of the first message beginning with head, -1 when none.
    int Index(const std::string& head) {
        std::vector<std::string> m = Msgs();
        for (size_t i = 0; i < m.size(); ++i)
            if (m[i].compare(0, head.size(), head) == 0) return static_cast<int>(i);
        return -1;
    }
    // The client's messages of that first byte.
    std::vector<std::string> Of(u8 first) {
        std::vector<std::string> out;
        for (const auto& m : Msgs())
            if (!m.empty() && static_cast<u8>(m[0]) == first) out.push_back(m);
        return out;
    }
    int Count(const std::string& head) {
        int n = 0;
        for (const auto& s : Msgs()) n += s.compare(0, head.size(), head) == 0;
        return n;
    }
    std::string First(const std::string& head) {
        int i = Index(head);
        return i < 0 ? std::string() : Msgs()[static_cast<size_t>(i)];
    }
    i32 Global(const char* name) {
        i32 v = -1;
        OnWorld([&] {
            IScriptEnv* env = SGetScriptEnv();
            i32 top = env->GetTopIdx();
            if (env->GetGlobal(name, 0, nullptr)) env->ToVal(-1, v);
            env->SetTopIdx(top);
        });
        return v;
    }
    void MoveTo(i32 x, i32 y, i32 z) {
        OnWorld([&] {
            EXPECT_EQ(avatar->TransTo(SLogicVector(x, y, z), 0, 1), 1u);
            p->OnMove();
        });
    }
    SWPlayerSvrUIState& Ui() { return p->GetSvrUIState(); }
    SWPlayerActionDelayer& Delayer() { return p->GetActionDelayer(); }

    SMap* map = nullptr;
    SPlayer* p = nullptr;
    SNpc* avatar = nullptr;
    SNpc* npc = nullptr;
};

const std::string kOpen = B({125, 3});

TEST_F(PlayerActs, TalkingToAnNpcShowsTheBarThenTheScriptsOptionsAndWalkingAwayDropsTheNpc) {
    u32 id = npc->GetID();
    OnWorld([&] {
        // A busy avatar is refused.
        avatar->FlyToWithSpeed(SLogicVector(1000, 1500, 0), 10);
        ASSERT_EQ(avatar->IsActionBusy(), 1u);
        p->DialogTo(id);
        avatar->ForceStand();
        p->DialogTo(id);
    });
    // The dialogue-opened message, then the bar of the NPC's dialogue time; the dialogue waits for the bar.
    int opened = Index(B({22}) + U32(id));
    int bar = Index(B({14, 0}) + U32(600) + B({2}));
    ASSERT_GE(opened, 0);
    EXPECT_GT(bar, opened);
    EXPECT_EQ(Index(kOpen), -1);
    EXPECT_EQ(Count(B({22}) + U32(id)), 1) << "only the free avatar's request opened";

    ASSERT_TRUE(PassUntil([&] { return Index(kOpen) >= 0; }));
    EXPECT_GT(Index(kOpen), bar);
    EXPECT_EQ(First(kOpen), kOpen + U32(1) + U32(id) + Z("") + Z("Show me your wares") + Z("I have mail to read") +
                                Z("Tell me about the town") + Z("Any work for me?") +
                                Z("Show me the auction house") + Z("I would found a league"));
    OnWorld([&] {
        EXPECT_EQ(p->GetDialoguer().GetCurDialogueNpc(), npc);
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_DIALOGUE);
    });
    EXPECT_EQ(npc->GetDialgueRef(), 1);

    // Exactly 512 units from where the NPC stood keeps it; one more drops it.
    MoveTo(1100 + 512, 1000, 0);
    OnWorld([&] { EXPECT_EQ(p->GetDialoguer().GetCurDialogueNpc(), npc); });
    MoveTo(1100 + 513, 1000, 0);
    OnWorld([&] { EXPECT_EQ(p->GetDialoguer().GetCurDialogueNpc(), nullptr); });
    EXPECT_EQ(npc->GetDialgueRef(), 0);
}

// A running avatar that opens a dialogue stops where it stands: it neither walks on nor on to the run's end.
// The planting window tells the client the plant's user, its age and whether the avatar tends this very plant;
// a harvest reaches the plant's AI as a dialogue with the player, only while that window is open.
TEST_F(PlayerActs, ThePlantWindowCarriesThePlantsUserAndAgeAndAHarvestIsToldToThePlantsAI) {
    OnWorld([&] {
        IScriptEnv* env = SGetScriptEnv();
        env->EnableGlobalDataModify(1);
        ASSERT_EQ(env->DoString("harvests = 0 harvestNpc = 0 harvestBy = 0\n"
                                "NpcAi = NpcAi or {}\n"
                                "function NpcAi.OnDialgued(t, npc, player)\n"
                                "  harvests = harvests + 1 harvestNpc = npc:GetID()\n"
                                "  harvestBy = player:GetName() == 'Alice' and 1 or 0\n"
                                "end\n"),
                  1u);
        env->EnableGlobalDataModify(0);
        Ui().ReqHarviest();
        npc->SetUserId(0x5A5A1234u);
        Ui().OpenPlant(npc);
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_PLANT);
        EXPECT_EQ(Ui().GetCurUIParam(0), npc->GetID());
    });
    std::string call;
    for (const auto& m : Msgs())
        if (m.find("OpenPlant") != std::string::npos) call = m;
    ASSERT_FALSE(call.empty());
    EXPECT_NE(call.find(U32(0x5A5A1234u)), std::string::npos) << "the plant's user id";
    EXPECT_EQ(Global("harvests"), 0) << "no plant window was open";
    OnWorld([&] { Ui().ReqHarviest(); });
    EXPECT_EQ(Global("harvests"), 1);
    EXPECT_EQ(Global("harvestNpc"), static_cast<i32>(npc->GetID()));
    EXPECT_EQ(Global("harvestBy"), 1);
    // The random task window keeps a number in the same place: the plant's id, but not its window.
    OnWorld([&] {
        Ui().OpenRandTask(npc->GetID());
        ASSERT_EQ(Ui().GetCurUIParam(0), npc->GetID());
        Ui().ReqHarviest();
    });
    EXPECT_EQ(Global("harvests"), 1) << "another window is open";
}

TEST_F(PlayerActs, OpeningADialogueWhileRunningStopsTheRun) {
    OnWorld([&] {
        // The client has loaded the map, and the short lock an arrival puts on the avatar's moves is over.
        p->CMapReady();
        for (int i = 0; i < 25; ++i) avatar->GetAction()->Active(50);
        ASSERT_EQ(avatar->GetAction()->ForceRun(3000, 1000, 0, 0), 1u);
        for (int i = 0; i < 4; ++i) avatar->GetAction()->Active(50);
        ASSERT_EQ(avatar->GetAction()->IsRunning(), 1u);
        const i32 x = avatar->GetX();
        ASSERT_GT(x, 1000);
        p->DialogTo(npc->GetID());
        EXPECT_EQ(avatar->GetAction()->IsRunning(), 0u);
        EXPECT_EQ(avatar->GetDoing(), static_cast<u32>(npcdo_stand));
        for (int i = 0; i < 10; ++i) avatar->GetAction()->Active(50);
        EXPECT_EQ(avatar->GetX(), x);
    });
    EXPECT_EQ(Count(B({22}) + U32(npc->GetID())), 1) << "the dialogue still opens";
}

// A watched player's talk is recorded with player string 19 and the NPC's name, a cast with player string 8
// and the skill id; nothing once the watch ends.
TEST_F(PlayerActs, AWatchedPlayersTalksAndCastsAreRecorded) {
    const std::string uuid = p->GetUUIDStr();
    ASSERT_TRUE(Sql("DELETE FROM spy_action WHERE role_uuid = '" + uuid + "'"));
    const u32 id = npc->GetID();
    OnWorld([&] {
        p->SetSpyLv(1);
        p->DialogTo(id);
    });
    ASSERT_TRUE(PassUntil([&] { return Index(kOpen) >= 0; }));
    OnWorld([&] {
        SGetNpcPlayerOps().spyActionNum(p, 2, 8, 7);
        p->SetSpyLv(0);
        SGetNpcPlayerOps().spyActionNum(p, 2, 8, 9);
    });
    const std::string want = std::string("14:Talked to ") + npc->GetName() + ",2:Cast skill 7";
    std::string rows;
    for (int i = 0; i < 200 && rows != want; ++i) {
        rows = SqlValue("SELECT GROUP_CONCAT(CONCAT(kind, ':', text) ORDER BY id) FROM spy_action WHERE role_uuid = '" +
                        uuid + "'");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(rows, want);
}

// Alice in the sample's human figure, owning skill 1: a direction skill of attack 0 (its motion has 12 frames).
class CastingActs : public PlayerActs {
protected:
    void BeforeCfgLoad() override {
        PlayerActs::BeforeCfgLoad();
        RegTestSkillTables(g_CfgMgr, 1, 0, {{"skill_attr_style", "2"}});
        ASSERT_TRUE(orvtest::WriteSampleMotions("human"));
        ASSERT_EQ(SRegWorldNpcCfg(g_CfgMgr, "MotionCfg"), 1);
    }
};

// A casting avatar is busy: its dialogue request is refused while the cast plays and accepted once it ended.
TEST_F(CastingActs, ADialogueRequestIsRefusedWhileTheAvatarCastsAndAcceptedAfter) {
    const u32 id = npc->GetID();
    const std::string opened = B({22}) + U32(id);
    OnWorld([&] {
        // The client has loaded the map, and the short lock an arrival puts on the avatar's moves is over.
        p->CMapReady();
        for (int i = 0; i < 25; ++i) avatar->GetAction()->Active(50);
        ASSERT_EQ(avatar->GetSkillList()->AddSkill(1, skill_status_usable), 1u);
        ASSERT_EQ(avatar->CastSkillTo(1, nullptr), 1u);
        ASSERT_EQ(avatar->IsCasting(), 1u);
        p->DialogTo(id);
    });
    EXPECT_EQ(Count(opened), 0) << "refused during the cast";
    OnWorld([&] {
        for (int i = 0; i < 40 && avatar->IsCasting(); ++i) avatar->GetAction()->Active(50);
        ASSERT_EQ(avatar->IsCasting(), 0u);
        p->DialogTo(id);
    });
    EXPECT_EQ(Count(opened), 1) << "accepted once the cast ended";
}

// Alice owning skill 1: a skill at an enemy actor within 300.
class AutoCastActs : public PlayerActs {
protected:
    void BeforeCfgLoad() override {
        PlayerActs::BeforeCfgLoad();
        RegTestSkillTables(g_CfgMgr, 1, 0,
                           {{"skill_attr_style", "0"}, {"skill_attr_target", "2"}, {"skill_attr_attack_radius", "300"}});
        ASSERT_TRUE(orvtest::WriteSampleMotions("human"));
        ASSERT_EQ(SRegWorldNpcCfg(g_CfgMgr, "MotionCfg"), 1);
    }
};

// A continuous automatic cast at a live target out of reach runs the avatar toward it, waits while the avatar
// runs, and casts once the avatar stands within reach; the cast stays set for the next round.
TEST_F(AutoCastActs, AContinuousCastRunsTowardATargetOutOfReachAndCastsWhenStandingInReach) {
    OnWorld([&] {
        // The client has loaded the map, and the short lock an arrival puts on the avatar's moves is over.
        p->CMapReady();
        for (int i = 0; i < 25; ++i) avatar->GetAction()->Active(50);
        ASSERT_EQ(avatar->GetSkillList()->AddSkill(1, skill_status_usable), 1u);
        // An enemy (a scene object) 1000 east of her.
        const i32 n = SNpcStore::Create(1, -1);
        SNpc* foe = SNpcStore::GetNpc(n);
        ASSERT_NE(foe, nullptr);
        ASSERT_EQ(SGetNpcSet()->Add(n, map->GetIndex(), SLogicVector(2000, 1000, 0)), 1u);
        foe->SetType(npc_type_sceneobj);
        SWPlayerAutoAction& a = p->GetAutoAction();
        a.ContiAutoCast(1, -1, static_cast<i32>(foe->GetID()), 0);
        a.Active();
        EXPECT_EQ(avatar->IsCasting(), 0u);
        EXPECT_EQ(avatar->GetAction()->IsRunning(), 1u);
        EXPECT_EQ(a.GetDelay(), 2);
        // While she runs the continuous cast is not tried.
        avatar->GetAction()->Active(50);
        while (a.GetDelay() > 0) a.Active();
        ASSERT_EQ(avatar->GetAction()->IsRunning(), 1u);
        a.Active();
        EXPECT_EQ(a.GetDelay(), 0);
        EXPECT_EQ(avatar->IsCasting(), 0u);
        for (int i = 0; i < 400 && avatar->GetAction()->IsRunning(); ++i) avatar->GetAction()->Active(50);
        ASSERT_EQ(avatar->GetAction()->IsRunning(), 0u);
        ASSERT_EQ(avatar->GetDoing(), static_cast<u32>(npcdo_stand));
        EXPECT_GT(avatar->GetX(), 1700);
        a.Active();
        EXPECT_EQ(avatar->IsCasting(), 1u);
        EXPECT_EQ(a.GetDelay(), 4);
        EXPECT_EQ(a.GetContiCast().skill, 1u);
    });
}

TEST_F(PlayerActs, AnswersGoToTheScriptsAndAnEmptyAnswerCloses) {
    npc->SetDialgTime(0);
    u32 id = npc->GetID();
    // Without a dialogue time the dialogue opens at once and no bar is shown.
    OnWorld([&] { p->DialogTo(id); });
    EXPECT_EQ(Count(B({14})), 0);
    EXPECT_EQ(Count(kOpen), 1);
    // The same id and key again sends nothing.
    OnWorld([&] { Ui().OpenDialogue(1, ""); });
    EXPECT_EQ(Count(kOpen), 1);

    // "Tell me about the town" opens dialogue 2 with key "town", without closing the client's window.
    OnWorld([&] { p->GetDialoguer().ProcessInput("3"); });
    EXPECT_EQ(Count(kOpen), 2);
    EXPECT_EQ(Msgs().back(), kOpen + U32(2) + U32(id) + Z("town") + Z("Where is the market?") + Z("Goodbye"));
    EXPECT_EQ(Count(B({125, 4})), 0);
    // The same id with another key runs the script again.
    OnWorld([&] { p->GetDialoguer().ProcessInput("1"); });
    EXPECT_EQ(Msgs().back(), kOpen + U32(2) + U32(id) + Z("market") + Z("Thank you") + Z("Show me the alchemy bench"));
    // An answer that opens nothing closes the dialogue.
    OnWorld([&] {
        p->GetDialoguer().ProcessInput("1");
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_NONE);
    });
    EXPECT_EQ(Msgs().back(), B({125, 4}));

    // An empty answer closes; answering while the UI is not a dialogue does nothing.
    OnWorld([&] {
        Ui().OpenDialogue(1, "");
        p->GetDialoguer().ProcessInput("");
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_NONE);
        EXPECT_EQ(p->GetDialoguer().GetDialogueId(), 0u);
        Ui().OpenSale(4);
        p->GetDialoguer().ProcessInput("2");
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_SALE);
    });
    // "I have mail to read" moves to the mail box: the dialogue closes on the way.
    OnWorld([&] {
        Ui().OpenDialogue(1, "");
        p->GetDialoguer().ProcessInput("2");
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_MAIL);
    });
    EXPECT_EQ(Count(B({125, 4})), 3);
}

TEST_F(PlayerActs, DialogueFilesStopAtTheFirstGapAndOptionsAtTheFirstNonText) {
    EXPECT_EQ(Global("loaded5"), -1);
    OnWorld([&] { Ui().OpenDialogue(3, "k"); });
    EXPECT_EQ(First(kOpen), kOpen + U32(3) + U32(0) + Z("k") + Z("a") + Z("b"));
    // A message over 2058 bytes is not sent and the old dialogue stays.
    OnWorld([&] {
        Ui().OpenDialogue(3, std::string(40, 'x').c_str());
        EXPECT_EQ(p->GetDialoguer().GetDialogueId(), 3u);
        EXPECT_STREQ(p->GetDialoguer().GetDialogueKey(), std::string(31, 'x').c_str());
        IScriptEnv* env = SGetScriptEnv();
        env->EnableGlobalDataModify(1);
        env->DoString("DiagEnv.Reg(6, {Open = function() return 1, {string.rep('o', 2050)} end})");
        env->EnableGlobalDataModify(0);
        Ui().OpenDialogue(6, "");
        EXPECT_EQ(p->GetDialoguer().GetDialogueId(), 3u);
    });
    EXPECT_EQ(Count(kOpen), 2);
}

TEST_F(PlayerActs, ItemUseBarSurvivesSmallMovesAndEndsOnALargerOne) {
    OnWorld([&] {
        SPlayerDelayedAction use(p->GetPoolIndex(), SDAT_USEITEM, 3000, 3);
        use.data[0] = 77;
        EXPECT_EQ(Delayer().NewAction(use, 0), 1u);
    });
    EXPECT_EQ(Of(14), std::vector<std::string>{B({0x0E, 0x00}) + U32(3000) + B({0x03})});
    MoveTo(1000 + 99, 1000, 0);
    OnWorld([&] { EXPECT_NE(Delayer().GetMainAction(), nullptr); });
    EXPECT_EQ(Count(B({0x0E, 0x02})), 0);
    MoveTo(1000 + 101, 1000, 0);
    OnWorld([&] { EXPECT_EQ(Delayer().GetMainAction(), nullptr); });
    EXPECT_EQ(Of(14).back(), B({0x0E, 0x02, 0, 0, 0, 0, 0}));
}

TEST_F(PlayerActs, ParallelTransferOutlastsWhatEndsTheBarAndADialogueReplacesAnItemUse) {
    OnWorld([&] {
        SPlayerDelayedAction trans(p->GetPoolIndex(), SDAT_TRANSFER, 30000, 0);
        trans.data[1] = 1;
        trans.data[2] = 9;
        EXPECT_EQ(Delayer().NewAction(trans, 1), 1u);
        // A second one of the same kind is refused while it runs; an unknown kind always.
        EXPECT_EQ(Delayer().NewAction(trans, 1), 0u);
        EXPECT_EQ(Delayer().NewAction(SPlayerDelayedAction(p->GetPoolIndex(), SDAT_COUNT, 10, 0), 0), 0u);
        SPlayerDelayedAction use(p->GetPoolIndex(), SDAT_USEITEM, 3000, 3);
        EXPECT_EQ(Delayer().NewAction(use, 0), 1u);
        // Hurt pushes the use back (by the configured seconds, none here) and keeps it.
        Delayer().OnEvent(SDAE_HURT);
        EXPECT_NE(Delayer().GetMainAction(), nullptr);
        Delayer().OnEvent(SDAE_SKILL);
        EXPECT_NE(Delayer().GetMainAction(), nullptr);
    });
    // The parallel transfer shows no bar.
    EXPECT_EQ(Of(14), (std::vector<std::string>{B({14, 0}) + U32(3000) + B({3}), B({14, 1, 0, 0, 0, 0, 0})}));
    Clear();
    // A dialogue with a dialogue time cancels the pending use and shows its own bar.
    OnWorld([&] { p->DialogTo(npc->GetID()); });
    EXPECT_EQ(Of(22), std::vector<std::string>{B({22}) + U32(npc->GetID())});
    EXPECT_EQ(Of(14), (std::vector<std::string>{B({14, 2, 0, 0, 0, 0, 0}), B({14, 0}) + U32(600) + B({2})}));
    EXPECT_LT(Index(B({22})), Index(B({14, 2})));
    // Cancelling ends the dialogue's bar and tells the NPC; the transfer stays through all of it.
    OnWorld([&] {
        Delayer().OnEvent(SDAE_CANCEL);
        EXPECT_EQ(Delayer().GetMainAction(), nullptr);
    });
    EXPECT_EQ(npc->GetDialogCancelCnt(), 1u);
    EXPECT_EQ(Of(14).back(), B({14, 2, 0, 0, 0, 0, 0}));
    MoveTo(5000, 5000, 0);
    OnWorld([&] {
        ASSERT_NE(Delayer().GetAction(SDAT_TRANSFER), nullptr);
        EXPECT_EQ(Delayer().GetAction(SDAT_TRANSFER)->remaining, 30000);
    });
}

TEST_F(PlayerActs, DelayedActionTimeCounting) {
    OnWorld([&] {
        // A delay of 0 is carried out inside NewAction, without a bar.
        SPlayerDelayedAction now(p->GetPoolIndex(), SDAT_ADDSTATUS, 0, 0);
        now.data[0] = 1;
        now.data[1] = 1;
        now.data[2] = static_cast<i32>(avatar->GetID());  // the caster: a status needs a live launcher
        EXPECT_EQ(Delayer().NewAction(now, 0), 1u);
        EXPECT_EQ(avatar->GetStatusList()->HasStatus(1), 1u);
        EXPECT_EQ(Delayer().GetMainAction(), nullptr);

        // The first tick after Init counts no time; the next counts what passed.
        SWPlayerActionDelayer d;
        d.Init(p->GetPoolIndex());
        SPlayerDelayedAction later(p->GetPoolIndex(), SDAT_ADDSTATUS, 1, 0);
        later.data[0] = 1;
        later.data[1] = 2;
        later.data[2] = static_cast<i32>(avatar->GetID());
        EXPECT_EQ(d.NewAction(later, 1), 1u);
        d.Active();
        EXPECT_NE(d.GetAction(SDAT_ADDSTATUS), nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        d.Active();
        EXPECT_EQ(d.GetAction(SDAT_ADDSTATUS), nullptr);
        EXPECT_EQ(avatar->GetStatusList()->HasStatus(2), 1u);

        // A push-back never takes the remaining time beyond the full delay.
        SPlayerDelayedAction a(p->GetPoolIndex(), SDAT_USEITEM, 3000, 3);
        a.remaining = 1000;
        a.Delay(1500);
        EXPECT_EQ(a.remaining, 2500);
        a.Delay(5000);
        EXPECT_EQ(a.remaining, 3000);
        // Nothing left to wait for: not cancellable.
        a.remaining = 0;
        EXPECT_EQ(a.Cancel(), 0u);
    });
    EXPECT_EQ(Of(14), (std::vector<std::string>{B({14, 1}) + U32(1500) + B({0}), B({14, 1}) + U32(5000) + B({0})}));
}

TEST_F(PlayerActs, OpeningTheMailBoxClosesTheShopAndMovingFarClosesTheWindow) {
    OnWorld([&] {
        Ui().OpenSale(12);
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_SALE);
        EXPECT_EQ(p->GetBuySell().GetOpenShop(), 12u);
        Ui().OpenMail();
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_MAIL);
        EXPECT_EQ(p->GetBuySell().GetOpenShop(), 0u);
        EXPECT_EQ(Ui().GetCurUIParam(4), 0u);
        EXPECT_EQ(Ui().GetCurUIParam(-1), 0u);
    });
    bool mailCall = false;
    for (const auto& s : Msgs()) mailCall |= s.find("OpenMail") != std::string::npos;
    EXPECT_TRUE(mailCall);

    // 1024 units from where the window opened keep it; one more closes it.
    MoveTo(1000 + 1024, 1000, 0);
    OnWorld([&] { EXPECT_EQ(Ui().GetCurUIType(), SPSUI_MAIL); });
    MoveTo(1000 + 1025, 1000, 0);
    OnWorld([&] { EXPECT_EQ(Ui().GetCurUIType(), SPSUI_NONE); });

    // After CurUINoMoveInterrupt no distance closes the window until the next open.
    OnWorld([&] {
        Ui().OpenAuction();
        Ui().CurUINoMoveInterrupt();
        EXPECT_EQ(p->GetAttr(SPAA_FLAGS) & SPF_UINOBREAK, 0u);
    });
    MoveTo(30000, 30000, 0);
    OnWorld([&] {
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_AUCTION);
        Ui().OpenTrans();
        EXPECT_NE(p->GetAttr(SPAA_FLAGS) & SPF_UINOBREAK, 0u);
    });
    MoveTo(30000 + 1025, 30000, 0);
    OnWorld([&] { EXPECT_EQ(Ui().GetCurUIType(), SPSUI_NONE); });

    // The item password lock on the warehouse keeps it shut; the mail box is not covered.
    OnWorld([&] {
        ASSERT_EQ(p->GetItemList().SetNewPassword("pw"), 1u);
        p->GetItemList().SetLockMaskVal(0x1);
        Ui().OpenRepository();
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_NONE);
        Ui().OpenMail();
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_MAIL);
        // An open stall of the player's own keeps the NPC shop shut.
        Ui().OpenUserSale(1);
        Ui().OpenSale(3);
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_USERSALE);
        // Without an avatar nothing opens.
        p->BindAvatar(-1);
        Ui().OpenTrans();
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_USERSALE);
        p->BindAvatar(avatar->GetIndex());
    });
}

TEST_F(PlayerActs, DeathThenReqReviveRemoteRevivesAtTheRevivePoint) {
    map->SetUserRevive(1, 0);
    OnWorld([&] {
        p->SetLocalRevivePos(1);
        // A ministun line to refill on revive.
        avatar->SetCompoundAttr(SNCA_ATTR8, compound_base_idx, 50);
        Ui().OpenSale(3);
        // A living avatar is revived only by force.
        p->ExcRevive(player_revive_local, 0);
        EXPECT_EQ(p->IsDead(), 0u);
        avatar->SetDead(1);
        avatar->ModLife(-avatar->GetLife());
        p->OnDeath(-1);
        EXPECT_EQ(p->IsDead(), 1u);
        EXPECT_EQ(map->GetDeathCount(), 1u);
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_NONE);
        EXPECT_EQ(p->GetBuySell().GetOpenShop(), 0u);
        // The map allows only local revives, and they cost a revive item the bag lacks.
        p->ReqRevive(player_revive_remote);
        p->ReqRevive(player_revive_local);
        p->ReqRevive(7);
        EXPECT_EQ(p->IsDead(), 1u);
        // Leaving is for instances only.
        p->ReqLeave();
        EXPECT_EQ(p->IsDead(), 1u);
    });
    EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_ALIVE), 0);
    EXPECT_EQ(Global("deaths"), 1);
    EXPECT_EQ(Global("revives"), 0);

    map->SetUserRevive(3, 0);
    OnWorld([&] {
        p->ReqRevive(player_revive_remote);
        EXPECT_EQ(p->IsDead(), 0u);
        EXPECT_EQ(avatar->IsDead(), 0u);
        EXPECT_EQ(avatar->GetLife(), 1);
        EXPECT_EQ(avatar->GetMinistunLinePercent(), 100);
        EXPECT_EQ(avatar->IsFightState(), 1u);
        // At the map's revive point 1.
        EXPECT_EQ(avatar->GetMap(), map);
        EXPECT_EQ(avatar->GetX(), 300);
        EXPECT_EQ(avatar->GetY(), 400);
        EXPECT_EQ(avatar->GetZ(), 0);
    });
    EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_ALIVE), 1);
    EXPECT_EQ(Global("revives"), 1);
}

// The dead flag of the saved row says that the role left the game dead, whatever life the row holds: it
// comes back alive at the revive point, and its next save clears the flag.
TEST_F(PlayerActs, ARoleThatLeftTheGameDeadComesBackAliveAtTheRevivePointWhateverLifeItsRowHolds) {
    // A role of its own: the other tests' Alice may enter meanwhile.
    const char* name = "LazarusRt";
    const std::string row = std::string(" FROM role WHERE name = '") + name + "'";
    SPlayer* first = Enter(9, name, 1, 7, 1000, 1000);
    ASSERT_NE(first, nullptr);
    OnWorld([&] {
        SNpc* a = first->GetNpc();
        ASSERT_NE(a, nullptr);
        a->SetDead(1);
        a->ModLife(-a->GetLife());
        first->OnDeath(-1);
        first->ReqLogout();
    });
    ASSERT_TRUE(PassUntil([&] { return Player(9) == nullptr; }));
    EXPECT_EQ(SqlValue("SELECT CONCAT(dead_flag, ' ', life)" + row), "1 0");
    // Its revive preset is map 7's point 1; the row holds life all the same.
    ASSERT_TRUE(Sql("UPDATE role SET life = 40, revive_map_id = 7, revive_point = 1" + row.substr(row.find(" WHERE"))));
    const i32 revives = Global("revives");
    Handoff(10, name, &conns[2], &shared[2]);
    Pass();
    SPlayer* back = Player(10);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetState(), SPS_INGAME);
    OnWorld([&] {
        SNpc* a = back->GetNpc();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(back->IsDead(), 0u);
        EXPECT_EQ(a->IsDead(), 0u);
        EXPECT_EQ(a->GetMap(), map);
        EXPECT_EQ(a->GetX(), 300);
        EXPECT_EQ(a->GetY(), 400);
        back->ReqLogout();
    });
    EXPECT_EQ(Global("revives"), revives + 1);
    EXPECT_EQ(shared[2].GetWorldShrIData(SPSW_ALIVE), 1);
    ASSERT_TRUE(PassUntil([&] { return Player(10) == nullptr; }));
    EXPECT_EQ(SqlValue("SELECT dead_flag" + row), "0");
}

TEST_F(PlayerActs, ReviveQueriesFollowTheMapsFlags) {
    struct {
        u32 flags, mask;
        u32 userRevive, leave, defChoice, local, remote;
    } cases[] = {
        {0, 3, 1, 1, 1, 1, 1},
        {4, 3, 0, 1, 1, 0, 0},
        {16, 1, 1, 0, 1, 1, 0},
        {16384, 2, 1, 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        map->SetFlags(c.flags);
        map->SetUserRevive(c.mask, -1);
        OnWorld([&] {
            EXPECT_EQ(p->CanUserRevive(), c.userRevive) << c.flags;
            EXPECT_EQ(p->CanUserLeave(), c.leave) << c.flags;
            EXPECT_EQ(p->IsDefReviveChoice(), c.defChoice) << c.flags;
            EXPECT_EQ(p->IsCurCanLocalRevive(), c.local) << c.flags;
            EXPECT_EQ(p->IsCurCanDefPRevive(), c.remote) << c.flags;
        });
    }
    OnWorld([&] {
        p->BindAvatar(-1);
        EXPECT_EQ(p->IsDefReviveChoice(), 1u);
        EXPECT_EQ(p->CanLocalRevive(), 0u);
        p->BindAvatar(avatar->GetIndex());
    });
}

TEST_F(PlayerActs, SmallPlayerStates) {
    OnWorld([&] {
        // Two inputs within the minimum interval count once.
        p->ReqUserInput(2, 60000);
        EXPECT_EQ(p->IsWaitingUserInput(), 1u);
        p->UserInput(2);
        EXPECT_EQ(p->GetUserInputCnt(), 0);
        p->ReqUserInput(2, 0);
        p->UserInput(2);
        p->UserInput(1);
        EXPECT_EQ(p->GetUserInputCnt(), 1);
        p->StopUserInput();
        p->UserInput(2);
        EXPECT_EQ(p->GetUserInputCnt(), 1);

        // A negative hit-count change keeps the last hit time; clearing needs one.
        p->ModHitCnt(5);
        p->ModHitCnt(-2);
        EXPECT_EQ(p->GetAttr(SPAA_HITCNT), 3u);
        p->ClearHitCnt();
        EXPECT_EQ(p->GetAttr(SPAA_HITCNT), 0u);
        p->ModHitCnt(-1);
        p->ClearHitCnt();
        EXPECT_EQ(p->GetAttr(SPAA_HITCNT), 0xFFFFFFFFu);

        // The helper only sets bits.
        p->SetMonitorMask(0);
        p->SetMonitorMaskHelper(1, 0, 1, 0, 1);
        p->SetMonitorMaskHelper(0, 0, 0, 1, 0);
        EXPECT_EQ(p->GetMonitorMask(), 1u | 4u | 8u | 16u);

        // Treasure counters share task value 34.
        p->ChgHaveTreasureGift(1);
        p->ModSelfTreasureTimes(-1);
        EXPECT_EQ(p->HaveTreasureGift(), 1u);
        EXPECT_EQ(p->GetSelfTreasureTimes(), 0x7FFFFFFF);
        p->ChgSelfTreasureTimes(4);
        p->ModSelfTreasureTimes(2);
        EXPECT_EQ(p->GetSelfTreasureTimes(), 6);
        p->ChgHaveTreasureGift(0);
        EXPECT_EQ(p->GetSelfTreasureTimes(), 6);
        EXPECT_EQ(p->HaveTreasureGift(), 0u);

        EXPECT_EQ(p->AddStatus(3), 1u);
        EXPECT_EQ(p->RmvStatusByTpltId(3), 1u);
        EXPECT_EQ(avatar->GetStatusList()->HasStatus(3), 0u);
        p->ReqSwitchFightState();
        EXPECT_EQ(avatar->IsFightState(), 1u);
    });
}

}  // namespace

namespace {

using namespace wptest;

TEST_F(PlayerActs, SpeechTextsAndTaskDialoguesKeepTheClientsDialogueWindow) {
    OnWorld([&] { Ui().OpenSayDialogue(std::string(3000, 's').c_str()); });
    // At most 2047 bytes of the text, and no NPC registered: template 0.
    EXPECT_EQ(First(B({125, 5})), B({125, 5, 0, 0}) + Z(std::string(2047, 's').c_str()));
    OnWorld([&] { Ui().OpenSayDialogueId(42, "a", "b", "", "d"); });
    EXPECT_EQ(First(B({125, 6})), B({125, 6, 0, 0, 42, 0}) + Z("a") + Z("b") + Z("") + Z("d"));
    // A task acceptance dialogue replacing a dialogue leaves the client's window; the mail box closes it.
    OnWorld([&] {
        Ui().OpenDialogue(1, "");
        Ui().OpenTaskRecv(5, 0, "");
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_TASKRECV);
        Ui().OpenDialogue(1, "");
        Ui().OpenMail();
    });
    EXPECT_EQ(Count(B({125, 4})), 1);
    EXPECT_EQ(Count(kOpen), 2);
}

TEST_F(PlayerActs, ScriptsReachTheUiStateTheRevivesAndTheDialogue) {
    OnWorld([&] {
        EXPECT_EQ(p->ExcScript("Me:GetSvrUIState():Open(27)"), 1u);
        EXPECT_EQ(static_cast<i32>(Ui().GetCurUIType()), 27);
        EXPECT_EQ(p->ExcScript("kind = Me:GetSvrUIState():GetCurUIType() Me:GetSvrUIState():Close()"), 1u);
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_NONE);
        EXPECT_EQ(p->ExcScript("Me:GetSvrUIState():OpenDialogue(2, 'town') Me:GetDialoguer():ProcessInput('')"), 1u);
        EXPECT_EQ(Ui().GetCurUIType(), SPSUI_NONE);
        EXPECT_EQ(p->ExcScript("Me:ReqUserInput(3, 0) Me:UserInput(3) inputs = Me:GetUserInputCnt()"), 1u);
        EXPECT_EQ(p->GetUserInputCnt(), 1);
        avatar->SetDead(1);
        EXPECT_EQ(p->ExcScript("Me:ExcReviveLocal()"), 1u);
        EXPECT_EQ(avatar->IsDead(), 0u);
    });
    EXPECT_EQ(Global("kind"), 27);
    EXPECT_EQ(Global("revives"), 1);
}

}  // namespace

// Alice owning ten direction skills of the sample human's attack: 1 and 4 plain, 2 only while jumping,
// 3 chaining into 4, 5 chaining into 3, 6 not castable by the client, 7 broken by hurts, 8 the prayer skill,
// 9 chaining into 2 and cast again when 2 cannot be (column 153), 10 chaining into 9; 3 and 9 turn while cast;
// the sample's main series (1 and 6 one group, 2 another), its level rates and a prayer item of its item
// settings (1,1,0,0) lasting 60 seconds at 50 percent; the prayer plays action 234, pays every 2 seconds, and
// twin prayers reach 500 units. Status 4 is of category 7, status 5 hears the common events, 2414 is the twin
// prayer's; on map 7 the square from (500, 500) to (1500, 1500) is of area type 3.
class ClientActs : public PlayerActs {
protected:
    // Items to carry and the level tables' sub-manager, as the item folder's players have them.
    void SetUp() override {
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 64));
        g_Items.blocks = 64;
        PlayerActs::SetUp();
    }
    void TearDown() override {
        PlayerActs::TearDown();
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
    }
    void BeforeCfgLoad() override {
        PlayerActs::BeforeCfgLoad();
        SSetCfgSubMgrFactory(orvtest::MapPlayerAndItemSubMgr);
        const std::map<std::string, std::string> cast{{"skill_attr_canuser_cast", "1"}};
        auto with = [&](const char* col, const char* v) {
            auto cells = cast;
            cells[col] = v;
            return cells;
        };
        auto chain3 = with("skill_attr_direct_insect_skill", "4");
        chain3["skill_attr_canturncast"] = "1";
        auto chain9 = with("skill_attr_direct_insect_skill", "2");
        chain9["skill_attr_direct_insect_skill_cond"] = "1";
        chain9["skill_attr_canturncast"] = "1";
        RegTestSkillTables(g_CfgMgr, 10, 0, {{"skill_attr_style", "2"}},
                           {{1, cast},
                            {2, with("skill_attr_act_cond", "1")},
                            {3, chain3},
                            {4, cast},
                            {5, with("skill_attr_direct_insect_skill", "3")},
                            {7, with("skill_attr_interruptmode", "2")},
                            {8, cast},
                            {9, chain9},
                            {10, with("skill_attr_direct_insect_skill", "9")}});
        ASSERT_EQ(system("mkdir -p settings/map/area"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/map/area/7.txt",
                                       "map_area_type\tmap_area_left\tmap_area_top\tmap_area_width\tmap_area_hight\r\n"
                                       "0\t0\t0\t0\t0\r\n3\t500\t500\t1000\t1000\r\n"));
        static SMapAreaCfgCreator areas("./settings/map/area/7.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("MArea_7", &areas, 1), 1u);
        ASSERT_TRUE(orvtest::WriteSampleMotions("human"));
        ASSERT_EQ(SRegWorldNpcCfg(g_CfgMgr, "MotionCfg"), 1);
        ASSERT_EQ(system("cp " ORV_SOURCE_DIR "/sample/settings/skill/mainskill.txt settings/skill/ && "
                         "mkdir -p settings/player && cp -r " ORV_SOURCE_DIR
                         "/sample/settings/player/playerlv settings/player/"),
                  0);
        ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, "MainSkill"), 1);
        ASSERT_EQ(SGlobalRegPlayerLvCfg(g_CfgMgr), 1);
        orvtest::SItemRow pray;
        pray.id.genre = 1, pray.id.detailType = 1, pray.name = "pray", pray.durability = 60, pray.userVal = 50;
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {pray}), 1);
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "player_pray_baseinterval=1\r\nplayer_pray_signle_skill_id=8\r\n"
                                       "player_pray_act_id=234\r\nplayer_pray_setting_chg_cost=0\r\n"
                                       "player_twin_pray_dist=500\r\nplayer_common_cfg_autopraytime=3600\r\n"));
    }
    // The arrival's move lock is over and every skill is Alice's.
    void Ready() {
        // Alice plays within the online-time rules' full rate.
        shared[0].ChgCenterShrIData(SPSC_ANTIENTHRAL_LEFT, 18000);
        OnWorld([&] {
            p->GetAntienthral().Active();
            p->CMapReady();
            for (int i = 0; i < 25; ++i) avatar->GetAction()->Active(50);
            for (u32 s = 1; s <= 10; ++s) ASSERT_EQ(avatar->GetSkillList()->AddSkill(s, skill_status_usable), 1u);
        });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) avatar->GetAction()->Active(50);
    }
    std::string StatusTable() const override {
        std::string t = "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\t"
                        "status_category_0\tstatus_event_mask\r\n0\t0\t0\t0\t0\t-1\t0\r\n";
        for (int id = 1; id <= 3; ++id) t += "10000\t" + std::to_string(id) + "\t0\t0\t1\t-1\t0\r\n";
        t += "10000\t4\t0\t0\t1\t7\t0\r\n";
        t += "10000\t5\t0\t0\t1\t-1\t" + std::to_string(1u << SSE_COMMONEVENT) + "\r\n";
        for (int id = 6; id < 2414; ++id) t += "0\t0\t0\t0\t0\t-1\t0\r\n";
        return t + "10000\t2414\t0\t0\t1\t-1\t0\r\n";
    }
    // Alice's cast result messages of that code.
    int Results(u32 code) { return Count(B({0x57}) + U32(avatar->GetID()) + B({0, static_cast<int>(code)})); }
};

// The client's position is taken for the cast; a refused cast puts the avatar back where it stood, and a
// combat skill is refused out of fight with result 14.
TEST_F(ClientActs, ACastTakesTheClientsPositionAndARefusedOneGoesBackWhereTheAvatarStood) {
    Ready();
    OnWorld([&] {
        ASSERT_EQ(avatar->GetAction()->ForceRun(3000, 1000, 0, 0), 1u);
        Frames(2);
        SLogicVector at = avatar->GetPos();
        p->ForceCast(1, -2, 0, 0, SLogicVector(at.x + 20, at.y, at.z), 0, 0);
        EXPECT_EQ(avatar->IsCasting(), 0u) << "out of fight";
        avatar->SetFightState(1, 1);
        at = avatar->GetPos();
        p->ForceCast(1, -2, 0, 0, SLogicVector(at.x + 20, at.y, at.z), 0, 0);
        EXPECT_EQ(avatar->GetAction()->GetCurCastingSkill(), 1u);
        EXPECT_EQ(avatar->GetX(), at.x + 20) << "the cast starts where the client saw the avatar";
        for (int i = 0; i < 40 && avatar->IsCasting(); ++i) Frames(1);
        ASSERT_EQ(avatar->GetAction()->ForceRun(3000, 1000, 0, 0), 1u);
        Frames(2);
        at = avatar->GetPos();
        p->ForceCast(2, -2, 0, 0, SLogicVector(at.x + 20, at.y, at.z), 0, 0);
        EXPECT_EQ(avatar->IsCasting(), 0u);
        EXPECT_EQ(avatar->GetX(), at.x) << "refused: back where it stood";
        EXPECT_EQ(avatar->GetY(), at.y);
    });
    EXPECT_EQ(Results(14), 1);
    EXPECT_EQ(Results(1), 1) << "refused by the act condition";
}

// A combo request while a skill is cast follows the chains of column 150; a skill the client may not cast
// does nothing at all. When the cast skill's follow-up cannot be acted (2 only while jumping), column 153 casts
// the skill again instead of the one requested. A cast takes the client's pursuit direction.
TEST_F(ClientActs, ComboRequestsFollowTheChainToTheCastSkillsNext) {
    Ready();
    struct Case {
        u32 casting, requested, cast;
    };
    const Case cases[] = {{3, 3, 4}, {3, 5, 4}, {3, 1, 1}, {3, 6, 3}, {9, 10, 9}};
    for (const Case& c : cases) {
        OnWorld([&] {
            avatar->ForceStand();
            avatar->SetFightState(1, 1);
            p->ForceCast(c.casting, -2, 0, 0, avatar->GetPos(), 0, 777);
            ASSERT_EQ(avatar->GetAction()->GetCurCastingSkill(), c.casting);
            EXPECT_EQ(avatar->GetAction()->GetCastPursuit(), 777) << "the client's pursuit direction";
            p->ForceCast(c.requested, -2, 0, 0, avatar->GetPos(), 1, 0);
            EXPECT_EQ(avatar->GetAction()->GetCurCastingSkill(), c.cast) << c.requested;
        });
    }
    EXPECT_EQ(Count(B({0x57})), 0) << "no cast result for a combo or a skill the client may not cast";
}

// A hurt breaks a cast only when the skill lets hurts interrupt it, and a hurt ends a waiting dialogue.
TEST_F(ClientActs, AHitBreaksOnlyACastThatLetsHurtsInAndEndsAWaitingDialogue) {
    Ready();
    OnWorld([&] {
        avatar->SetFightState(1, 1);
        for (u32 skill : {7u, 1u}) {
            avatar->ForceStand();
            p->ForceCast(skill, -2, 32768, 0, avatar->GetPos(), 0, 0);
            ASSERT_EQ(avatar->GetAction()->GetCurCastingSkill(), skill);
            avatar->ForceHurt(0, 1, 10, 0, 0, 0, 0, 0, 0, 0, 1, 0);
            EXPECT_EQ(avatar->GetDoing(), skill == 7 ? static_cast<u32>(npcdo_hurt) : static_cast<u32>(npcdo_skill))
                << skill;
        }
        avatar->ForceStand();
        Frames(1);
        p->DialogTo(npc->GetID());
        ASSERT_NE(Delayer().GetMainAction(), nullptr);
        ASSERT_EQ(Delayer().GetMainAction()->kind, SDAT_DIALOG);
        avatar->ForceHurt(0, 1, 10, 0, 0, 0, 0, 0, 0, 0, 1, 0);
        EXPECT_EQ(Delayer().GetMainAction(), nullptr) << "the hurt ended the dialogue's wait";
    });
}

// The prayer starts with its skill, then plays its action without control and pays; a run leaves the action
// and ends the prayer, which then pays nothing more.
TEST_F(ClientActs, APrayerPaysWhileTheAvatarPraysAndEndsWhenItRuns) {
    Ready();
    SPrayer& pr = p->GetPrayer();
    OnWorld([&] {
        p->ChgCanPray(1);
        pr.ReqSinglePray();
        EXPECT_EQ(avatar->GetAction()->GetCurCastingSkill(), 8u) << "the prayer skill's script begins the prayer";
        EXPECT_EQ(pr.GetPrayState(), 0u);
        for (int i = 0; i < 40 && avatar->IsCasting(); ++i) Frames(1);
        pr.BeginSinglePray();
        EXPECT_EQ(pr.GetPrayState(), 1u);
        EXPECT_EQ(avatar->IsPraying(), 1u);
        EXPECT_EQ(avatar->GetNoCtrlCount(), 1);
        Frames(60);
        EXPECT_EQ(pr.GetPrayState(), 1u) << "the pray action loops";
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    i64 exp = 0;
    OnWorld([&] {
        exp = static_cast<i64>(p->GetExp());
        pr.Active();
        EXPECT_EQ(static_cast<i64>(p->GetExp()), exp + 10) << "two seconds at 5 a second";
        exp = static_cast<i64>(p->GetExp());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    OnWorld([&] {
        ASSERT_EQ(avatar->GetAction()->ForceRun(2000, 1000, 0, 0), 1u);
        EXPECT_EQ(pr.GetPrayState(), 0u);
        EXPECT_EQ(avatar->GetNoCtrlCount(), 0);
        pr.Active();
        EXPECT_EQ(static_cast<i64>(p->GetExp()), exp);
    });
}

// A prayer ends when the player changes map: no control is held and nothing more is paid on the new map.
TEST_F(ClientActs, APrayerEndsWhenThePlayerChangesMap) {
    Ready();
    MakeMap(8);
    OnWorld([&] {
        SPrayer& pr = p->GetPrayer();
        p->ChgCanPray(1);
        pr.BeginSinglePray();
        ASSERT_EQ(pr.GetPrayState(), 1u);
        p->ChangeMap(8, 2000, 2000, 0, 0, 0);
        ASSERT_NE(p->GetMap(), nullptr);
        ASSERT_EQ(p->GetMap()->GetTemplateID(), 8u);
        EXPECT_EQ(pr.GetPrayState(), 0u);
        EXPECT_EQ(avatar->GetNoCtrlCount(), 0);
    });
}

// Twin prayer: out of reach the asker is told (skill message 10); in reach both play the pray action without
// control, face each other and carry the twin status from themselves, not from whoever gave it before; an
// interrupted partner gets control back.
TEST_F(ClientActs, TwinPrayersFaceEachOtherWithoutControlAndCarryTheirOwnTwinStatus) {
    Ready();
    SPlayer* b = Enter(14, "TwinRt", 1, 7, 1000, 1600);
    ASSERT_NE(b, nullptr);
    OnWorld([&] {
        SNpc* bob = b->GetNpc();
        ASSERT_NE(bob, nullptr);
        b->CMapReady();
        for (int i = 0; i < 25; ++i) bob->GetAction()->Active(50);
        p->ChgCanPray(1);
        b->ChgCanPray(1);
        ASSERT_NE(avatar->AddStatusTo(bob, 2414, 0, 1, -2, 0, 0), 0u);
        ASSERT_EQ(bob->GetStatusList()->FindStatusByTpltID(2414)->GetLauncher(), avatar);
        p->GetPrayer().BeginSinglePray();
        ASSERT_EQ(p->GetPrayer().GetPrayState(), 1u);
        ForgetSysMsgs(b);
        b->GetPrayer().ReqTwinPray(p->GetPlayerId());
        EXPECT_EQ(b->GetPrayer().GetPrayState(), 0u) << "600 units away";
        EXPECT_EQ(LastSysMsgOf(b, 6, -1, false), 10);
        ASSERT_EQ(bob->TransTo(SLogicVector(1000, 1400, 0), 0, 1), 1u);
        avatar->TurnAtOnce(0);
        bob->TurnAtOnce(0);
        b->GetPrayer().ReqTwinPray(p->GetPlayerId());
        ASSERT_EQ(p->GetPrayer().GetPrayState(), 2u);
        ASSERT_EQ(b->GetPrayer().GetPrayState(), 2u);
        for (SNpc* n : {avatar, bob}) {
            EXPECT_EQ(n->IsPraying(), 1u);
            EXPECT_EQ(n->GetNoCtrlCount(), 1);
            SStatus* twin = n->GetStatusList()->FindStatusByTpltID(2414);
            ASSERT_NE(twin, nullptr);
            EXPECT_EQ(twin->GetLauncher(), n);
            EXPECT_EQ(twin->GetCurPileCount(), 1);
        }
        EXPECT_NEAR(avatar->GetDir(), 16384, 2) << "north, toward Bob";
        EXPECT_NEAR(bob->GetDir(), 49152, 2) << "south, toward Alice";
        b->GetPrayer().OnInterrupt();
        EXPECT_EQ(b->GetPrayer().GetPrayState(), 0u);
        EXPECT_EQ(bob->GetNoCtrlCount(), 0);
    });
    Leave(b, 14);
}

// An idle player prays by the prayer skill unless a status of category 7 holds it back, which starts the idle
// time again; a busy avatar begins no prayer.
TEST_F(ClientActs, AutoPrayerWaitsForAStatusOfCategorySevenAndABusyAvatarDoesNotPray) {
    Ready();
    OnWorld([&] {
        SPrayer& pr = p->GetPrayer();
        p->ChgCanPray(1);
        const i64 now = SUnixTimeStamp();
        ASSERT_EQ(p->AddStatus(4), 1u);
        SSetUnixTimeStamp(now + 3601);
        pr.Active();
        EXPECT_EQ(avatar->IsCasting(), 0u) << "held back by the status";
        p->RmvStatusByTpltId(4);
        pr.Active();
        EXPECT_EQ(avatar->IsCasting(), 0u) << "the idle time started again";
        SSetUnixTimeStamp(now + 7202);
        pr.Active();
        EXPECT_EQ(avatar->GetAction()->GetCurCastingSkill(), 8u);
        pr.BeginSinglePray();
        EXPECT_EQ(pr.GetPrayState(), 0u) << "the avatar casts";
        SSetUnixTimeStamp(now);
    });
}

// Skills are grouped by their main series: one prayable skill per series.
TEST_F(ClientActs, OnePrayableSkillPerMainSeries) {
    OnWorld([&] {
        SPrayer& pr = p->GetPrayer();
        pr.ChgSkillPrayable(1, 1);
        pr.ChgSkillPrayable(6, 1);
        pr.ChgSkillPrayable(2, 1);
        EXPECT_EQ(pr.IsSkillCanPray(1), 1u);
        EXPECT_EQ(pr.IsSkillCanPray(6), 0u) << "series 1 holds skill 1";
        EXPECT_EQ(pr.IsSkillCanPray(2), 1u);
        EXPECT_EQ(pr.GetPrayData().GetGroupCnt(1), 1u);
        EXPECT_EQ(pr.GetPrayData().GetGroupCnt(2), 1u);
    });
}

// 100 offline seconds and two prayer items of 60: the first is used up, the second lowered to 20, and the
// prayer pays 60 and 40 seconds at the items' 50 percent.
TEST_F(ClientActs, OfflinePrayerUsesUpTheItemsWithTheLeastDurabilityFirst) {
    const char* name = "MonkRt";
    // A role of this run: the bag of an earlier run's role would hold more prayer items.
    ASSERT_TRUE(Sql(std::string("DELETE FROM role_data WHERE name = '") + name + "'"));
    ASSERT_TRUE(Sql(std::string("DELETE FROM role WHERE name = '") + name + "'"));
    shared[1].ChgCenterShrIData(SPSC_AUTH, 1);
    SPlayer* monk = Enter(11, name, 1, 7, 1000, 1000);
    ASSERT_NE(monk, nullptr);
    OnWorld([&] {
        ASSERT_EQ(monk->TaskAddItem(1, 1, 0, 0, 2, 0, 1, 0, -1), 1u);
        ASSERT_EQ(monk->GetItemList().CountItemInBox(1, 1, 0, 0), 2);
        monk->GetPrayer().ResetOfflinePrayItem(0);
        monk->GetPrayer().ReqApplyOfflinePray();
    });
    Leave(monk, 11);
    // 100 seconds before now on the world's clock, which earlier tests may have moved.
    i64 now = 0;
    OnWorld([&] { now = static_cast<i64>(SUnixTimeStamp()); });
    ASSERT_TRUE(Sql("UPDATE role SET last_logout = " + std::to_string(now - 100) + " WHERE name = '" + name + "'"));
    monk = Enter(12, name, 1);
    ASSERT_NE(monk, nullptr);
    OnWorld([&] {
        SPlayerItemList& items = monk->GetItemList();
        EXPECT_EQ(items.CountItemInBox(1, 1, 0, 0), 1);
        SItem* left = items.FindLeastDurabilityInItemBox(1, 1, 0, 0);
        ASSERT_NE(left, nullptr);
        // 40 of its 60 seconds paid, give or take the seconds the clocks and the login took.
        EXPECT_GE(left->GetDurability(), 17);
        EXPECT_LE(left->GetDurability(), 23);
        // 50 percent of 5 a second for the 100 seconds.
        EXPECT_GE(monk->GetExp(), 242u);
        EXPECT_LE(monk->GetExp(), 258u);
        EXPECT_EQ(monk->GetTask().GetTaskValBit(1, 17), 0u);
    });
    Leave(monk, 12);
}

// A role that leaves in mid-jump is saved at its last land position; one that dies in the air lies where it
// last stood.
TEST_F(ClientActs, ARoleLeavingInTheAirIsSavedOnTheGround) {
    const char* name = "JumperRt";
    SPlayer* j = Enter(13, name, 1, 7, 1000, 1000);
    ASSERT_NE(j, nullptr);
    OnWorld([&] {
        SNpc* a = j->GetNpc();
        a->GetAction()->RefreshLandPos();
        a->MoveTo(SLogicVector(1200, 1000, 300), 1, 0);
        a->SetPosType(0);
        EXPECT_EQ(a->GetSaveableWorldPos().z, 0);
    });
    Leave(j, 13);
    EXPECT_EQ(SqlValue(std::string("SELECT CONCAT(pos_x, ' ', pos_y, ' ', pos_z) FROM role WHERE name = '") + name +
                       "'"),
              "1000 1000 0");
    OnWorld([&] {
        avatar->GetAction()->RefreshLandPos();
        avatar->MoveTo(SLogicVector(1300, 1000, 300), 1, 0);
        avatar->SetPosType(0);
        avatar->ForceDead(-1);
        ASSERT_EQ(avatar->IsDead(), 1u);
        avatar->MoveTo(SLogicVector(1300, 1000, 250), 1, 0);
        const SWorldPos at = avatar->GetSaveableWorldPos();
        EXPECT_EQ(at.x, 1000);
        EXPECT_EQ(at.z, 0);
    });
}

// Scripts reach the player's series and client kind, and the avatar's calls that reach its player: a hair
// colour a save keeps (block 18), muddledness (player flag 2), the weapon look of the player's equipment (none:
// the bare hand, figure part 2 = 1) and the riding check a new figure makes (the ride list's event 13).
TEST_F(ClientActs, ScriptsReachTheSeriesTheClientKindAndTheAvatarsPlayerCalls) {
    OnWorld([&] {
        IScriptEnv* env = SGetScriptEnv();
        env->EnableGlobalDataModify(1);
        env->DoString("commonEvents = ''\n"
                      "StatusEnv = StatusEnv or {}\n"
                      "function StatusEnv.OnCommonEvent(env, tid, s, kind) commonEvents = commonEvents .. kind .. ' ' end\n");
        env->EnableGlobalDataModify(0);
        p->GetDBMgr().SetDirtyFlag(SPDB_RESERVE, 0);
        p->ChgSyncAttr(SPAA_SERIES, 2);
        avatar->ChgFigure(2, 5);
        EXPECT_EQ(p->ExcScript("assert(Me:GetSeries() == 2 and Me:GetClientType() == 0) "
                               "Me:GetNpc():ChgUserHairColor(3) Me:GetNpc():ForceMuddledness(1) "
                               "Me:GetNpc():ChgDefWeaponRes()"),
                  1u);
        p->ChgSyncAttr(SPAA_SERIES, 0);
        EXPECT_EQ(avatar->GetUnaryAttr(SNUA_HAIR), 3);
        EXPECT_EQ(p->GetDBMgr().IsDirty(SPDB_RESERVE), 1u);
        EXPECT_NE(p->GetAttr(SPAA_FLAGS) & SPF_MUDDLELESS, 0u);
        EXPECT_EQ(avatar->GetFigure(2), 1u);
        EXPECT_EQ(p->ExcScript("Me:GetNpc():ForceMuddledness(0)"), 1u);
        EXPECT_EQ(p->GetAttr(SPAA_FLAGS) & SPF_MUDDLELESS, 0u);
        ASSERT_EQ(p->AddStatus(5), 1u);
        const i32 res = avatar->GetUnaryAttr(SNUA_RES);
        avatar->ChgRes(res + 1);
        avatar->ChgRes(res);
    });
    std::string events;
    OnWorld([&] {
        IScriptEnv* env = SGetScriptEnv();
        const i32 top = env->GetTopIdx();
        const char* text = nullptr;
        if (env->GetGlobal("commonEvents", 0, nullptr) && env->ToVal(-1, text) && text) events = text;
        env->SetTopIdx(top);
    });
    EXPECT_EQ(events, "13 13 ");
}

// The avatar tells the area type of the place it stands on.
TEST_F(ClientActs, TheAvatarTellsTheAreaTypeWhereItStands) {
    OnWorld([&] {
        EXPECT_EQ(avatar->GetCurMapAreaType(), 3);
        ASSERT_EQ(avatar->TransTo(SLogicVector(3000, 1000, 0), 0, 1), 1u);
        EXPECT_EQ(avatar->GetCurMapAreaType(), 0);
    });
}

// A combat cast tells the delayed actions of its start (event 2): a waiting pet switch ends, a dialogue waits on.
TEST_F(ClientActs, ACastEndsAWaitingPetSwitchButNotADialogue) {
    Ready();
    OnWorld([&] {
        avatar->SetFightState(1, 1);
        for (const SDelayedActionType kind : {SDAT_SWITCHCREATURE, SDAT_DIALOG}) {
            avatar->ForceStand();
            ASSERT_EQ(Delayer().NewAction(SPlayerDelayedAction(p->GetPoolIndex(), kind, 3000, 2), 0), 1u);
            p->ForceCast(1, -2, 32768, 0, avatar->GetPos(), 0, 0);
            ASSERT_EQ(avatar->GetAction()->GetCurCastingSkill(), 1u);
            EXPECT_EQ(Delayer().GetMainAction() != nullptr, kind == SDAT_DIALOG) << kind;
            Delayer().OnEvent(SDAE_CANCEL);
        }
    });
}
