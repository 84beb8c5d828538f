/*
 * Checks the parts of a server core that need no live database: random numbers, bit and
 * time-window helpers, the accessors, the log and the frame statistics. No runner thread is
 * started; a SCurRunnerCoreScope makes the test thread count as a core's runner, and the free
 * functions then act on that core. Outside such a scope the accessors return null, while the
 * random functions fall back to a process-wide seed. The log tests write to a temporary file and
 * close the log with Unit before reading it back.
 */
#include "core/server_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compress/mlzocompressor.h"
#include "core/svr_startup_cfg.h"
#include "platform/time.h"
#include "script/scriptenv.h"
#include "tests/support/test_support.h"

namespace {

// The smallest core that can be created: it has no loop and drops database results, so what a test
// sees comes from the base class alone.
class TestCore final : public SServerCore {
public:
    explicit TestCore(SRUNNER_CORE_TYPE type) : SServerCore(type) {}
    void CoreProc(const std::atomic<u32>*) override {}

protected:
    void ProcessDbRet(IProcResult*) override {}
};

// The numbers pin the generator exactly, so a change to its arithmetic shows up at once. A draw
// first advances the seed and then takes its upper bits: seed 0 becomes 2531011, and 2531011 /
// 65536 gives 38.
TEST(ServerCoreRand, KnownSeedSequences) {
    TestCore core(SRCT_WORLD);
    SCurRunnerCoreScope scope(&core, 1);
    core.SetRandSeed(0);
    EXPECT_EQ(SLogicRand(32768), 38u);
    EXPECT_EQ(core.GetRandSeed(), 2531011u);
    // Seed 1 gives the classic sequence of this generator.
    core.SetRandSeed(1);
    const u32 seq[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (u32 v : seq) EXPECT_EQ(SLogicRand(32768), v);
    core.SetRandSeed(1);
    EXPECT_EQ(SLogicRand(10), 1u);    // 41 % 10
    EXPECT_EQ(SLogicRand(100), 67u);  // 18467 % 100
    u32 before = core.GetRandSeed();
    EXPECT_EQ(SLogicRand(0), 0u);  // draws nothing
    EXPECT_EQ(core.GetRandSeed(), before);
    // These bounds must hold for every draw, whatever the seed: a range of 1 leaves only 0, 100
    // percent always hits, and 0 or a negative percentage never does.
    for (i32 i = 0; i < 50; ++i) {
        EXPECT_EQ(SLogicRand(1), 0u);
        EXPECT_EQ(SLogicRandPercent(100), 1);
        EXPECT_EQ(SLogicRandPercent(0), 0);
        EXPECT_EQ(SLogicRandPercent(-5), 0);
        EXPECT_LT(SLogicRand(7, 123u), 7u);
        EXPECT_EQ(SLogicRandPercent(100, 9u), 1);
    }
    // A negative n is taken as unsigned.
    core.SetRandSeed(1);
    // As unsigned, -1 is 4294967295, so the remainder leaves the first value of seed 1, 41, as it
    // is.
    EXPECT_EQ(SLogicRand(-1), 41u);
}

// Each core keeps its own seed, so draws on one runner do not disturb the sequence of another. Two
// draws on a leave b at seed 1, and b's first value is still 41.
TEST(ServerCoreRand, EachCoreAdvancesOnlyItsOwnSeed) {
    TestCore a(SRCT_WORLD), b(SRCT_WORLD);
    a.SetRandSeed(1);
    b.SetRandSeed(1);
    {
        SCurRunnerCoreScope scope(&a, 1);
        SLogicRand(100);
        SLogicRand(100);
    }
    EXPECT_EQ(b.GetRandSeed(), 1u);
    {
        SCurRunnerCoreScope scope(&b, 2);
        EXPECT_EQ(SLogicRand(32768), 41u);
    }
    // Off the runners the process generator is used.
    SSetProcessRandSeed(1);
    EXPECT_EQ(SLogicRand(32768), 41u);
    EXPECT_EQ(SLogicRand(32768), 18467u);
    EXPECT_NE(a.GetRandSeed(), 1u);
}

// The first function returns the value with one bit changed, the second reads a bit of the
// untouched value. For 5, binary 101, clearing bit 0 gives 4 and setting bit 1 gives 7. A bit
// outside 0 to 31 gives 0 from both, not the unchanged value.
TEST(ServerCoreBits, Table) {
    struct Case {
        i32 value, bit, set, changed, get;
    };
    const Case cases[] = {
        {5, 0, 0, 4, 1},
        {5, 1, 1, 7, 0},
        {5, 32, 1, 0, 0},
        {5, -1, 1, 0, 0},
        {static_cast<i32>(0x80000000u), 31, 0, 0, 1},
        {0, 31, 1, static_cast<i32>(0x80000000u), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SGetChgedValBit(c.value, c.bit, c.set), c.changed) << c.value << " bit " << c.bit;
        EXPECT_EQ(SGetValBit(c.value, c.bit), c.get) << c.value << " bit " << c.bit;
    }
}

// Builds a timestamp from local calendar fields, with months counted from 1. The empty braces zero
// the remaining fields, so the time falls on the start of the minute.
i64 Local(i32 y, i32 mo, i32 d, i32 h, i32 mi) {
    _ORV_DATETIME dt{};
    dt.year = y;
    dt.month = mo;
    dt.day = d;
    dt.hour = h;
    dt.minute = mi;
    return SFromDataTime(dt);
}

// Both ends belong to the window. When the start is later than the end, the window runs over
// midnight: 22:00 to 2:00 holds 23:30 and 1:00 but not 12:00. In the last row pair, 15:10 is
// outside 10:05 to 10:30, although its minute alone would fit, because hour and minute count
// together.
TEST(ServerCoreWindows, HourMinuteAcrossMidnight) {
    struct Case {
        i32 h1, m1, h2, m2, hour, minute;
        u32 in;
    };
    const Case cases[] = {
        {10, 0, 12, 0, 10, 0, 1},  {10, 0, 12, 0, 11, 59, 1}, {10, 0, 12, 0, 12, 0, 1},
        {10, 0, 12, 0, 9, 59, 0},  {10, 0, 12, 0, 12, 1, 0},  {10, 0, 12, 0, 15, 0, 0},
        {22, 0, 2, 0, 23, 30, 1},  {22, 0, 2, 0, 1, 0, 1},    {22, 0, 2, 0, 12, 0, 0},
        {22, 0, 2, 0, 22, 0, 1},   {22, 0, 2, 0, 2, 0, 1},    {22, 0, 2, 0, 2, 1, 0},
        {10, 5, 10, 30, 15, 10, 0}, {10, 5, 10, 30, 10, 5, 1},
    };
    for (const Case& c : cases) {
        // The extra 30 seconds show that only whole minutes count: 12:00:30 is still inside a
        // window that ends at 12:00.
        i64 t = Local(2025, 6, 15, c.hour, c.minute) + 30;
        EXPECT_EQ(SChkInHourMinuteRangeAt(t, c.h1, c.m1, c.h2, c.m2), c.in)
            << c.h1 << ":" << c.m1 << "-" << c.h2 << ":" << c.m2 << " at " << c.hour << ":" << c.minute;
    }
}

// The window starts at 0:00 on its first day and ends at 23:59:00 on its last, so one second after
// that is outside. A start later in the year than the end wraps over New Year. This also works
// within one month: 20 March to 10 March leaves out only the days between the 10th and the 20th.
TEST(ServerCoreWindows, MonthDayAcrossTheYearEnd) {
    struct Case {
        i32 mon1, day1, mon2, day2;
        i64 at;
        u32 in;
    };
    const Case cases[] = {
        {12, 20, 1, 10, Local(2024, 12, 25, 12, 0), 1},
        {12, 20, 1, 10, Local(2025, 1, 5, 12, 0), 1},
        {12, 20, 1, 10, Local(2025, 1, 15, 12, 0), 0},
        {12, 20, 1, 10, Local(2025, 1, 10, 23, 59), 1},      // the end instant is inclusive
        {12, 20, 1, 10, Local(2025, 1, 10, 23, 59) + 1, 0},  // and 23:59:00 is the end
        {12, 20, 1, 10, Local(2024, 12, 20, 0, 0), 1},
        {12, 20, 1, 10, Local(2024, 12, 20, 0, 0) - 1, 0},
        {3, 20, 3, 10, Local(2025, 3, 5, 12, 0), 1},  // began on 20 March of the year before
        {3, 20, 3, 10, Local(2025, 3, 15, 12, 0), 0},
        {3, 20, 3, 10, Local(2025, 3, 25, 12, 0), 1},
        {5, 1, 6, 30, Local(2025, 6, 1, 0, 0), 1},
        {5, 1, 6, 30, Local(2025, 7, 1, 0, 0), 0},
        {2, 28, 3, 1, Local(2024, 2, 29, 8, 0), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SChkInMonthDayRangeAt(c.at, c.mon1, c.day1, c.mon2, c.day2), c.in)
            << c.mon1 << "/" << c.day1 << "-" << c.mon2 << "/" << c.day2 << " at " << c.at;
    }
}

// A core with a script state and a task exists, but this thread runs none: the calls find nothing and change
// nothing of that core.
TEST(ServerCoreAccessors, NullOffTheRunners) {
    TestCore core(SRCT_WORLD);
    IScriptEnv* env = SCreateScriptEnv("World2", 1);
    ASSERT_NE(env, nullptr);
    core.SetScriptEnv(env);
    core.SetCompressor(SCreateMiniLzoCompressor());
    // Kept in a variable so that the refresh call below names the same function that was
    // registered.
    const STimeTaskFn task = [](void*) {};
    {
        // Inside this block the thread acts as the core's runner, which plants a script variable
        // and one task. Both are checked at the end to show that the later calls did not touch
        // them.
        SCurRunnerCoreScope scope(&core, 2);
        ASSERT_EQ(SSDo("orv_off = 1"), 1);
        ASSERT_EQ(SRegTimeTask(STTL_100MS, task, nullptr), 1);
    }
    EXPECT_EQ(SGetScriptEnv(), nullptr);
    EXPECT_EQ(SGetLoger(), nullptr);
    EXPECT_EQ(SGetCompressor(), nullptr);
    EXPECT_EQ(SGetEFStatMgr(), nullptr);
    EXPECT_EQ(SGetProcedure(-1), nullptr);
    EXPECT_EQ(SGetLogProcedure(-1), nullptr);
    EXPECT_EQ(GetProcInterface(-1), nullptr);
    EXPECT_EQ(SSDo("orv_off = 2"), 0);
    EXPECT_EQ(SRegTimeTask(STTL_10MS, task, nullptr), 0);
    EXPECT_EQ(SRegTimeTask(STTL_100MS, task, nullptr), 0);
    SRefreshTimeTask(STTL_100MS, task);
    // With no current core the line has nowhere to go, and Print must simply return.
    SSvrScriptLoger printer;
    printer.Print("nowhere");
    EXPECT_EQ(core.GetScheduler().GetTaskCount(STTL_10MS), 0u);
    EXPECT_EQ(core.GetScheduler().GetTaskCount(STTL_100MS), 1u);
    // The script state can be reached only through a current core, so the scope is entered again
    // to read the variable. It must still be 1, not the 2 tried above.
    SCurRunnerCoreScope scope(&core, 2);
    EXPECT_EQ(SSDo("assert(orv_off == 1)"), 1) << "the chunk run off the runner reached the core's state";
}

// The counterpart of the test before: with a scope in place, each free function must return the
// very object the core holds.
TEST(ServerCoreAccessors, ReachTheCallingCore) {
    TestCore core(SRCT_WORLD);
    IScriptEnv* env = SCreateScriptEnv("World2", 1);
    ASSERT_NE(env, nullptr);
    core.SetScriptEnv(env);
    core.SetCompressor(SCreateMiniLzoCompressor());
    SCurRunnerCoreScope scope(&core, 2);
    EXPECT_EQ(SGetScriptEnv(), env);
    EXPECT_EQ(SGetLoger(), &core.GetLoger());
    EXPECT_EQ(SGetEFStatMgr(), &core.GetEFStatMgr());
    EXPECT_NE(SGetCompressor(), nullptr);
    EXPECT_EQ(SGetCompressor(), core.GetCompressor());
    EXPECT_STREQ(core.GetCoreName(), "World2");
    // A game server without connections: every index is null.
    for (i32 i : {-2, -1, 0, 1}) {
        EXPECT_EQ(SGetProcedure(i), nullptr);
        EXPECT_EQ(SGetLogProcedure(i), nullptr);
    }
    EXPECT_EQ(SSDo("orv_core_test = 41 + 1"), 1);
    // A chunk that does not compile and a null chunk both give 0 and leave the core usable, as the
    // task registration after them shows.
    EXPECT_EQ(SSDo("this is not lua"), 0);
    EXPECT_EQ(SSDo(nullptr), 0);
    EXPECT_EQ(SRegTimeTask(STTL_100MS, [](void*) {}, nullptr), 1);
    EXPECT_EQ(core.GetScheduler().GetTaskCount(STTL_100MS), 1u);
}

// The center's name is fixed. A world without a script state builds its name from the current
// runner's id, so id 3 gives World3.
TEST(ServerCoreAccessors, CoreNames) {
    TestCore center(SRCT_CENTER);
    EXPECT_STREQ(center.GetCoreName(), "Center");
    TestCore world(SRCT_WORLD);
    SCurRunnerCoreScope scope(&world, 3);
    EXPECT_STREQ(world.GetCoreName(), "World3");  // before its script state exists
}

// The center writes its own debug lines, script prints among them, into its running log.
TEST(ServerCoreLoger, CenterLinesGoToTheRunningLog) {
    orvtest::TempDir dir;
    std::string path = dir.file("svrrunnig.log");
    TestCore core(SRCT_CENTER);
    SCurRunnerCoreScope scope(&core, 0);
    ASSERT_EQ(core.GetLoger().Init(path.c_str()), 1);
    SSvrScriptLoger printer;
    printer.Print("printed by a script");
    // Init failures name the core.
    EXPECT_EQ(core.InitDBProcs(nullptr, 0), 0);
    core.GetLoger().Unit();
    std::string text = orvtest::ReadFile(path);
    EXPECT_NE(text.find(" -> printed by a script\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" -> Center DB Init failed 0\n"), std::string::npos) << text;
}

// Port 1 is expected to have no database behind it, so the connect itself fails. The core must
// then hold no data connection, and the log line must carry a real error number.
TEST(ServerCoreLoger, UnreachableDatabaseFailsTheInit) {
    orvtest::TempDir dir;
    std::string path = dir.file("svrrunnig.log");
    TestCore core(SRCT_CENTER);
    SCurRunnerCoreScope scope(&core, 0);
    ASSERT_EQ(core.GetLoger().Init(path.c_str()), 1);
    auto* cfg = static_cast<SIniConfigHelper*>(SServerStartupCfgCreator::Instance().Create());
    ASSERT_NE(cfg, nullptr);
    ASSERT_EQ(cfg->ReloadMem("[Db]\r\nHostName=127.0.0.1\r\nUser=u\r\nPwd=p\r\nDBName=d\r\nPort=1\r\n", nullptr), 1u);
    EXPECT_EQ(core.InitDBProcs(cfg, 0), 0);
    cfg->Release();
    EXPECT_EQ(core.GetProcedure(-1), nullptr);
    core.GetLoger().Unit();
    std::string text = orvtest::ReadFile(path);
    size_t at = text.find(" -> Center DB Init failed ");
    ASSERT_NE(at, std::string::npos) << text;
    // The searched text is 26 characters long, so this is the first digit of the error number.
    EXPECT_NE(text.substr(at + 26, 1), "0");  // the client library's error number
}

// Two frames are closed back to back, well within one second, so only the first may be written
// out.
TEST(ServerCoreStat, CenterReportsAtMostOnceASecond) {
    orvtest::TempDir dir;
    std::string path = dir.file("svrrunnig.log");
    TestCore core(SRCT_CENTER);
    SCurRunnerCoreScope scope(&core, 0);
    ASSERT_EQ(core.GetLoger().Init(path.c_str()), 1);
    SChgGlobalEFStatMod(1);
    // Times are given in microseconds: 1500 appears in the report as 1.500000ms.
    core.GetEFStatMgr().Contribute(2, 1500);
    core.EffecientStatistic();  // closes the frame, reports at once
    core.GetEFStatMgr().Contribute(2, 3000);
    core.EffecientStatistic();  // within the second: frame closed, no report
    // The statistics mode is shared by the whole process, so it is switched off again to keep it
    // from reaching later tests.
    SChgGlobalEFStatMod(0);
    core.GetLoger().Unit();
    std::string text = orvtest::ReadFile(path);
    EXPECT_NE(text.find(" -> Center  EffecientStat:\nBeginEFState:"), std::string::npos) << text;
    EXPECT_NE(text.find("Staticstic Item:world_process_db_ret ----------------- \nTotalPerframe:1.500000ms \n"),
              std::string::npos)
        << text;
    // The second search starts one character after the first hit, so it can only find another
    // report.
    EXPECT_EQ(text.find("BeginEFState", text.find("BeginEFState") + 1), std::string::npos) << text;
    // The second frame waits in the worst-frame table for the next report.
    EXPECT_EQ(core.GetEFStatMgr().GetWorst(2).total, 3000);
}

}  // namespace
