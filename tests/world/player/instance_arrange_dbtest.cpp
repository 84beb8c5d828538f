// Channels and instances across cores: the center's map manager with the map sets of two worlds, talking
// through the real center-world rings.
#include <cstring>

#include "center/map/cplayer_instance.h"
#include "core/string_res.h"
#include "core/svr_startup_cfg.h"
#include "tests/support/center_call_header.h"
#include "tests/world/player/two_worlds_fixture.h"
#include "world/map/map.h"

namespace {

using namespace wptest;

// A core of the test's own with the data connection open, whose results go to one map manager; its logger's
// debug lines (sent toward the center, as a world's are) are kept.
class MapDbCore final : public SServerCore {
public:
    // Runs as a world core, which is what sends the logger's debug lines through the two Loger
    // overrides below instead of elsewhere.
    MapDbCore() : SServerCore(SRCT_WORLD) {}
    void CoreProc(const std::atomic<u32>*) override {}
    // Builds the startup config in memory, with one section for the data database and one for the
    // log database, and opens the connections from it. Returns what InitDBProcs returns, or 0 when
    // the text is not accepted; the test goes on only with 1.
    i32 Open(const orvtest::DbConfig& db) {
        auto section = [&](const char* name, const std::string& dbName) {
            return std::string("[") + name + "]\r\nHostName=" + db.host + "\r\nUser=" + db.user +
                   "\r\nPwd=" + db.password + "\r\nDBName=" + dbName + "\r\nPort=" + std::to_string(db.port) + "\r\n";
        };
        const std::string text = section("Db", db.dataDb) + section("LogDb", db.logDb);
        auto* cfg = static_cast<SIniConfigHelper*>(SServerStartupCfgCreator::Instance().Create());
        // ReloadMem has to report 1 before the config is used. The config object is released on
        // both outcomes, so nothing may read from it after Open.
        const i32 ok = cfg->ReloadMem(text.c_str(), nullptr) == 1 ? InitDBProcs(cfg, 0) : 0;
        cfg->Release();
        return ok;
    }
    // Set by the test once its manager exists and cleared before that manager is shut down. While
    // it is null, results are still recorded but handed to no one.
    SCenterMapMgr* mgr = nullptr;
    // The raw context bytes of each database result in order of arrival, and each logger message
    // as it was sent.
    std::vector<std::string> contexts, lines;

protected:
    // The context is copied by length, not as a C string, because it can hold zero bytes: the
    // save's context is 07 00. It is stored before the manager sees the result, so the test can
    // count results by counting contexts.
    void ProcessDbRet(IProcResult* r) override {
        u32 n = 0;
        const u8* p = r->GetParam(n);
        contexts.emplace_back(reinterpret_cast<const char*>(p), n);
        if (mgr) mgr->ProcessDbRet(r);
    }
    i32 LogerPackCenterCallHeader(u8* buf, u32 size, const char* name) override {
        return orvtest::PackCenterCallHeader(buf, size, name);
    }
    // Keeps the message, header included, and reports success. The test therefore searches inside
    // a line for its text and does not compare the whole line.
    i32 LogerSendToCenter(const void* msg, u32 len) override {
        lines.emplace_back(static_cast<const char*>(msg), len);
        return 1;
    }
};

// Template ids of the maps registered below. kNoRow is left out of the tables on purpose, so that
// lookups of a missing row can be tested.
constexpr u32 kChannelMap = 1, kInstanceMap = 2, kWideMap = 3, kBattleMap = 4, kLevelMap = 5, kLeagueMap = 6,
              kQuickMap = 7, kNoRow = 9;

class Arrange : public TwoWorlds {
protected:
    // One test keeps 64 channels open at once, so 80 leaves room however they are split between
    // the worlds.
    i32 MapSlots() const override { return 80; }
    void BeforeCfgLoad() override {
        auto row = [](i32 isInstance, i32 type, i32 width) {
            return std::map<std::string, i32>{{"map_instance_rwd_coin_lv_1", 7},{"map_name", 0},          {"map_width", width},     {"map_hight", 8192},
                                              {"map_isinstance", isInstance}, {"map_type", type},
                                              {"map_ef_playercount", 100},    {"map_spawn_ef", 20},
                                              {"map_ef_recycletime", -1},     {"map_instance_lifetime", -1}};
        };
        // Map 7 closes as soon as it stands empty.
        auto quick = row(1, 1, 8192);
        // Overrides the -1 that the other rows carry. With 0 there is no idle time to wait out
        // once the map is empty.
        quick["map_ef_recycletime"] = 0;
        // Map 3 is one unit wider than 1296 zones allow.
        RegTestMapTables(g_CfgMgr,
                         {{kChannelMap, row(0, 0, 8192)},
                          {kInstanceMap, row(1, 1, 8192)},
                          {kWideMap, row(0, 0, 1296 * 4096 + 1)},
                          {kBattleMap, row(1, 3, 8192)},
                          {kLevelMap, {{"map_isinstance", 1}, {"map_instance_lv_min_0", 10}, {"map_instance_lv_min_1", 20},
                                       {"map_instance_lv_min_2", 30}, {"map_instance_fatigue_2", 3},
                                       {"map_instance_trans_id_0", 0}, {"map_instance_trans_id_1", kInstanceMap},
                                       {"map_parent_id", kInstanceMap}}},
                          {kLeagueMap, row(1, 4, 8192)},
                          {kQuickMap, quick}},
                         {{kChannelMap, {SLogicVector(2048, 2048, 0)}},
                          {kInstanceMap, {SLogicVector(1024, 1024, 0)}},
                          {kQuickMap, {SLogicVector(1024, 1024, 0)}}});
    }
    // The worlds and the center must be up before the center's map manager is put to use.
    void SetUp() override {
        TwoWorlds::SetUp();
        UseCenterMaps();
    }
    // The map tables are dropped last, after the worlds that were set up with them are gone.
    void TearDown() override {
        TwoWorlds::TearDown();
        EndTestMapTables();
    }
    // Orders an instance without any owner and returns its id, or 0 when none was made. A returned
    // id means only that the center has a record; the worlds learn of it during later exchanges,
    // so tests wait with Settle before they look there.
    u32 Create(u32 map) {
        u32 id = 0;
        OnCenter([&] { id = CMaps()->CreateInstance(map, 0, 0, nullptr, 0, nullptr, nullptr, 0); });
        return id;
    }
    // Message passes until fn holds (bounded).
    bool Settle(const std::function<bool()>& fn) { return ExchangeUntil(fn); }
    // The index of the running map on that world, or -1. This differs from RegOn: an instance runs
    // on one world but is registered on both.
    i32 RunningOn(u32 world, u32 map, u32 id) {
        i32 idx = -1;
        OnAt(world, [&] { idx = SGetMapSet()->FindInstanceIdx(map, id); });
        return idx;
    }
    // The world's own registration, null when it has none. The pointer is only good while that
    // registration lasts, so tests fetch it anew after each change.
    const SGloablInstanceReg* RegOn(u32 world, u32 map, u32 id) {
        const SGloablInstanceReg* r = nullptr;
        OnAt(world, [&] { r = SGetMapSet()->FindGlobalInstanceReg(map, id); });
        return r;
    }
    // The center's record, null once it has been dropped. It outlives the running map, since it
    // stays until both worlds have unregistered.
    const SInstanceReg* Record(u32 map, u32 id) {
        const SInstanceReg* r = nullptr;
        OnCenter([&] { r = CMaps()->FindInstance(map, id); });
        return r;
    }
    // Any number other than 1 means the second world.
    void OnAt(u32 world, std::function<void()> fn) { world == 1 ? OnWorld(fn) : OnWorld2(fn); }
    // Hands the bytes straight to the manager as if that world had sent them, passing by the
    // rings. That lets a test repeat an answer, cut it short or choose the moment it arrives.
    void FromWorld(u32 world, std::vector<u8> msg) {
        OnCenter([&] { CMaps()->ProcessWorldMsg(world, msg.data(), static_cast<int>(msg.size())); });
    }
    // The 8-byte message a world sends about an instance: byte 0 is 2, byte 1 the message id,
    // bytes 2 and 3 the map, bytes 4 to 7 the instance. Id 1 with map 2 and instance 5 gives 02 01
    // 02 00 05 00 00 00. In these tests id 1 is a world's unregistration and id 4, with four more
    // bytes, a recycle notice.
    static std::vector<u8> MapMsg(u8 id, u32 map, u32 inst) {
        std::vector<u8> m(8);
        m[0] = 2;
        m[1] = id;
        const u16 m16 = static_cast<u16>(map);
        std::memcpy(&m[2], &m16, 2);
        std::memcpy(&m[4], &inst, 4);
        return m;
    }
    SCPlayer* Login(u32 id, const char* name, u32 slot) {
        EnsureRole(name, "acc");
        std::string why;
        // Puts the role back on the channel map with instance 0, so a place stored by an earlier
        // trip cannot decide which world it enters.
        EXPECT_TRUE(Sql(std::string("UPDATE role SET map_id = 1, pos_x = 2000, pos_y = 2000, pos_z = 0, instance_id = 0 "
                                    "WHERE name = '") + name + "'", &why)) << why;
        SAccountData a;
        std::strncpy(a.account, "acc", sizeof a.account - 1);
        a.dbIndex = -1;
        a.homeSvrId = static_cast<u32>(SGetSvrId());
        SCPlayer* cp = nullptr;
        SWorldPos entry;
        entry.mapId = kChannelMap;  // the role's map, as the role list names it
        OnCenter([&] { cp = Mgr()->Add(id, a, &conns[slot], SLUUID(name), name, entry); });
        return cp;
    }
};

TEST_F(Arrange, IdsWorldsAndTheOrdersEachWorldGets) {
    // Equal hot values: world 1 runs the first instance; both worlds register it with the record's block.
    const u32 first = Create(kInstanceMap);
    // This is 2^32 - 999. The counter is raised before it is handed out, so a fresh manager's
    // counter stands at 2^32 - 1000. Channel maps do not use this counter; their ids run from 1 to
    // 64.
    EXPECT_EQ(first, 4294966297u);
    ASSERT_TRUE(Settle([&] { return RunningOn(1, kInstanceMap, first) >= 0 && RegOn(2, kInstanceMap, first); }));
    const SInstanceReg* rec = Record(kInstanceMap, first);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->worldId, 1u);
    // The blocks are compared by address: the center and both worlds use the same shared block,
    // not copies of it.
    EXPECT_EQ(RegOn(1, kInstanceMap, first)->shr, rec->shr);
    EXPECT_EQ(RegOn(2, kInstanceMap, first)->shr, rec->shr);
    // Set for the first instance of a map only; the second one below reads 0.
    EXPECT_EQ(rec->shr->GetComData(SISS_FIRST), 1);
    OnCenter([&] { EXPECT_EQ(CMaps()->GetHotValue(1), 150); });  // 100 players + max(20, 50)
    OnWorld([&] {
        SMap* m = SGetMapSet()->FindInstanceMap(kInstanceMap, first);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetShrData(), rec->shr);
        EXPECT_EQ(m->GetInstanceId(), first);
    });
    // The cooler world takes the next one; it is not its map's first.
    const u32 second = Create(kInstanceMap);
    EXPECT_EQ(second, 4294966298u);
    ASSERT_TRUE(Settle([&] { return RunningOn(2, kInstanceMap, second) >= 0; }));
    EXPECT_EQ(Record(kInstanceMap, second)->shr->GetComData(SISS_FIRST), 0);
    EXPECT_EQ(RunningOn(1, kInstanceMap, second), -1);
    // A disconnected world gets nothing; with none connected nothing is made.
    OnCenter([&] {
        CMaps()->OnWorldDisconnect(1);
        // Both worlds stand at a hot value of 150 here, and a tie goes to world 1, so the answer 2
        // can only come from world 1 being disconnected.
        EXPECT_EQ(CMaps()->FindWorldForInsArrange(kInstanceMap), 2u);
        CMaps()->OnWorldDisconnect(2);
        EXPECT_EQ(CMaps()->CreateInstance(kInstanceMap, 0, 0, nullptr, 0, nullptr, nullptr, 0), 0u);
        // The worlds come back with their instances and hot values kept: the report below still
        // shows 150 and one instance for each.
        CMaps()->OnWorldConnect(1);
        CMaps()->OnWorldConnect(2);
        // The counter wraps past 0xFFFFFFFF to 1.
        CMaps()->SetIdCounter(0xFFFFFFFEu);
        // The step from 4294967295 goes to 1 and not to 0, because 0 is what CreateInstance
        // returns when nothing was made.
        EXPECT_EQ(CMaps()->GenId(), 4294967295u);
        EXPECT_EQ(CMaps()->GenId(), 1u);
        // The report names every world.
        const std::string dump = CMaps()->DumpSchedule();
        // rfind with position 0 matches only at the very start, so this checks the heading and
        // world 1's block as a prefix. The second block is looked for anywhere in the text.
        EXPECT_EQ(dump.rfind("Center Map Arrangement:\nWorldId:1\nPlayerCnt:0\nHotVal:150\n0(2):1   \n\n", 0), 0u)
            << dump;
        EXPECT_NE(dump.find("WorldId:2\nPlayerCnt:0\nHotVal:150\n0(2):1   \n\n"), std::string::npos) << dump;
    });
}

TEST_F(Arrange, ChannelIdsRunOutAtSixtyFourAndComeBackLowestFirst) {
    // The ids must come in order, 1 to 64. Each channel adds the same heat, so the worlds take
    // turns beginning with world 1, and the even ids, 64 among them, land on world 2.
    for (u32 k = 1; k <= 64; ++k) ASSERT_EQ(Create(kChannelMap), k);
    EXPECT_EQ(Create(kChannelMap), 0u);
    ASSERT_TRUE(Settle([&] { return RunningOn(2, kChannelMap, 64) >= 0; }));
    // Channel 7 closes on its world; once both worlds dropped it, its id is the one given next.
    const u32 world = Record(kChannelMap, 7)->worldId;
    // Only the world that runs the map can close it, which is why its number is read from the
    // record first. FindInstanceMap is used without a null check, so the channel must already be
    // running by now.
    OnAt(world, [&] { SGetMapSet()->FindInstanceMap(kChannelMap, 7)->ToClose(); });
    // The record goes only after both worlds have unregistered, so the two registrations can be
    // checked right after this without another wait.
    ASSERT_TRUE(Settle([&] { return Record(kChannelMap, 7) == nullptr; }));
    EXPECT_EQ(RegOn(1, kChannelMap, 7), nullptr);
    EXPECT_EQ(RegOn(2, kChannelMap, 7), nullptr);
    // Ids 1 to 6 and 8 to 64 are still taken, so 7 is the lowest free one and also the only one.
    EXPECT_EQ(Create(kChannelMap), 7u);
}

TEST_F(Arrange, AMapTheWorldCannotMakeIsDestroyedAndForgottenEverywhere) {
    // Counted before the order, so that the end of the test can show the shared block was given
    // back.
    const i32 used = g_Maps.alloc.GetUsedCount();
    const u32 id = Create(kWideMap);
    // The center does not check the width itself: it gives out an id and a block, and the refusal
    // comes later from the world.
    ASSERT_EQ(id, 1u);
    EXPECT_GT(g_Maps.alloc.GetUsedCount(), used);
    // World 1 refuses it (InstanceDestroyed), the center orders both worlds to unregister, both answer.
    ASSERT_TRUE(Settle([&] { return Record(kWideMap, id) == nullptr; }));
    EXPECT_EQ(RunningOn(1, kWideMap, id), -1);
    EXPECT_EQ(RegOn(1, kWideMap, id), nullptr);
    EXPECT_EQ(RegOn(2, kWideMap, id), nullptr);
    EXPECT_EQ(g_Maps.alloc.GetUsedCount(), used);
    OnCenter([&] {
        // A failed map must leave no heat behind, or world 1 would go on being passed over for new
        // instances. The channel id has to be free again as well.
        EXPECT_EQ(CMaps()->GetHotValue(1), 0);
        EXPECT_EQ(CMaps()->IsChannelUsed(kWideMap, 1), 0u);
    });
}

TEST_F(Arrange, EachWorldsUnregistrationCountsOnce) {
    const u32 id = Create(kInstanceMap);
    ASSERT_TRUE(Settle([&] { return RegOn(2, kInstanceMap, id) != nullptr; }));
    // The closing world answers twice; short messages are dropped.
    FromWorld(1, MapMsg(1, kInstanceMap, id));
    FromWorld(1, MapMsg(1, kInstanceMap, id));
    std::vector<u8> shortMsg = MapMsg(1, kInstanceMap, id);
    shortMsg.pop_back();
    FromWorld(2, shortMsg);
    ASSERT_NE(Record(kInstanceMap, id), nullptr);
    // The count starts at 2, one for each world. World 1's repeat and world 2's 7-byte message
    // leave it at 1. Were the repeat counted, the record would be dropped while world 2 still
    // holds its registration.
    EXPECT_EQ(Record(kInstanceMap, id)->pendingWorlds, 1);
    FromWorld(2, MapMsg(1, kInstanceMap, id));
    // No exchange is needed here: the last outstanding answer removes the record within the call
    // that handles it.
    EXPECT_EQ(Record(kInstanceMap, id), nullptr);
    OnCenter([&] { EXPECT_EQ(CMaps()->GetHotValue(1), 0); });
}

// The teams and leagues the center knows in the next test, and what they heard.
SInstanceTicketSet g_teamTickets, g_leagueTickets;
// The hook lambdas capture nothing, so what they hand out and what they record lives at file
// scope. It outlasts a test, and each test that uses it clears it first.
std::vector<std::string> g_ownerNews;

TEST_F(Arrange, TeamAndLeagueOwnersTakeTheirTicketsAndHearWhenTheirInstanceIsGone) {
    g_teamTickets.Clear(), g_leagueTickets.Clear(), g_ownerNews.clear();
    SCenterMapPlayerHooks saved;
    OnCenter([&] {
        // The hooks are shared by the whole process. The test changes a copy and puts the saved
        // set back at its end, so later tests find the usual ones.
        saved = SGetCenterMapPlayerHooks();
        SCenterMapPlayerHooks h = saved;
        h.findTeamTickets = [](u32 team) { return team == 7 ? &g_teamTickets : nullptr; };
        h.findLeagueTickets = [](const SLUUID& l) { return std::strcmp(l.Text(), "guild-1") == 0 ? &g_leagueTickets : nullptr; };
        h.teamInstDestroy = [](u32 team, u32 map, u32 id) {
            g_ownerNews.push_back("team " + std::to_string(team) + " " + std::to_string(map) + " " + std::to_string(id));
        };
        h.leagueInstDestroy = [](const SLUUID& l, u32 map) {
            g_ownerNews.push_back(std::string("league ") + l.Text() + " " + std::to_string(map));
        };
        SSetCenterMapPlayerHooks(h);
    });
    const SLUUID guild("guild-1"), stranger("guild-2");
    u32 byTeam = 0, byLeague = 0;
    OnCenter([&] {
        // An unknown team or league, or a league map without one, gets nothing.
        EXPECT_EQ(CMaps()->CreateInstance(kInstanceMap, 0, 0, nullptr, 8, nullptr, nullptr, 0), 0u);
        // A league map needs a league even when no other owner is named, unlike the instance map,
        // which Create makes for nobody.
        EXPECT_EQ(CMaps()->CreateInstance(kLeagueMap, 0, 0, nullptr, 0, nullptr, nullptr, 0), 0u);
        EXPECT_EQ(CMaps()->CreateInstance(kLeagueMap, 0, 0, nullptr, 0, &stranger, nullptr, 0), 0u);
        byTeam = CMaps()->CreateInstance(kInstanceMap, 0, 0, nullptr, 7, nullptr, nullptr, 0);
        byLeague = CMaps()->CreateInstance(kLeagueMap, 0, 0, nullptr, 0, &guild, nullptr, 0);
    });
    ASSERT_NE(byTeam, 0u);
    ASSERT_NE(byLeague, 0u);
    // The ticket is written into the owner's set during CreateInstance, before any world has
    // answered.
    EXPECT_EQ(g_teamTickets.GetInstanceID(kInstanceMap), byTeam);
    EXPECT_EQ(g_leagueTickets.GetInstanceID(kLeagueMap), byLeague);
    // Owner type 2 is a team and 3 a league. The running map is given the same numbers, as the
    // checks below show.
    EXPECT_EQ(Record(kInstanceMap, byTeam)->ownerType, 2u);
    EXPECT_EQ(Record(kLeagueMap, byLeague)->ownerType, 3u);
    // The running worlds' maps know their owners.
    ASSERT_TRUE(Settle([&] { return RunningOn(Record(kLeagueMap, byLeague)->worldId, kLeagueMap, byLeague) >= 0; }));
    OnAt(Record(kInstanceMap, byTeam)->worldId, [&] {
        SMap* m = SGetMapSet()->FindInstanceMap(kInstanceMap, byTeam);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetOwnerType(), 2u);
        EXPECT_EQ(m->GetOwnerTeam(), 7u);
    });
    OnAt(Record(kLeagueMap, byLeague)->worldId, [&] {
        SMap* m = SGetMapSet()->FindInstanceMap(kLeagueMap, byLeague);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetOwnerType(), 3u);
        EXPECT_STREQ(m->GetOwnerUUID(), "guild-1");
    });
    // Once both worlds dropped them, the owners hear of it.
    for (u32 w : {1u, 2u}) {
        // World 1's answers alone bring no news. World 2's complete the pair, first for the team's
        // instance and then for the league's, which fixes the order expected below.
        FromWorld(w, MapMsg(1, kInstanceMap, byTeam));
        FromWorld(w, MapMsg(1, kLeagueMap, byLeague));
    }
    // A team is told the map and the instance id, a league only the map.
    EXPECT_EQ(g_ownerNews, (std::vector<std::string>{"team 7 2 " + std::to_string(byTeam), "league guild-1 6"}));
    OnCenter([&] { SSetCenterMapPlayerHooks(saved); });
}

TEST_F(Arrange, ACreateOrderThatCannotBeQueuedLeavesNothing) {
    // A third world the manager counts but no ring reaches, and the coolest: the order cannot be queued.
    OnCenter([&] {
        // The manager is started afresh for three worlds, so its ids begin again at 4294966297.
        CMaps()->Unit();
        ASSERT_EQ(CMaps()->InitWith(3), 1u);
        for (u32 w = 1; w <= 3; ++w) CMaps()->OnWorldConnect(w);
    });
    // The three worlds start level, so these two go to worlds 1 and 2. That leaves world 3 at 0,
    // and the next order is bound to choose it.
    ASSERT_EQ(Create(kInstanceMap), 4294966297u);
    ASSERT_EQ(Create(kInstanceMap), 4294966298u);
    ASSERT_TRUE(Settle([&] { return RunningOn(2, kInstanceMap, 4294966298u) >= 0; }));
    // Taken after the two good instances, so the comparison below shows only what the failed order
    // left behind.
    const i32 used = g_Maps.alloc.GetUsedCount();
    EXPECT_EQ(Create(kChannelMap), 0u);
    OnCenter([&] {
        // The list for this map must be there and empty: the record made before the failed send
        // has been taken out again.
        EXPECT_EQ(CMaps()->FindInstRegs(kChannelMap)->size(), 0u);
        EXPECT_EQ(CMaps()->GetHotValue(3), 0);
        EXPECT_EQ(CMaps()->IsChannelUsed(kChannelMap, 1), 0u);
    });
    EXPECT_EQ(g_Maps.alloc.GetUsedCount(), used);
    // A few passes give a stray order time to arrive before both worlds are checked for it.
    for (int i = 0; i < 3; ++i) Exchange();
    EXPECT_EQ(RegOn(1, kChannelMap, 1), nullptr);
    EXPECT_EQ(RegOn(2, kChannelMap, 1), nullptr);
}

TEST_F(Arrange, ATicketOnACrowdedChannelMovesToAnOpenOneWithTwentyOneFewer) {
    ASSERT_EQ(Create(kChannelMap), 1u);
    ASSERT_EQ(Create(kChannelMap), 2u);
    struct Case {
        // With 30 against 5 the difference of 25 is enough to move to channel 2. With 15 against 5
        // it is 10, and the ticket's channel stays.
        i32 onTicket, onOther, recycling;
        u32 want;
    } cases[] = {{30, 5, 0, 2}, {15, 5, 0, 1}, {30, 5, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onTicket);
        OnCenter([&] {
            // FindInstance gives out const records. The cast lets the test set the shared numbers
            // directly instead of filling channels with players.
            auto& one = const_cast<SInstanceReg&>(*CMaps()->FindInstance(kChannelMap, 1));
            auto& two = const_cast<SInstanceReg&>(*CMaps()->FindInstance(kChannelMap, 2));
            one.shr->ChgComData(SISS_PLAYERS, c.onTicket);
            two.shr->ChgComData(SISS_PLAYERS, c.onOther);
            // A ticket on a recycling channel is dropped: the emptiest open channel is chosen instead.
            one.shr->ChgComData(SISS_RECYCLING, c.recycling);
            // A new ticket holder for each case, as the recycling case drops its ticket.
            SCPlayerInstance inst;
            inst.Init(nullptr);
            inst.SetInstanceID(kChannelMap, 1);
            EXPECT_EQ(inst.FindEnterableInstance(kChannelMap), c.want);
            // Moving to another channel does not rewrite the ticket: in the first case the answer
            // is 2 while the ticket still says 1. Only a recycling channel clears it to 0.
            EXPECT_EQ(inst.GetInstanceID(kChannelMap), c.recycling ? 0u : 1u);
        });
    }
    // An instance map without a ticket: nothing, and nothing is made.
    OnCenter([&] {
        SCPlayerInstance inst;
        inst.Init(nullptr);
        EXPECT_EQ(inst.FindEnterableInstance(kInstanceMap), 0u);
        EXPECT_EQ(CMaps()->FindInstRegs(kInstanceMap)->size(), 0u);
    });
}

TEST_F(Arrange, NewRolesEnterOneChannelMadeOnTheCoolerWorld) {
    // World 1 already runs an instance: the channel that the first new role needs goes to world 2.
    ASSERT_NE(Create(kInstanceMap), 0u);
    SCPlayer* a = Login(81, "Ana", 0);
    ASSERT_NE(a, nullptr);
    // Three things must hold before the player can be looked at: the center has finished the
    // transfer, world 2 has the player, and the player is attached there.
    ASSERT_TRUE(Settle([&] { return a->IsTransing() == 0 && InWorld2(81) && InWorld2(81)->IsAttached(); }));
    EXPECT_EQ(a->GetWorldID(), 2u);
    // The second new role goes to the same channel, not to the world with fewer players, and sees the first.
    SCPlayer* b = Login(82, "Bea", 1);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(Settle([&] { return b->IsTransing() == 0 && InWorld2(82) && InWorld2(82)->IsAttached(); }));
    EXPECT_EQ(b->GetWorldID(), 2u);
    u32 seen = 0;
    SPlayer* pa = InWorld2(81);
    SPlayer* pb = InWorld2(82);
    OnWorld2([&] {
        ASSERT_NE(pa->GetMap(), nullptr);
        EXPECT_EQ(pa->GetMap(), pb->GetMap());
        EXPECT_EQ(pa->GetMap()->GetTemplateID(), kChannelMap);
        EXPECT_EQ(pa->GetMap()->GetInstanceId(), 1u);
        // The player count sits in the shared block, where the center reads it when it chooses a
        // channel.
        EXPECT_EQ(pa->GetMap()->GetShrData()->GetComData(SISS_PLAYERS), 2);
        // The first role's avatar id, kept to look it up in the second role's sync set below.
        seen = pa->GetNpc()->GetID();
    });
    OnCenter([&] { EXPECT_EQ(CMaps()->FindInstRegs(kChannelMap)->size(), 1u); });
    EXPECT_EQ(RunningOn(1, kChannelMap, 1), -1);
    // The second role's client is kept told of the first role's avatar.
    bool told = false;
    // The avatar enters the sync set only after some passes. The loop stops at 40 so that a
    // failure ends the test instead of hanging it.
    for (int i = 0; i < 40 && !told; ++i) {
        Exchange();
        OnWorld2([&] { told = pb->GetSyncMgr().FindNpcInDlySyncSet(seen) != pb->GetSyncMgr().DlySyncEnd(); });
    }
    EXPECT_TRUE(told);
}

TEST_F(Arrange, APlayerAskingForAnInstanceGoesToTheOneMadeOnTheCoolerWorld) {
    SCPlayer* a = Login(83, "Crossa", 0);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(Settle([&] { return a->IsTransing() == 0 && Player(83) && Player(83)->IsAttached(); }));
    // Nothing ran before this login, so the worlds were level and the first channel went to world
    // 1.
    EXPECT_EQ(a->GetWorldID(), 1u);
    SPlayer* p = Player(83);
    // World 1 runs the channel the role stands on, so the instance goes to world 2, and the player with it.
    OnWorld([&] { EXPECT_EQ(p->GetInstanceAgent().EnterInstance(kInstanceMap, 0, 0, 1, 1), 1u); });
    // The result 1 above means only that the request was taken. The instance and the transfer
    // follow over later exchanges, so each step is awaited.
    ASSERT_TRUE(Settle([&] { return RunningOn(2, kInstanceMap, 4294966297u) >= 0; }));
    ASSERT_TRUE(Settle([&] { return RegOn(1, kInstanceMap, 4294966297u) != nullptr; }));
    // The center's answer ends the pending entry.
    ASSERT_TRUE(Settle([&] {
        // Starts at 1 so that the wait cannot end before the world has really been asked.
        u32 pending = 1;
        OnWorld([&] { pending = p->GetInstanceAgent().IsPending(); });
        return pending == 0;
    }));
    ASSERT_TRUE(Settle([&] { return a->IsTransing() == 0 && InWorld2(83) && InWorld2(83)->IsAttached(); }));
    EXPECT_EQ(a->GetWorldID(), 2u);
    // The player on world 2 is fetched anew; p belonged to world 1 and must not be used after the
    // transfer.
    SPlayer* q = InWorld2(83);
    OnWorld2([&] {
        ASSERT_NE(q->GetMap(), nullptr);
        EXPECT_EQ(q->GetMap()->GetTemplateID(), kInstanceMap);
        EXPECT_EQ(q->GetMap()->GetInstanceId(), 4294966297u);
        // The start point registered for this map has x 1024, while the role was stored at 2000,
        // so he was placed by the instance map.
        EXPECT_EQ(q->GetNpc()->GetX(), 1024);
    });
}

// An instance that closes as soon as it stands empty, made on the other world: the once-a-second tick that
// falls within the player's trip there does not close it before he arrives. Made for nobody, it closes once
// its first ten seconds are over.
TEST_F(Arrange, AFreshInstanceThatClosesEmptyWaitsForThePlayerOnHisWayFromTheOtherWorld) {
    SCPlayer* a = Login(84, "Quicka", 0);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(Settle([&] { return a->IsTransing() == 0 && Player(84) && Player(84)->IsAttached(); }));
    SPlayer* p = Player(84);
    OnWorld([&] { EXPECT_EQ(p->GetInstanceAgent().EnterInstance(kQuickMap, 0, 0, 1, 1), 1u); });
    u32 id = 0;
    // The id is taken from the center's records, and stays 0 while there is none. The wait ends as
    // soon as the map runs on world 2, which leaves the player still on his way.
    ASSERT_TRUE(Settle([&] {
        OnCenter([&] {
            const auto* regs = CMaps()->FindInstRegs(kQuickMap);
            id = regs && !regs->empty() ? regs->begin()->first : 0;
        });
        return id != 0 && RunningOn(2, kQuickMap, id) >= 0;
    }));
    // One tick while the map is empty. With a recycle time of 0 it would close here if a fresh map
    // were not given time.
    OnWorld2([] { SGetMapSet()->TimeTrigger1FPS(); });
    ASSERT_TRUE(Settle([&] { return a->IsTransing() == 0 && InWorld2(84) && InWorld2(84)->IsAttached(); }));
    SPlayer* q = InWorld2(84);
    OnWorld2([&] {
        ASSERT_NE(q->GetMap(), nullptr);
        EXPECT_EQ(q->GetMap()->GetTemplateID(), kQuickMap);
        EXPECT_EQ(q->GetMap()->GetInstanceId(), id);
    });

    // Nobody enters this one, and either world may get it, so the world is looked up before its
    // ticks are given.
    const u32 idle = Create(kQuickMap);
    ASSERT_NE(idle, 0u);
    ASSERT_TRUE(Settle([&] { return RunningOn(1, kQuickMap, idle) >= 0 || RunningOn(2, kQuickMap, idle) >= 0; }));
    const u32 world = RunningOn(1, kQuickMap, idle) >= 0 ? 1 : 2;
    // The ten seconds are counted in ticks, not by the clock: after nine the map still runs, and
    // the tenth closes it. The test can therefore call the tick directly and need not wait.
    for (int s = 1; s <= 9; ++s) OnAt(world, [] { SGetMapSet()->TimeTrigger1FPS(); });
    EXPECT_GE(RunningOn(world, kQuickMap, idle), 0);
    OnAt(world, [] { SGetMapSet()->TimeTrigger1FPS(); });
    EXPECT_EQ(RunningOn(world, kQuickMap, idle), -1);
    // The first instance is kept by the player standing in it.
    EXPECT_GE(RunningOn(2, kQuickMap, id), 0);
}

TEST_F(Arrange, ScriptRequestsGoOneAtATimeAndEachCallbackGetsItsValue) {
    OnWorld2([&] {
        IScriptEnv* env = SGetScriptEnv();
        env->EnableGlobalDataModify(1);
        // The callback appends "id:value " on each call, so the text shows both the values and the
        // order in which they came.
        ASSERT_TRUE(env->DoString("Got = '' function OnInst(id, v) Got = Got .. id .. ':' .. v .. ' ' end"));
        SGetMapSet()->QueueCreateInstanceOp(kInstanceMap, 1, 0, 0, nullptr, 11, "OnInst");
        SGetMapSet()->QueueCreateInstanceOp(kBattleMap, 0, 0, 0, nullptr, 22, "OnInst");
        // Queueing sends no answer back at once: both requests are still counted here, and the
        // exchanges below work them off.
        EXPECT_EQ(SGetMapSet()->GetQueuedOpCount(), 2u);
    });
    std::string got;
    ASSERT_TRUE(Settle([&] {
        OnWorld2([&] {
            IScriptEnv* env = SGetScriptEnv();
            // The stack top is saved and put back because this runs on every pass; without it each
            // look would leave a value on the script stack.
            const i32 top = env->GetTopIdx();
            if (env->GetGlobal(SSDataPath("Got"))) env->ToVal(env->GetTopIdx(), got);
            env->SetTopIdx(top);
        });
        // One answer such as "4294966297:11 " is 14 characters and two are 28, so more than 24
        // means that both callbacks have run.
        return got.size() > 24;
    })) << got << " queued " << [&] {
        u32 n = 0;
        OnWorld2([&] { n = SGetMapSet()->GetQueuedOpCount(); });
        return n;
    }();
    EXPECT_EQ(got, "4294966297:11 4294966298:22 ");
    // The battle map joined the battle set; a watcher is sent there by integers alone.
    OnCenter([&] {
        // Only one battle instance exists, so the random choice has a single possible result.
        SMapInstanceKey k;
        ASSERT_EQ(CMaps()->RandChooseBattle(k), 1u);
        EXPECT_EQ(k.mapId, kBattleMap);
        EXPECT_EQ(k.instanceId, 4294966298u);
    });
}

TEST_F(Arrange, TheStartCounterIsLoadedOnceAndSavedOneHigher) {
    struct Case {
        const char* name;
        const char* stored;  // hex of record 1, null for none
        u32 counter;
        const char* after;
    } cases[] = {
        {"none", nullptr, 0, ""},
        {"version 1", "0141000000", 0x42, "0142000000"},
        {"other version", "0241000000", 0, "0241000000"},
        {"too short", "01410000", 0, "01410000"},
    };
    // The record is a version byte followed by a little-endian 32-bit counter. 01 41000000 is
    // version 1 with 0x41; the manager takes 0x42 and stores 01 42000000. With another version, a
    // record one byte short or no record, the counter stays 0 and nothing is written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Sql("DELETE FROM global_data WHERE id = 1"));
        if (c.stored) {
            ASSERT_TRUE(Sql(std::string("INSERT INTO global_data VALUES (1, x'") + c.stored + "')"));
        }
        MapDbCore core;
        // Makes the core the current one on this thread, so that the manager's database requests
        // and log lines go through it. It must be in place before Open and InitWith.
        SCurRunnerCoreScope scope(&core, 3);
        ASSERT_EQ(core.Open(db), 1);
        SCenterMapMgr mgr;
        core.mgr = &mgr;
        ASSERT_EQ(mgr.InitWith(2), 1u);
        // Each pass drives the startup and takes in results. Being ready is not enough to stop:
        // where a counter is saved, the save's result must have come too, or the row read below
        // might still be the old one. The limit is 5000 passes of at least 1 ms.
        for (int i = 0; i < 5000 && (!mgr.StartupLoop() || core.contexts.size() < (c.counter ? 2u : 1u)); ++i) {
            core.ProcessDBResults();
            SThreadSleep(1);
        }
        EXPECT_EQ(mgr.StartupLoop(), 1u);
        EXPECT_EQ(mgr.GetStartCounter(), c.counter);
        // The load's context, then the save's.
        ASSERT_GE(core.contexts.size(), 1u);
        // The length is given because the save's context ends in a zero byte, which a plain C
        // string would lose. The second byte is 1 for the load and 0 for the save.
        EXPECT_EQ(core.contexts[0], std::string("\x07\x01", 2));
        if (c.counter) {
            ASSERT_EQ(core.contexts.size(), 2u);
            EXPECT_EQ(core.contexts[1], std::string("\x07\x00", 2));
        }
        EXPECT_EQ(SqlValue("SELECT HEX(data) FROM global_data WHERE id = 1"), c.after);
        bool ready = false;
        for (const std::string& l : core.lines) ready |= l.find("Center Map Ready, WorldNum:2") != std::string::npos;
        EXPECT_TRUE(ready);
        // The manager is detached before it is shut down, and the database connections close last,
        // so no late result can reach a manager that has ended.
        core.mgr = nullptr;
        mgr.Unit();
        core.UnitDBProcs();
    }
}

TEST_F(Arrange, TemplateAnswersPositionTextsAndShortOrders) {
    OnWorld([&] {
        // The lookups treat a level out of range differently. The minimum level gives 0 for a
        // negative level and uses the last row for level 3, while the fatigue cost gives 0 for
        // level 3. A target of 0, or none, means the map itself, and the gift cost of 7 comes from
        // the parent map's row.
        SMapSet& set = *SGetMapSet();
        struct Case {
            const char* what;
            i32 got, want;
        } cases[] = {
            {"min level, negative level", set.GetInstanceMinLv(kLevelMap, -1), 0},
            {"min level 1", set.GetInstanceMinLv(kLevelMap, 1), 20},
            {"min level 3 reads 2", set.GetInstanceMinLv(kLevelMap, 3), 30},
            {"fatigue 2", set.GetFatigueCost(kLevelMap, 2), 3},
            {"fatigue 3", set.GetFatigueCost(kLevelMap, 3), 0},
            {"fatigue, no row", set.GetFatigueCost(kNoRow, 0), 0},
            {"trans 0 is itself", static_cast<i32>(set.TransInstanceMapId(kLevelMap, 0)), kLevelMap},
            {"trans 1", static_cast<i32>(set.TransInstanceMapId(kLevelMap, 1)), kInstanceMap},
            {"trans 3 is itself", static_cast<i32>(set.TransInstanceMapId(kLevelMap, 3)), kLevelMap},
            {"trans, no row", static_cast<i32>(set.TransInstanceMapId(kNoRow, 1)), kNoRow},
            {"parent", static_cast<i32>(set.GetInstParentTemplateId(kLevelMap)), kInstanceMap},
            {"no parent", static_cast<i32>(set.GetInstParentTemplateId(kChannelMap)), kChannelMap},
            {"gift cost from the parent", set.GetInstExtraGiftCost(kLevelMap, 1), 7},
            {"gift cost, level 3", set.GetInstExtraGiftCost(kLevelMap, 3), 0},
        };
        for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
        SWorldPos pos;
        // Set beforehand to show that the text, which has only map, x, y and z, leaves the
        // instance id as it was.
        pos.instanceId = 6;
        EXPECT_EQ(SMapPosStr2WorldPos("3,10,20,30", pos), 1u);
        EXPECT_EQ(pos.mapId, 3u);
        EXPECT_EQ(pos.instanceId, 6u);
        EXPECT_EQ(pos.z, 30);
        EXPECT_EQ(SMapPosStr2WorldPos("3,10,20", pos), 0u);
        // An order one byte short is dropped; a repeated registration keeps the first block.
        u8 order[93] = {2, 0, 5, 0, 0, 0, kInstanceMap, 0};
        const i32 block = g_Maps.alloc.AllocIdx();
        // The block index sits at byte 11 of the order. A valid one is used, so that only the
        // length can be the reason the order is dropped.
        std::memcpy(order + 11, &block, 4);
        set.ProcessCenterMsg(order, 92);
        EXPECT_EQ(set.FindInstanceIdx(kInstanceMap, 5), -1);
        // A dropped order takes over nothing, so the block is still the test's to give back.
        g_Maps.alloc.FreeIdx(block);
        SCenterInstanceShrData a, b;
        set.ApplyRegInstance(kInstanceMap, 5, &a);
        set.ApplyRegInstance(kInstanceMap, 5, &b);
        EXPECT_EQ(set.FindGlobalInstanceReg(kInstanceMap, 5)->shr, &a);
        // Two registrations are undone by one call, so they are not counted. It also has to happen
        // while a still exists, since the world keeps its address.
        set.ApplyUnregInstance(kInstanceMap, 5);
        EXPECT_EQ(set.FindGlobalInstanceReg(kInstanceMap, 5), nullptr);
    });
}

// Player string 5 (string id 90) carries the map's name and the value; team string 33 has no row.
class ArrangeNotices : public Arrange {
protected:
    void BeforeCfgLoad() override {
        Arrange::BeforeCfgLoad();
        std::string strings = "STRING\tAudioId\r\n0\t0\r\n";
        // The rows carry no id; their position is the id, so every row up to 90 has to be there
        // even when its text is empty.
        for (u32 id = 1; id <= 3100; ++id) strings += id == 90 ? "%s recycles in %d s\t0\r\n" : "\t0\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/stringres.txt", strings));
        // Static because the config manager is given its address and goes on using it after this
        // method returns.
        static SStringResCreator res("./settings/stringres.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("StringRes", &res, 1), 1u);
    }
};

TEST_F(ArrangeNotices, ARecycleNoticeReachesThePlayerWhoOwnsTheInstanceAndNoOneElse) {
    g_teamTickets.Clear(), g_ownerNews.clear();
    // Only the address of this object matters: it stands for the owner, and the hooks compare it
    // without looking inside.
    static int ownerObject;
    SCenterMapPlayerHooks saved;
    OnCenter([&] {
        saved = SGetCenterMapPlayerHooks();
        SCenterMapPlayerHooks h = saved;
        h.findTeamTickets = [](u32 team) { return team == 7 ? &g_teamTickets : nullptr; };
        h.findPlayerByUUID = [](const SLUUID& u) {
            return std::strcmp(u.Text(), "owner-1") == 0 ? reinterpret_cast<SCPlayer*>(&ownerObject) : nullptr;
        };
        // Cleared because no player object lies behind the owner's address from which a ticket set
        // could be taken.
        h.instanceOf = nullptr;
        h.sysMsg = [](SCPlayer* p, const char* text) -> u32 {
            g_ownerNews.push_back(std::string(p == reinterpret_cast<SCPlayer*>(&ownerObject) ? "owner " : "other ") + text);
            return 1;
        };
        // Records any text a team is sent, so that its absence from the list below shows that none
        // was.
        h.teamSysMsg = [](u32 team, const char* text) -> u32 {
            g_ownerNews.push_back("team " + std::to_string(team) + " " + text);
            return 1;
        };
        SSetCenterMapPlayerHooks(h);
    });
    const SLUUID owner("owner-1");
    u32 byPlayer = 0, byTeam = 0, unowned = 0;
    OnCenter([&] {
        byPlayer = CMaps()->CreateInstance(kInstanceMap, 0, 0, &owner, 0, nullptr, nullptr, 0);
        byTeam = CMaps()->CreateInstance(kInstanceMap, 0, 0, nullptr, 7, nullptr, nullptr, 0);
        unowned = CMaps()->CreateInstance(kInstanceMap, 0, 0, nullptr, 0, nullptr, nullptr, 0);
    });
    ASSERT_NE(byPlayer, 0u);
    ASSERT_NE(byTeam, 0u);
    ASSERT_NE(unowned, 0u);
    // A recycle notice is the 8-byte message with id 4, followed by the value as four more bytes,
    // 12 in all.
    auto notice = [](u32 map, u32 id, u32 value) {
        std::vector<u8> m = MapMsg(4, map, id);
        m.resize(12);
        std::memcpy(&m[8], &value, 4);
        return m;
    };
    FromWorld(1, notice(kInstanceMap, byPlayer, 25));
    // The team's text has no row, an unowned instance no one to hear it, an unknown id no record.
    FromWorld(1, notice(kInstanceMap, byTeam, 26));
    FromWorld(2, notice(kInstanceMap, unowned, 27));
    // The first id plus 1000 passes 2^32: 4294966297 + 1000 wraps to 1, which no instance of this
    // map has here.
    FromWorld(1, notice(kInstanceMap, byPlayer + 1000, 28));
    // Comparing the whole list proves both the text and that the other three notices reached no
    // one. The leading 0 is the map's name from its table row, and 25 is the value sent.
    EXPECT_EQ(g_ownerNews, std::vector<std::string>{"owner 0 recycles in 25 s"});
    OnCenter([&] { SSetCenterMapPlayerHooks(saved); });
}

}  // namespace
