// The server binary with its billing link on: logins authenticated by the stand-in service, and the service's
// charge, audit and account notices recorded in the data database and answered.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <random>
#include <sstream>
#include <string>

#include "center/login/payment_quillmar.h"
#include "platform/sysinfo.h"
#include "tests/center/login/gate_fixture.h"
#include "tests/support/test_support.h"
#include "tools/fakebilling/fake_billing.h"
#include "tools/testclient/role_client.h"

namespace orvtest {
namespace {

// Runs the real server process against an in-process fake billing service and a shared database,
// then compares what each side saw. BillingServer starts the fake first, because the server's
// start-up file carries its port, and then waits until the server is ready. Tests drive the server
// by client logins, by rows written with SQL, or by notices pushed over the recharge connection.
// The frames the fake collects are the shared state: an index taken before sending separates a new
// answer from earlier ones. Without a usable network card the tests skip.
constexpr u32 kGate = 7;
constexpr u32 kGame = 3;

class BillingServer {
public:
    // With SIGPIPE ignored, writing to a pipe whose reader has gone returns an error instead of
    // killing the whole test binary.
    BillingServer() { signal(SIGPIPE, SIG_IGN); }
    // The server is told to quit and waited for before the fake stops, so its shutdown still has a
    // billing service to talk to.
    ~BillingServer() {
        if (started) {
            proc.Write("q\n");
            proc.WaitExit(40000);
        }
        fake.Stop();
    }

    bool Start(std::string* why) {
        if (!SharedDb(db, why) || !fake.Start(0, why)) return false;
        port = FreeLoopbackPort();
        chgPort = FreeLoopbackPort();
        std::ostringstream ini;
        // The Payment section takes the member on as a whole line, so a test can change the value
        // or drop the key. It must be set before Start, which writes the file once.
        ini << "[Basesetting]\nSvrType=0\nSvrId=1\nWorldNum=1\nNoEnter=0\n"
            << "[Net]\nMaxCon=16\nPort=" << port << "\nThreadNum=1\nSendBuff=65536\nRecvBuff=65536\nMaxQueue=8\n"
            << "[Db]\nHostName=127.0.0.1\nUser=" << db.user << "\nPwd=" << db.password << "\nDBName=" << db.dataDb
            << "\nPort=" << db.port << "\n"
            << "[LogDb]\nHostName=127.0.0.1\nUser=" << db.user << "\nPwd=" << db.password << "\nDBName=" << db.logDb
            << "\nPort=" << db.port << "\n"
            << "[Payment]\n" << on << "HostName=127.0.0.1\nPort=" << fake.Port() << "\nRechargeHost=127.0.0.1\nRechargePort="
            << chgPort << "\nGatewayAcc=gwacct-orv\nGatewayPwd=gateway-secret\nGateId=" << kGate << "\nGameId=" << kGame
            << "\nJoinKey=\nJoinOver=60\nLocalAccounts=0\n[Cross]\nWarSvrId=0\n";
        // The chain stops at the first failure, so the process is not launched on a half-written
        // folder.
        if (!WriteFile(dir.file("svrstartup.ini"), CrLf(ini.str())) || !WriteFile(dir.file("paklist.txt"), PakList()) ||
            !WriteFile(dir.file("version.ini"), CrLf("[Version]\nMajorVersion=1\nMinorVersion=0\n")) ||
            !WriteSettings(dir) || !WriteScripts(dir) || !proc.Start(dir.path(), {})) {
            if (why) *why = "cannot prepare the run folder";
            return false;
        }
        // Set before the wait for readiness: a server that launched but never became ready must
        // still be shut down by the destructor.
        started = true;
        if (proc.WaitReady())
            return true;
        if (why) *why = proc.Log() + proc.RunningLog();
        return false;
    }

    // The answer to the last notice sent, of command cmd, after index from; an empty frame on time-out.
    SFakeFrame Answer(u32 cmd, int from) {
        int at = fake.WaitRechargeFrame(cmd, from, 20000);
        return at < 0 ? SFakeFrame{} : fake.RechargeFrames()[at];
    }
    // Take it before sending the notice. With three frames collected it gives 3, the index the
    // next frame will get, so Answer cannot match an older frame of the same command.
    int Mark() const { return static_cast<int>(fake.RechargeFrames().size()); }

    // The line of the key On in section Payment ("" leaves the key out).
    std::string on = "On=1\n";
    SFakeBilling fake;
    DbConfig db;
    TempDir dir;
    ServerProcess proc;
    unsigned port = 0, chgPort = 0;
    bool started = false;
};

bool HaveCard() {
    _ORV_NetInfo n{};
    return SGetNETInfo(n) && n.count > 0;
}

// A macro because GTEST_SKIP and ASSERT_TRUE return from the function they stand in; inside a
// helper they would end only the helper and the test would run on. It declares why_, so use it
// once per scope.
#define START_BILLING(server)                                                                        \
    if (!HaveCard()) GTEST_SKIP() << "no network card with a hardware address (the link needs one)"; \
    std::string why_;                                                                                \
    ASSERT_TRUE((server).Start(&why_)) << why_;

TEST(BillingGate, LoginResultsFollowTheServicesAuthenticationCode) {
    BillingServer server;
    START_BILLING(server);
    // Pairs the service's code with the login result the client must see. Codes may share a
    // result: -1406 and -1201 both give 11. Only result 1 may come with a role list.
    struct Case {
        i32 code;
        i32 login;
    } cases[] = {{1, 1}, {-1433, 16}, {-1411, 12}, {-1406, 11}, {-1201, 11}, {-1402, 6}, {-77, 2}};
    STestClient client;
    SLoginDriver driver(client);
    for (const Case& c : cases) {
        // The last argument differs from case to case: code -1433 gives 6433, while code 1 wraps
        // around in unsigned arithmetic and gives 4999.
        server.fake.SetAnswer(kPayCmdAuth, c.code, 5000 + static_cast<u32>(-c.code));
        // Read before Connect, the count is the index of the connection about to be added, so each
        // case checks its own session.
        const u32 conn = client.Count();
        ASSERT_EQ(client.Connect("127.0.0.1", static_cast<u16>(server.port), 1, 10000), 1u) << client.LastError();
        driver.Start(conn, Plain(UniqueName("bill")));
        ASSERT_TRUE(driver.RunUntilDone(30000)) << c.code;
        EXPECT_EQ(driver.State(conn).result, c.login) << "authentication code " << c.code;
        EXPECT_EQ(driver.State(conn).haveList, c.login == 1) << c.code;
    }
    // Every login asked the service once, as a plain authentication with the account's password.
    u32 asked = 0;
    for (const SFakeFrame& f : server.fake.Frames()) asked += f.command() == kPayCmdAuth && f.crcOk;
    EXPECT_EQ(asked, sizeof cases / sizeof cases[0]);
    // The bind carried the credentials; nothing the server wrote (logs, start-up messages) does.
    bool bound = false;
    for (const SFakeFrame& f : server.fake.Frames()) {
        // Built from the byte range rather than as a C string, so zero bytes inside the frame do
        // not cut the search short.
        const std::string text(f.bytes.begin(), f.bytes.end());
        bound |= f.command() == kPayCmdBind && text.find("gwacct-orv") != std::string::npos &&
                 text.find("gateway-secret") != std::string::npos;
    }
    EXPECT_TRUE(bound);
    // The server is stopped here, not in the destructor, so that the logs are searched with its
    // shutdown output included. Clearing started then keeps the destructor from quitting it a
    // second time.
    server.proc.Write("q\n");
    EXPECT_TRUE(server.proc.WaitExit(40000));
    server.started = false;
    const std::string written[] = {server.proc.Log(), server.proc.RunningLog(), server.proc.Stdout(),
                                   server.proc.Stderr()};
    for (const std::string& w : written) {
        // Searching an empty text would prove nothing, so each output must hold something, except
        // the last one, standard error, which may be empty.
        EXPECT_FALSE(w.empty() && &w != &written[3]);
        EXPECT_EQ(w.find("gateway-secret"), std::string::npos) << w;
        EXPECT_EQ(w.find("gwacct-orv"), std::string::npos) << w;
    }
}

// One statement on the test's data database through the command-line client; its output.
std::string Sql(const DbConfig& db, const std::string& statement) {
    // The statement sits in double quotes for the shell, so it may use single quotes but no double
    // quotes, dollar signs or backticks. Error text is folded into the output, which lets a caller
    // compare with "" to check that a statement without a result succeeded.
    std::string cmd = "mariadb --no-defaults --protocol=tcp -h 127.0.0.1 -P " + std::to_string(db.port) + " -u '" +
                      db.user + "' -p'" + db.password + "' --batch --skip-column-names '" + db.dataDb + "' -e \"" +
                      statement + "\" 2>&1";
    std::string out = orvtest::RunCommand(cmd).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(BillingGate, AnyOnButZeroAndAStartUpFileWithoutTheKeyOpenTheLink) {
    for (const char* on : {"", "On=-3\n"}) {
        BillingServer server;
        server.on = on;
        START_BILLING(server);
        // The bind frame is the proof that the link was opened.
        EXPECT_GE(server.fake.WaitFrame(kPayCmdBind, 0, 20000), 0) << "'" << on << "'";
    }
}

TEST(BillingGate, UnacknowledgedPurchasesAreReportedUntilTheServiceTakesThem) {
    BillingServer server;
    START_BILLING(server);
    const std::string acc = UniqueName("buyer");
    // The row is written while the server runs, so only its periodic query can find it. The
    // address 16909060 is 0x01020304 and leaves in the report as 0x04030201.
    ASSERT_EQ(Sql(server.db, "INSERT INTO ib_pay_record (account, account_id, role_id, level, class_value, address,"
                             " item_id, item_name, count, price, total, game_id) VALUES ('" + acc +
                             "', 42, 43, 12, 2, 16909060, 7001, 'sword', 1, 2, 3, 3)"),
              "");
    const std::string id = Sql(server.db, "SELECT MAX(record_id) FROM ib_pay_record WHERE account = '" + acc + "'");
    ASSERT_FALSE(id.empty());
    const u64 record = std::stoull(id);
    // Queried every 15 s: found within two rounds.
    SFakeFrame pay;
    // The shared database may hold other unacknowledged purchases, whose reports come through here
    // too. Frames are passed over until the record number at offset 20 is this test's own.
    for (int from = 0;;) {
        const int at = server.fake.WaitFrame(kPayCmdIBPay, from, 40000);
        ASSERT_GE(at, 0) << "no purchase report";
        pay = server.fake.Frames()[at];
        if (pay.U64(20) == record) break;
        from = at + 1;
    }
    EXPECT_EQ(pay.bytes.size(), 104u);
    EXPECT_EQ(pay.U32(28), 42u);
    EXPECT_EQ(pay.U32(32), 43u);
    EXPECT_EQ(pay.U16(38), 12u);
    EXPECT_EQ(pay.bytes[37], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pay.bytes.data() + 44)), "7001-sword");
    EXPECT_EQ(pay.U32(84), 0x04030201u);  // the stored number read from its lowest byte: "4.3.2.1"
    // The mark is set only after the service's answer has come back, later than the frame seen
    // above, hence the polling.
    EXPECT_TRUE(WaitUntil([&] { return Sql(server.db, "SELECT acked FROM ib_pay_record WHERE record_id = " + id) == "1"; },
                          10000));
}

TEST(BillingGate, ChargeNoticesAreRecordedOnlyForThisGatewayAndAnsweredWithTheAmount) {
    BillingServer server;
    START_BILLING(server);
    SFakeBilling& fake = server.fake;
    ASSERT_TRUE(fake.ConnectRecharge("127.0.0.1", static_cast<u16>(server.chgPort)));
    int from = server.Mark();
    fake.SendBind(kGate, 1);
    SFakeFrame bind = server.Answer(kPayCmdBindReply, from);
    ASSERT_EQ(static_cast<i32>(bind.U32(20)), 1);

    // Account and order numbers vary with process and time because the database outlives the run.
    // At second 1000 with process id 4321 the account is 704321 and base is 1000321. Bases of
    // successive seconds lie 1000 apart, wider than the 200 the audit below spans.
    const u32 account = 700000 + static_cast<u32>(getpid() % 100000);
    const u64 base = static_cast<u64>(time(nullptr)) * 1000 + static_cast<u64>(getpid() % 1000);
    // Each entry has just one wrong field: channel 4 with the right gate, then channel 5 with gate
    // 8 instead of 7.
    struct Refused {
        u16 channel;
        u32 gate;
    } refused[] = {{4, kGate}, {5, kGate + 1}};
    u32 seq = 10;
    for (const Refused& r : refused) {
        from = server.Mark();
        fake.SendCharge(kGame, r.gate, base + seq, account, r.channel, 1, 999, seq);
        SFakeFrame a = server.Answer(PayAnswerOf(kPayCmdChargeNotice), from);
        EXPECT_EQ(static_cast<i32>(a.U32(20)), -100) << r.channel << " " << r.gate;
        EXPECT_EQ(a.sequence(), seq);
        ++seq;
    }
    from = server.Mark();
    fake.SendCharge(kGame, kGate, base + 100, account, 5, 1, 250, 50);
    SFakeFrame good = server.Answer(PayAnswerOf(kPayCmdChargeNotice), from);
    ASSERT_FALSE(good.bytes.empty()) << server.proc.RunningLog();
    EXPECT_EQ(static_cast<i32>(good.U32(20)), 1);
    EXPECT_EQ(good.U64(24), base + 100);
    EXPECT_EQ(good.U32(32), account);
    EXPECT_EQ(good.U32(44), 250u);
    EXPECT_EQ(good.sequence(), 50u);

    // The same notice again (its answer lost on the way) is answered alike and not recorded twice.
    from = server.Mark();
    // Same order number under a new sequence, 51 instead of 50. The answer alone cannot show a
    // double record; the audit's count does.
    fake.SendCharge(kGame, kGate, base + 100, account, 5, 1, 250, 51);
    EXPECT_EQ(server.Answer(PayAnswerOf(kPayCmdChargeNotice), from).U32(44), 250u);

    // The audit finds only the recorded charge: the refused ones never reached the database.
    from = server.Mark();
    // The range base to base + 200 also covers the refused orders base + 10 and base + 11, so a
    // count of 1 rules out both of them and a second row for the repeat.
    fake.SendAudit(kGame, kGate, account, 0, base, base + 200, 60);
    SFakeFrame audit = server.Answer(PayAnswerOf(kPayCmdChargeAudit), from);
    ASSERT_EQ(audit.bytes.size(), 52u);
    EXPECT_EQ(static_cast<i32>(audit.U32(20)), 1);
    EXPECT_EQ(audit.U32(24), account);
    EXPECT_EQ(audit.U16(34), 1u);
    EXPECT_EQ(audit.U64(36), base + 100);
    EXPECT_EQ(audit.U32(44), 250u);
    EXPECT_EQ(audit.sequence(), 60u);

    from = server.Mark();
    fake.SendAccount(kGame, kGate, account, UniqueName("notice").c_str(), "", 70);
    SFakeFrame created = server.Answer(PayAnswerOf(kPayCmdAccountNotice), from);
    EXPECT_EQ(static_cast<i32>(created.U32(20)), 1);
    EXPECT_EQ(created.sequence(), 70u);
}

// A rename the service never answers: the session waits its minute for the answer, then ends.
TEST(BillingGate, ARenameTheServiceNeverAnswersEndsTheSessionAfterItsMinute) {
    BillingServer server;
    START_BILLING(server);
    const std::string acc = UniqueName("rename");
    // The shared database keeps earlier runs' roles: a fresh id and names of this run's own.
    const u32 id = 5000000 + static_cast<u32>(std::random_device()() % 4000000);
    // The two names differ only in their prefix, so the final count finds the new name only if
    // this rename was carried out.
    const std::string oldName = "Rn" + std::to_string(id), newName = "Rd" + std::to_string(id);
    ASSERT_EQ(Sql(server.db, "CALL orvtest_add_role('" + acc + "',3," + std::to_string(id) + ",'" + oldName +
                                 "',0,10,0,0,0,0,0,NULL," + std::to_string(std::time(nullptr) - 100) + ")"),
              "");
    STestClient client;
    SLoginDriver driver(client);
    ASSERT_EQ(client.Connect("127.0.0.1", static_cast<u16>(server.port), 1, 10000), 1u) << client.LastError();
    driver.Start(0, Plain(acc));
    ASSERT_TRUE(driver.RunUntilDone(30000));
    ASSERT_TRUE(driver.State(0).haveList);
    ASSERT_EQ(driver.State(0).list.roles.size(), 1u);

    // Silenced only after the login, which itself needs the service's authentication answer.
    server.fake.SetSilent(true);
    // Taken before the request is sent, so the measured time is never shorter than the server's
    // own wait and the lower bound below holds.
    const auto sent = std::chrono::steady_clock::now();
    auto msSince = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
    };
    driver.SendBody(0, SBuildRenameRoleRequest(oldName, newName));
    // The client sends while it polls.
    while (msSince() < 20000 && server.fake.WaitFrame(kPayCmdRoleRename, 0, 0) < 0) driver.Poll(100);
    // A wait of 0 ms only looks at the frames already collected.
    ASSERT_GE(server.fake.WaitFrame(kPayCmdRoleRename, 0, 0), 0) << "the rename never reached the service";
    while (msSince() < 150000 && !driver.State(0).closed) driver.Poll(100);
    ASSERT_TRUE(driver.State(0).closed) << "the session still waits for the rename after 150 s";
    // Seconds are whole on the server's clock: a minute less one second at the earliest.
    EXPECT_GE(msSince(), 59000);
    // The session's end must not apply the unanswered rename.
    EXPECT_EQ(Sql(server.db, "SELECT COUNT(*) FROM role WHERE name = '" + newName + "'"), "0");
}

}  // namespace
}  // namespace orvtest
