// The world ranking module and a player's rank agent on a real world core over the sample's rank list: the
// cache of the point rankings (one set per score type, the initial load) and its refresh answers, the center's
// family 12 relayed to the client, the statues, the instance clears and GM calls, and the agent's score sync,
// saving (with the league name), rank-list requests and rank gifts.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "center/society/center_leaguemgr.h"
#include "core/center_shrdata.h"
#include "records/rank_cfgs.h"
#include "tests/support/msg_bytes.h"
#include "tests/center/society/league_fixture.h"
#include "tests/support/item_support.h"
#include "tests/support/rank_support.h"
#include "tests/world/player/two_worlds_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "world/map/map.h"
#include "world/item/item.h"
#include "world/map/inst_rwd_cfg.h"
#include "world/map/map_pool.h"
#include "world/map/map_spawn_cfg.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"
#include "world/society/playerleague.h"
#include "world/society/society_cfgs.h"
#include "world/society/society_modules.h"
#include "world/society/world_ranking_mgr.h"
#include "world/society/wplayer_rankagent.h"
#include "world/statistic/world_statistic.h"

namespace {

using namespace wptest;

constexpr u32 kLevel = 6;    // list 1, bannered
constexpr u32 kBattle = 5;   // list 2, synced
constexpr u32 kWealth = 9;   // list 5, not synced

std::atomic<u32> g_ms{100000};
u32 TestMs() { return g_ms.load(); }

using orvtest::At;

// The function uses the world's statistics were told of, as "function level".
std::vector<std::string> g_uses;
struct UseWatch : SWorldStatisticMgr {
    void UseFunc(unsigned func, int level) override {
        g_uses.push_back(std::to_string(func) + " " + std::to_string(level));
    }
};

// The ranking module, the league modules for the tests whose player joins a league, and statistics that watch
// the function uses for the tests that look at them.
bool g_withLeague = false, g_watchUses = false;
IWorldLogicModule* RankModules(u32 slot) {
    if (slot == SWM_STATISTIC && g_watchUses) return new UseWatch;
    const bool league = g_withLeague && (slot == SWM_LEAGUE || slot == SWM_MAILAGENT);
    return slot == SWM_RANKING || league ? SMakeWorldSocietyWorldModule(slot) : nullptr;
}

class Ranking : public WorldPlayers {
protected:
    // False: the test gets the world before any refresh answer is in, and no player.
    virtual bool AwaitStart() const { return true; }
    virtual bool WithLeague() const { return false; }
    virtual bool WatchUses() const { return false; }
    virtual TestTemplateRows Templates() const { return {{1, {}}}; }
    void SetUp() override {
        SWPlayerRankAgent::SetMsClock(TestMs);
        g_withLeague = WithLeague();
        g_watchUses = WatchUses();
        g_uses.clear();
        g_ExtraWorldModule = RankModules;
        SChgCenterComShrData(SCSD_RANKINGS_LOADED, 0);
        WorldPlayers::SetUp();
        if (HasFatalFailure() || !AwaitStart()) return;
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
        RegTestMapTables(g_CfgMgr, Templates(), {});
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

    // The query's value once it is want (the writes are queued), or the last one after a minute.
    std::string SqlUntil(const std::string& query, const std::string& want) {
        std::string got = SqlValue(query);
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             got != want && std::chrono::steady_clock::now() < until; got = SqlValue(query))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return got;
    }
    // Up to a minute of passes until the client got n ranking messages (database answers take their time).
    std::vector<std::string> RankMsgsUntil(size_t n) {
        std::vector<std::string> got;
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             got.size() < n && std::chrono::steady_clock::now() < until;) {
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
    EXPECT_EQ(SqlUntil("SELECT GROUP_CONCAT(CONCAT_WS(',', point_id, value, value2, IFNULL(point_text2, 'NULL')) "
                       "ORDER BY point_id SEPARATOR ';') FROM rank_point WHERE key_uuid = '" + uuid + "' AND point_id <> 6",
                       want),
              want);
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

TEST_F(Ranking, OnlyTheFirstPlaceOfABanneredRankingIsAnnouncedAndAtEachLogin) {
    OnWorld([&] {
        orvtest::FillRankCache(kLevel, {"Champ", "Second"});
        orvtest::FillRankCache(kWealth, {"Champ"});
        orvtest::FillRankCache(kBattle, {"Champ"});
    });
    Pass();
    center.got.clear();
    OnWorld([&] {
        for (const char* n : {"Second", "Nobody", "", "Champ", "Champ"}) Mgr().ChkPlayerIsFirst(n);
    });
    Pass();
    std::vector<std::string> calls;
    for (const std::string& g : center.got)
        if (g.rfind("CChatMgr:GlobalMsg(", 0) == 0) calls.push_back(g);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], calls[1]);
    EXPECT_EQ(calls[0].rfind("CChatMgr:GlobalMsg(2507,2000,0,", 0), 0u) << calls[0];
    EXPECT_NE(calls[0].find(",All,"), std::string::npos) << calls[0];
    EXPECT_NE(calls[0].find("Champ"), std::string::npos) << calls[0];
}

class RankingUses : public Ranking {
protected:
    bool WatchUses() const override { return true; }
};

// Each request that goes to the center counts a use of function 11 at the player's level; one the cache serves
// counts none.
TEST_F(RankingUses, InstanceRankingRequestsGoToTheCenterAskingTheOwnRankUntilItCame) {
    const u32 inst = 2u << 16;  // the sample's instance list 15, map 2
    const std::string pid = std::to_string(id);
    std::string level;
    OnWorld([&] {
        level = std::to_string(a->GetLevel());
        Agent().RspReqRkLs(5, kWealth, 0, 0, 0);  // the cache's
        EXPECT_TRUE(g_uses.empty());
        Agent().RspReqRkLs(15, inst, 3, 1, 1);
        Agent().ReqFirstKill(2, 1);
        Agent().ReqInstTime(2, 0);
    });
    Pass();
    EXPECT_TRUE(Sent("InstRank:ReqRkLs(" + pid + ",15,131072,3,1,1,1)"));
    EXPECT_TRUE(Sent("InstRank:ReqFirstK(" + pid + ",2,1)"));
    EXPECT_TRUE(Sent("InstRank:ReqInstT(" + pid + ",2,0)"));
    // The center's own-rank answer: later requests no longer ask for it.
    std::string self(66, '\0');
    const u16 list = 15;
    std::memcpy(&self[0], &list, 2);
    std::memcpy(&self[2], &inst, 4);
    FromCenter(Family12(3, self));
    center.got.clear();
    OnWorld([&] { Agent().RspReqRkLs(15, inst, 0, 0, 2); });
    Pass();
    EXPECT_TRUE(Sent("InstRank:ReqRkLs(" + pid + ",15,131072,0,0,0,2)"));
    OnWorld([&] { EXPECT_EQ(g_uses, (std::vector<std::string>{"11 " + level, "11 " + level})); });
}

TEST_F(Ranking, InstanceRankingClearsReachEveryClientAndTheGmCallsReachTheCenter) {
    const std::string other = "Rb" + std::to_string(id);
    SPlayer* b = Enter(id + 1000, other.c_str(), 1);
    ASSERT_NE(b, nullptr);
    Quiet();
    OnWorld([&] {
        Mgr().ClearInsRank(2);
        Mgr().ClearAllInst();
        Mgr().GMRankGains();
        Mgr().GMRefStatue();
    });
    Pass();
    for (u32 slot : {0u, 1u}) {
        std::vector<std::string> calls;
        for (const std::string& c : ScriptCalls(conns[slot]))
            if (c.rfind("CInsRank", 0) == 0 || c.rfind("CAllInst", 0) == 0) calls.push_back(c);
        EXPECT_EQ(calls, (std::vector<std::string>{"CInsRank(2)", "CAllInst()"})) << slot;
    }
    EXPECT_TRUE(Sent("CRankMgr:GMRankGains()"));
    EXPECT_TRUE(Sent("CRankMgr:RankRefStatue()"));
}

// The world before the database's refresh answers are in: the test answers the initial loads itself.
class RankingStart : public Ranking {
protected:
    bool AwaitStart() const override { return false; }
};

TEST_F(RankingStart, TheRankingsCountAsLoadedOnlyOnceEveryCachedRankingsFirstAnswerCame) {
    // The sample's cached score types; list 9 names three.
    const u32 types[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 39, 40, 41, 42, 43};
    OnWorld([&] {
        ASSERT_EQ(Mgr().GetCacheSetCount(), 14u);
        EXPECT_EQ(Mgr().GetPendingRefreshes(), 14u);
        EXPECT_EQ(SGetCenterComShrData(SCSD_RANKINGS_LOADED), 0);
        // A later refresh is no initial answer.
        orvtest::RowsResult later = orvtest::RankRefreshAnswer(kLevel, 3, {"A"});
        Mgr().ProcessDbRet(&later);
        for (u32 i = 0; i < 14; ++i) {
            EXPECT_EQ(SGetCenterComShrData(SCSD_RANKINGS_LOADED), 0) << i;
            // A failed answer counts as well.
            orvtest::RowsResult r = orvtest::RankRefreshAnswer(types[i], 0, {"A"}, 1, i == 4 ? 0 : 1);
            Mgr().ProcessDbRet(&r);
        }
        EXPECT_EQ(SGetCenterComShrData(SCSD_RANKINGS_LOADED), 1);
    });
}

// A second world beside the first, both with the ranking module over the sample's rank list.
class RankingTwoWorlds : public TwoWorlds {
protected:
    void SetUp() override {
        g_withLeague = false;
        g_ExtraWorldModule = RankModules;
        SChgCenterComShrData(SCSD_RANKINGS_LOADED, 0);
        TwoWorlds::SetUp();
    }
    void TearDown() override {
        TwoWorlds::TearDown();
        EndTestMapTables();
        g_ExtraWorldModule = nullptr;
    }
    void BeforeCfgLoad() override {
        RegTestMapTables(g_CfgMgr, {{1, {}}}, {});
        ASSERT_EQ(orvtest::RegSampleRankList(g_CfgMgr), 1);
    }
    // Passes of one world alone until its initial refresh answers are all in (a minute at most).
    bool LoadedOn(u32 w) {
        u32 pending = 1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (pending && std::chrono::steady_clock::now() < until) {
            auto step = [&](SWorldCore& core) {
                core.Pass();
                pending = SGetWorldRankingMgr()->GetPendingRefreshes();
            };
            if (w == 1) OnWorld([&] { step(*world); });
            else OnWorld2([&] { step(*world2); });
            if (pending) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return pending == 0;
    }
};

TEST_F(RankingTwoWorlds, OnlyTheFirstWorldMarksTheRankingsLoaded) {
    ASSERT_TRUE(LoadedOn(2));
    EXPECT_EQ(SGetCenterComShrData(SCSD_RANKINGS_LOADED), 0);
    ASSERT_TRUE(LoadedOn(1));
    EXPECT_EQ(SGetCenterComShrData(SCSD_RANKINGS_LOADED), 1);
}

// Lists 5 and 12 of the sample, both naming score type 9; list 12's label shows the first-place banner.
class RankingShared : public Ranking {
protected:
    void BeforeCfgLoad() override {
        Ranking::BeforeCfgLoad();
        std::string text = orvtest::ReadFile("settings/task/ranklist.txt"), out;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            std::string line = text.substr(at, end - at);
            at = end;
            if (line.rfind("12\t", 0) == 0) {
                std::vector<std::string> cells;
                for (size_t c = 0, tab; c <= line.size(); c = tab + 1) {
                    tab = line.find('\t', c);
                    if (tab == std::string::npos) tab = line.size();
                    cells.push_back(line.substr(c, tab - c));
                }
                cells[6] = cells[48] = "9";  // ranklist_score_type_id, ranklist_label_score_type_id0
                cells[50] = "1";             // ranklist_label_is_shou_banner0
                line.clear();
                for (size_t c = 0; c < cells.size(); ++c) line += (c ? "\t" : "") + cells[c];
            }
            out += line;
        }
        ASSERT_TRUE(orvtest::WriteFile("settings/task/ranklist.txt", out));
    }
};

TEST_F(RankingShared, TwoListsNamingOneScoreTypeShareTheFirstListsSetAndBothServeIt) {
    OnWorld([&] {
        EXPECT_EQ(Mgr().GetCacheSetCount(), 13u);
        EXPECT_EQ(Mgr().HaveCacheRkLsData(10), 0u);
        const SSCacheRkLsRecSet* set = Mgr().GetCacheRecSet(kWealth);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->rankListId, 5);
        EXPECT_EQ(set->dataType, 5);
        EXPECT_EQ(set->banner, 1);  // the last label naming the type decides
        orvtest::RowsResult r = orvtest::RankRefreshAnswer(kWealth, 4, {"Top", "Next"});
        Mgr().ProcessDbRet(&r);
    });
    for (u32 list : {12u, 5u}) {
        Tick(1001);
        OnWorld([&] { Agent().RspReqRkLs(list, kWealth, 0, 0, 0); });
        const std::vector<std::string> got = RankMsgsUntil(2);
        ASSERT_FALSE(got.empty()) << list;
        ASSERT_EQ(got[0].size(), 16u + 2 * 56) << list;
        EXPECT_EQ(At<u16>(got[0], 2), 4) << list;
        EXPECT_EQ(At<u16>(got[0], 5), 5) << list;
        EXPECT_EQ(std::string(got[0].data() + 16 + 56 + 2), "Next") << list;
    }
}

// The statue map 30 with the spawn groups of point types 3 and 7, nothing spawned by them; professions 1's
// statue look for point type 3 is resource 777.
class RankingStatues : public Ranking {
protected:
    TestTemplateRows Templates() const override { return {{1, {}}, {30, {}}}; }
    void BeforeCfgLoad() override {
        Ranking::BeforeCfgLoad();
        std::string spawn = "map_spawn_id\tmap_spawn_objtype\tmap_spawn_objid\tmap_spawn_lv\tmap_spawn_x\tmap_spawn_y\t"
                            "map_spawn_z\tmap_spawn_dir\tmap_spawn_rol\tmap_spawn_pitch\tmap_spawn_range\t"
                            "map_spawn_count\tmap_spawn_instance_lv_limit\tmap_spawn_instance_lv_limit_max\t"
                            "map_spawn_lvoffset\tmap_spawn_name\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
        for (const char* group : {"gate", "paihangdiaoxiang_3", "paihangdiaoxiang_7"})
            spawn += std::string("0\t0\t1\t1\t100\t100\t0\t0\t0\t0\t0\t0\t-1\t-1\t0\t") + group + "\r\n";
        ASSERT_EQ(system("mkdir -p settings/map/spawn"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/map/spawn/30.txt", spawn));
        static SMapSpawnCfgCreator spawnCreator("./settings/map/spawn/30.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("MSpawn_30", &spawnCreator, 1), 1u);
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "[SPlayerBillboardFigure]\r\nbb_figure_prof_1_0=777\r\n"));
    }
    // A statue NPC standing on the map as spawn row `row` had placed it.
    SNpc* Statue(i32 map, u32 row) {
        const i32 n = PlaceNpc(map, 100 + 10 * static_cast<i32>(row), 100);
        SNpc* npc = nullptr;
        OnWorld([&] {
            npc = SNpcStore::GetNpc(n);
            if (npc) npc->SetUnaryAttr(7, static_cast<i32>(row) - 1);
        });
        return npc;
    }
};

TEST_F(RankingStatues, TheStatueMapDressesItsStatuesOncePerVersionAndAnUnknownPointTypeBare) {
    const i32 idx = MakeMap(30);
    SNpc* top = Statue(idx, 2);
    SNpc* odd = Statue(idx, 3);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(odd, nullptr);
    OnWorld([&] {
        SMap* map = SMapPool::GetMap(idx);
        ASSERT_NE(map, nullptr);
        odd->ChgRes(55);
        odd->SetName("Odd");
        Mgr().UpdateStatue("Holder", 1, 3);
        Mgr().UpdateStatue("Someone", 1, 7);
        Mgr().RefStatue(map);
        EXPECT_EQ(map->GetData(3), 2);
        EXPECT_EQ(top->GetUnaryAttr(SNUA_RES), 777);
        EXPECT_STREQ(top->GetName(), "Great supporter Holder");
        EXPECT_EQ(odd->GetUnaryAttr(SNUA_RES), 0);
        EXPECT_STREQ(odd->GetName(), "");
        // The same version again: the statues are left as they are.
        top->ChgRes(5);
        Mgr().RefStatue(map);
        EXPECT_EQ(top->GetUnaryAttr(SNUA_RES), 5);
        // A new holder dresses them anew.
        Mgr().UpdateStatue("Newcomer", 1, 3);
        Mgr().RefStatue(map);
        EXPECT_EQ(map->GetData(3), 3);
        EXPECT_EQ(top->GetUnaryAttr(SNUA_RES), 777);
        EXPECT_STREQ(top->GetName(), "Great supporter Newcomer");
    });
}

// A player in a league the center registered and fully synced on this world.
class RankingLeague : public Ranking {
protected:
    bool WithLeague() const override { return true; }
    void SetUp() override {
        SCLeagueObj::SetPort(&port);
        Ranking::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(centerLeagues.InitPool(4), 1u);
    }
    void TearDown() override {
        centerLeagues.Unit();
        Ranking::TearDown();
        SCLeagueObj::SetPort(nullptr);
    }
    void BeforeCfgLoad() override {
        Ranking::BeforeCfgLoad();
        ASSERT_TRUE(orvtest::WriteFile("settings/task/leaguecfg.ini",
                                       "[LeagueCommonVar]\r\nleague_create_lv=1\r\nleague_use_lv=1\r\n"
                                       "[LeaguePosition]\r\nleague_posname0=Chief\r\nleague_posname4=Member\r\n"));
        ASSERT_EQ(SRegWorldSocietyCfg(g_CfgMgr, "LeagueCfg"), 1);
    }
    void ToWorld(const std::string& m) {
        ASSERT_TRUE(Runner(1)->PushPack(0, reinterpret_cast<const u8*>(m.data()), static_cast<u32>(m.size())));
        Pass();
    }
    std::string LastOf(u8 sub) {
        auto all = port.OfSub(sub);
        return all.empty() ? std::string() : all.back().bytes;
    }
    // Registered, loaded and fully synced as the center does it, then the player attached as its chief.
    void Join(const char* league, const char* leagueName) {
        SCLeagueObj* l = centerLeagues.RequireLeague(SLUUID(league), leagueName, 1, 5, 0, nullptr, 0);
        ASSERT_NE(l, nullptr);
        centerLeagues.RegisterLeague(SLUUID(league), l);
        ToWorld(LastOf(0));
        lgtest::SLoadRow row;
        row.Set(0, league).Set(1, leagueName).Set(2, 1).Set(3, 1).Set(23, -1);
        centerLeagues.ProcessDbRet(row.Result(lgtest::LoadCtx(league)));
        ToWorld(LastOf(2));
        std::string info(57, '\0');
        info[0] = 11, info[1] = 22;
        std::memcpy(&info[2], &id, 4);
        std::memcpy(&info[6], league, std::strlen(league));
        ToWorld(info);
    }
    lgtest::SRecordingPort port;
    SCLeagueMgr centerLeagues;
};

TEST_F(RankingLeague, ASavedPointCarriesTheLeagueNameOnceThePlayerHasOne) {
    OnWorld([&] {
        Agent().SaveScore(1);
        Agent().SetScore(4, 40);
        Agent().SaveScore(1);
    });
    Join("lg-rank", "Rankers");
    OnWorld([&] {
        ASSERT_STREQ(a->GetLeague().GetLeagueName(), "Rankers");
        Agent().SetScore(3, 30);
        Agent().Offline();
    });
    const std::string want = "3,Rankers;4,";
    EXPECT_EQ(SqlUntil("SELECT GROUP_CONCAT(CONCAT_WS(',', point_id, IFNULL(point_text, 'NULL')) ORDER BY point_id "
                       "SEPARATOR ';') FROM rank_point WHERE key_uuid = '" + uuid + "' AND point_id IN (3, 4)",
                       want),
              want);
}

// Score row 6 (type 7) gives rank gifts from gift table 1: one row of bound money, experience and a prize of
// colour 3. A client gate tries the gift itself.
const SItemTemplateId kPrize{2, 1, 0, 0};

class RankGifts : public Ranking {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 256));
        g_Items.blocks = 256;
        Ranking::SetUp();
    }
    void TearDown() override {
        Ranking::TearDown();
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
    }
    void BeforeCfgLoad() override {
        Ranking::BeforeCfgLoad();
        ASSERT_EQ(system("sed -i 's/^7\\t0\\t0/7\\t0\\t1/' settings/task/score.txt"), 0);
        ASSERT_EQ(system("mkdir -p settings/map/instrwd"), 0);
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/map/instrwd/r1.txt",
            "inst_rwd_attr_range\tinst_rwd_attr_item\tinst_rwd_attr_item_color\tinst_rwd_attr_bind_money\t"
            "inst_rwd_attr_bind_ib\tinst_rwd_attr_exp\tinst_rwd_attr_item_weight\tinst_rwd_attr_itembind\r\n"
            "0\t0\t0\t0\t0\t0\t0\t0\r\n0\t2,1,0,0\t3\t70\t0\t5\t4\t1\r\n"));
        static SInstRwdCreator gifts("./settings/map/instrwd/r1.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("instrwd1", &gifts, 1), 1u);
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{kPrize, 1, "Prize"}}), 1);
        ASSERT_TRUE(orvtest::WriteFile("scripts/c2srpc.lua",
                                       "C2SGate = {}\n"
                                       "function C2SGate.Gift(p) p:GetRankAgent():DoRkGift(6, 0, 0) end\n"));
        SSetCfgSubMgrFactory(orvtest::MapPlayerAndItemSubMgr);
    }
    struct SHeld {
        u32 bound;
        u64 exp;
        u32 level;
        i32 prizes;
        i32 color;
        bool operator==(const SHeld&) const = default;
    };
    SHeld Held() {
        SHeld h{};
        OnWorld([&] {
            h.bound = a->GetBindMoneyInBox();
            h.exp = a->GetExp();
            h.level = a->GetLevel();
            h.prizes = a->CountItemInBox(kPrize.genre, kPrize.detailType, kPrize.particular, kPrize.level);
            const SItem* prize = a->GetItemList().FindInItemBox(kPrize.genre, kPrize.detailType, kPrize.particular,
                                                              kPrize.level);
            h.color = prize ? prize->GetColor() : -1;
        });
        return h;
    }
};

TEST_F(RankGifts, AGiftPaysTheDrawnRowsBoundMoneyExperienceAndItemButNotFromAClientsCall) {
    // Gains count in full.
    OnWorld([&] { a->GetAntienthral().ChgState(SATS_NORMAL); });
    const SHeld before = Held();
    ASSERT_EQ(before.prizes, 0);
    // From the client's gate, and for a score row without a gift table: nothing.
    std::string gate(33, '\0');
    std::memcpy(&gate[1], "Gift", 4);
    conns[0].Queue(gate);
    Pass();
    OnWorld([&] { Agent().DoRkGift(5, 0, 0); });
    EXPECT_EQ(Held(), before);
    OnWorld([&] { Agent().DoRkGift(6, 0, 0); });
    const SHeld after = Held();
    EXPECT_EQ(after.bound, before.bound + 70);
    EXPECT_EQ(after.exp, before.exp + 5);
    EXPECT_EQ(after.prizes, 1);
    EXPECT_EQ(after.color, 3);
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
