// The README's examples, as written and in the README's order, against a server prepared the way `make run`
// prepares one: the sample run folder with its paks and a database instance of its own. Only the build tree,
// the client port (a free one, not the sample's 7100), the bot count (20) and the bots' hold change.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/server_process.h"
#include "tests/support/db_support.h"
#include "tests/tools/sample_run.h"

namespace orvtest {
namespace {

struct Example {
    std::string command;
    std::vector<std::string> expect;  // fragments of its "# ..." line, to be found in this order
};

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    size_t e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The commands that run beside make run's server: the test client, the archive listing and the database
// status. The bridge, the billing stand-in and the debugger need set-ups of their own and have tests of
// their own.
bool Runnable(const std::string& line) {
    return line.rfind("build/Release/tools/testclient/orv_testclient ", 0) == 0 ||
           line.rfind("build/Release/tools/paktool/paktool list ", 0) == 0 || line.rfind("tools/dbctl status ", 0) == 0;
}

// "# a / b ... / ... / c        (a remark)" gives a, b, c.
std::vector<std::string> Fragments(std::string comment) {
    comment = comment.substr(2);
    size_t remark = comment.find("  (");
    if (remark != std::string::npos) comment.resize(remark);
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        size_t cut = comment.find(" / ", at);
        std::string f = Trim(Replace(comment.substr(at, cut == std::string::npos ? std::string::npos : cut - at), "...", ""));
        if (!f.empty()) out.push_back(f);
        if (cut == std::string::npos) break;
        at = cut + 3;
    }
    return out;
}

std::vector<Example> ReadmeExamples(const std::string& text) {
    std::vector<Example> out;
    std::istringstream in(text);
    std::string line;
    bool block = false;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            block = !block;
            continue;
        }
        if (block) {
            if (line.rfind("# ", 0) == 0 && !out.empty() && out.back().expect.empty()) {
                out.back().expect = Fragments(line);
            } else if (Runnable(line)) {
                size_t note = line.find("   #");  // "# terminal 2"
                out.push_back({Trim(note == std::string::npos ? line : line.substr(0, note)), {}});
            }
            continue;
        }
        // The examples of the tools table: `command` in a cell.
        if (line.rfind("| ", 0) == 0) {
            for (size_t at = line.find('`'); at != std::string::npos; at = line.find('`', at + 1)) {
                size_t end = line.find('`', at + 1);
                if (end == std::string::npos) break;
                std::string cmd = line.substr(at + 1, end - at - 1);
                if (Runnable(cmd))
                    out.push_back({cmd, {}});
                at = end;
            }
        }
    }
    return out;
}

std::string RunExample(const std::string& command, int* status) {
    TempDir tmp;
    const std::string out = tmp.file("out");
    int st = std::system(("cd '" ORV_SOURCE_DIR "' && timeout 300 " + command + " >'" + out + "' 2>&1").c_str());
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return ReadFile(out);
}

TEST(Readme, ExamplesRunAsWrittenAgainstTheSampleServer) {
    const std::vector<Example> examples = ReadmeExamples(ReadFile(ORV_SOURCE_DIR "/README.md"));
    // The tools table's listing, client login and database status, the test client's three logins and the
    // load test.
    ASSERT_GE(examples.size(), 6u);
    bool haveBots = false;
    for (const Example& e : examples) haveBots |= e.command.find(" bots ") != std::string::npos;
    ASSERT_TRUE(haveBots);

    TempDir dir;
    // Not "run": the folder names the bridge rings, and a console may be open for make run's folder.
    const std::string run = dir.file("readme" + std::to_string(getpid()));
    const std::string bin = ORV_BINARY_DIR;
    ASSERT_TRUE(PrepareSampleRun(run, bin));
    SampleDb sampleDb;
    ASSERT_TRUE(sampleDb.Start(run));
    const DbConfig& db = sampleDb.config;
    const unsigned port = FreeLoopbackPort();
    ASSERT_TRUE(WriteFile(run + "/svrstartup.ini", SampleStartupFile(db, port)));

    // A server that died must fail the test, not end it by a write to its closed input.
    signal(SIGPIPE, SIG_IGN);
    ServerProcess server;
    ASSERT_TRUE(server.Start(run, {}));
    ASSERT_TRUE(server.WaitReady()) << server.Log() << server.Stderr();

    const std::string portText = std::to_string(port);
    for (const Example& e : examples) {
        std::string cmd = Replace(e.command, "build/Release/run", run);
        cmd = Replace(cmd, "build/Release/", bin + "/");
        cmd = Replace(cmd, "--port 7100", "--port " + portText);
        cmd = Replace(cmd, "--bots 200", "--bots 20");
        cmd = Replace(cmd, "--hold 60000", "--hold 2000");
        SCOPED_TRACE(cmd);
        int status = -1;
        std::string out;
        // As the README says beside the logins: right after the previous example the account may still be
        // held, answered with 5; a few seconds later it is taken.
        for (int tries = 0; tries < 20; ++tries) {
            out = RunExample(cmd, &status);
            if (status == 0 || out.find("result 5 0") == std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        EXPECT_EQ(status, 0) << out << server.RunningLog();
        int ended = -1;
        ASSERT_FALSE(server.WaitExit(0, &ended)) << "the server ended with status " << ended << "\n"
                                                 << server.Stdout() << server.Stderr() << server.Log()
                                                 << server.RunningLog();
        size_t at = 0;
        for (std::string f : e.expect) {
            f = Replace(f, "127.0.0.1:7100", "127.0.0.1:" + portText);
            f = Replace(f, "=200", "=20");
            size_t found = out.find(f, at);
            EXPECT_NE(found, std::string::npos) << "missing \"" << f << "\" in\n" << out;
            if (found != std::string::npos) at = found + f.size();
        }
    }
    server.Write("q\n");
    int status = -1;
    EXPECT_TRUE(server.WaitExit(60000, &status));
    EXPECT_EQ(status, 0) << server.Stdout() << server.Stderr() << server.Log();
}

}  // namespace
}  // namespace orvtest
