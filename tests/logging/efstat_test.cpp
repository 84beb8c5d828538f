/*
 * Feeds samples to a statistics manager and checks its two tables: the running frame, which
 * EndFrame closes and clears, and the worst frame per category, which a report prints and may then
 * clear. The fixture turns the global switch on and installs a locator returning its own manager,
 * so that scoped timers, which are given just a category, add to the table the tests read. Switch
 * and locator are process-wide state, so TearDown puts both back.
 */
#include "logging/efstat.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ioutput.h"
#include "platform/thread.h"

namespace {

// The locator is a plain function pointer and can capture nothing, so the fixture's manager
// reaches it through this global.
SEfStatMgr* g_testMgr = nullptr;
SEfStatMgr* TestLocator() { return g_testMgr; }

class EfStatTest : public ::testing::Test {
protected:
    void SetUp() override {
        SChgGlobalEFStatMod(1);
        g_testMgr = &mgr;
        SSetEFStatMgrLocator(&TestLocator);
    }
    // The manager dies with the fixture while the locator would outlive it; a timer in a later
    // test could otherwise reach a destroyed object.
    void TearDown() override {
        SChgGlobalEFStatMod(0);
        SSetEFStatMgrLocator(nullptr);
        g_testMgr = nullptr;
    }
    std::string Report(i32 mode, i32 count) {
        SMemOutput<10240> out;
        mgr.Output(out, mode, count);
        // The size is passed because a report ends in a NUL byte that belongs to it; a string
        // built from the pointer alone would stop before that byte.
        return std::string(out.GetBuffer(), out.GetSize());
    }
    SEfStatMgr mgr;
};

TEST_F(EfStatTest, ReportOfKnownSamples) {
    mgr.Contribute(0, 1000);
    mgr.Contribute(0, 500);
    mgr.Contribute(1, 1);  // a total of exactly 1 microsecond is not printed
    mgr.Contribute(3, 2);  // 2 is
    mgr.Contribute(6, 900000);  // unnamed: never enters the worst frame
    mgr.EndFrame();
    // Samples are in microseconds and printed in milliseconds: 1000 + 500 gives a total of
    // 1.500000, the larger one gives 1.000000, and two samples give a run count of 2.
    std::string expect =
        "BeginEFState:----------------------------------\n"
        "Staticstic Item:world_process_client_msg ----------------- \n"
        "TotalPerframe:1.500000ms \n"
        "MaxElapsed Perframe:1.000000ms \n"
        "RunTimePerFrame: 2.000000\n"
        "--------------------------\n"
        "Staticstic Item:world_logicbreathe ----------------- \n"
        "TotalPerframe:0.002000ms \n"
        "MaxElapsed Perframe:0.002000ms \n"
        "RunTimePerFrame: 1.000000\n"
        "--------------------------\n"
        "EndEFState:----------------------------------\n";
    expect.push_back('\0');
    EXPECT_EQ(Report(-1, 8), expect);
    // The report cleared the worst frame.
    std::string empty = "BeginEFState:----------------------------------\nEndEFState:----------------------------------\n";
    empty.push_back('\0');
    EXPECT_EQ(Report(-1, -1), empty);
}

TEST_F(EfStatTest, WorstFrameKeepsTheLargestTotalAndTheOlderOnATie) {
    mgr.Contribute(2, 300);
    mgr.Contribute(2, 100);
    mgr.EndFrame();  // total 400, max 300, count 2
    mgr.Contribute(2, 400);
    mgr.EndFrame();  // total 400 again: the older frame stays
    EXPECT_EQ(mgr.GetWorst(2).total, 400);
    EXPECT_EQ(mgr.GetWorst(2).maximum, 300);
    EXPECT_EQ(mgr.GetWorst(2).count, 2);
    // One more than 400 is enough to replace the record as a whole, so maximum and count now come
    // from this frame.
    mgr.Contribute(2, 401);
    mgr.EndFrame();
    EXPECT_EQ(mgr.GetWorst(2).maximum, 401);
    EXPECT_EQ(mgr.GetWorst(2).count, 1);
    EXPECT_EQ(mgr.GetCurrent(2).total, 0);  // frames are cleared when closed
}

TEST_F(EfStatTest, CountsAndModesThatWriteNothing) {
    // Both indexes lie just outside the table, 0 to 127 being checked below for a stray count.
    mgr.Contribute(128, 5);
    mgr.Contribute(-1, 5);
    for (i32 i = 0; i < SEfStatMgr::kCategories; ++i) EXPECT_EQ(mgr.GetCurrent(i).count, 0);
    mgr.Contribute(0, 50);
    mgr.EndFrame();
    EXPECT_EQ(Report(-1, 0), "");
    EXPECT_EQ(mgr.GetWorst(0).total, 50);  // count 0 leaves the table
    EXPECT_EQ(Report(5, 6), "");
    EXPECT_EQ(mgr.GetWorst(0).total, 0);  // another mode clears it
    mgr.Contribute(0, 50);
    mgr.EndFrame();
    SChgGlobalEFStatMod(0);
    EXPECT_EQ(mgr.Breathe(), 0);
    EXPECT_EQ(Report(-1, 8), "");  // switch off: nothing, table kept
    mgr.EndFrame();                // and frames are not closed
    SChgGlobalEFStatMod(1);
    EXPECT_EQ(mgr.Breathe(), 1);
    EXPECT_EQ(mgr.GetWorst(0).total, 50);
}

TEST_F(EfStatTest, TimersFollowTheSwitch) {
    {
        SEfStatContributer t(4);
        SThreadSleep(2);
    }
    EXPECT_EQ(mgr.GetCurrent(4).count, 1);
    EXPECT_GT(mgr.GetCurrent(4).total, 0);
    SChgGlobalEFStatMod(0);
    {
        SEfStatContributer t(5);  // started while off
        SChgGlobalEFStatMod(1);
    }
    EXPECT_EQ(mgr.GetCurrent(5).count, 0);
    {
        // A sample needs the switch on at both ends of the timer's life, so this one is dropped
        // too.
        SEfStatContributer t(5);  // started while on, ended while off
        SChgGlobalEFStatMod(0);
    }
    EXPECT_EQ(mgr.GetCurrent(5).count, 0);
    // Without a located manager nothing is added anywhere.
    SChgGlobalEFStatMod(1);
    g_testMgr = nullptr;
    { SEfStatContributer t(4); }
    // The 1 is left from the first timer of this test.
    EXPECT_EQ(mgr.GetCurrent(4).count, 1);
}

TEST_F(EfStatTest, InitClearsOnlyTheCurrentFrame) {
    mgr.Contribute(1, 10);
    mgr.EndFrame();
    mgr.Contribute(1, 7);
    mgr.Init();
    EXPECT_EQ(mgr.GetCurrent(1).total, 0);
    EXPECT_EQ(mgr.GetWorst(1).total, 10);
}

}  // namespace
