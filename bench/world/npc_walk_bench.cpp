// The NPC module's 25 ms frame walk over 20,000 placed actors with a trivial tick, against a bare walk of the
// same id index doing the parity test: the ratio of the two, and the share of one 25 ms pass the walk uses. The
// ratio against a bare walk of a tree map of the same ids (what the index replaced) is printed beside.
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "bench/support/bench_line.h"
#include "core/server_interface_imp.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"

namespace {

constexpr double kPassNs = 25e6;
constexpr int kActors = 20000;

// Volatile, so the sums stored here count as used and the compiler can't drop the bare loops that
// compute them.
volatile u64 g_sink;

}  // namespace

int main() {
    SSetUnixTimeStamp(1000000);
    SMapNpcOps ops;
    ops.getNpc = SNpcStore::GetNpc;
    SSetMapNpcOps(ops);
    if (!SNpcStore::InitSlots(kActors + 16) || !SMapPool::InitSlots(1)) {
        std::fprintf(stderr, "pools failed\n");
        return 1;
    }
    const i32 map = SMapPool::CreateMap(1, 0, 65536, 65536, 0);
    SNpcSet set;
    // Both factors are odd, so no two actors share an x or a y below 65536 steps; actor 2000 lands
    // at x 74000 % 65536 = 8464.
    for (int i = 0; i < kActors; ++i) {
        const i32 idx = SNpcStore::Create(1, -1);
        if (idx < 0 || !set.Add(idx, map, SLogicVector((i * 37) % 65536, (i * 101) % 65536, 0))) {
            std::fprintf(stderr, "placing actor %d failed\n", i);
            return 1;
        }
    }
    // Filled from the set's own index, so the tree walk sees the same ids and slots. No actor is
    // added or removed later, which keeps this copy valid.
    std::map<u32, i32> tree;
    set.GetIdIndex().Any([&](u32 id, i32 idx) {
        tree.emplace(id, idx);
        return false;
    });
    // Shared by the two bare walks; each call flips the parity, so successive calls take odd and
    // even ids in turn.
    u32 counter = 0;
    // The empty tick leaves only the cost of the walk itself.
    auto ours = [&] { set.WalkFrame([](SNpc*) {}); };
    auto ceiling = [&] {
        const u32 parity = ++counter & 1;
        const SNpcIdIndex& ids = set.GetIdIndex();
        u64 sum = 0;
        // Searching again from pos + 1 steps past the entry just handled; passing pos would find
        // it again.
        for (u32 pos = ids.NextLive(0); pos != SNpcIdIndex::kEnd; pos = ids.NextLive(pos + 1))
            if ((ids.At(pos).id & 1) == parity) sum += static_cast<u32>(ids.At(pos).slot);
        g_sink = sum;
    };
    auto treeWalk = [&] {
        const u32 parity = ++counter & 1;
        u64 sum = 0;
        for (const auto& [id, idx] : tree)
            if ((id & 1) == parity) sum += static_cast<u32>(idx);
        g_sink = sum;
    };
    // These first results are thrown away: they warm the caches before the measured rounds.
    orvbench::MedianNs(ours, 20);
    orvbench::MedianNs(ceiling, 20);
    orvbench::MedianNs(treeWalk, 20);
    std::vector<double> a, c, t;
    // The three walks alternate within a round, so a drift in machine speed touches all of them.
    for (int k = 0; k < orvbench::Few(7); ++k) {
        a.push_back(orvbench::MedianNs(ours, 40));
        c.push_back(orvbench::MedianNs(ceiling, 40));
        t.push_back(orvbench::MedianNs(treeWalk, 40));
    }
    // Sorting puts the median in the middle and the extremes at front and back, which the spread
    // below reads.
    std::sort(a.begin(), a.end());
    std::sort(c.begin(), c.end());
    std::sort(t.begin(), t.end());
    const double ns = a[a.size() / 2], bareNs = c[c.size() / 2], treeNs = t[t.size() / 2];
    std::printf("%d actors: walk %.0f ns (spread %.0f..%.0f), bare walk %.0f ns (spread %.0f..%.0f)\n", kActors, ns,
                a.front(), a.back(), bareNs, c.front(), c.back());
    // Bare time over ours: 40 us against 50 us gives 0.8, above the 0.67 passed as the last
    // argument.
    orvbench::PrintRatio("NPC frame walk, 20000 actors, trivial tick, vs a bare walk of the id index",
                         orvbench::Fmt("%.3f ms", ns / 1e6), orvbench::Fmt("%.3f ms", bareNs / 1e6), bareNs / ns,
                         1 / 1.5);
    orvbench::PrintRatio("NPC frame walk, 20000 actors, trivial tick, vs a bare walk of a tree map of the ids (the "
                         "former index)",
                         orvbench::Fmt("%.3f ms", ns / 1e6), orvbench::Fmt("%.3f ms", treeNs / 1e6), treeNs / ns,
                         1 / 1.5);
    // A walk of 500,000 ns would be 2 % of the pass.
    orvbench::PrintFigure("NPC frame walk, 20000 actors, share of one 25 ms pass", 100.0 * ns / kPassNs, "% of 25 ms",
                          8.0);
    // The set goes first, since its actors occupy slots of both pools.
    set.Unit();
    SMapPool::Unit();
    SNpcStore::Unit();
    return 0;
}
