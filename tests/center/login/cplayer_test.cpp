// The center player's record, its shared block, the login hand-off's bytes and the login scene table, off the
// cores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "center/login/center_player_transport.h"
#include "center/login/cplayer.h"
#include "center/login/login_scence_cfg.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "db/db_datatable.h"
#include "tests/support/test_support.h"

namespace {

// The time the player code sees, in seconds; tests move it by hand, so waits of hours cost
// nothing.
u32 g_now = 1000;
u32 Clock() { return g_now; }

// The numbers differ from one another so that a value written to the wrong slot of the shared
// block shows up in the slot comparison.
SAccountData Account(const char* name) {
    SAccountData a;
    // The length is capped at one less than the field, which leaves its last byte untouched.
    std::memcpy(a.account, name, strnlen(name, sizeof a.account - 1));
    a.gameId = 7;
    a.billAccId = 11;
    a.roleId = 12;
    a.authValue = 13;
    a.antienthralLeft = 18000;
    a.clientLine = 2;
    a.homeSvrId = 5;
    a.dbIndex = -1;
    a.backFlag = 1;
    return a;
}

TEST(CWPlayerShrData, OneWriterPerSlotAndChangeBitsSurviveTheClear) {
    SCWPlayerShrData d;
    // Indexes 11 and 26 lie outside the two slot ranges. Such a write must be ignored and a read
    // of such an index gives 0, as checked below.
    d.ChgCenterShrIData(static_cast<SPlayerShrCenterWIData>(11), 5);
    d.ChgWorldShrIData(static_cast<SPlayerShrWorldWIData>(26), 5);
    d.ChgCenterShrIData(SPSC_BACK_FLAG, 3);
    d.ChgWorldShrIData(SPSW_INST_CHOOSER, 4);
    EXPECT_EQ(d.GetCenterShrIData(SPSC_BACK_FLAG), 3);
    EXPECT_EQ(d.GetWorldShrIData(SPSW_INST_CHOOSER), 4);
    EXPECT_EQ(d.GetCenterShrIData(static_cast<SPlayerShrCenterWIData>(11)), 0);
    EXPECT_EQ(d.GetWorldShrIData(static_cast<SPlayerShrWorldWIData>(26)), 0);
    // Nothing but the two in-range writes changed the block.
    i32 sum = 0;
    // Summing both halves also catches a stray write that landed in a neighbouring slot: 3 + 4 is
    // 7, and either rejected 5 would make it 12.
    for (i32 i = 0; i < SPSC_COUNT; ++i) sum += d.GetCenterShrIData(static_cast<SPlayerShrCenterWIData>(i));
    for (i32 i = 0; i < SPSW_COUNT; ++i) sum += d.GetWorldShrIData(static_cast<SPlayerShrWorldWIData>(i));
    EXPECT_EQ(sum, 7);

    // The center read 1, the world raised 8 before the clear: 8 stays for the next round.
    d.SetChangeBits(SPSW_CHG_LEVEL);
    // This is what the center saw, and ClearChangeBits must be given exactly that value. It clears
    // only if the bits have not changed since; here they have, so it returns 0 and leaves both
    // bits set.
    i32 seen = d.GetWorldShrIData(SPSW_CHANGE_BITS);
    d.SetChangeBits(SPSW_CHG_ANSWER_SCORE);
    EXPECT_EQ(d.ClearChangeBits(seen), 0);
    EXPECT_EQ(d.GetWorldShrIData(SPSW_CHANGE_BITS), SPSW_CHG_LEVEL | SPSW_CHG_ANSWER_SCORE);

    // A world setting bits while the center takes them loses none: every bit raised is seen exactly once.
    SCWPlayerShrData r;
    // Atomic because the world thread sets it while this thread polls it.
    std::atomic<bool> done{false};
    u32 seenMask = 0, rounds = 0;
    std::thread world([&] {
        // k % 4 walks through 0 to 3, so the bits raised are 1, 2, 4 and 8 in turn.
        for (i32 k = 0; k < 20000; ++k) r.SetChangeBits(1 << (k % 4));
        done = true;
    });
    // The flag is tested before the bits. Once done is true no more bits can come, so an empty
    // slot read after it really is the end; the other order could miss bits raised between the two
    // reads.
    while (!done.load() || r.GetWorldShrIData(SPSW_CHANGE_BITS)) {
        i32 b = r.GetWorldShrIData(SPSW_CHANGE_BITS);
        // Bits count as taken only when the clear succeeded; otherwise the loop reads the slot
        // again, with whatever was added.
        if (b && r.ClearChangeBits(b)) {
            seenMask |= static_cast<u32>(b);
            ++rounds;
        }
    }
    world.join();
    // 1 | 2 | 4 | 8 is 15, so no kind of bit went missing.
    EXPECT_EQ(seenMask, 15u);
    EXPECT_EQ(r.GetWorldShrIData(SPSW_CHANGE_BITS), 0);
    EXPECT_GT(rounds, 0u);
}

// The clock is static in SCPlayer and thus shared by all players, so each test starts again at
// 1000 and takes its clock away when it ends.
class CPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        SCPlayer::SetClock(Clock);
    }
    void TearDown() override { SCPlayer::SetClock(nullptr); }
};

TEST_F(CPlayerTest, InitCutsTheNameAndWritesTheCenterSlots) {
    SCPlayer p;
    // The name has 21 characters and the record keeps the first 16, up to the p.
    ASSERT_EQ(p.Init(42, nullptr, Account("acc"), SLUUID("uuid-1"), "abcdefghijklmnopqrstu"), 1);
    EXPECT_STREQ(p.GetRoleName(), "abcdefghijklmnop");
    EXPECT_EQ(p.GetDataReady(), SCP_READY_INIT);
    // Init is given no position, and x is -1 until one is set.
    EXPECT_EQ(p.GetWorldPos().x, -1);
    SCWPlayerShrData& d = p.GetShrData();
    // In slot order: 13 is authValue, 18000 antienthralLeft, 11 billAccId, 12 roleId, 2
    // clientLine, 5 homeSvrId, -1 dbIndex and 1 backFlag. The slots that Init leaves without an
    // account value are 0.
    const i32 expect[SPSC_COUNT] = {13, 18000, 11, 12, 0, 0, 2, 0, 5, -1, 1};
    for (i32 i = 0; i < SPSC_COUNT; ++i) {
        EXPECT_EQ(d.GetCenterShrIData(static_cast<SPlayerShrCenterWIData>(i)), expect[i]) << "slot " << i;
    }
    // The low half must be taken as unsigned: -1 is 0xFFFFFFFF there, and with the high half 2 it
    // gives 0x2FFFFFFFF. Sign extension would overwrite the high half.
    d.ChgWorldShrIData(SPSW_EXP_LOW, -1);
    d.ChgWorldShrIData(SPSW_EXP_HIGH, 2);
    EXPECT_EQ(p.GetExp(), 0x2FFFFFFFFull);
    // One second more than the 18000 that were left. The result has to stop at 0, as an unsigned
    // subtraction would wrap to a huge remaining time.
    g_now += 18001;
    EXPECT_EQ(p.GetAntienthralLeftTime(), 0u);
}

TEST_F(CPlayerTest, TransferCacheHoldsExactlyItsRoom) {
    SCPlayer p;
    p.Init(1, nullptr, Account("a"), SLUUID("u"), "n");
    // While a transfer runs, messages for the player's world go to the cache instead of to a
    // world.
    p.SetTransing(1);
    // Each cached message takes two bytes more than its content, so 8190 fills the room of 8192
    // exactly.
    std::string big(8190, 'x');
    EXPECT_EQ(p.SendMsgToPlayerWorld(big.data(), 8190), 1);
    EXPECT_EQ(p.GetTransCacheLen(), 8192u);
    // A message that does not fit is refused and nothing of it is kept.
    EXPECT_EQ(p.CachePack("y", 1), 0);
    // Outside a transfer and in no world nothing can be sent; the flush empties the cache either way.
    p.SetTransing(0);
    EXPECT_EQ(p.SendMsgToPlayerWorld("y", 1), 0);
    p.FlushTransCache();
    EXPECT_EQ(p.GetTransCacheLen(), 0u);
    // The same full-size message fits again, which shows that the flush gave back the whole room.
    EXPECT_EQ(p.CachePack(big.data(), 8190), 1);
    // The cache is full at this point, so even an empty message, with its two extra bytes, gets 0.
    EXPECT_EQ(p.CachePack("", 0), 0);
}

TEST_F(CPlayerTest, CanQuitAfterTenSecondsOrTheAcknowledgedFinalSave) {
    SCPlayer p;
    p.Init(1, nullptr, Account("a"), SLUUID("u"), "n");
    // A player that has not gone offline may not quit.
    EXPECT_EQ(p.CanQuit(), 0);
    p.Offline(SCP_OFFLINE_ROLELIST);
    EXPECT_EQ(p.GetOfflineKind(), SCP_OFFLINE_ROLELIST);
    // Without a database the final save is not queued, which counts as acknowledged at once.
    EXPECT_EQ(p.IsSaveAcked(), 1u);
    // The clock has not moved since Offline, so it is the acknowledgement and not the ten seconds
    // that lets the player go.
    EXPECT_EQ(p.CanQuit(), 1);
    // A second Offline keeps the first kind.
    p.Offline(SCP_OFFLINE_LOGOUT);
    EXPECT_EQ(p.GetOfflineKind(), SCP_OFFLINE_ROLELIST);
}

// Society parts that write down what their player drives them through.
class RecordingSociety final : public ICPlayerSociety {
public:
    // Static, so the text can still be read after the player and its parts are gone. Each test
    // that uses it has to clear it first.
    static std::string log;
    void Init(ICPlayer* player) override { log += "init:" + std::string(player->GetRoleName()) + " "; }
    void Unit() override { log += "unit "; }
    void Online() override { log += "online "; }
    void OnLoad() override { log += "load "; }
    void Active() override { log += "active "; }
    void PreOffline() override { log += "preoffline "; }
    void Offline() override { log += "offline "; }
    void OnShrDataChg(u32 bits) override { log += "shr:" + std::to_string(bits) + " "; }
    i32 LoadFriend(u8*, u32) override { return 1; }
    i32 SaveFriend(u8*, u32 len) override {
        // The length is logged too, so the expected text also fixes how much room the player
        // offers for each part.
        log += "savefriend:" + std::to_string(len) + " ";
        return 1;
    }
    i32 LoadLeague(u8*, u32) override { return 1; }
    i32 SaveLeague(u8*, u32 len) override {
        log += "saveleague:" + std::to_string(len) + " ";
        return 1;
    }
    i32 LoadOfflineMsg(u8*, u32) override { return 1; }
    void OnFriendLoaded(IProcResult*) override {}
    void OnLeagueLoaded(IProcResult*) override {}
    void OnOfflineMsgLoaded(IProcResult*) override {}
    void OnTeamLoaded(const SLUUID&, u32) override {}
    // These answers are fixed and easy to recognise, so a test can tell that the player passed the
    // question on and did not answer from its own data. GetSignupParam(3), for example, gives 103.
    u32 IsInTeam() override { return 1; }
    u32 GetTeamId() override { return 77; }
    i32 GetTeamMaxLv() override { return 60; }
    u32 GetSignupParam(i32 i) override { return static_cast<u32>(i) + 100; }
    u32 GetSignupWaitTime() override { return 5; }
    void QuitRemoteSignup() override { log += "quitremote "; }
    u32 SysMsg(const char* text, i32, i32) override {
        log += "sysmsg:" + std::string(text) + " ";
        return 1;
    }
    u32 SysMsgID(u32 id, i32, i32) override {
        log += "sysmsgid:" + std::to_string(id) + " ";
        return 1;
    }
    const char* GetFriendPanelText() override { return "panel"; }
};
std::string RecordingSociety::log;
// Each call makes a new object, as every player needs its own parts; only the log is common to
// them.
ICPlayerSociety* MakeRecording() { return new RecordingSociety; }

TEST_F(CPlayerTest, ThePlayerDrivesItsSocietyPartsThroughTheirInterfaceOnly) {
    // Without a society subsystem the parts are inert: nothing is sent and the team level is the player's.
    SSetCPlayerSocietyMaker(nullptr);
    {
        SCPlayer p;
        ASSERT_EQ(p.Init(1, nullptr, Account("a"), SLUUID("u"), "n"), 1);
        // With inert parts the team level falls back to this slot, hence the 12 expected below.
        p.GetShrData().ChgWorldShrIData(SPSW_LEVEL, 12);
        ASSERT_NE(p.GetSociety(), nullptr);
        EXPECT_EQ(p.GetSociety()->IsInert(), 1u);
        EXPECT_EQ(p.SysMsgID(5), 0u);
        EXPECT_EQ(p.IsInTeam(), 0u);
        EXPECT_EQ(p.GetTeamMaxLv(), 12);
    }
    // The maker is a global setting, so it has to be in place before the player is created and
    // initialised.
    SSetCPlayerSocietyMaker(MakeRecording);
    RecordingSociety::log.clear();
    {
        SCPlayer p;
        ASSERT_EQ(p.Init(9, nullptr, Account("a"), SLUUID("u"), "role"), 1);
        p.Online();
        EXPECT_EQ(p.SysMsg("hi"), 1u);
        EXPECT_EQ(p.SysMsgID(2825), 1u);
        EXPECT_EQ(p.GetTeamId(), 77u);
        EXPECT_EQ(p.GetTeamMaxLv(), 60);
        EXPECT_EQ(p.GetSignupParam(3), 103u);
        p.GetShrData().ChgWorldShrIData(SPSW_LEVEL, 20);
        // The raised bit is handed over at the next one-second trigger, which logs active first
        // and then shr with the bits it took.
        p.GetShrData().SetChangeBits(SPSW_CHG_LEVEL);
        p.TimeTrigger1FPS();
        p.OnParentDisconnect();
        // Parts that leave (auction, sign-up) go before the final save; league and team after it.
        p.Offline(SCP_OFFLINE_LOGOUT);
        p.Unit();
    }
    SSetCPlayerSocietyMaker(nullptr);
    // One string fixes the calls, their arguments and their order together, so a missing, repeated
    // or early step fails the test. The plain getters leave no trace in it.
    EXPECT_EQ(RecordingSociety::log,
              "init:role online sysmsg:hi sysmsgid:2825 active shr:" + std::to_string(SPSW_CHG_LEVEL) +
                  " quitremote preoffline savefriend:7 saveleague:8 offline unit ");
}

// A center core without databases whose running log is a file of the test: its queue refuses every call.
class NoDbCenter final : public SServerCore {
public:
    // Made as a center core, but no runner drives it: the test only makes it the current core of
    // its own thread, so CoreProc has nothing to do.
    NoDbCenter() : SServerCore(SRCT_CENTER) {}
    void CoreProc(const std::atomic<u32>*) override {}

protected:
    void ProcessDbRet(IProcResult*) override {}
};

// Returns empty text when the file cannot be opened. The checks that look for a line then fail,
// while those for an absent line pass.
std::string ReadAll(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

TEST_F(CPlayerTest, FinalRecordSavesAreSkippedRetriedOrReportedAsTheyFare) {
    orvtest::TempDir dir;
    const std::string log = dir.file("run.log");
    NoDbCenter core;
    {
        // Inside this scope the player code finds the core as the current one, and with it the log
        // and the database queue. The players are declared within it, so they are destroyed before
        // it ends.
        SCurRunnerCoreScope scope(&core, 0);
        core.GetLoger().Init(log.c_str());
        // Never loaded (the world never reported the player): nothing to write, nothing to wait for.
        SCPlayer fresh;
        fresh.Init(1, nullptr, Account("a"), SLUUID("u1"), "Fresh");
        fresh.Offline(SCP_OFFLINE_LOGOUT);
        EXPECT_EQ(fresh.IsSaveAcked(), 1u);
        EXPECT_EQ(fresh.CanQuit(), 1);

        // Loaded, but the queue refuses the write: said, not acknowledged, tried again each second until
        // CanQuit lets the player go after 10 s.
        SCPlayer loaded;
        loaded.Init(2, nullptr, Account("b"), SLUUID("u2"), "Loaded");
        // Marks the base data as loaded, which is what makes the final save worth trying; the
        // player above lacked it.
        loaded.ModDataReady(SCP_READY_BASE);
        loaded.Offline(SCP_OFFLINE_LOGOUT);
        EXPECT_EQ(loaded.IsSaveAcked(), 0u);
        EXPECT_EQ(loaded.CanQuit(), 0);
        g_now += 5;
        // The retry is refused as well, and at 5 s the player still has to wait.
        loaded.TimeTrigger1FPS();
        EXPECT_EQ(loaded.IsSaveAcked(), 0u);
        EXPECT_EQ(loaded.CanQuit(), 0);
        // 5 + 6 makes 11 seconds since Offline, past the limit of 10, although the save was never
        // acknowledged.
        g_now += 6;
        EXPECT_EQ(loaded.CanQuit(), 1);

        // The database's answer to a final write lets the player go either way; a failed one is said.
        struct Case {
            const char* name;
            // A write succeeded only when ret is non-zero and exe is 0. Refused fails by the
            // first, Broken by the second although its ret is 1.
            i32 ret, exe;
        } cases[] = {{"Written", 1, 0}, {"Refused", 0, 0}, {"Broken", 1, 1213}};
        for (const Case& c : cases) {
            SCPlayer p;
            p.Init(3, nullptr, Account("c"), SLUUID("u3"), c.name);
            u8 ctx[8] = {2, 1, 1, 3, 0, 0, 0, 1};
            // The table is set up on this buffer, so the buffer is declared first and outlives it.
            u8 buf[512];
            SDataTable t;
            t.Init(buf, sizeof buf);
            t.SetArg(ctx, sizeof ctx);
            t.SetRetCode(c.ret);
            t.SetExeCode(c.exe);
            p.ProcessDBRet(&t);
            EXPECT_EQ(p.IsSaveAcked(), 1u) << c.name;
        }
        // The log is ended before the file is read below.
        core.GetLoger().Unit();
    }
    const std::string text = ReadAll(log);
    // The role name stands directly before Instance in the log line, so a different name for each
    // player shows whose save was reported.
    EXPECT_EQ(text.find("FreshInstance Saved failed"), std::string::npos) << text;
    EXPECT_NE(text.find("LoadedInstance Saved failed"), std::string::npos) << text;
    EXPECT_EQ(text.find("WrittenInstance Saved failed"), std::string::npos) << text;
    EXPECT_NE(text.find("RefusedInstance Saved failed"), std::string::npos) << text;
    EXPECT_NE(text.find("BrokenInstance Saved failed"), std::string::npos) << text;
}

TEST(PlayerLoginWorld, HandOffBytes) {
    struct Case {
        const char* name;
        const char* account;
        const char* wantName;
        const char* wantAccount;
    } cases[] = {
        {"abcdefghijklmnop", "0123456789012345678901234567890", "abcdefghijklmnop",
         "0123456789012345678901234567890"},
        {"abcdefghijklmnopqrst", "0123456789012345678901234567890123", "abcdefghijklmnop",
         "0123456789012345678901234567890"},
    };
    // The first case fills the fields exactly, with 16 and 31 characters. The second has 20 and 34
    // and must come out cut to the same lengths.
    for (const Case& c : cases) {
        SCPlayer p;
        SAccountData a = Account("");
        // Up to 32 characters go into the record, one more than the message carries, so the cut to
        // 31 is made while the message is built.
        std::memcpy(a.account, c.account, std::min<size_t>(std::strlen(c.account), 32));
        // The connection is an invented address whose eight bytes all differ; only its value is
        // compared, to check the byte order and the offset.
        p.Init(0x01020304, reinterpret_cast<IConnection*>(0x1122334455667788ull), a, SLUUID("role-uuid"), c.name);
        SWorldPos pos;
        pos.mapId = 9;
        pos.instanceId = 3;
        pos.x = 10;
        pos.y = -1;
        pos.z = 30;
        u8 m[kPlayerLoginWorldSize + 1];
        // Filled with a non-zero byte, so the zeros expected below must have been written by the
        // builder. The one extra byte shows a write past the end.
        std::memset(m, 0xEE, sizeof m);
        SCenterPlayerTransport::BuildPlayerLoginWorld(&p, pos, m);
        EXPECT_EQ(m[0], 4);
        EXPECT_EQ(m[1], 0);
        u32 id;
        // The fields are packed without alignment, so they are copied out instead of being read
        // through a cast pointer.
        std::memcpy(&id, m + 2, 4);
        EXPECT_EQ(id, 0x01020304u);
        EXPECT_STREQ(reinterpret_cast<char*>(m + 6), "role-uuid");
        u64 conn, shr;
        std::memcpy(&conn, m + 56, 8);
        std::memcpy(&shr, m + 64, 8);
        EXPECT_EQ(conn, 0x1122334455667788ull);
        // The message carries the address of the player's shared block and not a copy of it, so it
        // is of use only within the same process and while the player exists.
        EXPECT_EQ(shr, reinterpret_cast<u64>(&p.GetShrData()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(m + 72)), c.wantName);
        // The name takes bytes 72 to 87 and its zero is byte 88, so even a name of 16 characters
        // is terminated.
        EXPECT_EQ(m[88], 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(m + 89)), c.wantAccount);
        // The account takes bytes 89 to 119 and its zero is byte 120.
        EXPECT_EQ(m[120], 0);
        i32 tail[5];
        // Five 4-byte numbers from offset 121 end at 141: the map, the instance, then x, y and z,
        // with the sign of -1 kept.
        std::memcpy(tail, m + 121, 20);
        EXPECT_EQ(tail[0], 9);
        EXPECT_EQ(tail[1], 3);
        EXPECT_EQ(tail[2], 10);
        EXPECT_EQ(tail[3], -1);
        EXPECT_EQ(tail[4], 30);
        EXPECT_EQ(m[141], 0xEE);  // nothing past the 141 bytes
    }
}

TEST(LoginScenceCfg, FiguresIntrosAndDefaults) {
    ILogicCfg* cfg = SLoginScenceCfgCreator::Instance().Create();
    auto* ls = static_cast<SLoginScenceCfg*>(cfg);
    // Covers an ordinary figure, a negative one, one too large for a byte, and an intro of 200
    // characters that must not be cut.
    std::string text = "[login_scence_newrole2]\r\nfigure_5=7\r\nfigure_6=-3\r\nfigure_23=300\r\n"
                       "[login_scence_prof_1_intro]\r\nprofname=Archer\r\nfocuseframe=51\r\ndifficult=2\r\n"
                       "basicintro=" + std::string(200, 'b') + "\r\n";
    ASSERT_EQ(ls->ReloadMem(text.c_str(), nullptr), 1u);
    EXPECT_EQ(ls->GetNewRoleFigure(2, 5), 7);
    // The negative figure is not taken over; the default of 1 replaces it.
    EXPECT_EQ(ls->GetNewRoleFigure(2, 6), 1);
    EXPECT_EQ(ls->GetNewRoleFigure(2, 23), 300);
    EXPECT_EQ(ls->GetNewRoleFigure(2, 0), 1);  // missing key
    // The text has no section for role 5, which gives the same default as a missing key.
    EXPECT_EQ(ls->GetNewRoleFigure(5, 0), 1);
    EXPECT_EQ(ls->GetNewRoleFigure(2, 24), 1);
    EXPECT_STREQ(ls->GetProfIntro(1, SLSPI_PROFNAME), "Archer");
    EXPECT_EQ(std::string(ls->GetProfIntro(1, SLSPI_BASICINTRO)), std::string(200, 'b'));
    // A missing text comes back as an empty string and not as null, so callers can use it
    // directly. The same holds for the variable number 8 below.
    EXPECT_STREQ(ls->GetProfIntro(5, SLSPI_GAMEMETHORD), "");
    EXPECT_STREQ(ls->GetProfIntro(1, static_cast<SLoginScenceProfIntroVar>(8)), "");
    EXPECT_EQ(ls->GetProfIntroInt(1, SLSPI_FOCUSEFRAME), 51);
    EXPECT_EQ(ls->GetProfIntroInt(1, SLSPI_DIFFICULT), 2);
    // For intro numbers a missing value is -1, unlike the 1 used for figures.
    EXPECT_EQ(ls->GetProfIntroInt(5, SLSPI_FOCUSEFRAME), -1);
    EXPECT_EQ(ls->GetScenceNewRolePosX(0), 0);
    // The object is given back through Release. ls points to the same object, so neither pointer
    // may be used afterwards.
    cfg->Release();
}

}  // namespace
