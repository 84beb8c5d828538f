// One second's unary syncs of 1000 leagues (the center's family-11 sub 6 with 3 attributes each) through the
// world league module: each copy applies them and relays the 17-byte record to its 20 members here. The ceiling,
// in the same run, is a bare loop that copies the same record bytes out of each message and hands them to the
// same 20 members' send paths.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/sink_conn.h"
#include "compress/mlzocompressor.h"
#include "core/runner_mgr.h"
#include "core/server_interface_imp.h"
#include "core/world_core.h"
#include "platform/logic_uuid.h"
#include "world/player/player.h"
#include "world/society/leaguemgr.h"

namespace {

constexpr int kLeagues = 1000, kMembers = 20, kAttrs = 3;

using orvbench::SinkConn;

std::string LeagueId(int i) {
    char id[32];
    std::snprintf(id, sizeof id, "bench-league-%04d", i);
    return id;
}

// Sub 6 of league i: gold, prosperity and popularity with values that change every round.
std::string UnarySync(int i, int round) {
    std::string m(52 + 5 * kAttrs, '\0');
    m[0] = 11, m[1] = 6;
    const std::string id = LeagueId(i);
    std::memcpy(&m[2], id.data(), id.size());
    const u8 attrs[kAttrs] = {2, 10, 11};
    for (int k = 0; k < kAttrs; ++k) {
        m[52 + 5 * k] = static_cast<char>(attrs[k]);
        const i32 v = round * 7 + i + k;
        std::memcpy(&m[53 + 5 * k], &v, 4);
    }
    return m;
}

void Flush(std::vector<SPlayer*>& players) {
    for (SPlayer* p : players) p->GetMessager().FlushNagleBuff();
}

}  // namespace

int main() {
    IRunnerMgr* runners = SCreateRunnerMgr(2);
    SWorldCore world(1, runners);
    world.SetCompressor(SCreateMiniLzoCompressor());
    SCurRunnerCoreScope scope(&world, 1);
    if (!g_Players.alloc.Create(static_cast<i32>(SPlayerPoolBlockSize()), kMembers)) return 1;
    g_Players.blocks = g_Players.alloc.GetPageNum() * g_Players.alloc.GetMaxPageNum();
    std::vector<SinkConn> conns(kMembers);
    std::vector<SPlayer*> players;
    for (int i = 0; i < kMembers; ++i) {
        const i32 idx = g_Players.alloc.AllocIdx();
        SPlayer* p = new (SPlayerPoolObject(idx)) SPlayer;
        char name[16];
        std::snprintf(name, sizeof name, "m%d", i);
        p->Init(static_cast<u32>(i + 1), name, idx, SLUUID("bench"), &conns[i], nullptr);
        players.push_back(p);
    }
    // The module outside a server: its pool takes the copies; each league registered and its members here.
    SLeagueMgr mgr;
    mgr.Init();
    for (int i = 0; i < kLeagues; ++i) {
        std::string reg(60, '\0');
        reg[0] = 11;
        const std::string id = LeagueId(i);
        std::memcpy(&reg[2], id.data(), id.size());
        mgr.ProcessCenterMsg(reinterpret_cast<const u8*>(reg.data()), static_cast<int>(reg.size()));
        SLeagueObj* copy = mgr.FindLeague(id.c_str());
        if (!copy) return 1;
        for (SPlayer* p : players) copy->OnlyRegMemb(p->GetIndex());
    }
    std::vector<std::vector<std::string>> msgs(8);
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < kLeagues; ++i) msgs[r].push_back(UnarySync(i, r));

    auto ours = [&](int r) {
        for (const std::string& m : msgs[r % 8])
            mgr.ProcessCenterMsg(reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size()));
        Flush(players);
    };
    auto ceiling = [&](int r) {
        u8 rec[2 + 5 * kAttrs] = {0x84, 2};
        for (const std::string& m : msgs[r % 8]) {
            std::memcpy(rec + 2, m.data() + 52, 5 * kAttrs);
            for (SPlayer* p : players) p->SendMsgToClient(rec, sizeof rec, 0);
        }
        Flush(players);
    };
    std::vector<double> a, b, ratio;
    for (int round = 0; round < orvbench::Few(7); ++round) {
        const double ta = orvbench::MedianNs([&] { ours(round); }, 5);
        const double tb = orvbench::MedianNs([&] { ceiling(round); }, 5);
        a.push_back(ta), b.push_back(tb), ratio.push_back(tb / ta);
    }
    orvbench::PrintRatio("league unary relay, 1000 leagues x 3 attributes to 20 members",
                         orvbench::Fmt("%.3f ms", orvbench::Median(a) / 1e6),
                         orvbench::Fmt("%.3f ms (bare copy to the same members)", orvbench::Median(b) / 1e6),
                         orvbench::Median(ratio), 0.5);
    std::printf("ratio spread over %zu rounds: %.2f\n", ratio.size(), orvbench::Spread(ratio));
    mgr.Unit();
    for (SPlayer* p : players) {
        const i32 idx = p->GetPoolIndex();
        p->Unit();
        p->~SPlayer();
        g_Players.alloc.FreeIdx(idx);
    }
    g_Players.alloc.Clear();
    g_Players.blocks = 0;
    world.SetCompressor(nullptr);
    runners->Release();
    return 0;
}
