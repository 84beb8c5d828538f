// The one form of a benchmark's result lines, which tools/run-benches gathers into its closing table:
//
//   RATIO <label>: ours <figure>, ceiling <figure>, ratio <r> (target <t>) ok|MISSED
//   FIGURE <label>: <value> <unit> (target below <t> <unit>) ok|MISSED
//
// A ratio is always our speed over the ceiling's speed: 1.0 is as fast as the ceiling, higher is better, and
// the target is the lowest ratio that passes. A figure is an absolute cost with the highest value that passes.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace orvbench {

// The short mode of the test run (ORV_BENCH_SHORT set, as `tools/run-benches --short` does): every measurement
// runs a few times only, so that a program that crashes or fails shows within seconds; its figures mean nothing.
inline bool Short() {
    static const bool on = [] {
        const char* v = std::getenv("ORV_BENCH_SHORT");
        return v && *v && *v != '0';
    }();
    return on;
}

// A count of rounds, repetitions or passes: n in a full run, at most few in the short mode.
inline int Few(int n, int few = 1) { return Short() && n > few ? few : n; }

// The median wall time of `rounds` calls of f, in nanoseconds (rounds >= 1).
template <class F>
double MedianNs(F&& f, int rounds) {
    rounds = Few(rounds);
    std::vector<double> t;
    for (int r = 0; r < rounds; ++r) {
        auto a = std::chrono::steady_clock::now();
        f();
        auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::nano>(b - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The median of a sample (the upper one of an even count); 0 for none.
inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Highest minus lowest of a sample; 0 for none.
inline double Spread(const std::vector<double>& v) {
    if (v.empty()) return 0;
    auto mm = std::minmax_element(v.begin(), v.end());
    return *mm.second - *mm.first;
}

// The steady clock in nanoseconds.
inline double NowNs() {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The median and the spread (highest less lowest) over `rounds` rounds of `reps` calls of f, in nanoseconds per
// call.
struct STimes {
    double median = 0, spread = 0;
};
template <class F>
STimes Rounds(F&& f, int reps, int rounds) {
    reps = Few(reps, 2);
    rounds = Few(rounds);
    std::vector<double> t;
    for (int r = 0; r < rounds; ++r) t.push_back(MedianNs([&] {
                                                     for (int i = 0; i < reps; ++i) f();
                                                 }, 1) / reps);
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t.back() - t.front()};
}

// Rounds of work that leaves something to undo (loads that fill a list or a pool): each call of f is followed
// by one of undo, timed apart, so f's figure stands without the clean-up. Per call, over the rounds.
struct SUndoneTimes {
    STimes work, undo;
};
template <class F, class U>
SUndoneTimes RoundsWithUndo(F&& f, U&& undo, int reps, int rounds) {
    reps = Few(reps, 2);
    rounds = Few(rounds);
    std::vector<double> work, back;
    for (int r = 0; r < rounds; ++r) {
        double took = 0, undone = 0;
        for (int k = 0; k < reps; ++k) {
            const double a = NowNs();
            f();
            const double b = NowNs();
            undo();
            took += b - a;
            undone += NowNs() - b;
        }
        work.push_back(took / reps);
        back.push_back(undone / reps);
    }
    return {{Median(work), Spread(work)}, {Median(back), Spread(back)}};
}

inline std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Fmt(const char* format, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// target 0: the ratio has none yet ("no target").
inline void PrintRatio(const std::string& label, const std::string& ours, const std::string& ceiling, double ratio,
                       double target = 0) {
    std::string goal = target > 0 ? Fmt("target %.2f) %s", target, ratio >= target ? "ok" : "MISSED")
                                  : std::string("no target)");
    std::printf("RATIO %s: ours %s, ceiling %s, ratio %.2f (%s\n", label.c_str(), ours.c_str(), ceiling.c_str(),
                ratio, goal.c_str());
    std::fflush(stdout);
}

inline void PrintFigure(const std::string& label, double value, const char* unit, double below) {
    std::printf("FIGURE %s: %.2f %s (target below %.2f %s) %s\n", label.c_str(), value, unit, below, unit,
                value < below ? "ok" : "MISSED");
    std::fflush(stdout);
}

// A figure that must reach a floor (a rate the load has to keep up).
inline void PrintFigureAtLeast(const std::string& label, double value, const char* unit, double floor) {
    std::printf("FIGURE %s: %.2f %s (target at least %.2f %s) %s\n", label.c_str(), value, unit, floor, unit,
                value >= floor ? "ok" : "MISSED");
    std::fflush(stdout);
}

}  // namespace orvbench
