// A role of the sample world through the server binary and the test client: it pays the cave's fatigue on
// entering and is told its lowered total, levels past level 2, whose row teaches Mending Spark, finds the skill
// again after a relog, and the game log holds its entries into the game and its exit.
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

// Mending Spark, which leaving level 2 teaches in the sample's level rows.
constexpr u32 kMendingSpark = 10;

// Steps on the cave's gate (a trap at (8192, 2048) that opens choice 1), chooses the cave at level 0 and
// waits to stand in it.
bool EnterTheCave(SampleClient& c) {
    c.Send(SBuildRunRequest(8192, 2048));
    if (!c.Until([&] { return c.View().calls.count("OpenInsCho") != 0; }, 60000)) return false;
    const u32 maps = c.View().mapsSent;
    c.Send(SBuildScriptCall("InsSel", {0}));
    c.Send(SBuildScriptCall("InsSelLv", {0}));
    c.Send(SBuildScriptCall("InsEnter"));
    return c.MapChanged(maps, 2, 60000);
}

TEST(SamplePlayerSteps, TheCaveCostsItsFatigueALevelRowsSkillOutlivesARelogAndEntryAndExitAreLogged) {
    SampleServer s;
    ASSERT_EQ(s.Start("steps",
                      [](const std::string& run) {
                          // The test's gate call raises the player to a level.
                          const std::string gate = run + "/scripts/c2srpc.lua";
                          return WriteFile(gate, ReadFile(gate) + "\nfunction C2SGate.TestLevelTo(player, lv) "
                                                                  "player:LevelUpTo(lv) end\n");
                      }),
              "");
    SampleClient c(s.port);
    ASSERT_TRUE(c.Enter("tired", "Tired")) << c.Describe() << s.server.RunningLog();
    // A new role starts with a day's fatigue; the cave takes 10 of it.
    ASSERT_TRUE(c.Until([&] { return c.View().fatigue == 100; }, 30000)) << c.View().fatigue;
    ASSERT_TRUE(EnterTheCave(c)) << c.Describe() << s.server.RunningLog();
    EXPECT_TRUE(c.Until([&] { return c.View().fatigue == 90; }, 30000)) << c.View().fatigue;

    EXPECT_EQ(c.View().skills.count(kMendingSpark), 0u);
    c.Send(SBuildScriptCall("TestLevelTo", {3}));
    ASSERT_TRUE(c.Until([&] { return c.View().skills.count(kMendingSpark) != 0; }, 30000)) << c.Describe();
    c.Close();

    SampleClient again(s.port);
    ASSERT_TRUE(again.Enter("tired", "Tired")) << again.Describe() << s.server.RunningLog();
    EXPECT_TRUE(again.Until([&] { return again.View().skills.count(kMendingSpark) != 0; }, 30000))
        << again.Describe();
    again.Close();

    // Entered twice and left twice, in that order: events 55 and 56 of the role.
    const std::string uuid = SqlText(s.db.config, "SELECT uuid FROM role WHERE name = 'Tired'");
    ASSERT_FALSE(uuid.empty());
    DbConfig logDb = s.db.config;
    logDb.dataDb = logDb.logDb;
    const std::string query = "SELECT GROUP_CONCAT(event ORDER BY id) FROM game_log WHERE event IN (55, 56) AND "
                              "first_id = '" + uuid.substr(0, uuid.find('\n')) + "'";
    std::string events;
    for (int i = 0; i < 300 && events != "55,56,55,56\n"; ++i) {
        events = SqlText(logDb, query);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(events, "55,56,55,56\n");
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
