// Teams through the server binary, as players see them: two roles of the sample on the two worlds invite,
// accept, see each other's state, talk in the team and leave; a join request is refused and then taken, a
// summary is read, and a captain's logout and relog move the lead and bring him back. On one world a team
// runs onto the cave's gate together and the captain's choice takes both into one instance.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "tests/tools/sample_client.h"
#include "tools/testclient/client_calls.h"

namespace {

using namespace orvtest;

constexpr u32 kFirstTeam = 4294966297u;

u32 CallCount(SampleClient& c, const std::string& name) {
    const auto e = c.View().calls.find(name);
    return e == c.View().calls.end() ? 0u : e->second;
}

std::string LastVals(SampleClient& c, const std::string& name) {
    const auto e = c.View().callVals.find(name);
    return e == c.View().callVals.end() ? std::string("<none>") : e->second;
}

// Team records of that sub-type and length, and naming that id (0: any).
u32 TeamRecs(SampleClient& c, u8 sub, u32 len, u32 id = 0) {
    u32 n = 0;
    for (const SPlayView::TeamRec& r : c.View().teamRecs) n += r.sub == sub && r.len == len && (id == 0 || r.id == id);
    return n;
}

// Chat records of that kind (and room, for kind 5) holding the text.
u32 ChatsWith(SampleClient& c, u8 kind, const std::string& text, u32 room = 0) {
    u32 n = 0;
    for (const SPlayView::ChatLine& l : c.View().chats)
        n += l.kind == kind && (room == 0 || l.room == room) && l.text.find(text) != std::string::npos;
    return n;
}

// Every connection is polled (a connection writes what it was given only while polled) until done or about
// 40 s pass.
bool Pump(const std::vector<SampleClient*>& cs, const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i)
        for (SampleClient* c : cs) c->Until([] { return false; }, 20);
    return done();
}

// Team requests are paced a second apart from entering on: wait a little more than that.
void Pause(const std::vector<SampleClient*>& cs, u32 ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    Pump(cs, [&] { return std::chrono::steady_clock::now() >= end; });
}

TEST(SampleTeam, TwoRolesOnTwoWorldsFormATeamTalkInItLeaveJoinAgainAndTheCaptainRelogs) {
    SampleServer s;
    ASSERT_EQ(s.Start("team", SampleOnePlayerPerChannel), "");
    SampleClient a(s.port), b(s.port);
    ASSERT_TRUE(a.Enter("teama", "TeamA")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(b.Enter("teamb", "TeamB")) << b.Describe() << s.server.RunningLog();
    auto until = [&](const std::function<bool()>& done) { return Pump({&a, &b}, done); };
    ASSERT_TRUE(until([&] { return a.View().playerId != 0 && b.View().playerId != 0; }));
    const u32 idA = a.View().playerId, idB = b.View().playerId;
    // They stand in channels of their own (on the two worlds): neither sees the other.
    EXPECT_FALSE(a.Actor(b.Self()) && !a.Actor(b.Self())->removed);
    Pause({&a, &b}, 1500);

    // 141: the invitation founds A's team; B accepts and both worlds tell each the other's state.
    a.Send(SBuildScriptCall("TeamInvite", {"TeamB"}));
    ASSERT_TRUE(until([&] { return CallCount(a, "CTeam") > 0 && CallCount(b, "TInvite") > 0; }))
        << a.Describe() << "\n" << b.Describe() << s.server.RunningLog();
    EXPECT_EQ(a.View().callNums.at("CTeam"), std::vector<u32>{kFirstTeam});
    EXPECT_EQ(LastVals(b, "TInvite"), " TeamA " + std::to_string(kFirstTeam) + " ");
    b.Send(SBuildScriptCall("TeamReplyInvite", {kFirstTeam, 1}));
    ASSERT_TRUE(until([&] { return TeamRecs(b, 0x01, 36, kFirstTeam) > 0 && TeamRecs(a, 0x00, 28, idB) > 0; }))
        << a.Describe() << "\n" << b.Describe();
    const auto joined = std::chrono::steady_clock::now();
    ASSERT_TRUE(until([&] { return TeamRecs(a, 0x02, 37, idB) > 0 && TeamRecs(b, 0x02, 37, idA) > 0; }));
    EXPECT_LE(std::chrono::steady_clock::now() - joined, std::chrono::seconds(3));

    // Team chat goes round through the center to the other world.
    a.Send(SBuildChatRequest(5, "meet at the gate"));
    EXPECT_TRUE(until([&] { return ChatsWith(b, 5, "meet at the gate", 5) > 0; })) << b.Describe();
    EXPECT_TRUE(until([&] { return ChatsWith(a, 5, "meet at the gate", 5) > 0; })) << a.Describe();

    // B leaves: A hears of it with the count left.
    b.Send(SBuildScriptCall("TeamLeave"));
    ASSERT_TRUE(until([&] { return CallCount(a, "LTMemb") > 0 && CallCount(b, "LTeam") > 0; }))
        << a.Describe() << "\n" << b.Describe();
    EXPECT_EQ(a.View().callNums.at("LTMemb"), std::vector<u32>({idB, 1}));

    // 161: B asks to join A's team; A refuses, and B reads team string 34 with A's name.
    b.Send(SBuildScriptCall("TeamJoin", {"TeamA"}));
    ASSERT_TRUE(until([&] { return CallCount(a, "TNotiJn") > 0; })) << a.Describe();
    EXPECT_EQ(LastVals(a, "TNotiJn"), " TeamB " + std::to_string(idB) + " ");
    a.Send(SBuildScriptCall("TeamReplyJoin", {idB, 0}));
    EXPECT_TRUE(until([&] { return ChatsWith(b, 1, "TeamA did not take you into the team.") > 0; })) << b.Describe();
    // B asks again and A takes him: B gets the team; B's summary of it lists the two members.
    const u32 joins = TeamRecs(b, 0x01, 36);
    b.Send(SBuildScriptCall("TeamJoin", {"TeamA"}));
    ASSERT_TRUE(until([&] { return CallCount(a, "TNotiJn") > 1; })) << a.Describe();
    Pause({&a, &b}, 1100);
    a.Send(SBuildScriptCall("TeamReplyJoin", {idB, 1}));
    ASSERT_TRUE(until([&] { return TeamRecs(b, 0x01, 36) > joins; })) << b.Describe();
    Pause({&a, &b}, 1100);
    b.Send(SBuildScriptCall("TeamSummary", {kFirstTeam}));
    EXPECT_TRUE(until([&] { return TeamRecs(b, 0x08, 109) > 0; })) << b.Describe();

    // 160: the captain logs out: B leads and hears A leave; A back at once is in the team again.
    a.Close();
    ASSERT_TRUE(Pump({&b}, [&] { return CallCount(b, "STCap") > 0 && CallCount(b, "LTMemb") > 0; })) << b.Describe();
    EXPECT_EQ(b.View().callNums.at("STCap"), std::vector<u32>{idB});
    EXPECT_EQ(b.View().callNums.at("LTMemb"), std::vector<u32>({idA, 1}));
    SampleClient again(s.port);
    bool in = false;
    for (int tries = 0; tries < 30 && !in; ++tries) {
        in = again.Enter("teama", "TeamA");
        if (!in) SThreadSleep(1000);
    }
    ASSERT_TRUE(in) << again.Describe();
    EXPECT_TRUE(Pump({&again, &b}, [&] { return TeamRecs(again, 0x01, 36, kFirstTeam) > 0; })) << again.Describe();
    // The new session's player id is the one B hears.
    ASSERT_TRUE(Pump({&again, &b}, [&] { return again.View().playerId != 0; }));
    EXPECT_TRUE(Pump({&again, &b}, [&] { return TeamRecs(b, 0x00, 28, again.View().playerId) > 0; })) << b.Describe();
    again.Close();
    b.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

// 153: on one world a captain and his member run onto the cave's gate (a trap of range 300 at (8192, 2048)
// that opens choice 1): both get the window once both are there; the member's entry moves nobody, the
// captain's choice takes both into one instance of the cave.
TEST(SampleTeam, ATeamAtTheCaveGateChoosesTogetherAndTheCaptainsEntryTakesBothIn) {
    SampleServer s;
    ASSERT_EQ(s.Start("teamcave", {}, 1), "");
    SampleClient a(s.port), b(s.port);
    ASSERT_TRUE(a.Enter("cavea", "CaveA")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(b.Enter("caveb", "CaveB")) << b.Describe() << s.server.RunningLog();
    auto until = [&](const std::function<bool()>& done) { return Pump({&a, &b}, done); };
    ASSERT_TRUE(until([&] { return a.View().playerId != 0 && b.View().playerId != 0; }));
    Pause({&a, &b}, 1500);
    a.Send(SBuildScriptCall("TeamInvite", {"CaveB"}));
    ASSERT_TRUE(until([&] { return CallCount(b, "TInvite") > 0; })) << b.Describe() << s.server.RunningLog();
    b.Send(SBuildScriptCall("TeamReplyInvite", {kFirstTeam, 1}));
    ASSERT_TRUE(until([&] { return TeamRecs(b, 0x01, 36, kFirstTeam) > 0; })) << b.Describe();

    a.Send(SBuildRunRequest(8192, 2048));
    b.Send(SBuildRunRequest(8150, 2048));
    ASSERT_TRUE(until([&] { return CallCount(a, "OpenInsCho") > 0 && CallCount(b, "OpenInsCho") > 0; }))
        << a.Describe() << "\n" << b.Describe() << s.server.RunningLog();
    EXPECT_EQ(a.View().callNums.at("OpenInsCho"), std::vector<u32>{1});
    EXPECT_EQ(b.View().callNums.at("OpenInsCho"), std::vector<u32>{1});
    const u32 mapsA = a.View().mapsSent, mapsB = b.View().mapsSent;
    // The member's own choice and entry: nothing happens.
    b.Send(SBuildScriptCall("InsSel", {0}));
    b.Send(SBuildScriptCall("InsEnter"));
    Pause({&a, &b}, 2000);
    EXPECT_EQ(a.View().mapsSent, mapsA);
    EXPECT_EQ(b.View().mapsSent, mapsB);
    EXPECT_EQ(CallCount(b, "SelIns"), 0u);
    // The captain's choice is every member's; his entry takes both to the cave.
    a.Send(SBuildScriptCall("InsSel", {0}));
    a.Send(SBuildScriptCall("InsSelLv", {0}));
    ASSERT_TRUE(until([&] { return CallCount(b, "SelIns") > 0; })) << b.Describe();
    a.Send(SBuildScriptCall("InsEnter"));
    ASSERT_TRUE(until([&] {
        return a.View().mapsSent > mapsA && a.View().mapId == 2 && b.View().mapsSent > mapsB && b.View().mapId == 2;
    })) << a.Describe() << "\n" << b.Describe() << s.server.RunningLog();
    a.MapLoaded();
    b.MapLoaded();
    // One instance: each sees the other there.
    EXPECT_TRUE(until([&] {
        return a.Actor(b.Self()) && !a.Actor(b.Self())->removed && b.Actor(a.Self()) && !b.Actor(a.Self())->removed;
    })) << a.Describe() << "\n" << b.Describe();
    a.Close();
    b.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
