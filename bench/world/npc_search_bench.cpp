// An actor's nearest-player search over a 3 x 3 block of zones holding 100 players, against a bare loop over the
// same avatars that only computes the squared distances and keeps the smallest: the ratio of the two (target 2
// times the bare loop or less, printed as 0.5 or more).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/zone_block_world.h"

namespace {

constexpr int kPlayers = 100;
const int kRounds = orvbench::Few(100);

const void* volatile g_sink;

}  // namespace

int main() {
    orvbench::ZoneBlock block;
    const SLogicVector centre(kZoneSize + kZoneSize / 2, kZoneSize + kZoneSize / 2, 0);
    if (!block.Build(kPlayers, centre)) return 1;
    SNpc* actor = block.actor;
    std::vector<SNpc*> avatars;
    u32 seed = 7;
    for (int i = 0; i < kPlayers; ++i) {
        // Spread over the nine zones at scattered points (a fixed sequence, so every run sees the same).
        seed = seed * 1103515245u + 12345u;
        const i32 dx = static_cast<i32>((seed >> 8) % (kZoneSize - 200)), dy = static_cast<i32>((seed >> 20) % (kZoneSize - 200));
        SNpc* a = block.AddAvatar(i, SLogicVector((i % 3) * kZoneSize + 100 + dx, ((i / 3) % 3) * kZoneSize + 100 + dy, 0));
        if (!a) return 1;
        avatars.push_back(a);
    }
    SNpcPlayerOps ops;
    ops.avatarOf = orvbench::ZoneBlock::AvatarOf;
    SSetNpcPlayerOps(ops);

    // Without a relation table every pair answers relation 1, so mask 1 accepts each avatar after the full
    // relation walk.
    const i32 radius = kZoneSize;
    SNpc* found = actor->SearchNearestPlayer(1, radius);
    auto ours = [&] {
        for (int k = 0; k < kRounds; ++k) g_sink = actor->SearchNearestPlayer(1, radius);
    };
    auto ceiling = [&] {
        for (int k = 0; k < kRounds; ++k) {
            // Each round reads the positions anew, as the search does.
            asm volatile("" : : "r"(avatars.data()) : "memory");
            const SLogicVector& c = actor->GetPos();
            SNpc* best = nullptr;
            i64 bestD = 0;
            for (SNpc* a : avatars) {
                const SLogicVector& p = a->GetPos();
                const i64 dx = static_cast<i64>(p.x) - c.x, dy = static_cast<i64>(p.y) - c.y, dz = static_cast<i64>(p.z) - c.z;
                const i64 d = dx * dx + dy * dy + dz * dz;
                if (!best || d < bestD) best = a, bestD = d;
            }
            g_sink = best;
        }
    };
    SNpc* bare = nullptr;
    {
        i64 bestD = 0;
        for (SNpc* a : avatars) {
            const i64 d = actor->DistanceSquareTo(a);
            if (!bare || d < bestD) bare = a, bestD = d;
        }
    }
    if (!found || found != bare) {
        std::fprintf(stderr, "the search found %p, the bare loop %p\n", static_cast<void*>(found), static_cast<void*>(bare));
        return 1;
    }
    orvbench::MedianNs(ours, 20);
    orvbench::MedianNs(ceiling, 20);
    std::vector<double> a, c;
    for (int r = 0; r < orvbench::Few(7); ++r) {
        a.push_back(orvbench::MedianNs(ours, 30) / kRounds);
        c.push_back(orvbench::MedianNs(ceiling, 30) / kRounds);
    }
    const double ns = orvbench::Median(a), loop = orvbench::Median(c);
    std::printf("nearest player of %d in 3 x 3 zones: %.0f ns (spread %.0f), bare distance loop %.0f ns (spread %.0f)\n",
                kPlayers, ns, orvbench::Spread(a), loop, orvbench::Spread(c));
    orvbench::PrintRatio("SearchNearestPlayer, 100 players in 3 x 3 zones, vs a bare distance loop",
                         orvbench::Fmt("%.0f ns", ns), orvbench::Fmt("%.0f ns", loop), loop / ns, 0.5);
    return 0;
}
