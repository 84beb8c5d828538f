// A new instance across the cores against the bare ring carrying the same bytes, our speed over the ring's:
// the center's map manager makes its record and queues the 93-byte create order and the 16-byte register
// order, its communication flushes them; the world's communication reads them and its map set runs the map
// and registers it. The ceiling pushes a 93-byte and a 16-byte packet per instance onto the same ring and
// reads them back on the world. Both sides run on their own runner threads and hand over the same way.
// Target: three times the ring's time or less, printed as 0.33 or more.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "center/map/center_map_modules.h"
#include "compress/mlzocompressor.h"
#include "core/center_communication.h"
#include "core/center_core.h"
#include "core/center_module_mgr.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "core/world_cfg_list.h"
#include "core/world_communication.h"
#include "core/world_core.h"
#include "core/world_module_mgr.h"
#include "script/scriptenv.h"
#include "tests/support/cfg_support.h"
#include "tests/support/closure_core.h"
#include "tests/support/test_support.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_modules.h"
#include "world/map/map_pool.h"
#include "world/player/player_cfg.h"

namespace {

constexpr u32 kMapId = 1;
constexpr int kBatch = 64;

using BenchCore = orvtest::SClosureCore;

}  // namespace

int main() {
    orvtest::TempDir dir;
    if (chdir(dir.path().c_str()) != 0 || system("mkdir -p scripts settings/map settings/player") != 0) return 1;
    orvtest::WriteFile("settings/player/playercfg.ini", "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n");
    orvtest::WriteFile("scripts/c2srpc.lua", "C2SGate = {}\n");
    // One instance map of 2 x 2 zones.
    orvtest::WriteFile("settings/map/maptemplate.txt",
                       "map_id\tmap_name\tmap_width\tmap_hight\tmap_type\tmap_isinstance\tmap_ef_playercount\t"
                       "map_spawn_ef\tmap_ef_recycletime\tmap_instance_lifetime\tmap_flags\r\n"
                       "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
                       "1\tcave\t8192\t8192\t1\t1\t100\t20\t-1\t-1\t0\r\n");
    ILogicCfgMgr* cfgs = SCreateLogicCfgMgr();
    SRegPlayerCfg(cfgs);
    cfgs->RegCfg("MapTemplate", &SMapTemplateSet::m_Creator, 1);
    SSetCfgSubMgrFactory(SMakeWorldMapCfgSubMgr);
    SWorldCfgList list;
    if (orvtest::RegListCfgsLeft(cfgs) != 1 || cfgs->LoadAll() != 1 || list.Init(cfgs) != 1) {
        std::fprintf(stderr, "instance_create_bench: the map table did not load\n");
        return 1;
    }
    if (!SMapPool::InitSlots(kBatch + 8)) return 1;
    SSetCenterModuleFactory([](u32 slot) { return SMakeCenterMapCenterModule(slot); });
    SSetWorldModuleFactory([](u32 slot, u32) { return slot == SWM_MAPSET ? SMakeWorldMapWorldModule(slot) : nullptr; });

    IRunnerMgr* runners = SCreateRunnerMgr(2);
    if (!runners || !runners->ConnectRunner(0, 1, 1 << 22, 16384, 1 << 22, 16384)) return 1;
    BenchCore threads[2];
    for (u32 i = 0; i < 2; ++i)
        if (!runners->GetRunner(i)->SetCore(&threads[i]) || !runners->GetRunner(i)->Startup()) return 1;
    // The real cores run on the two runner threads.
    auto cc = std::make_unique<SCenterCore>(1, runners);
    auto wc = std::make_unique<SWorldCore>(1, runners);
    auto onCenter = [&](const std::function<void()>& fn) {
        threads[0].Run([&] {
            SCurRunnerCoreScope scope(cc.get(), 0);
            fn();
        });
    };
    auto onWorld = [&](const std::function<void()>& fn) {
        threads[1].Run([&] {
            SCurRunnerCoreScope scope(wc.get(), 1);
            fn();
        });
    };
    SCenterCommunication& center = cc->GetCommunication();
    SWorldCommunication& world = wc->GetCommunication();
    bool ok = true;
    onCenter([&] {
        SBindCfgList(&list);
        cc->SetScriptEnv(SCreateScriptEnv("Center", 1));
        cc->SetCompressor(SCreateMiniLzoCompressor());
        ok &= center.Init() == 1;
    });
    onWorld([&] {
        SBindCfgList(&list);
        wc->SetScriptEnv(SCreateScriptEnv("World", 1));
        wc->SetCompressor(SCreateMiniLzoCompressor());
        ok &= world.Init() == 1;
    });
    SCenterMapMgr* mgr = static_cast<SCenterMapMgr*>(cc->GetModuleMgr().GetModule(SCM_MAP));
    SMapSet* set = static_cast<SMapSet*>(wc->GetModuleMgr().GetModule(SWM_MAPSET));
    onCenter([&] {
        ok &= mgr->InitWith(1) == 1;
        mgr->OnWorldConnect(1);
    });
    if (!ok || !mgr || !set) {
        std::fprintf(stderr, "instance_create_bench: the cores did not start\n");
        return 1;
    }

    std::vector<u32> ids;
    u64 made = 0;
    // One batch: the center makes the instances and flushes, the world reads and runs them.
    auto ours = [&] {
        onCenter([&] {
            for (int i = 0; i < kBatch; ++i) ids.push_back(mgr->CreateInstance(kMapId, 0, 0, nullptr, 0, nullptr, nullptr, 0));
            center.ProcessWorldMsg();
        });
        onWorld([&] { world.ProcessCenterMsg(); });
    };
    // Untimed: both sides forget the batch again.
    auto forget = [&] {
        onWorld([&] {
            for (u32 id : ids) {
                const i32 idx = set->FindInstanceIdx(kMapId, id);
                if (idx >= 0) ++made;
                set->DestroyMap(idx);
                set->ApplyUnregInstance(kMapId, id);
            }
            world.FlushMsgToCenter();
        });
        onCenter([&] {
            center.ProcessWorldMsg();
            for (u32 id : ids) mgr->UnregInstance(kMapId, id, 1);
        });
        ids.clear();
    };
    u8 create[93] = {2, 0}, reg[16] = {2, 2};
    u64 got = 0;
    auto ring = [&] {
        onCenter([&] {
            for (int i = 0; i < kBatch; ++i) {
                runners->SendMsgTo(1, create, sizeof create);
                runners->SendMsgTo(1, reg, sizeof reg);
            }
        });
        onWorld([&] {
            u32 len = 0;
            while (const u8* p = runners->RecvMsgFrom(0, len)) got += len + p[0];
        });
    };
    std::vector<double> tOurs, tRing;
    for (int round = 0; round < 400; ++round) {
        double a = orvbench::NowNs();
        ours();
        double b = orvbench::NowNs();
        forget();
        double c = orvbench::NowNs();
        ring();
        double d = orvbench::NowNs();
        tOurs.push_back((b - a) / kBatch);
        tRing.push_back((d - c) / kBatch);
    }
    const double o = orvbench::Median(tOurs), r = orvbench::Median(tRing);
    std::printf("%llu instances made and run, %llu ring bytes read\n", static_cast<unsigned long long>(made),
                static_cast<unsigned long long>(got));
    orvbench::PrintRatio("instance create and register across the cores vs the bare ring of the same bytes",
                         orvbench::Fmt("%.0f ns (spread %.0f)", o, orvbench::Spread(tOurs)),
                         orvbench::Fmt("%.0f ns (spread %.0f)", r, orvbench::Spread(tRing)), r / o, 1.0 / 3);

    onCenter([&] {
        mgr->Unit();
        center.Unit();
        cc->SetScriptEnv(nullptr);
        cc->SetCompressor(nullptr);
        SBindCfgList(nullptr);
    });
    onWorld([&] {
        set->Unit();
        world.Unit();
        wc->SetScriptEnv(nullptr);
        wc->SetCompressor(nullptr);
        SBindCfgList(nullptr);
    });
    cc.reset();
    wc.reset();
    runners->ShutdownAll();
    runners->WaitForAll();
    runners->Release();
    SMapPool::Unit();
    SSetCenterModuleFactory(nullptr);
    SSetWorldModuleFactory(nullptr);
    list.Unit();
    SSetCfgSubMgrFactory(nullptr);
    cfgs->UnloadAll();
    cfgs->Release();
    return 0;
}
