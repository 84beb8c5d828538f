// The database control script's command line, without starting a database.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/test_support.h"

namespace {

// The status starts at -1, which no test here expects, so an unset outcome cannot pass for a real
// exit.
struct Outcome {
    int status = -1;
    std::string out;
};

// Runs tools/dbctl with args; standard output and standard error are kept apart.
Outcome Dbctl(const std::string& args, const orvtest::TempDir& dir) {
    // Each call writes the same stderr.txt, so the file holds the errors of the latest run only.
    // The quotes in the command keep a path with spaces in one piece.
    std::string err = dir.file("stderr.txt");
    std::string cmd = std::string(ORV_SOURCE_DIR) + "/tools/dbctl " + args + " 2>'" + err + "'";
    orvtest::CommandRun run = orvtest::RunCommand(cmd);
    Outcome r;
    r.status = run.status;
    r.out = run.out;
    return r;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

TEST(Dbctl, UsageAndQuestionsNeverMakeTheFolder) {
    orvtest::TempDir dir;
    std::string folder = dir.file("db");
    // Status 2 marks a usage error: no command, start without a folder, or an unknown command.
    // Questions about an absent folder give 3, while stopping one succeeds.
    struct {
        std::string args;
        int status;
    } cases[] = {
        {"", 2}, {"start", 2}, {"bogus '" + folder + "'", 2}, {"status '" + folder + "'", 3},
        {"port '" + folder + "'", 3}, {"stop '" + folder + "'", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Dbctl(c.args, dir).status, c.status);
        // Checked after each case because they share the folder: one that made it would change
        // what the next ones see.
        EXPECT_FALSE(Exists(folder));
    }
    // A usage error prints the usage alone, on standard error.
    Dbctl("", dir);
    std::string usage = orvtest::ReadFile(dir.file("stderr.txt"));
    EXPECT_EQ(usage.rfind("A private MariaDB instance", 0), 0u) << usage;
    EXPECT_NE(usage.find("the password is never printed.\n"), std::string::npos) << usage;
    // These strings are shell code, so finding one would mean the printed text ran on into the
    // script itself.
    EXPECT_EQ(usage.find("set -euo pipefail"), std::string::npos) << usage;
    EXPECT_EQ(usage.find("here="), std::string::npos) << usage;
}

TEST(Dbctl, HelpGoesToStandardOutputWithSuccess) {
    orvtest::TempDir dir;
    for (const char* arg : {"--help", "-h"}) {
        Outcome r = Dbctl(arg, dir);
        EXPECT_EQ(r.status, 0) << arg;
        EXPECT_NE(r.out.find("dbctl start FOLDER"), std::string::npos) << r.out;
    }
}

}  // namespace
