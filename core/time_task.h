// Timed tasks of one core: periodic callbacks at nine fixed periods, run from the core's pass.
//
// A task runs at most once per Breathe however late the pass is; missed runs are dropped and the task keeps
// its phase. Start spreads the first runs of one level over its period so that they do not all fall into the
// same pass. The clock is the 64-bit millisecond clock, so the scheduler keeps working past 49.7 days.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/base.h"

// The level of a task; its period is g_TimeScheduleTime[level].
enum STIME_TASK_LEVEL : i32 {
    STTL_10MS = 0,
    STTL_25MS = 1,
    STTL_41MS = 2,
    STTL_50MS = 3,
    STTL_100MS = 4,
    STTL_200MS = 5,
    STTL_300MS = 6,
    STTL_500MS = 7,
    STTL_1000MS = 8,
};
constexpr i32 kTimeTaskLevels = 9;

// Periods in milliseconds, by level.
extern const u32 g_TimeScheduleTime[kTimeTaskLevels];

typedef void (*STimeTaskFn)(void*);

// One core's scheduler. Used only on its core's runner thread; no locks.
class STimeTaskScheduler {
public:
    typedef u64 (*SClockFn)();

    // clock: milliseconds, never wrapping; null means SGetMilliSecondes64. Tests pass a clock of their own.
    explicit STimeTaskScheduler(SClockFn clock = nullptr);
    STimeTaskScheduler(const STimeTaskScheduler&) = delete;
    STimeTaskScheduler& operator=(const STimeTaskScheduler&) = delete;

    // Appends a task with last-run time 0 to the level's list; 1, or 0 for a level outside 0..8 or a null fn.
    // arg stays the caller's and must outlive the scheduler's use of the task.
    i32 RegTimeTask(STIME_TASK_LEVEL level, STimeTaskFn fn, void* arg);
    // Staggers the first runs and restarts the clock; once, after the core's start-up loop.
    void Start();
    // Runs every task whose period has elapsed, level by level, each at most once.
    void Breathe();
    // The first task of the level with this callback gets now as its last run, so its next run is a full
    // period later. Nothing for a level outside 0..8 or when no task matches.
    void RefreshTimeTask(STIME_TASK_LEVEL level, STimeTaskFn fn);
    // Does nothing: tasks stay registered until the scheduler dies.
    void Stop() {}

    // Tasks registered at a level (0 outside 0..8).
    u32 GetTaskCount(i32 level) const;
    // Milliseconds until the next task is due (0 when one is due now), or -1 without tasks; how long an idle
    // core may sleep.
    i64 MsUntilDue() const;

private:
    struct STaskFunctor {
        STimeTaskFn fn;
        void* arg;
        i64 lastRun;  // ms since start
    };
    struct SLevel {
        i64 period;
        std::vector<STaskFunctor> tasks;
    };

    i64 Now() const;
    // The earliest lastRun + period of the level's tasks (kNever without tasks).
    void Recompute(i32 level);

    static constexpr i64 kNever = INT64_MAX;

    SClockFn m_clock;
    u64 m_start;
    // Per level, when its earliest task falls due: a pass that finds nothing due touches only these.
    i64 m_due[kTimeTaskLevels];
    SLevel m_levels[kTimeTaskLevels];
};
