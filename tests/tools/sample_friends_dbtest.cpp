// Friends through the server binary on the sample run: two players on the two worlds become friends, a third's
// answer to a request it was never sent changes nothing, and a player's group and friend text are back after
// a relog with the friend online; an offline role added shows offline and stays listed.
#include "tests/tools/sample_client.h"

namespace {

using namespace orvtest;

const SPlayView::Friend* FriendOf(SampleClient& c, const std::string& name) {
    const auto& fs = c.View().friends.friends;
    const auto f = fs.find(name);
    return f == fs.end() ? nullptr : &f->second;
}

// Enters again once the last session has gone (tried for 30 s) and waits for the friend list.
bool Relog(SampleClient& c, const std::string& account, const std::string& name) {
    bool in = false;
    for (int tries = 0; tries < 30 && !in; ++tries) {
        in = c.Enter(account, name);
        if (!in) SThreadSleep(1000);
    }
    return in && c.Until([&] { return c.View().friends.lists > 0; }, 30000);
}

TEST(SampleFriends, TwoPlayersOnTwoWorldsBecomeFriendsAndTheListIsBackAfterARelog) {
    SampleServer s;
    ASSERT_EQ(s.Start("friends", SampleOnePlayerPerChannel), "");
    SampleClient a(s.port), b(s.port), c(s.port);
    ASSERT_TRUE(a.Enter("frienda", "Ann")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(b.Enter("friendb", "Bea")) << b.Describe() << s.server.RunningLog();
    ASSERT_TRUE(c.Enter("friendc", "Cid")) << c.Describe() << s.server.RunningLog();
    // Every connection is polled until done or 20 s pass.
    auto until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 330 && !done(); ++i)
            for (SampleClient* x : {&a, &b, &c}) x->Until([] { return false; }, 20);
        return done();
    };
    auto pause = [&](u32 ms) {
        for (u32 t = 0; t < ms; t += 60)
            for (SampleClient* x : {&a, &b, &c}) x->Until([] { return false; }, 20);
    };
    auto say = [](SampleClient& x, const std::string& name, const std::vector<SCallArg>& args) {
        x.Send(SBuildScriptCall(name, args));
    };
    // Each got its (empty) list once its friend list was loaded on the center.
    ASSERT_TRUE(until([&] { return a.View().friends.lists && b.View().friends.lists && c.View().friends.lists; }));
    EXPECT_EQ(a.View().friends.groups.size(), 3u);
    // Ann and Bea stand in different channels of the map: neither sees the other.
    EXPECT_FALSE(a.Actor(b.Self()) && !a.Actor(b.Self())->removed);
    // A request within a second of entering is refused: wait that second out.
    pause(1500);
    say(a, "FriendAdd", {"Bea", 1});
    ASSERT_TRUE(until([&] { return FriendOf(a, "Bea") && b.View().calls.count("FOnReqAddFrd"); })) << a.Describe();
    EXPECT_EQ(FriendOf(a, "Bea")->group, 1u);
    EXPECT_EQ(FriendOf(a, "Bea")->online, 1u);
    EXPECT_EQ(b.View().callVals.at("FOnReqAddFrd"), " Ann");
    // Cid answers a request it never got: nobody's list changes.
    say(c, "FriendReply", {1, "Bea", 1});
    say(b, "FriendReply", {1, "Ann", 1});
    ASSERT_TRUE(until([&] { return FriendOf(b, "Ann") != nullptr; })) << b.Describe();
    EXPECT_EQ(FriendOf(b, "Ann")->group, 1u);
    EXPECT_EQ(FriendOf(b, "Ann")->online, 1u);
    EXPECT_EQ(FriendOf(c, "Bea"), nullptr);
    EXPECT_EQ(FriendOf(b, "Cid"), nullptr);
    // Ann makes a group and sets her friend text (a second after her last request).
    pause(1500);
    say(a, "FriendGroupCreate", {"Guild"});
    ASSERT_TRUE(until([&] { return a.View().calls.count("FCrtGrp") > 0; })) << a.Describe();
    EXPECT_EQ(a.View().callVals.at("FCrtGrp"), " 4294966297 Guild");
    say(a, "FriendFeel", {"hi"});
    // The feel text goes with the next save: at the latest Ann's logout. A relog of Ann.
    pause(1000);
    a.Close();
    SampleClient again(s.port);
    ASSERT_TRUE(Relog(again, "frienda", "Ann")) << again.Describe();
    const SPlayView::FriendList& list = again.View().friends;
    EXPECT_EQ(list.feel, "hi");
    EXPECT_EQ(list.groups.size(), 4u);
    ASSERT_EQ(list.friends.count("Bea"), 1u);
    EXPECT_EQ(list.friends.at("Bea").group, 1u);
    EXPECT_EQ(list.friends.at("Bea").online, 1u);
    again.Close();
    b.Close();
    c.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

TEST(SampleFriends, AnOfflineRoleAddedAsAFriendShowsOfflineAndIsListedAfterARelog) {
    SampleServer s;
    ASSERT_EQ(s.Start("friendsoff", SampleOnePlayerPerChannel), "");
    // Dee exists and has left the game.
    {
        SampleClient d(s.port);
        ASSERT_TRUE(d.Enter("friendd", "Dee")) << d.Describe() << s.server.RunningLog();
        ASSERT_TRUE(d.Until([&] { return d.View().friends.lists > 0; }, 30000)) << d.Describe();
        d.Close();
    }
    SampleClient a(s.port);
    ASSERT_TRUE(a.Enter("friende", "Eda")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(a.Until([&] { return a.View().friends.lists > 0; }, 30000)) << a.Describe();
    // Past the first second after entering, and time for Dee's logout to finish on the center.
    a.Until([] { return false; }, 4000);
    a.Send(SBuildScriptCall("FriendAdd", {"Dee", 1}));
    ASSERT_TRUE(a.Until([&] { return FriendOf(a, "Dee") != nullptr; }, 30000)) << a.Describe();
    EXPECT_EQ(FriendOf(a, "Dee")->group, 1u);
    EXPECT_EQ(FriendOf(a, "Dee")->online, 0u);
    a.Close();
    SampleClient again(s.port);
    ASSERT_TRUE(Relog(again, "friende", "Eda")) << again.Describe();
    ASSERT_EQ(again.View().friends.friends.count("Dee"), 1u);
    EXPECT_EQ(again.View().friends.friends.at("Dee").group, 1u);
    EXPECT_EQ(again.View().friends.friends.at("Dee").online, 0u);
    again.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
