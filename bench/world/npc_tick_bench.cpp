// The 20-per-second tick of 10,000 idle actors, as the NPC module runs it, against a bare loop over an array
// of the same stride that touches the same fields (the tick counter, the id tests of the staggered work, the
// lifetime and the moved flag): the ratio of the two, and the share of one 50 ms frame the tick uses.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/support/bench_line.h"
#include "core/server_interface_imp.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

namespace {

constexpr double kFrameNs = 50e6;
constexpr int kActors = 10000;

// One actor's worth of memory with the fields the idle tick reads and writes.
struct SBare {
    u32 tick;
    u32 id;
    i32 lifeTime;
    u32 moved;
    u8 rest[sizeof(SNpc) - 16];
};

using orvbench::MedianNs;

volatile u32 g_sink;

}  // namespace

int main() {
    SSetUnixTimeStamp(1000000);
    if (!SNpcStore::InitSlots(kActors)) {
        std::fprintf(stderr, "actor pool of %d failed\n", kActors);
        return 1;
    }
    std::vector<SNpc*> actors;
    for (int i = 0; i < kActors; ++i) actors.push_back(SNpcStore::GetNpc(SNpcStore::Create(1, -1)));
    std::vector<SBare> bare(kActors);
    for (int i = 0; i < kActors; ++i) bare[i] = SBare{0, static_cast<u32>(i + 1), -1, 0, {}};

    auto ours = [&] {
        for (SNpc* n : actors) n->TimeTrigger20FPS();
    };
    auto ceiling = [&] {
        u32 work = 0;
        for (SBare& b : bare) {
            ++b.tick;
            if (b.tick % 6 == b.id % 6 && b.moved) b.moved = 0, ++work;
            if (b.tick % 20 == b.id % 20 && b.lifeTime != -1) --b.lifeTime, ++work;
        }
        g_sink = work;
    };
    MedianNs(ours, 20);
    MedianNs(ceiling, 20);
    std::vector<double> a, c;
    for (int k = 0; k < orvbench::Few(7); ++k) {
        a.push_back(MedianNs(ours, 40));
        c.push_back(MedianNs(ceiling, 40));
    }
    std::sort(a.begin(), a.end());
    std::sort(c.begin(), c.end());
    double ns = a[a.size() / 2], bareNs = c[c.size() / 2];
    std::printf("%d actors: tick %.0f ns (spread %.0f..%.0f), bare loop %.0f ns (spread %.0f..%.0f)\n", kActors, ns,
                a.front(), a.back(), bareNs, c.front(), c.back());
    orvbench::PrintRatio("actor 20-FPS tick, 10000 idle actors, vs a bare loop over the same fields",
                         orvbench::Fmt("%.3f ms", ns / 1e6), orvbench::Fmt("%.3f ms", bareNs / 1e6), bareNs / ns);
    orvbench::PrintFigure("actor 20-FPS tick, 10000 idle actors, share of one 50 ms frame", 100.0 * ns / kFrameNs,
                          "% of 50 ms", 10.0);
    for (SNpc* n : actors) SNpcStore::Destroy(n->GetIndex());
    SNpcStore::Unit();
    return 0;
}
