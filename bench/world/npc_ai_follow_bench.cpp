// 1,000 AI actors following targets that move every second by path: each second every actor asks for a path to
// its target's new place and runs its twenty AI ticks, on the first sample map as make run builds it (24576 x
// 8192 with its wall), against the bare path queries of the map geometry for the same requests. The AI's path
// move asks the path tables, which answer within two tiles, so each target stays within 1500 of its follower.
// Prints the way points a query finds and the ratio (our time at most 1.5 times the bare queries').
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/npc_bench_world.h"
#include "world/npc/npc_ai.h"

namespace {

constexpr int kActors = 1000;
constexpr i32 kWidth = 24576, kHeight = 8192, kNear = 1500;

u32 g_seed = 20261228;
i32 Rand(i32 n) {
    g_seed = g_seed * 1664525u + 1013904223u;
    return static_cast<i32>((g_seed >> 8) % static_cast<u32>(n));
}
i32 Clamp(i32 v, i32 lo, i32 hi) { return v < lo ? lo : v > hi ? hi : v; }

volatile u64 g_sink;

int Run(orvbench::NpcBenchWorld& world) {
    std::vector<SNpc*> followers, targets;
    for (int i = 0; i < kActors; ++i) {
        const i32 x = 512 + Rand(kWidth - 1024), y = 512 + Rand(kHeight - 1024);
        SNpc* f = world.Place(x, y, 2);
        SNpc* t = world.Place(Clamp(x - kNear + Rand(2 * kNear), 512, kWidth - 512),
                              Clamp(y - kNear + Rand(2 * kNear), 512, kHeight - 512), 2);
        if (!f || !t) return 1;
        f->GetAICtrl()->SetAIType(1);
        followers.push_back(f);
        targets.push_back(t);
    }
    world.AttachGeometry();
    SMapGeometry& geo = world.Geometry();
    // Every second the targets step 400 units to one side or back, so every follower asks for a new path.
    u32 side = 0;
    auto moveTargets = [&] {
        side ^= 1;
        for (SNpc* t : targets) t->SetPos(t->GetX() + (side ? 400 : -400), t->GetY(), t->GetZ());
    };
    auto ours = [&] {
        moveTargets();
        for (size_t i = 0; i < followers.size(); ++i) {
            SNpcAI* ai = followers[i]->GetAICtrl();
            ai->StopCurMove();
            ai->MoveTo(targets[i]->GetPos(), 0x2, 2, npc_run_run, 0, 0);
        }
        for (int tick = 0; tick < 20; ++tick)
            for (SNpc* f : followers) f->GetAICtrl()->Active20FPS();
    };
    std::vector<SLogicVectorBase> points(SPATH_MAX_POINTS);
    u64 found = 0;
    auto ceiling = [&] {
        moveTargets();
        u64 sum = 0, paths = 0;
        for (size_t i = 0; i < followers.size(); ++i) {
            const u32 n = geo.QuickQueryWayPoint(followers[i]->GetPos(), targets[i]->GetPos(), points.data(),
                                                 SPATH_MAX_POINTS, followers[i]->GetCollideChkFlag());
            sum += n;
            paths += n != 0;
        }
        g_sink = sum;
        found = paths;
    };
    ours();
    ceiling();
    u64 moving = 0;
    for (SNpc* f : followers) moving += f->GetAICtrl()->GetMoveMode() == 2;
    std::printf("way points per bare query %.1f; queries with a path %llu of %d; followers on a path %llu\n",
                static_cast<double>(g_sink) / kActors, static_cast<unsigned long long>(found), kActors,
                static_cast<unsigned long long>(moving));
    std::vector<double> a, c, r;
    for (int k = 0; k < orvbench::Few(9); ++k) {
        a.push_back(orvbench::MedianNs(ours, 3));
        c.push_back(orvbench::MedianNs(ceiling, 3));
        r.push_back(c.back() / a.back());
    }
    const double ns = orvbench::Median(a), bareNs = orvbench::Median(c);
    std::printf("%d followers: one AI second %.3f ms (spread %.3f), bare path queries %.3f ms (spread %.3f), ratio "
                "spread %.2f\n",
                kActors, ns / 1e6, orvbench::Spread(a) / 1e6, bareNs / 1e6, orvbench::Spread(c) / 1e6,
                orvbench::Spread(r));
    orvbench::PrintRatio("1000 AI actors following by path for one AI second vs the bare path queries",
                         orvbench::Fmt("%.3f ms", ns / 1e6), orvbench::Fmt("%.3f ms", bareNs / 1e6),
                         orvbench::Median(r), 1.0 / 1.5);
    return 0;
}

}  // namespace

int main() {
    char dirTemplate[] = "/tmp/npc_ai_follow_benchXXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return 1;
    const std::string run = dir;
    if (std::system(("'" ORV_SOURCE_DIR "/sample/make-maps' '" NAVBUILD "' '" + run + "'").c_str()) != 0) {
        std::fprintf(stderr, "npc_ai_follow_bench: building the sample maps failed\n");
        return 1;
    }
    orvbench::NpcBenchMesh mesh{run + "/map/sample01.SNav", run + "/map/sample01.SPath", "sample01", kWidth, kHeight};
    int rc = 1;
    {
        orvbench::NpcBenchWorld world;
        if (world.Start("npc_ai_follow_bench", mesh, 2 * kActors)) rc = Run(world);
    }
    std::system(("rm -rf '" + run + "'").c_str());
    return rc;
}
