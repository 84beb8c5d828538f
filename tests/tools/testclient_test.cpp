// Runs the built test client's command line against an echo server of the tests: its exit status and its report.
#include <gtest/gtest.h>

#include <string>

#include "tests/net/echo_owner.h"
#include "tests/net/server_fixture.h"
#include "tests/support/test_support.h"

namespace {

using ToolRun = orvtest::CommandRun;

// Its stdout and stderr together.
ToolRun Client(const std::string& args) { return orvtest::RunCommand(std::string(TESTCLIENT) + " " + args + " 2>&1"); }

TEST(TestClientTool, EchoRunAgainstAServer) {
    u16 port = 0;
    nettest::ServerPtr server = nettest::StartServer(port, 8, 2);
    SEchoOwner echo(server.get());
    const std::string at = "--port " + std::to_string(port);

    ToolRun ok = Client(at + " --conns 3 --packets 50 --size 100 --timeout 20000");
    EXPECT_EQ(0, ok.status) << ok.out;
    EXPECT_NE(std::string::npos, ok.out.find("connected 3 of 3 to 127.0.0.1:" + std::to_string(port))) << ok.out;
    EXPECT_NE(std::string::npos, ok.out.find("packets=150 bytes=15000 mismatches=0 lost=0")) << ok.out;
    EXPECT_NE(std::string::npos, ok.out.find("complete=1")) << ok.out;

    echo.Stop();
    server.reset();
    // Nobody listens there any more.
    ToolRun none = Client(at + " --timeout 2000");
    EXPECT_EQ(1, none.status) << none.out;
    EXPECT_NE(std::string::npos, none.out.find("connected 0 of 1")) << none.out;

    for (const char* bad : {"", "--port 0", "--port 70000", "--port 1 --size", "--port 1 --size ten", "--colour red"}) {
        SCOPED_TRACE(bad);
        ToolRun r = Client(bad);
        EXPECT_EQ(2, r.status) << r.out;
        EXPECT_EQ(0u, r.out.find("usage: orv_testclient --port N")) << r.out;
    }
}

}  // namespace
