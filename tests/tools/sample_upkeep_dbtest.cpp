// League upkeep through the server binary on the sample run: a formal league withdrawn ten hours ago (its stored
// withdrawal time moved back while the server was down) is charged those hours when its member logs in again,
// and the stored withdrawal time is cleared.
#include <cstdio>
#include <string>

#include "tests/support/sql_call.h"
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

TEST(SampleUpkeep, ALeagueLoadedTenHoursAfterItsWithdrawalIsChargedThoseHours) {
    SampleServer s;
    ASSERT_EQ(s.Start("upkeep"), "");
    SqlCaller sql(s.db.config);
    {
        SampleClient a(s.port);
        ASSERT_TRUE(a.Enter("lgkeeper", "Keeper")) << a.Describe() << s.server.RunningLog();
    }
    const std::string role = sql.Value("SELECT uuid FROM role WHERE name = 'Keeper'");
    ASSERT_FALSE(role.empty());
    // The sample's upkeep at level 1 with every building at 1: base 10 x 1 + 10 = 20, normal 20 + 2 x 5 + 5 = 35,
    // so 48 base hours are 960 gold and 1110 pays 4 normal hours; popularity falls 20 an hour.
    ASSERT_TRUE(sql.Exec("INSERT INTO society (society_uuid, name, level, state, leader_uuid, leader_name, member_count, "
                         "gold, coffers_lv, shop_lv, house_lv, store_lv, college_lv, prosperity, popularity) VALUES "
                         "('sample-lg-u', 'Upkeep', 1, 1, '" + role + "', 'Keeper', 1, 1110, 1, 1, 1, 1, 1, 500, 1000)"));
    ASSERT_TRUE(sql.Exec("INSERT INTO society_member (role_uuid, role_name, position, society_uuid) VALUES ('" + role +
                         "', 'Keeper', 0, 'sample-lg-u')"));
    auto fullInfo = [](SampleClient& c) {
        for (const auto& r : c.View().league.recs)
            if (r.sub == 0) return true;
        return false;
    };
    {
        SampleClient a(s.port);
        ASSERT_TRUE(a.Enter("lgkeeper", "Keeper")) << a.Describe() << s.server.RunningLog();
        ASSERT_TRUE(a.Until([&] { return fullInfo(a); }, 20000)) << a.Describe() << s.server.RunningLog();
        EXPECT_EQ(a.View().league.unary.at(2), 1110);
    }
    // The member logged out; the stop stores the league's withdrawal time.
    ASSERT_TRUE(s.Stop());
    const std::string unreg = sql.Value("SELECT unreg_time FROM society WHERE society_uuid = 'sample-lg-u'");
    ASSERT_NE(unreg, "0");
    ASSERT_FALSE(unreg.empty());
    ASSERT_TRUE(sql.Exec("UPDATE society SET unreg_time = unreg_time - 36000 WHERE society_uuid = 'sample-lg-u'"));

    // The same run folder and database again; the old ready line must not count.
    const unsigned port = FreeLoopbackPort();
    ASSERT_TRUE(WriteFile(s.run + "/svrstartup.ini", SampleStartupFile(s.db.config, port)));
    ASSERT_EQ(std::remove((s.run + "/stdout.txt").c_str()), 0);
    ServerProcess again;
    ASSERT_TRUE(again.Start(s.run, {}));
    ASSERT_TRUE(again.WaitReady()) << again.Log() << again.Stderr();
    SampleClient a(port);
    ASSERT_TRUE(a.Enter("lgkeeper", "Keeper")) << a.Describe() << again.RunningLog();
    ASSERT_TRUE(a.Until([&] { return fullInfo(a); }, 20000)) << a.Describe() << again.RunningLog();
    // 4 normal hours and 6 base hours; prosperity loses 1 x house level + 1 an hour, popularity 20.
    EXPECT_EQ(a.View().league.unary.at(2), 1110 - 4 * 35 - 6 * 20);
    EXPECT_EQ(a.View().league.unary.at(10), 500 - 10 * 2);
    EXPECT_EQ(a.View().league.unary.at(11), 1000 - 10 * 20);
    ASSERT_TRUE(WaitUntil(
        [&] { return sql.Value("SELECT unreg_time FROM society WHERE society_uuid = 'sample-lg-u'") == "0"; }, 20000));
    again.Write("q\n");
    int status = -1;
    EXPECT_TRUE(again.WaitExit(60000, &status) && status == 0);
}

}  // namespace
}  // namespace orvtest
