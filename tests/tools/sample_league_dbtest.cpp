// Leagues through the server binary on the sample run, as far as a world answers by itself: the guide opens
// the league window, a founding request without a name is refused with its society text, and the league list
// search finds a league of the database's society table in one 294-byte row.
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

}  // namespace
}  // namespace orvtest
