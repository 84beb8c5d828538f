#include "platform/ringbuffer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/thread.h"

namespace {

// A ring of total 101 bytes and maximum packet 48: capacity 49, tail area at offset 53.
struct SmallRing : ::testing::Test {
    u8 mem[101];
    SRingBuffer ring;
    void SetUp() override { ASSERT_EQ(ring.Init(mem, sizeof(mem), 48), 1); }
    // Moves both positions to `at` with a throw-away send and receive.
    void Advance(u32 at) {
        std::vector<u8> junk(at, 0xEE);
        ASSERT_EQ(ring.Send(junk.data(), at), 1);
        ASSERT_NE(ring.Recv(at), nullptr);
        ASSERT_EQ(ring.Recv(1), nullptr);  // an empty receive releases the hand-out
    }
};

}  // namespace

TEST(RingBuffer, InitSizes) {
    u8 mem[128];
    SRingBuffer r;
    EXPECT_EQ(r.Init(mem, 100, 48), 0);
    EXPECT_EQ(r.Init(nullptr, 101, 48), 0);
    EXPECT_EQ(r.Init(mem, 0xFFFFFFFFu, 0x80000000u), 0);  // 2 * M + 4 overflows 32 bits
    ASSERT_EQ(r.Init(mem, 101, 48), 1);
    EXPECT_EQ(r.GetCapacity(), 49u);
    EXPECT_EQ(r.GetEmptySize(), 48u);
    EXPECT_EQ(r.GetDataSize(), 0u);
    r.Clear();
    EXPECT_EQ(r.GetEmptySize(), 0u);
    EXPECT_EQ(r.Send("x", 1), 0);
    EXPECT_EQ(r.Reinit(), 0);
    u32 len = 7;
    EXPECT_EQ(r.RecvPak(len), nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(r.PreFillEmpty(len), nullptr);
    EXPECT_EQ(r.PreSuckData(len), nullptr);
}

TEST_F(SmallRing, OneByteAlwaysStaysFree) {
    u8 data[48];
    for (int i = 0; i < 48; ++i) data[i] = static_cast<u8>(i);
    EXPECT_EQ(ring.CanFill(48), 1);
    EXPECT_EQ(ring.CanFill(49), 0);
    EXPECT_EQ(ring.Send(data, 48), 1);
    EXPECT_EQ(ring.GetEmptySize(), 0u);
    EXPECT_EQ(ring.CanFill(1), 0);
    EXPECT_EQ(ring.Send(data, 1), 0);
    EXPECT_EQ(ring.SendBuffer(data, 1), 0u);
    EXPECT_EQ(ring.GetDataSize(), 48u);
    EXPECT_EQ(ring.CanSuck(48), 1);
    EXPECT_EQ(ring.CanSuck(49), 0);
    u8* got = ring.Recv(48);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(memcmp(got, data, 48), 0);
    // Refusals consume nothing.
    EXPECT_EQ(ring.Send(nullptr, 1), 0);
    EXPECT_EQ(ring.Send(data, 0), 0);
    EXPECT_EQ(ring.Recv(0), nullptr);
    EXPECT_EQ(ring.Recv(49), nullptr);
}

TEST_F(SmallRing, PacketLimits) {
    u8 body[48] = {};
    EXPECT_EQ(ring.SendPak(body, 45), 0);  // M - 3
    EXPECT_EQ(ring.SendPak(nullptr, 3), 0);
    EXPECT_EQ(ring.SendPak(body, 44), 1);  // M - 4
    EXPECT_EQ(ring.GetEmptySize(), 0u);
    u32 len = 0;
    EXPECT_NE(ring.RecvPak(len), nullptr);
    EXPECT_EQ(len, 44u);
    EXPECT_EQ(ring.RecvPak(len), nullptr);
    EXPECT_EQ(len, 0u);
}

TEST_F(SmallRing, StraddlingPacketComesFromTailArea) {
    Advance(40);  // 9 bytes to the ring's end
    u8 body[20];
    for (int i = 0; i < 20; ++i) body[i] = static_cast<u8>(100 + i);
    ASSERT_EQ(ring.SendPak(body, 20), 1);
    u32 len = 0;
    u8* got = ring.RecvPak(len);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(len, 20u);
    EXPECT_EQ(got, mem + 53);  // handed out from the tail area
    EXPECT_EQ(memcmp(got, body, 20), 0);
}

TEST_F(SmallRing, PacketsAtEveryOffset) {
    // Every start offset against sizes that end just before, exactly at and just past the ring's end, so both
    // the in-place and the wrapped forms of each side are taken.
    for (u32 at = 0; at < ring.GetCapacity(); ++at)
        for (u32 n : {0u, 1u, 3u, 4u, 5u, 20u, 43u, 44u}) {
            SCOPED_TRACE(::testing::Message() << "offset " << at << " size " << n);
            ring.Reinit();
            if (at) Advance(at);
            u8 body[44];
            for (u32 i = 0; i < n; ++i) body[i] = static_cast<u8>(at * 7 + i);
            ASSERT_EQ(ring.SendPak(body, n), 1);
            const bool second = n + 4 + 5 <= 48;  // a following packet, when it fits beside the first
            if (second) {
                ASSERT_EQ(ring.SendPak("z", 1), 1);
            }
            u32 len = 99;
            u8* got = ring.RecvPak(len);
            if (n == 0) {
                EXPECT_EQ(got, nullptr);
                EXPECT_EQ(len, 0u);
            } else {
                ASSERT_NE(got, nullptr);
                EXPECT_EQ(len, n);
                EXPECT_EQ(memcmp(got, body, n), 0);
                EXPECT_TRUE(got == mem + 53 || (got >= mem && got + n <= mem + ring.GetCapacity()));
            }
            if (second) {
                got = ring.RecvPak(len);
                ASSERT_NE(got, nullptr);
                EXPECT_EQ(len, 1u);
                EXPECT_EQ(*got, 'z');
            }
            EXPECT_EQ(ring.RecvPak(len), nullptr);
            EXPECT_EQ(ring.GetPendingLength(), 0u);
            EXPECT_EQ(ring.GetEmptySize(), 48u);
        }
}

TEST_F(SmallRing, PartialPacketsWait) {
    u32 n = 10;
    ASSERT_EQ(ring.Send(&n, 2), 1);
    u32 len = 99;
    EXPECT_EQ(ring.RecvPak(len), nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(ring.GetDataSize(), 2u);  // nothing consumed
    ASSERT_EQ(ring.Send(reinterpret_cast<u8*>(&n) + 2, 2), 1);
    ASSERT_EQ(ring.Send("01234", 5), 1);
    EXPECT_EQ(ring.RecvPak(len), nullptr);  // length read, half the body
    EXPECT_EQ(ring.GetPendingLength(), 10u);
    ASSERT_EQ(ring.Send("56789", 5), 1);
    u8* got = ring.RecvPak(len);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(len, 10u);
    EXPECT_EQ(memcmp(got, "0123456789", 10), 0);
    EXPECT_EQ(ring.GetPendingLength(), 0u);
}

TEST_F(SmallRing, ZeroLengthPacketIsSkipped) {
    ASSERT_EQ(ring.SendPak(nullptr, 0), 1);
    ASSERT_EQ(ring.SendPak("abc", 3), 1);
    u32 len = 5;
    EXPECT_EQ(ring.RecvPak(len), nullptr);
    EXPECT_EQ(len, 0u);
    u8* got = ring.RecvPak(len);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(memcmp(got, "abc", 3), 0);
}

TEST_F(SmallRing, OversizedDeclaredLengthIsVisiblyBroken) {
    u32 n = 49;  // above the maximum packet
    ASSERT_EQ(ring.Send(&n, 4), 1);
    ASSERT_EQ(ring.Send("xyz", 3), 1);
    u32 len = 0;
    EXPECT_EQ(ring.IsBroken(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ring.RecvPak(len), nullptr);
    EXPECT_EQ(ring.IsBroken(), 1);
    EXPECT_EQ(ring.GetPendingLength(), 49u);
    ASSERT_EQ(ring.Reinit(), 1);
    EXPECT_EQ(ring.IsBroken(), 0);
}

TEST_F(SmallRing, HandedOutBytesSurviveAFullProducer) {
    ASSERT_EQ(ring.Send("hello", 5), 1);
    u8* got = ring.Recv(5);
    ASSERT_NE(got, nullptr);
    u8 fill[48];
    memset(fill, 0x55, sizeof(fill));
    EXPECT_EQ(ring.SendBuffer(fill, 48), 43u);  // the hand-out is not released yet
    EXPECT_EQ(memcmp(got, "hello", 5), 0);
    EXPECT_EQ(ring.Recv(43), got + 5);  // releases "hello"
    EXPECT_EQ(ring.GetEmptySize(), 5u);
}

TEST_F(SmallRing, InPlaceFillWrapsToTheBase) {
    Advance(30);
    u32 len = 0;
    u8* at = ring.PreFillEmpty(len);
    EXPECT_EQ(at, mem + 30);
    EXPECT_EQ(len, 19u);  // to the ring's end
    EXPECT_EQ(ring.EndFillEmpty(20), 0);
    memset(at, 7, len);
    EXPECT_EQ(ring.EndFillEmpty(len), 1);
    at = ring.PreFillEmpty(len);
    EXPECT_EQ(at, mem);  // wrapped
    EXPECT_EQ(len, 29u);  // up to one byte before the reader

    u8* data = ring.PreSuckData(len);
    EXPECT_EQ(data, mem + 30);
    EXPECT_EQ(len, 19u);
    EXPECT_EQ(ring.EndSuckData(20), 0);
    EXPECT_EQ(ring.EndSuckData(19), 1);
    EXPECT_EQ(ring.PreSuckData(len), nullptr);
    EXPECT_EQ(ring.GetDataSize(), 0u);

    // With the reader at the base, filling to the end must leave the free byte.
    ring.Reinit();
    at = ring.PreFillEmpty(len);
    EXPECT_EQ(at, mem);
    EXPECT_EQ(len, 48u);
}

TEST_F(SmallRing, RecvBufferHandsOutAllItCan) {
    Advance(40);
    u8 data[30];
    for (int i = 0; i < 30; ++i) data[i] = static_cast<u8>(i);
    ASSERT_EQ(ring.Send(data, 30), 1);
    u32 len = 0;
    u8* got = ring.RecvBuffer(len);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(len, 30u);
    EXPECT_EQ(memcmp(got, data, 30), 0);
    EXPECT_EQ(ring.RecvBuffer(len), nullptr);
    EXPECT_EQ(len, 0u);
}

TEST(RingBuffer, TenMillionPacketsInOrder) {
    constexpr u32 kPackets = 10000000;
    std::vector<u8> mem(64 * 1024 + 2 * 64 + 4);
    SRingBuffer ring;
    ASSERT_EQ(ring.Init(mem.data(), static_cast<u32>(mem.size()), 64), 1);
    std::thread producer([&] {
        u8 body[16];
        for (u32 i = 0; i < kPackets; ++i) {
            memcpy(body, &i, 4);
            u32 n = 4 + (i % 13);  // uneven sizes so packets straddle the end at every offset
            memset(body + 4, static_cast<u8>(i), n - 4);
            while (!ring.SendPak(body, n)) SThreadYield();
        }
    });
    u32 errors = 0;
    for (u32 i = 0; i < kPackets;) {
        u32 len = 0;
        u8* p = ring.RecvPak(len);
        if (!p) continue;
        u32 seq;
        memcpy(&seq, p, 4);
        if (seq != i || len != 4 + (i % 13) || (len > 4 && p[len - 1] != static_cast<u8>(i))) ++errors;
        ++i;
    }
    producer.join();
    EXPECT_EQ(errors, 0u);
    u32 len;
    EXPECT_EQ(ring.RecvPak(len), nullptr);
}

TEST(RingBuffer, InPlaceStreamAcrossThreads) {
    constexpr u32 kBytes = 4000000;
    std::vector<u8> mem(997 + 2 * 100 + 4);  // an odd capacity so fills wrap at varying points
    SRingBuffer ring;
    ASSERT_EQ(ring.Init(mem.data(), static_cast<u32>(mem.size()), 100), 1);
    std::thread producer([&] {
        u32 sent = 0;
        while (sent < kBytes) {
            u32 len = 0;
            u8* at = ring.PreFillEmpty(len);
            if (!at) continue;
            if (len > kBytes - sent) len = kBytes - sent;
            if (len > 37) len = 37;
            for (u32 k = 0; k < len; ++k) at[k] = static_cast<u8>((sent + k) * 7);
            ASSERT_EQ(ring.EndFillEmpty(len), 1);
            sent += len;
        }
    });
    u32 got = 0, errors = 0;
    while (got < kBytes) {
        u32 len = 0;
        u8* at = ring.PreSuckData(len);
        if (!at) continue;
        for (u32 k = 0; k < len; ++k)
            if (at[k] != static_cast<u8>((got + k) * 7)) ++errors;
        ASSERT_EQ(ring.EndSuckData(len), 1);
        got += len;
    }
    producer.join();
    EXPECT_EQ(errors, 0u);
}

namespace {

// A ring over pages of an anonymous mapping, as the socket engine gives its rings, with the pages that are in
// memory countable.
struct MappedRing {
    static constexpr u32 kPage = 4096, kPages = 32, kMaxPacket = 4096;
    u8* mem = nullptr;
    SRingBuffer ring;
    explicit MappedRing(u32 giveBackEvery, u32 minGapMs = 0) {
        void* m = mmap(nullptr, kPages * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mem = m == MAP_FAILED ? nullptr : static_cast<u8*>(m);
        if (mem && ring.Init(mem, kPages * kPage, kMaxPacket)) ring.SetPageGiveBack(giveBackEvery, minGapMs);
    }
    ~MappedRing() {
        ring.Clear();
        if (mem) munmap(mem, kPages * kPage);
    }
    u32 Resident() const {
        unsigned char in[kPages];
        if (mincore(mem, kPages * kPage, in) != 0) return ~0u;
        u32 n = 0;
        for (unsigned char c : in) n += c & 1;
        return n;
    }
};

// Packet i: its number, then up to 3,000 bytes derived from it, so packets cross pages and the ring's end at
// ever different points.
u32 PacketOf(u32 i, u8* body) {
    const u32 n = 4 + i * 997 % 3000;
    memcpy(body, &i, 4);
    for (u32 k = 4; k < n; ++k) body[k] = static_cast<u8>(i * 31 + k);
    return n;
}

bool IsPacket(u32 i, const u8* body, u32 n) {
    u8 want[MappedRing::kMaxPacket];
    return n == PacketOf(i, want) && memcmp(body, want, n) == 0;
}

}  // namespace

TEST(RingBuffer, DrainedPagesGoBackAndDataStays) {
    MappedRing none(0), some(16 * 1024);
    ASSERT_NE(some.mem, nullptr);
    ASSERT_NE(none.mem, nullptr);
    EXPECT_EQ(some.Resident(), 0u);  // the pages Init zeroed are given back at once
    u8 body[MappedRing::kMaxPacket];
    // Round and round the ring a packet at a time, and, in between, with a third of the ring waiting: the
    // waiting bytes must survive the producer's looks at the ring, and a ring that empties often keeps
    // about the give-back span in memory.
    u32 sent = 0, got = 0, errors = 0, peak = 0;
    for (u32 round = 0; round < 40; ++round) {
        for (MappedRing* r : {&none, &some}) {
            const u32 burst = round % 4 == 3 ? 30 : 1;  // 30 packets hold about a third of the ring
            for (u32 b = 0; b < burst; ++b) ASSERT_EQ(r->ring.SendPak(body, PacketOf(sent + b, body)), 1);
            for (u32 b = 0; b < burst; ++b) {
                u32 len = 0;
                const u8* p = r->ring.RecvPak(len);
                if (!p || !IsPacket(got + b, p, len)) ++errors;
            }
            u32 len = 0;
            EXPECT_EQ(r->ring.RecvPak(len), nullptr);  // releases the last hand-out
        }
        sent += round % 4 == 3 ? 30 : 1;
        got = sent;
        peak = std::max(peak, some.Resident());
    }
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(none.Resident(), MappedRing::kPages);
    // The give-back span, a burst in flight, the page written next and the tail area.
    EXPECT_LE(peak, 24u);
    // A ring found empty keeps the page it writes and the tail area.
    u32 len = 0;
    ASSERT_EQ(some.ring.SendPak("x", 1), 1);
    ASSERT_NE(some.ring.RecvPak(len), nullptr);
    EXPECT_LE(some.Resident(), 4u);
    some.ring.Reinit();
    EXPECT_EQ(some.Resident(), 0u);
}

TEST(RingBuffer, PagesGoBackNoMoreOftenThanTheGap) {
    // A gap longer than the test: after the give-back at the start, a ring that goes round and round keeps
    // every page, however many spans went through it while it was empty.
    MappedRing r(MappedRing::kPage, 600 * 1000);
    ASSERT_NE(r.mem, nullptr);
    EXPECT_EQ(r.Resident(), 0u);
    u8 body[MappedRing::kMaxPacket];
    u32 errors = 0;
    for (u32 i = 0; i < 200; ++i) {
        ASSERT_EQ(r.ring.SendPak(body, PacketOf(i, body)), 1);
        u32 len = 0;
        const u8* p = r.ring.RecvPak(len);
        if (!p || !IsPacket(i, p, len)) ++errors;
    }
    EXPECT_EQ(errors, 0u);
    EXPECT_GE(r.Resident(), MappedRing::kPages - 2);
}

TEST(RingBuffer, GivingPagesBackAcrossThreadsLosesNoByte) {
    // Both ways the socket engine uses a ring: packets in and drained in place (send ring), filled in place
    // and taken as packets (receive ring). Giving back every page's worth makes the producer look often.
    constexpr u32 kPackets = 200000;
    for (int inPlaceFill = 0; inPlaceFill < 2; ++inPlaceFill) {
        MappedRing r(MappedRing::kPage);
        ASSERT_NE(r.mem, nullptr);
        std::vector<u8> stream;  // the packets as bytes, for the in-place producer
        if (inPlaceFill)
            for (u32 i = 0; i < kPackets / 10; ++i) {
                u8 body[MappedRing::kMaxPacket];
                const u32 n = PacketOf(i, body);
                stream.insert(stream.end(), reinterpret_cast<const u8*>(&n), reinterpret_cast<const u8*>(&n) + 4);
                stream.insert(stream.end(), body, body + n);
            }
        const u32 packets = inPlaceFill ? kPackets / 10 : kPackets;
        std::thread producer([&] {
            u8 body[MappedRing::kMaxPacket];
            size_t at = 0;
            for (u32 i = 0; i < packets;) {
                if (!inPlaceFill) {
                    const u32 n = PacketOf(i, body);
                    while (!r.ring.SendPak(body, n)) SThreadYield();
                    ++i;
                    continue;
                }
                u32 len = 0;
                u8* p = r.ring.PreFillEmpty(len);
                if (!p) continue;
                len = static_cast<u32>(std::min<size_t>({len, stream.size() - at, 1000}));
                memcpy(p, stream.data() + at, len);
                ASSERT_EQ(r.ring.EndFillEmpty(len), 1);
                at += len;
                if (at == stream.size()) break;
            }
        });
        u32 errors = 0;
        if (inPlaceFill) {
            for (u32 i = 0; i < packets;) {
                u32 len = 0;
                const u8* p = r.ring.RecvPak(len);
                if (!p) continue;
                if (!IsPacket(i, p, len)) ++errors;
                ++i;
            }
        } else {
            std::vector<u8> got;
            u32 i = 0;
            while (i < packets) {
                u32 len = 0;
                const u8* p = r.ring.PreSuckData(len);
                if (!p) continue;
                got.insert(got.end(), p, p + len);
                ASSERT_EQ(r.ring.EndSuckData(len), 1);
                size_t at = 0;
                for (u32 n; got.size() - at >= 4 && (memcpy(&n, got.data() + at, 4), got.size() - at >= 4 + n);) {
                    if (!IsPacket(i, got.data() + at + 4, n)) ++errors;
                    ++i;
                    at += 4 + n;
                }
                got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        producer.join();
        EXPECT_EQ(errors, 0u) << (inPlaceFill ? "filled in place" : "drained in place");
    }
}
