// The team registries' one-second tick with their open rolls: 1000 registries of 30 members (100 groups of 30
// players, each group on a map of its own, each group the members of 10 registries), 4 rolls open in each and
// all timed out, so that the tick judges every one in full (a roll for each silent member, the highest drawn,
// the item to the winner's bag), against a bare walk over the same members reading whether each stands on the
// roll's map: the ratio of the two (target 0.3 or more). The world's chat module is there, so every roll and
// gain is announced to the members as on a running world; the members have no connection except one, whose
// client stream shows that the announcements were sent. A counting operator new counts the allocations of the
// judged ticks.
// The bare walk reads one pointer per member and roll, where a judged roll must at least write each silent
// member's announcement (a record of some 80 bytes): a second walk that also copies one such record per member
// and roll, made once beforehand, is printed beside it as the ceiling of like work.
#include <lzo/lzo1x.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/bench_players.h"
#include "bench/support/counting_new.h"
#include "bench/support/item_bench_world.h"
#include "bench/support/sink_conn.h"
#include "compress/mlzocompressor.h"
#include "core/content_text.h"
#include "core/runner_mgr.h"
#include "core/string_res.h"
#include "core/world_core.h"
#include "core/world_module_mgr.h"
#include "world/item/itemmgr.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_pool.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_store.h"
#include "world/player/player.h"
#include "world/society/world_chatmgr.h"
#include "world/society/wteam_registry.h"

namespace {

constexpr int kGroups = 100, kPerTeam = 30, kTeams = 1000, kRolls = 4;
constexpr int kPlayers = kGroups * kPerTeam;
const SItemTemplateId kPotion{1, 1, 0, 0};

u32 g_ms = 1000;
u32 Ms() { return g_ms; }
volatile i64 g_sink;

int Fail(const char* what) {
    std::fprintf(stderr, "team loot bench: %s\n", what);
    return 1;
}

}  // namespace

int main() {
    if (lzo_init() != LZO_E_OK) return Fail("lzo");
    orvtest::TempDir dir;
    std::unique_ptr<SWorldCfgList> cfgs;
    // The avatars read the NPC settings and templates, the maps their templates.
    auto npcTables = [](ILogicCfgMgr* mgr) {
        return SRegWorldNpcCfg(mgr, "NpcCfg") == 1 && SRegWorldNpcCfg(mgr, "NpcTemplate") == 1 &&
                       SRegWorldMapCfg(mgr, "MapTemplate") == 1
                   ? 1
                   : 0;
    };
    if (const int step = orvbench::SetUpItemBenchWorld(dir, cfgs, kTeams * kRolls * 2 + 1024, true, npcTables)) {
        std::fprintf(stderr, "item world step %d failed\n", step);
        return 1;
    }
    SBindCfgList(cfgs.get());
    // A world of its own on this thread, with only the chat module, which packs the announcements.
    SSetWorldModuleFactory([](u32 slot, u32) -> IWorldLogicModule* {
        return slot == SWM_CHAT ? new SWorldChatMgr : nullptr;
    });
    IRunnerMgr* runners = SCreateRunnerMgr(2);
    if (!runners) return Fail("runners");
    auto world = std::make_unique<SWorldCore>(1, runners);
    world->SetCompressor(SCreateMiniLzoCompressor());
    std::optional<SCurRunnerCoreScope> scope;
    scope.emplace(world.get(), 1);
    if (!SGetWorldChatMgr()) return Fail("chat module");
    SSetWorldTeamClock(Ms);
    if (!g_Players.alloc.Create(static_cast<i32>(SPlayerPoolBlockSize()), kPlayers)) return Fail("player pool");
    g_Players.blocks = g_Players.alloc.GetPageNum() * g_Players.alloc.GetMaxPageNum();
    SNpcStore::InitSlots(kPlayers + 16);
    SMapPool::InitSlots(kGroups);
    std::vector<SMap*> maps;
    for (int g = 0; g < kGroups; ++g) {
        SMap* m = SMapPool::GetMap(SMapPool::CreateMap(1, static_cast<u32>(g), 4 * kZoneSize, 4 * kZoneSize, 0));
        if (!m) return Fail("map");
        maps.push_back(m);
    }
    std::vector<SPlayer*> players;
    for (int i = 0; i < kPlayers; ++i) {
        SPlayer* p = orvbench::MakeBenchPlayer(i, "m");
        if (!p) return Fail("player slot");
        if (!maps[static_cast<size_t>(i / kPerTeam)]->AddPlayer(p, SLogicVector(100 + (i % kPerTeam) * 40, 100, 0)))
            return Fail("player on map");
        p->CMapReady();
        players.push_back(p);
    }
    // The first member of the first group (in 10 registries) is the one with a client.
    orvbench::SinkConn watcher;
    players[0]->GetMessager().Init(players[0]->GetPoolIndex(), &watcher, 1);
    std::vector<SWorldTeamRegestry> teams(kTeams);
    for (int t = 0; t < kTeams; ++t) {
        SWorldTeamRegestry& r = teams[static_cast<size_t>(t)];
        r.Init(static_cast<u32>(t + 1));
        const int g = t % kGroups;
        for (int k = 0; k < kPerTeam; ++k) r.Reg(players[static_cast<size_t>(g * kPerTeam + k)]->GetPoolIndex());
        r.Update(kPerTeam, kPerTeam, 0, 1, 2);
    }
    u32 itemId = 1;
    auto openRolls = [&] {
        for (int t = 0; t < kTeams; ++t) {
            SPlayer* picker = players[static_cast<size_t>((t % kGroups) * kPerTeam)];
            for (int k = 0; k < kRolls; ++k) {
                const i32 item = SItemMgr::CreateItem(kPotion, 1, itemId++);
                if (item < 0 || !teams[static_cast<size_t>(t)].GambleItem(picker, item)) SItemMgr::DestoryItem(item);
            }
        }
        g_ms += 60000;  // past every roll's time-out
    };
    auto tick = [&] {
        for (SWorldTeamRegestry& r : teams) r.Active();
    };
    auto bare = [&] {
        i64 n = 0;
        for (int t = 0; t < kTeams; ++t) {
            const SMap* map = maps[static_cast<size_t>(t % kGroups)];
            for (int k = 0; k < kRolls; ++k)
                for (int m = 0; m < kPerTeam; ++m) n += players[static_cast<size_t>((t % kGroups) * kPerTeam + m)]->GetMap() == map;
        }
        g_sink = n;
    };
    // One announcement record as a judged roll writes it for a member: the text head, text 37 with the member's
    // link, the item's link and a roll of two digits, and its NUL.
    u8 rec[SWorldChatMgr::kSysMsgHead + 256];
    size_t recLen = 0;
    {
        SWorldChatMgr* chat = SGetWorldChatMgr();
        const i32 item = SItemMgr::CreateItem(kPotion, 1, itemId++);
        if (item < 0) return Fail("record item");
        char link[256];
        std::snprintf(link, sizeof link, "%s", chat->GetItemLinkStr(players[0], SGetItemByIndex(item)));
        const SContentArg args[] = {chat->GetPlayerLinkStrOf(players[0]), link, 50};
        char* text = reinterpret_cast<char*>(rec + SWorldChatMgr::kSysMsgHead);
        SFormatContentText(SGetStringRes()->TeamResString(37), args, 3, text, 256);
        SItemMgr::DestoryItem(item);
        u8 head[SWorldChatMgr::kSysMsgHead];
        SWorldChatMgr::PackSysMsgHead(head, 37, 9, 0, 4);
        std::memcpy(rec, head, sizeof head);
        recLen = sizeof head + std::strlen(text) + 1;
    }
    static u8 written[kPerTeam * sizeof rec];
    auto writing = [&] {
        i64 n = 0;
        for (int t = 0; t < kTeams; ++t) {
            const SMap* map = maps[static_cast<size_t>(t % kGroups)];
            for (int k = 0; k < kRolls; ++k) {
                u8* at = written;
                for (int m = 0; m < kPerTeam; ++m, at += recLen) {
                    n += players[static_cast<size_t>((t % kGroups) * kPerTeam + m)]->GetMap() == map;
                    std::memcpy(at, rec, recLen);
                }
                n += written[k];
            }
        }
        g_sink = n;
    };
    // Bags are emptied between rounds so that every round's winners take their potion the same way.
    auto emptyBags = [&] {
        for (SPlayer* p : players) p->GetItemList().Clear();
    };
    openRolls();
    tick();  // warm-up
    emptyBags();
    std::vector<double> ours, ceiling, likeCeiling;
    long allocs = 0;
    u32 judged = 0, open = 0;
    for (int round = 0; round < orvbench::Few(7, 2); ++round) {
        openRolls();
        for (const SWorldTeamRegestry& r : teams) open += r.GetGambleCnt();
        const long before = g_allocs.load();
        const double a = orvbench::NowNs();
        tick();
        const double b = orvbench::NowNs();
        allocs += g_allocs.load() - before;
        for (const SWorldTeamRegestry& r : teams) judged += r.GetGambleCnt() == 0 ? kRolls : 0;
        ours.push_back(b - a);
        ceiling.push_back(orvbench::MedianNs(bare, 5));
        likeCeiling.push_back(orvbench::MedianNs(writing, 5));
        emptyBags();
    }
    players[0]->GetMessager().FlushNagleBuff();
    const double o = orvbench::Median(ours), c = orvbench::Median(ceiling);
    std::printf("%d registries x %d members, %d rolls each: tick %.2f ms (spread %.2f), bare walk %.3f ms; "
                "%u rolls opened, %u judged, %ld allocations in %zu ticks; %llu bytes to the watching client\n",
                kTeams, kPerTeam, kRolls, o / 1e6, orvbench::Spread(ours) / 1e6, c / 1e6, open, judged, allocs,
                ours.size(), static_cast<unsigned long long>(watcher.bytes));
    if (judged != open || watcher.bytes == 0) return Fail("the rolls were not all judged and announced");
    orvbench::PrintRatio("team registry tick judging 4 rolls in each of 1000 registries of 30, vs a bare walk",
                         orvbench::Fmt("%.3f ms", o / 1e6), orvbench::Fmt("%.3f ms", c / 1e6), c / o, 0.3);
    const double w = orvbench::Median(likeCeiling);
    orvbench::PrintRatio("team registry tick judging 4 rolls in each of 1000 registries of 30, vs the walk writing "
                         "each member's announcement once (" + orvbench::Fmt("%zu", recLen) + " bytes)",
                         orvbench::Fmt("%.3f ms", o / 1e6), orvbench::Fmt("%.3f ms", w / 1e6), w / o);
    // The tick runs once a second: its share of that second.
    orvbench::PrintFigure("team registry tick judging 4 rolls in each of 1000 registries of 30, share of its 1 s period",
                          100.0 * o / 1e9, "% of 1 s", 100.0);
    orvbench::PrintFigure("team registry tick, allocations per judged roll",
                          judged ? static_cast<double>(allocs) / judged : 0, "allocations", 0.01);
    for (SWorldTeamRegestry& r : teams) r.Unit();
    SSetWorldTeamClock(nullptr);
    players[0]->GetMessager().Unit();
    for (size_t i = 0; i < players.size(); ++i) orvbench::FreeBenchPlayer(players[i], maps[i / kPerTeam]);
    SMapPool::Unit();
    SNpcStore::Unit();
    g_Players.alloc.Clear();
    g_Players.blocks = 0;
    world->SetCompressor(nullptr);
    scope.reset();
    world.reset();
    SSetWorldModuleFactory(nullptr);
    runners->Release();
    orvbench::TearDownItemBenchWorld(cfgs);
    return 0;
}
