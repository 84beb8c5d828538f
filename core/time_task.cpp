/*
 * Keeps a last-run time per task and, in m_due, the earliest due time per level. Breathe and
 * MsUntilDue look at m_due first, so a change to a task's lastRun or to a list must bring it up to
 * date, through Recompute or directly as RegTimeTask does. Tasks are registered first, then Start
 * sets their phases, then Breathe runs them pass after pass.
 */
#include "core/time_task.h"

#include "platform/time.h"

const u32 g_TimeScheduleTime[kTimeTaskLevels] = {10, 25, 41, 50, 100, 200, 300, 500, 1000};

STimeTaskScheduler::STimeTaskScheduler(SClockFn clock) : m_clock(clock ? clock : &SGetMilliSecondes64) {
    for (i32 i = 0; i < kTimeTaskLevels; ++i) {
        m_levels[i].period = g_TimeScheduleTime[i];
        m_due[i] = kNever;
    }
    m_start = m_clock();
}

void STimeTaskScheduler::Recompute(i32 level) {
    const SLevel& lv = m_levels[level];
    i64 due = kNever;
    for (const STaskFunctor& t : lv.tasks) {
        if (t.lastRun + lv.period < due) due = t.lastRun + lv.period;
    }
    m_due[level] = due;
}

i64 STimeTaskScheduler::Now() const { return static_cast<i64>(m_clock() - m_start); }

i32 STimeTaskScheduler::RegTimeTask(STIME_TASK_LEVEL level, STimeTaskFn fn, void* arg) {
    if (level < 0 || level >= kTimeTaskLevels || !fn) return 0;
    m_levels[level].tasks.push_back(STaskFunctor{fn, arg, 0});
    // With a last run of 0 the new task falls due at exactly period, so no rescan is needed. One
    // registered later than that is due on the next look at its level.
    if (m_levels[level].period < m_due[level]) m_due[level] = m_levels[level].period;
    return 1;
}

void STimeTaskScheduler::Start() {
    for (SLevel& lv : m_levels) {
        i64 count = static_cast<i64>(lv.tasks.size());
        i64 step = count > 0 ? lv.period / count : 0;
        if (step < 3) step = 3;
        // First runs fall at 1000 + k * step: four tasks at 100 ms get step 25 and run at 1000,
        // 1025, 1050 and 1075.
        for (i64 k = 0; k < count; ++k) lv.tasks[k].lastRun = 1000 - lv.period + k * step;
    }
    for (i32 i = 0; i < kTimeTaskLevels; ++i) Recompute(i);
    m_start = m_clock();
}

void STimeTaskScheduler::Breathe() {
    // The clock only moves on between two looks when a callback ran in between, so it is read once and
    // again after each run; a level none of whose tasks is due is passed over without touching its tasks.
    i64 now = Now();
    for (i32 level = 0; level < kTimeTaskLevels; ++level) {
        if (now < m_due[level]) continue;
        SLevel& lv = m_levels[level];
        // By index: a callback may register further tasks, which moves the list.
        for (size_t i = 0; i < lv.tasks.size(); ++i) {
            i64 d = now - lv.tasks[i].lastRun;
            if (d < lv.period) continue;
            lv.tasks[i].fn(lv.tasks[i].arg);
            // Keeps the phase: with period 100, last run 1000 and now 1250, d is 250 and the last
            // run becomes 1200, so the next is due at 1300.
            lv.tasks[i].lastRun = now - d % lv.period;
            now = Now();
        }
        Recompute(level);
    }
}

void STimeTaskScheduler::RefreshTimeTask(STIME_TASK_LEVEL level, STimeTaskFn fn) {
    if (level < 0 || level >= kTimeTaskLevels) return;
    for (STaskFunctor& t : m_levels[level].tasks) {
        if (t.fn == fn) {
            t.lastRun = Now();
            Recompute(level);
            return;
        }
    }
}

u32 STimeTaskScheduler::GetTaskCount(i32 level) const {
    if (level < 0 || level >= kTimeTaskLevels) return 0;
    return static_cast<u32>(m_levels[level].tasks.size());
}

i64 STimeTaskScheduler::MsUntilDue() const {
    i64 due = kNever;
    for (i64 d : m_due) {
        if (d < due) due = d;
    }
    // Tested before the subtraction, as kNever is a marker and not a time.
    if (due == kNever) return -1;
    i64 left = due - Now();
    return left < 0 ? 0 : left;
}
