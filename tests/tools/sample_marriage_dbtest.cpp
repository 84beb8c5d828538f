// Marriage through the server binary on the one-world sample run, as the two players see it: a knight and an
// archer become friends and team up, the knight's engagement gives both the engaged status, the wedding choice
// opens at the guide for both with the knight leading, the wedding with the archer a few steps away gives both
// the married status, and after a relog each friend list still shows the other as the married partner; an
// intimacy action the archer declines leaves the next one free to be taken.
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

constexpr u32 kEngaged = 4306, kMarried = 4307, kMarriedAppellation = 5;

bool EnterAs(SampleClient& c, const std::string& account, const std::string& name, u8 cls) {
    SRoleChoice role;
    role.name = name;
    role.cls = cls;
    return c.SPlayClient::Enter(account, "secret", role);
}

u32 Has(SampleClient& c, u32 status) { return c.View().statuses.count(status) ? 1 : 0; }

std::string CallVals(SampleClient& c, const std::string& name) {
    const auto v = c.View().callVals.find(name);
    return v == c.View().callVals.end() ? std::string("(none)") : v->second;
}

TEST(SampleMarriage, AKnightAndAnArcherBecomeACoupleAndStayOneAfterARelog) {
    SampleServer s;
    ASSERT_EQ(s.Start("marriage", {}, 1), "");
    auto a = std::make_unique<SampleClient>(s.port);
    auto b = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(EnterAs(*a, "groom", "Gareth", 1)) << a->Describe() << s.server.RunningLog();
    ASSERT_TRUE(EnterAs(*b, "bride", "Brenna", 2)) << b->Describe() << s.server.RunningLog();
    // Both connections are polled until done or about 20 s pass.
    auto until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i)
            for (SampleClient* x : {a.get(), b.get()}) x->Until([] { return false; }, 20);
        return done();
    };
    auto pause = [&](u32 ms) {
        for (u32 t = 0; t < ms; t += 40)
            for (SampleClient* x : {a.get(), b.get()}) x->Until([] { return false; }, 20);
    };
    auto say = [](SampleClient& x, const std::string& name, const std::vector<SCallArg>& args = {}) {
        x.Send(SBuildScriptCall(name, args));
    };
    ASSERT_TRUE(until([&] { return a->View().friends.lists && b->View().friends.lists; }));
    // Friends by request and answer (a request within a second of entering is refused).
    pause(1500);
    say(*a, "FriendAdd", {"Brenna", 1});
    ASSERT_TRUE(until([&] { return b->View().calls.count("FOnReqAddFrd") > 0; })) << b->Describe();
    say(*b, "FriendReply", {1, "Gareth", 1});
    ASSERT_TRUE(until([&] { return b->View().friends.friends.count("Gareth") > 0; })) << b->Describe();
    // A team of the two.
    say(*a, "TeamInvite", {"Brenna"});
    ASSERT_TRUE(until([&] { return b->View().callNums.count("TInvite") > 0; })) << b->Describe();
    const i32 team = static_cast<i32>(b->View().callNums.at("TInvite").at(0));
    say(*b, "TeamReplyInvite", {team, 1});
    ASSERT_TRUE(until([&] { return !a->View().teamRecs.empty() && !b->View().teamRecs.empty(); })) << b->Describe();
    pause(1000);
    // The engagement: both avatars get the engaged status; the lists show the engaged partner. The world takes
    // the request only once its team registry holds both, which on a loaded machine can come a while after the
    // clients see their team; a request it dropped is asked again.
    auto engaged = [&] { return Has(*a, kEngaged) && Has(*b, kEngaged); };
    for (int attempt = 0; attempt < 5 && !engaged(); ++attempt) {
        say(*a, "Engage");
        for (int i = 0; i < 100 && !engaged(); ++i) pause(40);
    }
    ASSERT_TRUE(until(engaged)) << a->Describe() << s.server.RunningLog();
    ASSERT_TRUE(until([&] {
        const auto& fa = a->View().friends.friends;
        const auto& fb = b->View().friends.friends;
        return fa.count("Brenna") && fa.at("Brenna").appellation == 4 && fb.count("Gareth") &&
               fb.at("Gareth").appellation == 4;
    }));
    // The wedding choice at the guide: the knight leads.
    ASSERT_TRUE(until([&] { return a->View().Nearest("Elder Aldric", 0, 0) != 0; }));
    say(*a, "DialogTo", {static_cast<i32>(a->View().Nearest("Elder Aldric", 0, 0))});
    ASSERT_TRUE(until([&] { return !a->View().dialogue.empty(); })) << a->Describe();
    say(*a, "WeddingOpen");
    ASSERT_TRUE(until([&] { return a->View().calls.count("OpWed") && b->View().calls.count("OpWed"); }))
        << a->Describe();
    EXPECT_EQ(CallVals(*a, "OpWed"), " 1");
    EXPECT_EQ(CallVals(*b, "OpWed"), " 0");
    // The archer walks a few steps off; the ordinary wedding marries them.
    b->Send(SBuildRunRequest(2300, 2048));
    pause(2000);
    say(*a, "Wedding", {0});
    ASSERT_TRUE(until([&] { return Has(*a, kMarried) && Has(*b, kMarried); })) << a->Describe() << s.server.RunningLog();
    // After both relog their lists carry the married partner.
    pause(1000);
    a->Close();
    b->Close();
    a = std::make_unique<SampleClient>(s.port);
    b = std::make_unique<SampleClient>(s.port);
    auto reenter = [&](SampleClient& c, const std::string& account, const std::string& name, u8 cls) {
        for (int tries = 0; tries < 30; ++tries) {
            if (EnterAs(c, account, name, cls)) return true;
            SThreadSleep(1000);
        }
        return false;
    };
    ASSERT_TRUE(reenter(*a, "groom", "Gareth", 1)) << a->Describe();
    ASSERT_TRUE(reenter(*b, "bride", "Brenna", 2)) << b->Describe();
    ASSERT_TRUE(until([&] { return a->View().friends.lists && b->View().friends.lists; }));
    ASSERT_EQ(a->View().friends.friends.count("Brenna"), 1u);
    ASSERT_EQ(b->View().friends.friends.count("Gareth"), 1u);
    EXPECT_EQ(a->View().friends.friends.at("Brenna").appellation, kMarriedAppellation);
    EXPECT_EQ(b->View().friends.friends.at("Gareth").appellation, kMarriedAppellation);
    // An intimacy action Brenna declines changes nothing: the hour that must pass between two actions does not
    // start, so she can take the next one at once, and neither hears a refusal.
    auto friendMsgs = [](SampleClient& c) {
        u32 n = 0;
        for (const auto& l : c.View().chats) n += l.kind == 0 && l.category == 2;
        return n;
    };
    auto callCount = [](SampleClient& c, const std::string& name) {
        const auto v = c.View().calls.find(name);
        return v == c.View().calls.end() ? 0u : v->second;
    };
    const i32 groom = static_cast<i32>(a->View().playerId);
    const u32 heardA = friendMsgs(*a), heardB = friendMsgs(*b);
    for (i32 accept : {0, 1}) {
        const u32 asked = callCount(*b, "FOnReqImtAction");
        say(*a, "FriendImtAction", {"Brenna"});
        ASSERT_TRUE(until([&] { return callCount(*b, "FOnReqImtAction") > asked; })) << b->Describe();
        say(*b, "FriendImtReply", {accept, "Gareth", groom});
        pause(1500);
        EXPECT_EQ(friendMsgs(*a), heardA) << accept;
        EXPECT_EQ(friendMsgs(*b), heardB) << accept << b->Describe();
    }
    a->Close();
    b->Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
