// Constellations through the server binary on the sample run, as the player sees them: the birthday's answer,
// the day's fortune, the center's speed match, a stamp of the sign's first star, and after relogs the birthday, the same fortune and the
// stamped star again.
#include <memory>

#include "tests/support/sql_call.h"
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

std::vector<u32> Nums(SampleClient& c, const std::string& call) {
    const auto it = c.View().callNums.find(call);
    return it == c.View().callNums.end() ? std::vector<u32>{} : it->second;
}
bool HasSub(SampleClient& c, u8 sub, u32 len) {
    for (const auto& s : c.View().constell.subs)
        if (s.first == sub && s.second == len) return true;
    return false;
}

TEST(SampleConstellation, ABirthdayAFortuneASpeedMatchAndAStampedStarAndAfterARelogTheyComeBack) {
    SampleServer s;
    ASSERT_EQ(s.Start("constellation"), "");
    SqlCaller sql(s.db.config);
    auto c = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(c->Enter("stargazer", "Stella")) << c->Describe() << s.server.RunningLog();
    auto say = [&](const std::string& name, const std::vector<SCallArg>& args = {}) {
        c->Send(SBuildScriptCall(name, args));
    };
    auto enter = [&] {
        c = std::make_unique<SampleClient>(s.port);
        for (int tries = 0; tries < 30; ++tries) {
            if (c->Enter("stargazer", "Stella")) return true;
            SThreadSleep(1000);
        }
        return false;
    };
    auto relog = [&] {
        c->Close();
        return enter();
    };
    // 20 January: Aquarius, sign 1.
    say("Birthday", {2001, 1, 20});
    ASSERT_TRUE(c->Until([&] { return Nums(*c, "SyncBrd").size() == 2; }, 20000)) << c->Describe();
    const u32 birthday = Nums(*c, "SyncBrd")[0];
    EXPECT_NE(birthday, 0u);
    EXPECT_EQ(Nums(*c, "SyncBrd")[1], 0u);
    say("Fortune");
    ASSERT_TRUE(c->Until([&] { return HasSub(*c, 0, 15); }, 20000)) << c->Describe();
    const SPlayView::Constell drawn = c->View().constell;
    EXPECT_GE(drawn.fortune[0], 4);
    EXPECT_LE(drawn.fortune[1], 10);
    EXPECT_NE(drawn.time, 0u);
    // Nobody has been online for 1,200 s: the center's answer holds three empty records.
    say("SpeedMatch");
    ASSERT_TRUE(c->Until([&] { return HasSub(*c, 1, 86); }, 20000)) << c->Describe() << s.server.RunningLog();
    EXPECT_EQ(c->View().constell.matched, (std::vector<std::string>{"", "", ""}));
    // The star's small costs: a new role holds no experience, so the database gives the role some.
    // The role's first logout is saved before the change.
    c->Close();
    for (int i = 0; i < 600 && sql.Value("SELECT last_logout FROM role WHERE name = 'Stella'") == "0"; ++i) SThreadSleep(100);
    ASSERT_NE(sql.Value("SELECT last_logout FROM role WHERE name = 'Stella'"), "0");
    ASSERT_TRUE(sql.Exec("UPDATE role SET experience = 50, bag_money = 50, energy = 50 WHERE name = 'Stella'"));
    ASSERT_TRUE(enter()) << c->Describe();
    ASSERT_TRUE(c->Until([&] { return HasSub(*c, 0, 15) && HasSub(*c, 2, 20); }, 20000)) << c->Describe();
    EXPECT_EQ(Nums(*c, "SyncBrd"), (std::vector<u32>{birthday, 1}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c->View().constell.fortune), 2),
              std::string(reinterpret_cast<const char*>(drawn.fortune), 2));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c->View().constell.match), 3),
              std::string(reinterpret_cast<const char*>(drawn.match), 3));
    EXPECT_EQ(c->View().constell.time, drawn.time);
    // The first star of sign 1 always takes.
    say("StampStar", {1, 0, 0});
    ASSERT_TRUE(c->Until([&] { return !Nums(*c, "StampFsh").empty() && c->View().constell.counters.count(4); }, 20000))
        << c->Describe() << s.server.RunningLog();
    EXPECT_EQ(Nums(*c, "StampFsh"), std::vector<u32>{1});
    EXPECT_EQ(c->View().constell.counters.at(4), 1);
    // After a relog: the birthday, the same fortune and the stamped star.
    ASSERT_TRUE(relog()) << c->Describe();
    ASSERT_TRUE(c->Until([&] { return HasSub(*c, 0, 15) && HasSub(*c, 2, 20); }, 20000)) << c->Describe();
    EXPECT_EQ(Nums(*c, "SyncBrd"), (std::vector<u32>{birthday, 1}));
    EXPECT_EQ(c->View().constell.time, drawn.time);
    EXPECT_EQ(c->View().constell.stars[1], 1);
    EXPECT_EQ(c->View().constell.used, 1);
    c->Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
