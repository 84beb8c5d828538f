// 1,000 AI actors following targets that move every second by path: each second every actor asks for a path to
// its target's new place and runs its twenty AI ticks, on a sample mesh of 8192 x 8192 with two walls, against
// the bare path queries of the map geometry for the same requests. Prints the ratio (our time at most 1.5
// times the bare queries').
#include <unistd.h>

#include <algorithm>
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
#include "world/map/map_template.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfg.h"
#include "world/npc/npc_template_cfg.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"

namespace {

constexpr int kActors = 1000;
constexpr i32 kSize = 8192;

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

u32 g_seed = 20261228;
i32 Rand(i32 n) {
    g_seed = g_seed * 1664525u + 1013904223u;
    return static_cast<i32>((g_seed >> 8) % static_cast<u32>(n));
}

volatile u64 g_sink;

// The sample's map templates: map 1 checks static and dynamic obstacles, the flags that choose its path table.
struct SampleMapTemplates : SMapTemplateSetCreator {
    SampleMapTemplates() { m_path = ORV_SOURCE_DIR "/sample/settings/map/maptemplate.txt"; }
};

}  // namespace

int main() {
    SSetUnixTimeStamp(1000000);
    if (!g_MathUtility.Init(65535, 65536, 65536) || !SNavInit(1 << 18)) return 1;
    char dirTemplate[] = "/tmp/npc_ai_follow_benchXXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return 1;
    g_nav = std::string(dir) + "/field.SNav";
    g_path = std::string(dir) + "/field.SPath";
    {
        navfile::SSampleMap s;
        s.walls.push_back({2048, 1024, 2560, 7168, 8});
        s.walls.push_back({5632, 1024, 6144, 7168, 8});
        const navfile::SSampleFiles f = navfile::SampleFiles(s);
        std::ofstream(g_nav, std::ios::binary).write(reinterpret_cast<const char*>(f.nav.data()),
                                                      static_cast<std::streamsize>(f.nav.size()));
        std::ofstream(g_path, std::ios::binary).write(reinterpret_cast<const char*>(f.path.data()),
                                                       static_cast<std::streamsize>(f.path.size()));
    }
    SNavGeometrySet set;
    g_set = &set;
    SSetNavWorldHooks(&kHooks);
    SMapGeometry geo;
    if (!set.Init() || !set.GetGeometry(1) || !geo.Init(1)) {
        std::fprintf(stderr, "npc_ai_follow_bench: the sample mesh did not load\n");
        return 1;
    }
    SampleMapTemplates templates;
    ILogicCfgMgr* cfgs = SCreateLogicCfgMgr();
    cfgs->RegCfg("MapTemplate", &templates, 1);
    SNpcTemplateSetCreator npcs(ORV_SOURCE_DIR "/sample/settings/npc/npctemplate.txt");
    SNpcCfgCreator settings(ORV_SOURCE_DIR "/sample/settings/npc/npccfg.ini");
    cfgs->RegCfg("NpcTemplate", &npcs, 1);
    cfgs->RegCfg("NpcCfg", &settings, 1);
    // Runs without motions: the figure's run distance moves them.
    orvtest::RegNoMotionCfg(cfgs);
    SWorldCfgList list;
    if (orvtest::RegListCfgsLeft(cfgs) != 1 || cfgs->LoadAll() != 1 || list.Init(cfgs) != 1) {
        std::fprintf(stderr, "npc_ai_follow_bench: the sample map templates did not load\n");
        return 1;
    }
    SBindCfgList(&list);
    SMapNpcOps ops;
    ops.getNpc = SNpcStore::GetNpc;
    SSetMapNpcOps(ops);
    if (!SNpcStore::InitSlots(2 * kActors + 16) || !SMapPool::InitSlots(1)) {
        std::fprintf(stderr, "pools failed\n");
        return 1;
    }
    SMap* map = SMapPool::GetMap(SMapPool::CreateMap(1, 0, kSize, kSize, 0));
    auto place = [&](i32 x, i32 y) {
        SNpc* n = SNpcStore::GetNpc(SNpcStore::Create(1, -1));
        return n && map->AddNpc(n, SLogicVector(x, y, 32)) ? n : nullptr;
    };
    std::vector<SNpc*> followers, targets;
    for (int i = 0; i < kActors; ++i) {
        SNpc* f = place(256 + Rand(kSize - 512), 256 + Rand(kSize - 512));
        SNpc* t = place(256 + Rand(kSize - 512), 256 + Rand(kSize - 512));
        if (!f || !t) {
            std::fprintf(stderr, "placing actor %d failed\n", i);
            return 1;
        }
        f->GetAICtrl()->SetAIType(1);
        followers.push_back(f);
        targets.push_back(t);
    }
    // Placed first: the placing checks of a map without its template rows refuse a map with navigation.
    map->SetGeometry(&geo);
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
    auto ceiling = [&] {
        moveTargets();
        u64 sum = 0;
        for (size_t i = 0; i < followers.size(); ++i)
            sum += geo.QuickQueryWayPoint(followers[i]->GetPos(), targets[i]->GetPos(), points.data(), SPATH_MAX_POINTS,
                                          followers[i]->GetCollideChkFlag());
        g_sink = sum;
    };
    ours();
    ceiling();
    u64 moving = 0;
    for (SNpc* f : followers) moving += f->GetAICtrl()->GetMoveMode() == 2;
    std::printf("way points per bare query %.1f; followers on a path %llu\n", static_cast<double>(g_sink) / kActors,
                static_cast<unsigned long long>(moving));
    std::vector<double> a, c, r;
    for (int k = 0; k < 9; ++k) {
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
