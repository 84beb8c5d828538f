// SMiniBlockSafeAlloc alloc/free pairs beside glibc malloc/free of the same size, with 1 and 8 threads sharing
// the one pool. Prints pool / malloc pairs per second per thread count.
#include "platform/minimem_alloc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include "bench/support/bench_line.h"

namespace {

// Has each thread take 16 blocks and then give them back, once through a pool shared by the
// threads and once through malloc. The blocks are held in a local array, so the pool itself is
// what the threads contend for. The reporter gathers pairs per second by benchmark name, and main
// divides pool by malloc for each thread count.
constexpr i32 kBlock = 64;
constexpr int kHeld = 16;  // blocks each thread holds at once, so pops and pushes interleave across threads

// Several threads may get here first at the same time; initialization of a local static is
// thread-safe, so one pool is built. At 8 threads, up to 8 * 16 = 128 blocks are out at once.
SMiniBlockSafeAlloc& Pool() {
    static SMiniBlockSafeAlloc pool(kBlock, 64 * kHeld * 4);
    return pool;
}

void BM_SafePool(benchmark::State& st) {
    SMiniBlockSafeAlloc& pool = Pool();
    void* held[kHeld];
    for (auto _ : st) {
        for (int i = 0; i < kHeld; ++i) held[i] = pool.Alloc();
        // Makes the pointers count as used, so the compiler cannot drop the allocations together
        // with their frees.
        benchmark::DoNotOptimize(held);
        for (int i = 0; i < kHeld; ++i) pool.Free(held[i]);
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kHeld);
}

void BM_Malloc(benchmark::State& st) {
    void* held[kHeld];
    for (auto _ : st) {
        for (int i = 0; i < kHeld; ++i) held[i] = malloc(kBlock);
        benchmark::DoNotOptimize(held);
        for (int i = 0; i < kHeld; ++i) free(held[i]);
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kHeld);
}

// Wall-clock time makes the rate that of all threads together. It also puts real_time into the
// names, which main's keys repeat.
BENCHMARK(BM_SafePool)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Malloc)->Threads(1)->Threads(8)->UseRealTime();

class SRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> items;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            auto i = r.counters.find("items_per_second");
            if (i != r.counters.end()) items[r.benchmark_name()] = i->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (const char* t : {"1", "8"}) {
        std::string pool = std::string("BM_SafePool/real_time/threads:") + t;
        std::string heap = std::string("BM_Malloc/real_time/threads:") + t;
        // Skips a pair when a command-line filter left one out; indexing the map would insert a
        // zero and spoil the ratio.
        if (!rep.items.count(pool) || !rep.items.count(heap)) continue;
        orvbench::PrintRatio(orvbench::Fmt("pool, %s thread(s)", t), orvbench::Fmt("%.2f M pairs/s", rep.items[pool] / 1e6),
                             orvbench::Fmt("%.2f M pairs/s malloc", rep.items[heap] / 1e6),
                             rep.items[pool] / rep.items[heap]);
    }
    return 0;
}
