#include "net/net_client.h"

#include "net/net_server.h"
#include "net/sock.h"
#include "platform/time.h"
#include "tests/net/echo_owner.h"
#include "tests/net/net_test_util.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

using namespace nettest;

namespace {

constexpr u32 kMax = 256;

struct ClientDeleter {
    void operator()(IClient* c) const {
        c->Close();
        c->Release();
    }
};
using ClientPtr = std::unique_ptr<IClient, ClientDeleter>;

ClientPtr StartClient(u32 conns) {
    ClientPtr c(SCreateClient());
    EXPECT_EQ(c->Start(4096, 4096, kMax, conns), 1);
    return c;
}

const u8* B(const std::string& s) { return reinterpret_cast<const u8*>(s.data()); }

std::string Str(const u8* p, u32 n) { return std::string(reinterpret_cast<const char*>(p), n); }

// Waits until the pool has given the connection back (Shutdown answers non-zero once it is not in use).
bool WaitFreed(IConnection* c) {
    return WaitFor([&] { return c->Shutdown() != 0; });
}

}  // namespace

TEST(Client, StartAndEmptyPools) {
    ClientPtr c = StartClient(0);
    EXPECT_EQ(c->AllocateClient("127.0.0.1", 1, 0), nullptr);
    EXPECT_EQ(c->Start(4096, 4096, kMax, 1), 0);  // already started
    ClientPtr bad(SCreateClient());
    EXPECT_EQ(bad->Start(0, 4096, kMax, 1), 0);
    EXPECT_EQ(bad->Start(4096, 4096, 0, 1), 0);
    EXPECT_EQ(bad->Start(64, 4096, kMax, 1), 0);  // too small for the ring's rule
    EXPECT_EQ(bad->Start(4096, 0xFFFFFFFFu, kMax, 1), 0);  // whole pages of it do not fit 32 bits
}

TEST(Client, ImmediateConnectionEchoesThroughTheServer) {
    u16 port = 0;
    IServer* server = SCreateServer();
    for (int i = 0; i < 20 && !server->Start(port = FreePort(), 4, 4096, 4096, kMax, 1, "127.0.0.1"); ++i) {
    }
    {
        SEchoOwner owner(server);
        ClientPtr client = StartClient(2);
        IConnection* c = client->AllocateClient("127.0.0.1", port, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->IsConnected(), 1);
        const char* addr = nullptr;
        u16 p = 0;
        EXPECT_EQ(c->GetPeerInfo(addr, p), port);
        EXPECT_STREQ(addr, "127.0.0.1");
        EXPECT_NE(c->GetLocalInfo(addr, p), 0);
        EXPECT_STREQ(addr, "127.0.0.1");

        std::string longest(kMax - 4, 'L');
        ASSERT_EQ(c->SendPak(B("one"), 3), 1);
        ASSERT_EQ(c->SendPak(nullptr, 0), 1);  // an empty packet in between is skipped
        ASSERT_EQ(c->SendPak(B(longest), kMax - 4), 1);
        EXPECT_EQ(c->SendPak(B(std::string(kMax, 'x')), kMax), 0);
        std::string got;
        ASSERT_TRUE(WaitFor([&] {
            u32 n;
            while (const u8* b = c->RecvPak(n)) got += Str(b, n) + ";";
            return got == "one;" + longest + ";";
        }));
        EXPECT_EQ(c->Shutdown(), 0);
        ASSERT_TRUE(WaitFreed(c));
        // The freed connection is the one handed out next.
        EXPECT_EQ(client->AllocateClient("127.0.0.1", port, 0), c);
        c->Shutdown();
    }
    server->Close();
    server->Release();
}

TEST(Client, RefusedImmediateConnectionGoesBackToThePool) {
    ClientPtr client = StartClient(1);
    u16 port = FreePort();  // nothing listens there
    EXPECT_EQ(client->AllocateClient("127.0.0.1", port, 0), nullptr);
    EXPECT_EQ(client->AllocateClient(nullptr, port, 0), nullptr);
    Listener l;
    IConnection* c = client->AllocateClient("127.0.0.1", l.port, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(client->AllocateClient("127.0.0.1", l.port, 0), nullptr);  // pool exhausted
    c->Shutdown();
}

TEST(Client, BackgroundConnectionReachesALateListener) {
    ClientPtr client = StartClient(1);
    u16 port = FreePort();
    IConnection* c = client->AllocateClient("127.0.0.1", port, 1);
    ASSERT_NE(c, nullptr);
    const char* addr = nullptr;
    u16 p = 0;
    EXPECT_EQ(c->GetPeerInfo(addr, p), port);
    EXPECT_STREQ(addr, "127.0.0.1");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(c->IsConnected(), 0);
    EXPECT_EQ(c->SendPak(B("early"), 5), 0);  // nothing is queued before the connection is open

    IServer* server = SCreateServer();
    ASSERT_EQ(server->Start(port, 4, 4096, 4096, kMax, 1, "127.0.0.1"), 1);
    ASSERT_TRUE(WaitFor([&] { return c->IsConnected() == 1; }));
    IConnection* s = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (s = server->GetNewConnection()) != nullptr; }));
    ASSERT_EQ(c->SendPak(B("hello"), 5), 1);
    std::string got;
    ASSERT_TRUE(WaitFor([&] {
        u32 n;
        const u8* b = s->RecvPak(n);
        if (b) got = Str(b, n);
        return !got.empty();
    }));
    EXPECT_EQ(got, "hello");
    c->Shutdown();
    ASSERT_TRUE(WaitFor([&] { return s->IsConnected() == 0; }));
    s->Shutdown();
    server->Close();
    server->Release();
}

TEST(Client, BackgroundAttemptsStopAtShutdown) {
    ClientPtr client = StartClient(1);
    std::string longAddr = "127.0.0.1.000000000000000";  // cut to 19 characters
    IConnection* c = client->AllocateClient(longAddr.c_str(), FreePort(), 1);
    ASSERT_NE(c, nullptr);
    const char* addr = nullptr;
    u16 p = 0;
    c->GetPeerInfo(addr, p);
    EXPECT_EQ(std::string(addr), longAddr.substr(0, 19));
    EXPECT_EQ(c->Shutdown(), 0);
    ASSERT_TRUE(WaitFreed(c));
    EXPECT_EQ(c->Shutdown(), 1);  // not in use: nothing changes
    EXPECT_EQ(client->AllocateClient("127.0.0.1", FreePort(), 1), c);
    c->Shutdown();
}

TEST(Client, PeerCloseAndOversizeLeaveTheConnectionUntilShutdown) {
    ClientPtr client = StartClient(2);
    Listener l;
    for (int oversize = 0; oversize < 2; ++oversize) {
        SCOPED_TRACE(oversize);
        IConnection* c = client->AllocateClient("127.0.0.1", l.port, 0);
        ASSERT_NE(c, nullptr);
        int peer = l.Accept();
        ASSERT_GE(peer, 0);
        if (oversize) {
            u32 huge = kMax + 1;
            WriteAll(peer, &huge, 4);
            WriteAll(peer, "junkjunk", 8);
        } else {
            close(peer);
        }
        ASSERT_TRUE(WaitFor([&] {
            u32 n;
            EXPECT_EQ(c->RecvPak(n), nullptr);
            return c->IsConnected() == 0;
        }));
        EXPECT_EQ(c->SendPak(B("x"), 1), 0);
        EXPECT_EQ(c->Shutdown(), 0);
        ASSERT_TRUE(WaitFreed(c));
        if (oversize) {
            EXPECT_TRUE(SeesClose(peer));
            close(peer);
        }
    }
}

// An owner that repeats Shutdown while the pool is freeing the connection must leave no request behind for
// the connection's next allocation.
TEST(Client, RepeatedShutdownNeverReachesTheNextAllocation) {
    ClientPtr client = StartClient(1);
    Listener l;
    int peer = -1;
    for (int i = 0; i < 500; ++i) {
        IConnection* c = client->AllocateClient("127.0.0.1", l.port, 0);
        ASSERT_NE(c, nullptr) << i;
        if (peer >= 0) close(peer);
        peer = l.Accept();
        ASSERT_GE(peer, 0);
        ASSERT_EQ(c->SendPak(B("live"), 4), 1) << "allocation " << i;
        char buf[8];
        ASSERT_TRUE(ReadExact(peer, buf, 8)) << "allocation " << i;
        // As fast as possible, so that some calls fall while the worker thread resets the connection.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (c->Shutdown() == 0) ASSERT_LT(std::chrono::steady_clock::now(), end);
    }
    if (peer >= 0) close(peer);
}

namespace {

// A listening socket on a free loopback port; -1 when none could be had.
i32 RawListener(u16& port) {
    for (int i = 0; i < 20; ++i) {
        i32 s = SSockCreate(1);
        port = FreePort();
        if (s >= 0 && SSockReuseAddr(s) && SSockBind(s, port, "127.0.0.1") && SSockListen(s)) return s;
        if (s >= 0) SSockClose(s);
    }
    return -1;
}

// The processor time of the whole process, in milliseconds.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

}  // namespace

TEST(Client, AnIdleClientSleepsAndWakesForEveryKindOfWork) {
    u16 port = 0;
    i32 listener = RawListener(port);
    ASSERT_GE(listener, 0);
    ClientPtr client = StartClient(2);
    IConnection* open = client->AllocateClient("127.0.0.1", port, 0);
    ASSERT_NE(open, nullptr);
    i32 peer = SSockAccept(listener);
    ASSERT_GE(peer, 0);
    // A second connection keeps trying a port nobody listens on.
    IConnection* trying = client->AllocateClient("127.0.0.1", FreePort(), 1);
    ASSERT_NE(trying, nullptr);

    // Idle: an open connection without traffic and a background attempt that keeps failing cost next to no
    // processor time (two spinning threads would use about the whole wall time each).
    const double cpu0 = ProcessCpuMs();
    const u64 wall0 = SGetMilliSecondes64();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpu = ProcessCpuMs() - cpu0;
    const double wall = static_cast<double>(SGetMilliSecondes64() - wall0);
    EXPECT_LT(cpu, wall * 0.2) << cpu << " ms of processor time in " << wall << " ms";

    // The sleeping mover still sends at once, and reads more than its 4096-byte ring holds while the owner
    // makes room only slowly.
    ASSERT_EQ(open->SendPak(B("ping"), 4), 1);
    char got[8] = {};
    ASSERT_TRUE(WaitFor([&] { return SSockRecv(peer, got, 8) == 8; }));
    EXPECT_EQ(std::string(got + 4, 4), "ping");
    std::string stream;
    const u32 kPackets = 200;
    for (u32 i = 0; i < kPackets; ++i) {
        std::string body(200, static_cast<char>('a' + i % 26));
        u32 len = static_cast<u32>(body.size());
        stream.append(reinterpret_cast<const char*>(&len), 4).append(body);
    }
    std::atomic<bool> sent{false};
    std::thread writer([&] {
        SSockNoBlocking(peer);
        size_t at = 0;
        u64 until = SGetMilliSecondes64() + 20000;
        while (at < stream.size() && SGetMilliSecondes64() < until) {
            ssize_t n = send(peer, stream.data() + at, stream.size() - at, MSG_NOSIGNAL);
            if (n > 0) at += static_cast<size_t>(n);
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sent = at == stream.size();
    });
    u32 received = 0, wrong = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            u32 n = 0;
            if (const u8* b = open->RecvPak(n)) {
                if (n != 200 || b[0] != static_cast<u8>('a' + received % 26)) ++wrong;
                ++received;
            }
            return received == kPackets;
        },
        20000));
    writer.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(open->Shutdown(), 0);
    EXPECT_EQ(trying->Shutdown(), 0);
    EXPECT_TRUE(WaitFreed(open));
    EXPECT_TRUE(WaitFreed(trying));
    SSockClose(peer);
    SSockClose(listener);
}
