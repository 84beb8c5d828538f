// The client send path and the client read loop of a world player: batches, compression, the lone large
// message, kicks, the per-second budget and a refused packet, seen through a fake client connection.
#include "tests/world/player/world_fixture.h"

namespace {

using namespace wptest;

// Moves the seconds clock forward for a scope: only a center core refreshes it, and this fixture runs none.
struct ClockAhead {
    explicit ClockAhead(i64 s) : by(s) { SSetUnixTimeStamp(SUnixTimeStamp() + s); }
    ~ClockAhead() { SSetUnixTimeStamp(SUnixTimeStamp() - by); }
    i64 by;
};

std::string Bytes(u32 n, u8 fill) { return std::string(n, static_cast<char>(fill)); }

std::string Noise(u32 n, u32 seed) {
    std::string s(n, '\0');
    for (auto& c : s) {
        seed = seed * 214013u + 2531011u;
        c = static_cast<char>(seed >> 16);
    }
    return s;
}

u32 Send(SWPlayerMessager& m, const std::string& msg, u32 flag = 0) {
    return m.SendMsg(reinterpret_cast<const u8*>(msg.data()), static_cast<u32>(msg.size()), flag);
}

// The kind of each packet sent: "plain N" for a [0][0] batch of N bytes, "lzo N" for [0][1] with N bytes of
// records once unpacked, "alone N" for a single message.
std::vector<std::string> Kinds(FakeConn& c) {
    std::vector<std::string> out;
    for (const auto& s : c.sent) {
        if (s.size() >= 2 && s[0] == 0 && s[1] == 0) {
            out.push_back("plain " + std::to_string(s.size()));
        } else if (s.size() >= 2 && s[0] == 0 && s[1] == 1) {
            std::string plain(65536, '\0');
            u32 n = static_cast<u32>(plain.size());
            bool ok = c.lzo->DeCompress(reinterpret_cast<u8*>(&plain[0]), n,
                                        reinterpret_cast<const u8*>(s.data()) + 2, static_cast<u32>(s.size() - 2));
            out.push_back(ok ? "lzo " + std::to_string(n) : "bad");
        } else {
            out.push_back("alone " + std::to_string(s.size()));
        }
    }
    return out;
}

TEST_F(WorldPlayers, BatchesAreSentPlainOrCompressedBySizeAndContent) {
    struct {
        const char* what;
        std::vector<std::string> msgs;
        u32 flag;
        std::vector<std::string> kinds;
    } cases[] = {
        // Header 2 + length 2 + 123 = 127 bytes: plain even though it would compress.
        {"127-byte batch", {Bytes(123, 7)}, 0, {"plain 127"}},
        // 128 bytes of compressible records go compressed; the records are 126 bytes.
        {"128-byte batch", {Bytes(124, 7)}, 0, {"lzo 126"}},
        {"128 bytes that do not shrink", {Noise(124, 1)}, 0, {"plain 128"}},
        {"a flagged small batch", {Bytes(60, 3)}, 1, {"lzo 62"}},
        {"two messages in one batch", {Bytes(10, 1), Bytes(20, 2)}, 0, {"plain 36"}},
    };
    for (const auto& c : cases) {
        FakeConn conn;
        OnWorld([&] {
            SWPlayerMessager m;
            m.Init(-1, &conn, 1);
            for (size_t i = 0; i < c.msgs.size(); ++i) EXPECT_EQ(Send(m, c.msgs[i], i == 0 ? c.flag : 0), 1u);
            EXPECT_EQ(m.FlushNagleBuff(), 1u);
            // The flag went with that flush: the next small batch is plain again.
            if (c.flag) {
                Send(m, Bytes(60, 3));
                m.FlushNagleBuff();
            }
        });
        std::vector<std::string> want = c.kinds;
        if (c.flag) want.push_back("plain 64");
        EXPECT_EQ(Kinds(conn), want) << c.what;
        EXPECT_EQ(conn.msgs.size(), c.msgs.size() + (c.flag ? 1 : 0)) << c.what;
        for (size_t i = 0; i < c.msgs.size(); ++i) EXPECT_EQ(conn.msgs[i], c.msgs[i]) << c.what;
    }
}

TEST_F(WorldPlayers, LargeMessagesFitOrGoAloneInOrder) {
    FakeConn conn;
    OnWorld([&] {
        SWPlayerMessager m;
        m.Init(-1, &conn, 1);
        // 8188 bytes fill an empty batch exactly.
        EXPECT_EQ(Send(m, Noise(8188, 2)), 1u);
        EXPECT_EQ(m.GetBatchLength(), 8192u);
        EXPECT_EQ(m.FlushNagleBuff(), 1u);
        // One byte more never fits: the pending batch goes first, then the message alone.
        EXPECT_EQ(Send(m, "A"), 1u);
        EXPECT_EQ(Send(m, Noise(8189, 3)), 1u);
        EXPECT_EQ(Send(m, "B"), 1u);
        EXPECT_EQ(m.FlushNagleBuff(), 1u);
    });
    EXPECT_EQ(Kinds(conn), (std::vector<std::string>{"plain 8192", "plain 5", "alone 8189", "plain 5"}));
    ASSERT_EQ(conn.msgs.size(), 4u);
    EXPECT_EQ(conn.msgs[1], "A");
    EXPECT_EQ(conn.msgs[2], Noise(8189, 3));
    EXPECT_EQ(conn.msgs[3], "B");
}

TEST_F(WorldPlayers, RefusedFlushKeepsTheBatchAndDropsWhatDoesNotFit) {
    FakeConn conn;
    OnWorld([&] {
        SWPlayerMessager m;
        m.Init(-1, &conn, 1);
        EXPECT_EQ(m.SendMsg(nullptr, 0, 0), 0u);
        EXPECT_EQ(Send(m, Noise(8000, 4)), 1u);
        conn.refuse = true;
        EXPECT_EQ(Send(m, Noise(500, 5)), 0u);
        EXPECT_EQ(m.FlushNagleBuff(), 0u);
        conn.refuse = false;
        EXPECT_EQ(m.FlushNagleBuff(), 1u);
        // Delay modes: 0 and 1 are 1 and 16 ms; any other value changes nothing.
        m.SetNegleMode(0);
        EXPECT_EQ(m.GetFlushDelay(), 1u);
        m.SetNegleMode(2);
        EXPECT_EQ(m.GetFlushDelay(), 1u);
        m.SetNegleMode(1);
        EXPECT_EQ(m.GetFlushDelay(), 16u);
        // A kick goes at once, drops what is batched, and nothing follows it.
        Send(m, "pending");
        m.Kick(3);
        EXPECT_EQ(Send(m, "late"), 0u);
        EXPECT_EQ(m.FlushNagleBuff(), 1u);
        EXPECT_EQ(m.IsConnecting(), 0u);
    });
    ASSERT_EQ(conn.msgs.size(), 2u);
    EXPECT_EQ(conn.msgs[0], Noise(8000, 4));
    EXPECT_EQ(conn.msgs[1], std::string("\x09\x03", 2));
}

TEST_F(WorldPlayers, ClientPacketsAreReadAtMost56ASecondAndEchoed) {
    Handoff(31, "Reader", &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(31), nullptr);
    ASSERT_EQ(Player(31)->GetState(), SPS_INGAME);
    conns[0].Queue(std::string("\x01\xAA\xBB\xCC\xDD", 5));
    for (int i = 1; i < 100; ++i) conns[0].Queue(std::string("\x01\x00\x00\x00", 4) + static_cast<char>(i));
    Pass();
    EXPECT_EQ(conns[0].received, 56u);
    EXPECT_TRUE(conns[0].Got(std::string("\x01\xAA\xBB\xCC\xDD", 5)));
    // The rest waits for the next second.
    ASSERT_TRUE(PassUntil([&] { return conns[0].received == 100; }));
    Pass();
    size_t echoes = 0;
    for (const auto& m : conns[0].msgs)
        if (m.size() == 5 && m[0] == 1) ++echoes;
    EXPECT_EQ(echoes, 100u);
    EXPECT_EQ(Player(31)->GetState(), SPS_INGAME);
}

// The pass walks the players in id order whatever order they came in and left in: after joins at the front,
// middle and end and a departure from the middle, one pass reads every remaining player's packet.
TEST_F(WorldPlayers, OnePassReadsEveryPlayerAfterJoinsAndALeave) {
    const u32 ids[] = {65, 61, 63, 67, 62};
    for (int i = 0; i < 4; ++i) Handoff(ids[i], ("Walk" + std::to_string(ids[i])).c_str(), &conns[i], &shared[i]);
    ASSERT_TRUE(PassUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (!Player(ids[i]) || Player(ids[i])->GetState() != SPS_INGAME) return false;
        return true;
    }));
    OnWorld([&] { Set().FindPlayer(63)->ReqLogout(); });
    ASSERT_TRUE(PassUntil([&] { return Player(63) == nullptr; }));
    Handoff(62, "Walk62", &conns[4], &shared[4]);
    ASSERT_TRUE(PassUntil([&] { return Player(62) && Player(62)->GetState() == SPS_INGAME; }));
    const int live[] = {0, 1, 3, 4};
    u32 before[5];
    for (int i : live) before[i] = conns[i].received;
    for (int i : live) conns[i].Queue(std::string("\x01\x00\x00\x00\x07", 5));
    Pass();
    for (int i : live) EXPECT_EQ(conns[i].received, before[i] + 1) << "player " << ids[i];
    EXPECT_EQ(conns[2].received, 0u);
}

TEST_F(WorldPlayers, RefusedPacketKicksWithReasonZeroAndSavesEverything) {
    Handoff(32, "Wrong", &conns[1], &shared[1]);
    Pass();
    ASSERT_NE(Player(32), nullptr);
    conns[1].Queue(std::string("\x16\x00", 2));
    conns[1].Queue(std::string("\x01\x00\x00\x00\x01", 5));
    Pass();
    // The kick is sent alone, not inside a batch, and the packet after the refused one is not read.
    EXPECT_TRUE(std::find(conns[1].sent.begin(), conns[1].sent.end(), std::string("\x09\x00", 2)) !=
                conns[1].sent.end());
    EXPECT_EQ(conns[1].received, 1u);
    EXPECT_TRUE(SentPrefix("GM:SendLog(2,Wrong Protocol wrong kick"));
    ASSERT_TRUE(PassUntil([&] { return Player(32) == nullptr; }));
    EXPECT_TRUE(Sent("Trans:ReqLogout(32,0)"));
}

TEST_F(WorldPlayers, AnItemUseOneByteShortKicksItsSender) {
    Handoff(34, "ShortUse", &conns[3], &shared[3]);
    Pass();
    ASSERT_NE(Player(34), nullptr);
    conns[3].Queue(std::string("\x0c", 1) + std::string(11, '\0'));
    Pass();
    EXPECT_TRUE(SentPrefix("GM:SendLog(2,ShortUse Protocol wrong kick"));
    ASSERT_TRUE(PassUntil([&] { return Player(34) == nullptr; }));
}

TEST_F(WorldPlayers, AnIdleClientIsKickedOnlyOnceOnlineOver150sAndSilentOver30s) {
    Handoff(33, "Idle", &conns[2], &shared[2]);
    Pass();
    ASSERT_NE(Player(33), nullptr);
    ASSERT_EQ(Player(33)->GetState(), SPS_INGAME);
    const std::string kick("\x09\x01", 2);
    auto kicked = [&] { return std::find(conns[2].sent.begin(), conns[2].sent.end(), kick) != conns[2].sent.end(); };
    {
        // Silent for 100 s but online for only 100: stays.
        ClockAhead a(100);
        Pass();
        EXPECT_FALSE(kicked());
        EXPECT_EQ(Player(33)->GetState(), SPS_INGAME);
    }
    {
        // A packet at 131 s online; at 151 s it is 20 s old: stays.
        ClockAhead a(131);
        conns[2].Queue(std::string("\x01\x00\x00\x00\x01", 5));
        Pass();
        EXPECT_EQ(conns[2].received, 1u);
        ClockAhead b(20);
        Pass();
        EXPECT_FALSE(kicked());
        // Silent for 31 s: kicked with reason 1 and logged out.
        ClockAhead c(11);
        Pass();
        EXPECT_TRUE(kicked());
        ASSERT_TRUE(PassUntil([&] { return Player(33) == nullptr; }));
        EXPECT_TRUE(Sent("Trans:ReqLogout(33,0)"));
    }
}

TEST_F(WorldPlayers, APacketThatWaitedOutALatePassIsNoSilence) {
    Handoff(35, "Late", &conns[5], &shared[5]);
    Pass();
    ASSERT_NE(Player(35), nullptr);
    // Online 200 s, the last packet taken at the entry: the world did not pass meanwhile, but a packet came.
    ClockAhead a(200);
    conns[5].Queue(std::string("\x01\x00\x00\x00\x01", 5));
    Pass();
    EXPECT_EQ(conns[5].received, 1u);
    const std::string kick("\x09\x01", 2);
    EXPECT_EQ(std::find(conns[5].sent.begin(), conns[5].sent.end(), kick), conns[5].sent.end());
    EXPECT_EQ(Player(35)->GetState(), SPS_INGAME);
}

}  // namespace
