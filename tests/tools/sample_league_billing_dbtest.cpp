// Leagues on the sample run with its billing link on, the stand-in billing service answering: a founding the
// service refuses and one it makes, the founder hearing of his responder and of his completed change, an
// invited member hearing the league's name and the league hearing of him, and the leader's hand-over told to
// the service.
#include <string>
#include <thread>

#include "center/login/payment_quillmar.h"
#include "tests/tools/sample_billing.h"
#include "tests/tools/sample_client.h"
#include "tools/fakebilling/fake_billing.h"

namespace orvtest {
namespace {

// The last society text of string id that reached the client (kind 0, category 11), or null.
const SPlayView::ChatLine* SocietyText(const SampleClient& c, u32 stringId) {
    const SPlayView::ChatLine* found = nullptr;
    for (const auto& l : c.View().chats)
        if (l.kind == 0 && l.category == 11 && l.stringId == stringId) found = &l;
    return found;
}

TEST(SampleLeagueBilling, FoundingsGoThroughTheBillingServiceAndTheLeadersHandOverIsToldToIt) {
    if (!HaveNetCard()) GTEST_SKIP() << "no network card with a hardware address (the link needs one)";
    SFakeBilling fake;
    std::string why;
    ASSERT_TRUE(fake.Start(0, &why)) << why;
    SampleServer s;
    s.startup = [&](const std::string& ini) {
        return WithBilling(ini, fake.Port(), 0, {{"GatewayAcc", "gwleague"}, {"GatewayPwd", "gwleague-pass"}});
    };
    ASSERT_EQ(s.Start("lgbill", SampleOnePlayerPerChannel), "");
    // Each account and role gets ids of its own from the service.
    fake.SetAnswer(kPayCmdAuth, 1, 5001);
    fake.SetAnswer(kPayCmdRoleCreate, 1, 71);
    SampleClient a(s.port), b(s.port), c(s.port);
    ASSERT_TRUE(a.Enter("lgbfounder", "Founder")) << a.Describe() << s.server.RunningLog();
    fake.SetAnswer(kPayCmdAuth, 1, 5002);
    fake.SetAnswer(kPayCmdRoleCreate, 1, 72);
    ASSERT_TRUE(b.Enter("lgbresponder", "Responder")) << b.Describe() << s.server.RunningLog();
    fake.SetAnswer(kPayCmdAuth, 1, 5003);
    fake.SetAnswer(kPayCmdRoleCreate, 1, 73);
    ASSERT_TRUE(c.Enter("lgbinvitee", "Invitee")) << c.Describe() << s.server.RunningLog();
    auto until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i)
            for (SampleClient* x : {&a, &b, &c}) x->Until([] { return false; }, 20);
        return done();
    };
    auto event = [](SampleClient& c) {
        const auto e = c.View().callVals.find("LgNtyBaseEvent");
        return e == c.View().callVals.end() ? std::string() : e->second;
    };
    auto request = [&](SampleClient& c, const std::string& call, const std::vector<SCallArg>& args) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        c.Send(SBuildScriptCall(call, args));
    };
    auto frame = [&](u32 command, int from) {
        int at = -1;
        until([&] { return (at = fake.WaitFrame(command, from, 0)) >= 0; });
        return at < 0 ? SFakeFrame{} : fake.Frames()[at];
    };

    // Refused by the service: no league, and text 7 (string 1192). The name went in UTF-8, for the founder's
    // billing role id.
    fake.SetAnswer(kPayCmdGroupCreate, 0, 0);
    a.Send(SBuildScriptCall("LgOpen"));
    request(a, "LgCreate", {"Oak\xd6\xd0", "We pay"});
    SFakeFrame refused = frame(kPayCmdGroupCreate, 0);
    ASSERT_FALSE(refused.bytes.empty()) << s.server.RunningLog();
    EXPECT_EQ(refused.U32(20), 71u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(refused.bytes.data() + 24)), "Oak\xe4\xb8\xad");
    ASSERT_TRUE(until([&] { return SocietyText(a, 1192) != nullptr; })) << a.Describe() << s.server.RunningLog();
    EXPECT_EQ(event(a), "");
    EXPECT_NE(a.View().league.position, 0);
    // A role that never joined a league entered as before: long after his login, no league record reached him.
    EXPECT_TRUE(b.View().league.recs.empty()) << b.Describe();

    // Made by the service: the founder leads the new league.
    const int made = static_cast<int>(fake.Frames().size());
    fake.SetAnswer(kPayCmdGroupCreate, 1, 4242);
    request(a, "LgCreate", {"Oakbill", "We pay"});
    SFakeFrame create = frame(kPayCmdGroupCreate, made);
    ASSERT_FALSE(create.bytes.empty()) << s.server.RunningLog();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(create.bytes.data() + 24)), "Oakbill");
    ASSERT_TRUE(until([&] { return event(a) == " 5 0" && a.View().league.name == "Oakbill"; }))
        << a.Describe() << s.server.RunningLog();
    EXPECT_EQ(a.View().league.position, 0);

    // The founder hears of his responder by name (text 88, flag 1).
    request(b, "LgRespond", {"Oakbill"});
    auto heard = [&] {
        for (const auto& l : a.View().chats)
            if (l.kind == 1 && l.category == 11 && l.text == "Responder responded to your league.") return l.flag == 1;
        return false;
    };
    auto formal = [](SampleClient& c) {
        const auto st = c.View().league.unary.find(8);
        return st != c.View().league.unary.end() && st->second == 1;
    };
    ASSERT_TRUE(until([&] { return heard() && b.View().league.position == 4 && formal(a); }))
        << a.Describe() << b.Describe() << s.server.RunningLog();

    // A completed change answers with text 0 (string 1181) and flag 1.
    request(a, "LgDeclaration", {"Pay and stand"});
    ASSERT_TRUE(until([&] { return a.View().league.declaration == "Pay and stand" && SocietyText(a, 1181); }))
        << a.View().league.declaration << " " << a.Describe() << s.server.RunningLog();
    EXPECT_EQ(SocietyText(a, 1181)->flag, 1);

    // An invited player joining the formal league hears its name (text 56, flag 1), and its members hear of
    // him (league text 74, string 2627).
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    request(a, "LgInvite", {"Invitee", "Oakbill"});
    int turn = 0;
    ASSERT_TRUE(until([&] {
        if (c.View().league.name == "Oakbill") return true;
        if (++turn % 60 == 0) c.Send(SBuildScriptCall("LgReplyInvite", {1, "Founder", "Oakbill"}));
        return false;
    })) << c.Describe() << s.server.RunningLog();
    auto joined = [&] {
        for (const auto& l : c.View().chats)
            if (l.kind == 1 && l.category == 11 && l.text == "You have joined the league Oakbill.") return l.flag == 1;
        return false;
    };
    auto announced = [](const SampleClient& x) {
        for (const auto& l : x.View().chats)
            if (l.kind == 10 && l.stringId == 2627) return true;
        return false;
    };
    ASSERT_TRUE(until([&] { return joined() && announced(a) && announced(b); }))
        << a.Describe() << c.Describe() << s.server.RunningLog();

    // The hand-over: each hears his new position and the service hears of it for the old leader's role.
    const int handed = static_cast<int>(fake.Frames().size());
    request(a, "LgLeader", {"Responder", 0});
    ASSERT_TRUE(until([&] { return event(a) == " 2 4" && event(b) == " 2 0"; }))
        << a.Describe() << b.Describe() << s.server.RunningLog();
    SFakeFrame transfer = frame(kPayCmdGroupTransfer, handed);
    ASSERT_FALSE(transfer.bytes.empty()) << s.server.RunningLog();
    EXPECT_EQ(transfer.bytes.size(), 36u);
    EXPECT_EQ(transfer.U32(24), 71u);
    EXPECT_EQ(fake.WaitFrame(kPayCmdGroupTransfer, fake.WaitFrame(kPayCmdGroupTransfer, handed, 0) + 1, 0), -1);
    EXPECT_TRUE(s.Stop());
    fake.Stop();
}

}  // namespace
}  // namespace orvtest
