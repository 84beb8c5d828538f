// The bridge console's command line: bad input ends it at once with a clear message and status 2.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/sharememory.h"
#include "platform/time.h"
#include "tests/server/ring_names.h"
#include "tests/support/test_support.h"

namespace {

std::string Quoted(const std::string& path) {
    std::string q = "'";
    q += path;
    q += "'";
    return q;
}

struct ConsoleRun {
    int status;
    std::string err;
};

ConsoleRun Console(const std::string& args) {
    std::string cmd = std::string(ORV_BINARY_DIR) + "/tools/bridge/bridge " + args + " 2>&1 >/dev/null </dev/null";
    orvtest::CommandRun run = orvtest::RunCommand(cmd);
    return {run.status, run.out};
}

TEST(BridgeConsole, BadInputIsRefusedWithAClearMessage) {
    orvtest::TempDir dir;
    std::string folder = Quoted(dir.path());
    struct Case {
        std::string args;
        const char* message;
    } cases[] = {
        {"", "no run folder given"},
        {Quoted(dir.file("missing")), "no run folder"},
        {"-x " + folder, "unknown option -x"},
        {folder + " " + folder, "one run folder only"},
        {"-r 0 -c x " + folder, "-r takes a request id"},
        {"-r 2147483648 -c x " + folder, "-r takes a request id"},
        {"-t 1s " + folder, "-t takes 1 to 86400 seconds"},
        {"-c " + std::string(4096, 'x') + " " + folder, "at most 4095 bytes"},
        {"-s " + Quoted(dir.file("nothing.ini")) + " " + folder, "cannot read the start-up file"},
        {folder + " -s", "-s needs a value"},
    };
    for (const Case& c : cases) {
        ConsoleRun r = Console(c.args);
        EXPECT_EQ(r.status, 2) << c.args.substr(0, 80) << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args.substr(0, 80) << "\n" << r.err;
    }
    ConsoleRun help = Console("-h");
    EXPECT_EQ(help.status, 0);
}

TEST(BridgeConsole, RingsThatExistAlreadyAreNotTakenOver) {
    orvtest::TempDir dir;
    orvtest::RingKeyReservation keys;
    std::string name = keys.Draw("console");
    ASSERT_EQ(system(("mkdir '" + dir.file(name) + "'").c_str()), 0);
    i32 id = SShmCreate((name + "_WR").c_str(), 4096);
    ASSERT_GE(id, 0);
    keys.Release();
    ConsoleRun r = Console(Quoted(dir.file(name)));
    SShmClose(id);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("exists already"), std::string::npos) << r.err;
}

}  // namespace
