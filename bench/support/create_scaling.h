// What the create/destroy benchmarks of pooled objects (items, pets) share: a reporter keeping each run's median
// and spread in items a second by function and thread count, the world core every benchmark thread acts as
// (objects are made on world cores, each with its own random generator), the bare identifier loop that is the
// floor of one create, and the closing lines: ours over the bare pool per thread count, ours over the
// identifier floor, and the 8-thread rate over the 1-thread rate.
#pragma once
#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "platform/logic_uuid.h"
#include "platform/uuid.h"

namespace orvbench {

// Without colour, so the result lines that follow the table start at the beginning of their line.
class SScalingReporter : public benchmark::ConsoleReporter {
public:
    SScalingReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> items, spread;  // "BM_Name/threads"
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            auto i = r.counters.find("items_per_second");
            if (i == r.counters.end()) continue;
            const std::string key = r.run_name.function_name + "/" + std::to_string(r.threads);
            if (r.aggregate_name == "median") items[key] = i->second.value;
            if (r.aggregate_name == "stddev") spread[key] = i->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// A world core for a benchmark thread: made current for the scope's life, so the code under test rolls on the
// core's own generator as on a world runner.
class SBenchWorldCore : public SServerCore {
public:
    explicit SBenchWorldCore(i32 runnerId) : SServerCore(SRCT_WORLD), m_scope(this, runnerId) {}
    void CoreProc(const std::atomic<u32>*) override {}
    void ProcessDbRet(IProcResult*) override {}

private:
    SCurRunnerCoreScope m_scope;
};

// One identifier generated and printed as its key, the part of every create no pool can save.
inline void BM_UuidFloor(benchmark::State& st) {
    for (auto _ : st) {
        SUUID u;
        SUUID::Generate(u);
        SLUUID key(u);
        benchmark::DoNotOptimize(key);
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()));
}

// The closing lines for `what` ("item", "pet"): ours is the create/destroy function, bare the pool loop. The
// 8-over-1 line is met at eightOverOneTarget, or, when boundShare is above 0, at that share of its bound measured
// in the same run (the 8-thread UUID floor over the 1-thread rate).
inline void PrintCreateScaling(const SScalingReporter& rep, const char* what, const char* ours, const char* bare,
                               double oneThreadTarget, double eightOverOneTarget, double boundShare = 0) {
    auto key = [](const char* fn, int t) { return std::string(fn) + "/" + std::to_string(t); };
    auto has = [&rep](const std::string& k) { return rep.items.count(k) != 0; };
    auto at = [&rep](const std::string& k) { return rep.items.at(k); };
    auto sp = [&rep](const std::string& k) { return rep.spread.count(k) ? rep.spread.at(k) : 0.0; };
    for (int t = 1; t <= 64; t *= 2) {
        const std::string o = key(ours, t), b = key(bare, t), u = key("BM_UuidFloor", t);
        if (!has(o)) continue;
        if (has(b))
            PrintRatio(Fmt("%s create/destroy, %d thread(s)", what, t),
                       Fmt("%.3f M/s (spread %.3f)", at(o) / 1e6, sp(o) / 1e6),
                       Fmt("%.3f M alloc/free+add/s (spread %.3f)", at(b) / 1e6, sp(b) / 1e6), at(o) / at(b),
                       t == 1 ? oneThreadTarget : 0);
        if (has(u))
            PrintRatio(Fmt("%s create/destroy over UUID floor, %d thread(s)", what, t),
                       Fmt("%.3f M/s", at(o) / 1e6), Fmt("%.3f M UUID+key/s (spread %.3f)", at(u) / 1e6, sp(u) / 1e6),
                       at(o) / at(u));
    }
    if (has(key(ours, 1)) && has(key(ours, 8))) {
        const double o1 = at(key(ours, 1)), o8 = at(key(ours, 8));
        // Every create takes one step of the process-wide UUID sequence, so 8 threads make at most the 8-thread
        // UUID floor: over the 1-thread rate, that is the highest 8-over-1 figure this rate allows.
        const bool bounded = has(key("BM_UuidFloor", 8));
        const double u8 = bounded ? at(key("BM_UuidFloor", 8)) : 0;
        if (boundShare > 0 && bounded)
            PrintRatio(Fmt("%s create/destroy, 8 threads over 1", what), Fmt("%.3f M/s", o8 / 1e6),
                       Fmt("%.3f M/s; bound %.2f, target %.2f of it", o1 / 1e6, u8 / o1, boundShare), o8 / o1,
                       boundShare * u8 / o1);
        else
            PrintRatio(Fmt("%s create/destroy, 8 threads over 1", what), Fmt("%.3f M/s", o8 / 1e6),
                       Fmt("%.3f M/s", o1 / 1e6), o8 / o1, boundShare > 0 ? 0 : eightOverOneTarget);
        if (bounded) {
            PrintRatio(Fmt("%s create/destroy, 8 threads over 1 beside its bound (8-thread UUID floor over 1-thread ours)", what),
                       Fmt("%.2f (%.3f M/s on 8)", o8 / o1, o8 / 1e6),
                       Fmt("at most %.2f (UUID floor %.3f M/s on 8)", u8 / o1, u8 / 1e6), (o8 / o1) / (u8 / o1));
        }
    }
    if (has(key("BM_UuidFloor", 1)) && has(key("BM_UuidFloor", 8)))
        PrintRatio("UUID floor, 8 threads over 1", Fmt("%.3f M/s", at(key("BM_UuidFloor", 8)) / 1e6),
                   Fmt("%.3f M/s", at(key("BM_UuidFloor", 1)) / 1e6),
                   at(key("BM_UuidFloor", 8)) / at(key("BM_UuidFloor", 1)));
}

}  // namespace orvbench
