// The per-core accessors and the timed-task pass beside their natural ceilings: a bare thread-local pointer
// read, an inline generator step, and one clock read per task.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/support/bench_ratio.h"
#include "core/server_core.h"
#include "platform/time.h"

namespace {

// The smallest concrete core: its overrides do nothing, since the benchmarks only need an object
// to hand to the scope.
class BenchCore final : public SServerCore {
public:
    BenchCore() : SServerCore(SRCT_WORLD) {}
    void CoreProc(const std::atomic<u32>*) override {}

protected:
    void ProcessDbRet(IProcResult*) override {}
};

thread_local void* t_plain = nullptr;

void BM_GetLoger(benchmark::State& st) {
    BenchCore core;
    // Declared after the core, so the scope ends first and never outlives the object it points to.
    SCurRunnerCoreScope scope(&core, 1);
    for (auto _ : st) benchmark::DoNotOptimize(SGetLoger());
}

void BM_BareTlsRead(benchmark::State& st) {
    int x = 0;
    t_plain = &x;
    for (auto _ : st) {
        benchmark::DoNotOptimize(t_plain);
        // Makes the compiler assume memory has changed, so the pointer is read again on each pass
        // instead of being kept in a register.
        benchmark::ClobberMemory();
    }
}

void BM_LogicRand(benchmark::State& st) {
    BenchCore core;
    SCurRunnerCoreScope scope(&core, 1);
    for (auto _ : st) benchmark::DoNotOptimize(SLogicRand(1000));
}

void BM_BareLcg(benchmark::State& st) {
    u32 seed = 1;
    for (auto _ : st) {
        // Unsigned arithmetic wraps at 32 bits. From seed 1 the first step gives 2745024; shifted
        // by 16 and masked that is 41, and 41 is also the result modulo 1000.
        seed = seed * 214013u + 2531011u;
        benchmark::DoNotOptimize(((seed >> 16) & 0x7FFF) % 1000u);
    }
}

void Nop(void*) {}

// Fourteen tasks spread over the levels, none due: what every pass pays.
void BM_SchedulerBreathe(benchmark::State& st) {
    STimeTaskScheduler s;
    // Fourteen entries; the item count below and the loop in BM_BareClockReads repeat that number,
    // so all three have to change together.
    const i32 levels[] = {0, 1, 3, 4, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    for (i32 lv : levels) s.RegTimeTask(static_cast<STIME_TASK_LEVEL>(lv), &Nop, nullptr);
    s.Start();
    for (auto _ : st) s.Breathe();
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * 14);
}

void BM_BareClockReads(benchmark::State& st) {
    for (auto _ : st) {
        // One clock read stands for one task, which makes the per-item figures of the two
        // benchmarks comparable.
        for (i32 i = 0; i < 14; ++i) benchmark::DoNotOptimize(SGetMilliSecondes64());
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * 14);
}

BENCHMARK(BM_GetLoger);
BENCHMARK(BM_BareTlsRead);
BENCHMARK(BM_LogicRand);
BENCHMARK(BM_BareLcg);
BENCHMARK(BM_SchedulerBreathe);
BENCHMARK(BM_BareClockReads);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The last two arguments are looked up by benchmark name, ours first and the ceiling second,
    // so a renamed function must be renamed here too.
    rep.PrintTimeRatio("SGetLoger (bare TLS read / accessor)", "BM_GetLoger", "BM_BareTlsRead");
    rep.PrintTimeRatio("SLogicRand (inline generator / accessor)", "BM_LogicRand", "BM_BareLcg");
    rep.PrintTimeRatio("scheduler pass, 14 tasks none due (clock reads / Breathe)", "BM_SchedulerBreathe",
                       "BM_BareClockReads");
    benchmark::Shutdown();
    return 0;
}
