// The acceptor out of descriptors. A program of its own, built without the sanitizer's check of dynamic types:
// that check opens a pipe to probe memory and, with no descriptor left, takes any object for one of the wrong type.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/net/net_test_util.h"
#include "tests/net/server_fixture.h"

using namespace nettest;

// Out of descriptors, the acceptor waits instead of failing the pending connection; once descriptors are
// back, that connection is served.
TEST(Server, AcceptorSurvivesDescriptorExhaustion) {
    u16 port;
    ServerPtr s = StartServer(port, 4, 1);
    int fd = Dial(port);
    ASSERT_GE(fd, 0);
    // The first client must be accepted before the descriptors run out, or it would wait with the late one.
    IConnection* first = WaitConnection(s.get());
    EXPECT_NE(first, nullptr);
    // Take every remaining descriptor, then let one client arrive.
    std::vector<int> hogs;
    for (;;) {
        int h = dup(0);
        if (h < 0) break;
        hogs.push_back(h);
    }
    int late = socket(AF_INET, SOCK_STREAM, 0);  // fails: no descriptor left
    EXPECT_LT(late, 0);
    close(hogs.back());
    hogs.pop_back();
    late = Dial(port);  // uses the freed descriptor; the acceptor has none for it
    ASSERT_GE(late, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(s->GetNewConnection(), nullptr);
    for (int h : hogs) close(h);
    IConnection* second = WaitConnection(s.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->IsConnected(), 1);
    close(fd);
    close(late);
}
