// A member search's sort on the center: the registry orders a 200-member league by a period's statistics (the
// month's stored gold, key 13), stably, and pages it. Beside it, the ceiling: std::sort of the same 200 member
// pointers, taken in the same name order, by a plain integer (their level).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/bench_ratio.h"
#include "center/society/center_leaguemgr.h"

namespace {

constexpr u32 kMembers = 200;

struct Members {
    SCLeagueObj::SMemCache cache;
    std::vector<SLeagueMemInfo*> byName;
    Members() {
        u32 seed = 12345;
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
        for (u32 i = 0; i < kMembers; ++i) {
            char name[17];
            std::snprintf(name, sizeof name, "m%05u", next() % 100000);
            SLeagueMemInfo& m = cache[name];
            std::snprintf(m.name, sizeof m.name, "%s", name);
            m.level = static_cast<u16>(1 + next() % 150);
            m.position = static_cast<u8>(next() % 5);
            // Some equal figures, as a league has: the stable order then has work to do.
            for (auto& kind : m.statistic)
                for (u32& v : kind) v = next() % 64;
        }
        for (auto& e : cache) byName.push_back(&e.second);
    }
    static Members& Get() {
        static Members m;
        return m;
    }
};

void BM_PlainPointerSort(benchmark::State& st) {
    Members& all = Members::Get();
    std::vector<SLeagueMemInfo*> v;
    v.reserve(kMembers);
    for (auto _ : st) {
        v.assign(all.byName.begin(), all.byName.end());
        std::sort(v.begin(), v.end(), [](const SLeagueMemInfo* a, const SLeagueMemInfo* b) { return a->level < b->level; });
        benchmark::DoNotOptimize(v.data());
    }
    st.SetItemsProcessed(st.iterations() * kMembers);
}

void BM_MemberStatisticSort(benchmark::State& st) {
    Members& all = Members::Get();
    SCLeagueMgr mgr;
    u32 total = 0;
    for (auto _ : st) {
        const auto& v = mgr.GetMemSortResult(all.cache, 0, static_cast<i32>(kMembers), 0, 13, 0, total, 1);
        benchmark::DoNotOptimize(v.data());
    }
    st.SetItemsProcessed(st.iterations() * kMembers);
    // The work was done: every member, the month's gold descending, equal figures in name order.
    const auto& v = mgr.GetMemSortResult(all.cache, 0, static_cast<i32>(kMembers), 0, 13, 0, total, 1);
    bool ok = v.size() == all.byName.size() && total == v.size();
    for (size_t i = 1; ok && i < v.size(); ++i) {
        const u32 a = v[i - 1]->statistic[2][1], b = v[i]->statistic[2][1];
        ok = a > b || (a == b && std::strcmp(v[i - 1]->name, v[i]->name) < 0);
    }
    if (!ok) st.SkipWithError("the member sort's order is wrong");
}

BENCHMARK(BM_PlainPointerSort)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BM_MemberStatisticSort)->Repetitions(5)->ReportAggregatesOnly(false);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Our time at most twice the ceiling's: a ratio (ceiling / ours) of 0.5 or more.
    rep.PrintTimeRatio("member sort, 200 members by a month's statistic (plain std::sort / ours)",
                       "BM_MemberStatisticSort/repeats:5_median", "BM_PlainPointerSort/repeats:5_median", 0.5);
    benchmark::Shutdown();
    return 0;
}
