// League upkeep through the server binary on the sample run: a league founded in the game and withdrawn ten
// hours ago (its stored withdrawal time moved back while the server was down) is charged those hours when its
// founder logs in again, and the stored withdrawal time is cleared.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/sql_call.h"
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

TEST(SampleUpkeep, ALeagueLoadedTenHoursAfterItsWithdrawalIsChargedThoseHours) {
    SampleServer s;
    ASSERT_EQ(s.Start("upkeep"), "");
    SqlCaller sql(s.db.config);
    auto fullInfo = [](SampleClient& c) {
        for (const auto& r : c.View().league.recs)
            if (r.sub == 0) return true;
        return false;
    };
    {
        // The founder founds the league in the game and one responder (the sample's number) makes it formal.
        SampleClient a(s.port), b(s.port);
        ASSERT_TRUE(a.Enter("lgkeeper", "Keeper")) << a.Describe() << s.server.RunningLog();
        ASSERT_TRUE(b.Enter("lgbacker", "Backer")) << b.Describe() << s.server.RunningLog();
        auto until = [&](const std::function<bool()>& done) { return UntilBoth(a, b, done); };
        a.Send(SBuildScriptCall("LgOpen"));
        b.Send(SBuildScriptCall("LgOpen"));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        a.Send(SBuildScriptCall("LgCreate", {"Upkeep", "We pay our way"}));
        ASSERT_TRUE(until([&] { return a.View().league.position == 0 && a.View().league.name == "Upkeep"; }))
            << a.Describe() << s.server.RunningLog();
        b.Send(SBuildScriptCall("LgRespond", {"Upkeep"}));
        auto formal = [&] {
            const auto st = a.View().league.unary.find(8);
            return st != a.View().league.unary.end() && st->second == 1;
        };
        ASSERT_TRUE(until(formal)) << a.Describe() << b.Describe() << s.server.RunningLog();
    }
    ASSERT_EQ(sql.Value("SELECT state FROM society WHERE name = 'Upkeep'"), "1");
    // The members logged out; the stop stores the league's withdrawal time.
    ASSERT_TRUE(s.Stop());
    const std::string unreg = sql.Value("SELECT unreg_time FROM society WHERE name = 'Upkeep'");
    ASSERT_NE(unreg, "0");
    ASSERT_FALSE(unreg.empty());
    ASSERT_TRUE(sql.Exec("UPDATE society SET unreg_time = unreg_time - 36000 WHERE name = 'Upkeep'"));

    // The same run folder and database again.
    ASSERT_EQ(s.Restart(), "");
    SampleClient a(s.port);
    ASSERT_TRUE(a.Enter("lgkeeper", "Keeper")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(a.Until([&] { return fullInfo(a); }, 20000)) << a.Describe() << s.server.RunningLog();
    // The founded league: level 1, every building at 1, 1000 gold, prosperity and popularity 100. The sample's
    // upkeep: base 10 x 1 + 10 = 20, normal 20 + 2 x 5 + 5 = 35, 48 base hours 960, so the gold pays 1 normal
    // and 9 base hours; popularity falling 20 an hour lasts 5 of the 10, so the 5 hours cost the league its
    // only level (it stays at 1), prosperity loses 1 x house level + 1 for each of them.
    EXPECT_EQ(a.View().league.unary.at(2), 1000 - 1 * 35 - 9 * 20);
    EXPECT_EQ(a.View().league.unary.at(10), 100 - 5 * 2);
    EXPECT_EQ(a.View().league.unary.at(11), 100 - 5 * 20);
    EXPECT_EQ(a.View().league.unary.at(0), 1);
    ASSERT_TRUE(WaitUntil(
        [&] { return sql.Value("SELECT unreg_time FROM society WHERE name = 'Upkeep'") == "0"; }, 20000));
    EXPECT_TRUE(s.Stop());
}

}  // namespace
}  // namespace orvtest
