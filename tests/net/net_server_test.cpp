#include "net/net_server.h"

#include "platform/process.h"

#include "tests/net/echo_owner.h"
#include "tests/net/net_test_util.h"
#include "tests/net/server_fixture.h"
#include "tools/testclient/testclient.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace nettest;

namespace {

const u8* B(const std::string& s) { return reinterpret_cast<const u8*>(s.data()); }

}  // namespace

TEST(Server, StartLimits) {
    struct Case {
        u32 conns, threads, expect;
    } cases[] = {{0, 1, 0}, {1, 1, 0}, {100001, 1, 0}, {4, 101, 0}, {2, 1, 1}, {4, 100, 1}, {4, 0, 1}};
    for (const Case& c : cases) {
        ServerPtr s(SCreateServer());
        u16 port = FreePort();
        EXPECT_EQ(s->Start(port, c.conns, 256, 256, 64, c.threads), c.expect)
            << c.conns << " connections, " << c.threads << " threads";
    }
}

TEST(Server, StartTwiceFailsAndKeepsRunningAndBindAddressIsChecked) {
    u16 port;
    ServerPtr s = StartServer(port);
    EXPECT_EQ(s->Start(static_cast<u16>(port + 1), 4, 256, 256, 64, 1), 0);
    // A port another server holds fails with the system's reason in errno.
    ServerPtr other(SCreateServer());
    EXPECT_EQ(other->Start(port, 4, 256, 256, 64, 1), 0);
    EXPECT_EQ(errno, EADDRINUSE);
    int fd = Dial(port);
    ASSERT_GE(fd, 0);
    EXPECT_NE(WaitConnection(s.get()), nullptr);
    close(fd);
    s->Close();
    // Closed servers start again.
    EXPECT_EQ(s->Start(port, 4, 256, 256, 64, 1, "127.0.0.1"), 1);
    s->Close();
    ServerPtr t(SCreateServer());
    EXPECT_EQ(t->Start(FreePort(), 4, 256, 256, 64, 1, "not-an-address"), 0);
    EXPECT_EQ(t->Start(FreePort(), 4, 256, 256, 64, 1, "192.0.2.1"), 0);  // no interface has it
}

TEST(Server, HandsOutConnectionsWithPeerInfoAndEchoes) {
    u16 port;
    ServerPtr s = StartServer(port);
    int fd = Dial(port);
    ASSERT_GE(fd, 0);
    IConnection* c = WaitConnection(s.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(s->GetNewConnection(), nullptr);
    sockaddr_in me;
    socklen_t len = sizeof(me);
    getsockname(fd, reinterpret_cast<sockaddr*>(&me), &len);
    const char* addr = nullptr;
    u16 peerPort = 0;
    EXPECT_EQ(c->GetPeerInfo(addr, peerPort), ntohs(me.sin_port));
    EXPECT_STREQ(addr, "127.0.0.1");
    EXPECT_EQ(peerPort, ntohs(me.sin_port));
    u16 localPort = 0;
    c->GetLocalInfo(addr, localPort);
    EXPECT_EQ(localPort, port);

    std::string wire = Frame("ping") + Frame("") + Frame("pong");
    ASSERT_TRUE(WriteAll(fd, wire.data(), wire.size()));
    std::string got;
    ASSERT_TRUE(WaitFor([&] {
        u32 n;
        while (const u8* p = c->RecvPak(n)) got += std::string(reinterpret_cast<const char*>(p), n) + ";";
        return got == "ping;pong;";
    }));
    ASSERT_EQ(c->SendPak(B("back"), 4), 1);
    char reply[8];
    ASSERT_TRUE(ReadExact(fd, reply, 8));
    EXPECT_EQ(std::string(reply, 8), Frame("back"));
    u32 sc, rc, hang;
    u64 bs = 0, br = 0;
    // The counters move just after the kernel calls, so the peer may be a step ahead of them.
    EXPECT_TRUE(WaitFor([&] {
        s->GetStatInfo(sc, rc, bs, br, hang);
        return bs == 8u && br == wire.size();
    })) << bs << " " << br;
    c->Shutdown();
    EXPECT_TRUE(SeesClose(fd));
    close(fd);
}

TEST(Server, ClientGoneBeforeTakenIsStillHandedOut) {
    u16 port;
    ServerPtr s = StartServer(port);
    int fd = Dial(port);
    ASSERT_GE(fd, 0);
    // Let the acceptor queue it, then leave before the owner looks.
    IConnection* c = nullptr;
    close(fd);
    ASSERT_TRUE(WaitFor([&] { return (c = s->GetNewConnection()) != nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return c->IsConnected() == 0; }));
    EXPECT_EQ(c->Shutdown(), 1);
}

// Peers that close in the middle of a packet, half-close, reset, or announce a packet above the maximum:
// each ends with IsConnected 0, and the slot is reusable after Shutdown.
TEST(Server, MisbehavingPeersAreReportedAndSlotsReused) {
    u16 port;
    ServerPtr s = StartServer(port, 2, 1);
    enum Kind { kMidPacket, kHalfClose, kReset, kOversize };
    for (Kind k : {kMidPacket, kHalfClose, kReset, kOversize}) {
        SCOPED_TRACE(static_cast<int>(k));
        int fd = Dial(port);
        ASSERT_GE(fd, 0);
        IConnection* c = WaitConnection(s.get());
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->IsConnected(), 1);
        std::string half = Frame(std::string(100, 'h')).substr(0, 50);
        u32 huge = kMax + 1;
        switch (k) {
            case kMidPacket:
                WriteAll(fd, half.data(), half.size());
                close(fd);
                break;
            case kHalfClose:
                WriteAll(fd, half.data(), half.size());
                shutdown(fd, SHUT_WR);
                break;
            case kReset: {
                linger l{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
                close(fd);
                break;
            }
            case kOversize:
                testing::internal::CaptureStderr();
                WriteAll(fd, &huge, 4);
                WriteAll(fd, half.data(), half.size());
                break;
        }
        ASSERT_TRUE(WaitFor([&] {
            u32 n;
            EXPECT_EQ(c->RecvPak(n), nullptr);  // never a torn or oversize packet
            return c->IsConnected() == 0;
        }));
        if (k == kOversize) {
            // The report says when and which peer.
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(std::regex_search(err, std::regex("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d -> net: "
                                                          "peer 127\\.0\\.0\\.1:\\d+: peer announced a packet of " +
                                                          std::to_string(huge) + " bytes")))
                << err;
        }
        EXPECT_EQ(c->SendPak(B("x"), 1), 0);
        EXPECT_EQ(c->Shutdown(), 1);
        if (k == kHalfClose || k == kOversize) {
            EXPECT_TRUE(SeesClose(fd));
            close(fd);
        }
    }
    u32 sc, rc, hang = 0;
    u64 bs, br;
    s->GetStatInfo(sc, rc, bs, br, hang);
    EXPECT_GE(hang, 1u);  // the reset at least
    // Both slots come back once the input-output thread has freed them; until then a newcomer finds none
    // and is closed at once.
    std::vector<int> fds;
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(WaitFor([&] {
            int fd = Dial(port);
            fds.push_back(fd);
            IConnection* c = WaitConnection(s.get(), 200);
            return c && c->IsConnected();
        }));
    }
    for (int fd : fds) close(fd);
}

TEST(Server, StaleHandleNeverReachesTheNextClient) {
    u16 port;
    ServerPtr s = StartServer(port, 2, 1);
    int fa = Dial(port);
    IConnection* a = WaitConnection(s.get());
    ASSERT_NE(a, nullptr);
    a->Shutdown();
    ASSERT_TRUE(SeesClose(fa));
    close(fa);
    // Wait for the slot to be freed: the next client takes it (the highest index comes back first).
    int fb = -1;
    IConnection* b = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        if (fb >= 0) close(fb);
        fb = Dial(port);
        b = WaitConnection(s.get());
        return b && b != a;
    }));
    EXPECT_EQ(a->SendPak(B("late"), 4), 0);
    EXPECT_EQ(a->IsConnected(), 0);
    EXPECT_EQ(a->Shutdown(), 1);
    EXPECT_EQ(b->IsConnected(), 1);
    ASSERT_EQ(b->SendPak(B("mine"), 4), 1);
    char buf[8];
    ASSERT_TRUE(ReadExact(fb, buf, 8));
    EXPECT_EQ(std::string(buf + 4, 4), "mine");
    close(fb);
}

// A handle kept past Shutdown stays refused however often its slot is handed out again: handles come from a
// FIFO far larger than the slot count, and each new connection gets a handle no earlier one had.
TEST(Server, StaleHandleStaysRefusedAcrossManyReuses) {
    u16 port;
    ServerPtr s = StartServer(port, 2, 1);
    int fa = Dial(port);
    IConnection* stale = WaitConnection(s.get());
    ASSERT_NE(stale, nullptr);
    stale->Shutdown();
    ASSERT_TRUE(SeesClose(fa));
    close(fa);
    std::vector<IConnection*> seen{stale};
    for (int i = 0; i < 40; ++i) {
        int fd = Dial(port);
        IConnection* c = WaitConnection(s.get());
        ASSERT_NE(c, nullptr) << "connection " << i;
        EXPECT_EQ(std::find(seen.begin(), seen.end(), c), seen.end()) << "handle handed out twice, connection " << i;
        seen.push_back(c);
        EXPECT_EQ(stale->SendPak(B("late"), 4), 0) << "connection " << i;
        EXPECT_EQ(stale->IsConnected(), 0);
        EXPECT_EQ(stale->Shutdown(), 1);
        ASSERT_EQ(c->SendPak(B("mine"), 4), 1);
        char buf[8];
        ASSERT_TRUE(ReadExact(fd, buf, 8));
        EXPECT_EQ(std::string(buf + 4, 4), "mine") << "connection " << i;
        c->Shutdown();
        ASSERT_TRUE(SeesClose(fd));
        close(fd);
    }
}

// A child started while the server listens and holds a connection keeps neither: the peer sees the close and
// the port can be listened on again while the child still runs.
TEST(Server, AChildProcessKeepsNeitherThePortNorTheConnections) {
    u16 port;
    ServerPtr s = StartServer(port, 4, 1);
    int fd = Dial(port);
    ASSERT_GE(fd, 0);
    IConnection* c = WaitConnection(s.get());
    ASSERT_NE(c, nullptr);
    SSysCommand child;
    ASSERT_EQ(child.Execute("exec sleep 30"), 1);
    c->Shutdown();
    EXPECT_TRUE(SeesClose(fd));
    s->Close();
    ServerPtr again(SCreateServer());
    EXPECT_EQ(again->Start(port, 4, 16384, 16384, kMax, 1, "127.0.0.1"), 1);
    child.Close();
    close(fd);
}

TEST(Server, NoIoThreadsMeansNoTraffic) {
    u16 port;
    ServerPtr s = StartServer(port, 4, 0);
    int fd = Dial(port);
    IConnection* c = WaitConnection(s.get());
    ASSERT_NE(c, nullptr);
    std::string wire = Frame("x");
    WriteAll(fd, wire.data(), wire.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    u32 n;
    EXPECT_EQ(c->RecvPak(n), nullptr);
    close(fd);
}

TEST(Server, TwoThousandConnectionsEchoInOrder) {
    constexpr u32 kConns = 2000;
    ASSERT_TRUE(RaiseFileLimit(2 * kConns + 200));
    u16 port;
    ServerPtr s = StartServer(port, kConns, 4, 8192);
    SEchoOwner owner(s.get());
    STestClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", port, kConns, 20000), kConns);
    SEchoLoadSpec spec;
    spec.packetsPerConn = 100;
    spec.size = 48;
    spec.window = 4;
    spec.timeoutMs = 60000;
    SEchoLoadResult r = SRunEchoLoad(client, spec);
    EXPECT_EQ(r.complete, 1) << r.Describe();
    EXPECT_EQ(r.packets, 100u * kConns);
    EXPECT_EQ(r.mismatches, 0u);
    client.CloseAll();
    EXPECT_TRUE(WaitFor([&] { return owner.Closed() == kConns; }, 20000));
}
