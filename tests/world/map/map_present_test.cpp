// A map's timers, movies, client calls, local searches, flags and traps, seen through the messages its players'
// clients get and the player operations the map asks for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/c2w_messager.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "core/world_communication.h"
#include "platform/logic_math.h"
#include "script/script_helper.h"
#include "tests/support/cfg_support.h"
#include "tests/support/client_call_support.h"
#include "tests/support/test_support.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_pool.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfg.h"
#include "world/npc/npc_store.h"

namespace {

// What the fake players received and what the map asked of them.
std::map<i32, std::vector<std::string>> g_got;
std::vector<std::string> g_asked;
std::map<i32, SMapSearchInfo> g_info;
std::map<u32, SMapTeamInfo> g_teams;
std::map<i32, SNpc*> g_avatar;

i32 IndexOf(SPlayer* p) {
    i32 idx;
    std::memcpy(&idx, p, 4);
    return idx;
}
SPlayer* PlayerAt(i32 idx) { return static_cast<SPlayer*>(SPlayerPoolObject(idx)); }

void Ask(const std::string& what) { g_asked.push_back(what); }

// A client call as the map builds it.
template <class... V>
std::string Call(const char* name, V... vals) {
    return orvtest::ClientCallBytes(name, vals...);
}

class MapPresent : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
    void SetUp() override {
        ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
        ASSERT_EQ(system("mkdir -p settings/map/trap"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/map/maptemplate.txt",
                                       "map_id\tmap_name\tmap_width\tmap_hight\tmap_type\tmap_isinstance\t"
                                       "map_ef_recycletime\tmap_flags\r\n0\t0\t0\t0\t0\t0\t0\t0\r\n"
                                       "1\tplain\t16384\t16384\t5\t0\t-1\t0\r\n"));
        // Rows: 1 a sphere of range 100 at (1000, 1000, 0) with a script name; 2 an enter status and a map id;
        // 3 only an instance choice; 4 only a map id; 5 a leave status beside its enter status.
        std::string traps =
            "map_trap_id\tmap_trap_shape\tmap_trap_x\tmap_trap_y\tmap_trap_z\tmap_trap_dir\tmap_trap_pitch\t"
            "map_trap_rol\tmap_trap_traprange\tmap_trap_name\tmap_trap_map_id\tmap_trap_torevive_id\t"
            "map_trap_enter_status_id\tmap_trap_leave_status_id\tmap_trap_inschoice_id\tmap_trap_movie_id\t"
            "map_trap_teamwait\tmap_trap_cube_half_x\tmap_trap_cube_half_y\tmap_trap_cube_half_z\tmap_trap_style\r\n"
            "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
            "1\t0\t1000\t1000\t0\t0\t0\t0\t100\tgate\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
            "2\t0\t5000\t1000\t0\t0\t0\t0\t100\t\t3\t2\t7\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
            "3\t0\t5000\t3000\t0\t0\t0\t0\t100\t\t0\t0\t0\t0\t4\t0\t0\t0\t0\t0\t0\r\n"
            "4\t0\t5000\t5000\t0\t0\t0\t0\t100\t\t3\t2\t0\t0\t0\t6\t1\t0\t0\t0\t0\r\n"
            "5\t0\t5000\t7000\t0\t0\t0\t0\t100\t\t0\t0\t8\t9\t4\t0\t0\t0\t0\t0\t0\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/map/trap/1.txt", traps));
        m_mgr = SCreateLogicCfgMgr();
        ASSERT_EQ(m_mgr->RegCfg("MapTemplate", &SMapTemplateSet::m_Creator, 1), 1u);
        static SMapTrapCfgCreator trapCfg("./settings/map/trap/1.txt");
        ASSERT_EQ(m_mgr->RegCfg("MTrap_1", &trapCfg, 1), 1u);
        static SNpcCfgCreator npcCfg(ORV_SOURCE_DIR "/sample/settings/npc/npccfg.ini");
        ASSERT_EQ(m_mgr->RegCfg("NpcCfg", &npcCfg, 1), 1u);
        orvtest::RegListCfgsLeft(m_mgr);
        ASSERT_EQ(m_mgr->LoadAll(), 1u);
        // The list makes its sub-managers when it is built.
        SSetCfgSubMgrFactory(SMakeWorldMapCfgSubMgr);
        m_list = std::make_unique<SWorldCfgList>();
        ASSERT_EQ(m_list->Init(m_mgr), 1u);
        SBindCfgList(m_list.get());
        ASSERT_EQ(SMapPool::InitSlots(2), 1u);
        ASSERT_EQ(SNpcStore::InitSlots(64), 1u);
        ASSERT_EQ(g_Players.alloc.Create(64, 48), 1);
        g_got.clear(), g_asked.clear(), g_info.clear(), g_teams.clear(), g_avatar.clear();
        InstallOps();
        m_map = SGetMap(SMapPool::OpenMap(1, -1, 0));
        ASSERT_NE(m_map, nullptr);
    }
    void TearDown() override {
        SMapPool::Unit();
        SNpcStore::Unit();
        g_Players.alloc.Clear();
        g_Players.blocks = 0;
        SSetMapNpcOps(SMapNpcOps());
        SSetMapPlayerOps(SMapPlayerOps{});
        SBindCfgList(nullptr);
        if (m_list) m_list->Unit();
        m_list.reset();
        SSetCfgSubMgrFactory(nullptr);
        m_mgr->UnloadAll();
        m_mgr->Release();
        ASSERT_EQ(chdir("/"), 0);
    }
    static void InstallOps() {
        SMapNpcOps npcs;
        npcs.getNpc = SNpcStore::GetNpc;
        npcs.selfStatus = [](SNpc*, u32 s) { Ask("status " + std::to_string(s)); };
        SSetMapNpcOps(npcs);
        SMapPlayerOps ops{};
        ops.avatarOf = [](SPlayer* p) { return g_avatar[IndexOf(p)]; };
        ops.onEnterMap = ops.onLeaveMap = [](SPlayer*, SMap*) {};
        ops.enterSync = ops.leaveSync = [](SPlayer*) {};
        ops.npcInSight = ops.npcOutSight = [](SPlayer*, i32, u32) {};
        ops.changeMapToPos = [](SPlayer*, u32, u32, u32, u32) {};
        ops.playerIndex = IndexOf;
        ops.sendMsg = [](SPlayer* p, const u8* m, u32 n) {
            g_got[IndexOf(p)].emplace_back(reinterpret_cast<const char*>(m), n);
        };
        ops.moviePlay = [](SPlayer* p, u32 m) { Ask("movie " + std::to_string(IndexOf(p)) + " " + std::to_string(m)); };
        ops.movieStop = [](SPlayer* p) { Ask("stop " + std::to_string(IndexOf(p))); };
        ops.searchInfo = [](SPlayer* p, SMapSearchInfo& out) -> u32 {
            auto it = g_info.find(IndexOf(p));
            if (it == g_info.end()) return 0;
            out = it->second;
            return 1;
        };
        ops.teamInfo = [](u32 team, SMapTeamInfo& out) -> u32 {
            auto it = g_teams.find(team);
            if (it == g_teams.end()) return 0;
            out = it->second;
            return 1;
        };
        ops.trapTo = [](SPlayer*, u32 map, u32 revive, u32 movie, i32 wait) {
            Ask("trap to " + std::to_string(map) + " " + std::to_string(revive) + " " + std::to_string(movie) + " " +
                std::to_string(wait));
        };
        ops.openInstChoice = [](SPlayer*, u32 c) { Ask("open " + std::to_string(c)); };
        ops.closeSvrUI = [](SPlayer*) { Ask("close"); };
        SSetMapPlayerOps(ops);
    }
    // A player of the world (a pool slot with the player set's head) whose avatar stands on the map at x, y.
    i32 AddPlayer(i32 x, i32 y) {
        const i32 idx = g_Players.alloc.AllocIdx();
        EXPECT_GE(idx, 0);
        g_Players.blocks = std::max(g_Players.blocks, idx + 1);
        const struct {
            i32 index;
            u32 id;
        } head{idx, static_cast<u32>(idx + 100)};
        std::memcpy(SPlayerPoolObject(idx), &head, sizeof head);
        g_avatar[idx] = SNpcStore::GetNpc(SNpcStore::Create(0, idx));
        EXPECT_EQ(m_map->AddPlayer(PlayerAt(idx), SLogicVector(x, y, 0)), 1u);
        return idx;
    }
    std::vector<std::string>& Got(i32 p) { return g_got[p]; }

    orvtest::TempDir m_dir;
    ILogicCfgMgr* m_mgr = nullptr;
    std::unique_ptr<SWorldCfgList> m_list;
    SMap* m_map = nullptr;
};

TEST_F(MapPresent, ShownTimersAreAnnouncedRestartedStoppedAndFiredOnce) {
    const i32 a = AddPlayer(100, 100);
    m_map->RestartTimer("wave", 60000, 1, 7);
    const u32 first = m_map->FindTimer("wave")->id;
    EXPECT_EQ(Got(a), std::vector<std::string>{Call("AddMT", first, 60000u, 7)});
    // A restart takes the old id off the clients before the new one comes.
    Got(a).clear();
    m_map->RestartTimer("wave", 30000, 1, 8);
    const u32 second = m_map->FindTimer("wave")->id;
    EXPECT_NE(second, first);
    EXPECT_EQ(Got(a), (std::vector<std::string>{Call("RmvMT", first), Call("AddMT", second, 30000u, 8)}));
    EXPECT_GT(m_map->GetTimerLeft("wave"), 29000);
    // A late joiner hears of the running timer with what is left of it.
    const i32 b = AddPlayer(200, 200);
    ASSERT_EQ(Got(b).size(), 1u);
    EXPECT_EQ(Got(b)[0].compare(0, 7, Call("AddMT").substr(0, 7)), 0);

    // Duration 0 fires on the next tick, once, and stays until stopped; an unshown timer tells no one.
    Got(a).clear();
    m_map->RestartTimer("now", 0, 0, 0);
    EXPECT_EQ(m_map->FindTimer("now")->fired, 0);
    m_map->TimeTrigger1FPS();
    EXPECT_EQ(m_map->FindTimer("now")->fired, 1);
    EXPECT_EQ(m_map->GetTimerLeft("now"), 0);
    m_map->StopTimer("now");
    EXPECT_NE(m_map->FindTimer("now"), nullptr);
    m_map->TimeTrigger1FPS();
    EXPECT_EQ(m_map->FindTimer("now"), nullptr);
    EXPECT_EQ(m_map->GetTimerLeft("now"), 0);
    EXPECT_TRUE(Got(a).empty());

    // A stopped timer is never fired.
    m_map->RestartTimer("gone", 0, 0, 0);
    m_map->StopTimer("gone");
    m_map->ProcessTimer();
    EXPECT_EQ(m_map->FindTimer("gone"), nullptr);
    EXPECT_EQ(m_map->GetTimerLeft("nothing"), 0);
}

TEST_F(MapPresent, AMoviePlaysOnceUntilEveryPlayerAskedToStopIt) {
    const i32 a = AddPlayer(100, 100), b = AddPlayer(200, 200);
    m_map->PlaySceneMovie(5);
    m_map->PlaySceneMovie(6);
    const std::vector<std::string> started{"movie " + std::to_string(a) + " 5", "movie " + std::to_string(b) + " 5"};
    EXPECT_EQ(g_asked, started);
    EXPECT_EQ(m_map->GetSceneMovieId(), 5u);
    g_asked.clear();
    m_map->OnPlayerReqStopMovie();
    EXPECT_EQ(m_map->IsPlayingMovie(), 1u);
    m_map->OnPlayerReqStopMovie();
    EXPECT_EQ(m_map->IsPlayingMovie(), 0u);
    EXPECT_EQ(g_asked, (std::vector<std::string>{"stop " + std::to_string(a), "stop " + std::to_string(b)}));
    // The flag word goes to the clients only when it changes.
    Got(a).clear();
    m_map->SetForbidPlyExit(1);
    m_map->SetForbidPlyExit(1);
    EXPECT_EQ(Got(a), std::vector<std::string>{Call("SyncMapFlags", 1u, 0x10)});
    EXPECT_EQ(m_map->HaveSpecialFlagBit(0x10), 1u);
}

TEST_F(MapPresent, PlayerSearchPagesByTenWithFilters) {
    std::vector<i32> players;
    for (i32 i = 0; i < 25; ++i) {
        const i32 p = AddPlayer(100 + i, 100);
        players.push_back(p);
        g_info[p] = SMapSearchInfo{i % 2 ? "Odd" : "Even", 10 + i, i % 3, i == 4 ? "Wolves" : nullptr,
                                   static_cast<u32>(1000 + i)};
    }
    const i32 asker = players[0];
    auto search = [&](const char* name, i32 prof, i32 minLv, i32 maxLv, const char* league, i32 key, u32 desc,
                      i32 page) {
        Got(asker).clear();
        m_map->SearchLocalPlayerTo(PlayerAt(asker), name, prof, minLv, maxLv, league, key, desc, page);
        return Got(asker).empty() ? std::string("none") : Got(asker).back();
    };
    const struct {
        const char* name;
        i32 prof, minLv, maxLv;
        const char* league;
        i32 page;
        size_t bytes;
        u8 pageByte;
    } cases[] = {
        {"", -1, 0, 0, "", 3, 203, 0x33},  // 25 matches: 10, 10, 5
        {"", -1, 0, 0, "", 4, 3, 0x34},
        {"", -1, 0, 0, "", INT_MAX, 3, 0xFF},  // the offset does not wrap
        {"", 1, 0, 0, "", 1, 323, 0x11},  // profession 1: 8 players
        {"", -1, 20, 24, "", 1, 203, 0x11},
        {"Odd Even", -1, 0, 0, "", 2, 403, 0x32},  // the text holds both names
        {"Od", -1, 0, 0, "", 1, 3, 0x01},
        {"", -1, 0, 0, "Wolves of the north", 3, 203, 0x33},  // only the one league member could fail
        {"", -1, 0, 0, "Bears", 3, 163, 0x33},
    };
    for (const auto& c : cases) {
        const std::string got = search(c.name, c.prof, c.minLv, c.maxLv, c.league, 9, 0, c.page);
        ASSERT_EQ(got.size(), c.bytes) << c.name << " " << c.prof << " " << c.page;
        EXPECT_EQ(static_cast<u8>(got[0]), 126);
        EXPECT_EQ(static_cast<u8>(got[1]), 9);
        EXPECT_EQ(static_cast<u8>(got[2]), c.pageByte) << c.name << " " << c.page;
    }
    EXPECT_EQ(search("", -1, 0, 0, "", 9, 0, 0), "none");
    // Sorted by level, descending: the first entry is the highest level, with its name, league and id.
    const std::string top = search("", -1, 0, 0, "", 1, 1, 1);
    EXPECT_EQ(static_cast<u8>(top[3 + 17]), 34);
    EXPECT_STREQ(top.c_str() + 3, "Even");
    EXPECT_EQ(static_cast<u8>(top[3 + 18]), 24 % 3);
    u32 id;
    std::memcpy(&id, top.data() + 3 + 36, 4);
    EXPECT_EQ(id, 1024u);
    const std::string low = search("", -1, 0, 0, "", 1, 0, 1);
    EXPECT_EQ(static_cast<u8>(low[3 + 17]), 10);
    const std::string league = search("", -1, 14, 14, "", 1, 0, 1);
    ASSERT_EQ(league.size(), 43u);
    EXPECT_STREQ(league.c_str() + 3 + 19, "Wolves");
}

TEST_F(MapPresent, TeamSearchPagesByThirtyTwo) {
    const i32 asker = AddPlayer(100, 100);
    for (u32 t = 1; t <= 33; ++t) {
        m_map->OnLocalTeamMembChg(t, 1);
        SMapTeamInfo info;
        info.count = 3;
        info.title = t == 33 ? std::string(80, 'x') : "Team" + std::to_string(t);
        info.search = info.title + (t % 2 ? " cave" : " plain");
        info.targetKind = 2, info.targetId = 77, info.targetLv = 9;
        g_teams[t] = info;
    }
    // A team the registry does not know is left out.
    m_map->OnLocalTeamMembChg(99, 1);
    auto search = [&](const char* text, i32 page) {
        Got(asker).clear();
        m_map->SearchLocalTeamTo(PlayerAt(asker), text, page);
        return Got(asker).back();
    };
    std::string p1 = search("", 1), p2 = search("", 2);
    EXPECT_EQ(p1.size(), 3u + 32 * 78);
    EXPECT_EQ(static_cast<u8>(p1[2]), 0x21);
    ASSERT_EQ(p2.size(), 3u + 78);
    EXPECT_EQ(static_cast<u8>(p2[2]), 0x22);
    // The last team: its title cut to 63 characters, its id and member count.
    const char* e = p2.data() + 3;
    EXPECT_EQ(std::string(e + 6), std::string(63, 'x'));
    u32 team;
    std::memcpy(&team, e + 73, 4);
    EXPECT_EQ(team, 33u);
    EXPECT_EQ(static_cast<u8>(e[77]), 3);
    EXPECT_EQ(static_cast<u8>(e[0]), 2);
    EXPECT_EQ(static_cast<u8>(e[5]), 9);
    // Without team 33 the 32 fit one page.
    g_teams.erase(33);
    EXPECT_EQ(static_cast<u8>(search("", 1)[2]), 0x11);
    // "cave" is in the odd teams' search texts: 16 of them.
    EXPECT_EQ(search("cave", 1).size(), 3u + 16 * 78);
    EXPECT_EQ(search("", 2).size(), 3u);
}

TEST_F(MapPresent, FlagsShowOnceAChangeAndGoWithTheirRemove) {
    const i32 a = AddPlayer(100, 100);
    SMapFlagTracker* f = m_map->CreateFlag();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetId(), 1u);
    f->UpdateImage(42);
    f->UpdatePos(SLogicVector(300, 400, 5));
    f->UpdatePos(SLogicVector(300, 400, 5));
    Got(a).clear();
    m_map->TimeTrigger1FPS();
    m_map->TimeTrigger1FPS();
    ASSERT_EQ(Got(a).size(), 1u);
    const u8 show[18] = {137, 1, 1, 0, 0, 0, 42, 0, 0, 0, 0x2C, 1, 0, 0, 0x90, 1, 0, 0};
    EXPECT_EQ(Got(a)[0], std::string(reinterpret_cast<const char*>(show), 18));
    Got(a).clear();
    m_map->DestroyFlag(f);
    const u8 remove[6] = {137, 0, 1, 0, 0, 0};
    EXPECT_EQ(Got(a), std::vector<std::string>{std::string(reinterpret_cast<const char*>(remove), 6)});
    SMapFlagTracker* g = m_map->CreateFlag();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetId(), 2u);
    EXPECT_EQ(m_map->GetFlagCount(), 1u);
}

TEST_F(MapPresent, TrapsSampleLongMovesAndRunOneEffect) {
    const SMapTraper& t = m_map->GetTraper();
    const struct {
        SLogicVector from, to;
        u32 path, row;
    } moves[] = {
        {{1000, 500, 0}, {1000, 1099, 0}, 0, 1},  // the destination alone
        {{1000, 500, 0}, {1000, 1100, 0}, 0, 0},
        {{1000, 1199, 0}, {1000, 1099, 0}, 1, 1},  // 100 units: the destination
        {{1000, 850, 0}, {1000, 1100, 0}, 1, 1},  // 250 units: 850 and 950 tested, 950 inside
        {{1000, 700, 0}, {1000, 950, 0}, 1, 0},    // 250 units: 700 and 800; the inside end is not tested
        {{-1, 700, 0}, {1000, 950, 0}, 1, 1},      // a negative start: the destination
    };
    for (const auto& m : moves) EXPECT_EQ(t.ChkTrap(m.from, m.to, m.path), m.row) << m.from.x << "," << m.from.y;

    const i32 p = AddPlayer(5000, 900);
    SNpc* avatar = g_avatar[p];
    ASSERT_NE(avatar, nullptr);
    SMapPlayerOps ops = *SGetMapPlayerOps();
    ops.playerOf = [](SNpc* n) { return n->GetKind() == 0 ? PlayerAt(n->GetOwnerIndex()) : nullptr; };
    SSetMapPlayerOps(ops);
    const struct {
        u32 row;
        std::vector<std::string> in, out;
    } rows[] = {
        {2, {"status 7"}, {}},                      // the status wins over the map id
        {3, {"open 4"}, {"close"}},                 // the instance choice opens and closes
        {4, {"trap to 3 2 6 1"}, {}},               // the transfer with its movie and team wait
        {5, {"status 8"}, {"status 9"}},            // beside a status the choice is not opened
        {6, {}, {}},                                 // no such row
    };
    for (const auto& r : rows) {
        g_asked.clear();
        m_map->DoTrap(avatar->GetIndex(), r.row);
        EXPECT_EQ(g_asked, r.in) << r.row;
        g_asked.clear();
        m_map->UnDoTrap(avatar->GetIndex(), r.row);
        EXPECT_EQ(g_asked, r.out) << r.row;
    }
    // A monster in the choice trap gets nothing.
    const i32 n = SNpcStore::Create(1, -1);
    ASSERT_EQ(m_map->AddNpc(SNpcStore::GetNpc(n), SLogicVector(5000, 3000, 0)), 1u);
    g_asked.clear();
    m_map->DoTrap(n, 3);
    EXPECT_TRUE(g_asked.empty());
}

}  // namespace
