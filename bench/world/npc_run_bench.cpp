// One 50 ms frame of 2,000 actors running across a sample mesh of 8192 x 8192 (the sample boar figure, 24 units
// a frame), against the bare ground steps of the map geometry for the same moves. Prints the ratio (our frame at
// most 1.5 times the bare steps') and the share of the 50 ms frame the runners use.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/npc_bench_world.h"
#include "world/npc/npc_action.h"

namespace {

constexpr int kActors = 2000;
constexpr i32 kSize = 8192;
constexpr double kFrameNs = 50e6;

volatile u64 g_sink;

int Run(orvbench::NpcBenchWorld& world) {
    std::vector<SNpc*> runners;
    for (int i = 0; i < kActors; ++i) {
        SNpc* n = world.Place(300 + (i / 200) * 40, 256 + (i % 200) * 38, 2);
        if (!n) return 1;
        runners.push_back(n);
    }
    world.AttachGeometry();
    SMapGeometry& geo = world.Geometry();
    // Each runner heads east and back again when its run ends.
    auto restart = [&](SNpc* n) {
        const i32 to = n->GetX() < kSize / 2 ? kSize - 300 : 300;
        n->GetAction()->ForceRun(to, n->GetY(), npc_run_run, 0);
    };
    for (SNpc* n : runners) restart(n);
    auto ours = [&] {
        for (SNpc* n : runners) {
            n->TimeTrigger20FPS();
            if (n->GetDoing() != npcdo_run) restart(n);
        }
    };
    // The same ground step per runner, from where it stands toward where it runs.
    std::vector<SLogicVector> from(kActors);
    for (int i = 0; i < kActors; ++i) from[i] = runners[i]->GetPos();
    auto ceiling = [&] {
        u64 sum = 0;
        for (int i = 0; i < kActors; ++i) {
            SNpc* n = runners[i];
            const SLogicVector to(from[i].x < kSize / 2 ? kSize - 300 : 300, from[i].y, from[i].z);
            SLogicVectorBase reached;
            i32 hit = 0;
            geo.StepPos(from[i], to, 24, reached, n->GetBarrier(), n->GetMoveCollideFilter(), n->GetCollideChkFlag(),
                        &hit, nullptr, 0, 1);
            from[i] = reached;
            if (from[i].x <= 300 || from[i].x >= kSize - 300) from[i].x = kSize / 2;
            sum += static_cast<u64>(reached.x);
        }
        g_sink = sum;
    };
    for (int k = 0; k < 20; ++k) ours(), ceiling();
    u64 running = 0;
    for (SNpc* n : runners) running += n->GetDoing() == npcdo_run;
    std::printf("runners running %llu of %d\n", static_cast<unsigned long long>(running), kActors);
    std::vector<double> a, c, r;
    for (int k = 0; k < orvbench::Few(9); ++k) {
        a.push_back(orvbench::MedianNs(ours, 5));
        c.push_back(orvbench::MedianNs(ceiling, 5));
        r.push_back(c.back() / a.back());
    }
    const double ns = orvbench::Median(a), bareNs = orvbench::Median(c);
    std::printf("%d runners: one frame %.3f ms (spread %.3f), bare ground steps %.3f ms (spread %.3f); the frame "
                "uses %.1f %% of 50 ms\n",
                kActors, ns / 1e6, orvbench::Spread(a) / 1e6, bareNs / 1e6, orvbench::Spread(c) / 1e6,
                100.0 * ns / kFrameNs);
    orvbench::PrintRatio("one 50 ms frame of 2000 runners vs the bare ground steps", orvbench::Fmt("%.3f ms", ns / 1e6),
                         orvbench::Fmt("%.3f ms", bareNs / 1e6), orvbench::Median(r), 1.0 / 1.5);
    return 0;
}

}  // namespace

int main() {
    char dirTemplate[] = "/tmp/npc_run_benchXXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return 1;
    orvbench::NpcBenchMesh mesh;
    if (!orvbench::WriteSampleMesh(navfile::SSampleMap{}, dir, "field", mesh)) return 1;
    int rc = 1;
    {
        orvbench::NpcBenchWorld world;
        if (world.Start("npc_run_bench", mesh, kActors)) rc = Run(world);
    }
    std::remove(mesh.nav.c_str());
    std::remove(mesh.path.c_str());
    rmdir(dir);
    return rc;
}
