// Efficiency statistics: while the process-wide switch is on, every core times the sections of its pass in
// microseconds under up to 128 categories. A scoped timer (SEfStatContributer) adds each sample to the calling
// core's manager (SEfStatMgr); the manager sums the current frame, keeps the worst frame of categories 0..5
// since the last report, and writes the report text that the core hands to its logger.
#pragma once
#include <atomic>

#include "platform/base.h"

class SOutput;

// The switch: 0 off (at start), anything else on. Written only by SChgGlobalEFStatMod; read by every core.
extern std::atomic<i32> g_EnableStat;
// Names of categories 0..5 as the report prints them.
extern const char* const g_LogState[6];

// Sets the switch. Any thread (the center's scripts).
void SChgGlobalEFStatMod(int on);

// One core's statistics; touched only by that core's thread.
class SEfStatMgr {
public:
    static constexpr i32 kCategories = 128;
    static constexpr i32 kNamed = 6;

    struct SEntry {
        i64 maximum = 0;  // longest single sample
        i64 total = 0;    // sum of the samples
        i64 count = 0;    // number of samples
    };

    SEfStatMgr() = default;

    // Clears the current frame (not the worst frame).
    void Init();
    // Adds one sample; categories outside 0..127 are ignored.
    void Contribute(int category, long long microseconds);
    // 1 while the switch is on: the core then builds a report.
    i32 Breathe() const;
    // While the switch is on: each of categories 0..5 whose current total beats its worst frame's total
    // takes the current figures (a tie keeps the older frame); then the current frame is cleared.
    void EndFrame();
    // Writes the worst-frame report of categories 0..count-1 (count < 0: all) and clears the worst frame.
    // Nothing while the switch is off or for count 0. With mode other than -1 it only clears.
    void Output(SOutput& out, int mode, int count);

    const SEntry& GetCurrent(int category) const { return m_cur[category & (kCategories - 1)]; }
    const SEntry& GetWorst(int category) const { return m_worst[category & (kCategories - 1)]; }

private:
    SEntry m_cur[kCategories];
    SEntry m_worst[kCategories];
};

// Finds the calling thread's manager; installed by the server core (null on threads without a core).
typedef SEfStatMgr* (*SEfStatMgrLocator)();
void SSetEFStatMgrLocator(SEfStatMgrLocator locate);
// The calling thread's core's manager through the installed locator; null without one.
SEfStatMgr* SLocateEFStatMgr();

// Times the scope under a category on the calling core's manager. While the switch is off it reads no clock.
class SEfStatContributer {
public:
    explicit SEfStatContributer(int category);
    ~SEfStatContributer();
    SEfStatContributer(const SEfStatContributer&) = delete;
    SEfStatContributer& operator=(const SEfStatContributer&) = delete;

private:
    i32 m_category;
    i64 m_start = 0;
    u32 m_started = 0;
};

// Pass times of one core: a histogram of pass durations (about 3% wide buckets) that the core's thread fills
// and any thread reads. Core 0 is the center, 1..kMaxWorlds the worlds.
class SPassTimes {
public:
    static constexpr u32 kMaxWorlds = 64;
    static constexpr u32 kSubBits = 5;  // 2^kSubBits buckets per power of two
    struct SFigures {
        u64 passes = 0;
        double p50Ms = 0, p99Ms = 0, maxMs = 0;
    };
    void Add(i64 microseconds);
    // The figures since the last Take, which starts them again. Any thread.
    SFigures Take();
    u32 Used() const { return m_used.load(std::memory_order_relaxed); }

private:
    static constexpr u32 kBuckets = (1u << kSubBits) * (65 - kSubBits);
    std::atomic<u64> m_counts[kBuckets] = {};
    std::atomic<u64> m_max{0};
    std::atomic<u32> m_used{0};
};
SPassTimes* SPassTimesOf(u32 core);
// The process's resident memory in KiB (/proc/self/statm); 0 when unreadable.
u64 SResidentKb();
// "Status rss_kb=N center passes=P p50_ms=.. p99_ms=.. max_ms=.. world1 passes=..." over every core that has
// passed; each core's figures start again.
void SPassStatusLine(char* out, u32 size);
