// Activity sign-ups of the sample through the server binary, as players meet them: the management bridge opens
// and closes a project on the center, two clients sign up and one leaves and signs up again.
#include <chrono>
#include <thread>

#include "tests/server/ring_names.h"
#include "tests/support/bridge_console.h"
#include "tests/tools/sample_signup.h"

namespace orvtest {
namespace {

TEST(SampleSignup, PlayersSignUpHearTheCenterLeaveAndSignUpAgain) {
    SampleServer s;
    BridgeConsole console;
    RingKeyReservation keys;
    const std::string name = keys.Draw("signup");
    // The console goes first: the server attaches to its rings and takes the start-up file through it.
    ASSERT_EQ(s.Start(name,
                      [&](const std::string& run) {
                          return WriteFile(run + "/svrstartup.ini", "") &&
                                 console.Start(s.dir.path(), {"-i", "-s", run + "/svrstartup.ini"}, run) &&
                                 console.WaitReady() && (keys.Release(), true);
                      }),
              "")
        << console.Err();
    ASSERT_TRUE(console.Run("assert(CSignupMgr:CreateSignup(7) == 1)")) << console.Out();
    SampleClient a(s.port), b(s.port);
    ASSERT_TRUE(a.Enter("signa", "Signa")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(b.Enter("signb", "Signb")) << b.Describe() << s.server.RunningLog();
    auto sigup = [](SampleClient& c, u32 n, std::vector<u32> last) { return SigupUntil(c, n, last); };
    u32 busy = 0;
    auto quit = [&](SampleClient& c, u32 n) { return QuitSignup(c, "ActQuit", n, &busy); };
    const u32 msgsA = PlayerMsgs(a);
    for (SampleClient* c : {&a, &b}) {
        c->Send(SBuildScriptCall("ActSignup", {7, 0, 0}));
        ASSERT_TRUE(sigup(*c, 1, {7, 0})) << c->Describe();
    }
    ASSERT_TRUE(quit(a, 2)) << a.Describe() << s.server.RunningLog();
    a.Send(SBuildScriptCall("ActSignup", {7, 0, 0}));
    ASSERT_TRUE(sigup(a, 3, {7, 0})) << a.Describe();

    // Closing the project lets both go with reason 2; after a new one A's sign-up is taken again.
    ASSERT_TRUE(console.Run("CSignupMgr:DestroySignup(7)")) << console.Out();
    ASSERT_TRUE(sigup(a, 4, {0, 2})) << a.Describe();
    ASSERT_TRUE(sigup(b, 2, {0, 2})) << b.Describe();
    ASSERT_TRUE(console.Run("assert(CSignupMgr:CreateSignup(7) == 1)")) << console.Out();
    a.Send(SBuildScriptCall("ActSignup", {7, 0, 0}));
    ASSERT_TRUE(sigup(a, 5, {7, 0})) << a.Describe();
    ASSERT_TRUE(quit(a, 6)) << a.Describe();
    // Nothing but those busy answers was refused.
    EXPECT_EQ(PlayerMsgs(a), msgsA + busy);
    // The center holds nobody now.
    ASSERT_TRUE(console.Run("assert(CSignupMgr:FindSignup(7):GetCnt() == 0)")) << console.Out();
    a.Close();
    b.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
