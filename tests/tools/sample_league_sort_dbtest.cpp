// A league's member search through the server binary: a founder, a responder and an invited member, the last
// logged out, come in the order and on the page the founder asks for.
#include <thread>

#include "tests/tools/sample_console.h"

namespace orvtest {
namespace {

// Names whose ascending order (the league's own member order) is none of the orders asked for.
TEST(SampleLeagueSort, AMemberSearchListsOnlineMembersByPositionBeforeTheOneLoggedOutAndPagesAsAsked) {
    SampleServer s;
    BridgeConsole console;
    ASSERT_EQ(StartWithConsole(s, console, "lgsort"), "") << console.Err();
    auto a = std::make_unique<SampleClient>(s.port);
    auto b = std::make_unique<SampleClient>(s.port);
    auto c = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(a->Enter("lgqfounder", "Founder")) << a->Describe() << s.server.RunningLog();
    ASSERT_TRUE(b->Enter("lgqresponder", "Responder")) << b->Describe() << s.server.RunningLog();
    ASSERT_TRUE(c->Enter("lgqinvitee", "Cinvitee")) << c->Describe() << s.server.RunningLog();
    auto until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i)
            for (SampleClient* x : {a.get(), b.get(), c.get()})
                if (x) x->Until([] { return false; }, 20);
        return done();
    };
    auto event = [](SampleClient& x) {
        const auto e = x.View().callVals.find("LgNtyBaseEvent");
        return e == x.View().callVals.end() ? std::string() : e->second;
    };
    auto formal = [](SampleClient& x) {
        const auto st = x.View().league.unary.find(8);
        return st != x.View().league.unary.end() && st->second == 1;
    };
    a->Send(SBuildScriptCall("LgOpen"));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    a->Send(SBuildScriptCall("LgCreate", {"Oaksort", "We stand"}));
    ASSERT_TRUE(until([&] { return event(*a) == " 5 0"; })) << a->Describe() << s.server.RunningLog();
    b->Send(SBuildScriptCall("LgRespond", {"Oaksort"}));
    ASSERT_TRUE(until([&] { return formal(*a) && b->View().league.name == "Oaksort"; }))
        << a->Describe() << b->Describe() << s.server.RunningLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    a->Send(SBuildScriptCall("LgInvite", {"Cinvitee", "Oaksort"}));
    // The invitation reaches the center before the answer does; the answer is repeated until it is taken.
    int turn = 0;
    ASSERT_TRUE(until([&] {
        if (c->View().league.name == "Oaksort") return true;
        if (++turn % 60 == 0) c->Send(SBuildScriptCall("LgReplyInvite", {1, "Founder", "Oaksort"}));
        return false;
    })) << c->Describe() << s.server.RunningLog();
    c->Close();
    c.reset();

    using V = std::vector<std::string>;
    auto names = [&] {
        V out;
        for (const auto& m : a->View().league.members) out.push_back(m.first);
        return out;
    };
    // Sends a search (again, past the world's one-a-second spacing) until its page shows want.
    auto search = [&](const std::function<void()>& send, const V& want) {
        for (int i = 0; i < 20; ++i) {
            a->MutableView().league.members.clear();
            send();
            until([&] { return !a->View().league.members.empty(); });
            if (names() == want) return true;
            a->Until([] { return false; }, 1100);
        }
        ADD_FAILURE() << "last page: " << ::testing::PrintToString(names());
        return false;
    };
    auto memberSearch = [&](i32 dir) { return [&, dir] { a->Send(SBuildScriptCall("LgSearchMembers", {0, 0, -1, dir})); }; };
    // Online first by position, the member who logged out last; then the reverse.
    ASSERT_TRUE(search(memberSearch(0), V{"Founder", "Responder", "Cinvitee"})) << s.server.RunningLog();
    const std::vector<u32> off = a->View().league.memberOffline;
    ASSERT_EQ(off.size(), 3u);
    EXPECT_EQ(off[0], 0u);
    EXPECT_EQ(off[1], 0u);
    EXPECT_NE(off[2], 0u);
    EXPECT_TRUE(search(memberSearch(1), V{"Cinvitee", "Responder", "Founder"}));
    // A page of one from the second member.
    const std::string call = "CLeagueMgr:RspSrhMem(" + std::to_string(a->View().playerId) + ", 'Oaksort', 1, 0, 1, 1, -1, 0)";
    EXPECT_TRUE(search([&] { EXPECT_TRUE(console.Run(call)) << console.Out(); }, V{"Responder"}));
    a->Close(), b->Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
