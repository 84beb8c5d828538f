// The map's walks over its zones against bare loops over the same index lists, each ratio our speed over the
// loop's:
// - a broadcast from a zone to the players of its 3 x 3 block (100 players, each send appended to the
//   player's buffer) against appending to the same buffers by a loop over the nine player lists (target:
//   1.5 times the loop's time or less, printed as 0.67 or more);
// - the 3 x 3 walk of the map's actor and player iterators (200 actors, 100 players) against a loop over the
//   nine lists looking each entry up in its pool (the same target);
// - a player crossing a zone border and back with 50 actors in every zone, its view told what comes in and
//   goes out, against a loop over the lists of the zones that come into and fall out of its view making the
//   same calls (target: twice the loop's time or less, printed as 0.5 or more).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/send_batch.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/map/zone.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

namespace {

using SBatch = orvbench::SSendBatch<8192>;

std::vector<SBatch> g_batches;
std::vector<SNpc*> g_avatarOf;
u64 g_shown = 0, g_hidden = 0, g_calls = 0;
volatile u64 g_sink;

i32 IndexOf(SPlayer* p) {
    i32 idx;
    std::memcpy(&idx, p, 4);
    return idx;
}

void InSight(SPlayer*, i32 npc, u32) { g_shown += static_cast<u32>(npc), ++g_calls; }
void OutSight(SPlayer*, i32 npc, u32) { g_hidden += static_cast<u32>(npc), ++g_calls; }

// Pool slots of n players, their heads written as the player set writes them.
std::vector<i32> MakePlayers(int n) {
    g_Players.alloc.Create(64, n + 8);
    std::vector<i32> out;
    for (int i = 0; i < n; ++i) out.push_back(g_Players.alloc.AllocIdx());
    g_Players.blocks = *std::max_element(out.begin(), out.end()) + 1;
    for (i32 idx : out) {
        struct {
            i32 index;
            u32 id;
        } head{idx, static_cast<u32>(idx + 1)};
        std::memcpy(SPlayerPoolObject(idx), &head, sizeof head);
    }
    g_avatarOf.assign(static_cast<size_t>(g_Players.blocks), nullptr);
    g_batches.resize(static_cast<size_t>(g_Players.blocks));
    return out;
}

void InstallOps() {
    SMapNpcOps npcs;
    npcs.getNpc = SNpcStore::GetNpc;
    SSetMapNpcOps(npcs);
    SMapPlayerOps ops{};
    ops.avatarOf = [](SPlayer* p) { return g_avatarOf[static_cast<size_t>(IndexOf(p))]; };
    ops.onEnterMap = [](SPlayer*, SMap*) {};
    ops.onLeaveMap = [](SPlayer*, SMap*) {};
    ops.enterSync = [](SPlayer*) {};
    ops.leaveSync = [](SPlayer*) {};
    ops.npcInSight = InSight;
    ops.npcOutSight = OutSight;
    ops.changeMapToPos = [](SPlayer*, u32, u32, u32, u32) {};
    ops.playerIndex = IndexOf;
    ops.sendMsg = [](SPlayer* p, const u8* m, u32 n) { g_batches[static_cast<size_t>(IndexOf(p))].Append(m, n); };
    SSetMapPlayerOps(ops);
}

struct SResult {
    double ours, bare, oursSpread, bareSpread;
};

// Medians of seven rounds of both, alternating, each round the median of 30 timings of reps calls.
template <class A, class B>
SResult Measure(A&& ours, B&& bare, int reps) {
    auto many = [reps](auto& f) {
        return [&f, reps] {
            for (int i = 0; i < reps; ++i) f();
        };
    };
    auto o = many(ours);
    auto b = many(bare);
    orvbench::MedianNs(o, 10);
    orvbench::MedianNs(b, 10);
    std::vector<double> a, c;
    for (int r = 0; r < orvbench::Few(7); ++r) {
        a.push_back(orvbench::MedianNs(o, 30) / reps);
        c.push_back(orvbench::MedianNs(b, 30) / reps);
    }
    return {orvbench::Median(a), orvbench::Median(c), orvbench::Spread(a), orvbench::Spread(c)};
}

void Report(const char* label, const SResult& r, double target) {
    std::printf("%s: ours %.0f ns (spread %.0f), bare loop %.0f ns (spread %.0f)\n", label, r.ours, r.oursSpread,
                r.bare, r.bareSpread);
    orvbench::PrintRatio(label, orvbench::Fmt("%.0f ns", r.ours), orvbench::Fmt("%.0f ns", r.bare), r.bare / r.ours,
                         target);
}

// The zone and its neighbours, centre first.
std::vector<SZone*> Block(SMap* map, i32 z) {
    std::vector<SZone*> out{map->GetZone(z)};
    for (u32 d = 0; d < SZD_COUNT; ++d)
        if (SZone* n = map->GetConnectedZone(out[0], d)) out.push_back(n);
    return out;
}

}  // namespace

int main() {
    SSetUnixTimeStamp(1000000);
    std::vector<i32> players = MakePlayers(100);
    SNpcStore::InitSlots(1024);
    SMapPool::InitSlots(2);
    InstallOps();

    // 3 x 3 zones: 200 actors and 100 players spread over all nine.
    SMap* block = SMapPool::GetMap(SMapPool::CreateMap(1, 0, 3 * kZoneSize, 3 * kZoneSize, 0));
    if (!block) {
        std::fprintf(stderr, "bench set-up failed: no map\n");
        return 1;
    }
    for (int i = 0; i < 200; ++i) {
        SNpc* n = SNpcStore::GetNpc(SNpcStore::Create(1, -1));
        SLogicVector at((i % 3) * kZoneSize + 1000 + i, ((i / 3) % 3) * kZoneSize + 1000, 0);
        if (!n || !block->AddNpc(n, at)) {
            std::fprintf(stderr, "actor %d failed\n", i);
            return 1;
        }
    }
    for (size_t i = 0; i < players.size(); ++i)
        if (!block->GetZone(static_cast<i32>(i % 9))->AddPlayer(players[i])) {
            std::fprintf(stderr, "player %zu failed\n", i);
            return 1;
        }
    const i32 centre = 4;
    const std::vector<SZone*> nine = Block(block, centre);

    u8 msg[36] = {0x1A};
    SResult cast = Measure([&] { block->GetZone(centre)->BroadCast(msg, sizeof msg, -1, 0, 0); },
                           [&] {
                               for (SZone* z : nine)
                                   for (i32 p : z->GetPlayers())
                                       if (SPlayer* pl = static_cast<SPlayer*>(SGetValidPlayer(p)))
                                           SGetMapPlayerOps()->sendMsg(pl, msg, sizeof msg);
                           },
                           100);
    Report("zone broadcast to 100 players of 3 x 3 zones vs a loop over their lists", cast, 1.0 / 1.5);

    SResult walk = Measure(
        [&] {
            u64 sum = 0;
            for (SZone* z : nine) {
                z->RestartIterNpc();
                while (SNpc* n = z->IterNpc()) sum += static_cast<u32>(n->GetIndex());
                z->RestartIterPlayer();
                while (SPlayer* p = z->IterPlayer()) sum += static_cast<u32>(IndexOf(p));
            }
            g_sink = sum;
        },
        [&] {
            u64 sum = 0;
            for (SZone* z : nine) {
                for (i32 i : z->GetNpcs())
                    if (SNpc* n = SNpcStore::GetNpc(i); n && n->IsValid()) sum += static_cast<u32>(n->GetIndex());
                for (i32 p : z->GetPlayers())
                    if (SPlayer* pl = static_cast<SPlayer*>(SGetValidPlayer(p))) sum += static_cast<u32>(IndexOf(pl));
            }
            g_sink = sum;
        },
        100);
    Report("3 x 3 zone walk of 200 actors and 100 players vs a loop over their lists", walk, 1.0 / 1.5);

    // 4 x 3 zones with 50 actors in each; one player crosses from column 1 to column 2 of the middle row and
    // back: column 0 falls out of its view and column 3 comes in, then the reverse.
    SMap* wide = SMapPool::GetMap(SMapPool::CreateMap(2, 0, 4 * kZoneSize, 3 * kZoneSize, 0));
    if (!wide) {
        std::fprintf(stderr, "bench set-up failed: no second map\n");
        return 1;
    }
    for (i32 z = 0; z < 12; ++z)
        for (int i = 0; i < 50; ++i) {
            SNpc* n = SNpcStore::GetNpc(SNpcStore::Create(1, -1));
            SLogicVector at((z % 4) * kZoneSize + 100 + i * 50, (z / 4) * kZoneSize + 2000, 0);
            if (!n || !wide->AddNpc(n, at)) {
                std::fprintf(stderr, "actor %d of zone %d failed\n", i, z);
                return 1;
            }
        }
    // The crossing player stands alone in its row of the first map's players.
    for (SZone* z : nine) z->RemovePlayer(players[0]);
    SNpc* avatar = SNpcStore::GetNpc(SNpcStore::Create(0, players[0]));
    g_avatarOf[static_cast<size_t>(players[0])] = avatar;
    if (!avatar || !wide->AddNpc(avatar, SLogicVector(kZoneSize + 4000, kZoneSize + 2000, 0))) {
        std::fprintf(stderr, "the crossing player's avatar failed\n");
        return 1;
    }
    SPlayer* crosser = static_cast<SPlayer*>(SGetValidPlayer(players[0]));
    const i32 from = 5, to = 6;
    std::vector<SZone*> lost = {wide->GetZone(0), wide->GetZone(4), wide->GetZone(8)};
    std::vector<SZone*> gained = {wide->GetZone(3), wide->GetZone(7), wide->GetZone(11)};
    const u64 before = g_calls;
    wide->PlayerChangeZone(crosser, from, to);
    wide->PlayerChangeZone(crosser, to, from);
    const u64 calls = g_calls - before;
    // The loop tells the view through the same operations the map calls.
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    SResult cross = Measure(
        [&] {
            wide->PlayerChangeZone(crosser, from, to);
            wide->PlayerChangeZone(crosser, to, from);
        },
        [&] {
            for (int leg = 0; leg < 2; ++leg) {
                const std::vector<SZone*>& out = leg == 0 ? lost : gained;
                const std::vector<SZone*>& in = leg == 0 ? gained : lost;
                for (SZone* z : out)
                    for (i32 i : z->GetNpcs()) ops->npcOutSight(crosser, i, 0);
                for (SZone* z : in)
                    for (i32 i : z->GetNpcs()) ops->npcInSight(crosser, i, 0);
            }
        },
        20);
    std::printf("a crossing and back tells the player's view %llu times (the loop: %d)\n",
                static_cast<unsigned long long>(calls), 2 * 300);
    Report("player zone change and back, 50 actors a zone, vs a loop over the changing zones' lists", cross, 0.5);

    SMapPool::Unit();
    SNpcStore::Unit();
    g_Players.alloc.Clear();
    g_Players.blocks = 0;
    return 0;
}
