// Leagues through the server binary on the sample run: the guide opens the league window, a founding request
// without a name is refused with its society text, the league list search finds a league of the database's
// society table in one 294-byte row, two members of a stored league logging in on the two worlds each get
// their position and the league's full information, and a league founded in the game turns formal with its
// responder.
#include <algorithm>
#include <thread>

#include "tests/support/sql_call.h"
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

TEST(SampleLeague, TheGuideOpensTheLeagueWindowAndTheListSearchFindsAStoredLeague) {
    SampleServer s;
    ASSERT_EQ(s.Start("league"), "");
    SqlCaller sql(s.db.config);
    ASSERT_TRUE(sql.Exec("INSERT INTO society (society_uuid, name, level, state, leader_name, member_count, declaration) "
                         "VALUES ('sample-lg-1', 'Oakshield', 3, 1, 'Bram', 4, 'We hold the ford')"));
    SampleClient a(s.port);
    ASSERT_TRUE(a.Enter("leaguer", "Leaguer")) << a.Describe() << s.server.RunningLog();
    auto until = [&](const std::function<bool()>& done) { return a.Until(done, 20000); };
    auto calls = [&](const std::string& name) {
        const auto e = a.View().calls.find(name);
        return e == a.View().calls.end() ? 0u : e->second;
    };
    // The guide's last option opens the league window.
    ASSERT_TRUE(until([&] { return a.View().Nearest("Elder Aldric", 0, 0) != 0; }));
    a.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(a.View().Nearest("Elder Aldric", 0, 0))}));
    ASSERT_TRUE(until([&] { return !a.View().dialogue.empty(); }));
    const std::string options = a.View().dialogue;
    ASSERT_NE(options.find("I would found a league"), std::string::npos) << options;
    const long n = std::count(options.begin(), options.end(), '|') + 1;
    a.Send(SBuildScriptCall("DialogAnswer", {std::to_string(n)}));
    ASSERT_TRUE(until([&] { return calls("CrtLeague") == 1; })) << a.Describe();

    // Without a name: society text 19 (string row 1190), and nothing for the center.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    a.Send(SBuildScriptCall("LgCreate", {"", "We stand"}));
    ASSERT_TRUE(until([&] {
        for (const auto& c : a.View().chats)
            if (c.kind == 0 && c.category == 11 && c.stringId == 1190) return true;
        return false;
    })) << a.Describe();

    // The list search reads the society table on the world's own database road.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    a.Send(SBuildScriptCall("LgSearchList", {0, "Oak", "", 0, 0, 0, 0, 0}));
    ASSERT_TRUE(until([&] { return !a.View().league.listNames.empty(); })) << a.Describe();
    EXPECT_EQ(a.View().league.listNames, std::vector<std::string>{"Oakshield"});
    bool row = false;
    for (const auto& r : a.View().league.recs) row = row || (r.sub == 23 && r.len == 6 + 294);
    EXPECT_TRUE(row);
    EXPECT_TRUE(s.Stop());
}

// Two members of a stored league log in on the sample's two worlds: the center attaches each to the league, and
// each world's copy gives its member the position and the full information with the league's name.
TEST(SampleLeague, MembersOnBothWorldsGetTheirPositionAndTheLeaguesFullInformationAndTalkInTheLeagueRoom) {
    SampleServer s;
    ASSERT_EQ(s.Start("league2", SampleOnePlayerPerChannel), "");
    SqlCaller sql(s.db.config);
    auto a = std::make_unique<SampleClient>(s.port);
    auto b = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(a->Enter("lgfounder", "Founder")) << a->Describe() << s.server.RunningLog();
    ASSERT_TRUE(b->Enter("lgresponder", "Responder")) << b->Describe() << s.server.RunningLog();
    a->Close(), b->Close();
    a.reset(), b.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string ua = sql.Value("SELECT uuid FROM role WHERE name = 'Founder'");
    const std::string ub = sql.Value("SELECT uuid FROM role WHERE name = 'Responder'");
    ASSERT_FALSE(ua.empty() || ub.empty());
    ASSERT_TRUE(sql.Exec("INSERT INTO society (society_uuid, name, level, state, leader_uuid, leader_name, member_count, "
                         "gold, declaration) VALUES ('sample-lg-2', 'Oakheart', 1, 1, '" + ua +
                         "', 'Founder', 2, 1000, 'We stand')"));
    ASSERT_TRUE(sql.Exec("INSERT INTO society_member (role_uuid, role_name, position, society_uuid) VALUES ('" + ua +
                         "', 'Founder', 0, 'sample-lg-2'), ('" + ub + "', 'Responder', 4, 'sample-lg-2')"));
    a = std::make_unique<SampleClient>(s.port);
    b = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(a->Enter("lgfounder", "Founder")) << a->Describe() << s.server.RunningLog();
    ASSERT_TRUE(b->Enter("lgresponder", "Responder")) << b->Describe() << s.server.RunningLog();
    auto until = [&](const std::function<bool()>& done) { return UntilBoth(*a, *b, done); };
    auto full = [](SampleClient& c) {
        for (const auto& r : c.View().league.recs)
            if (r.sub == 0) return true;
        return false;
    };
    ASSERT_TRUE(until([&] { return full(*a) && full(*b); })) << a->Describe() << b->Describe() << s.server.RunningLog();
    EXPECT_EQ(a->View().league.name, "Oakheart");
    EXPECT_EQ(b->View().league.name, "Oakheart");
    EXPECT_EQ(a->View().league.leader, "Founder");
    EXPECT_EQ(a->View().league.position, 0);
    EXPECT_EQ(b->View().league.position, 4);
    // A line in the league room goes through the center to the member on the other world as room 7.
    auto leagueLines = [](const SampleClient& c) {
        std::vector<SPlayView::ChatLine> out;
        for (const auto& l : c.View().chats)
            if (l.kind == 5 && l.room == 7) out.push_back(l);
        return out;
    };
    a->Send(SBuildChatRequest(7, "to the oak"));
    ASSERT_TRUE(until([&] { return leagueLines(*b).size() == 1 && leagueLines(*a).size() == 1; }))
        << a->Describe() << b->Describe() << s.server.RunningLog();
    EXPECT_EQ(leagueLines(*b)[0].name, "Founder");
    EXPECT_EQ(leagueLines(*b)[0].text, "to the oak");
    EXPECT_TRUE(s.Stop());
}

// A league founded through the game on the sample's two worlds: the founder hears the founding and both members
// get the sample's league skills, a responder on the other world makes it formal for both, a second declaration within the spacing is refused and changes
// nothing while the bulletin, on its own clock, reaches both, and the responder quits.
TEST(SampleLeague, AFoundedLeagueTurnsFormalWithItsResponderRefusesAnEarlyDeclarationAndLosesTheQuitter) {
    SampleServer s;
    ASSERT_EQ(s.Start("league3", SampleOnePlayerPerChannel), "");
    SampleClient a(s.port), b(s.port);
    ASSERT_TRUE(a.Enter("lgcfounder", "Founder")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(b.Enter("lgcresponder", "Responder")) << b.Describe() << s.server.RunningLog();
    auto until = [&](const std::function<bool()>& done) { return UntilBoth(a, b, done); };
    auto event = [](SampleClient& c) {
        const auto e = c.View().callVals.find("LgNtyBaseEvent");
        return e == c.View().callVals.end() ? std::string() : e->second;
    };
    auto unary = [](SampleClient& c, u32 attr) {
        const auto e = c.View().league.unary.find(attr);
        return e == c.View().league.unary.end() ? -1 : e->second;
    };
    a.Send(SBuildScriptCall("LgOpen"));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    a.Send(SBuildScriptCall("LgCreate", {"Oakheart", "We stand"}));
    ASSERT_TRUE(until([&] { return event(a) == " 5 0"; })) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(until([&] { return a.View().league.position == 0 && a.View().league.name == "Oakheart"; }))
        << a.Describe();
    // The sample's league skills, 13 and 14, at level 0.
    const std::vector<std::pair<u32, u16>> skills = {{13, 0}, {14, 0}};
    EXPECT_TRUE(until([&] { return a.View().league.skills == skills; })) << a.Describe();

    b.Send(SBuildScriptCall("LgRespond", {"Oakheart"}));
    ASSERT_TRUE(until([&] { return unary(a, 8) == 1 && unary(b, 8) == 1; }))
        << a.Describe() << b.Describe() << s.server.RunningLog();
    EXPECT_EQ(b.View().league.position, 4);
    EXPECT_EQ(b.View().league.name, "Oakheart");
    EXPECT_TRUE(until([&] { return b.View().league.skills == skills; })) << b.Describe();

    a.Send(SBuildScriptCall("LgDeclaration", {"Hear us"}));
    ASSERT_TRUE(until([&] { return a.View().league.declaration == "Hear us" && b.View().league.declaration == "Hear us"; }))
        << a.Describe() << b.Describe();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    a.Send(SBuildScriptCall("LgDeclaration", {"Hear us again"}));
    ASSERT_TRUE(until([&] { return event(a) == " 9 0"; })) << a.Describe() << s.server.RunningLog();
    a.Until([] { return false; }, 500);
    EXPECT_EQ(a.View().league.declaration, "Hear us");
    EXPECT_EQ(b.View().league.declaration, "Hear us");
    // The bulletin keeps its own clock.
    a.Send(SBuildScriptCall("LgBulletin", {"Meet at the ford"}));
    ASSERT_TRUE(until([&] {
        return a.View().league.bulletin == "Meet at the ford" && b.View().league.bulletin == "Meet at the ford";
    })) << a.Describe() << b.Describe();

    b.Send(SBuildScriptCall("LgQuit", {"farewell"}));
    ASSERT_TRUE(until([&] { return event(b) == " 7 0" && unary(a, 1) == 1; }))
        << a.Describe() << b.Describe() << s.server.RunningLog();
    EXPECT_TRUE(s.Stop());
}

// A founded league with one responder: the founder's member page lists both with their positions and his course
// page the founding, and both come back the same after a restart.
TEST(SampleLeague, AFoundersMemberAndCoursePagesShowTheResponderAndTheFoundingAlsoAfterARestart) {
    SampleServer s;
    ASSERT_EQ(s.Start("league4", SampleOnePlayerPerChannel), "");
    auto a = std::make_unique<SampleClient>(s.port);
    auto b = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(a->Enter("lgofounder", "Founder")) << a->Describe() << s.server.RunningLog();
    ASSERT_TRUE(b->Enter("lgoresponder", "Responder")) << b->Describe() << s.server.RunningLog();
    auto until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            if (a) a->Until([] { return false; }, 20);
            if (b) b->Until([] { return false; }, 20);
        }
        return done();
    };
    auto event = [](SampleClient& c) {
        const auto e = c.View().callVals.find("LgNtyBaseEvent");
        return e == c.View().callVals.end() ? std::string() : e->second;
    };
    auto pageLen = [](SampleClient& c, u8 sub) {
        u32 len = 0;
        for (const auto& r : c.View().league.recs)
            if (r.sub == sub) len = r.len;
        return len;
    };
    a->Send(SBuildScriptCall("LgOpen"));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    a->Send(SBuildScriptCall("LgCreate", {"Oakglen", "We stand"}));
    ASSERT_TRUE(until([&] { return event(*a) == " 5 0"; })) << a->Describe() << s.server.RunningLog();
    b->Send(SBuildScriptCall("LgRespond", {"Oakglen"}));
    ASSERT_TRUE(until([&] { return b->View().league.position == 4 && b->View().league.name == "Oakglen"; }))
        << b->Describe() << s.server.RunningLog();
    // The second member makes the league formal; its course then holds the founding.
    const std::vector<std::pair<std::string, u32>> members{{"Founder", 0}, {"Responder", 4}};
    auto pages = [&](SampleClient& c) {
        c.MutableView().league.recs.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        c.Send(SBuildScriptCall("LgSearchMembers", {0, 0, -1, 0}));
        if (!until([&] { return pageLen(c, 24) != 0; })) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        c.Send(SBuildScriptCall("LgSearchCourse", {0}));
        return until([&] { return pageLen(c, 28) != 0; });
    };
    auto formal = [](SampleClient& c) {
        const auto st = c.View().league.unary.find(8);
        return st != c.View().league.unary.end() && st->second == 1;
    };
    ASSERT_TRUE(until([&] { return formal(*a); })) << a->Describe() << s.server.RunningLog();
    ASSERT_TRUE(pages(*a)) << a->Describe() << s.server.RunningLog();
    EXPECT_EQ(pageLen(*a, 24), 7u + 33 * 2);
    EXPECT_EQ(a->View().league.members, members);
    EXPECT_EQ(a->View().league.course, std::vector<std::string>{"Founder founded the league"});

    a->Close(), b->Close();
    a.reset(), b.reset();
    ASSERT_TRUE(s.Stop());
    ASSERT_EQ(s.Restart(), "");
    a = std::make_unique<SampleClient>(s.port);
    std::string why;
    SRoleChoice role;
    role.name = "Founder";
    ASSERT_TRUE(a->SPlayClient::Enter("lgofounder", "secret", role, &why)) << why << s.server.RunningLog();
    // The stored state comes with the full information.
    ASSERT_TRUE(until([&] { return a->View().league.name == "Oakglen"; }))
        << a->Describe() << s.server.RunningLog();
    ASSERT_TRUE(pages(*a)) << a->Describe() << s.server.RunningLog();
    EXPECT_EQ(pageLen(*a, 24), 7u + 33 * 2);
    EXPECT_EQ(a->View().league.members, members);
    EXPECT_EQ(a->View().league.course, std::vector<std::string>{"Founder founded the league"});
    EXPECT_TRUE(s.Stop());
}

}  // namespace
}  // namespace orvtest
