// A full start of the server binary on the shared test database: limits, the console loop and the shut-down.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/server/server_process.h"
#include "tests/support/db_support.h"

namespace orvtest {
namespace {

std::string LimitsLine(pid_t pid, const std::string& name) {
    for (const auto& l : Lines(ReadFile("/proc/" + std::to_string(pid) + "/limits")))
        if (l.rfind(name, 0) == 0) return l;
    return "";
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ServerRun, ConsoleRunUntilQuit) {
    DbConfig db;
    std::string why;
    ASSERT_TRUE(SharedDb(db, &why)) << why;
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.file("svrstartup.ini"),
                          StartupIni(db.port, db.user, db.password, db.dataDb, 1000, 500, 2)));
    ASSERT_TRUE(WriteFile(dir.file("paklist.txt"), PakList()));
    ASSERT_TRUE(WriteSettings(dir));
    ASSERT_TRUE(WriteScripts(dir, LogWorldStates()));
    ServerProcess p;
    ASSERT_TRUE(p.Start(dir.path(), {}));
    ASSERT_TRUE(WaitUntil([&] { return p.Stdout().find("Server Start ready ...") != std::string::npos; }, 30000))
        << p.Log();

    // 2 x (MaxCon + MaxQueue) open files, unlimited core dumps, both soft and hard.
    EXPECT_EQ(LimitsLine(p.Pid(), "Max open files").substr(26, 40),
              std::string("3000                 3000                 ").substr(0, 40));
    std::string core = LimitsLine(p.Pid(), "Max core file size");
    EXPECT_NE(core.find("unlimited            unlimited"), std::string::npos) << core;

    p.Write("x\n\n");
    EXPECT_FALSE(p.WaitExit(300));
    p.Write("Quit\n");
    int status = -1;
    ASSERT_TRUE(p.WaitExit(30000, &status));
    EXPECT_EQ(status, 0);
    std::string out = p.Stdout();
    EXPECT_EQ(Count(out, "Server Start ready ..."), 1u) << out;
    EXPECT_EQ(Count(out, "Server shutdowning ..."), 1u) << out;
    std::string log = p.Log();
    std::string bad;
    EXPECT_TRUE(AllStamped(log, &bad)) << bad;
    auto lines = Lines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(23), "Shutdown.ready");
    EXPECT_EQ(log.find("failed."), std::string::npos) << log;

    // Each world reported itself started before the ready line and stopped during the shut-down.
    std::string running = p.RunningLog();
    for (const char* notice : {"World 1 state 1", "World 2 state 1", "World 1 state 2", "World 2 state 2"}) {
        EXPECT_EQ(Count(running, notice), 1u) << notice << "\n" << running;
    }
    EXPECT_LT(running.find("World 2 state 1"), running.find("World 1 state 2")) << running;
}

TEST(ServerRun, AWorldThatFailsItsStartEndsTheStartInsteadOfWaiting) {
    DbConfig db;
    std::string why;
    ASSERT_TRUE(SharedDb(db, &why)) << why;
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.file("svrstartup.ini"),
                          StartupIni(db.port, db.user, db.password, db.dataDb, 100, 50, 2)));
    ASSERT_TRUE(WriteFile(dir.file("paklist.txt"), PakList()));
    ASSERT_TRUE(WriteSettings(dir));
    ASSERT_TRUE(WriteScripts(dir, LogWorldStates()));
    // Without its bootstrap script no world can start.
    ASSERT_EQ(std::remove(dir.file("scripts/utility/world.lua").c_str()), 0);
    ServerProcess p;
    ASSERT_TRUE(p.Start(dir.path(), {}));
    ASSERT_TRUE(WaitUntil([&] { return p.Stdout().find("Server shutdowning ...") != std::string::npos; }, 30000))
        << p.Log();
    p.Write("q\n");
    int status = -1;
    ASSERT_TRUE(p.WaitExit(30000, &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(p.Stdout().find("Server Start ready ..."), std::string::npos) << p.Stdout();
    std::string log = p.Log();
    EXPECT_NE(log.find(" -> World1 Script ExportLib failed"), std::string::npos) << log;
    // Whichever world the center finds gone first ends the wait.
    EXPECT_TRUE(log.find(" -> World1 ended before it started") != std::string::npos ||
                log.find(" -> World2 ended before it started") != std::string::npos)
        << log;
    EXPECT_EQ(Lines(log).back().substr(23), "Shutdown.ready");
    EXPECT_EQ(p.RunningLog().find(" state "), std::string::npos) << p.RunningLog();
}

TEST(ServerRun, PlayerLimitBelowOneFailsTheProcessData) {
    DbConfig db;
    std::string why;
    ASSERT_TRUE(SharedDb(db, &why)) << why;
    TempDir dir;
    // MaxQueue keeps the open-file limit positive so that the start reaches the process data.
    ASSERT_TRUE(WriteFile(dir.file("svrstartup.ini"),
                          StartupIni(db.port, db.user, db.password, db.dataDb, 0, 100, 1)));
    ASSERT_TRUE(WriteFile(dir.file("paklist.txt"), PakList()));
    ASSERT_TRUE(WriteSettings(dir));
    ServerProcess p;
    ASSERT_TRUE(p.Start(dir.path(), {}));
    ASSERT_TRUE(p.WaitExit(30000));
    auto lines = Lines(p.Log());
    // The message carries its own line feed, which leaves an empty line after it.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3].substr(23), "InitGlobalData.Init failed");
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back().substr(23), "Shutdown.ready");
}

}  // namespace
}  // namespace orvtest

namespace orvtest {
namespace {

TEST(ServerRun, MissingSettingsTableFailsTheConfigurationStep) {
    DbConfig db;
    std::string why;
    ASSERT_TRUE(SharedDb(db, &why)) << why;
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.file("svrstartup.ini"), StartupIni(db.port, db.user, db.password, db.dataDb)));
    ASSERT_TRUE(WriteFile(dir.file("paklist.txt"), PakList()));
    ServerProcess p;
    ASSERT_TRUE(p.Start(dir.path(), {}));
    ASSERT_TRUE(p.WaitExit(30000));
    std::string log = p.Log();
    EXPECT_NE(log.find(" -> StringRes Cfg Load Failed\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" -> Logic config load failed.\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" -> GlobalCfg.Init failed\n"), std::string::npos) << log;
    EXPECT_EQ(Lines(log).back().substr(23), "Shutdown.ready");
}

}  // namespace
}  // namespace orvtest
