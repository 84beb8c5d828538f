// One 10-per-second pass of every attached player's tick, as the player set runs it, against the tick's own
// period: the fraction of the 100 ms that the pass uses and its cost per player. Each player's avatar stands
// on one shared map, about 20 to a zone, in its steady state (the map loaded, nothing pending to show).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/bench_players.h"
#include "core/server_interface_imp.h"
#include "platform/logic_uuid.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/npc/npc_store.h"
#include "world/player/player.h"

namespace {

constexpr double kPeriodNs = 100e6;

double MedianPassNs(std::vector<SPlayer*>& players, int rounds) {
    std::vector<double> t;
    for (int r = 0; r < rounds; ++r) {
        auto a = std::chrono::steady_clock::now();
        // The set's loop: every attached player not leaving.
        for (SPlayer* p : players)
            if (p->GetState() != SPS_LEAVING) p->TimeTrigger10FPS();
        auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::nano>(b - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void Run(int count) {
    if (!g_Players.alloc.Create(static_cast<i32>(SPlayerPoolBlockSize()), count)) {
        std::fprintf(stderr, "player pool of %d failed\n", count);
        return;
    }
    // The pool rounds up to whole pages, and hands their indexes out in any order.
    g_Players.blocks = g_Players.alloc.GetPageNum() * g_Players.alloc.GetMaxPageNum();
    SNpcStore::InitSlots(count + 16);
    SMapPool::InitSlots(1);
    // Zones of about 20 players each.
    i32 side = 1;
    while (side * side * 20 < count) ++side;
    SMap* map = SMapPool::GetMap(SMapPool::CreateMap(1, 0, side * kZoneSize, side * kZoneSize, 0));
    if (!map) {
        std::fprintf(stderr, "map of %d zones failed\n", side * side);
        return;
    }
    std::vector<SPlayer*> players;
    for (int i = 0; i < count; ++i) {
        SPlayer* p = orvbench::MakeBenchPlayer(i, "p");
        if (!p) {
            std::fprintf(stderr, "player %d has no pool block\n", i);
            return;
        }
        i32 zone = i % (side * side);
        SLogicVector at((zone % side) * kZoneSize + 100 + i % 3000, (zone / side) * kZoneSize + 100, 0);
        if (!map->AddPlayer(p, at)) {
            std::fprintf(stderr, "player %d did not enter the map\n", i);
            return;
        }
        p->CMapReady();
        players.push_back(p);
    }
    // What the arrivals left to show is shown: the steady state.
    for (SPlayer* p : players) p->GetSyncMgr().RemoveAllClientNpc();
    MedianPassNs(players, 20);  // warm-up
    std::vector<double> rounds;
    for (int k = 0; k < 7; ++k) rounds.push_back(MedianPassNs(players, 50));
    std::sort(rounds.begin(), rounds.end());
    double ns = rounds[rounds.size() / 2];
    std::printf("%d players: pass %.0f ns (spread %.0f..%.0f), %.1f ns per player\n", count, ns, rounds.front(),
                rounds.back(), ns / count);
    orvbench::PrintRatio(orvbench::Fmt("player tick pass, %d players, vs its 100 ms period", count),
                         orvbench::Fmt("%.3f ms", ns / 1e6), "100 ms", kPeriodNs / ns, 1.0);
    orvbench::PrintFigure(orvbench::Fmt("player tick pass, %d players, share of the period", count),
                          100.0 * ns / kPeriodNs, "% of 100 ms", 100.0);
    orvbench::PrintFigure(orvbench::Fmt("player tick, %d players, per player", count), ns / count, "ns",
                          kPeriodNs / count);
    for (SPlayer* p : players) orvbench::FreeBenchPlayer(p, map);
    SMapPool::Unit();
    SNpcStore::Unit();
    g_Players.alloc.Clear();
    g_Players.blocks = 0;
}

}  // namespace

int main() {
    Run(2000);
    Run(5000);
    return 0;
}
