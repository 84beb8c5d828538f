// One 50 ms frame of 2,000 actors running across a sample mesh of 8192 x 8192 (the sample boar figure, 24 units
// a frame), against the bare ground steps of the map geometry for the same moves. Prints the ratio (our frame at
// most 1.5 times the bare steps') and the share of the 50 ms frame the runners use.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "nav/map_geometry.h"
#include "nav/nav_geometry_set.h"
#include "nav/navigation.h"
#include "tests/nav/nav_file_writer.h"
#include "tests/support/cfg_support.h"
#include "tests/support/motion_support.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/map/map_template.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfg.h"
#include "world/npc/npc_template_cfg.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_figure_cfg.h"
#include "world/npc/npc_store.h"

namespace {

constexpr int kActors = 2000;
constexpr i32 kSize = 8192;
constexpr double kFrameNs = 50e6;

std::string g_nav, g_path;
SNavGeometrySet* g_set = nullptr;

const SNavWorldHooks kHooks = {
    [](i32& rows) {
        rows = 1;
        return 1;
    },
    [](i32, SNavMapTemplateRow& out) {
        out.resName = "field";
        out.width = out.height = kSize;
        return 1;
    },
    []() { return g_set; },
    nullptr,
    [](const char*, u32 load, const char*) -> INavigation* {
        return SCreateNavigation(g_nav.c_str(), load, g_path.c_str());
    },
};

struct SampleMapTemplates : SMapTemplateSetCreator {
    SampleMapTemplates() { m_path = ORV_SOURCE_DIR "/sample/settings/map/maptemplate.txt"; }
};

volatile u64 g_sink;

}  // namespace

int main() {
    SSetUnixTimeStamp(1000000);
    if (!g_MathUtility.Init(65535, 65536, 65536) || !SNavInit(1 << 18)) return 1;
    char dirTemplate[] = "/tmp/npc_run_benchXXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return 1;
    g_nav = std::string(dir) + "/field.SNav";
    g_path = std::string(dir) + "/field.SPath";
    {
        const navfile::SSampleFiles f = navfile::SampleFiles(navfile::SSampleMap{});
        std::ofstream(g_nav, std::ios::binary).write(reinterpret_cast<const char*>(f.nav.data()),
                                                      static_cast<std::streamsize>(f.nav.size()));
        std::ofstream(g_path, std::ios::binary).write(reinterpret_cast<const char*>(f.path.data()),
                                                       static_cast<std::streamsize>(f.path.size()));
    }
    SampleMapTemplates templates;
    SNpcFigureSetCreator figures(ORV_SOURCE_DIR "/sample/settings/npc/npcfigures.txt");
    ILogicCfgMgr* cfgs = SCreateLogicCfgMgr();
    cfgs->RegCfg("MapTemplate", &templates, 1);
    SNpcTemplateSetCreator npcs(ORV_SOURCE_DIR "/sample/settings/npc/npctemplate.txt");
    SNpcCfgCreator settings(ORV_SOURCE_DIR "/sample/settings/npc/npccfg.ini");
    cfgs->RegCfg("NpcTemplate", &npcs, 1);
    cfgs->RegCfg("NpcCfg", &settings, 1);
    // Runs without motions: the figure's run distance moves them.
    orvtest::RegNoMotionCfg(cfgs);
    cfgs->RegCfg("NpcFigure", &figures, 1);
    SWorldCfgList list;
    if (orvtest::RegListCfgsLeft(cfgs) != 1 || cfgs->LoadAll() != 1 || list.Init(cfgs) != 1) {
        std::fprintf(stderr, "npc_run_bench: the sample tables did not load\n");
        return 1;
    }
    SBindCfgList(&list);
    SNavGeometrySet set;
    g_set = &set;
    SSetNavWorldHooks(&kHooks);
    SMapGeometry geo;
    if (!set.Init() || !set.GetGeometry(1) || !geo.Init(1)) {
        std::fprintf(stderr, "npc_run_bench: the sample mesh did not load\n");
        return 1;
    }
    SMapNpcOps ops;
    ops.getNpc = SNpcStore::GetNpc;
    SSetMapNpcOps(ops);
    if (!SNpcStore::InitSlots(kActors + 16) || !SMapPool::InitSlots(1)) {
        std::fprintf(stderr, "pools failed\n");
        return 1;
    }
    SMap* map = SMapPool::GetMap(SMapPool::CreateMap(1, 0, kSize, kSize, 0));
    std::vector<SNpc*> runners;
    for (int i = 0; i < kActors; ++i) {
        SNpc* n = SNpcStore::GetNpc(SNpcStore::Create(1, -1));
        const i32 y = 256 + (i % 200) * 38, x = 300 + (i / 200) * 40;
        if (!n || !map->AddNpc(n, SLogicVector(x, y, 32))) {
            std::fprintf(stderr, "placing actor %d failed\n", i);
            return 1;
        }
        n->ChgRes(2);
        runners.push_back(n);
    }
    map->SetGeometry(&geo);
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
    for (int k = 0; k < 9; ++k) {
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
    map->SetGeometry(nullptr);
    SMapPool::Unit();
    SNpcStore::Unit();
    set.Unit();
    SSetNavWorldHooks(nullptr);
    SBindCfgList(nullptr);
    list.Unit();
    cfgs->UnloadAll();
    cfgs->Release();
    std::remove(g_nav.c_str());
    std::remove(g_path.c_str());
    rmdir(dir);
    return 0;
}
