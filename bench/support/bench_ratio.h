// Keeps every benchmark run's figures so a program can print ours-to-ceiling ratios after the table.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"

namespace orvbench {

struct SRunFigures {
    double nsPerIter = 0;     // real time per iteration
    double bytesPerSec = 0;   // 0 unless the run set bytes processed
    double itemsPerSec = 0;   // 0 unless the run set items processed
};

class SRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, SRunFigures> runs;

    void ReportRuns(const std::vector<Run>& rs) override {
        for (const auto& r : rs) {
            SRunFigures f;
            if (r.iterations > 0) f.nsPerIter = r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations);
            if (auto it = r.counters.find("bytes_per_second"); it != r.counters.end()) f.bytesPerSec = it->second.value;
            if (auto it = r.counters.find("items_per_second"); it != r.counters.end()) f.itemsPerSec = it->second.value;
            runs[r.benchmark_name()] = f;
        }
        ConsoleReporter::ReportRuns(rs);
    }

    // Prints the ratio line (bench_line.h) of two timed runs: the ceiling's time over ours, so above 1 means
    // ours is faster. target 0: none. Missing runs print nothing.
    void PrintTimeRatio(const char* label, const std::string& ours, const std::string& ceiling,
                        double target = 0) const {
        auto a = runs.find(ours), b = runs.find(ceiling);
        if (a == runs.end() || b == runs.end() || a->second.nsPerIter <= 0) return;
        PrintRatio(label, Fmt("%.1f ns", a->second.nsPerIter), Fmt("%.1f ns", b->second.nsPerIter),
                   b->second.nsPerIter / a->second.nsPerIter, target);
    }
    // Same for throughput counters (bytes per second, else items per second): ours over the ceiling's.
    void PrintRateRatio(const char* label, const std::string& ours, const std::string& ceiling,
                        double target = 0) const {
        auto a = runs.find(ours), b = runs.find(ceiling);
        if (a == runs.end() || b == runs.end()) return;
        bool bytes = a->second.bytesPerSec > 0;
        double x = bytes ? a->second.bytesPerSec : a->second.itemsPerSec;
        double y = bytes ? b->second.bytesPerSec : b->second.itemsPerSec;
        if (y <= 0) return;
        const char* unit = bytes ? "B/s" : "items/s";
        PrintRatio(label, Fmt("%.3g %s", x, unit), Fmt("%.3g %s", y, unit), x / y, target);
    }
};

}  // namespace orvbench
