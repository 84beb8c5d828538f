// Prayer and jumps through the server binary and the test client's play command on the sample run folder: a
// role prays where it stands (its pray state, attribute 9, goes to 1) and the prayer ends when it walks; a
// role that leaves the game in mid-jump enters again on the ground where the jump left it.
#include <cstdio>

#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

CommandRun Play(const SampleServer& s, const std::string& account, const std::string& role, const std::string& session) {
    const std::string file = s.dir.file(account + ".play");
    if (!WriteFile(file, session)) return CommandRun{};
    return RunCommand(std::string(TESTCLIENT) + " play --port " + std::to_string(s.port) + " --account " + account +
                      " --password secret --role " + role + " --file '" + file + "' 2>&1");
}

// The avatar's position that the n-th "where" after from printed ("at X Y ..."); false when there is none.
bool WhereAt(const std::string& out, size_t from, i32& x, i32& y) {
    const size_t at = out.find("\nat ", from);
    return at != std::string::npos && std::sscanf(out.c_str() + at, "\nat %d %d", &x, &y) == 2;
}

TEST(SamplePrayer, ARolePraysUntilItWalks) {
    SampleServer s;
    ASSERT_EQ(s.Start("pray"), "");
    const CommandRun r = Play(s, "prayer", "Prayer",
                              "where\ncall Pray\nuntil attribute 9 = 1 10000\nwait 1500\n"
                              "walk 2300 2300\nuntil attribute 9 = 0 10000\nquit\n");
    EXPECT_EQ(r.status, 0) << r.out;
    const size_t prayed = r.out.find("attribute 9 = 1");
    ASSERT_NE(prayed, std::string::npos) << r.out;
    // Still praying while it stands; the walk ends it.
    const size_t walked = r.out.find("> walk 2300 2300", prayed);
    ASSERT_NE(walked, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("attribute 9 = 0", prayed), r.out.find("attribute 9 = 0", walked)) << r.out;
    EXPECT_NE(r.out.find("attribute 9 = 0", walked), std::string::npos) << r.out;
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

TEST(SamplePrayer, ARoleThatLeavesInMidJumpEntersOnTheGroundWhereTheJumpLeftIt) {
    SampleServer s;
    ASSERT_EQ(s.Start("leap"), "");
    // A jump east, and the role leaves before it lands. The server plays a player's jump on the client's word
    // (its motion stands still on the server), so the saved place is where the jump began.
    const CommandRun first = Play(s, "leaper", "Leaper", "where\nwait 400\njump 0\nwait 300\nquit\n");
    ASSERT_EQ(first.status, 0) << first.out;
    i32 x0 = 0, y0 = 0;
    ASSERT_TRUE(WhereAt(first.out, 0, x0, y0)) << first.out;
    const CommandRun back = Play(s, "leaper", "Leaper", "where\nquit\n");
    ASSERT_EQ(back.status, 0) << back.out;
    i32 x1 = 0, y1 = 0;
    ASSERT_TRUE(WhereAt(back.out, 0, x1, y1)) << back.out;
    EXPECT_NEAR(x1, x0, 8) << first.out << back.out;
    EXPECT_NEAR(y1, y0, 8) << first.out << back.out;
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
