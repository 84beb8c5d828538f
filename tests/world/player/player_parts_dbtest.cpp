// The smaller player components in a running world: battle stakes and scores, invitations with their
// time-outs, verification pictures, movies, god view and the audio table, and their script calls.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "tests/world/player/world_fixture.h"
#include "world/map/map.h"
#include "world/map/map_modules.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"
#include "world/player/audio_cfg.h"
#include "world/player/player_parts_clock.h"
#include "world/player/player_cfgs.h"

namespace {

// The time the player parts see, in milliseconds. Tests advance it by hand, so a time-out of
// 300000 ms passes without waiting. It is atomic so that a read from another thread gets a whole
// value.
std::atomic<u32> g_Ms{1000000};
u32 TestMs() { return g_Ms.load(); }

// Compares the whole call text, so a search for BtS(0,0) is not met by BtS(0,100).
bool HasCall(wptest::FakeConn& c, const std::string& call) {
    for (const std::string& s : wptest::ScriptCalls(c))
        if (s == call) return true;
    return false;
}

// Empties both records under the connection's mutex. It does not flush, so calls still waiting in
// a batch land after the clear.
void ClearConn(wptest::FakeConn& c) {
    std::lock_guard<std::mutex> g(c.mu);
    c.msgs.clear();
    c.sent.clear();
}

// Runs the components on a hand-driven clock with small tables of its own. The expected numbers in
// the tests below come from the files written here, so changing a cell means working those numbers
// out again.
class PlayerParts : public wptest::WorldPlayers {
protected:
    // Writes the tables and registers them by name. The cap of 100, the spared-loss limit of 1000
    // and the k factors are the ones the battle tests count with.
    void BeforeCfgLoad() override {
        ASSERT_EQ(system("mkdir -p settings/other"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "player_battle_score_max=100\r\nplayer_battle_unaffect_score=1000\r\n"
                                       "player_battle_score_calc_k_1v1=32\r\nplayer_battle_score_calc_k_5v5=-5\r\n"
                                       "player_battle_score_calc_k_practice_1v1=10\r\n"
                                       "player_battle_score_calc_k_practice_5v5=32\r\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/player/battlepredef.txt",
                                       "battle_predefscore_line\tbattle_predefscore_rate_high\tbattle_predefscore_rate_low\r\n"
                                       "0\t0\t0\r\n50\t500\t500\r\n200\t750\t250\r\n1000\t900\t100\r\n"));
        std::string movieHead = "movie_cfg_id\tmovie_prof_chg_0\tmovie_prof_chg_1\tmovie_prof_chg_2\tmovie_prof_chg_3\t"
                                "movie_prof_chg_4\tmovie_cfg_flag\tmovie_cfg_fadtype\tmovie_cfg_desc\tmovie_cfg_playchgpos\t"
                                "movie_cfg_endmainrole_x\tmovie_cfg_endmainrole_y\tmovie_cfg_endmainrole_z\t"
                                "movie_cfg_endmainrol\tmovie_cfg_endmainpitch\tmovie_cfg_endmainyaw\t"
                                "movie_cfg_spawn_exchage_id\tmovie_cfg_webnouse\r\n";
        // Rows 1 and 2 carry the flags, position and yaw that the movie test reads back. The cells
        // must keep the order of the header, where the eleventh column is the x position (1200 in
        // row 2) and the sixteenth the yaw (90).
        ASSERT_TRUE(orvtest::WriteFile("settings/other/movie.txt",
                                       movieHead + "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
                                                   "1\t0\t0\t0\t0\t0\t7\t0\tgate\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
                                                   "2\t0\t0\t0\t0\t0\t3\t1\tdawn\t1\t1200\t5\t800\t1\t0\t90\t0\t0\r\n"));
        // The row holding 0 is not counted as a name: index 1 is expected to give horn, not bell.
        ASSERT_TRUE(orvtest::WriteFile("settings/other/audiocfg.txt", "audio_name\r\n0\r\nbell\r\nhorn\r\n"));
        for (const char* name : {"BattlePredefScoreCfg", "Movie", "AudioCfg"})
            ASSERT_EQ(SRegWorldPlayerCfg(g_CfgMgr, name), 1) << name;
    }
    // The clock is rewound and installed before the world starts, so times kept during start-up
    // already come from it. Installed later, they could mix two clocks.
    void SetUp() override {
        g_Ms = 1000000;
        SSetPlayerPartClock(TestMs);
        WorldPlayers::SetUp();
    }
    // The reverse of the set-up: the world goes down while the test clock is still in place, and
    // only then is the clock taken back.
    void TearDown() override {
        WorldPlayers::TearDown();
        SSetPlayerPartClock(nullptr);
    }
    // Client calls reach the fake connection once the batches are flushed.
    std::vector<std::string> CallsOf(u32 slot) {
        FlushClients();
        return wptest::ScriptCalls(conns[slot]);
    }
    // Looks through everything received since the last ClearConn, not just the newest calls.
    // Flushing first also gives weight to a negative check, since a call cannot be hiding in a
    // batch.
    bool Got(u32 slot, const std::string& call) {
        FlushClients();
        return HasCall(conns[slot], call);
    }
    // Takes the length from the string, since the message holds zero bytes. A true result only
    // says the pack was accepted; the tests call Pass() before they look for its effect.
    void PushCenter(const std::string& msg) {
        ASSERT_TRUE(Runner(1)->PushPack(0, reinterpret_cast<const u8*>(msg.data()), static_cast<u32>(msg.size())));
    }

};

// ---- battle scores ----

TEST_F(PlayerParts, BattleStakesFollowTheBandsAndTheKindsFactor) {
    // The stake is k times a rate over 1000, cut to a whole number. For 1500 against 1200 the
    // difference of 300 lies in the band of 200: when the higher side wins the low rate gives 32 x
    // 250 / 1000 = 8, and when it loses the high rate gives 32 x 750 / 1000 = 24. With k = 10 the
    // first becomes 2.5, so 2.
    struct Case {
        i32 kind, a, b;
        u32 higherWins;
        i32 stake;
    } cases[] = {
        {0, 1500, 1200, 1, 8},   // band 200..999: rates 750 / 250 with k = 32
        {0, 1500, 1200, 0, 24},  // the upset
        {0, 1200, 1500, 1, 8},   // the difference is taken either way round
        {0, 1000, 1000, 0, 16},  // below the first line: the first row
        {0, 1050, 1000, 0, 16},  // on a line: the band that begins there
        {0, 6000, 1000, 1, 3},   // at or past the last line: the last row (100 x 32 / 1000)
        {0, 6000, 1000, 0, 28},
        {1, 1500, 1200, 0, 0},   // a stake factor of -5 counts as 0
        {2, 1500, 1200, 1, 2},   // practice 1v1, k = 10
        {3, 1500, 1200, 0, 24},  // practice 5v5, k = 32
        {4, 1500, 1200, 0, 0},   // no such kind
        {-1, 1500, 1200, 0, 0},
    };
    OnWorld([&] {
        for (const Case& c : cases)
            EXPECT_EQ(SCalcBattleScore(c.kind, c.a, c.b, c.higherWins), c.stake)
                << c.kind << " " << c.a << " " << c.b << " " << c.higherWins;
        // Both start at 1 so the checks can tell that a failed lookup writes zeros and does not
        // just leave them alone.
        i32 high = 1, low = 1;
        EXPECT_EQ(SGetBattlePredefScore()->GetPredefRate(-1, high, low), 0u);
        EXPECT_EQ(high, 0);
        EXPECT_EQ(low, 0);
    });
    // An empty rate table has no band: every stake is 0.
    ILogicCfg* empty = SPlayerBattlePredefScoreCreator::m_Creator.Create();
    ASSERT_NE(empty, nullptr);
    i32 high = 1, low = 1;
    EXPECT_EQ(static_cast<SPlayerBattlePredefScore*>(empty)->GetPredefRate(5, high, low), 0u);
    // This table was created directly from the creator, outside the configuration manager, so the
    // test has to release it.
    empty->Release();
}

// Both calls add to the gift score: 95 + 10 stops at the configured cap of 100, and 100 - 500
// stops at 0. The client is told the resulting score, not the change.
TEST_F(PlayerParts, GiftScoreStopsAtTheCapAndAtZeroAndTellsTheClient) {
    SPlayer* p = Enter(301, "GiftRt", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        p->GetBattleMan().ChgGiftScore(95, 0);
        p->GetBattleMan().ModGiftScore(10, 0, 0);
    });
    EXPECT_TRUE(Got(0, "BtS(0,100)"));
    OnWorld([&] {
        EXPECT_EQ(p->GetBattleMan().GetGiftScore(), 100);
        p->GetBattleMan().ModGiftScore(-500, 0, 0);
        EXPECT_EQ(p->GetBattleMan().GetGiftScore(), 0);
        // Only score type 0 exists.
        p->GetBattleMan().ModGiftScore(30, 1, 0);
        p->GetBattleMan().ChgGiftScore(50, 1);
        EXPECT_EQ(p->GetBattleMan().GetGiftScore(), 0);
    });
    EXPECT_TRUE(Got(0, "BtS(0,0)"));
    // A change to score type 1 must not leak into type 0, where adding 50 to the empty score would
    // have been sent as this call.
    EXPECT_FALSE(Got(0, "BtS(0,50)"));
}

// Follows one ladder score through 24, 24 (loss spared), 1500, 1492, 1497 and 1492. Rank entry 39
// counts the 1v1 win, 40 the 1v1 loss and 42 the 5v5 loss.
TEST_F(PlayerParts, BattleResultsCountWinsAndLossesAndSpareLowScores) {
    SPlayer* p = Enter(302, "LadderRt", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerBattleMan& bm = p->GetBattleMan();
        SWPlayerRankAgent& rank = p->GetRankAgent();
        bm.BattleChg(24, 0, 161, SBK_1V1);
        EXPECT_EQ(bm.GetScore(0), 24);
        EXPECT_EQ(bm.GetGiftScore(), 24);
        EXPECT_EQ(rank.GetScore(39), 1);
        // Below player_battle_unaffect_score a loss costs nothing but still counts.
        bm.BattleChg(-8, 0, 161, SBK_1V1);
        EXPECT_EQ(bm.GetScore(0), 24);
        EXPECT_EQ(rank.GetScore(40), 1);
        // Lifts the score from 24 to 1500, above the limit of 1000, so that the next loss of 8
        // really costs something.
        bm.ModBttleScore(1476);
        bm.BattleChg(-8, 0, 161, SBK_5V5);
        EXPECT_EQ(bm.GetScore(0), 1492);
        EXPECT_EQ(rank.GetScore(42), 1);
        // Practice kinds move the scores and count nothing.
        bm.BattleChg(5, 0, 161, SBK_PRACTICE_5V5);
        bm.BattleChg(-5, 0, 161, SBK_PRACTICE_1V1);
        EXPECT_EQ(bm.GetScore(0), 1492);
        // The three entries checked above already make 3, so this sum also shows that entry 41
        // stayed at zero and that practice added nothing.
        EXPECT_EQ(rank.GetScore(39) + rank.GetScore(40) + rank.GetScore(41) + rank.GetScore(42), 3);
        // Gains alone reach the gift score: 24 + 5 = 29. The losses of 8, 8 and 5 leave it
        // unchanged, even the one that lowered the ladder score.
        EXPECT_EQ(bm.GetGiftScore(), 29);
        EXPECT_EQ(bm.GetScore(1), 0);
    });
}

TEST_F(PlayerParts, ABattleResultStoredWhileAwayIsAppliedOneAtATime) {
    // Rows left by an earlier run would change both the score and the count below, so they go
    // first. The new rows must be in the table before the player enters.
    ASSERT_TRUE(Sql("DELETE FROM lost_battle_result WHERE uuid = 'uuid-303'"));
    ASSERT_TRUE(Sql("INSERT INTO lost_battle_result (uuid, map_id, result) VALUES ('uuid-303', 0, 16), "
                    "('uuid-303', 1, 9)"));
    SPlayer* p = Enter(303, "AwayRt", 0);
    ASSERT_NE(p, nullptr);
    i32 score = 0;
    // The stored result does not have to be applied by the time Enter returns, so the world is run
    // until the score moves away from 0.
    ASSERT_TRUE(PassUntil([&] {
        OnWorld([&] { score = p->GetBattleMan().GetScore(0); });
        return score != 0;
    }));
    EXPECT_EQ(score, 16);
    OnWorld([&] { EXPECT_EQ(p->GetRankAgent().GetScore(39), 1); });
    // The second result waits in the table for the next entry.
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM lost_battle_result WHERE uuid = 'uuid-303'"), "1");
    // The row with 16 has been removed after its use and the one with 9 is untouched, so no result
    // can be applied twice.
    EXPECT_EQ(SqlValue("SELECT result FROM lost_battle_result WHERE uuid = 'uuid-303'"), "9");
}

// ---- invitations ----

TEST_F(PlayerParts, AnInvitationAnsweredBeforeItsTimeOutActsAndALateOneIsRemoved) {
    SPlayer* p = Enter(311, "InviteRt", 0);
    ASSERT_NE(p, nullptr);
    u32 early = 0, late = 0;
    OnWorld([&] {
        // Two equal invitations made at the same moment. One is answered at 299000 ms, within the
        // limit of 300000; the other is left until 301000 ms.
        early = p->GetComInviter().AddTeamRecreateInst(300000);
        late = p->GetComInviter().AddTeamRecreateInst(300000);
    });
    ASSERT_NE(early, 0u);
    ASSERT_GT(late, early);
    EXPECT_TRUE(Got(0, "TReInst(300000," + std::to_string(early) + ")"));
    g_Ms += 299000;
    OnWorld([&] {
        SPlayerComInvite& inv = p->GetComInviter();
        inv.OnTime();
        EXPECT_EQ(inv.GetInviteCount(), 2u);
        inv.ReqRespons(311, early, 1);
        EXPECT_EQ(p->GetTeam().GetVoteValue(), 1);
        // An accepted answer uses up the record at once, without waiting for the sweep.
        EXPECT_EQ(inv.FindInvite(early), nullptr);
    });
    g_Ms += 2000;
    OnWorld([&] {
        p->GetComInviter().OnTime();
        EXPECT_EQ(p->GetComInviter().GetInviteCount(), 0u);
        // The late answer finds nothing and changes nothing.
        p->GetComInviter().ReqRespons(311, late, 0);
        EXPECT_EQ(p->GetTeam().GetVoteValue(), 1);
    });
    EXPECT_TRUE(Got(0, "RmvInvite(" + std::to_string(late) + ")"));
    // The client is told of a removal when an invitation runs out, not when it was answered in
    // time.
    EXPECT_FALSE(Got(0, "RmvInvite(" + std::to_string(early) + ")"));
    // An answer past the time-out that comes before the sweep does not act either.
    u32 unswept = 0;
    OnWorld([&] {
        // Clears the 1 left by the earlier answer; otherwise a vote wrongly set by the expired
        // invitation would look the same as the old one.
        p->GetTeam().SetVoteValue(0);
        unswept = p->GetComInviter().AddTeamRecreateInst(300000);
    });
    g_Ms += 300001;
    OnWorld([&] {
        // The answer itself checks the time-out. At 300001 ms it drops the record and tells the
        // client, but casts no vote.
        p->GetComInviter().ReqRespons(311, unswept, 1);
        EXPECT_EQ(p->GetTeam().GetVoteValue(), 0);
        EXPECT_EQ(p->GetComInviter().GetInviteCount(), 0u);
    });
    EXPECT_TRUE(Got(0, "RmvInvite(" + std::to_string(unswept) + ")"));
}

// Nobody calls the sweep by hand in play: the player's own once-a-second tick does.
TEST_F(PlayerParts, ThePlayersTicksSweepInvitationsOnceASecond) {
    SPlayer* p = Enter(314, "InviteTk", 0);
    ASSERT_NE(p, nullptr);
    u32 id = 0;
    OnWorld([&] { id = p->GetComInviter().AddTeamRecreateInst(10000); });
    ASSERT_NE(id, 0u);
    g_Ms += 10001;
    OnWorld([&] {
        // Ten ticks in a row include one for every remainder modulo 10, so the sweep runs exactly
        // once here whatever the tick count was at the start.
        for (int i = 0; i < 10; ++i) p->TimeTrigger10FPS();
        EXPECT_EQ(p->GetComInviter().GetInviteCount(), 0u);
    });
    EXPECT_TRUE(Got(0, "RmvInvite(" + std::to_string(id) + ")"));
}

// The once-a-second work runs in the tick whose count matches the player id modulo 10, so a world's players
// spread it over the ten ticks of a second.
TEST_F(PlayerParts, OnceASecondWorkRunsInTheTickOfThePlayersIdModuloTen) {
    // 340 and 350 share the remainder 0 and must sweep on the same phase; 343, 344 and 349 each
    // have their own.
    const u32 ids[] = {340, 350, 343, 344, 349};
    const char* names[] = {"PhaseA", "PhaseB", "PhaseC", "PhaseD", "PhaseE"};
    SPlayer* ps[5] = {};
    for (u32 i = 0; i < 5; ++i) {
        ps[i] = Enter(ids[i], names[i], i);
        ASSERT_NE(ps[i], nullptr) << ids[i];
    }
    OnWorld([&] {
        for (SPlayer* p : ps) ASSERT_NE(p->GetComInviter().AddTeamRecreateInst(10000), 0u);
    });
    g_Ms += 10001;
    i64 sweptAt[5] = {-1, -1, -1, -1, -1};
    OnWorld([&] {
        for (int tick = 0; tick < 10; ++tick) {
            for (u32 i = 0; i < 5; ++i) {
                ps[i]->TimeTrigger10FPS();
                // Notes the player's own tick count right after the trigger that emptied the list.
                // The first hit is kept, because the count of invitations stays 0 on later ticks.
                if (sweptAt[i] < 0 && ps[i]->GetComInviter().GetInviteCount() == 0) sweptAt[i] = ps[i]->GetTick();
            }
        }
    });
    for (u32 i = 0; i < 5; ++i) {
        ASSERT_GE(sweptAt[i], 0) << ids[i];
        // Just the remainders are compared, since the players need not have started counting
        // together. Player 343, for example, may be swept at tick 3, 13 or 23, but not at 14.
        EXPECT_EQ(sweptAt[i] % 10, ids[i] % 10) << ids[i];
    }
}

TEST_F(PlayerParts, OnlyTheInviteeAnswersAndRecordsExpireInIdOrder) {
    SPlayer* a = Enter(312, "KeeperRt", 0);
    SPlayer* b = Enter(313, "StrangerRt", 1);
    ASSERT_TRUE(a && b);
    u32 first = 0, second = 0, refused = 0;
    OnWorld([&] {
        SPlayerComInvite& inv = a->GetComInviter();
        first = inv.AddTeamRecreateInst(10000);
        second = inv.AddTeamRecreateInst(10000);
        // Someone else's answer leaves the record in place.
        b->GetComInviter().ReqRespons(312, first, 1);
        EXPECT_NE(inv.FindInvite(first), nullptr);
        EXPECT_EQ(a->GetTeam().GetVoteValue(), 0);
        // A refused vote answers 2 and sends the keeper nothing.
        refused = inv.AddTeamRecreateInst(10000);
        // Answering removes this record, so the sweep later has nothing to report for it.
        inv.ReqRespons(312, refused, 0);
        EXPECT_EQ(a->GetTeam().GetVoteValue(), 2);
        // A team transfer needs the owner in that team.
        SWorldPos pos;
        // An id of 0 means that no invitation was made. The same call succeeds two lines on, once
        // the owner's team id is 7.
        EXPECT_EQ(inv.AddTeamTransInvite(7, pos, 10000), 0u);
        a->SetTeamId(7);
        EXPECT_NE(inv.AddTeamTransInvite(7, pos, 10000), 0u);
    });
    g_Ms += 10001;
    ClearConn(conns[0]);
    OnWorld([&] { a->GetComInviter().OnTime(); });
    std::vector<std::string> removed;
    // Nine is the length of RmvInvite, so this keeps the removals with any id and leaves other
    // calls out.
    for (const std::string& c : CallsOf(0))
        if (c.compare(0, 9, "RmvInvite") == 0) removed.push_back(c);
    // Three records were still open: the first two votes and the team transfer. The refused vote
    // was already gone.
    ASSERT_EQ(removed.size(), 3u);
    EXPECT_EQ(removed[0], "RmvInvite(" + std::to_string(first) + ")");
    EXPECT_EQ(removed[1], "RmvInvite(" + std::to_string(second) + ")");
    EXPECT_FALSE(Got(1, "RmvInvite(" + std::to_string(first) + ")"));
    EXPECT_FALSE(Got(0, "RmvInvite(" + std::to_string(refused) + ")"));
}

TEST_F(PlayerParts, InvitationIdsStayUniqueWhenAnotherPlayerLeaves) {
    SPlayer* a = Enter(314, "StayRt", 0);
    ASSERT_NE(a, nullptr);
    u32 before = 0;
    OnWorld([&] { before = a->GetComInviter().AddTeamRecreateInst(10000); });
    Enter(315, "LeaveRt", 1);
    OnWorld([&] { Set().FindPlayer(315)->ReqLogout(); });
    // The logout is only a request. The player goes in a later pass, and its invitations must be
    // released before the next id is drawn for the comparison to mean anything.
    ASSERT_TRUE(PassUntil([&] { return Player(315) == nullptr; }));
    OnWorld([&] {
        u32 after = a->GetComInviter().AddTeamRecreateInst(10000);
        // The ids of both players come from one rising sequence, so a player leaving must neither
        // restart it nor hand an id out again.
        EXPECT_GT(after, before);
        // The leaver's release did not touch this player's record.
        EXPECT_NE(a->GetComInviter().FindInvite(before), nullptr);
    });
}

// ---- verification pictures ----

std::string Picture(u8 fill, u32 a, u32 b, u32 c, u32 d) {
    // Builds a picture message as the center sends it: two head bytes, the bitmap with every byte
    // set to the fill value, then the four answers as 32-bit numbers. The copy is done bytewise
    // because the answers need not lie on an aligned offset.
    std::string m(kVerifyCenterMsgSize, static_cast<char>(fill));
    m[0] = 15;
    m[1] = 0;
    u32 ans[4] = {a, b, c, d};
    std::memcpy(&m[2 + kVerifyBmpSize], ans, sizeof ans);
    return m;
}

TEST_F(PlayerParts, APictureGoesOutWholeAndTheAnswerIsChecked) {
    SPlayer* p = Enter(321, "VerifyRt", 0);
    ASSERT_NE(p, nullptr);
    // Nothing sent yet: no answer passes, not even the kept zeros.
    OnWorld([&] { p->GetVerify().RspVerification(0, 0, 0, 0); });
    EXPECT_TRUE(Got(0, "VeriRes(0)"));
    PushCenter(Picture(0x5A, 11, 22, 33, 44));
    // A message of another length is dropped.
    PushCenter(Picture(0x11, 1, 1, 1, 1).substr(0, kVerifyCenterMsgSize - 1));
    Pass();
    // The picture that was one byte short has not been stored, so just the whole one counts.
    OnWorld([&] { EXPECT_EQ(SGetWorldVerifyMgr()->GetCount(), 1u); });
    g_Ms += 1001;
    ClearConn(conns[0]);
    OnWorld([&] { p->GetVerify().SendVerificationToClient(); });
    FlushClients();
    {
        // The lock lives in this inner block because ClearConn below takes the same mutex, and
        // locking it twice from one thread is not allowed.
        std::lock_guard<std::mutex> g(conns[0].mu);
        bool found = false;
        for (const std::string& m : conns[0].msgs) {
            if (m.size() >= 2 && static_cast<u8>(m[0]) == 0x8B && m[1] == 0) {
                found = true;
                // Head and bitmap only: the four answers of the center's message must not travel
                // to the client.
                EXPECT_EQ(m.size(), 2u + kVerifyBmpSize);
                // Every byte after the head has to be the fill value, which shows that the bitmap
                // arrived complete and unmixed.
                EXPECT_EQ(m.find_first_not_of('\x5A', 2), std::string::npos);
            }
        }
        EXPECT_TRUE(found);
    }
    ClearConn(conns[0]);
    OnWorld([&] {
        // Right numbers in the wrong order fail. The failure does not use the picture up, so the
        // correct answer after it still passes.
        p->GetVerify().RspVerification(11, 22, 44, 33);
        p->GetVerify().RspVerification(11, 22, 33, 44);
    });
    EXPECT_EQ(CallsOf(0), (std::vector<std::string>{"VeriRes(0)", "VeriRes(1)"}));
}

TEST_F(PlayerParts, PicturesGoAtMostOnceASecondAndTheOldestMakesRoom) {
    SPlayer* p = Enter(322, "PaceRt", 0);
    ASSERT_NE(p, nullptr);
    // Without a picture the attempt sends nothing but still counts as the last send.
    g_Ms += 1001;
    OnWorld([&] {
        p->GetVerify().SendVerificationToClient();
        EXPECT_EQ(p->GetVerify().IsPending(), 0u);
    });
    // One more than the store holds. Each picture carries its number as the first answer, so after
    // the push number 0 is gone, index 0 holds 1 and index 99 holds 100.
    for (u32 i = 0; i < 101; ++i) PushCenter(Picture(static_cast<u8>(i), i, 0, 0, 0));
    Pass();
    OnWorld([&] {
        SWorldVerifyMgr* mgr = SGetWorldVerifyMgr();
        EXPECT_EQ(mgr->GetCount(), 100u);
        EXPECT_EQ(mgr->GetVerifyBmpInfo(0)->answer[0], 1u);
        EXPECT_EQ(mgr->GetVerifyBmpInfo(99)->answer[0], 100u);
        EXPECT_EQ(mgr->GetVerifyBmpInfo(100), nullptr);
    });
    // Counts the pictures received so far. The connection is not cleared in between, so the
    // expected values add up: 0, 1, 2.
    auto pictures = [&] {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[0].mu);
        int n = 0;
        for (const std::string& m : conns[0].msgs) n += m.size() >= 2 && static_cast<u8>(m[0]) == 0x8B ? 1 : 0;
        return n;
    };
    // Exactly 1000 ms after the last attempt is still too early; 1001 is enough. The refused
    // attempt does not restart the wait, or the single millisecond added next would not bring a
    // picture.
    g_Ms += 1000;
    OnWorld([&] { p->GetVerify().SendVerificationToClient(); });
    EXPECT_EQ(pictures(), 0);
    g_Ms += 1;
    OnWorld([&] { p->GetVerify().SendVerificationToClient(); });
    EXPECT_EQ(pictures(), 1);
    g_Ms += 1001;
    OnWorld([&] { p->GetVerify().SendVerificationToClient(); });
    EXPECT_EQ(pictures(), 2);
}

// ---- movies, god view, tables ----

TEST_F(PlayerParts, AMovieBlocksMovesUntilItStops) {
    SPlayer* p = Enter(331, "MovieRt", 0);
    ASSERT_NE(p, nullptr);
    ClearConn(conns[0]);
    OnWorld([&] {
        SPlayerMovie& m = p->GetMovie();
        // Movie 5 has no row in movie.txt, so playing does not depend on the table.
        EXPECT_EQ(m.Play(5), 1u);
        EXPECT_EQ(p->IsActionEnabled(SPAT_MOVE), 0u);
        EXPECT_EQ(p->IsActionEnabled(SPAT_SHOW), 0u);
        // A second movie is refused while one plays.
        EXPECT_EQ(m.Play(6), 0u);
        // Off a map that plays a scene movie, a stop request ends the movie at once.
        EXPECT_EQ(m.Play(0), 0u);
        EXPECT_EQ(m.IsPlaying(), 0u);
        EXPECT_EQ(p->IsActionEnabled(SPAT_MOVE), 1u);
        EXPECT_EQ(p->IsActionEnabled(SPAT_SHOW), 1u);
        m.Stop();
    });
    // The refused movie 6 sent nothing, and the extra Stop after the movie had ended did not send
    // a second StopMovie.
    EXPECT_EQ(CallsOf(0), (std::vector<std::string>{"PlayMovie(5)", "StopMovie()"}));
    OnWorld([&] {
        SMovieCfg* cfg = SGetMovieCfg();
        ASSERT_NE(cfg, nullptr);
        EXPECT_EQ(cfg->GetFlag(1), 7);
        EXPECT_EQ(cfg->GetIntAttr(2, SMCC_ENDMAINROLE_X), 1200);
        EXPECT_EQ(cfg->GetIntAttr(2, SMCC_ENDMAINYAW), 90);
        EXPECT_EQ(cfg->GetFlag(0), 0);
        // A movie id past the last row gives 0 and no error, the same value as a row whose flag is
        // 0.
        EXPECT_EQ(cfg->GetFlag(3), 0);
        // The description of row 1 is the text gate; read as a number it gives 0.
        EXPECT_EQ(cfg->GetIntAttr(1, SMCC_DESC), 0);
        ASSERT_NE(SGetAudioCfg(), nullptr);
        EXPECT_STREQ(SGetAudioCfg()->GetName(1), "horn");
        EXPECT_STREQ(SGetAudioCfg()->GetName(9), "");
    });
}

TEST_F(PlayerParts, GodViewIgnoresTheOwnAvatarAndADisabledViewer) {
    SPlayer* p = Enter(332, "ViewRt", 0);
    ASSERT_NE(p, nullptr);
    ClearConn(conns[0]);
    OnWorld([&] {
        SPlayerGodViewer& v = p->GetGodViewer();
        v.Focus(p->GetNpc());
        EXPECT_EQ(v.IsViewing(), 0u);
        v.Enable(1);
        v.Focus(p->GetNpc());
        v.Focus(nullptr);
        EXPECT_EQ(v.IsViewing(), 0u);
        // Stopping without a running view must not give back an action the view never took, nor
        // send StopView to the client.
        v.StopView();
        EXPECT_EQ(p->IsActionEnabled(SPAT_SHOW), 1u);
    });
    EXPECT_TRUE(CallsOf(0).empty());
}

TEST_F(PlayerParts, GodViewFollowsAnActorOfTheSameMapAndGivesTheAvatarBack) {
    i32 map = -1, other = -1;
    OnWorld([&] {
        map = SGetMapSet()->CreateMap(30, 0, 40000, 40000, 0);
        other = SGetMapSet()->CreateMap(31, 0, 40000, 40000, 0);
    });
    ASSERT_GE(map, 0);
    ASSERT_GE(other, 0);
    // The role rows are set to map 30 before the players enter, so that both come in on the map
    // just created.
    for (const char* name : {"WatcherRt", "WatchedRt"}) {
        EnsureRole(name);
        ASSERT_TRUE(Sql(std::string("UPDATE role SET map_id = 30, pos_x = ") + (name[5] == 'e' ? "100" : "9000") +
                        ", pos_y = 100, pos_z = 0, instance_id = 0 WHERE name = '" + name + "'"));
    }
    SPlayer* a = Enter(334, "WatcherRt", 0);
    SPlayer* b = Enter(335, "WatchedRt", 1);
    ASSERT_TRUE(a && b);
    i32 far = -1, there = -1;
    OnWorld([&] {
        ASSERT_NE(a->GetMap(), nullptr);
        ASSERT_EQ(a->GetMap(), b->GetMap());
        far = SNpcStore::Create(1, -1);
        there = SNpcStore::Create(1, -1);
        // One actor stands on the second map and the other on the watcher's, 20000 along x. The
        // map, not the distance, decides whether an actor can be watched.
        EXPECT_EQ(SGetNpcSet()->Add(far, other, SLogicVector(50, 50, 0)), 1u);
        EXPECT_EQ(SGetNpcSet()->Add(there, map, SLogicVector(20000, 300, 0)), 1u);
    });
    ClearConn(conns[0]);
    u32 bId = 0, thereId = 0;
    OnWorld([&] {
        SPlayerGodViewer& v = a->GetGodViewer();
        // The map's loading may hold action 0 already; the view adds one count of its own.
        const u32 base = a->GetActionCount(SPAT_SHOW);
        v.Enable(1);
        // An actor on another map is not watched.
        v.Focus(SNpcStore::GetNpc(far));
        EXPECT_EQ(v.IsViewing(), 0u);
        bId = b->GetNpc()->GetID();
        thereId = SNpcStore::GetNpc(there)->GetID();
        v.Focus(b->GetNpc());
        EXPECT_EQ(v.IsViewing(), 1u);
        // While the view runs, the watcher's own avatar is hidden from the other player; StopView
        // below makes it visible again.
        EXPECT_EQ(a->GetNpc()->IsVisibleTo(b), 0u);
        EXPECT_EQ(a->GetActionCount(SPAT_SHOW), base + 1);
        v.Active();
        EXPECT_EQ(a->GetNpc()->GetX(), b->GetNpc()->GetX());
        // A second focus ends the first view before the next.
        v.Focus(SNpcStore::GetNpc(there));
        EXPECT_EQ(v.GetFocusId(), thereId);
        // Still one above the start: the first view returned its count before the second took one.
        // Two counts here would leave the avatar blocked after StopView.
        EXPECT_EQ(a->GetActionCount(SPAT_SHOW), base + 1);
        v.StopView();
        EXPECT_EQ(a->GetNpc()->IsVisibleTo(b), 1u);
        EXPECT_EQ(a->GetActionCount(SPAT_SHOW), base);
    });
    // The StopView between the two Godfocus calls comes from switching the target. The refused
    // actor on the other map left no call at all.
    EXPECT_EQ(CallsOf(0), (std::vector<std::string>{"Godfocus(" + std::to_string(bId) + ")", "StopView(nil)",
                                                    "Godfocus(" + std::to_string(thereId) + ")", "StopView(nil)"}));
}

TEST_F(PlayerParts, ScriptsReachTheComponents) {
    SPlayer* p = Enter(333, "ScriptRt", 0);
    ASSERT_NE(p, nullptr);
    ClearConn(conns[0]);
    OnWorld([&] {
        // The stake is worked out inside the script: the upset of 1500 against 1200 gives 24,
        // which is then added as gift score. A failed assert in a script would keep ExcScript from
        // returning 1.
        EXPECT_EQ(p->ExcScript("Me:GetBattleMan():ModGiftScore(PlayerSet:CalcBattleScore(0, 1500, 1200, 0))"), 1u);
        EXPECT_EQ(p->GetBattleMan().GetGiftScore(), 24);
        EXPECT_EQ(p->ExcScript("Me:GetBattleMan():ModBttleScore(40)"), 1u);
        EXPECT_EQ(p->GetBattleMan().GetScore(0), 40);
        EXPECT_EQ(p->ExcScript("assert(Me:PlayMovie(3) == 1) Me:StopMovie()"), 1u);
        EXPECT_EQ(p->ExcScript("Me:GetVerify():RspVerification(1, 2, 3, 4)"), 1u);
        EXPECT_EQ(p->ExcScript("Me:GetGodViewer():Enable(1) assert(Me:GetGodViewer():IsEnabled() == 1)"), 1u);
        EXPECT_EQ(p->ExcScript("Me:GetComInviter():ReqRespons(333, 12345, 1)"), 1u);
    });
    // The ladder score change and the answer to the unknown invitation 12345 send the client
    // nothing, so four calls remain.
    EXPECT_EQ(CallsOf(0), (std::vector<std::string>{"BtS(0,24)", "PlayMovie(3)", "StopMovie()", "VeriRes(0)"}));
}

// The player's messages through the scripts reach its client as chat records with the fixed values the calls
// add (SysMsgID: value 0, 2000 ms, show type 1, flag 0; SysMsg: flag 0; ShowBanner through the player), the
// banner is hidden and the billboard shown with its twenty texts; the team, the bag and the instance exit
// position answer.
TEST_F(PlayerParts, ScriptMessagesCarryTheirFixedValuesAndTheStateQueriesAnswer) {
    SPlayer* p = Enter(334, "ScriptMsg", 0);
    ASSERT_NE(p, nullptr);
    ClearConn(conns[0]);
    std::string texts;
    for (int i = 0; i < 20; ++i) texts += ", 't" + std::to_string(i) + "'";
    OnWorld([&] {
        EXPECT_EQ(p->ExcScript("assert(Me:SysMsgID(77, 3, 5, 'a', 'b') == 1)"), 1u);
        EXPECT_EQ(p->ExcScript("assert(Me:SysMsg('hello', 2, 6) == 1)"), 1u);
        EXPECT_EQ(p->ExcScript("Me:ShowBanner(78, 4, 9, 'c')"), 1u);
        EXPECT_EQ(p->ExcScript("Me:HideBanner()"), 1u);
        EXPECT_EQ(p->ExcScript(("Me:ShowGameBillboard(1, -2" + texts + ")").c_str()), 1u);
        EXPECT_EQ(p->ExcScript("assert(Me:IsInTeam() == 0)"), 1u);
        EXPECT_EQ(p->ExcScript("assert(Me:ChkItemCanPlace(9999, 9999, 9999, 0, 1) == 0)"), 1u);
        EXPECT_EQ(p->ExcScript("assert(Me:ChkItemCanPlace(1, 1, 1, 0, 0) == 0)"), 1u);
        EXPECT_EQ(p->ExcScript("Me:SetInstanceRemPos(1, 300, 400, 5, 7)"), 1u);
        const SWorldPos& rem = p->GetInstanceRemPos();
        EXPECT_EQ(std::vector<i64>({rem.mapId, rem.instanceId, rem.x, rem.y, rem.z}),
                  std::vector<i64>({1, 7, 300, 400, 5}));
        // Leaving out the last two arguments sets z and the instance to 0; the 5 and 7 of the call
        // before must not survive.
        EXPECT_EQ(p->ExcScript("Me:SetInstanceRemPos(1, 10, 20)"), 1u);
        EXPECT_EQ(std::vector<i64>({p->GetInstanceRemPos().instanceId, p->GetInstanceRemPos().z}),
                  std::vector<i64>({0, 0}));
    });
    const std::vector<std::string> calls = CallsOf(0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "HideBaner()"), 1);
    std::string bib = "ShowBib(1,-2";
    for (int i = 0; i < 20; ++i) bib += ",'t" + std::to_string(i) + "'";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), bib + ")"), 1) << ::testing::PrintToString(calls);
    // The chat records: 0x7C, the kind, then the fields as packed.
    std::vector<std::string> recs;
    {
        std::lock_guard<std::mutex> g(conns[0].mu);
        for (const std::string& m : conns[0].msgs)
            if (m.size() >= 2 && static_cast<u8>(m[0]) == 0x7C) recs.push_back(m);
    }
    // One record for each of SysMsgID, SysMsg and ShowBanner, in the order the scripts ran.
    ASSERT_EQ(recs.size(), 3u);
    // Reads n bytes, at most 4, into a zeroed number. This gives the right value on a
    // little-endian machine; the size checks before its uses keep the reads inside the record.
    auto num = [](const std::string& m, size_t at, size_t n) {
        u32 v = 0;
        std::memcpy(&v, m.data() + at, n);
        return v;
    };
    const std::string& id = recs[0];
    ASSERT_GE(id.size(), 16u);
    // The second and third script arguments change places in the record: SysMsgID(77, 3, 5) puts 5
    // at byte 2 and 3 at byte 3. The 2000 ms fill two bytes at offset 12.
    EXPECT_EQ(std::vector<u32>({static_cast<u8>(id[1]), num(id, 2, 1), num(id, 3, 1), num(id, 4, 4), num(id, 8, 4),
                                num(id, 12, 2), num(id, 14, 1), num(id, 15, 1)}),
              std::vector<u32>({0, 5, 3, 77, 0, 2000, 1, 0}));
    // The length is given because the expected text holds zero bytes; built from the literal alone
    // it would end after the a.
    EXPECT_EQ(id.substr(16), std::string("a\0b\0\0\0", 6));
    const std::string& text = recs[1];
    ASSERT_GE(text.size(), 6u);
    // Here too the last argument comes first: 6, then 2, then the fixed flag 0. The text starts at
    // byte 6; byte 5 is not compared.
    EXPECT_EQ(std::vector<u32>({static_cast<u8>(text[1]), num(text, 2, 1), num(text, 3, 1), num(text, 4, 1)}),
              std::vector<u32>({1, 6, 2, 0}));
    EXPECT_EQ(text.substr(6), std::string("hello\0", 6));
    const std::string& banner = recs[2];
    ASSERT_GE(banner.size(), 14u);
    // The banner keeps its arguments in script order, 78, 4 and 9, with widths of 4, 2 and 4
    // bytes, followed by two single bytes of 1.
    EXPECT_EQ(std::vector<u32>({static_cast<u8>(banner[1]), num(banner, 2, 4), num(banner, 6, 2), num(banner, 8, 4),
                                num(banner, 12, 1), num(banner, 13, 1)}),
              std::vector<u32>({7, 78, 4, 9, 1, 1}));
}

}  // namespace
