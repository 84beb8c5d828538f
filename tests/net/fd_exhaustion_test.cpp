// The acceptor out of descriptors. A program of its own, built without the sanitizer's check of dynamic types:
// that check opens a pipe to probe memory and, with no descriptor left, takes any object for one of the wrong type.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/net/net_test_util.h"
#include "tests/net/server_fixture.h"

using namespace nettest;

namespace {
std::atomic<u32> g_refusedAccepts{0};
}  // namespace

// Stands in front of the C library's accept4 to count the calls that found no descriptor for the connection.
extern "C" int accept4(int fd, sockaddr* addr, socklen_t* len, int flags) {
    using Fn = int (*)(int, sockaddr*, socklen_t*, int);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "accept4"));
    int r = real(fd, addr, len, flags);
    if (r < 0 && (errno == EMFILE || errno == ENFILE)) g_refusedAccepts.fetch_add(1);
    return r;
}

// Out of descriptors, the acceptor waits instead of failing the pending connection, and backs off between its
// attempts rather than spinning; once descriptors are back, that connection is served.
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
    ASSERT_TRUE(WaitFor([] { return g_refusedAccepts.load() > 0; })) << "the acceptor never met the shortage";
    const u32 before = g_refusedAccepts.load();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const u32 attempts = g_refusedAccepts.load() - before;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // A spinning acceptor tries again at once, many times a millisecond; one that backs off waits between tries.
    EXPECT_GE(attempts, 1u) << "it stopped trying";
    EXPECT_LE(attempts, static_cast<u32>(ms / 2)) << "it spins while no descriptor is left";
    EXPECT_EQ(s->GetNewConnection(), nullptr);
    for (int h : hogs) close(h);
    IConnection* second = WaitConnection(s.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->IsConnected(), 1);
    close(fd);
    close(late);
}
