#include "net/aeio_modle.h"

#include "tests/net/net_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using namespace nettest;

namespace {

constexpr u32 kMax = 256;

// An engine with one input-output thread and a way to make accepted loopback sockets.
class EngineTest : public ::testing::Test {
protected:
    void Start(u32 slots, u32 ioThreads = 1) {
        ASSERT_EQ(engine.Create(slots, 4096, 4096, kMax), 1);
        for (u32 i = 0; i < ioThreads; ++i)
            io.emplace_back([this] {
                while (!stop.load()) engine.AsyncProcess(200);
            });
    }
    void TearDown() override {
        stop.store(1);
        for (auto& t : io) t.join();
        for (int fd : peers) close(fd);
        engine.Close();
    }
    // Connects a peer and hands the accepted side to the engine; returns the slot, the peer in peer.
    i32 AttachPeer(int& peer) {
        peer = Dial(listener.port);
        int fd = listener.Accept();
        EXPECT_GE(peer, 0);
        EXPECT_GE(fd, 0);
        peers.push_back(peer);
        i32 slot = engine.Attach(fd);
        if (slot < 0) close(fd);
        return slot;
    }
    const u8* WaitPak(i32 slot, u32& len) {
        const u8* p = nullptr;
        u32 gen = engine.Generation(slot);
        WaitFor([&] { return (p = engine.RecvPak(slot, gen, len)) != nullptr; });
        return p;
    }

    SAEIOModle engine;
    Listener listener;
    std::atomic<int> stop{0};
    std::vector<std::thread> io;
    std::vector<int> peers;
};

const u8* B(const std::string& s) { return reinterpret_cast<const u8*>(s.data()); }

}  // namespace

TEST(Engine, CreateNeedsTwoSlotsAndRingSizes) {
    SAEIOModle e;
    EXPECT_EQ(e.Create(1, 4096, 4096, kMax), 0);  // the epoll size hint would be 0
    EXPECT_EQ(e.Create(0, 4096, 4096, kMax), 0);
    EXPECT_EQ(e.Create(2, 0, 4096, kMax), 0);
    EXPECT_EQ(e.Create(2, 4096, 0, kMax), 0);
    EXPECT_EQ(e.Create(2, 4096, 4096, 0), 0);
    EXPECT_EQ(e.Create(2, 0xFFFFFFFFu, 4096, kMax), 0);  // whole pages of it do not fit 32 bits
    EXPECT_EQ(e.Create(2, 4096, 0xFFFFF001u, kMax), 0);
    EXPECT_EQ(e.Create(2, 4096, 4096, kMax), 1);
    EXPECT_EQ(e.SlotCount(), 2u);
    // Every operation fails on an index outside the table.
    u32 len = 7;
    EXPECT_EQ(e.SendPak(2, 0, B("x"), 1), 0);
    EXPECT_EQ(e.RecvPak(-1, 0, len), nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(e.Shutdown(2, 0), 0);
    EXPECT_EQ(e.IsConnected(5, 0), 0);
    EXPECT_EQ(e.AsyncProcess(10), 0);
}

// Resident memory of this process in KiB, from /proc.
long ResidentKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

// A server sized for many players must not pay for all their rings before they connect.
TEST(Engine, RingsOfUnusedSlotsAreReservedWithoutBeingTouched) {
    SAEIOModle e;
    const long before = ResidentKb();
    ASSERT_EQ(e.Create(4000, 256 * 1024, 64 * 1024, kMax), 1);  // 1.25 GiB of rings
    const long after = ResidentKb();
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, 64 * 1024) << "KiB made resident by Create";
    // The first slot used gets working rings.
    Listener l;
    int peer = Dial(l.port);
    int fd = l.Accept();
    i32 slot = e.Attach(fd);
    ASSERT_GE(slot, 0);
    std::atomic<int> stop{0};
    std::thread io([&] {
        while (!stop.load()) e.AsyncProcess(200);
    });
    const u8 pak[] = {3, 0, 0, 0, 'a', 'b', 'c'};
    ASSERT_EQ(send(peer, pak, sizeof pak, 0), 7);
    u32 len = 0;
    const u8* p = nullptr;
    const u32 gen = e.Generation(slot);
    EXPECT_TRUE(WaitFor([&] { return (p = e.RecvPak(slot, gen, len)) != nullptr; }));
    EXPECT_EQ(len, 3u);
    stop.store(1);
    io.join();
    close(peer);
    e.Close();
}

TEST_F(EngineTest, HighestSlotFirstAndFreedSlotReusedNext) {
    Start(4);
    int p1, p2, p3;
    i32 a = AttachPeer(p1);
    i32 b = AttachPeer(p2);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 2);
    u32 gen = engine.Generation(a);
    EXPECT_EQ(engine.Shutdown(a, gen), 1);
    ASSERT_TRUE(SeesClose(p1));
    // The input-output thread frees the slot after closing it; the next attach gets it back.
    ASSERT_TRUE(WaitFor([&] { return engine.FreeSlotCount() == 3; }));
    i32 c = AttachPeer(p3);
    EXPECT_EQ(c, 3);
    EXPECT_NE(engine.Generation(c), gen);
}

TEST_F(EngineTest, FramingSkipsEmptyPacketsAndBoundsBodies) {
    Start(2);
    int peer;
    i32 s = AttachPeer(peer);
    ASSERT_GE(s, 0);
    u32 gen = engine.Generation(s);
    // Empty packets between others are consumed and yield nothing.
    std::string wire = Frame("first") + Frame("") + Frame("") + Frame("second");
    ASSERT_TRUE(WriteAll(peer, wire.data(), wire.size()));
    u32 len = 0;
    const u8* p = WaitPak(s, len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), len), "first");
    p = WaitPak(s, len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), len), "second");

    // Sending: a body of the maximum less 4 fits, one of the maximum does not.
    std::string big(kMax - 4, 'b');
    EXPECT_EQ(engine.SendPak(s, gen, B(big), kMax - 4), 1);
    std::string over(kMax, 'o');
    EXPECT_EQ(engine.SendPak(s, gen, B(over), kMax), 0);
    char head[4];
    ASSERT_TRUE(ReadExact(peer, head, 4));
    u32 n;
    std::memcpy(&n, head, 4);
    EXPECT_EQ(n, kMax - 4);
    std::string got(n, '\0');
    ASSERT_TRUE(ReadExact(peer, got.data(), n));
    EXPECT_EQ(got, big);

    // Receiving: a body of exactly the maximum is still a packet.
    std::string full(kMax, 'f');
    wire = Frame(full);
    ASSERT_TRUE(WriteAll(peer, wire.data(), wire.size()));
    p = WaitPak(s, len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), len), full);

    // Raw bytes both ways.
    EXPECT_EQ(engine.Send(s, gen, B("raw!"), 4), 1);
    char raw[4];
    ASSERT_TRUE(ReadExact(peer, raw, 4));
    EXPECT_EQ(std::string(raw, 4), "raw!");
    ASSERT_TRUE(WriteAll(peer, "xyz", 3));
    const u8* r = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (r = engine.Recv(s, gen, 3)) != nullptr; }));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r), 3), "xyz");
}

TEST_F(EngineTest, DataWaitingBeforeAttachIsRead) {
    Start(2);
    int peer = Dial(listener.port);
    peers.push_back(peer);
    std::string wire = Frame("early");
    ASSERT_TRUE(WriteAll(peer, wire.data(), wire.size()));
    int fd = listener.Accept();
    ASSERT_GE(fd, 0);
    i32 s = engine.Attach(fd);
    ASSERT_GE(s, 0);
    u32 stSend, stRecv, hang;
    u64 bytesSent, bytesRecv = 0;
    // The input-output thread reads it before the owner asks for anything.
    ASSERT_TRUE(WaitFor([&] {
        engine.GetStatInfo(stSend, stRecv, bytesSent, bytesRecv, hang);
        return bytesRecv == wire.size();
    }));
    u32 len;
    const u8* p = WaitPak(s, len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), len), "early");
}

TEST_F(EngineTest, PeerCloseFailsOperationsButKeepsSlotUntilShutdown) {
    Start(2);
    int peer;
    i32 s = AttachPeer(peer);
    u32 gen = engine.Generation(s);
    ASSERT_EQ(engine.IsConnected(s, gen), 1);
    close(peer);
    peers.clear();
    ASSERT_TRUE(WaitFor([&] { return engine.IsConnected(s, gen) == 0; }));
    u32 len;
    EXPECT_EQ(engine.SendPak(s, gen, B("x"), 1), 0);
    EXPECT_EQ(engine.Send(s, gen, B("x"), 1), 0);
    EXPECT_EQ(engine.RecvPak(s, gen, len), nullptr);
    EXPECT_EQ(engine.Recv(s, gen, 1), nullptr);
    // The slot is still held: the other slot is handed out, then none is left.
    int p2, p3;
    EXPECT_EQ(AttachPeer(p2), 0);
    EXPECT_EQ(AttachPeer(p3), -1);
    EXPECT_EQ(engine.Shutdown(s, gen), 1);
    ASSERT_TRUE(WaitFor([&] { return engine.FreeSlotCount() == 1; }));
    int p4;
    EXPECT_EQ(AttachPeer(p4), s);
}

TEST_F(EngineTest, ShutdownFailsOwnerCallsAtOnceAndIsIdempotent) {
    Start(2);
    EXPECT_EQ(engine.Shutdown(0, engine.Generation(0)), 1);  // not attached: nothing to do
    int peer;
    i32 s = AttachPeer(peer);
    u32 gen = engine.Generation(s);
    EXPECT_EQ(engine.Shutdown(s, gen), 1);
    u32 len;
    EXPECT_EQ(engine.SendPak(s, gen, B("x"), 1), 0);
    EXPECT_EQ(engine.Send(s, gen, B("x"), 1), 0);
    EXPECT_EQ(engine.RecvPak(s, gen, len), nullptr);
    EXPECT_EQ(engine.Recv(s, gen, 1), nullptr);
    EXPECT_EQ(engine.Shutdown(s, gen), 1);
    EXPECT_TRUE(SeesClose(peer));
}

TEST_F(EngineTest, StaleGenerationNeverReachesTheNextConnection) {
    Start(2);
    int pa, pb;
    i32 a = AttachPeer(pa);
    u32 genA = engine.Generation(a);
    ASSERT_EQ(engine.Shutdown(a, genA), 1);
    ASSERT_TRUE(SeesClose(pa));
    // The freed slot goes to the next connection (it is pushed back on top of the free stack).
    ASSERT_TRUE(WaitFor([&] { return engine.FreeSlotCount() == 2; }));
    i32 b = AttachPeer(pb);
    ASSERT_EQ(b, a);
    u32 genB = engine.Generation(b);
    EXPECT_NE(genA, genB);
    EXPECT_EQ(engine.SendPak(a, genA, B("late"), 4), 0);
    EXPECT_EQ(engine.IsConnected(a, genA), 0);
    EXPECT_EQ(engine.Shutdown(a, genA), 1);  // refused quietly, must not close the new connection
    EXPECT_EQ(engine.IsConnected(b, genB), 1);
    ASSERT_EQ(engine.SendPak(b, genB, B("mine"), 4), 1);
    char buf[8];
    ASSERT_TRUE(ReadExact(pb, buf, 8));
    EXPECT_EQ(std::string(buf + 4, 4), "mine");
}

TEST_F(EngineTest, OversizeAnnouncementMarksBroken) {
    Start(2);
    int peer;
    i32 s = AttachPeer(peer);
    u32 gen = engine.Generation(s);
    u32 huge = kMax + 1;
    ASSERT_TRUE(WriteAll(peer, &huge, 4));
    ASSERT_TRUE(WriteAll(peer, "abcd", 4));
    u32 len;
    ASSERT_TRUE(WaitFor([&] {
        engine.RecvPak(s, gen, len);
        return engine.IsConnected(s, gen) == 0;
    }));
    EXPECT_EQ(engine.SendPak(s, gen, B("x"), 1), 0);
    EXPECT_EQ(engine.Shutdown(s, gen), 1);
    EXPECT_TRUE(SeesClose(peer));
}

// Several input-output threads, a full receive ring that pauses reading, and packets straddling the ring's
// end: everything arrives whole and in order.
TEST_F(EngineTest, ReadingPausesOnFullRingAndResumes) {
    Start(2, 3);
    int peer;
    i32 s = AttachPeer(peer);
    u32 gen = engine.Generation(s);
    std::string all;
    for (int i = 0; i < 400; ++i) all += Frame(std::string(static_cast<size_t>(50 + i % 150), static_cast<char>('a' + i % 26)));
    std::thread writer([&] { WriteAll(peer, all.data(), all.size()); });
    std::string got;
    int n = 0;
    WaitFor([&] {
        u32 len;
        while (const u8* p = engine.RecvPak(s, gen, len)) {
            got += Frame(std::string(reinterpret_cast<const char*>(p), len));
            ++n;
        }
        return n == 400;
    }, 10000);
    writer.join();
    EXPECT_EQ(n, 400);
    EXPECT_TRUE(got == all);
}

// Empty packets alone can fill the receive ring; taking them must make room and let reading resume.
TEST_F(EngineTest, EmptyPacketsFillingTheRingDoNotStallReading) {
    Start(2);
    int peer;
    i32 s = AttachPeer(peer);
    u32 gen = engine.Generation(s);
    std::string wire;
    for (int i = 0; i < 3000; ++i) wire += Frame("");  // three times the ring
    wire += Frame("end");
    std::thread writer([&] { WriteAll(peer, wire.data(), wire.size()); });
    std::string got;
    int packets = 0;
    WaitFor([&] {
        u32 len;
        while (const u8* p = engine.RecvPak(s, gen, len)) {
            got.assign(reinterpret_cast<const char*>(p), len);
            ++packets;
        }
        return packets > 0;
    });
    writer.join();
    EXPECT_EQ(packets, 1);
    EXPECT_EQ(got, "end");
}

// With small kernel buffers the engine's writes stop short and resume on the writable edge, and the send
// ring wraps many times: the peer still reads every packet whole and in order.
TEST_F(EngineTest, WritesResumeAfterAFullKernelBufferAndAcrossTheRingEnd) {
    Start(2);
    int peer = Dial(listener.port);
    int fd = listener.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_GE(fd, 0);
    peers.push_back(peer);
    int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    i32 s = engine.Attach(fd);
    ASSERT_GE(s, 0);
    u32 gen = engine.Generation(s);
    std::string expect;
    for (int i = 0; i < 3000; ++i) expect += Frame(std::string(static_cast<size_t>(20 + i % 180), static_cast<char>('A' + i % 26)));
    std::string got(expect.size(), '\0');
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // let the kernel buffers fill first
        ReadExact(peer, &got[0], got.size(), 10000);
    });
    size_t at = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (at < expect.size() && std::chrono::steady_clock::now() < end) {
        u32 len;
        std::memcpy(&len, &expect[at], 4);
        if (engine.SendPak(s, gen, reinterpret_cast<const u8*>(&expect[at + 4]), len))
            at += 4 + len;
        else
            std::this_thread::yield();  // ring full: the input-output thread drains it
    }
    reader.join();
    EXPECT_EQ(at, expect.size());
    EXPECT_TRUE(got == expect);
}

// Input-output threads that cannot keep up serve the ready sockets in turn: a socket that became ready while
// another kept becoming ready again is not left behind it (its player was dropped as silent, hearing nothing).
TEST_F(EngineTest, ABusySocketDoesNotKeepAnEarlierOneWaiting) {
    Start(3, 0);  // no input-output thread: the test makes the passes
    int peerA = -1, peerC = -1;
    const i32 a = AttachPeer(peerA);
    const i32 c = AttachPeer(peerC);
    ASSERT_GE(a, 0);
    ASSERT_GE(c, 0);
    // The registrations' first notifications are worked off first.
    for (int i = 0; i < 10; ++i) engine.AsyncProcess(200);
    const u32 genA = engine.Generation(a), genC = engine.Generation(c);
    ASSERT_EQ(engine.SendPak(c, genC, B("late"), 4), 1);
    int passes = 0;
    char buf[64];
    bool cGotIt = false;
    while (passes < 20 && !cGotIt) {
        // A has more to send before every pass, as a crowded player's connection has.
        ASSERT_EQ(engine.SendPak(a, genA, B("busy"), 4), 1);
        engine.AsyncProcess(1);
        ++passes;
        while (recv(peerA, buf, sizeof buf, MSG_DONTWAIT) > 0) {
        }
        cGotIt = WaitFor([&] { return recv(peerC, buf, sizeof buf, MSG_DONTWAIT) > 0; }, 20);
    }
    EXPECT_TRUE(cGotIt) << "C's packet still waiting after " << passes << " passes";
    EXPECT_LE(passes, 2);
}
