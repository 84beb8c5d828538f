// The world ranking module and a player's rank agent on a real world core over the sample's rank list: the
// cache of the point rankings and its refresh answers, the center's family 12 relayed to the client, the
// statue guards, and the agent's score sync, saving and rank-list requests.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/center_shrdata.h"
#include "records/rank_cfgs.h"
#include "tests/support/rank_support.h"
#include "tests/world/player/world_fixture.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/society/society_modules.h"
#include "world/society/world_ranking_mgr.h"
#include "world/society/wplayer_rankagent.h"

namespace {

using namespace wptest;

constexpr u32 kLevel = 6;    // list 1, bannered
constexpr u32 kBattle = 5;   // list 2, synced
constexpr u32 kWealth = 9;   // list 5, not synced

std::atomic<u32> g_ms{100000};
u32 TestMs() { return g_ms.load(); }

template <class T>
T At(const std::string& m, size_t at) {
    T v;
    std::memcpy(&v, m.data() + at, sizeof v);
    return v;
}

class Ranking : public WorldPlayers {
protected:
    void SetUp() override {
        SWPlayerRankAgent::SetMsClock(TestMs);
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_RANKING ? SMakeWorldSocietyWorldModule(slot) : nullptr;
        };
        SChgCenterComShrData(SCSD_RANKINGS_LOADED, 0);
        WorldPlayers::SetUp();
        if (HasFatalFailure()) return;
        // The start's refresh answers (from whatever point_rank holds) are in before the test feeds its own.
        u32 pending = 1;
        for (int i = 0; i < 5000 && pending; ++i) {
            Pass();
            OnWorld([&] { pending = Mgr().GetPendingRefreshes(); });
            if (pending) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(pending, 0u);
        // Each test its own role: the tests run side by side on one database.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        id = 7300 + static_cast<u32>(std::hash<std::string>{}(test) % 600);
        name = "Rk" + std::to_string(id);
        uuid = "uuid-" + std::to_string(id);
        ASSERT_TRUE(Sql("DELETE FROM rank_point WHERE key_uuid = '" + uuid + "'"));
        a = Enter(id, name.c_str(), 0);
        ASSERT_NE(a, nullptr);
        Quiet();
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        EndTestMapTables();
        g_ExtraWorldModule = nullptr;
        SWPlayerRankAgent::SetMsClock(nullptr);
    }
    void BeforeCfgLoad() override {
        RegTestMapTables(g_CfgMgr, {{1, {}}}, {});
        ASSERT_EQ(orvtest::RegSampleRankList(g_CfgMgr), 1);
        static SScoreSetCreator scores("./settings/task/score.txt");
        ASSERT_EQ(system("cp " ORV_SOURCE_DIR "/sample/settings/task/score.txt settings/task/"), 0);
        ASSERT_EQ(g_CfgMgr->RegCfg("Score", &scores, 1), 1u);
    }
    SWorldRankingMgr& Mgr() { return *SGetWorldRankingMgr(); }
    SWPlayerRankAgent& Agent() { return a->GetRankAgent(); }
    void FromCenter(const std::string& m) {
        OnWorld([&] { Mgr().ProcessCenterMsg(reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size())); });
    }
    // The ranking messages (0x82) the client got since the last look; score syncs (sub 2) only when asked.
    std::vector<std::string> RankMsgs(bool scores = false) {
        FlushClients();
        std::vector<std::string> out;
        std::lock_guard<std::mutex> g(conns[0].mu);
        for (size_t i = seen; i < conns[0].msgs.size(); ++i) {
            const std::string& m = conns[0].msgs[i];
            if (m.size() >= 2 && static_cast<u8>(m[0]) == 0x82 && (scores || m[1] != 2)) out.push_back(m);
        }
        seen = conns[0].msgs.size();
        return out;
    }
    std::vector<std::string> Calls() {
        FlushClients();
        return ScriptCalls(conns[0]);
    }
    i32 SocietyMsgs() {
        FlushClients();
        return static_cast<i32>(SocietyMsgCount(a));
    }
    i32 LastSociety() {
        FlushClients();
        return LastSocietyMsg(a);
    }
    void Tick(u32 ms) {
        g_ms += ms;
        OnWorld([&] { Agent().Active(); });
    }
    // A family 12 message of a kind with the player's id and the given body after it.
    std::string Family12(u8 kind, const std::string& body) {
        std::string m(6, '\0');
        m[0] = 12;
        m[1] = static_cast<char>(kind);
        std::memcpy(&m[2], &id, 4);
        return m + body;
    }

    // Up to 20 s of passes until the client got n ranking messages (database answers take their time).
    std::vector<std::string> RankMsgsUntil(size_t n) {
        std::vector<std::string> got;
        for (int i = 0; i < 2000 && got.size() < n; ++i) {
            Pass();
            for (std::string& m : RankMsgs()) got.push_back(std::move(m));
            if (got.size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return got;
    }

    SPlayer* a = nullptr;
    size_t seen = 0;
    u32 id = 0;
    std::string name, uuid;
};

TEST_F(Ranking, TheCacheHoldsTheEnabledPointRankingsAndARefreshKeepsThirtyOrEmptiesWithItsVersion) {
    OnWorld([&] {
        // Lists 1..12 name 13 score types (list 9 three); the disabled list 13 and instance list 14 none.
        EXPECT_EQ(Mgr().GetCacheSetCount(), 14u);
        EXPECT_EQ(Mgr().HaveCacheRkLsData(11), 0u);
        EXPECT_EQ(Mgr().HaveCacheRkLsData(kLevel), 1u);
        EXPECT_EQ(Mgr().GetCacheRecSet(40)->rankListId, 9);
        std::vector<std::string> names;
        for (int i = 0; i < 45; ++i) names.push_back("N" + std::to_string(i));
        orvtest::RowsResult full = orvtest::RankRefreshAnswer(kWealth, 7, names);
        Mgr().ProcessDbRet(&full);
        const SSCacheRkLsRecSet* set = Mgr().GetCacheRecSet(kWealth);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->count, 30);
        EXPECT_EQ(set->version, 7);
        EXPECT_EQ(set->rankListId, 5);
        EXPECT_EQ(set->recs[29].rank, 30);
        EXPECT_STREQ(set->recs[29].name, "N29");
        EXPECT_STREQ(set->recs[1].league, "L1");
        EXPECT_EQ(set->recs[1].value, 999u);
        EXPECT_EQ(set->recs[1].extra, 11);
        EXPECT_EQ(set->recs[1].offset, 7);
        orvtest::RowsResult failed = orvtest::RankRefreshAnswer(kWealth, 8, {}, 0, 0);
        Mgr().ProcessDbRet(&failed);
        EXPECT_EQ(set->count, 30);  // a failed answer changes nothing
        orvtest::RowsResult none = orvtest::RankRefreshAnswer(kWealth, 9, {});
        Mgr().ProcessDbRet(&none);
        EXPECT_EQ(set->count, 0);
        EXPECT_EQ(set->version, 9);
        EXPECT_STREQ(set->recs[0].name, "");
    });
    // World 1 marks the rankings loaded once every initial answer came back.
    EXPECT_EQ(SGetCenterComShrData(SCSD_RANKINGS_LOADED), 1);
}

TEST_F(Ranking, CenterInstanceRankingsReachTheClientAndMalformedOnesAreDropped) {
    std::string rec(56, '\0');
    rec[0] = 1;
    std::memcpy(&rec[2], "Leader", 6);
    auto kind0 = [&](u8 claimed, u32 records) {
        std::string b(13, '\0');
        const u16 version = 3, list = 15;
        std::memcpy(&b[0], &version, 2);
        std::memcpy(&b[2], &list, 2);
        b[4] = static_cast<char>(claimed);
        const u32 type = 2u << 16;
        std::memcpy(&b[5], &type, 4);
        const i32 label = 1;
        std::memcpy(&b[9], &label, 4);
        for (u32 i = 0; i < records; ++i) b += rec;
        return Family12(0, b);
    };
    auto kind12 = [&](u8 kind, i32 count, u32 entries) {
        std::string b(12, '\0');
        const u32 key = (2u << 16) | 1;
        std::memcpy(&b[0], &key, 4);
        std::memcpy(&b[4], &count, 4);
        const u32 value = 77;
        std::memcpy(&b[8], &value, 4);
        for (u32 i = 0; i < entries; ++i) b += std::string(24, static_cast<char>('a' + i));
        return Family12(kind, b);
    };
    // Over-counted, short, and more than five entries: nothing reaches the client.
    for (const std::string& bad : {kind0(31, 31), kind0(2, 1), kind12(1, 6, 6), kind12(2, 2, 1),
                                   Family12(3, std::string(60, '\0'))}) {
        FromCenter(bad);
    }
    EXPECT_TRUE(RankMsgs().empty());
    FromCenter(kind0(2, 2));
    FromCenter(kind12(1, 2, 2));
    FromCenter(kind12(2, 0, 0));
    std::string self(66, '\0');
    const u16 list = 15;
    std::memcpy(&self[0], &list, 2);
    const u32 type = 2u << 16, pos = 4;
    std::memcpy(&self[2], &type, 4);
    std::memcpy(&self[6], &pos, 4);
    std::memcpy(&self[10], rec.data(), 56);
    FromCenter(Family12(3, self));
    const std::vector<std::string> got = RankMsgs();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].size(), 16u + 2 * 56);
    EXPECT_EQ(got[0][1], 0);
    EXPECT_EQ(At<u16>(got[0], 2), 3);
    EXPECT_EQ(At<u16>(got[0], 5), 15);
    EXPECT_EQ(got[0][7], 2);
    EXPECT_EQ(At<u32>(got[0], 8), 2u << 16);
    EXPECT_EQ(At<i32>(got[0], 12), 1);
    EXPECT_EQ(got[0].substr(16, 56), rec);
    EXPECT_EQ(got[1].size(), 14u + 2 * 24);
    EXPECT_EQ(got[1][1], 1);
    EXPECT_EQ(At<u32>(got[1], 2), (2u << 16) | 1);
    EXPECT_EQ(At<i32>(got[1], 6), 2);
    EXPECT_EQ(At<u32>(got[1], 10), 77u);
    EXPECT_EQ(got[1].substr(14, 24), std::string(24, 'a'));
    EXPECT_EQ(got[2].size(), 14u);
    EXPECT_EQ(got[2][1], 3);
    EXPECT_EQ(got[3].size(), 69u);
    EXPECT_EQ(got[3][1], 4);
    EXPECT_EQ(At<u16>(got[3], 3), 15);
    EXPECT_EQ(At<u32>(got[3], 5), 2u << 16);
    EXPECT_EQ(At<u32>(got[3], 9), 4u);
    EXPECT_EQ(got[3].substr(13), rec);
    OnWorld([&] { EXPECT_EQ(Agent().HasOwnRank(2u << 16), 1u); });
}

TEST_F(Ranking, StatuesChangeOnlyForANewHolderAndDressOnlyTheStatueMap) {
    OnWorld([&] {
        EXPECT_EQ(Mgr().GetStatueVersion(), 0u);
        Mgr().UpdateStatue("", 1, 3);
        EXPECT_EQ(Mgr().GetStatueVersion(), 0u);
        Mgr().UpdateStatue("Holder", 1, 3);
        Mgr().UpdateStatue("Holder", 2, 3);  // a new profession alone changes nothing
        EXPECT_EQ(Mgr().GetStatueVersion(), 1u);
        Mgr().UpdateStatue("Other", 2, 3);
        EXPECT_EQ(Mgr().GetStatueVersion(), 2u);
    });
    const i32 idx = MakeMap(1);
    OnWorld([&] {
        SMap* map = SMapPool::GetMap(idx);
        ASSERT_NE(map, nullptr);
        Mgr().RefStatue(map);  // not the statue map
        EXPECT_EQ(map->GetData(3), 0);
    });
}

TEST_F(Ranking, AScoreChangedThreeTimesReachesTheClientOnceWithItsLastValueAndOnlyWhenSynced) {
    Tick(1001);  // what login set goes out first
    RankMsgs(true);
    OnWorld([&] {
        for (i32 v : {11, 12, 13}) Agent().SetScore(kBattle, v);
        Agent().SetScore(kWealth, 500);
        EXPECT_EQ(a->GetShrData()->GetWorldShrIData(SPSW_RANK_SCORE), 13);
        Agent().SetScore(0, 4);
        Agent().SetScore(48, 4);
        EXPECT_EQ(Agent().GetScore(48), 0);
    });
    Tick(1000);  // not more than 1000 ms yet
    EXPECT_TRUE(RankMsgs(true).empty());
    Tick(1);
    std::vector<std::string> got = RankMsgs(true);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::string("\x82\x02\x05", 3) + std::string("\x0d\0\0\0", 4));
    OnWorld([&] {
        EXPECT_EQ(Agent().IsSyncFlagged(kWealth), 0u);  // cleared although not sent
        Agent().SetScore(kBattle, 13);                  // unchanged: nothing
        EXPECT_EQ(Agent().IsSyncFlagged(kBattle), 0u);
    });
}

TEST_F(Ranking, TheSaverWritesOneFlaggedScoreAMinuteInTypeOrderAndLogoutTheRest) {
    OnWorld([&] {
        // Login and loading set some scores already; start from none flagged.
        Agent().SaveScore(1);
        for (u32 t : {9u, 3u, 40u, 12u, 11u}) Agent().SetScore(t, static_cast<i32>(t * 10));
        Agent().SetExtScore(40, 4);
    });
    auto flagged = [&] {
        std::vector<u32> out;
        OnWorld([&] {
            for (u32 t = 1; t <= 47; ++t)
                if (Agent().IsSaveFlagged(t)) out.push_back(t);
        });
        return out;
    };
    Tick(60000);  // not more than a minute yet
    EXPECT_EQ(flagged(), (std::vector<u32>{3, 9, 11, 12, 40}));
    Tick(1);
    EXPECT_EQ(flagged(), (std::vector<u32>{9, 11, 12, 40}));
    Tick(30000);
    EXPECT_EQ(flagged().size(), 4u);
    Tick(30001);
    EXPECT_EQ(flagged(), (std::vector<u32>{11, 12, 40}));
    OnWorld([&] { Agent().Offline(); });
    EXPECT_TRUE(flagged().empty());
    // What the database holds once the writes are through.
    const std::string want = "3,30,0,NULL;9,90,0,NULL;11,110,0,0;12,120,0,NULL;40,400,4,NULL";
    std::string got;
    for (int i = 0; i < 2000 && got != want; ++i) {
        got = SqlValue("SELECT GROUP_CONCAT(CONCAT_WS(',', point_id, value, value2, IFNULL(point_text2, 'NULL')) "
                       "ORDER BY point_id SEPARATOR ';') FROM rank_point WHERE key_uuid = '" + uuid + "' AND point_id <> 6");
        if (got != want) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(SqlValue("SELECT CONCAT_WS(',', role_name, level) FROM rank_point WHERE key_uuid = '" + uuid +
                       "' AND point_id = 3"),
              name + "," + std::to_string(a->GetLevel()));
}

TEST_F(Ranking, RankListRequestsAreServedFromTheCacheThrottledAndAnsweredWithTheOwnRank) {
    ASSERT_TRUE(Sql("REPLACE INTO point_rank (point_id, position, key_uuid, role_name, league_name, value, profession, "
                    "level, extra) VALUES (9, 3, '" + uuid + "', '" + name + "', '', 4242, 2, 30, 0)"));
    OnWorld([&] {
        orvtest::RowsResult r = orvtest::RankRefreshAnswer(kWealth, 5, {"Top", "Second", name});
        Mgr().ProcessDbRet(&r);
    });
    auto req = [&](u32 list, u32 type, u16 version, u32 useVersion) {
        OnWorld([&] { Agent().RspReqRkLs(list, type, version, useVersion, 0); });
        Pass();
    };
    const i32 before = SocietyMsgs();
    req(13, 11, 0, 0);  // disabled
    EXPECT_EQ(LastSociety(), 5);
    Tick(1001);
    req(5, kWealth, 0, 0);
    std::vector<std::string> got = RankMsgsUntil(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].size(), 16u + 3 * 56);
    EXPECT_EQ(At<u16>(got[0], 2), 5);
    EXPECT_EQ(got[0][7], 3);
    EXPECT_EQ(std::string(got[0].data() + 16 + 2 * 56 + 2), name);
    ASSERT_EQ(got[1].size(), 69u);
    EXPECT_EQ(got[1][1], 4);
    EXPECT_EQ(At<u16>(got[1], 3), 5);
    EXPECT_EQ(At<u32>(got[1], 5), kWealth);
    EXPECT_EQ(At<u16>(got[1], 13), 3);
    EXPECT_EQ(At<u64>(got[1], 13 + 40), 4242u);
    // Served again 999 ms later: too fast.
    Tick(999);
    req(5, kWealth, 0, 0);
    EXPECT_TRUE(RankMsgs().empty());
    EXPECT_EQ(LastSociety(), 2);
    EXPECT_EQ(SocietyMsgs(), before + 2);
    // The current version with the own rank known: only "NyRankEnab", and no throttle.
    Quiet();
    seen = 0;
    req(5, kWealth, 5, 1);
    EXPECT_TRUE(RankMsgs().empty());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"NyRankEnab(9,0)"}));
    // A type whose own rank is not known yet also fetches it.
    OnWorld([&] {
        orvtest::RowsResult r = orvtest::RankRefreshAnswer(kLevel, 2, {"Top"});
        Mgr().ProcessDbRet(&r);
    });
    req(1, kLevel, 2, 1);
    got = RankMsgsUntil(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), 69u);
    EXPECT_EQ(At<u16>(got[0], 13), 0);  // not ranked: no record
}

}  // namespace

namespace {

TEST(RankGift, AThreeRowTableDrawsOverATotalCountingTheNineMissingRowsAsOneAndReusesItsRows) {
    const i32 w[3] = {5, 0, 2};  // a weight below 1 counts 1
    EXPECT_EQ(SWPlayerRankAgent::GiftTotalOf(w, 3), 5u + 1 + 2 + 9);
    // The walk: places 0..11 weigh 5, 1, 2, 5, 1, 2, ... over rows 0, 1, 2, 0, 1, 2, ...
    const std::pair<u32, i32> draws[] = {{0, 0}, {4, 0}, {5, 1}, {6, 2}, {7, 2}, {8, 0}, {12, 0}, {13, 1}, {15, 2}, {16, 0}};
    for (const auto& d : draws) EXPECT_EQ(SWPlayerRankAgent::GiftRowOf(w, 3, d.first), d.second) << d.first;
    const i32 one[1] = {3};
    EXPECT_EQ(SWPlayerRankAgent::GiftTotalOf(one, 1), 3u + 11);
    EXPECT_EQ(SWPlayerRankAgent::GiftRowOf(one, 1, 13), 0);
}

}  // namespace
