/*
 * Runs a main function through SMakeService in the console and as a daemon, then checks the calls
 * that install signal handlers. In the console case main runs in the test's own process and leaves
 * its argument in a global. The daemon is a separate process, so its findings come back through a
 * file whose path is set before the fork and inherited.
 */
#include "platform/service.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/thread.h"
#include "platform/time.h"
#include "tests/support/test_support.h"

namespace {

// Main receives 0 or 1, so a -5 that is still here shows that it was not called.
i32 g_calledWith = -5;
std::string g_report;

i32 RecordMain(i32 isDaemon) {
    g_calledWith = isDaemon;
    return 7;
}

bool IsDevNull(i32 fd) {
    // Comparing device numbers recognises the null device behind a descriptor whatever path opened
    // it; st_rdev has a meaning for device files, hence the character-device test.
    struct stat a, b;
    return fstat(fd, &a) == 0 && stat("/dev/null", &b) == 0 && a.st_rdev == b.st_rdev && S_ISCHR(a.st_mode);
}

// Runs in the daemon: writes what it sees, as "key=value" lines, then renames the file into place so the test
// never reads it half-written.
i32 DaemonMain(i32 isDaemon) {
    // umask returns the mask it replaces, so this is the way to read the one the daemon was
    // started with.
    const mode_t mask = umask(027);
    i32 open3to19 = 0;
    for (i32 fd = 3; fd < 20; ++fd)
        if (fcntl(fd, F_GETFD) != -1) ++open3to19;
    char text[512];
    snprintf(text, sizeof(text), "daemon=%d\nnull012=%d%d%d\nleader=%d\numask=%03o\nopen3to19=%d\n", isDaemon,
             IsDevNull(0), IsDevNull(1), IsDevNull(2), getsid(0) == getpid(), static_cast<unsigned>(mask),
             open3to19);
    std::string tmp = g_report + ".part";
    orvtest::WriteFile(tmp, text);
    rename(tmp.c_str(), g_report.c_str());
    return 0;
}

void Ignore(i32) {}
void Other(i32) {}

}  // namespace

TEST(ServiceMode, ConsoleRunsMainInPlace) {
    char prog[] = "gamesvr", other[] = "-x", d[] = "-d";
    char* oneArg[] = {prog, nullptr};
    char* notD[] = {prog, other, nullptr};
    // RecordMain returns 7 and the call still gives 0, so main's result is not passed on.
    EXPECT_EQ(SMakeService(RecordMain, 1, oneArg, 0), 0);
    EXPECT_EQ(g_calledWith, 0);
    g_calledWith = -5;
    EXPECT_EQ(SMakeService(RecordMain, 2, notD, 0), 0);
    EXPECT_EQ(g_calledWith, 0);
    char* withD[] = {prog, d, nullptr};
    g_calledWith = -5;
    EXPECT_EQ(SMakeService(nullptr, 2, withD, 0), 0);
    EXPECT_EQ(g_calledWith, -5);
}

TEST(ServiceMode, DaemonWithLongerDashDArgument) {
    orvtest::TempDir dir;
    g_report = dir.file("report.txt");
    // Something open above 2 that the daemon must not inherit.
    i32 held = open(dir.path().c_str(), O_RDONLY);
    ASSERT_GE(held, 3);
    // Going into daemon mode ends the calling process, so a forked helper makes the call and the
    // test runner survives.
    pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        char prog[] = "gamesvr", arg[] = "-dxyz";
        char* argv[] = {prog, arg, nullptr};
        // Only the daemon comes back here; its parent has already exited with 0.
        i32 r = SMakeService(DaemonMain, 2, argv, 0);
        // _exit leaves without running destructors or exit handlers, which the child holds as
        // copies of the test's own.
        _exit(r == 1 ? 0 : 9);
    }
    close(held);
    i32 status = 0;
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::string report;
    // The daemon is not a child of the test and cannot be waited for, so the report is polled for
    // up to ten seconds.
    for (u32 start = SGetMilliSecondes(); SGetMilliSecondes() - start < 10000; SThreadSleep(5)) {
        report = orvtest::ReadFile(g_report);
        if (!report.empty()) break;
    }
    EXPECT_EQ(report, "daemon=1\nnull012=111\nleader=1\numask=027\nopen3to19=0\n");
}

TEST(ServiceMode, SignalInstallers) {
    EXPECT_EQ(SSetupKILLSignal(Ignore), nullptr);
    SSetupURGSignal(Ignore);
    EXPECT_EQ(SSetupURGSignal(Other), Ignore) << "the previous handler comes back";
    // Getting Other back shows that 23 is the signal SSetupURGSignal installs for; SIG_DFL then
    // puts the default action back.
    EXPECT_EQ(SSetupSigHandler(23, SIG_DFL), Other);
    SSetupCHILDSignal(Ignore);
    EXPECT_EQ(SSetupCHILDSignal(SIG_DFL), Ignore);
    EXPECT_EQ(SSetupSigHandler(-1, Ignore), nullptr);
}
