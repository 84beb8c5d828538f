// Item creation and destruction from 1 to 64 world threads sharing the one item pool, beside the bare pool
// alloc/free plus one uncontended atomic add (the id) of the same pattern and beside the floor of one UUID made
// and printed. Prints ours / bare and ours / floor per thread count, and the 8-thread rate over the 1-thread one,
// met at 0.9 of its bound: every create takes one step of the one process-wide UUID sequence, so 8 threads make
// at most the 8-thread UUID floor.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench/support/bench_line.h"
#include "bench/support/create_scaling.h"
#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "pak/pakfile_mgr.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"

namespace {

constexpr int kHeld = 16;
const SItemTemplateId kPotion{1, 1, 0, 0};
SWorldCfgList* g_List = nullptr;
SMiniBlockSafeAlloc* g_Bare = nullptr;

void BM_ItemCreateDestroy(benchmark::State& st) {
    orvbench::SBenchWorldCore core(st.thread_index() + 1);
    SBindCfgList(g_List);
    i32 held[kHeld];
    for (auto _ : st) {
        for (int i = 0; i < kHeld; ++i) held[i] = SItemMgr::CreateItem(kPotion, 1, 0);
        benchmark::DoNotOptimize(held);
        for (int i = 0; i < kHeld; ++i) SItemMgr::DestoryItem(held[i]);
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kHeld);
    SBindCfgList(nullptr);
}

void BM_BarePool(benchmark::State& st) {
    static std::atomic<u32> ids{0};
    thread_local std::atomic<u32> mine{0};
    i32 held[kHeld];
    for (auto _ : st) {
        for (int i = 0; i < kHeld; ++i) {
            held[i] = g_Bare->AllocIdx();
            benchmark::DoNotOptimize(mine.fetch_add(1, std::memory_order_relaxed));
        }
        benchmark::DoNotOptimize(held);
        for (int i = 0; i < kHeld; ++i) g_Bare->FreeIdx(held[i]);
    }
    (void)ids;
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kHeld);
}

BENCHMARK(BM_ItemCreateDestroy)->ThreadRange(1, 64)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_BarePool)->ThreadRange(1, 64)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
using orvbench::BM_UuidFloor;
BENCHMARK(BM_UuidFloor)->ThreadRange(1, 64)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

const char kPakList[] =
    "[PakDir]\r\n./pak\r\n[PakUpdateNamePerfix]\r\nupdate\r\n[AutoDownload]\r\n\r\n[AutoDownloadDir]\r\n\r\n"
    "[Paks]\r\n\r\n[Local]\r\n0\r\n[OnlyInPak]\r\n\r\n";

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvtest::TempDir dir;
    if (std::system(("cp -r '" ORV_SOURCE_DIR "/sample/settings' '" + dir.path() + "/'").c_str()) != 0) return 1;
    if (!orvtest::WriteFile(dir.file("paklist.txt"), kPakList) || chdir(dir.path().c_str()) != 0) return 1;
    IPakfileMgr* paks = SCreatePakfileMgr();
    if (paks->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr) != 1) return 1;
    SSetGlobalPakfileMgr(paks);
    SSetCfgSubMgrFactory(SMakeWorldItemCfgSubMgr);
    g_CfgMgr = SCreateLogicCfgMgr();
    if (SRegWorldItemCfg(g_CfgMgr, "ItemCfg") != 1 || SGlobalReqItemTemplates(g_CfgMgr) != 1 ||
        orvtest::RegListCfgsLeft(g_CfgMgr) != 1 || g_CfgMgr->LoadAll() != 1)
        return 1;
    auto list = std::make_unique<SWorldCfgList>();
    if (list->Init(g_CfgMgr) != 1) return 1;
    g_List = list.get();
    constexpr i32 kBlocks = 64 * kHeld * 4;
    if (!g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), kBlocks)) return 1;
    g_Items.blocks = kBlocks;
    g_Bare = new SMiniBlockSafeAlloc(static_cast<i32>(sizeof(SItem)), kBlocks);

    orvbench::SScalingReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    orvbench::PrintCreateScaling(rep, "item", "BM_ItemCreateDestroy", "BM_BarePool", 0.5, 0, 0.9);
    delete g_Bare;
    g_Items.alloc.Clear();
    g_Items.blocks = 0;
    list->Unit();
    list.reset();
    g_CfgMgr->UnloadAll();
    g_CfgMgr->Release();
    g_CfgMgr = nullptr;
    SSetCfgSubMgrFactory(nullptr);
    SSetGlobalPakfileMgr(nullptr);
    paks->Uninit();
    paks->Release();
    return 0;
}
