// A throttled broadcast around an actor in a 3 x 3 block of zones holding 200 players, each send appended to
// that player's outgoing buffer as a messager batches it, against memcpy of the same bytes into the same
// number of buffers: the ratio of the two (target 3 times the memcpy time or less, printed as 0.33 or more). The
// memcpy runs twice: with the length read at run time, as a messager gets it, and with the length known at
// compile time, the tighter ceiling of a fixed-size copy; each ratio is printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/send_batch.h"
#include "bench/support/zone_block_world.h"

namespace {

constexpr int kPlayers = 200;
constexpr size_t kBatch = 8192;

using SBatch = orvbench::SSendBatch<kBatch>;

std::vector<SBatch> g_batches(kPlayers + 8);
using orvbench::MedianNs;

volatile u32 g_sink;

}  // namespace

int main() {
    orvbench::ZoneBlock block;
    if (!block.Build(kPlayers, SLogicVector(kZoneSize + 2048, kZoneSize + 2048, 0))) return 1;
    SNpc* actor = block.actor;
    const std::vector<i32>& players = block.players;
    g_batches.resize(static_cast<size_t>(g_Players.blocks));
    // Spread over the nine zones, within the broadcast range of the actor.
    for (int i = 0; i < kPlayers; ++i)
        if (!block.AddAvatar(i, SLogicVector((i % 3) * kZoneSize + 2048 + i, ((i / 3) % 3) * kZoneSize + 2048, 0))) return 1;
    SNpcPlayerOps ops;
    ops.sendNpcPack = [](SPlayer* p, i32, const u8* m, u32 n, u32) -> u32 {
        g_batches[static_cast<size_t>(orvbench::ZoneBlock::IndexOf(p))].Append(m, n);
        return 1;
    };
    ops.avatarOf = orvbench::ZoneBlock::AvatarOf;
    ops.isWatchingMovie = [](SPlayer*) -> u32 { return 0; };
    SSetNpcPlayerOps(ops);

    u8 msg[36] = {0x1A};
    const int reached = 60;  // cap + 4 of the default limit
    auto ours = [&] {
        for (int k = 0; k < 100; ++k) actor->Broadcast(msg, sizeof msg, 0, 0, 1, -1);
    };
    // The length is read at run time, as a messager gets it: a constant would let the compiler inline a
    // fixed-size copy that no sender of variable messages has.
    volatile u32 runtimeLen = sizeof msg;
    auto ceiling = [&] {
        const u32 n = runtimeLen;
        for (int k = 0; k < 100; ++k)
            for (int i = 0; i < reached; ++i) g_batches[static_cast<size_t>(players[static_cast<size_t>(i)])].Append(msg, n);
        g_sink = static_cast<u32>(g_batches[0].used);
    };
    auto fixedCeiling = [&] {
        for (int k = 0; k < 100; ++k)
            for (int i = 0; i < reached; ++i) g_batches[static_cast<size_t>(players[static_cast<size_t>(i)])].Append(msg, sizeof msg);
        g_sink = static_cast<u32>(g_batches[0].used);
    };
    MedianNs(ours, 20);
    MedianNs(ceiling, 20);
    MedianNs(fixedCeiling, 20);
    std::vector<double> a, c, f;
    for (int r = 0; r < orvbench::Few(7); ++r) {
        a.push_back(MedianNs(ours, 30));
        c.push_back(MedianNs(ceiling, 30));
        f.push_back(MedianNs(fixedCeiling, 30));
    }
    std::sort(a.begin(), a.end());
    std::sort(c.begin(), c.end());
    std::sort(f.begin(), f.end());
    double ns = a[a.size() / 2] / 100, bare = c[c.size() / 2] / 100, fixed = f[f.size() / 2] / 100;
    std::printf("broadcast to %d of %d players: %.0f ns (spread %.0f..%.0f), memcpy into %d buffers %.0f ns (spread %.0f..%.0f),"
                " with the length known at compile time %.0f ns (spread %.0f..%.0f)\n",
                reached, kPlayers, ns, a.front() / 100, a.back() / 100, reached, bare, c.front() / 100, c.back() / 100,
                fixed, f.front() / 100, f.back() / 100);
    orvbench::PrintRatio("throttled actor broadcast, 200 players in 3 x 3 zones, vs memcpy to 60 buffers",
                         orvbench::Fmt("%.0f ns", ns), orvbench::Fmt("%.0f ns", bare), bare / ns, 1.0 / 3.0);
    orvbench::PrintRatio("throttled actor broadcast, 200 players in 3 x 3 zones, vs memcpy of a compile-time length to 60 buffers",
                         orvbench::Fmt("%.0f ns", ns), orvbench::Fmt("%.0f ns", fixed), fixed / ns, 1.0 / 3.0);
    return 0;
}
