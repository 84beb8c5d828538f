// Activities on one running world: activity sign-ups with the center's answers, duels between two players of
// the world, and the global boss's billboard and awards on a boss map. What the world asks of the center is
// read off the center's end of the ring.
#include <algorithm>
#include <atomic>

#include "core/string_res.h"
#include "script/scriptenv.h"
#include "tests/world/player/world_fixture.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/player/player.h"
#include "world/task/centerglobal_boss.h"
#include "world/task/task_cfgs.h"
#include "world/task/task_mgr.h"
#include "world/task/task_modules.h"

namespace {

using namespace wptest;

// Test time stands still unless a test adds to these counters. They move separately, so adding to
// g_ms leaves g_now as it was, and they are not set back between tests, which is why the tests
// step them and never assign a fixed time.
std::atomic<u32> g_now{2000000};
std::atomic<u32> g_ms{100000};
u32 Now() { return g_now.load(); }
u32 NowMs() { return g_ms.load(); }

constexpr u32 kMap = 5;
constexpr u32 kOtherMap = 6;

// Fixture for all the tests below. It writes the settings before the world loads them, points the
// duel and boss clocks at the counters above, and takes these hooks away again in TearDown. Tests
// call Pass before they look at what the center got, and Calls flushes the clients before it reads
// theirs.
class Activities : public WorldPlayers {
protected:
    void BeforeCfgLoad() override {
        RegTestMapTables(g_CfgMgr, {{kMap, {}}, {kOtherMap, {}}}, {});
        // Only the task, sign-up and fight slots get a module from this hook; for every other slot
        // it answers nullptr.
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_TASK || slot == SWM_SIGNUP || slot == SWM_FIGHT ? SMakeWorldTaskWorldModule(slot)
                                                                                 : nullptr;
        };
        ASSERT_EQ(system("mkdir -p scripts/task settings/task"), 0);
        ASSERT_TRUE(orvtest::WriteFile("scripts/task/preload_s.lua", "TaskEnv = TaskEnv or {}\nfunction TaskEnv:Refresh() end\n"));
        // Duels from level 10; boss money a x level + b = 1000 for every level.
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n[SPlayerGBoss]\r\n"
                                       "gboss_totaltime=600\r\ngboss_money_rwd_a=0\r\ngboss_money_rwd_b=1000\r\n"
                                       "gboss_money_exp_a=0\r\ngboss_money_exp_b=0\r\n[SPlayerBattleAttr]\r\n"
                                       "player_battle_lv=10\r\n"));
        // Ranks pay 100/10 percent, 1% of the pool 50/5, everyone 10/1, the killer 7/3.
        std::string boss = "gboss_cond\tgboss_suc_rate\tgboss_failed_rate\r\n0\t0\t0\r\n";
        // Ten equal rank rows: places 1 to 10 pay the same, and place 11 has no row. In each row
        // the first rate applies to a killed boss and the second to one that outlived its time.
        for (int r = 0; r < 10; ++r) boss += "rank\t100\t10\r\n";
        boss += "onepct\t50\t5\r\nall\t10\t1\r\nkiller\t7\t3\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/task/gboss.txt", boss));
        ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, "GBoss"), 1);
        std::string strings = "STRING\tAudioId\r\n0\t0\r\n";
        // The rows differ only in position, so the tests can tell messages apart by row number but
        // not by text.
        for (u32 id = 1; id <= 2830; ++id) strings += "\t0\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/stringres.txt", strings));
        // Static because the config manager is given its address, which must stay valid after this
        // function returns. It is built once and registered again for each test.
        static SStringResCreator res("./settings/stringres.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("StringRes", &res, 1), 1u);
        SPlayerFight::SetClocks(Now, NowMs);
        SGBoss::SetClock(Now);
    }
    // The boss is reached through a global getter and not owned by the fixture, so it is ended
    // here, or its participants could carry over into the next test. That happens while the world
    // still stands; the map tables and hooks go after it.
    void TearDown() override {
        SGetGBoss()->End();
        WorldPlayers::TearDown();
        EndTestMapTables();
        g_ExtraWorldModule = nullptr;
        SPlayerFight::SetClocks(nullptr, nullptr);
        SGBoss::SetClock(nullptr);
    }
    // The level the role enters with.
    SPlayer* EnterAt(u32 id, const char* name, u32 slot, u32 tpl, i32 level) {
        // The role row has to exist before the UPDATE, which would otherwise match nothing, and
        // the level must be in the database before Enter brings the player into the world.
        EnsureRole(name);
        std::string why;
        EXPECT_TRUE(Sql("UPDATE role SET level = " + std::to_string(level) + " WHERE name = '" + name + "'", &why))
            << why;
        return Enter(id, name, slot, tpl, 1000, 1000);
    }
    // The fight message row a player was shown last (0 none), cleared for the next look.
    u32 FightRow(SPlayer* p) {
        // The row is captured by reference and returned straight after, which relies on OnWorld
        // coming back only once the lambda has run. Reading also clears, so a second call without
        // a new message gives 0.
        u32 row = 0;
        OnWorld([&] { row = LastSysMsgRow(p); });
        return row;
    }
    // Turns a fight message index into its string row, so that tests name messages by index and
    // compare them with what FightRow returns.
    u32 Row(i32 index) {
        u32 row = 0;
        OnWorld([&] { row = SGetStringRes()->FightStringID(index); });
        return row;
    }
    std::vector<std::string> Calls(u32 slot) {
        FlushClients();
        return ScriptCalls(conns[slot]);
    }
    static bool Has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    // Counts whole messages: the same call with other arguments does not add to the count.
    size_t SentCount(const std::string& s) const { return std::count(center.got.begin(), center.got.end(), s); }
};

// ---- sign-ups ----

TEST_F(Activities, ASignUpShowsAtOnceWaitsForTheAnswerAndARefusalUndoesIt) {
    SPlayer* p = EnterAt(801, "Signer", 0, kMap, 20);
    ASSERT_NE(p, nullptr);
    SWPlayerSignuper& s = p->GetSignuper();
    i32 r = 0;
    // The arguments are the activity, two values passed on to the center, and the replace flag.
    // The message checked below carries the player id and the first three; the flag stays in the
    // world.
    OnWorld([&] { r = s.ReqSignup(9, 4, 5, 0); });
    Pass();
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(Sent("CSignupMgr:ReqSup(801,9,4,5)"));
    // The sign-up shows in four places before any answer: the signuper, the shared data, the
    // player attribute and a script call to the client. The refusal further down has to take back
    // all four.
    EXPECT_EQ(s.GetCurSignuping(), 9u);
    EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_ACTIVITY), 9);
    EXPECT_EQ(p->GetAttr(SPAA_ACTIVITYTASK), 9u);
    EXPECT_TRUE(Has(Calls(0), "Sigup(9,0)"));
    // While the answer is out neither a sign-up nor a quit goes; each refusal is player message 29.
    u32 busy = 0;
    OnWorld([&] {
        // The extra LastSysMsgRow call drops any earlier message, so the row read after each
        // request can only come from that request.
        busy = SGetStringRes()->PlayerResStringID(29);
        LastSysMsgRow(p);
        // Replace is set here, yet the request is refused: a pending answer weighs more than the
        // flag.
        EXPECT_EQ(s.ReqSignup(3, 0, 0, 1), 0);
        EXPECT_EQ(LastSysMsgRow(p), busy);
        EXPECT_EQ(s.ReqQuit(), 0);
        EXPECT_EQ(LastSysMsgRow(p), busy);
    });
    // A row of 0 means no message, so the two comparisons above prove something only if this row
    // is not 0.
    EXPECT_NE(busy, 0u);
    // Messages reach the center's list through Pass; without it the two checks for absence would
    // hold whatever the world had sent.
    Pass();
    EXPECT_FALSE(SentPrefix("CSignupMgr:ReqSup(801,3"));
    EXPECT_FALSE(SentPrefix("CSignupMgr:ReqQuit"));
    EXPECT_EQ(s.GetCurSignuping(), 9u);
    // The center refuses: the world shows no sign-up again.
    OnWorld([&] { SGetWorldSignupMgr()->RspSig(801, 0); });
    EXPECT_EQ(s.IsPending(), 0u);
    EXPECT_EQ(s.GetCurSignuping(), 0u);
    EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_ACTIVITY), 0);
    EXPECT_EQ(p->GetAttr(SPAA_ACTIVITYTASK), 0u);
    EXPECT_TRUE(Has(Calls(0), "Sigup(0,0)"));
    // An answer for a player who is not here changes nothing.
    OnWorld([&] { SGetWorldSignupMgr()->RspSig(9999, 5); });
    EXPECT_EQ(s.GetCurSignuping(), 0u);
}

TEST_F(Activities, ReplacingASignUpLeavesTheOldOneFirstAndOnlyWithReplaceSet) {
    SPlayer* p = EnterAt(802, "Replacer", 0, kMap, 20);
    ASSERT_NE(p, nullptr);
    SWPlayerSignuper& s = p->GetSignuper();
    OnWorld([&] {
        // The answer that follows ends the wait for activity 7, so the next request is refused
        // because a sign-up exists and not because one is pending.
        ASSERT_EQ(s.ReqSignup(7), 1);
        SGetWorldSignupMgr()->RspSig(802, 7);
        // Without replace the current sign-up stands.
        EXPECT_EQ(s.ReqSignup(9), 0);
        // The remote form goes to CCrossSignupMgr, while the sign-up it replaces was made with
        // CSignupMgr. The world therefore sends a quit to the one and a request to the other.
        EXPECT_EQ(s.ReqRemoteSignup(9, 0, 0, 1), 1);
    });
    Pass();
    const auto& got = center.got;
    auto quit = std::find(got.begin(), got.end(), "CSignupMgr:ReqQuit(802)");
    auto sup = std::find(got.begin(), got.end(), "CCrossSignupMgr:ReqSup(802,9,0,0)");
    ASSERT_NE(quit, got.end());
    ASSERT_NE(sup, got.end());
    // Both iterators point into the same list, so the smaller one is the message sent earlier: the
    // quit must go out before the new request.
    EXPECT_LT(quit, sup);
    EXPECT_EQ(SentCount("CSignupMgr:ReqSup(802,9,0,0)"), 0u);
    // Activity 9 is shown and pending at once; the world does not wait for an answer to the quit.
    EXPECT_EQ(s.GetCurSignuping(), 9u);
    EXPECT_EQ(s.IsPending(), 1u);
    EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_ACTIVITY), 9);
}

TEST_F(Activities, QuitsClearOnlyOnAConfirmingAnswer) {
    SPlayer* p = EnterAt(803, "Quitter", 0, kMap, 20);
    ASSERT_NE(p, nullptr);
    SWPlayerSignuper& s = p->GetSignuper();
    OnWorld([&] {
        EXPECT_EQ(s.ReqQuit(), 0);  // nothing to leave: silent
        ASSERT_EQ(s.ReqSignup(7), 1);
        // 802 + 1 is 803, this player's own id, so the sign-up for 7 is confirmed.
        SGetWorldSignupMgr()->RspSig(802 + 1, 7);
        ASSERT_EQ(s.ReqQuit(), 1);
        // A second argument of 0 means the center did not let the player go: the wait ends but
        // sign-up 7 stays, and the player can ask again. With 1, as below, the sign-up is cleared
        // and the last argument reaches the client as the 2 in Sigup(0,2).
        SGetWorldSignupMgr()->RspQuit(803, 0, 4);
        EXPECT_EQ(s.IsPending(), 0u);
        EXPECT_EQ(s.GetCurSignuping(), 7u);
        ASSERT_EQ(s.ReqQuit(), 1);
        SGetWorldSignupMgr()->RspQuit(803, 1, 2);
    });
    Pass();
    // Three quits were asked for and two sent: the first, made without a sign-up, never left the
    // world.
    EXPECT_EQ(SentCount("CSignupMgr:ReqQuit(803)"), 2u);
    EXPECT_EQ(s.GetCurSignuping(), 0u);
    EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_ACTIVITY), 0);
    EXPECT_TRUE(Has(Calls(0), "Sigup(0,2)"));
    // A player kept out of activities by the scripts is refused before anything is sent.
    OnWorld([&] {
        s.SetJoinActivity(0);
        EXPECT_EQ(s.ReqSignup(5), 0);
    });
    Pass();
    EXPECT_FALSE(SentPrefix("CSignupMgr:ReqSup(803,5"));
}

// ---- duels ----

class Duels : public Activities {
protected:
    void SetUp() override {
        Activities::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so this check keeps the
        // rest from running on a world that did not start.
        if (HasFatalFailure()) return;
        MakeMap(kMap);
        MakeMap(kOtherMap);
        a = EnterAt(811, "DuelA", 0, kMap, 20);
        b = EnterAt(812, "DuelB", 1, kMap, 20);
        c = EnterAt(813, "DuelC", 2, kMap, 20);
        ASSERT_TRUE(a && b && c);
        g_ms += 1000;
    }
    // The step of 250 ms after each invitation is long enough for the same player to ask again
    // without being refused as too soon; 150 ms is not, as a later test shows.
    void Invite(SPlayer* from, SPlayer* to) {
        OnWorld([&] { from->GetFight().ReqFight(to->GetID()); });
        g_ms += 250;
    }
    SPlayer* a = nullptr;
    SPlayer* b = nullptr;
    SPlayer* c = nullptr;
};

TEST_F(Duels, AnAcceptedInvitationAsksTheCenterForTheDuelMapAndClearsBoth) {
    Invite(a, b);
    // One invitation marks both sides, each with its own state; 0 means free.
    EXPECT_EQ(a->GetFight().GetState(), SPlayerFight::Inviting);
    EXPECT_EQ(b->GetFight().GetState(), SPlayerFight::Invited);
    EXPECT_TRUE(Has(Calls(1), "OnReqFight('DuelA')"));
    // Both are taken: a third player gets the messages of each side.
    Invite(c, a);
    // Index 8 is for a target who is inviting someone, 9 for a target who has been invited, and 6,
    // below, for an asker whose own invitation is still open.
    EXPECT_EQ(FightRow(c), Row(8));
    Invite(c, b);
    EXPECT_EQ(FightRow(c), Row(9));
    Invite(a, c);
    EXPECT_EQ(FightRow(a), Row(6));
    OnWorld([&] { b->GetFight().ReplyInvite("DuelA", 1); });
    Pass();
    // The replier's id comes first, then the inviter's. Both states are already 0 at this point,
    // without any answer from the center.
    EXPECT_TRUE(Sent("CFightMgr:RspToFightMap(812,811)"));
    EXPECT_EQ(a->GetFight().GetState(), 0u);
    EXPECT_EQ(b->GetFight().GetState(), 0u);
}

TEST_F(Duels, ARefusalTellsTheInviterAndARequestTooSoonIsRefused) {
    Invite(a, b);
    OnWorld([&] { b->GetFight().ReplyInvite("DuelA", 0); });
    EXPECT_EQ(FightRow(a), Row(10));
    EXPECT_EQ(a->GetFight().GetState(), 0u);
    EXPECT_EQ(b->GetFight().GetState(), 0u);
    // Two invitations 150 ms apart: the second is too soon.
    OnWorld([&] { a->GetFight().ReqFight(c->GetID()); });
    // Both states are cleared by hand so that only the time between requests can refuse the next
    // one. It comes 400 ms after the first invitation but 150 ms after the latest, so the interval
    // must run from the latest.
    OnWorld([&] { a->GetFight().ClearInviteState(); c->GetFight().ClearInviteState(); });
    g_ms += 150;
    OnWorld([&] { a->GetFight().ReqFight(c->GetID()); });
    EXPECT_EQ(FightRow(a), Row(2));
    EXPECT_EQ(c->GetFight().GetState(), 0u);
}

TEST_F(Duels, AReplyNamingSomeoneWhoDidNotInviteTheReplierChangesNothing) {
    Invite(a, b);
    // C was not invited by A: refused, and neither A's nor B's invitation moves.
    OnWorld([&] { c->GetFight().ReplyInvite("DuelA", 1); });
    // Index 1 tells the replier that there is no invitation from that name. The name alone is not
    // enough: DuelA is inviting, but someone else.
    EXPECT_EQ(FightRow(c), Row(1));
    EXPECT_EQ(a->GetFight().GetState(), SPlayerFight::Inviting);
    EXPECT_EQ(b->GetFight().GetState(), SPlayerFight::Invited);
    // A center clear for B asked by anyone but A leaves B's invitation too.
    OnWorld([&] { SGetFightMgr()->ProcClearState(812, 813); });
    // The first id is the player to clear, the second the one asking. 813 is not B's inviter and
    // is ignored; 811 is, and the next call frees B.
    EXPECT_EQ(b->GetFight().GetState(), SPlayerFight::Invited);
    OnWorld([&] { SGetFightMgr()->ProcClearState(812, 811); });
    EXPECT_EQ(b->GetFight().GetState(), 0u);
    // A reply for an inviter on no world here goes to the center with the replier's id.
    OnWorld([&] { c->GetFight().ReplyInvite("Elsewhere", 1); });
    Pass();
    EXPECT_EQ(FightRow(c), Row(5));
    EXPECT_TRUE(Sent("CFightMgr:RspClearState(Elsewhere,813)"));
    EXPECT_FALSE(SentPrefix("CFightMgr:RspToFightMap"));
}

TEST_F(Duels, InvitationsLapseAfterSixtySeconds) {
    Invite(a, b);
    // The age must exceed 60 seconds: at exactly 60 the invitation stands, at 61 it is gone. The
    // per-second trigger is called by hand for both players, as each side drops its own state.
    g_now += 60;
    OnWorld([&] {
        a->TimeTrigger1FPS();
        b->TimeTrigger1FPS();
    });
    EXPECT_EQ(a->GetFight().GetState(), SPlayerFight::Inviting);
    g_now += 1;
    OnWorld([&] {
        a->TimeTrigger1FPS();
        b->TimeTrigger1FPS();
    });
    EXPECT_EQ(a->GetFight().GetState(), 0u);
    EXPECT_EQ(b->GetFight().GetState(), 0u);
    // Accepting after the lapse gets the same message as having never been invited, and no duel
    // map is asked for.
    OnWorld([&] { b->GetFight().ReplyInvite("DuelA", 1); });
    Pass();
    EXPECT_EQ(FightRow(b), Row(1));
    EXPECT_FALSE(SentPrefix("CFightMgr:RspToFightMap"));
}

TEST_F(Duels, InvitationChecksOfLevelsAndMaps) {
    SPlayer* low = EnterAt(814, "DuelLow", 3, kMap, 5);
    SPlayer* away = EnterAt(815, "DuelAway", 4, kOtherMap, 20);
    ASSERT_TRUE(low && away);
    struct Case {
        SPlayer** from;
        SPlayer** to;
        i32 want;
    };
    // With the limit at level 10, a level 5 asker gets message 3 and a level 5 target causes
    // message 4. A target on another map gives 5, the same as a name that is not found.
    const Case cases[] = {{&low, &a, 3}, {&a, &low, 4}, {&a, &away, 5}};
    for (const Case& k : cases) {
        Invite(*k.from, *k.to);
        EXPECT_EQ(FightRow(*k.from), Row(k.want)) << k.want;
        EXPECT_EQ((*k.to)->GetFight().GetState(), 0u);
    }
    OnWorld([&] { a->GetFight().ReqFightByName(""); });
    EXPECT_EQ(FightRow(a), Row(5));
    // Without this step the second request could be refused as too soon, with message 2 in place
    // of 5.
    g_ms += 250;
    OnWorld([&] { a->GetFight().ReqFightByName("Nobody"); });
    EXPECT_EQ(FightRow(a), Row(5));
}

// ---- the global boss on a boss map ----

class BossMap : public Activities {
protected:
    void SetUp() override {
        Activities::SetUp();
        // Prestart must not run if the base SetUp failed. Otherwise it comes before the tests add
        // participants or set the boss's life.
        if (HasFatalFailure()) return;
        map = MakeMap(kMap);
        boss = SGetGBoss();
        boss->Prestart();
    }
    SMap* Map() { return SMapPool::GetMap(map); }
    i32 map = -1;
    SGBoss* boss = nullptr;
};

TEST_F(BossMap, TheBillboardListsElevenOfThreeThousandOnceAVersion) {
    SPlayer* p = EnterAt(821, "Boarder", 0, kMap, 20);
    ASSERT_NE(p, nullptr);
    // Participants are known by index in order of adding. Index 3 gets the player's name, and the
    // shared value 3 set below ties the player to that entry.
    for (i32 i = 0; i < kGBossMaxParticipants; ++i) boss->AddParticipant(i == 3 ? "Boarder" : "p", 2, 20, 0);
    boss->SetLifeForTest(1000000);
    shared[0].ChgCenterShrIData(SPSC_GBOSS_PARAM, 3);
    // Damage falls with the index: index 0 deals 1000, index 3 deals 997, index 19 deals 981.
    // After Rerank the order of places is thus the order of indexes.
    for (i32 i = 0; i < 20; ++i) boss->ModLifeOf(i, -(1000 - i));
    boss->Rerank();
    OnWorld([&] {
        SGetTaskMgr()->ReloadScripts();
        boss->RrefreshBillboard(&SGetTaskMgr()->GetGBossCopy(), SGetTaskMgr()->GetGBossVersion());
        SGBossBillboard(boss, Map());
        SGBossBillboard(boss, Map());  // the same version again: nothing
    });
    std::vector<std::string> boards;
    for (const std::string& s : Calls(0))
        if (s.rfind("BossB(", 0) == 0) boards.push_back(s);
    ASSERT_EQ(boards.size(), 1u);
    // The arguments start with an empty text, the number of entries and the boss's full life. The
    // twenty hits took 19810, but the figure shown is still 1000000.
    EXPECT_EQ(boards[0].rfind("BossB('',11,1000000,{", 0), 0u) << boards[0];
    EXPECT_NE(boards[0].find("'Nm'='Boarder'"), std::string::npos) << boards[0];
    EXPECT_NE(boards[0].find("'Dmg'=997"), std::string::npos);
    // Eleven tables, then the player's own place.
    EXPECT_EQ(std::count(boards[0].begin(), boards[0].end(), '{'), 11);
    // The player's place counts from 0: fourth by damage is 3, which here equals the participant
    // index.
    EXPECT_EQ(boards[0].substr(boards[0].size() - 3), ",3)");
}

TEST_F(BossMap, AwardsPayByRankByOnePercentAndTheKillerFromTheKilledColumn) {
    SPlayer* top = EnterAt(831, "BossTop", 0, kMap, 20);
    SPlayer* pct = EnterAt(832, "BossPct", 1, kMap, 20);
    SPlayer* low = EnterAt(833, "BossLow", 2, kMap, 20);
    ASSERT_TRUE(top && pct && low);
    for (i32 i = 0; i < 14; ++i) boss->AddParticipant("p", 0, 20, 0);
    boss->SetLifeForTest(100000);
    // Indexes 3 to 13 take 55000 of the 100000. They fill the ten paid places and one more, so the
    // two players with 1000 and 999 damage cannot earn a rank award.
    for (i32 i = 0; i < 11; ++i) boss->ModLifeOf(i + 3, -5000);  // eleven ahead of the pair below
    shared[0].ChgCenterShrIData(SPSC_GBOSS_PARAM, 0);
    shared[1].ChgCenterShrIData(SPSC_GBOSS_PARAM, 1);
    shared[2].ChgCenterShrIData(SPSC_GBOSS_PARAM, 2);
    boss->ModLifeOf(1, -1000);  // exactly 1% of the pool
    boss->ModLifeOf(2, -999);
    boss->Rerank();
    // Index 0 takes the last hit from an avatar: the killer, ranked first by far.
    u32 killed = 0;
    // The earlier hits add up to 56999, leaving 43001, so a hit of 50000 kills and life stops at
    // 0. It is made through the player's npc, and the shared value 0 leads from there to
    // participant 0.
    OnWorld([&] { killed = SGBossModLife(boss, top->GetNpc(), -50000); });
    EXPECT_EQ(killed, 1u);
    EXPECT_EQ(boss->GetCurLife(), 0);
    EXPECT_EQ(boss->GetKiller(), 0);
    // The killing blow changed the order, so the places must be worked out again before awards are
    // paid.
    boss->Rerank();
    i64 before[3] = {};
    SPlayer* ps[3] = {top, pct, low};
    OnWorld([&] {
        for (int i = 0; i < 3; ++i) {
            // The sums below are the plain percentages, expected for a player in this state. Money
            // is read in the same OnWorld call as the award, so the difference is the award alone.
            ps[i]->GetAntienthral().ChgState(SATS_NORMAL);
            before[i] = ps[i]->GetItemList().GetMoney(0);
        }
        SGBossAward(boss, Map());
    });
    // Killer 7% + rank 1 100% + everyone 10%; 1% of the pool 50% + 10%; below 1% only the 10%.
    const i64 want[3] = {70 + 1000 + 100, 500 + 100, 100};
    // The base is 1000, so the killer gets 1170, the second player 600 and the third 100. The
    // killer also dealt over 1% of the pool but gets no 500 for it: a rank award takes the place
    // of that one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ps[i]->GetItemList().GetMoney(0) - before[i], want[i]) << i;
}

TEST_F(BossMap, ATimeOutPaysTheFailedColumnAndNoKillerAward) {
    SPlayer* p = EnterAt(841, "BossLate", 0, kMap, 20);
    ASSERT_NE(p, nullptr);
    boss->AddParticipant("BossLate", 0, 20, 0);
    boss->SetLifeForTest(1000);
    shared[0].ChgCenterShrIData(SPSC_GBOSS_PARAM, 0);
    // 900 of 1000 life is left, so nobody is the killer and the failed column applies. The damage
    // is 10% of the pool, yet only the rank and the general award are paid, not the 5% for one
    // percent of the pool.
    boss->ModLifeOf(0, -100);
    boss->Rerank();
    i64 before = 0, after = 0;
    OnWorld([&] {
        p->GetAntienthral().ChgState(SATS_NORMAL);
        before = p->GetItemList().GetMoney(0);
        SGBossAward(boss, Map());
        after = p->GetItemList().GetMoney(0);
    });
    // Rank 1 10% + everyone 1%.
    EXPECT_EQ(after - before, 100 + 10);
}

}  // namespace
