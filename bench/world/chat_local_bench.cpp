// A local chat line (the room record packed by the chat module and sent through the sender's zone to it and
// its 8 neighbours, to chat-enabled players) in a 3 x 3 block of zones of 50 players each, every send appended
// to that player's outgoing buffer as a messager batches it, against a bare loop copying the same record into
// the same 450 buffers: the ratio of the two (target 0.5 or more). No allocation per line: the record is built
// in the module's pack buffer; a counting operator new checks it.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/counting_new.h"
#include "bench/support/send_batch.h"
#include "bench/support/zone_block_world.h"
#include "world/society/world_chatmgr.h"

namespace {

constexpr int kPerZone = 50, kPlayers = 9 * kPerZone;
constexpr size_t kBatch = 8192;

using SBatch = orvbench::SSendBatch<kBatch>;

std::vector<SBatch> g_batches;
std::vector<u8> g_chatOn;
using orvbench::MedianNs;

volatile u32 g_sink;

}  // namespace

int main() {
    orvbench::ZoneBlock block;
    if (!block.Build(kPlayers, SLogicVector(2048, 2048, 0))) return 1;
    const std::vector<i32>& players = block.players;
    g_batches.resize(static_cast<size_t>(g_Players.blocks));
    g_chatOn.assign(static_cast<size_t>(g_Players.blocks), 1);
    for (int i = 0; i < kPlayers; ++i) {
        const int zone = i / kPerZone;
        const SLogicVector at((zone % 3) * kZoneSize + 1024 + (i % kPerZone) * 8, (zone / 3) * kZoneSize + 1024, 0);
        if (!block.AddAvatar(i, at)) return 1;
    }
    SMapPlayerOps ops{};
    ops.avatarOf = orvbench::ZoneBlock::AvatarOf;
    // The map takes its player hooks only as a whole set: the ones a chat line never calls do nothing.
    ops.onEnterMap = ops.onLeaveMap = [](SPlayer*, SMap*) {};
    ops.enterSync = ops.leaveSync = [](SPlayer*) {};
    ops.npcInSight = [](SPlayer*, i32, u32) {};
    ops.npcOutSight = [](SPlayer*, i32, u32) {};
    ops.changeMapToPos = [](SPlayer*, u32, u32, u32, u32) {};
    ops.sendMsg = [](SPlayer* p, const u8* m, u32 n) {
        g_batches[static_cast<size_t>(orvbench::ZoneBlock::IndexOf(p))].Append(m, n);
    };
    ops.chatRecv = [](SPlayer* p) -> u32 { return g_chatOn[static_cast<size_t>(orvbench::ZoneBlock::IndexOf(p))]; };
    SSetMapPlayerOps(ops);

    // The sender stands in the middle zone, so its line reaches all nine.
    SNpc* sender = orvbench::ZoneBlock::AvatarOf(static_cast<SPlayer*>(SPlayerPoolObject(players[4 * kPerZone])));
    const SZone* zone = sender ? sender->GetZone() : nullptr;
    if (!zone) return 1;
    SWorldChatMgr chat;
    const char text[] = "meet at the west gate after the next boss round";
    int len = 0;
    auto ours = [&] {
        for (int k = 0; k < 100; ++k) {
            const u8* rec = chat.PackRoomMsg("Speaker", 0, 2, text, SCHAT_ROOM_LOCAL, len, 0);
            zone->BroadCast(rec, static_cast<u32>(len), -1, 1, 0);
        }
    };
    const long before = g_allocs.load();
    ours();
    const long allocs = g_allocs.load() - before;
    if (len <= 0) return 1;
    // Every player of the nine zones got the line each time (no batch is full yet).
    for (i32 idx : players)
        if (g_batches[static_cast<size_t>(idx)].used != 100u * static_cast<u32>(len)) {
            std::fprintf(stderr, "player %d got %zu bytes, not %d\n", idx, g_batches[static_cast<size_t>(idx)].used, 100 * len);
            return 1;
        }
    const std::vector<u8> rec(chat.PackRoomMsg("Speaker", 0, 2, text, SCHAT_ROOM_LOCAL, len, 0),
                              chat.PackRoomMsg("Speaker", 0, 2, text, SCHAT_ROOM_LOCAL, len, 0) + len);
    // The length is read at run time, as a messager gets it.
    volatile u32 runtimeLen = static_cast<u32>(len);
    auto ceiling = [&] {
        const u32 n = runtimeLen;
        for (int k = 0; k < 100; ++k)
            for (int i = 0; i < kPlayers; ++i) g_batches[static_cast<size_t>(players[static_cast<size_t>(i)])].Append(rec.data(), n);
        g_sink = static_cast<u32>(g_batches[0].used);
    };
    MedianNs(ours, 10);
    MedianNs(ceiling, 10);
    std::vector<double> a, c;
    for (int r = 0; r < orvbench::Few(7); ++r) {
        a.push_back(MedianNs(ours, 20));
        c.push_back(MedianNs(ceiling, 20));
    }
    std::sort(a.begin(), a.end());
    std::sort(c.begin(), c.end());
    const double ns = a[a.size() / 2] / 100, bare = c[c.size() / 2] / 100;
    std::printf("local line to %d players in 3 x 3 zones: %.0f ns (spread %.0f..%.0f), copy into %d buffers %.0f ns "
                "(spread %.0f..%.0f)\n",
                kPlayers, ns, a.front() / 100, a.back() / 100, kPlayers, bare, c.front() / 100, c.back() / 100);
    std::printf("heap allocations for 100 lines: %ld\n", allocs);
    if (allocs != 0) return 1;
    orvbench::PrintRatio("local chat line, 9 zones x 50 players, vs copying the record into 450 buffers",
                         orvbench::Fmt("%.0f ns", ns), orvbench::Fmt("%.0f ns", bare), bare / ns, 0.5);
    return 0;
}
