// The scriptdbg front end as a person runs it: commands piped in, reports read from its output, against a
// debug server on a loopback port with a script state running on a core thread.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/script/script_dbg_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Runs the scriptdbg program as a separate process against a debug server inside the test, and
// judges it by its exit code and its two output streams. The fixture starts the server on loopback
// and builds the login arguments from its port. RunTool passes commands and output through files
// in a temporary directory. The session test also needs a running script state, which SCore
// provides, while the bad-input test does without one.
struct SRun {
    int code;
    std::string out, err;
};

// Blocks until the program ends. The commands come from a file, so input stops at its end. The
// password travels in the environment of that one command, inside single quotes, so it must not
// contain a single quote, and a null password leaves the variable out.
SRun RunTool(const orvtest::TempDir& dir, const std::string& args, const std::string& input,
             const char* password = "s3cret") {
    orvtest::WriteFile(dir.file("in.txt"), input);
    std::string cmd = std::string(password ? "SCRIPTDBG_PASSWORD='" + std::string(password) + "' " : "") +
                      SCRIPTDBG + " " + args + " < " + dir.file("in.txt") + " > " + dir.file("out.txt") + " 2> " +
                      dir.file("err.txt");
    int st = std::system(cmd.c_str());
    // A program that did not exit by itself, for instance one killed by a signal, is reported as
    // -1, which no test expects.
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, orvtest::ReadFile(dir.file("out.txt")),
            orvtest::ReadFile(dir.file("err.txt"))};
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        svr = static_cast<SScriptRemoteDbgSvr*>(SCreateScriptRemoteDbgSvr());
        // The validator is in place before the server starts to listen, so no login can arrive
        // without one.
        svr->SetAccountValidator(&validator);
        // Port 0 lets the system choose a free port, so the real number can be read only after
        // Start.
        ASSERT_EQ(svr->Start("127.0.0.1", 0), 1u);
        args = "-p " + std::to_string(svr->GetPort()) + " -u dev -t 30";
    }
    void TearDown() override { svr->Release(); }

    // The server keeps using this object, and it lives long enough because TearDown releases the
    // server before the members are destroyed.
    orvtest::SValidator validator;
    SScriptRemoteDbgSvr* svr = nullptr;
    std::string args;
    orvtest::TempDir dir;
};

}  // namespace

TEST_F(ToolTest, ASessionBreaksStepsAndRunsText) {
    // A local object, so it is gone before TearDown releases the server it was given.
    orvtest::SCore core(svr);
    SRun r = RunTool(dir, args,
                     "list\nselect 0\nwatch hp + 100\nbreak scripts/ai.lua 12\nwait\nrun hp = 40\nnext\nout\n"
                     "clear scripts/ai.lua 12\ngo\ndetach\n");
    EXPECT_EQ(r.code, 0) << r.err;
    const char* expected[] = {
        "logged in as dev\n",
        "state 0 World1 (free)\n",
        "debugging state 0\n",
        "break\n  at scripts/ai.lua:12 In function Tick\n  at scripts/boot.lua:3 In main chunk\n",
        "local n (number) = 1\nlocal hp (number) = 2\nlocal name (string) = wolf\nwatch hp + 100 (number) = 102\n",
        "local hp (number) = 40\n",
        "watch hp + 100 (number) = 140\n",
        "break\n  at scripts/ai.lua:13 In function Tick\n",
        "break\n  at scripts/boot.lua:4 In main chunk\n",
    };
    // Each search starts where the previous match began, so the reports must come in this order,
    // though other output may stand between them.
    size_t at = 0;
    for (const char* e : expected) {
        size_t f = r.out.find(e, at);
        ASSERT_NE(f, std::string::npos) << "missing, in order: " << e << "\n--- output:\n" << r.out;
        at = f;
    }
}

TEST_F(ToolTest, BadInputExitsNonZeroWithAMessage) {
    // Code 2 stands for wrong arguments or commands, and code 1 for a refused login or a failed
    // connection.
    struct Case {
        std::string args, input;
        const char* password;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"", "", "s3cret", 2, "a port is needed"},
        {"-p 0 -u dev", "", "s3cret", 2, "bad port '0'"},
        {"-p 7 -u dev -x", "", "s3cret", 2, "unexpected argument '-x'"},
        {args, "", "wrong", 1, "login refused"},
        {args, "frobnicate\n", "s3cret", 2, "unknown command 'frobnicate'"},
        {args, "break scripts/ai.lua 12\n", "s3cret", 2, "select a state first"},
        {args, "select x\n", "s3cret", 2, "select needs a state id"},
        {"-p 1 -u dev", "", "s3cret", 1, "cannot connect to 127.0.0.1:1"},
    };
    for (const Case& k : cases) {
        SRun r = RunTool(dir, k.args, k.input, k.password);
        EXPECT_EQ(r.code, k.code) << k.args << " / " << k.input << ": " << r.err;
        EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    }
    // An empty list calls nothing in the client, so the front end tells it by the time-out.
    std::string quick = "-p " + std::to_string(svr->GetPort()) + " -u dev -t 1";
    // No script state runs in this test, so the list is empty and the short time-out keeps the
    // wait to about a second. Neither answer counts as an error, hence exit code 0.
    SRun r = RunTool(dir, quick, "select 5\nlist\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("no state 5\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no debuggable state\n"), std::string::npos) << r.out;
}
