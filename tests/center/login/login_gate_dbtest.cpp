// The client gate and the login, black-box: the server binary on the test database and the test client.
#include "tests/center/login/gate_fixture.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace orvtest {
namespace {


// A started server, or the test stops.
#define START_GATE(server)                        \
    std::string why_;                             \
    ASSERT_TRUE((server).Start(&why_)) << why_;

struct Clients {
    STestClient client;
    SLoginDriver driver{client};
    // Opens n more connections to the server; their numbers continue from the last.
    bool Connect(const GateServer& s, u32 n = 1) {
        return client.Connect("127.0.0.1", static_cast<u16>(s.port), n, 10000) == n;
    }
};

std::vector<u8> EmptyPage(u8 total, u8 page, u32 gateId) {
    return Bytes({3, 0, 1, total, page, 0, static_cast<int>(gateId & 0xFF), static_cast<int>((gateId >> 8) & 0xFF),
                  static_cast<int>((gateId >> 16) & 0xFF), static_cast<int>(gateId >> 24)});
}

TEST(LoginGate, PlainLoginReachesAnExactEmptyRolePageAndServesPagesUpToTotalOverFive) {
    GateServer server;
    START_GATE(server);
    Clients c;
    ASSERT_TRUE(c.Connect(server)) << c.client.LastError();
    c.driver.Start(0, Plain(UniqueName("empty")));
    ASSERT_TRUE(c.driver.RunUntilDone(20000));
    const SLoginState& st = c.driver.State(0);
    ASSERT_TRUE(st.haveList) << "result " << st.result << " closed " << st.closed;
    ASSERT_GE(st.messages.size(), 3u);
    EXPECT_EQ(st.messages[0].bytes, Bytes({3, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(st.messages[1].bytes, Bytes({3, 2, 1, 0, 0, 0}));
    EXPECT_EQ(st.list.bytes, EmptyPage(0, 0, 7));
    EXPECT_FALSE(st.list.fromBatch);

    // Page 0 = total / 5 is served again; page 1 is dropped without an answer.
    c.driver.RequestPage(0, 1);
    c.driver.RunFor(1500);
    EXPECT_FALSE(c.driver.State(0).haveList);
    c.driver.RequestPage(0, 0);
    ASSERT_TRUE(c.driver.RunUntilDone(10000));
    EXPECT_EQ(c.driver.State(0).list.bytes, EmptyPage(0, 0, 7));
}

}  // namespace
}  // namespace orvtest
