// Pet creation and destruction from 1 to 64 world threads sharing the one pet pool (a fresh roll and UUID per
// pet), beside the bare pool alloc/free plus one atomic add (the id) of the same pattern. Prints ours / bare
// per thread count, ours beside the floor of one UUID made and printed, and the 8-thread rate over the 1-thread one.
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
#include "core/world_cfg_list.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "world/pet/creature.h"
#include "world/pet/creature_mgr.h"
#include "world/pet/pet_cfgs.h"

namespace {

// Each thread holds this many pets at once before it frees them, so the pool is worked in bursts
// of 16 and not by reusing one block; main sizes both pools from it.
constexpr int kHeld = 16;
SWorldCfgList* g_List = nullptr;
SMiniBlockSafeAlloc* g_Bare = nullptr;
std::atomic<i32> g_BareIds{0};

void BM_PetCreateDestroy(benchmark::State& st) {
    // Thread indexes start at 0, so the cores get ids from 1 and no two threads of a run share
    // one.
    orvbench::SBenchWorldCore core(st.thread_index() + 1);
    SBindCfgList(g_List);
    SCreatureMgr mgr;
    SCreature* held[kHeld];
    for (auto _ : st) {
        for (int i = 0; i < kHeld; ++i) held[i] = mgr.CreateCreature(1 + i % 2);
        benchmark::DoNotOptimize(held);
        for (int i = 0; i < kHeld; ++i) mgr.DestoryCreature(held[i]);
    }
    // Items are pets, not iterations: one pass of the loop counts 16, here as in the bare run, so
    // the two rates can be divided by each other.
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kHeld);
    SBindCfgList(nullptr);
}

void BM_BarePool(benchmark::State& st) {
    void* held[kHeld];
    for (auto _ : st) {
        for (int i = 0; i < kHeld; ++i) {
            benchmark::DoNotOptimize(g_BareIds.fetch_add(1));
            held[i] = g_Bare->Alloc();
        }
        benchmark::DoNotOptimize(held);
        for (int i = 0; i < kHeld; ++i) g_Bare->Free(held[i]);
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kHeld);
}

// Wall time is used because with several threads the rate wanted is that of all threads together.
BENCHMARK(BM_PetCreateDestroy)->ThreadRange(1, 64)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_BarePool)->ThreadRange(1, 64)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
using orvbench::BM_UuidFloor;
BENCHMARK(BM_UuidFloor)->ThreadRange(1, 64)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvtest::TempDir dir;
    if (std::system(("cp -r '" ORV_SOURCE_DIR "/sample/settings' '" + dir.path() + "/'").c_str()) != 0) return 1;
    if (chdir(dir.path().c_str()) != 0) return 1;
    g_CfgMgr = SCreateLogicCfgMgr();
    // Order matters here: the pet tables are registered by name, then the remaining ones, then
    // everything is loaded, and only then is the list built from the manager.
    for (const char* name : {"creature", "creaturelv", "CreatureCfg"})
        if (SRegWorldPetCfg(g_CfgMgr, name) != 1) return 1;
    if (orvtest::RegListCfgsLeft(g_CfgMgr) != 1 || g_CfgMgr->LoadAll() != 1) return 1;
    auto list = std::make_unique<SWorldCfgList>();
    if (list->Init(g_CfgMgr) != 1) return 1;
    g_List = list.get();
    // 64 threads holding 16 pets need 1024 blocks at the peak; the factor 4 makes it 4096, for the
    // creature store and the bare pool alike.
    constexpr i32 kBlocks = 64 * kHeld * 4;
    if (!SCreatureStore::InitSlots(kBlocks)) return 1;
    g_Bare = new SMiniBlockSafeAlloc(static_cast<i32>(sizeof(SCreature)), kBlocks);

    orvbench::SScalingReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    orvbench::PrintCreateScaling(rep, "pet", "BM_PetCreateDestroy", "BM_BarePool", 0.5, 5.0);
    // Both pools go first, then the list, and last the config manager it was built from.
    delete g_Bare;
    SCreatureStore::Unit();
    list->Unit();
    list.reset();
    g_CfgMgr->UnloadAll();
    g_CfgMgr->Release();
    g_CfgMgr = nullptr;
    return 0;
}
