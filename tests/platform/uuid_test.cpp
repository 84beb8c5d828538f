#include "platform/uuid.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/logic_uuid.h"
#include "platform/thread.h"

namespace {

std::string Text(const SUUID& u) {
    char b[50];
    u.ToString(b, sizeof(b));
    return b;
}

// The address eth0..eth3 (in that order) or else the first non-loopback interface shows under /sys, or ""
// when the machine has none.
std::string ExpectedNode() {
    auto read = [](const std::string& name) {
        std::ifstream f("/sys/class/net/" + name + "/address");
        std::string a;
        std::getline(f, a);
        return a.size() == 17 && a != "00:00:00:00:00:00" ? a : std::string();
    };
    for (const char* n : {"eth0", "eth1", "eth2", "eth3"})
        if (auto a = read(n); !a.empty()) return a;
    return "";
}

}  // namespace

TEST(Uuid, TextOfFixedRecord) {
    SUUID zero;
    EXPECT_EQ(Text(zero), "00000000-0000-0000-00000000-000000000000-00000000");
    SUUID u;
    u.m_timeLow = 0x01234567;
    u.m_timeMid = 0x89AB;
    u.m_timeHiVersion = 0x1000;
    u.m_sequence = 5;
    const u8 node[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::memcpy(u.m_node, node, 6);
    u.m_thread = 0x0102;
    u.m_process = 0x0304;
    EXPECT_EQ(Text(u), "01234567-89ab-1000-00000005-001a2b3c4d5e-01020304");
    EXPECT_EQ(Text(u).size(), 49u);

    SLUUID key(u);
    EXPECT_STREQ(key.Text(), "01234567-89ab-1000-00000005-001a2b3c4d5e-01020304");
    EXPECT_EQ(key.m_text[49], '\0');
    EXPECT_EQ(static_cast<const void*>(&key), static_cast<const void*>(key.m_text));
    SLUUID reused(std::string(49, 'k').c_str());  // a key written over in place ends as a fresh one
    reused.Set(u);
    EXPECT_EQ(reused, key);
    char small[10];
    u.ToString(small, sizeof(small));
    EXPECT_STREQ(small, "01234567-");
}

TEST(Uuid, TextOfEveryDigitInEveryPlace) {
    // Each record puts one digit value in every place of every field; the text must be the printf form.
    for (u32 d = 0; d < 16; ++d) {
        const u32 w = d * 0x11111111u, r = (15 - d) * 0x01010101u | d * 0x10101010u;
        SUUID u;
        u.m_timeLow = w;
        u.m_timeMid = static_cast<u16>(r);
        u.m_timeHiVersion = static_cast<u16>(w >> 4);
        u.m_sequence = r;
        for (int i = 0; i < 6; ++i) u.m_node[i] = static_cast<u8>(i % 2 ? w : r);
        u.m_thread = w & 0xFFFFu;
        u.m_process = r & 0xFFFFu;
        char want[64];
        std::snprintf(want, sizeof(want), "%8.8x-%4.4x-%4.4x-%8.8x-%2.2x%2.2x%2.2x%2.2x%2.2x%2.2x-%4.4x%4.4x", u.m_timeLow,
                      u.m_timeMid, u.m_timeHiVersion, u.m_sequence, u.m_node[0], u.m_node[1], u.m_node[2], u.m_node[3],
                      u.m_node[4], u.m_node[5], u.m_thread, u.m_process);
        char got[50];
        std::memset(got, 'x', sizeof(got));
        EXPECT_EQ(u.ToString(got, sizeof(got)), 49u) << d;
        EXPECT_STREQ(got, want) << d;
        EXPECT_EQ(SLUUID(u), SLUUID(want)) << d;
    }
}

TEST(Uuid, TextOfWideThreadAndProcessFieldsAndEveryCut) {
    // The two last fields hold 32 bits: a value above 16 bits takes the digits it needs.
    SUUID u;
    u.m_timeLow = 0xFFFFFFFF;
    u.m_sequence = 0x80000000;
    u.m_thread = 0x12345;
    u.m_process = 0xABCDEF01;
    const std::string full = "ffffffff-0000-0000-80000000-000000000000-12345abcdef01";
    char b[64];
    u.ToString(b, sizeof(b));
    EXPECT_STREQ(b, full.c_str());
    for (u32 size = 1; size <= full.size() + 1; ++size) {
        std::memset(b, 'x', sizeof b);
        EXPECT_EQ(u.ToString(b, size), size - 1) << size;
        EXPECT_EQ(std::string(b), full.substr(0, size - 1)) << size;
    }
}

TEST(Uuid, GeneratedFields) {
    SUUID a, b;
    timespec t0{};
    clock_gettime(CLOCK_REALTIME, &t0);
    ASSERT_EQ(SUUID::Generate(a), 1);
    ASSERT_EQ(SUUID::Generate(b), 1);
    EXPECT_EQ(b.m_sequence, a.m_sequence + 1);
    EXPECT_EQ(a.m_timeHiVersion & 0xF000, 0x1000);
    EXPECT_EQ(a.m_process, static_cast<u32>(getpid()) & 0xFFFF);
    EXPECT_EQ(a.m_thread, static_cast<u32>(SThreadGetCurID()) & 0xFFFF);
    // The time is real time in 100 ns units, not time since boot.
    const u64 t = u64(a.m_timeLow) | (u64(a.m_timeMid) << 32) | (u64(a.m_timeHiVersion & 0x0FFF) << 48);
    const u64 now = u64(t0.tv_sec) * 10000000u + u64(t0.tv_nsec) / 100u;
    EXPECT_LE(now - 10000000u, t);
    EXPECT_LE(t, now + 10000000u);
    // One node address for the whole process, never all zero.
    EXPECT_EQ(0, std::memcmp(a.m_node, b.m_node, 6));
    const u8 zero[6] = {};
    EXPECT_NE(0, std::memcmp(a.m_node, zero, 6));
    const std::string want = ExpectedNode();
    if (!want.empty()) {
        char got[18];
        std::snprintf(got, sizeof(got), "%02x:%02x:%02x:%02x:%02x:%02x", a.m_node[0], a.m_node[1], a.m_node[2],
                      a.m_node[3], a.m_node[4], a.m_node[5]);
        EXPECT_EQ(want, got);
    }
}

// Which interface gives the node, from interface lines as the machine would show them.
TEST(Uuid, NodeFallsBackToAnotherInterfaceThenToARandomMulticastId) {
    struct Case {
        const char* what;
        const char* lines;
        const char* node;  // null: none qualifies
    } const cases[] = {
        {"eth0 before the rest", "lo 00:00:00:00:00:00 loopback\nwlan0 0a:0b:0c:0d:0e:0f\neth0 52:54:00:12:34:56\n",
         "52:54:00:12:34:56"},
        {"eth1 when eth0 has no address", "eth0 00:00:00:00:00:00\nens3 02:00:00:00:00:01\neth1 02:00:00:00:00:02",
         "02:00:00:00:00:02"},
        {"eth0..eth3 in that order", "eth3 02:00:00:00:00:03\neth2 02:00:00:00:00:02\n", "02:00:00:00:00:02"},
        {"no eth: the first other interface", "lo 00:00:00:00:00:00 loopback\nens3 52:54:00:aa:bb:cc\nens4 52:54:00:aa:bb:cd\n",
         "52:54:00:aa:bb:cc"},
        {"a loopback with an address is no card", "lo0 02:00:00:00:00:09 loopback\nveth7 0e:00:00:00:00:07\n",
         "0e:00:00:00:00:07"},
        {"only loopback", "lo 00:00:00:00:00:00 loopback\n", nullptr},
        {"lines that are no interface", "garbage\n\neth0 zz:00:00:00:00:00\n", nullptr},
        {"nothing at all", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        u8 node[6] = {9, 9, 9, 9, 9, 9};
        ASSERT_EQ(SUUIDPickNode(c.lines, node), c.node ? 1 : 0);
        if (!c.node) continue;
        char got[18];
        std::snprintf(got, sizeof(got), "%02x:%02x:%02x:%02x:%02x:%02x", node[0], node[1], node[2], node[3], node[4],
                      node[5]);
        EXPECT_STREQ(got, c.node);
    }
    // With none, the node is drawn: the multicast bit set, and a different one each time.
    u8 a[6], b[6];
    SUUIDRandomNode(a);
    SUUIDRandomNode(b);
    EXPECT_EQ(a[0] & 1, 1);
    EXPECT_EQ(b[0] & 1, 1);
    EXPECT_NE(0, std::memcmp(a, b, 6));
}

TEST(Uuid, MillionFromFourThreadsNeverRepeat) {
    constexpr int kThreads = 4, kEach = 250000;
    std::vector<std::array<u8, 26>> all(kThreads * kEach);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&all, t] {
            for (int i = 0; i < kEach; ++i) {
                SUUID u;
                SUUID::Generate(u);
                std::memcpy(all[size_t(t) * kEach + i].data(), &u, 26);
            }
        });
    for (auto& th : threads) th.join();
    // libc's sort keeps this quick in an unoptimised build.
    std::qsort(all.data(), all.size(), 26, [](const void* x, const void* y) { return std::memcmp(x, y, 26); });
    size_t repeats = 0;
    for (size_t i = 1; i < all.size(); ++i) repeats += std::memcmp(all[i - 1].data(), all[i].data(), 26) == 0;
    EXPECT_EQ(repeats, 0u);
}

TEST(LogicUuid, OrderAndEquality) {
    SLUUID empty, a("0000000a-0000-1000-00000001-001a2b3c4d5e-00010002"),
        b("0000000b-0000-1000-00000001-001a2b3c4d5e-00010002");
    EXPECT_EQ(empty, SLUUID(""));
    EXPECT_EQ(empty, SLUUID(static_cast<const char*>(nullptr)));
    EXPECT_LT(empty, a);
    EXPECT_LT(a, b);
    EXPECT_EQ(a, SLUUID(a.Text()));
    EXPECT_NE(a, b);
    // Unsigned byte order: a high byte sorts after ASCII.
    EXPECT_LT(SLUUID("z"), SLUUID("\xC8"));
    // A text longer than 49 characters is cut, keeping the terminating zero.
    SLUUID longKey(std::string(80, 'k').c_str());
    EXPECT_EQ(std::string(longKey.Text()), std::string(49, 'k'));
    std::map<SLUUID, int> m{{b, 2}, {a, 1}};
    EXPECT_EQ(m.begin()->second, 1);
}
