// The server binary's start-up failures and its choice between daemon and console, without a database.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/server/server_process.h"

namespace orvtest {
namespace {

// A run folder whose data database cannot be reached: nothing listens on its port.
void WriteUnreachableRun(const TempDir& dir) {
    ASSERT_TRUE(WriteFile(dir.file("svrstartup.ini"), StartupIni(FreeLoopbackPort(), "orv", "x", "orv_data")));
    ASSERT_TRUE(WriteFile(dir.file("paklist.txt"), PakList()));
}

std::string LastLine(const std::string& text) {
    auto lines = Lines(text);
    return lines.empty() ? "" : lines.back();
}

struct FailCase {
    const char* name;
    bool ini, paklist;
    std::vector<std::string> expected;  // in order, each a whole message after the stamp
};

TEST(ServerStartup, FailedStepsAreLoggedAndTheShutDownRuns) {
    // Without rings for the folder the start says so plainly, as no failure.
    const std::string noBridge = "No bridge: running without a management bridge";
    const FailCase cases[] = {
        {"unreachable database", true, true, {noBridge, "InitDB.Init failed", "Shutdown.ready"}},
        {"no package list", true, false, {noBridge, "Pakage manager init failed.", "SvrPreInit failed", "Shutdown.ready"}},
        {"no start-up file", false, true, {noBridge, "./svrstartup.ini cannot be read", "Svr Startup cfg failed.",
                                           "SvrPreInit failed", "Shutdown.ready"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.ini) {
            ASSERT_TRUE(WriteFile(dir.file("svrstartup.ini"),
                                  StartupIni(FreeLoopbackPort(), "orv", "x", "orv_data")));
        }
        if (c.paklist) {
            ASSERT_TRUE(WriteFile(dir.file("paklist.txt"), PakList()));
        }
        ServerProcess p;
        ASSERT_TRUE(p.Start(dir.path(), {}));
        int status = -1;
        ASSERT_TRUE(p.WaitExit(kReadyLineMs, &status));
        EXPECT_EQ(status, 1);
        // On the console the same lines reach standard error, without their stamps.
        std::string err = p.Stderr();
        for (const auto& e : c.expected) EXPECT_NE(err.find(e + "\n"), std::string::npos) << e << "\n" << err;
        std::string log = p.Log();
        std::string bad;
        EXPECT_TRUE(AllStamped(log, &bad)) << bad;
        auto lines = Lines(log);
        ASSERT_EQ(lines.size(), c.expected.size()) << log;
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(23), c.expected[i]);
    }
}

TEST(ServerStartup, FirstArgumentBeginningWithDashDMakesADaemon) {
    struct {
        std::vector<std::string> args;
        bool daemon;
    } cases[] = {
        {{"-dxyz"}, true}, {{"-d"}, true}, {{"d"}, false}, {{"-x"}, false}, {{}, false}, {{"x", "-d"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        TempDir dir;
        WriteUnreachableRun(dir);
        ServerProcess p;
        // With no mask of its own the log is created 0666; a daemon sets its mask to 027.
        ASSERT_TRUE(p.Start(dir.path(), c.args, 0));
        int status = -1;
        ASSERT_TRUE(p.WaitExit(kReadyLineMs, &status));
        // A daemon's parent returns at once, with success; its child finishes the (failed) start on its own,
        // with no console to write to.
        EXPECT_EQ(status, c.daemon ? 0 : 1);
        ASSERT_TRUE(WaitUntil([&] { return LastLine(p.Log()).find("Shutdown.ready") != std::string::npos; },
                              kReadyLineMs))
            << p.Log();
        EXPECT_EQ(p.Stderr().find("InitDB.Init failed") != std::string::npos, !c.daemon) << p.Stderr();
        struct stat st {};
        ASSERT_EQ(stat(dir.file("svrstartup.log").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.daemon ? 0640u : 0666u);
    }
}

}  // namespace
}  // namespace orvtest
