#include "core/time_task.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

u64 g_clock = 0;
u64 FakeClock() { return g_clock; }

// One task's record of the scheduler times (ms since Start) at which it ran, and of the passes.
struct Probe {
    std::vector<u64> runs;
    u64 start = 0;
    u64 pass = 0;       // the current pass number
    u64 lastPass = ~0ull;
    bool twice = false;
};
void Hit(void* arg) {
    Probe* p = static_cast<Probe*>(arg);
    if (p->lastPass == p->pass) p->twice = true;
    p->lastPass = p->pass;
    p->runs.push_back(g_clock - p->start);
}

class TimeTaskTest : public ::testing::Test {
protected:
    void SetUp() override { g_clock = 5000000000ull; }  // far from 0: only differences matter
    // Advances the clock by ms in passes of `perMs` passes per millisecond.
    void Run(STimeTaskScheduler& s, std::vector<Probe*> probes, u64 ms, u64 perMs = 5) {
        for (u64 t = 0; t < ms; ++t) {
            for (u64 k = 0; k < perMs; ++k) {
                for (Probe* p : probes) ++p->pass;
                s.Breathe();
            }
            ++g_clock;
        }
    }
};

TEST_F(TimeTaskTest, StaggeredFirstRuns) {
    struct Case {
        i32 level;
        u32 tasks;
        std::vector<u64> firsts;
    };
    const Case cases[] = {
        {STTL_1000MS, 3, {1000, 1333, 1666}},
        {STTL_10MS, 5, {1000, 1003, 1006, 1009, 1012}},
        {STTL_100MS, 2, {1000, 1050}},
        {STTL_41MS, 40, {}},  // 41 / 40 = 1 < 3: step 3
    };
    for (const Case& c : cases) {
        STimeTaskScheduler s(&FakeClock);
        std::vector<Probe> probes(c.tasks);
        std::vector<Probe*> ptrs;
        for (Probe& p : probes) {
            ASSERT_EQ(s.RegTimeTask(static_cast<STIME_TASK_LEVEL>(c.level), &Hit, &p), 1);
            ptrs.push_back(&p);
        }
        s.Start();
        for (Probe& p : probes) p.start = g_clock;
        Run(s, ptrs, 1800);
        for (u32 k = 0; k < c.tasks; ++k) {
            ASSERT_FALSE(probes[k].runs.empty()) << "level " << c.level << " task " << k;
            u64 expect = c.firsts.empty() ? 1000 + 3 * k : c.firsts[k];
            EXPECT_EQ(probes[k].runs[0], expect) << "level " << c.level << " task " << k;
        }
    }
}

TEST_F(TimeTaskTest, EveryLevelRunsAtItsPeriodOncePerPass) {
    STimeTaskScheduler s(&FakeClock);
    Probe probes[kTimeTaskLevels];
    std::vector<Probe*> ptrs;
    for (i32 lv = 0; lv < kTimeTaskLevels; ++lv) {
        ASSERT_EQ(s.RegTimeTask(static_cast<STIME_TASK_LEVEL>(lv), &Hit, &probes[lv]), 1);
        ptrs.push_back(&probes[lv]);
    }
    s.Start();
    for (Probe& p : probes) p.start = g_clock;
    Run(s, ptrs, 6000, 4);  // 4000 passes a second
    for (i32 lv = 0; lv < kTimeTaskLevels; ++lv) {
        const Probe& p = probes[lv];
        u64 period = g_TimeScheduleTime[lv];
        EXPECT_FALSE(p.twice) << "level " << lv;
        ASSERT_GE(p.runs.size(), 2u);
        EXPECT_EQ(p.runs[0], 1000u) << "level " << lv;
        for (size_t i = 1; i < p.runs.size(); ++i) EXPECT_EQ(p.runs[i] - p.runs[i - 1], period) << "level " << lv;
        EXPECT_EQ(p.runs.size(), (6000 - 1 - 1000) / period + 1) << "level " << lv;
    }
}

TEST_F(TimeTaskTest, StalledPassesRunOnceAndKeepThePhase) {
    STimeTaskScheduler s(&FakeClock);
    Probe p;
    s.RegTimeTask(STTL_1000MS, &Hit, &p);
    s.Start();
    p.start = g_clock;
    Run(s, {&p}, 1001);  // first run at 1000
    ASSERT_EQ(p.runs, std::vector<u64>({1000}));
    g_clock += 3500;     // passes stall from 1001 to 4501
    ++p.pass;
    s.Breathe();
    ++p.pass;
    s.Breathe();
    ASSERT_EQ(p.runs.size(), 2u);
    EXPECT_EQ(p.runs[1], 4501u);
    Run(s, {&p}, 1000);
    ASSERT_EQ(p.runs.size(), 3u);
    EXPECT_EQ(p.runs[2], 5000u);  // back on the one-second phase, 0.5 s later
}

TEST_F(TimeTaskTest, TaskRegisteredAfterStartRunsAfterOnePeriod) {
    STimeTaskScheduler s(&FakeClock);
    s.Start();
    u64 start = g_clock;
    g_clock += 30;
    Probe p;
    p.start = start;
    s.RegTimeTask(STTL_100MS, &Hit, &p);
    Run(s, {&p}, 300);
    EXPECT_EQ(p.runs, std::vector<u64>({100, 200, 300}));
}

TEST_F(TimeTaskTest, RefreshResetsOnlyTheFirstMatch) {
    STimeTaskScheduler s(&FakeClock);
    Probe a, b;
    s.RegTimeTask(STTL_100MS, &Hit, &a);
    s.RegTimeTask(STTL_100MS, &Hit, &b);
    s.Start();
    a.start = b.start = g_clock;
    Run(s, {&a, &b}, 1020);  // a ran at 1000, b is due at 1050
    s.RefreshTimeTask(STTL_100MS, &Hit);  // a's next run moves to 1120
    s.RefreshTimeTask(static_cast<STIME_TASK_LEVEL>(9), &Hit);  // ignored
    Run(s, {&a, &b}, 120);
    EXPECT_EQ(a.runs, std::vector<u64>({1000, 1120}));
    EXPECT_EQ(b.runs, std::vector<u64>({1050}));
}

// A callback's own time counts for the tasks after it in the same pass, and a task it registers on a level the
// pass has already passed is not overlooked by the next pass.
struct Slow {
    Probe* probe;
    STimeTaskScheduler* s;
    Probe* added;
    bool done = false;
};
void SlowHit(void* arg) {
    Slow* w = static_cast<Slow*>(arg);
    Hit(w->probe);
    if (w->done) return;
    w->done = true;
    g_clock += 60;  // a slow first run
    w->s->RegTimeTask(STTL_10MS, &Hit, w->added);
}

TEST_F(TimeTaskTest, CallbacksMoveTheClockAndAddTasksWithinAPass) {
    STimeTaskScheduler s(&FakeClock);
    Probe slowRuns, a, b, added;
    Slow w{&slowRuns, &s, &added};
    s.RegTimeTask(STTL_50MS, &SlowHit, &w);
    s.RegTimeTask(STTL_100MS, &Hit, &a);  // first due at 1000
    s.RegTimeTask(STTL_100MS, &Hit, &b);  // first due at 1050
    s.Start();
    slowRuns.start = a.start = b.start = added.start = g_clock;
    g_clock += 1000;
    s.Breathe();
    // The slow run ended at 1060: both tasks of the later level were due by then.
    EXPECT_EQ(slowRuns.runs, std::vector<u64>({1000}));
    EXPECT_EQ(a.runs, std::vector<u64>({1060}));
    EXPECT_EQ(b.runs, std::vector<u64>({1060}));
    EXPECT_TRUE(added.runs.empty());
    EXPECT_EQ(s.MsUntilDue(), 0);  // the added task is overdue
    s.Breathe();
    EXPECT_EQ(added.runs, std::vector<u64>({1060}));
    EXPECT_EQ(slowRuns.runs, std::vector<u64>({1000, 1060}));  // it had fallen due at 1050
    EXPECT_EQ(s.MsUntilDue(), 10);
}

TEST_F(TimeTaskTest, RefusesBadRegistrations) {
    STimeTaskScheduler s(&FakeClock);
    Probe p;
    EXPECT_EQ(s.RegTimeTask(static_cast<STIME_TASK_LEVEL>(9), &Hit, &p), 0);
    EXPECT_EQ(s.RegTimeTask(static_cast<STIME_TASK_LEVEL>(-1), &Hit, &p), 0);
    EXPECT_EQ(s.RegTimeTask(STTL_10MS, nullptr, &p), 0);
    EXPECT_EQ(s.GetTaskCount(0), 0u);
}

// Runs past 2^32 ms after Start without a hitch.
TEST_F(TimeTaskTest, KeepsRunningPastTheThirtyTwoBitWrap) {
    STimeTaskScheduler s(&FakeClock);
    Probe p;
    s.RegTimeTask(STTL_1000MS, &Hit, &p);
    s.Start();
    p.start = g_clock;
    g_clock += (1ull << 32) - 1500;
    Run(s, {&p}, 3000, 1);
    // Overdue at once, then on the phase of Start: ..., 2^32 - 296 (= 4294967000), 4294968000.
    ASSERT_EQ(p.runs.size(), 4u);
    EXPECT_EQ(p.runs[1] % 1000, 0u);
    EXPECT_EQ(p.runs[2] - p.runs[1], 1000u);
    EXPECT_EQ(p.runs[3] - p.runs[2], 1000u);
    EXPECT_GT(p.runs.back(), 1ull << 32);
}

}  // namespace

namespace {

// How long an idle core may sleep: the earliest task of any level decides, and a task already late says 0.
TEST_F(TimeTaskTest, MsUntilDueNamesTheEarliestTask) {
    STimeTaskScheduler s(&FakeClock);
    EXPECT_EQ(s.MsUntilDue(), -1);
    Probe slow, fast;
    ASSERT_EQ(s.RegTimeTask(STTL_1000MS, &Hit, &slow), 1);
    ASSERT_EQ(s.RegTimeTask(STTL_100MS, &Hit, &fast), 1);
    s.Start();
    slow.start = fast.start = g_clock;
    EXPECT_EQ(s.MsUntilDue(), 1000);  // both first run one second after the start
    Run(s, {&slow, &fast}, 1000);
    EXPECT_EQ(s.MsUntilDue(), 0);
    s.Breathe();
    EXPECT_EQ(s.MsUntilDue(), 100);  // the fast task again; the slow one waits a whole second
    g_clock += 250;
    EXPECT_EQ(s.MsUntilDue(), 0);
}

}  // namespace
