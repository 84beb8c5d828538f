// Treasure bowls and votes through the server binary on the sample's two worlds, as the players see them: Ann
// fills her own bowl and her friend Bea's, on the other world, and both see the fill; Ann's vote for Bea is
// refused, her vote for Cid, beside her on her world, is taken; after a relog Ann's bowl count and the bowl she
// filled are back, and Bea's bowl shows who filled it and when.
#include <cstdlib>

#include "tests/tools/sample_client.h"

namespace {

using namespace orvtest;

constexpr u32 kSocRefusedRow = 1182, kSocCategory = 11;

std::string CallVals(SampleClient& c, const std::string& name) {
    const auto v = c.View().callVals.find(name);
    return v == c.View().callVals.end() ? std::string("(none)") : v->second;
}

u32 SocRows(SampleClient& c, u32 row) {
    u32 n = 0;
    for (const auto& l : c.View().chats) n += l.kind == 0 && l.category == kSocCategory && l.stringId == row;
    return n;
}

TEST(SampleTreasureBowl, FriendsOnTwoWorldsFillEachOthersBowlsAndAVoteReachesOnlyThisWorld) {
    SampleServer s;
    // Two players a channel: Ann and Cid share one on the first world, Bea opens one on the second.
    ASSERT_EQ(s.Start("tbowl", [](const std::string& run) { return SamplePlayersPerChannel(run, 2); }), "");
    auto a = std::make_unique<SampleClient>(s.port);
    auto b = std::make_unique<SampleClient>(s.port);
    SampleClient c(s.port);
    ASSERT_TRUE(a->Enter("bowla", "Ann")) << a->Describe() << s.server.RunningLog();
    ASSERT_TRUE(c.Enter("bowlc", "Cid")) << c.Describe() << s.server.RunningLog();
    ASSERT_TRUE(b->Enter("bowlb", "Bea")) << b->Describe() << s.server.RunningLog();
    // Every connection is polled until done or about 20 s pass.
    auto until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 330 && !done(); ++i)
            for (SampleClient* x : {a.get(), b.get(), &c}) x->Until([] { return false; }, 20);
        return done();
    };
    auto pause = [&](u32 ms) {
        for (u32 t = 0; t < ms; t += 60)
            for (SampleClient* x : {a.get(), b.get(), &c}) x->Until([] { return false; }, 20);
    };
    auto say = [](SampleClient& x, const std::string& name, const std::vector<SCallArg>& args = {}) {
        x.Send(SBuildScriptCall(name, args));
    };
    ASSERT_TRUE(until([&] { return a->View().friends.lists && b->View().friends.lists && c.View().friends.lists; }));
    // Ann sees Cid, not Bea.
    ASSERT_TRUE(until([&] { return a->Actor(c.Self()) != nullptr; })) << a->Describe();
    EXPECT_FALSE(a->Actor(b->Self()) && !a->Actor(b->Self())->removed);
    // The own fill: the count and the day's own fills.
    say(*a, "TBowlSelf");
    ASSERT_TRUE(until([&] { return a->View().calls.count("SelfTBowlSuc") > 0; })) << a->Describe() << s.server.RunningLog();
    EXPECT_EQ(CallVals(*a, "SelfTBowlSuc"), " 1 1");
    // The cool-down and the fill's blessing of the sample's statuses.
    ASSERT_TRUE(until([&] { return a->View().statuses.count(2751) && a->View().statuses.count(2752); })) << a->Describe();
    // Friends by request and answer (a request within a second of entering is refused).
    pause(1500);
    say(*a, "FriendAdd", {"Bea", 1});
    ASSERT_TRUE(until([&] { return b->View().calls.count("FOnReqAddFrd") > 0; })) << b->Describe();
    say(*b, "FriendReply", {1, "Ann", 1});
    ASSERT_TRUE(until([&] { return a->View().friends.friends.count("Bea") && b->View().friends.friends.count("Ann"); }))
        << a->Describe();
    // Ann fills Bea's bowl on the other world: Bea sees who filled it and its new count, Ann is rewarded.
    say(*a, "TBowlFriend", {"Bea"});
    ASSERT_TRUE(until([&] { return b->View().calls.count("AddTBRecord") && a->View().calls.count("TBToFrd"); }))
        << a->Describe() << s.server.RunningLog();
    const std::string rec = CallVals(*b, "AddTBRecord");
    EXPECT_EQ(rec.rfind(" Ann ", 0), 0u) << rec;
    EXPECT_EQ(rec.substr(rec.size() - 2), " 1") << rec;
    EXPECT_EQ(CallVals(*a, "TBToFrd"), " Bea");
    // A vote for Bea, who is not on Ann's world: society message 1. For Cid: taken.
    say(*a, "Vote", {0, b->View().playerId});
    ASSERT_TRUE(until([&] { return SocRows(*a, kSocRefusedRow) > 0; })) << a->Describe();
    EXPECT_EQ(a->View().calls.count("AddVote"), 0u);
    say(*a, "Vote", {0, c.View().playerId});
    ASSERT_TRUE(until([&] { return a->View().calls.count("AddVote") > 0; })) << a->Describe();
    EXPECT_EQ(CallVals(*a, "AddVote"), " 0 " + std::to_string(c.View().playerId));
    // After a relog Ann's bowl holds her one fill, and Bea's bowl is the one she filled today.
    auto relog = [&](std::unique_ptr<SampleClient>& x, const std::string& account, const std::string& name) {
        x->Close();
        x = std::make_unique<SampleClient>(s.port);
        for (int tries = 0; tries < 30; ++tries) {
            if (x->Enter(account, name)) return true;
            SThreadSleep(1000);
        }
        return false;
    };
    pause(500);
    ASSERT_TRUE(relog(a, "bowla", "Ann")) << a->Describe();
    ASSERT_TRUE(until([&] { return a->View().calls.count("UpTBCnt") > 0 && !a->View().bowlsFilled.empty(); }))
        << a->Describe();
    EXPECT_EQ(CallVals(*a, "UpTBCnt"), " 1");
    EXPECT_EQ(a->View().bowlsFilled, std::vector<std::string>{"Bea"});
    // Her own fill is not among those who filled her bowl.
    EXPECT_TRUE(a->View().bowlFills.empty());
    // Bea's bowl after her relog: Ann's fill at the time Bea was shown, and the count.
    ASSERT_TRUE(relog(b, "bowlb", "Bea")) << b->Describe();
    ASSERT_TRUE(until([&] { return b->View().calls.count("UpTBCnt") > 0 && !b->View().bowlFills.empty(); }))
        << b->Describe();
    EXPECT_EQ(CallVals(*b, "UpTBCnt"), " 1");
    ASSERT_EQ(b->View().bowlFills.size(), 1u);
    EXPECT_EQ(b->View().bowlFills[0].name, "Ann");
    const i64 shown = std::stoll(rec.substr(5, rec.size() - 7));
    EXPECT_LE(std::llabs(static_cast<i64>(b->View().bowlFills[0].time) - shown), 5) << rec;
    a->Close();
    b->Close();
    c.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
