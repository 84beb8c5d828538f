// A full start of the server binary on the shared test database: limits, the console loop and the shut-down.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/server/server_process.h"
#include "tests/support/db_support.h"

namespace orvtest {
namespace {

// Returns the first row of the process's limits table in /proc that begins with name, or an empty
// string when none does. The process must still be running or unreaped, since its /proc folder
// goes with it. rfind from position 0 can match only at the start of the row, which makes it a
// prefix test.
std::string LimitsLine(pid_t pid, const std::string& name) {
    for (const auto& l : Lines(ReadFile("/proc/" + std::to_string(pid) + "/limits")))
        if (l.rfind(name, 0) == 0) return l;
    return "";
}

// Moves on by one character after each hit, so overlapping matches count too: "aa" is found twice
// in "aaa". The tests use it where a message must appear exactly once, which a plain find cannot
// show.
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
    // MaxCon 1000 and MaxQueue 500 give the 2 x 1500 = 3000 open files expected below. The two
    // worlds let the test check the order of starts and stops across worlds.
    ASSERT_TRUE(WriteFile(dir.file("svrstartup.ini"),
                          StartupIni(db.port, db.user, db.password, db.dataDb, 1000, 500, 2)));
    ASSERT_TRUE(WriteFile(dir.file("paklist.txt"), PakList()));
    ASSERT_TRUE(WriteSettings(dir));
    // The wrapper from LogWorldStates puts the "World n state s" lines into the running log;
    // without it the notice checks at the end would find nothing.
    ASSERT_TRUE(WriteScripts(dir, LogWorldStates()));
    // Declared after the folder, so it is destroyed first: a test that stops early kills and reaps
    // the server before the folder's destructor runs.
    ServerProcess p;
    ASSERT_TRUE(p.Start(dir.path(), {}));
    ASSERT_TRUE(p.WaitReady())
        << p.Log();

    // 2 x (MaxCon + MaxQueue) open files, unlimited core dumps, both soft and hard.
    EXPECT_EQ(LimitsLine(p.Pid(), "Max open files").substr(26, 40),
              std::string("3000                 3000                 ").substr(0, 40));
    std::string core = LimitsLine(p.Pid(), "Max core file size");
    // The soft and the hard column are each padded to 20 characters and followed by a space, so
    // the 9 letters of "unlimited" leave 12 spaces before the second value. One match therefore
    // covers both limits.
    EXPECT_NE(core.find("unlimited            unlimited"), std::string::npos) << core;

    // An unknown word and an empty line must both leave the server running. WaitExit has to time
    // out here, after about 300 ms of polling.
    p.Write("x\n\n");
    EXPECT_FALSE(p.WaitExit(300));
    p.Write("Quit\n");
    int status = -1;
    // The output and the logs are read only after the exit, when the process can add nothing more
    // to them.
    ASSERT_TRUE(p.WaitExit(30000, &status));
    EXPECT_EQ(status, 0);
    std::string out = p.Stdout();
    EXPECT_EQ(Count(out, "Server Start ready ..."), 1u) << out;
    EXPECT_EQ(Count(out, "Server shutdowning ..."), 1u) << out;
    std::string log = p.Log();
    std::string bad;
    EXPECT_TRUE(AllStamped(log, &bad)) << bad;
    auto lines = Lines(log);
    // Guards the back() below, which is undefined on an empty vector.
    ASSERT_FALSE(lines.empty());
    // The stamp is 19 characters ("YYYY-MM-DD HH:MM:SS") and " -> " another 4, so the message
    // begins at 23. Every substr(23) on a log line in these tests rests on this.
    EXPECT_EQ(lines.back().substr(23), "Shutdown.ready");
    EXPECT_EQ(log.find("failed."), std::string::npos) << log;

    // Each world reported itself started before the ready line and stopped during the shut-down.
    std::string running = p.RunningLog();
    // State 1 is the notice of a started world, state 2 that of a stopped one.
    for (const char* notice : {"World 1 state 1", "World 2 state 1", "World 1 state 2", "World 2 state 2"}) {
        EXPECT_EQ(Count(running, notice), 1u) << notice << "\n" << running;
    }
    // The second world must be up before the first one stops. A missing start notice yields npos,
    // which is less than nothing and fails; a missing stop notice would pass here but is caught by
    // the counts above.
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
    // The failed start ends the process without a quit line.
    int status = -1;
    // Nothing is written to the server, and p keeps the write end of its input pipe open, so
    // neither a quit line nor an end of input can be what ends it.
    ASSERT_TRUE(p.WaitExit(30000, &status)) << p.Log();
    // 1 is the server's own exit status; a signal would show as 128 or more, and a binary that
    // could not be run as 127.
    EXPECT_EQ(status, 1);
    EXPECT_NE(p.Stdout().find("Server shutdowning ..."), std::string::npos) << p.Stdout();
    EXPECT_EQ(p.Stdout().find("Server Start ready ..."), std::string::npos) << p.Stdout();
    EXPECT_NE(p.Stderr().find("World1 Script ExportLib failed\n"), std::string::npos) << p.Stderr();
    std::string log = p.Log();
    EXPECT_NE(log.find(" -> World1 Script ExportLib failed"), std::string::npos) << log;
    // Whichever world the center finds gone first ends the wait.
    EXPECT_TRUE(log.find(" -> World1 ended before it started") != std::string::npos ||
                log.find(" -> World2 ended before it started") != std::string::npos)
        << log;
    EXPECT_EQ(Lines(log).back().substr(23), "Shutdown.ready");
    // No world may have reported any state, neither started nor stopped: the wrapper's lines all
    // contain " state ".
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
    // No scripts are written for this run, as it is expected to end at the process data.
    ASSERT_TRUE(WriteSettings(dir));
    ServerProcess p;
    ASSERT_TRUE(p.Start(dir.path(), {}));
    ASSERT_TRUE(p.WaitExit(30000));
    auto lines = Lines(p.Log());
    // The message carries its own line feed, which leaves an empty line after it.
    ASSERT_GE(lines.size(), 3u);
    // The log ends with "...Init failed", an empty line and "Shutdown.ready", which Lines returns
    // as the last three entries; the final line feed adds no fourth. The empty entry has no stamp,
    // so AllStamped would refuse this log.
    EXPECT_EQ(lines[lines.size() - 3].substr(23), "InitGlobalData.Init failed");
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back().substr(23), "Shutdown.ready");
}

// The charge without billing is a test server's tool: scripts, the bridge and the worlds find the method only
// when the start-up file sets TestCharge to exactly 1.
TEST(ServerRun, TestChargeIsBoundOnlyWhenTheStartUpFileSetsItToOne) {
    DbConfig db;
    std::string why;
    ASSERT_TRUE(SharedDb(db, &why)) << why;
    // The value 2 separates "exactly 1" from "not zero": a check for any non-zero value would bind
    // the method in both cases.
    const struct {
        int value;
        const char* seen;
    } cases[] = {{1, "TestCharge bound true"}, {2, "TestCharge bound false"}};
    for (const auto& c : cases) {
        TempDir dir;
        std::string ini = StartupIni(db.port, db.user, db.password, db.dataDb);
        const std::string at = "WorldNum=1\r\n";
        // The search text ends in CR LF because StartupIni has already converted its lines, and
        // WorldNum=1 is that function's default. The new key lands right after it, still inside
        // [Basesetting].
        ini.insert(ini.find(at) + at.size(), "TestCharge=" + std::to_string(c.value) + "\r\n");
        ASSERT_TRUE(WriteFile(dir.file("svrstartup.ini"), ini));
        ASSERT_TRUE(WriteFile(dir.file("paklist.txt"), PakList()));
        ASSERT_TRUE(WriteSettings(dir));
        // Asked once the world has started, after the center's modules set themselves up.
        ASSERT_TRUE(WriteScripts(dir, "local noti = SNotiWorldState\n"
                                      "SNotiWorldState = function(w, s)\n"
                                      "  if s == 1 then print('TestCharge bound ' .. tostring(CPlayerMgr.TestCharge ~= nil)) end\n"
                                      "  noti(w, s) end\n"));
        ServerProcess p;
        ASSERT_TRUE(p.Start(dir.path(), {}));
        ASSERT_TRUE(p.WaitReady())
            << p.Log();
        p.Write("q\n");
        ASSERT_TRUE(p.WaitExit(30000));
        const std::string running = p.RunningLog();
        EXPECT_NE(running.find(c.seen), std::string::npos) << c.value << "\n" << running;
        // One world starts once, so the script must have printed exactly one answer; together with
        // the line above this rules out the other answer as well.
        EXPECT_EQ(Count(running, "TestCharge bound"), 1u) << running;
    }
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
    // The folder has no settings at all, so the string table is the first thing reported missing.
    ServerProcess p;
    ASSERT_TRUE(p.Start(dir.path(), {}));
    ASSERT_TRUE(p.WaitExit(30000));
    std::string log = p.Log();
    // The three messages go from the inner step to the outer one: the table, the logic
    // configuration, then the global configuration. With " -> " in front and the line feed behind,
    // each must be the whole message of its log line.
    EXPECT_NE(log.find(" -> StringRes Cfg Load Failed\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" -> Logic config load failed.\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" -> GlobalCfg.Init failed\n"), std::string::npos) << log;
    EXPECT_EQ(Lines(log).back().substr(23), "Shutdown.ready");

    // Every table of the lists is needed: the sample settings without one file stop at that table.
    TempDir second;
    ASSERT_TRUE(WriteFile(second.file("svrstartup.ini"), StartupIni(db.port, db.user, db.password, db.dataDb)));
    ASSERT_TRUE(WriteFile(second.file("paklist.txt"), PakList()));
    ASSERT_TRUE(WriteSettings(second));
    // Asserting the removal proves that the sample settings did contain the table; otherwise the
    // run would fail for a reason the test did not set up.
    ASSERT_EQ(std::remove(second.file("settings/npc/ride.txt").c_str()), 0);
    ServerProcess q;
    ASSERT_TRUE(q.Start(second.path(), {}));
    ASSERT_TRUE(q.WaitExit(30000));
    log = q.Log();
    EXPECT_NE(log.find(" -> ride Cfg Load Failed\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" -> GlobalCfg.Init failed\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace orvtest

namespace orvtest {
namespace {

// A run folder that starts on the shared database; worldScript replaces the world's bootstrap when not empty.
void WriteGoodRun(const TempDir& dir, const DbConfig& db, int worlds = 1, const std::string& worldScript = "") {
    // A failed ASSERT in a helper leaves only the helper: the failure is recorded, but the calling
    // test goes on with its next line.
    ASSERT_TRUE(WriteFile(dir.file("svrstartup.ini"),
                          StartupIni(db.port, db.user, db.password, db.dataDb, 16, 8, worlds)));
    ASSERT_TRUE(WriteFile(dir.file("paklist.txt"), PakList()));
    ASSERT_TRUE(WriteSettings(dir));
    ASSERT_TRUE(WriteScripts(dir, LogWorldStates()));
    if (!worldScript.empty()) {
        // Has to follow WriteScripts, which writes its own world.lua and would overwrite this one.
        ASSERT_TRUE(WriteFile(dir.file("scripts/utility/world.lua"), worldScript));
    }
}

// The start-up file with the log database's port moved to one nothing listens on.
std::string WithRefusingLogDb(std::string ini) {
    // The [Net] and [Db] sections have a "Port=" line too, and both come earlier. Searching from
    // the [LogDb] header skips them, so the main database stays reachable and only the log
    // database refuses.
    size_t sec = ini.find("[LogDb]");
    size_t at = ini.find("Port=", sec);
    size_t end = ini.find("\r\n", at);
    // Replaces from "Port=" up to, but not including, the CR, so the line keeps its CR LF end
    // whatever the length of the new number.
    return ini.replace(at, end - at, "Port=" + std::to_string(FreeLoopbackPort()));
}

TEST(ServerRun, AStartThatCannotFinishEndsWithItsReasonOnStandardError) {
    DbConfig db;
    std::string why;
    ASSERT_TRUE(SharedDb(db, &why)) << why;
    // Each case takes a folder that would start, breaks one thing in it, and names the text that
    // must then appear both on standard error and in the start-up log.
    struct {
        const char* name;
        std::function<void(const TempDir&)> breakIt;
        const char* reason;
    } cases[] = {
        {"no scripts folder", [](const TempDir& d) { ASSERT_EQ(system(("rm -rf '" + d.file("scripts") + "'").c_str()), 0); },
         "Center Script ExportLib failed"},
        {"log database refuses",
         [&](const TempDir& d) {
             ASSERT_TRUE(WriteFile(d.file("svrstartup.ini"),
                                   WithRefusingLogDb(StartupIni(db.port, db.user, db.password, db.dataDb))));
         },
         "Center LogDB Init failed"},
        {"more worlds than the machine holds",
         [&](const TempDir& d) {
             ASSERT_TRUE(WriteFile(d.file("svrstartup.ini"),
                                   StartupIni(db.port, db.user, db.password, db.dataDb, 16, 8, 100000)));
         },
         "WorldNum 100000 is more than this machine can run"},
        {"a start-up file with LF line ends",
         [&](const TempDir& d) {
             std::string ini = StartupIni(db.port, db.user, db.password, db.dataDb);
             // Each pass shortens one CR LF to LF and searches again from the start; the loop ends
             // when no pair is left, so the file has no CR LF at all.
             for (size_t at; (at = ini.find("\r\n")) != std::string::npos;) ini.replace(at, 2, "\n");
             ASSERT_TRUE(WriteFile(d.file("svrstartup.ini"), ini));
         },
         "./svrstartup.ini does not parse: line 1 ends without CR: the file has LF line ends\n"},
        // CR LF ends are the file's own: a broken line of such a file is named without the LF cause.
        {"a start-up file with CR LF line ends and a broken line",
         [&](const TempDir& d) {
             ASSERT_TRUE(WriteFile(d.file("svrstartup.ini"),
                                   "; run\r\n[Broken\r\n" + StartupIni(db.port, db.user, db.password, db.dataDb)));
         },
         "./svrstartup.ini does not parse: line 2\n"},
        {"a settings table missing",
         [](const TempDir& d) { ASSERT_EQ(std::remove(d.file("settings/npc/ride.txt").c_str()), 0); },
         "ride Cfg Load Failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteGoodRun(dir, db);
        // Runs after WriteGoodRun, since several cases overwrite or delete what that has just
        // written.
        c.breakIt(dir);
        ServerProcess p;
        ASSERT_TRUE(p.Start(dir.path(), {}));
        int status = -1;
        ASSERT_TRUE(p.WaitExit(60000, &status)) << p.Log();
        EXPECT_EQ(status, 1);
        EXPECT_NE(p.Stderr().find(c.reason), std::string::npos) << p.Stderr();
        // A failed start repeats its closing line on standard error, whereas a run stopped by a
        // signal after a good start must leave standard error empty (see
        // StopSignalsRunTheOrderedShutDown).
        EXPECT_NE(p.Stderr().find("Shutdown.ready\n"), std::string::npos) << p.Stderr();
        EXPECT_EQ(p.Stdout().find("Server Start ready ..."), std::string::npos) << p.Stdout();
        EXPECT_NE(p.Log().find(c.reason), std::string::npos) << p.Log();
        EXPECT_EQ(Lines(p.Log()).back().substr(23), "Shutdown.ready");
    }
}

TEST(ServerRun, AClientPortInUseFailsTheStartWithTheAddressAndTheReason) {
    DbConfig db;
    std::string why;
    ASSERT_TRUE(SharedDb(db, &why)) << why;
    // Another listener holds the port on every address.
    int holder = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    // The port stays 0 from the initialiser, so bind lets the system choose a free one;
    // getsockname below reads back which it was, in network byte order.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const unsigned port = ntohs(addr.sin_port);
    TempDir dir;
    WriteGoodRun(dir, db);
    // Replaces the start-up file of WriteGoodRun, whose gate port is 0, with one that names the
    // port held above.
    ASSERT_TRUE(WriteFile(dir.file("svrstartup.ini"),
                          StartupIni(db.port, db.user, db.password, db.dataDb, 16, 8, 1, static_cast<int>(port))));
    ServerProcess p;
    ASSERT_TRUE(p.Start(dir.path(), {}));
    int status = -1;
    ASSERT_TRUE(p.WaitExit(60000, &status)) << p.Log();
    // Held until the server has ended; released earlier, the port could be free by the time the
    // server tries to listen on it.
    close(holder);
    EXPECT_EQ(status, 1);
    const std::string line = "Net Open Gate failed: cannot listen on 0.0.0.0:" + std::to_string(port) +
                             " (every address): Address already in use\n";
    EXPECT_NE(p.Stderr().find(line), std::string::npos) << p.Stderr();
    EXPECT_NE(p.Stderr().find("LoginMgr Open Gate failed\n"), std::string::npos) << p.Stderr();
    EXPECT_NE(p.Log().find(line), std::string::npos) << p.Log();
    EXPECT_NE(p.RunningLog().find(line), std::string::npos) << p.RunningLog();
    // The ready line comes only after every step of the start succeeded.
    EXPECT_EQ(p.Stdout().find("Server Start ready ..."), std::string::npos) << p.Stdout();
    EXPECT_EQ(Lines(p.Log()).back().substr(23), "Shutdown.ready");
}

TEST(ServerRun, StopSignalsRunTheOrderedShutDown) {
    DbConfig db;
    std::string why;
    ASSERT_TRUE(SharedDb(db, &why)) << why;
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        WriteGoodRun(dir, db, 2);
        ServerProcess p;
        ASSERT_TRUE(p.Start(dir.path(), {}));
        ASSERT_TRUE(p.WaitReady())
            << p.Log();
        p.Signal(sig);
        int status = -1;
        ASSERT_TRUE(p.WaitExit(30000, &status));
        // 0 shows that the server handled the signal and left by itself. A signal that simply
        // killed it would give 128 + 15 = 143 for SIGTERM or 128 + 2 = 130 for SIGINT.
        EXPECT_EQ(status, 0);
        EXPECT_NE(p.Stdout().find("Server shutdowning ..."), std::string::npos) << p.Stdout();
        EXPECT_EQ(Lines(p.Log()).back().substr(23), "Shutdown.ready");
        std::string running = p.RunningLog();
        for (const char* notice : {"World 1 state 2", "World 2 state 2"}) {
            EXPECT_NE(running.find(notice), std::string::npos) << notice << "\n" << running;
        }
        EXPECT_EQ(p.Stderr(), "");
    }
}

TEST(ServerRun, ASecondStopSignalDuringTheShutDownEndsTheProcessAtOnce) {
    DbConfig db;
    std::string why;
    ASSERT_TRUE(SharedDb(db, &why)) << why;
    TempDir dir;
    // The world spends far longer in its preparation than the test waits.
    WriteGoodRun(dir, db, 1, "SWorldPrepareShutdown = function() for i = 1, 4e9 do end end\n");
    ServerProcess p;
    ASSERT_TRUE(p.Start(dir.path(), {}));
    ASSERT_TRUE(p.WaitReady())
        << p.Log();
    p.Signal(SIGTERM);
    // The second signal must arrive while the shut-down is under way. Sent straight after the
    // first, it could merge with it, as a pending standard signal is not queued twice.
    ASSERT_TRUE(WaitUntil([&] { return p.Stdout().find("Server shutdowning ...") != std::string::npos; }, 30000));
    // Shows that the world's long loop is really holding up the shut-down, so that the exit below
    // is the work of the second signal.
    EXPECT_FALSE(p.WaitExit(200));
    p.Signal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(p.WaitExit(10000, &status));
    // 128 + 15 = 143. An ordered shut-down would have given 0.
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_EQ(p.Log().find("Shutdown.ready"), std::string::npos) << p.Log();
}

}  // namespace
}  // namespace orvtest

namespace orvtest {
namespace {

// The server process whose working folder is folder (a daemon's child has no other trace of its pid).
pid_t ServerIn(const std::string& folder) {
    char want[4096];
    // The cwd links in /proc hold resolved paths, so a folder reached through a symbolic link
    // would never match without this.
    if (!realpath(folder.c_str(), want)) return -1;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            // atoi gives 0 for entries that are not processes, such as "self" or "meminfo", and
            // the next line skips them.
            pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
            if (pid <= 0) continue;
            char cwd[4096];
            std::string link = "/proc/" + std::string(e->d_name) + "/cwd";
            // readlink adds no terminating zero, so one byte is kept free for it. It fails for a
            // process that has just ended or that this user may not inspect, and such entries are
            // passed over.
            ssize_t n = readlink(link.c_str(), cwd, sizeof cwd - 1);
            if (n <= 0) continue;
            cwd[n] = 0;
            // The name check leaves out other programs working in the same folder. The kernel ends
            // the comm text with a line feed, hence the one in the comparison.
            if (std::string(cwd) == want && ReadFile("/proc/" + std::string(e->d_name) + "/comm") == "gamesvr\n") {
                closedir(d);
                return pid;
            }
        }
        closedir(d);
    }
    return -1;
}

TEST(ServerRun, ADaemonStopsInOrderOnSigterm) {
    DbConfig db;
    std::string why;
    ASSERT_TRUE(SharedDb(db, &why)) << why;
    TempDir dir;
    WriteGoodRun(dir, db, 1);
    ServerProcess p;
    ASSERT_TRUE(p.Start(dir.path(), {"-d"}));
    ASSERT_TRUE(p.WaitExit(kReadyLineMs));  // the parent
    // The daemon is not a child of the test, so WaitExit cannot follow it; its running log tells
    // when the world is up, and only then is its pid looked up.
    ASSERT_TRUE(WaitUntil([&] { return p.RunningLog().find("World 1 state 1") != std::string::npos; }, kReadyLineMs))
        << p.Log();
    pid_t daemon = ServerIn(dir.path());
    // Must stop the test when no server was found: kill with pid -1 would signal every process
    // this user may signal.
    ASSERT_GT(daemon, 0);
    kill(daemon, SIGTERM);
    // Signal 0 delivers nothing and only asks whether the pid exists, so the call starts to fail
    // once the daemon has ended and been reaped.
    EXPECT_TRUE(WaitUntil([&] { return kill(daemon, 0) != 0; }, 30000));
    EXPECT_EQ(Lines(p.Log()).back().substr(23), "Shutdown.ready");
    EXPECT_NE(p.RunningLog().find("World 1 state 2"), std::string::npos) << p.RunningLog();
}

}  // namespace
}  // namespace orvtest
