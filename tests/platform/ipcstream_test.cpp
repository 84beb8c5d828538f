// The shared-memory ring, the named segments and the stream between two processes.
#include "platform/ipcstream.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/sharememory.h"
#include "platform/time.h"

namespace {

// A name whose "_RD" and "_WR" keys name no segment yet. Keys are byte sums, so long random names spread
// them widely and parallel test runs do not meet.
std::string FreeName() {
    // Mixing the process id with the microsecond clock gives test processes that start together
    // different random sequences.
    std::mt19937 rng(static_cast<u32>(getpid()) * 2654435761u ^ static_cast<u32>(SGetMicroSecondes()));
    for (;;) {
        std::string name = "orvtest";
        // Characters run from '0' (48) to 'z' (48 + 74 = 122), so the random part adds between
        // 7200 and 18300 to the key.
        for (int i = 0; i < 150; ++i) name += static_cast<char>('0' + rng() % 75);
        bool taken = false;
        // The bare name is probed too because the Shm tests use it directly. shmget with size 0
        // and no IPC_CREAT only looks a key up, so the probe leaves no segment behind.
        for (const char* suffix : {"", "_RD", "_WR"})
            if (shmget(SShmKey((name + suffix).c_str()), 0, 0) >= 0) taken = true;
        if (!taken) return name;
    }
}

}  // namespace

TEST(Shm, KeysAndPrivateSegments) {
    EXPECT_EQ(SShmKey(""), 0);
    EXPECT_EQ(SShmKey("AB"), 65 + 66);
    // The two bytes are -1 and -2, which sum to -3.
    EXPECT_EQ(SShmKey("\xff\xfe"), -3);  // bytes count as signed
    EXPECT_EQ(SShmCreate(nullptr, 64), -1);
    EXPECT_EQ(SShmCreate("", 64), -1);  // key 0 names no segment

    std::string name = FreeName();
    EXPECT_EQ(SShmOpen(name.c_str()), -1);
    i32 id = SShmCreate(name.c_str(), 4096);
    ASSERT_GE(id, 0);
    EXPECT_EQ(SShmCreate(name.c_str(), 4096), id);  // the existing one
    EXPECT_EQ(SShmOpen(name.c_str()), id);
    EXPECT_GE(SShmSize(id), 4096u);
    shmid_ds ds;
    ASSERT_EQ(shmctl(id, IPC_STAT, &ds), 0);
    // The mask drops status bits that the kernel keeps in the same field. What remains must grant
    // access to the owner alone.
    EXPECT_EQ(ds.shm_perm.mode & 0777, 0600u);
    u8* a = static_cast<u8*>(SShmMap(id));
    u8* b = static_cast<u8*>(SShmMap(id));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both mappings show the same memory, so a write through one must be visible through the
    // other.
    a[100] = 42;
    EXPECT_EQ(b[100], 42);
    EXPECT_EQ(SShmUnmap(a), 1);
    EXPECT_EQ(SShmUnmap(b), 1);
    EXPECT_EQ(SShmUnmap(nullptr), 0);
    EXPECT_EQ(SShmMap(-1), nullptr);
    SShmClose(id);
    SShmClose(-1);
    // Closing removes the segment from the system, so its name finds nothing afterwards.
    EXPECT_EQ(SShmOpen(name.c_str()), -1);
}

TEST(Shm, SegmentOpenToOthersCountsAsAbsent) {
    std::string name = FreeName();
    // The segment is made with shmget itself because SShmCreate would give it mode 0600. IPC_EXCL
    // makes the call fail if the key is already in use.
    i32 id = shmget(SShmKey(name.c_str()), 4096, IPC_CREAT | IPC_EXCL | 0644);
    ASSERT_GE(id, 0);
    EXPECT_EQ(SShmOpen(name.c_str()), -1);
    EXPECT_EQ(SShmCreate(name.c_str(), 4096), -1);
    // System V segments outlive the process, so this one has to be removed by hand.
    shmctl(id, IPC_RMID, nullptr);
}

TEST(IPCBuffer, HeaderAndTwoCallPackets) {
    std::vector<u8> mem(32 + 100 + 4 + 48);  // capacity 100, maximum packet 48
    // 133 is just large enough for packets of 48, so the null pointer alone causes this refusal.
    EXPECT_EQ(SInitIPCBuffer(nullptr, 133, 48), nullptr);
    EXPECT_EQ(SInitIPCBuffer(mem.data(), 132, 48), nullptr);  // not above 2 * 48 + 36
    SIPCBuffer* b = SInitIPCBuffer(mem.data(), static_cast<u32>(mem.size()), 48);
    ASSERT_NE(b, nullptr);
    u32 h[8];
    memcpy(h, mem.data(), sizeof(h));
    // Offsets count from the start of the memory. The ring begins at 32, right behind the header,
    // and ends at 132; the tail area follows 4 bytes later, at 136.
    EXPECT_EQ(h[0], 32u);
    EXPECT_EQ(h[1], 32u);
    EXPECT_EQ(h[2], 32u);
    EXPECT_EQ(h[3], 32u + 100 + 4);
    EXPECT_EQ(h[4], 32u);
    EXPECT_EQ(h[5], 100u);
    EXPECT_EQ(h[6], 48u);
    EXPECT_EQ(h[7], 0u);
    EXPECT_EQ(b->Check(mem.size()), 1);
    EXPECT_EQ(b->Check(mem.size() - 1), 0);
    // One byte of the 100 stays unused, so that a full ring can be told from an empty one.
    EXPECT_EQ(b->GetEmptySize(), 99u);

    EXPECT_EQ(b->SendPak("hello", 5), 1);
    // A refused send must leave nothing in the ring, or the loop below would read its remains.
    EXPECT_EQ(b->SendPak(nullptr, 45), 0);
    // The 9 shows that the first RecvPak really sets the length to 0. A null result therefore does
    // not mean that the ring is empty: the body may come with the next call.
    u32 len = 9;
    EXPECT_EQ(b->RecvPak(len), nullptr);  // the length
    EXPECT_EQ(len, 0u);
    u8* got = b->RecvPak(len);  // the body
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(len, 5u);
    EXPECT_EQ(memcmp(got, "hello", 5), 0);

    // Packets that straddle the end come whole from the tail area.
    u8 body[40];
    // The bodies grow from 17 to 36 bytes, each with a 4-byte length in front. That is 610 bytes
    // through a ring of 100, so it wraps several times at changing positions.
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 40; ++i) body[i] = static_cast<u8>(round * 3 + i);
        ASSERT_EQ(b->SendPak(body, 17 + round), 1);
        EXPECT_EQ(b->RecvPak(len), nullptr);
        got = b->RecvPak(len);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(len, 17u + round);
        EXPECT_EQ(memcmp(got, body, len), 0);
    }
    EXPECT_EQ(SGetIPCBuffer(mem.data()), b);
}

TEST(IPCBuffer, PeerDamageIsRefusedNotFollowed) {
    std::vector<u8> mem(32 + 100 + 4 + 40);
    SIPCBuffer* b = SInitIPCBuffer(mem.data(), static_cast<u32>(mem.size()), 40);
    ASSERT_NE(b, nullptr);
    // Valid offsets run from 32 to 131, so 132 is the first bad one.
    u32 bad = 32 + 100;  // one past the ring
    memcpy(mem.data() + 8, &bad, 4);  // the peer's write offset
    u32 len;
    EXPECT_EQ(b->RecvPak(len), nullptr);
    EXPECT_EQ(b->GetDataSize(), 0u);
    EXPECT_EQ(b->Send("x", 1), 0);
    EXPECT_EQ(b->Check(mem.size()), 0);

    b = SInitIPCBuffer(mem.data(), static_cast<u32>(mem.size()), 40);
    // The length 1000 is above the maximum packet of 40. The bare ring is then marked broken,
    // whereas SIPCStream skips such a packet, as the last test shows.
    u32 huge = 1000;
    ASSERT_EQ(b->Send(&huge, 4), 1);
    EXPECT_EQ(b->RecvPak(len), nullptr);
    EXPECT_EQ(b->RecvPak(len), nullptr);
    EXPECT_EQ(b->IsBroken(), 1);

    b = SInitIPCBuffer(mem.data(), static_cast<u32>(mem.size()), 40);
    u32 cap = 5000;  // a capacity that would reach past the segment
    memcpy(mem.data() + 20, &cap, 4);
    EXPECT_EQ(b->Send("x", 1), 0);
    EXPECT_EQ(b->Check(mem.size()), 0);
}

TEST(IPCBuffer, InPlaceFillAndSuck) {
    std::vector<u8> mem(32 + 50 + 4 + 20);
    SIPCBuffer* b = SInitIPCBuffer(mem.data(), static_cast<u32>(mem.size()), 20);
    ASSERT_NE(b, nullptr);
    u32 total = 0, drained = 0;
    for (int round = 0; round < 30; ++round) {
        u32 len;
        // Filling takes two steps: PreFillEmpty lends a free stretch in the ring, and EndFillEmpty
        // commits the bytes written there. Near the end of the ring the stretch can be shorter
        // than 13.
        u8* at = b->PreFillEmpty(len);
        ASSERT_NE(at, nullptr);
        if (len > 13) len = 13;
        for (u32 k = 0; k < len; ++k) at[k] = static_cast<u8>(total + k);
        ASSERT_EQ(b->EndFillEmpty(len), 1);
        total += len;
        u8* data;
        // Data that wraps comes in more than one piece, so the loop runs until null. The ring is
        // then empty for the next round.
        while ((data = b->PreSuckData(len)) != nullptr) {
            for (u32 k = 0; k < len; ++k) ASSERT_EQ(data[k], static_cast<u8>(drained + k));
            ASSERT_EQ(b->EndSuckData(len), 1);
            drained += len;
        }
    }
    EXPECT_EQ(drained, total);
    EXPECT_GT(total, 100u);  // wrapped more than once
}

TEST(IPCStream, EchoBetweenTwoProcesses) {
    const std::string name = FreeName();
    constexpr u32 kPackets = 20000;
    SIPCStream bridge;  // the creating side, as the management bridge does
    ASSERT_EQ(bridge.Create(name.c_str(), 64 * 1024, 1024), 1);

    // The bridge is created before the fork, so both segments exist when the child opens them. The
    // child leaves through _exit, which skips the destructors and exit handlers it inherited; its
    // exit code tells which step failed.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The server side: open, echo every packet back reversed, stop at "quit".
        SIPCStream server;
        if (!server.Open(name.c_str())) _exit(2);
        u64 deadline = SGetMilliSecondes64() + 20000;
        for (;;) {
            if (SGetMilliSecondes64() > deadline) _exit(3);
            u32 len = 0;
            u8* p = server.RecvPak(len);
            if (!p) continue;
            if (len == 4 && memcmp(p, "quit", 4) == 0) break;
            std::vector<u8> back(p, p + len);
            std::reverse(back.begin(), back.end());
            while (!server.SendPak(back.data(), len))
                if (SGetMilliSecondes64() > deadline) _exit(4);
        }
        server.Close();
        _exit(0);
    }

    u64 deadline = SGetMilliSecondes64() + 20000;
    u32 sent = 0, received = 0, errors = 0;
    std::vector<u8> body(1000);
    while (received < kPackets && SGetMilliSecondes64() < deadline) {
        // At most 50 packets are under way. With up to 1004 bytes each they take 50200 bytes,
        // which fits a 64 KiB ring.
        if (sent < kPackets && sent - received < 50) {
            // Length and content follow from the packet's number alone, so the receiving half can
            // rebuild them from its own count.
            u32 n = 1 + sent % 1000;
            for (u32 k = 0; k < n; ++k) body[k] = static_cast<u8>(sent + k);
            if (bridge.SendPak(body.data(), n)) ++sent;
        }
        u32 len = 0;
        u8* p = bridge.RecvPak(len);
        if (!p) continue;
        u32 n = 1 + received % 1000;
        if (len != n) {
            ++errors;
        } else {
            // Packet 2 has 3 bytes, sent as 2, 3, 4 and echoed as 4, 3, 2, so p[2] must be 2.
            for (u32 k = 0; k < n; ++k)
                if (p[n - 1 - k] != static_cast<u8>(received + k)) {
                    ++errors;
                    break;
                }
        }
        // Wrong packets count too, which keeps the expected numbers in step with the echoes.
        ++received;
    }
    // No test packet can be mistaken for "quit", because its bytes rise by one and those letters
    // do not.
    while (!bridge.SendPak("quit", 4) && SGetMilliSecondes64() < deadline) {
    }
    int status = -1;
    // The child is awaited before Close, so the segments are not removed while it still uses them.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(received, kPackets);
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(bridge.IsBroken(), 0);
    bridge.Close();

    SIPCStream late;
    EXPECT_EQ(late.Open(name.c_str()), 0);  // the creator removed both segments
}

TEST(IPCStream, APacketLongerThanTheReadBufferIsSkippedWholeAndThePacketsBehindItAreRead) {
    const std::string name = FreeName();
    SIPCStream bridge;
    ASSERT_EQ(bridge.Create(name.c_str(), 8 * 1024, 1024), 1);
    SIPCStream server;
    ASSERT_EQ(server.Open(name.c_str()), 1);
    // The bridge's raw ring towards the server, to announce a length that its own SendPak would refuse.
    i32 id = SShmOpen((name + "_WR").c_str());
    ASSERT_GE(id, 0);
    void* mem = SShmMap(id);
    ASSERT_NE(mem, nullptr);
    SIPCBuffer* raw = SGetIPCBuffer(mem);

    // Ring positions: the 4-byte length, the body in pieces (more than the ring holds at once), then packets.
    const u32 kLong = 20000;
    ASSERT_EQ(raw->Send(&kLong, 4), 1);
    std::vector<u8> piece(1000, 0xEE);
    u32 written = 0, reads = 0;
    std::vector<std::string> got;
    u32 len = 0;
    // Writing and reading alternate because 20000 bytes never fit in an 8 KiB ring. The limit on
    // reads ends the loop if skipping stalls.
    while (written < kLong && reads < 1000) {
        u32 n = std::min<u32>(static_cast<u32>(piece.size()), kLong - written);
        if (raw->Send(piece.data(), n)) written += n;
        u8* p = server.RecvPak(len);
        ++reads;
        EXPECT_EQ(p, nullptr);
    }
    ASSERT_EQ(written, kLong);
    // Exactly kLong body bytes have been written by now; with fewer, the start of this packet
    // would be skipped as part of the long one.
    ASSERT_EQ(bridge.SendPak("after", 5), 1);
    ASSERT_EQ(bridge.SendPak("next", 4), 1);
    for (int i = 0; i < 20 && got.size() < 2; ++i)
        if (u8* p = server.RecvPak(len)) got.emplace_back(reinterpret_cast<char*>(p), len);
    EXPECT_EQ(got, (std::vector<std::string>{"after", "next"}));
    EXPECT_EQ(server.IsBroken(), 0);
    // Reported once, with its length.
    EXPECT_EQ(server.TakeSkipped(), kLong);
    EXPECT_EQ(server.TakeSkipped(), 0u);

    SShmUnmap(mem);
    server.Close();
    bridge.Close();
}
