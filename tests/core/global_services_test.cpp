// The global services' side of the management bridge, against rings this test creates as the bridge would.
#include "core/global_services.h"

#include <crypt.h>
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/ini_config.h"
#include "core/svr_startup_cfg.h"
#include "logging/logic_procedure.h"
#include "platform/sharememory.h"
#include "platform/time.h"
#include "tests/support/test_support.h"

namespace {

// A base name whose ring keys name no segment. Keys are byte sums; 40 lower-case letters keep them clear of
// the short run folders other tests start servers in, and of each other.
std::string FreeBase() {
    // The process id and the clock both go into the seed, so test processes running side by side
    // draw different names.
    std::mt19937 rng(static_cast<u32>(getpid()) * 2654435761u ^ static_cast<u32>(SGetMicroSecondes()));
    for (;;) {
        std::string name = "gsunit";
        for (int i = 0; i < 40; ++i) name += static_cast<char>('a' + rng() % 26);
        bool taken = false;
        // With size 0 and no flags shmget only looks a key up and creates nothing, so a result of
        // 0 or more means the segment exists and another name is drawn.
        for (const char* suffix : {"_RD", "_WR"})
            if (shmget(SShmKey((name + suffix).c_str()), 0, 0) >= 0) taken = true;
        if (!taken) return name;
    }
}

// One packet as the bridge receives it: the id at byte 6, the count of data bytes at 8, the data
// from 12, the more-follows mark at 2060 and the request number at 2064.
struct Piece {
    u16 id;
    u32 bytes;
    u32 more;
    u32 request;
    std::string data;
};

// The bridge's end: creates the rings, reads the server's pieces and writes commands.
class BridgeEnd {
public:
    // A ring of 1 MiB with packets of at most 65536 bytes. The result is kept in ok because
    // gtest's ASSERT macros cannot be used in a constructor; each test asserts it before going on.
    BridgeEnd() : base(FreeBase()) { ok = link.Create(base.c_str(), 1 << 20, 65536) == 1; }

    // Takes everything waiting in the ring, so a second call returns only what was sent in
    // between. One null does not end the loop; it stops at two in a row.
    std::vector<Piece> Drain() {
        std::vector<Piece> out;
        for (;;) {
            u32 len = 0;
            u8* p = link.RecvPak(len);
            if (!p) p = link.RecvPak(len);
            if (!p) break;
            EXPECT_EQ(len, kBridgePacketSize);
            Piece piece{};
            std::memcpy(&piece.id, p + 6, 2);
            std::memcpy(&piece.bytes, p + 8, 4);
            std::memcpy(&piece.more, p + 2060, 4);
            std::memcpy(&piece.request, p + 2064, 4);
            for (u32 i = 0; i < 6; ++i) EXPECT_EQ(p[i], 0);
            // The data area behind the piece must be zero: a piece of 904 bytes leaves 916 to 2059
            // to check, a full one of 2048 leaves nothing. A count above 2048 ends the loop at
            // once and gives empty data below, so a wrong count never reads beyond the area.
            for (u32 i = 12 + piece.bytes; i < 2060 && piece.bytes <= 2048; ++i) EXPECT_EQ(p[i], 0) << i;
            piece.data.assign(reinterpret_cast<char*>(p + 12), piece.bytes <= 2048 ? piece.bytes : 0);
            out.push_back(piece);
        }
        return out;
    }

    // Sends a packet of exactly totalLen bytes: the id at byte 6, then the body from byte 8, cut
    // or filled with zeros to fit. Below 8 bytes there is no room for the id, which is how a test
    // makes a packet that is too short.
    void Command(u16 id, const std::string& body, u32 totalLen) {
        std::vector<u8> p(totalLen, 0);
        if (totalLen >= 8) std::memcpy(&p[6], &id, 2);
        if (totalLen > 8) std::memcpy(&p[8], body.data(), std::min<size_t>(body.size(), totalLen - 8));
        ASSERT_EQ(link.SendPak(p.data(), totalLen), 1);
    }

    std::string base;
    SIPCStream link;
    bool ok = false;
};

// Joins the data of all pieces without looking at the more mark, so several documents come out
// back to back.
std::string Doc(const std::vector<Piece>& pieces) {
    std::string d;
    for (const Piece& p : pieces) d += p.data;
    return d;
}

// Both kinds of slash separate folders, a root folder gives an empty name, and the byte above 127
// comes through unchanged.
TEST(GlobalServices, RingBaseNameIsTheFoldersLastComponentLowerCased) {
    struct Case {
        const char* cwd;
        const char* base;
    } cases[] = {{"/srv/Game_A1", "game_a1"}, {"/", ""}, {"C:\\games\\Run\xC4Z", "run\xC4z"}, {"plain", "plain"}};
    for (const Case& c : cases) {
        char out[1024];
        SBridgeBaseName(c.cwd, out);
        EXPECT_STREQ(out, c.base) << c.cwd;
    }
}

TEST(GlobalServices, WithoutABridgeNothingIsSentButCountersCount) {
    auto gs = std::make_unique<SGlobalServices>();
    EXPECT_EQ(gs->IsConnected(), 0u);
    EXPECT_EQ(gs->SendResultToBridge(reinterpret_cast<const u8*>("x"), 1, 0), 0);
    EXPECT_EQ(gs->SendLog(1, "text", 1), 0);
    EXPECT_EQ(gs->StartupLoop(), 0);
    EXPECT_EQ(gs->InitBridgeService(FreeBase().c_str()), 0);  // no rings: no bridge
    // Counters exist for numbers 0 to 511. 512 and -1 lie just outside on either side and must be
    // dropped without touching a neighbour.
    gs->StatProc(3);
    gs->StatProc(3);
    gs->StatProc(511);
    gs->StatProc(512);
    gs->StatProc(-1);
    gs->StatDBFailed(0);
    EXPECT_EQ(gs->GetProcCount(3), 2);
    EXPECT_EQ(gs->GetProcCount(511), 1);
    EXPECT_EQ(gs->GetProcCount(512), 0);
    EXPECT_EQ(gs->GetDBFailedCount(0), 1);
    gs->StopGame();
    EXPECT_EQ(gs->IsStopRequested(), 1u);
    EXPECT_EQ(gs->ServiceLoop(), 0);
}

TEST(GlobalServices, AttachSendsThePidAndDocumentsArriveInPieces) {
    BridgeEnd bridge;
    ASSERT_TRUE(bridge.ok);
    auto gs = std::make_unique<SGlobalServices>();
    ASSERT_EQ(gs->InitBridgeService(bridge.base.c_str()), 1);
    // Attaching itself queues this document, so the later tests drain the ring once before they
    // look at their own output.
    auto first = bridge.Drain();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].id, kBridgePacketId);
    EXPECT_EQ(first[0].request, 0u);
    EXPECT_EQ(first[0].more, 0u);
    EXPECT_EQ(first[0].data, "<SvrMsg EvtID=\"1004\" Level=\"1\"><Msg1>" + std::to_string(getpid()) +
                                 "</Msg1><Msg2></Msg2><Msg3></Msg3></SvrMsg>");

    // A piece carries up to 2048 bytes: 5000 splits into 2048, 2048 and 904. An exact multiple
    // such as 4096 has no empty piece at its end, and an empty document sends no piece though the
    // call still returns 1.
    struct Case {
        u32 length;
        std::vector<u32> pieces;
    } cases[] = {{0, {}}, {1, {1}}, {2048, {2048}}, {2049, {2048, 1}}, {4096, {2048, 2048}}, {5000, {2048, 2048, 904}}};
    for (const Case& c : cases) {
        std::string doc(c.length, 0);
        for (u32 i = 0; i < c.length; ++i) doc[i] = static_cast<char>('a' + i % 26);
        EXPECT_EQ(gs->SendResultToBridge(reinterpret_cast<const u8*>(doc.data()), c.length, 0), 1);
        auto got = bridge.Drain();
        ASSERT_EQ(got.size(), c.pieces.size()) << c.length;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].bytes, c.pieces[i]) << c.length;
            EXPECT_EQ(got[i].more, i + 1 < got.size() ? kBridgeMoreFollows : 0u) << c.length;
        }
        EXPECT_EQ(Doc(got), doc);
    }

    // A method run outside a bridge request replies under -1.
    gs->GetSvrState();
    auto reply = bridge.Drain();
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0].request, 0xFFFFFFFFu);
    EXPECT_EQ(reply[0].data, "<SvrMsg SId=\"0\" RetCode=\"0\"><P0>1</P0></SvrMsg>");

    // Texts of notices are escaped: a player's chat line cannot close the element.
    gs->SendCommon(0, "Ann<b>", "acc&1", "say \"</Msg3>\"", 0);
    EXPECT_EQ(Doc(bridge.Drain()),
              "<SvrMsg EvtID=\"1300\" Level=\"0\"><Msg1>Ann&lt;b&gt;</Msg1><Msg2>acc&amp;1</Msg2>"
              "<Msg3>say &quot;&lt;/Msg3&gt;&quot;</Msg3></SvrMsg>");
}

TEST(GlobalServices, MalformedCommandsAreSkippedAndOneStartupConfigurationIsTaken) {
    BridgeEnd bridge;
    ASSERT_TRUE(bridge.ok);
    auto gs = std::make_unique<SGlobalServices>();
    ASSERT_EQ(gs->InitBridgeService(bridge.base.c_str()), 1);
    bridge.Drain();
    // Seven bytes end before the id is complete. This and the next three commands must be passed
    // over without ending the loop or giving a configuration.
    bridge.Command(243, "", 7);           // too short
    bridge.Command(241, "[Basesetting]\nSvrId=5\n", 40);
    bridge.Command(300, "[Basesetting]\nSvrId=5\n", 40);
    bridge.Command(kBridgeCmdScript, "x = 1", 100);  // shorter than a script command
    // Appending the zero to a std::string keeps the bytes behind it, so SvrType does reach the
    // server and the check below proves that reading stops at the zero.
    bridge.Command(kBridgeCmdStartupCfg, std::string("[Basesetting]\r\nSvrId=42\r\n") + '\0' + "SvrType=3\r\n", 60);
    bridge.Command(kBridgeCmdStartupCfg, "[Basesetting]\r\nSvrId=7\r\n", 40);
    SIniConfigHelper* cfg = nullptr;
    // One pass need not reach the valid command behind the skipped ones, so passes repeat until a
    // configuration appears. The limit of 20 makes a lost command fail the test instead of hanging
    // it.
    for (int pass = 0; pass < 20 && !cfg; ++pass) {
        ASSERT_EQ(gs->StartupLoop(), 1);
        cfg = gs->TakeStartupCfg();
    }
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(static_cast<i32>(cfg->GetInt(SSC_BASESETTING, SSC_SVRID)), 42);
    EXPECT_EQ(static_cast<i32>(cfg->GetInt(SSC_BASESETTING, SSC_SVRTYPE)), -1);  // past the first zero
    // These passes let the server read the second configuration, so the null below means it was
    // ignored and not merely still waiting.
    for (int pass = 0; pass < 4; ++pass) gs->StartupLoop();
    EXPECT_EQ(gs->TakeStartupCfg(), nullptr);  // the second one is ignored
    // TakeStartupCfg hands the configuration over, and the caller has to release it.
    cfg->Release();
    EXPECT_TRUE(bridge.Drain().empty());  // the main thread has no script state: nothing ran, nothing answered
}

TEST(GlobalServices, ACommandLongerThanTheReadBufferIsSkippedAndTheOneBehindItIsServed) {
    BridgeEnd bridge;
    ASSERT_TRUE(bridge.ok);
    auto gs = std::make_unique<SGlobalServices>();
    ASSERT_EQ(gs->InitBridgeService(bridge.base.c_str()), 1);
    bridge.Drain();
    // A length above the ring's 65536-byte maximum, written past the bridge's own SendPak, then its body.
    i32 id = SShmOpen((bridge.base + "_WR").c_str());
    ASSERT_GE(id, 0);
    void* mem = SShmMap(id);
    ASSERT_NE(mem, nullptr);
    SIPCBuffer* raw = SGetIPCBuffer(mem);
    const u32 kLong = 70000;
    ASSERT_EQ(raw->Send(&kLong, 4), 1);
    // Two halves of 35000 bytes make up exactly the 70000 announced. The server has to step over
    // all of them, or it would take body bytes for the length of the next command.
    std::vector<u8> body(kLong / 2, 0);
    ASSERT_EQ(raw->Send(body.data(), kLong / 2), 1);
    ASSERT_EQ(raw->Send(body.data(), kLong / 2), 1);
    SShmUnmap(mem);
    bridge.Command(kBridgeCmdStartupCfg, "[Basesetting]\r\nSvrId=9\r\n", 40);
    SIniConfigHelper* cfg = nullptr;
    for (int pass = 0; pass < 20 && !cfg; ++pass) {
        ASSERT_EQ(gs->StartupLoop(), 1);
        cfg = gs->TakeStartupCfg();
    }
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(static_cast<i32>(cfg->GetInt(SSC_BASESETTING, SSC_SVRID)), 9);
    cfg->Release();
}

struct SourceCounts {
    static i32 online() { return 7; }
};

TEST(GlobalServices, ReportsFireOnlyAfterStrictlyMoreThanTheirPeriod) {
    BridgeEnd bridge;
    ASSERT_TRUE(bridge.ok);
    auto gs = std::make_unique<SGlobalServices>();
    ASSERT_EQ(gs->InitBridgeService(bridge.base.c_str()), 1);
    bridge.Drain();
    // Empties the ring and gives the event id of each finished document. Pieces are joined until
    // one has no more mark, then the four characters behind the 7-character EvtID=" are cut out; a
    // document without an event id is returned whole.
    auto events = [&] {
        std::vector<std::string> out;
        std::string doc;
        for (const Piece& p : bridge.Drain()) {
            doc += p.data;
            if (p.more) continue;
            size_t at = doc.find("EvtID=\"");
            out.push_back(at == std::string::npos ? doc : doc.substr(at + 7, 4));
            doc.clear();
        }
        return out;
    };
    gs->BridgeStateKeep(15000);  // the call-count and shut-down reports are off; their times still move
    EXPECT_EQ(events(), std::vector<std::string>{});
    // 15001 is the first time strictly more than 15000 after the start, so the player count goes
    // out; at exactly 15000 it did not.
    gs->BridgeStateKeep(15001);
    EXPECT_EQ(events(), std::vector<std::string>({"4000"}));
    gs->BridgeStateKeep(20001);
    EXPECT_EQ(events(), std::vector<std::string>{});
    gs->BridgeStateKeep(30001);  // 15000 after the last player count is too early
    EXPECT_EQ(events(), std::vector<std::string>({"5001"}));
    gs->BridgeStateKeep(30002);
    EXPECT_EQ(events(), std::vector<std::string>({"4000"}));
    // The 5001 report last went out at 30001, exactly 30000 earlier, so it is still missing here
    // and comes with the next pass.
    gs->BridgeStateKeep(60001);
    EXPECT_EQ(events(), std::vector<std::string>({"4000", "4001", "4002"}));

    // Switched on, the call counts go out within a second and are reset; the failures are only read.
    gs->StatProc(kProcAckCashExchange);
    gs->StatProc(kProcAckCashExchange);
    gs->StatProc(kProcWriteLog);
    gs->StatProc(400);  // counted outside the catalogue: no name
    gs->StatDBFailed(kProcGetGMCmd);
    gs->EnableDBStat(1);
    gs->BridgeStateKeep(61002);
    std::string report = Doc(bridge.Drain());
    std::string want = "<SvrMsg EvtID=\"1101\" Level=\"1\"><Msg1> DBOp:\nAckCashExchange 2\nWriteLog 1\n#400 1\n</Msg1>"
                       "<Msg2></Msg2><Msg3></Msg3></SvrMsg>";
    EXPECT_EQ(report.substr(0, want.size()), want);  // the cross-server report is due too
    EXPECT_EQ(gs->GetProcCount(0), 0);
    // The counters were reset by the report before, so a second later only the heading is left.
    gs->BridgeStateKeep(62003);
    EXPECT_EQ(Doc(bridge.Drain()),
              "<SvrMsg EvtID=\"1101\" Level=\"1\"><Msg1> DBOp:\n</Msg1><Msg2></Msg2><Msg3></Msg3></SvrMsg>");
    gs->OutputDBFailed();
    gs->OutputDBFailed();
    std::string failed =
        "<SvrMsg EvtID=\"1101\" Level=\"1\"><Msg1>DBFailedOp:\nGetGMCmd 1\n</Msg1><Msg2></Msg2><Msg3></Msg3></SvrMsg>";
    EXPECT_EQ(Doc(bridge.Drain()), failed + failed);

    // Without a stop the shut-down state reads 0 and minus the online count; after one it repeats every 5 s.
    SBridgeSources src;
    src.onlineCount = &SourceCounts::online;
    SSetBridgeSources(src);
    gs->SendShutState();
    EXPECT_NE(Doc(bridge.Drain()).find("<Msg1>0</Msg1><Msg2>-7</Msg2>"), std::string::npos);
    // With the call counts off again, the event lists below hold no 1101 report.
    gs->EnableDBStat(0);
    gs->StopGame();
    // A stop reports at once, without waiting for a period, and the state is followed by an empty
    // reply with return code 0.
    std::string stop = Doc(bridge.Drain());
    EXPECT_NE(stop.find("EvtID=\"1014\" Level=\"1\"><Msg1>7</Msg1><Msg2>0</Msg2>"), std::string::npos) << stop;
    EXPECT_NE(stop.find("<SvrMsg SId=\"0\" RetCode=\"0\"></SvrMsg>"), std::string::npos) << stop;
    gs->BridgeStateKeep(67003);
    EXPECT_EQ(events(), std::vector<std::string>({"1014"}));
    // 75004 is 15003 after the player count sent at 60001, so that is due again together with the
    // shut-down state.
    gs->BridgeStateKeep(75004);
    EXPECT_EQ(events(), std::vector<std::string>({"4000", "1014"}));
    // The sources are shared by the whole process, so the count of 7 is taken out again for the
    // tests that follow.
    SSetBridgeSources(SBridgeSources{});
}

TEST(GlobalServices, DebuggerAccountsComeFromAPrivateDigestFile) {
    orvtest::TempDir dir;
    // crypt_r needs its work area zeroed before the first call. The digest it returns points into
    // that area, so data has to live as long as digest is used.
    crypt_data data{};
    const char* digest = crypt_r("s3cret", "$6$aSaltOfOurOwn$", &data);
    ASSERT_NE(digest, nullptr);
    std::string path = dir.file("dbg_accounts");
    // The entry sits between a comment, a blank line and a line without a colon, and ends in CR
    // LF: none of these may spoil the match.
    ASSERT_TRUE(orvtest::WriteFile(path, "# debugger accounts\n\nops:" + std::string(digest) + "\r\nbroken line\n"));
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    struct Case {
        const char* account;
        const char* password;
        // Besides wrong passwords, these rows cover a mere prefix of the account and an account
        // spanning several lines. The last one stands in the file word for word before the colon,
        // so it would match if the file were searched as one text instead of line by line.
        u32 valid;
    } cases[] = {{"ops", "s3cret", 1}, {"ops", "s3cre", 0}, {"ops", "", 0}, {"op", "s3cret", 0},
                 {"nobody", "s3cret", 0}, {"", "", 0}, {"# debugger accounts\n\nops", "s3cret", 0}};
    for (const Case& c : cases) EXPECT_EQ(SCheckDbgAccount(path.c_str(), c.account, c.password), c.valid) << c.account;

    // A file others may read or write is not trusted, and no file or no setting lets nobody in.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(SCheckDbgAccount(path.c_str(), "ops", "s3cret"), 0u);
    EXPECT_EQ(SCheckDbgAccount(dir.file("missing").c_str(), "ops", "s3cret"), 0u);
    EXPECT_EQ(SCheckDbgAccount("", "ops", "s3cret"), 0u);
    EXPECT_EQ(SGetGlobalService()->IsAccountValid("ops", "s3cret"), 0u);  // no start-up configuration
}

}  // namespace
