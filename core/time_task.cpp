#include "core/time_task.h"

#include "platform/time.h"

const u32 g_TimeScheduleTime[kTimeTaskLevels] = {10, 25, 41, 50, 100, 200, 300, 500, 1000};

STimeTaskScheduler::STimeTaskScheduler(SClockFn clock) : m_clock(clock ? clock : &SGetMilliSecondes64) {
    for (i32 i = 0; i < kTimeTaskLevels; ++i) m_levels[i].period = g_TimeScheduleTime[i];
    m_start = m_clock();
}

i64 STimeTaskScheduler::Now() const { return static_cast<i64>(m_clock() - m_start); }

i32 STimeTaskScheduler::RegTimeTask(STIME_TASK_LEVEL level, STimeTaskFn fn, void* arg) {
    if (level < 0 || level >= kTimeTaskLevels || !fn) return 0;
    m_levels[level].tasks.push_back(STaskFunctor{fn, arg, 0});
    return 1;
}

void STimeTaskScheduler::Start() {
    for (SLevel& lv : m_levels) {
        i64 count = static_cast<i64>(lv.tasks.size());
        i64 step = count > 0 ? lv.period / count : 0;
        if (step < 3) step = 3;
        for (i64 k = 0; k < count; ++k) lv.tasks[k].lastRun = 1000 - lv.period + k * step;
    }
    m_start = m_clock();
}

void STimeTaskScheduler::Breathe() {
    for (SLevel& lv : m_levels) {
        // By index: a callback may register further tasks, which moves the list.
        for (size_t i = 0; i < lv.tasks.size(); ++i) {
            i64 now = Now();
            i64 d = now - lv.tasks[i].lastRun;
            if (d < lv.period) continue;
            lv.tasks[i].fn(lv.tasks[i].arg);
            lv.tasks[i].lastRun = now - d % lv.period;
        }
    }
}

void STimeTaskScheduler::RefreshTimeTask(STIME_TASK_LEVEL level, STimeTaskFn fn) {
    if (level < 0 || level >= kTimeTaskLevels) return;
    for (STaskFunctor& t : m_levels[level].tasks) {
        if (t.fn == fn) {
            t.lastRun = Now();
            return;
        }
    }
}

u32 STimeTaskScheduler::GetTaskCount(i32 level) const {
    if (level < 0 || level >= kTimeTaskLevels) return 0;
    return static_cast<u32>(m_levels[level].tasks.size());
}

i64 STimeTaskScheduler::MsUntilDue() const {
    i64 now = Now();
    i64 best = -1;
    for (const SLevel& lv : m_levels) {
        for (const STaskFunctor& t : lv.tasks) {
            i64 left = t.lastRun + lv.period - now;
            if (left < 0) left = 0;
            if (best < 0 || left < best) best = left;
        }
    }
    return best;
}
