// Point rankings through the server binary on the sample run: the GM's refresh from the management bridge
// rebuilds a ranking from the roles' saved points and the client opening it sees the new order; the GM's clear
// empties it in the database and on the world.
#include <string>
#include <vector>

#include "tests/support/sql_call.h"
#include "tests/tools/sample_console.h"

namespace orvtest {
namespace {

constexpr i32 kLevelList = 1, kLevelScore = 6, kLevelRow = 6;  // row 6 of the point-rank table ranks type 6

TEST(SamplePointRank, AGmRefreshRanksTheSavedPointsForTheClientAndAClearEmptiesTheRanking) {
    SampleServer s;
    BridgeConsole console;
    ASSERT_EQ(StartWithConsole(s, console, "prank", {},
                               [](const DbConfig& db) {
                                   return SqlCaller(db).Exec(
                                       "INSERT INTO rank_point (point_id, key_uuid, role_name, point_text, value, "
                                       "profession, level) VALUES (6, 'u-a', 'Alpha', '', 30, 0, 30), "
                                       "(6, 'u-b', 'Beta', 'Wolves', 50, 1, 50), (6, 'u-g', 'Gamma', '', 40, 2, 40)");
                               }),
              "")
        << console.Err();
    SampleClient c(s.port);
    ASSERT_TRUE(c.Enter("pviewer", "Pviewer")) << c.Describe() << s.server.RunningLog();
    SqlCaller sql(s.db.config);
    auto ranked = [&] { return sql.Value("SELECT COUNT(*) FROM point_rank WHERE point_id = 6"); };

    // Opens the level ranking until its places are want (one request a little over the world's second apart).
    auto opens = [&](const std::vector<std::string>& want) {
        std::vector<std::string> got;
        bool seen = false;
        for (int i = 0; i < 30; ++i) {
            const size_t before = c.View().rankMsgs.size();
            c.Send(SBuildScriptCall("RankList", {kLevelList, kLevelScore, 0, 0, 0}));
            c.Until([&] { return c.View().rankMsgs.size() > before; }, 1200);
            for (size_t k = before; k < c.View().rankMsgs.size(); ++k) {
                const SPlayView::RankMsg& m = c.View().rankMsgs[k];
                if (m.sub != 0 || m.scoreType != static_cast<u32>(kLevelScore)) continue;
                got.clear();
                seen = true;
                for (const auto& r : m.recs) got.push_back(r.name + ":" + std::to_string(r.position));
            }
            if (seen && got == want) return true;
            c.Until([] { return false; }, 1100);
        }
        ADD_FAILURE() << "last ranking seen: " << ::testing::PrintToString(got);
        return false;
    };

    ASSERT_TRUE(console.Run("GM:RefreshRank(" + std::to_string(kLevelRow) + ")")) << console.Out();
    ASSERT_TRUE(WaitUntil([&] { return ranked() == "3"; }, 60000)) << s.server.RunningLog();
    EXPECT_TRUE(opens({"Beta:1", "Gamma:2", "Alpha:3"})) << c.Describe();

    ASSERT_TRUE(console.Run("GM:ClearAllPointRank()")) << console.Out();
    ASSERT_TRUE(WaitUntil([&] { return ranked() == "0"; }, 60000)) << s.server.RunningLog();
    EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM rank_point WHERE point_id = 6"), "0");
    EXPECT_TRUE(opens({})) << c.Describe();
    c.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
