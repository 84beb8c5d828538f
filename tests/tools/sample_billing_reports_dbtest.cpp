// Through the server binary, as an operator and a player see it: the bridge console's reports of the players
// online and queued, of the billing link and of the stop; the stand-in billing service hearing the online count
// and a role's activity gift window listing the service's gifts and drawing one.
#include <atomic>
#include <string>
#include <thread>

#include "center/login/payment_quillmar.h"
#include "tests/tools/sample_billing.h"
#include "tests/tools/sample_console.h"
#include "tools/fakebilling/fake_billing.h"

namespace orvtest {
namespace {

std::string Notice(int event, const std::string& m1, const std::string& m2 = "", const std::string& m3 = "",
                   int level = 0) {
    return "<SvrMsg EvtID=\"" + std::to_string(event) + "\" Level=\"" + std::to_string(level) + "\"><Msg1>" + m1 +
           "</Msg1><Msg2>" + m2 + "</Msg2><Msg3>" + m3 + "</Msg3></SvrMsg>";
}

TEST(SampleBillingReports, TheBridgeReportsPlayersOnlineAndQueuedTheBillingLinkAndTheStop) {
    if (!HaveNetCard()) GTEST_SKIP() << "no network card with a hardware address (the billing link needs one)";
    SFakeBilling fake;
    std::string why;
    ASSERT_TRUE(fake.Start(0, &why)) << why;
    SampleServer s;
    BridgeConsole console;
    // Two places: a third login waits in the queue.
    s.startup = [&](const std::string& ini) { return WithBilling(ini, fake.Port(), 2); };
    ASSERT_EQ(StartWithConsole(s, console, "bridgerep"), "") << console.Err();
    fake.SetAnswer(kPayCmdAuth, 1, 7001);
    fake.SetAnswer(kPayCmdRoleCreate, 1, 91);
    SampleClient a(s.port), b(s.port);
    ASSERT_TRUE(a.Enter("repfirst", "RepFirst")) << a.Describe() << s.server.RunningLog();
    fake.SetAnswer(kPayCmdAuth, 1, 7002);
    fake.SetAnswer(kPayCmdRoleCreate, 1, 92);
    ASSERT_TRUE(b.Enter("repsecond", "RepSecond")) << b.Describe() << s.server.RunningLog();
    fake.SetAnswer(kPayCmdAuth, 1, 7003);
    fake.SetAnswer(kPayCmdRoleCreate, 1, 93);
    // The third login waits in the queue; it ends when the stop closes its connection.
    std::thread third([&] {
        SampleClient c(s.port);
        c.Enter("repthird", "RepThird");
        c.Close();
    });
    auto pump = [&](const std::function<bool()>& done, int ms) {
        for (int i = 0; i < ms / 40 && !done(); ++i)
            for (SampleClient* x : {&a, &b}) x->Until([] { return false; }, 20);
        return done();
    };
    auto saw = [&](const std::string& text) { return console.Out().find(text) != std::string::npos; };

    // Every 15 s: two online, both on client line 1, one waiting.
    EXPECT_TRUE(pump([&] { return saw("notice: " + Notice(4000, "2", "1", "2 0") + "\n"); }, 40000))
        << console.Out();
    // Every 20 s: the billing link's ten status words, bound and without an error, and its error word.
    ASSERT_TRUE(pump([&] { return saw("<SvrMsg EvtID=\"4003\" Level=\"0\"><Msg1>1 0 "); }, 40000)) << console.Out();
    const std::string out = console.Out();
    const size_t at = out.find("<SvrMsg EvtID=\"4003\"");
    EXPECT_NE(out.find("</Msg1><Msg2>0</Msg2><Msg3></Msg3></SvrMsg>", at), std::string::npos) << out.substr(at, 200);

    // The stop notes the two online; none has left yet.
    console.Write("SGetGlobalService():StopGame()\n");
    EXPECT_TRUE(pump([&] { return saw("notice: " + Notice(1014, "2", "0", "", 1) + "\n"); }, 30000))
        << console.Out();
    a.Close();
    b.Close();
    third.join();
    ASSERT_TRUE(WaitUntil([&] { return s.server.Stdout().find("Server shutdowning ...") != std::string::npos; }, 30000));
    s.server.Write("q\n");
    int status = -1;
    EXPECT_TRUE(s.server.WaitExit(60000, &status)) << s.server.RunningLog();
    EXPECT_EQ(status, 0);
    fake.Stop();
}

// Runs `orv_testclient play` on the server's port with the commands of session; its status and output.
CommandRun Play(const SampleServer& s, const std::string& account, const std::string& role,
                const std::string& session) {
    const std::string file = s.dir.file(account + ".play");
    if (!WriteFile(file, session)) return CommandRun{};
    return RunCommand(std::string(TESTCLIENT) + " play --port " + std::to_string(s.port) + " --account " + account +
                      " --password secret --role " + role + " --file '" + file + "' 2>&1");
}

TEST(SampleBillingReports, TheServiceHearsTheOnlineCountAndARolesGiftWindowListsItsGiftsAndDrawsOne) {
    if (!HaveNetCard()) GTEST_SKIP() << "no network card with a hardware address (the billing link needs one)";
    SFakeBilling fake;
    std::string why;
    ASSERT_TRUE(fake.Start(0, &why)) << why;
    SFakeGift money, bound;
    money.id = 31;
    money.text = "7-1-0-0";
    money.count = 50;
    bound.id = 32;
    bound.text = "7-0-0-0";
    bound.count = 30;
    fake.SetActivityList({money, bound});
    SampleServer s;
    s.startup = [&](const std::string& ini) { return WithBilling(ini, fake.Port()); };
    ASSERT_EQ(s.Start("giftwin"), "");
    fake.SetAnswer(kPayCmdAuth, 1, 8001);
    fake.SetAnswer(kPayCmdRoleCreate, 1, 101);
    SampleClient watcher(s.port);
    ASSERT_TRUE(watcher.Enter("giftwatch", "GiftWatch")) << watcher.Describe() << s.server.RunningLog();
    fake.SetAnswer(kPayCmdAuth, 1, 8002);
    fake.SetAnswer(kPayCmdRoleCreate, 1, 102);

    // The window of activity 5 lists both gifts; "1" draws the money, which the service consents to.
    CommandRun r;
    std::atomic<bool> done{false};
    std::thread session([&] {
        r = Play(s, "giftee", "Giftee",
                 "call ActivityOpen 5\nuntil call ActivityRwd 20000\nanswer 1\nuntil money 50 20000\nquit\n");
        done = true;
    });
    while (!done) watcher.Until([] { return false; }, 100);
    session.join();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("call ActivityRwd  { 1 = 50 money 2 = 30 bound money }"), std::string::npos) << r.out;
    const size_t drawn = r.out.find("> answer 1");
    ASSERT_NE(drawn, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("money 50", drawn), std::string::npos) << r.out;

    // What the service was asked: the list for the role's billing account, role, activity 5 and level; the
    // draw of gift 31 with its text and count.
    const int list = fake.WaitFrame(kPayCmdActivityList, 0, 1000);
    ASSERT_GE(list, 0);
    const SFakeFrame l = fake.Frames()[static_cast<size_t>(list)];
    EXPECT_EQ(l.U32(20), 8002u);
    EXPECT_EQ(l.U32(24), 102u);
    EXPECT_EQ(l.U32(28), 5u);
    EXPECT_GE(l.U16(32), 1u);
    const int draw = fake.WaitFrame(kPayCmdDrawActivity, 0, 1000);
    ASSERT_GE(draw, 0);
    const SFakeFrame d = fake.Frames()[static_cast<size_t>(draw)];
    EXPECT_EQ(d.U32(24), 8002u);
    EXPECT_EQ(d.U32(32), 31u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.bytes.data() + 36)), "7-1-0-0");
    EXPECT_EQ(d.U32(68), 50u);

    // Every 30 s the service hears the online count of the game id; once the giftee has gone, one.
    bool one = false;
    for (int i = 0; i < 1800 && !one; ++i) {
        watcher.Until([] { return false; }, 40);
        for (const SFakeFrame& f : fake.Frames())
            if (f.command() == kPayCmdOnlineCount && f.U32(32) == 1) one = true;
    }
    EXPECT_TRUE(one) << s.server.RunningLog();
    watcher.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
    fake.Stop();
}

}  // namespace
}  // namespace orvtest
