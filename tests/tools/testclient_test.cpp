// Runs the built test client's command line against an echo server of the tests: its exit status and its report.
#include <gtest/gtest.h>

#include <string>

#include "tests/net/echo_owner.h"
#include "tests/net/server_fixture.h"
#include "tests/support/test_support.h"
#include "tools/testclient/actor_view.h"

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

// The actor lines the client prints while it holds in the world.
TEST(TestClientActors, DecodesPositionsRemovalsAndRuns) {
    unsigned char pos[36] = {0x1A, 7, 0, 0, 0};
    // x 300, y 400 packed: 17 bits each.
    pos[5] = 300 & 0xFF, pos[6] = 300 >> 8, pos[7] = static_cast<unsigned char>((400 & 0x7F) << 1), pos[8] = 400 >> 7;
    pos[11] = 5, pos[14] = 9;
    EXPECT_EQ(SDescribeActorMsg(pos, sizeof pos), "actor + 7 at 300 400 z 5 level 9");
    unsigned char gone[6] = {0x1F, 7, 0, 0, 0, 1};
    EXPECT_EQ(SDescribeActorMsg(gone, sizeof gone), "actor - 7 left the map");
    unsigned char run[13] = {0x2C, 7, 0, 0, 0, 0, 0, 10, 0, 40, 0, 0, 0};
    EXPECT_EQ(SDescribeActorMsg(run, sizeof run), "actor 7 runs to 10 20");
    unsigned char at[17] = {0x45, 7, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_EQ(SDescribeActorMsg(at, sizeof at), "actor 7 at 1 2 z 3");
    EXPECT_EQ(SDescribeActorMsg(at, 16), "");
    unsigned char other[5] = {0x22, 7, 0, 0, 0};
    EXPECT_EQ(SDescribeActorMsg(other, sizeof other), "");
}

}  // namespace

