// The center's instance rankings: clears ranked and capped, the answers to the worlds, first kills and
// announcements, the paced save and its retry, the reload's best time, and the shut-down wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

#include "center/society/center_chatmgr.h"
#include "center/society/center_gm_cmd.h"
#include "center/society/instance_ranking.h"
#include "tests/center/society/society_center_fixture.h"
#include "tests/support/rows_result.h"
#include "tests/support/sql_call.h"

namespace {

using teamtest::CallBytes;
using teamtest::CallName;
using teamtest::FakePlayer;

// The expected strings below hold this id as a literal 5, in "SetInsRank 5,1,1" and in the SQL
// calls alike, so another map id has to be changed there too.
constexpr u32 kMap = 5;  // template category 6: announced twice

// Builds the context that comes back with a database answer: the byte 11, the operation, then map
// and level as four raw bytes each from offsets 2 and 6. All ten bytes count: the reload test cuts
// one off and expects the answer to be ignored.
std::string Ctx(u8 op, u32 map, u32 level) {
    std::string c(10, '\0');
    c[0] = 11;
    c[1] = static_cast<char>(op);
    std::memcpy(&c[2], &map, 4);
    std::memcpy(&c[6], &level, 4);
    return c;
}

// The family 12 messages of that kind a player was sent.
std::vector<std::string> Family12(const FakePlayer* p, u8 kind) {
    std::vector<std::string> out;
    // Kinds asked for below are 0 for the list, 1 for the best time, 2 for the first kill and 3
    // for the player's own line. The size test comes first so that m[1] is not read from a shorter
    // message.
    for (const std::string& m : p->sent)
        if (m.size() >= 2 && m[0] == 12 && static_cast<u8>(m[1]) == kind) out.push_back(m);
    return out;
}

// Copies entry i out of a list message, since the bytes in the string have no alignment to rely
// on. Nothing here checks the length, so callers assert the message size first.
SRankingRecDescCom Entry(const std::string& m, u32 i) {
    SRankingRecDescCom e{};
    std::memcpy(&e, m.data() + kRankListHead + 56 * i, 56);
    return e;
}

// Runs the ranking module inside a test center, with fake players and a recording database
// procedure. Work on the module goes through OnCenter or ToWorlds; the latter also returns what
// each world was sent.
class InstRank : public sctest::SocietyCenter {
protected:
    InstRank() : SocietyCenter({SCM_INSTRANKING, SCM_GMCMD}) {}
    void BeforeCfgLoad() override {
        // Registered before the configuration loads, so that the map's category is there from the
        // start of each test.
        wptest::RegTestMapTables(g_CfgMgr, {{kMap, {{"map_cate", 6}}}}, {});
    }
    // The center goes down first and the map tables after it, so they stay in place for as long as
    // the center may read them.
    void TearDown() override {
        SocietyCenter::TearDown();
        wptest::EndTestMapTables();
    }
    SInstanceRanking* Rank() { return Module<SInstanceRanking>(SCM_INSTRANKING); }
    FakePlayer* Player(u32 id, const std::string& name, i32 prof = 2) {
        FakePlayer* p = Fake(id, name.c_str());
        p->GetShrData().ChgWorldShrIData(SPSW_PROF, prof);
        return p;
    }
    // Reports the same clear for each player, one by one in the order given. The expected 1 means
    // that the report was taken, not that it improved anything: a ranked player's slower time is
    // answered with 1 as well. Players sharing a stamp count as one run for the first kill.
    void Clear(u32 map, i32 level, u32 time, u32 stamp, std::initializer_list<FakePlayer*> players) {
        OnCenter([&] {
            for (FakePlayer* p : players) EXPECT_EQ(Rank()->ReqUpdate(p->GetPlayerId(), map, level, time, stamp, "Boss"), 1u);
        });
    }
    // Answers every save the module is waiting for, as the database would.
    void AnswerSaves() {
        // Each pass hands over one answer of either operation, both successful, and the loop ends
        // only once the module counts no save as pending. Tests that need a save to stay
        // unanswered must not call this.
        OnCenter([&] {
            while (Rank()->GetPendingSaves() > 0) {
                orvtest::RowsResult r(1, Ctx(1, kMap, 1));
                orvtest::RowsResult f(1, Ctx(0, kMap, 1));
                Rank()->ProcessDbRet(&r);
                Rank()->ProcessDbRet(&f);
            }
        });
    }
};

TEST_F(InstRank, EqualTimesShareARankAndTheCacheIsCutToThirtyWhenItOverflows) {
    FakePlayer* a = Player(101, "RkA");
    FakePlayer* b = Player(102, "RkB");
    FakePlayer* c = Player(103, "RkC");
    // RkB reports before RkA at the same time, so the order checked below can only come from the
    // names, not from the arrival.
    Clear(kMap, 1, 100, 7, {b, a});
    Clear(kMap, 1, 101, 8, {c});
    a->Clear();
    // The fourth argument is the list version the client holds, the sixth asks for the player's
    // own line, and the last is a number handed back in the answer, here 9 at offset 15.
    OnCenter([&] { EXPECT_EQ(Rank()->ReqRkLs(101, 15, SInstanceRanking::Key(kMap, 1), 0, 0, 1, 9), 1u); });
    auto lists = Family12(a, 0);
    ASSERT_EQ(lists.size(), 1u);
    // A head of 19 bytes and 56 for each entry, so 187 bytes for three; byte 10 of the head is the
    // number of entries.
    ASSERT_EQ(lists[0].size(), 19u + 3 * 56);
    EXPECT_EQ(static_cast<u8>(lists[0][10]), 3);
    EXPECT_EQ(teamtest::Get32(lists[0], 15), 9u);
    const char* names[] = {"RkA", "RkB", "RkC"};
    const u16 ranks[] = {1, 1, 2};
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_STREQ(Entry(lists[0], i).name, names[i]);
        EXPECT_EQ(Entry(lists[0], i).rank, ranks[i]) << names[i];
        EXPECT_EQ(Entry(lists[0], i).prof, 2);
    }
    auto self = Family12(a, 3);
    ASSERT_EQ(self.size(), 1u);
    ASSERT_EQ(self[0].size(), 72u);
    EXPECT_EQ(teamtest::Get32(self[0], 12), 1u);

    // 51 records: the 51st sorts the cache at once, leaving 30 in the cache and in the ranking.
    std::vector<FakePlayer*> more;
    for (u32 i = 0; i < 48; ++i) more.push_back(Player(200 + i, "RkM" + std::to_string(i)));
    OnCenter([&] {
        // With the three from above this makes 51 records. The new times run from 200 to 247, all
        // slower than 100 and 101, so the thirty kept are those three and RkM0 to RkM26.
        for (u32 i = 0; i < 48; ++i) Rank()->ReqUpdate(200 + i, kMap, 1, 200 + i, 9, "");
        const auto* cache = Rank()->GetCache(SInstanceRanking::Key(kMap, 1));
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->recs.size(), 30u);
        EXPECT_EQ(Rank()->GetRanking(SInstanceRanking::Key(kMap, 1))->list.size(), 30u);
    });
    a->Clear();
    OnCenter([&] { Rank()->ReqRkLs(101, 15, SInstanceRanking::Key(kMap, 1), 0, 0, 0, 0); });
    lists = Family12(a, 0);
    ASSERT_EQ(lists.size(), 1u);
    // 19 + 30 * 56 = 1699: a full list of thirty.
    EXPECT_EQ(lists[0].size(), 1699u);
}

TEST_F(InstRank, AnOverflowKeepsTheThirtyFastestTiesInNameOrderAndSavesThemRanked) {
    // 51 clears arriving out of name order, four or so to each time, so the cut falls inside a tie.
    struct Clr {
        std::string name;
        u32 time;
    };
    std::vector<Clr> all;
    for (u32 i = 0; i < 51; ++i) {
        char name[8];
        // Two digits keep the name order equal to the number order; with one digit, RkO10 would
        // sort before RkO2 and the list would not be in name order as the sort below needs.
        std::snprintf(name, sizeof name, "RkO%02u", i);
        // Thirteen different times, 300 to 312. Four players share each, except 306, which has
        // only three (12, 25 and 38).
        all.push_back({name, 300 + (i * 7) % 13});
        Player(500 + i, name);
    }
    OnCenter([&] {
        for (u32 j = 0; j < 51; ++j) {
            // 19 and 51 have no common factor, so j from 0 to 50 reaches every player exactly
            // once, in the order 0, 19, 38, 6 and so on.
            const u32 i = (j * 19) % 51;
            Rank()->ReqUpdate(500 + i, kMap, 1, all[i].time, 9, "");
        }
    });
    std::vector<Clr> want = all;  // in name order already
    // The stable sort leaves equal times in name order, which is the tie rule expected of the
    // module. Times 300 to 306 fill 27 places, so the last three go to RkO01, RkO14 and RkO27 at
    // 307, while RkO40 with the same time is cut.
    std::stable_sort(want.begin(), want.end(), [](const Clr& a, const Clr& b) { return a.time < b.time; });
    want.resize(30);
    ASSERT_EQ(want[27].time, want[28].time);  // the tie the cut goes through
    std::vector<u16> dense(30);
    // The rank rises by one only where the time changes, with no gaps after a tie: the four at 300
    // have rank 1, the four at 301 rank 2, and the three left at 307 rank 8.
    for (u32 i = 0; i < 30; ++i) dense[i] = static_cast<u16>(i == 0 ? 1 : dense[i - 1] + (want[i].time != want[i - 1].time));
    const u32 key = SInstanceRanking::Key(kMap, 1);
    OnCenter([&] {
        const auto* ranking = Rank()->GetRanking(key);
        ASSERT_NE(ranking, nullptr);
        ASSERT_EQ(ranking->list.size(), 30u);
        std::map<std::string, u16> rankOf;
        for (u32 i = 0; i < 30; ++i) {
            EXPECT_STREQ(ranking->list[i].name, want[i].name.c_str()) << i;
            EXPECT_EQ(ranking->list[i].value, want[i].time) << i;
            EXPECT_EQ(ranking->list[i].rank, dense[i]) << i;
            rankOf[want[i].name] = dense[i];
        }
        // The cache keeps exactly those, still in name order, each with its rank.
        const auto* cache = Rank()->GetCache(key);
        ASSERT_EQ(cache->recs.size(), 30u);
        // A std::map runs in name order like the cache, so the two can be walked in step; one
        // wrong or missing name shows up as a mismatch. The size asserted above keeps the iterator
        // from passing the end.
        auto kept = rankOf.begin();
        for (const SRankingRecDescCom& r : cache->recs) {
            EXPECT_EQ(r.name, kept->first);
            EXPECT_EQ(r.rank, kept->second) << r.name;
            EXPECT_EQ(r.offset, 0) << r.name;
            ++kept;
        }
    });
    proc.Clear();
    OnCenter([&] { Rank()->TimeTrigger1FPS(); });
    const auto saves = proc.Named("SetInsRank");
    ASSERT_EQ(saves.size(), 30u);
    for (u32 i = 0; i < 30; ++i) {
        char line[80];
        // The fourth number is the position, not the rank: the four players tied at rank 1 are
        // saved as 1, 2, 3 and 4.
        std::snprintf(line, sizeof line, "SetInsRank 5,1,1,%u,'%s','',%u,2,0,0,0,0", i + 1, want[i].name.c_str(),
                      want[i].time);
        EXPECT_EQ(saves[i], line);
    }
    AnswerSaves();
    // One that was cut comes back fastest: the next save's sort puts it first, still thirty long.
    OnCenter([&] {
        // Read before the update, so that the check below proves that the whole sequence raises
        // the version by exactly one.
        const u16 version = Rank()->GetRanking(key)->version;
        Rank()->ReqUpdate(550, kMap, 1, 299, 10, "");
        for (u32 i = 0; i < 5; ++i) Rank()->TimeTrigger1FPS();
        const auto* ranking = Rank()->GetRanking(key);
        ASSERT_EQ(ranking->list.size(), 30u);
        EXPECT_STREQ(ranking->list[0].name, "RkO50");
        EXPECT_EQ(ranking->list[1].rank, 2);
        // RkO50, cut earlier with 312, now leads with 299 and pushes everyone down one place.
        // RkO27 drops out and RkO14, formerly 29th, is the last.
        EXPECT_STREQ(ranking->list[29].name, want[28].name.c_str());
        EXPECT_EQ(ranking->version, version + 1);
        EXPECT_EQ(Rank()->GetCache(key)->recs.size(), 30u);
    });
}

TEST_F(InstRank, AClientHoldingTheCurrentVersionGetsOnlyTheConfirmation) {
    FakePlayer* a = Player(101, "RkA");
    const u32 key = SInstanceRanking::Key(kMap, 2);
    Clear(kMap, 2, 100, 7, {a});
    u16 version = 0;
    OnCenter([&] {
        // This first request publishes the ranking, which gives the test a current version to
        // compare with.
        Rank()->ReqRkLs(101, 15, key, 0, 0, 0, 0);
        version = Rank()->GetRanking(key)->version;
    });
    struct Case {
        i32 version;
        u32 wantSelf;
        size_t confirmations, lists, selves;
    } cases[] = {{version, 0, 1, 0, 0}, {version, 1, 1, 0, 1}, {version + 1, 0, 0, 1, 1}};
    for (const Case& k : cases) {
        a->Clear();
        OnCenter([&] { EXPECT_EQ(Rank()->ReqRkLs(101, 15, key, k.version, 1, k.wantSelf, 4), 1u); });
        EXPECT_EQ(a->Calls("WRankMgr:ResRkLs").size(), k.confirmations) << k.version << "/" << k.wantSelf;
        EXPECT_EQ(Family12(a, 0).size(), k.lists) << k.version << "/" << k.wantSelf;
        EXPECT_EQ(Family12(a, 3).size(), k.selves) << k.version << "/" << k.wantSelf;
        // The total shows that no message of another kind was sent besides those counted.
        EXPECT_EQ(a->sent.size(), k.confirmations + k.lists + k.selves);
    }
    if (!a->Calls("WRankMgr:ResRkLs").empty()) {
        EXPECT_EQ(a->Calls("WRankMgr:ResRkLs")[0], CallBytes("WRankMgr:ResRkLs", 101u, key, 4));
    }
    // A player not online gets nothing and the call answers 0.
    OnCenter([&] { EXPECT_EQ(Rank()->ReqRkLs(999, 15, key, 0, 0, 1, 0), 0u); });
}

TEST_F(InstRank, FirstKillsTakeOneRunOfFiveAndOnlyBetterTimesAreAnnounced) {
    std::vector<FakePlayer*> run;
    for (u32 i = 0; i < 6; ++i) run.push_back(Player(300 + i, "Fk" + std::to_string(i)));
    FakePlayer* other = Player(310, "FkOther");
    // The first clear: first kill and best time, each announced twice (category 6) on every world.
    auto worlds = ToWorlds([&] { Rank()->ReqUpdate(300, kMap, 3, 60, 42, "Boss"); });
    for (u32 w = 1; w <= 2; ++w) {
        u32 gmsg = 0;
        for (const std::string& r : worlds[w]) gmsg += CallName(r) == "ChatMgr:GMsg";
        EXPECT_EQ(gmsg, 4u) << "world " << w;
    }
    // The first-kill notice carries the run's stamp, 42, while the best-time notice carries the
    // time, 60.
    EXPECT_EQ(run[0]->Calls("WRankMgr:OnNtfyFK"), std::vector<std::string>{CallBytes("WRankMgr:OnNtfyFK", 300u, 42u)});
    EXPECT_EQ(run[0]->Calls("WRankMgr:OnNtfyIT"), std::vector<std::string>{CallBytes("WRankMgr:OnNtfyIT", 300u, 60u)});
    // The rest of the same run: four more enter the first kill, the sixth is refused.
    Clear(kMap, 3, 60, 42, {run[1], run[2], run[3], run[4], run[5]});
    for (u32 i = 1; i < 5; ++i) EXPECT_EQ(run[i]->Calls("WRankMgr:OnNtfyFK").size(), 1u) << i;
    EXPECT_TRUE(run[5]->Calls("WRankMgr:OnNtfyFK").empty());
    // Another run, slower: nobody enters the first kill and nothing is announced.
    worlds = ToWorlds([&] { Rank()->ReqUpdate(310, kMap, 3, 61, 43, "Boss"); });
    for (const std::string& r : worlds[1]) EXPECT_NE(CallName(r), "ChatMgr:GMsg");
    EXPECT_TRUE(other->Calls("WRankMgr:OnNtfyFK").empty());
    EXPECT_TRUE(other->Calls("WRankMgr:OnNtfyIT").empty());
    // A slower time of a ranked player changes nothing.
    run[0]->Clear();
    Clear(kMap, 3, 90, 44, {run[0]});
    EXPECT_TRUE(run[0]->Calls("WRankMgr:OnNtfyIT").empty());
    OnCenter([&] {
        const auto* fk = Rank()->GetFirstKill(SInstanceRanking::Key(kMap, 3));
        ASSERT_NE(fk, nullptr);
        EXPECT_EQ(fk->count, 5);
        EXPECT_EQ(fk->stamp, 42u);
        EXPECT_EQ(Rank()->GetCache(SInstanceRanking::Key(kMap, 3))->recs.at("Fk0").value, 60u);
        run[0]->Clear();
        EXPECT_EQ(Rank()->ReqFirstK(300, kMap, 3), 1u);
        // Level 4 was never cleared, so there is no first kill to send and the answer is 0.
        EXPECT_EQ(Rank()->ReqFirstK(300, kMap, 4), 0u);
        // Everybody of the run cleared in 60 s: the best-time holders are the first five of the ranking.
        EXPECT_EQ(Rank()->ReqInstT(300, kMap, 3), 1u);
    });
    auto fkMsg = Family12(run[0], 2);
    ASSERT_EQ(fkMsg.size(), 1u);
    // A head of 18 bytes and 24 for each of the five entries.
    EXPECT_EQ(fkMsg[0].size(), 18u + 5 * 24);
    EXPECT_EQ(teamtest::Get32(fkMsg[0], 14), 42u);
    auto best = Family12(run[0], 1);
    ASSERT_EQ(best.size(), 1u);
    // Six players hold 60 s, but the message names no more than five.
    EXPECT_EQ(teamtest::Get32(best[0], 10), 5u);
    EXPECT_EQ(teamtest::Get32(best[0], 14), 60u);
}

TEST_F(InstRank, ACaptainSpeaksForItsTeamAndAMemberDoesNot) {
    FakePlayer* cap = Player(401, "Cap");
    FakePlayer* mem = Player(402, "Mem");
    // The first player given becomes the captain, as the captain flags checked at the end confirm.
    TeamOf({cap, mem});
    // The member has to report first: it gets its own notice but the worlds hear nothing, which
    // leaves the announcement to the captain's later report of the same run.
    auto worlds = ToWorlds([&] { Rank()->ReqUpdate(402, kMap, 5, 30, 50, "Boss"); });
    for (const std::string& r : worlds[1]) EXPECT_NE(CallName(r), "ChatMgr:GMsg");
    EXPECT_EQ(mem->Calls("WRankMgr:OnNtfyIT").size(), 1u);
    worlds = ToWorlds([&] { Rank()->ReqUpdate(401, kMap, 5, 30, 50, "Boss"); });
    u32 gmsg = 0;
    for (const std::string& r : worlds[1]) gmsg += CallName(r) == "ChatMgr:GMsg";
    // It enters its run's first kill and ties its run's best time: both announced.
    EXPECT_EQ(gmsg, 4u);
    OnCenter([&] {
        const auto* fk = Rank()->GetFirstKill(SInstanceRanking::Key(kMap, 5));
        ASSERT_NE(fk, nullptr);
        ASSERT_EQ(fk->count, 2);
        // Entries stand in order of arrival, so the member comes before its captain.
        EXPECT_EQ(fk->entries[0].captain, 0u);
        EXPECT_EQ(fk->entries[1].captain, 1u);
    });
}

TEST_F(InstRank, TheGmsClearEmptiesEveryRankingInTheDatabaseAndOnEveryWorld) {
    const u32 k1 = SInstanceRanking::Key(kMap, 1), k2 = SInstanceRanking::Key(kMap, 2);
    Clear(kMap, 1, 100, 7, {Player(101, "RkA")});
    Clear(kMap, 2, 100, 7, {Player(102, "RkB")});
    OnCenter([&] { Rank()->ReqRkLs(101, 15, k1, 0, 0, 0, 0); });  // only the first is published
    // Forgets the calls made so far, so that the counts below belong to the clear alone.
    proc.Clear();
    auto worlds = ToWorlds([&] { Module<SCenterGMCmd>(SCM_GMCMD)->ClearAllInstRank(); });
    for (u32 w = 1; w <= 2; ++w)
        EXPECT_EQ(worlds[w], (std::vector<std::string>{CallBytes("WRankMgr:ClearInsRank", k1),
                                                      CallBytes("WRankMgr:ClearAllInst")}))
            << w;
    // One call empties the database for all rankings, whereas the worlds get a separate call for
    // the published one ahead of the general clear. The unpublished k2 gets none of its own.
    EXPECT_EQ(proc.Named("ClearAllInsRank").size(), 1u);
    OnCenter([&] {
        for (u32 k : {k1, k2}) {
            EXPECT_EQ(Rank()->GetCache(k), nullptr);
            EXPECT_EQ(Rank()->GetRanking(k), nullptr);
            EXPECT_EQ(Rank()->GetFirstKill(k), nullptr);
        }
        // Nothing is left to save.
        EXPECT_EQ(Rank()->SaveInstRkLs(1), 1u);
    });
    EXPECT_TRUE(proc.Named("SetInsRank").empty());
}

TEST_F(InstRank, ThePacedSaveWritesWholeCachesAndSavesARefusedOneAgainInFull) {
    Clear(kMap, 1, 100, 7, {Player(101, "RkA"), Player(102, "RkB"), Player(103, "RkC")});
    proc.Clear();
    OnCenter([&] { Rank()->TimeTrigger1FPS(); });
    EXPECT_EQ(proc.Named("ClearInsRank"), std::vector<std::string>{"ClearInsRank 5,1,1"});
    ASSERT_EQ(proc.Named("SetInsRank").size(), 3u);
    EXPECT_EQ(proc.Named("SetInsRank")[0], "SetInsRank 5,1,1,1,'RkA','',100,2,0,0,0,0");
    AnswerSaves();
    // A second clear, and the database refuses the second position.
    Clear(kMap, 1, 90, 8, {Player(104, "RkD")});
    proc.Clear();
    proc.refuseName = "SetInsRank";
    // Four records are due and the second is refused. Only the first then shows in the record, so
    // the module stops there instead of trying the rest, and the cache stays dirty.
    proc.refuseNth = 2;
    OnCenter([&] {
        for (u32 i = 0; i < 5; ++i) Rank()->TimeTrigger1FPS();
    });
    EXPECT_EQ(proc.Named("SetInsRank").size(), 1u);
    OnCenter([&] { EXPECT_EQ(Rank()->GetCache(SInstanceRanking::Key(kMap, 1))->dirty, 1); });
    AnswerSaves();
    proc.Clear();
    proc.refuseName.clear();
    OnCenter([&] {
        for (u32 i = 0; i < 5; ++i) Rank()->TimeTrigger1FPS();
    });
    // The retry starts over by emptying the stored ranking and writes all four, including the
    // position that had already gone through.
    EXPECT_EQ(proc.Named("ClearInsRank").size(), 1u);
    ASSERT_EQ(proc.Named("SetInsRank").size(), 4u);
    EXPECT_EQ(proc.Named("SetInsRank")[0], "SetInsRank 5,1,1,1,'RkD','',90,2,0,0,0,0");
    // Dirty drops as soon as all calls are accepted; no answer has been given at this point.
    OnCenter([&] { EXPECT_EQ(Rank()->GetCache(SInstanceRanking::Key(kMap, 1))->dirty, 0); });
}

TEST_F(InstRank, TheShutdownWaitsForTheSavesAtMostThreeSeconds) {
    Clear(kMap, 1, 100, 7, {Player(101, "RkA")});
    OnCenter([&] {
        // The notice itself sets off the save of what is still unsaved, so the loop answers 0
        // until AnswerSaves has run.
        Rank()->NotifyShutdown();
        EXPECT_EQ(Rank()->ShutdownLoop(), 0u);
    });
    AnswerSaves();
    OnCenter([&] { EXPECT_EQ(Rank()->ShutdownLoop(), 1u); });
    // Saves that never come back: given up after 3 s.
    Clear(kMap, 1, 90, 8, {Player(102, "RkB")});
    const auto start = std::chrono::steady_clock::now();
    u32 done = 0;
    OnCenter([&] { Rank()->NotifyShutdown(); });
    // The 30 s limit only keeps a broken wait from hanging the test; done would then still be 0
    // and the check below fails. The clock starts before the notice, so the measured span covers
    // the whole wait.
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        OnCenter([&] { done = Rank()->ShutdownLoop(); });
    EXPECT_EQ(done, 1u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
}

TEST_F(InstRank, AfterAReloadOnlyAClearFasterThanTheStoredBestIsAnnounced) {
    orvtest::SqlCaller sql(db);
    // Rows in the database outlive a test run, so level 6 is emptied first; otherwise old records
    // could appear among the three expected.
    ASSERT_EQ(sql.Call("CALL ClearInsRank(5, 6, 1)"), "1");
    // Saved through the real procedures.
    Clear(kMap, 6, 100, 7, {Player(101, "RkA"), Player(102, "RkB")});
    Clear(kMap, 6, 120, 8, {Player(103, "RkC")});
    AnswerSaves();
    OnCenter([&] {
        // Puts the real database procedures back in place of the recording ones. AnswerSaves comes
        // before this, so that no save made through the recorder is still counted as pending.
        cc->SwapDataProcedure(saved);
        ASSERT_TRUE(cc->InitDBProcs(startupCfg, 0));
        Rank()->SaveInstRkLs(1);
    });
    const auto start = std::chrono::steady_clock::now();
    u32 pending = 1;
    while (pending && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        OnCenter([&] {
            // Real answers arrive only when the results are processed, so each pass collects them
            // before reading the count.
            cc->ProcessDBResults();
            pending = Rank()->GetPendingSaves();
        });
    ASSERT_EQ(pending, 0u);
    orvtest::SqlRows rows;
    ASSERT_EQ(sql.Call("CALL GetInsRank(5, 6, 1)", &rows), "1");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][4], "RkA");
    EXPECT_EQ(rows[2][6], "120");

    // A fresh module loads the rows: ranks 1, 1, 2, and the stored best is the one to beat.
    FakePlayer* slow = Player(104, "RkSlow");
    FakePlayer* fast = Player(105, "RkFast");
    OnCenter([&] {
        // A separate module with nothing in memory, so whatever it ranks comes from the rows
        // handed to it.
        SInstanceRanking fresh;
        orvtest::RowsResult r(1, Ctx(3, kMap, 6), rows);
        fresh.ProcessDbRet(&r);
        const auto* ranking = fresh.GetRanking(SInstanceRanking::Key(kMap, 6));
        ASSERT_NE(ranking, nullptr);
        ASSERT_EQ(ranking->list.size(), 3u);
        EXPECT_EQ(ranking->list[1].rank, 1);
        EXPECT_EQ(ranking->list[2].rank, 2);
        // Short context and zero return code change nothing.
        orvtest::RowsResult shortCtx(1, Ctx(3, kMap, 6).substr(0, 9), rows), refused(0, Ctx(3, kMap, 4), rows);
        fresh.ProcessDbRet(&shortCtx);
        fresh.ProcessDbRet(&refused);
        EXPECT_EQ(fresh.GetRanking(SInstanceRanking::Key(kMap, 4)), nullptr);
        // 110 beats the stored third place of 120 but not the best of 100, so it earns no notice;
        // 99 does.
        fresh.ReqUpdate(104, kMap, 6, 110, 9, "");
        fresh.ReqUpdate(105, kMap, 6, 99, 10, "");
        // The module is closed while the database procedures are still up; they are shut down
        // after it.
        fresh.Unit();
        cc->UnitDBProcs();
    });
    EXPECT_TRUE(slow->Calls("WRankMgr:OnNtfyIT").empty());
    EXPECT_EQ(fast->Calls("WRankMgr:OnNtfyIT").size(), 1u);
}

}  // namespace
