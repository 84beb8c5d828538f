// Bots against the server binary on the test database: the summary's counts for first and second logins, and
// the failures it counts instead of hiding.
#include <regex>

#include "tests/center/login/world_server.h"
#include "tools/testclient/bot_load.h"

namespace orvtest {
namespace {

// The logins, roles, entries and logouts; no echoes unless a test sets a rate.
SBotSpec Bots(const BotServer& s, const std::string& prefix, u32 n) {
    SBotSpec b;
    b.port = static_cast<u16>(s.port);
    b.prefix = prefix;
    b.bots = n;
    b.rate = 0;
    b.holdMs = 1500;
    b.stepTimeoutMs = 30000;
    return b;
}

TEST(BotLoad, FirstRunCreatesRolesSecondSelectsThemAndBothEnterTheWorldAndLogOut) {
    BotServer server;
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const std::string prefix = "b" + std::to_string(getpid() % 100000) + "x" + std::to_string(time(nullptr) % 1000);
    ASSERT_LE(prefix.size(), 10u);

    // The first run also echoes through the world: every echo comes back, inside the world's batches.
    SBotSpec echoing = Bots(server, prefix, 4);
    echoing.rate = 5;
    SBotSummary first = SRunBots(echoing);
    EXPECT_EQ(first.ErrorCount(), 0u) << first.Describe() << server.RunningLog();
    EXPECT_EQ(first.connected, 4u);
    EXPECT_EQ(first.loggedIn, 4u);
    EXPECT_EQ(first.created, 4u);
    EXPECT_EQ(first.inWorld, 4u);
    EXPECT_EQ(first.finished, 4u);
    EXPECT_GT(first.sent, 0u);
    EXPECT_EQ(first.echoed, first.sent);
    EXPECT_EQ(first.rtt.count, first.sent);
    EXPECT_EQ(first.login.count, 4u);
    EXPECT_EQ(first.enter.count, 4u);
    EXPECT_LE(first.login.p50, first.login.max);
    EXPECT_EQ(first.peakInWorld, 4u);

    // The console's status line: both worlds and the center have passed, and the memory is read.
    const size_t before = server.proc.Stdout().size();
    server.proc.Write("s\n");
    std::string line;
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::string out = server.proc.Stdout();
            size_t at = out.find("Status rss_kb=", before);
            size_t end = at == std::string::npos ? at : out.find('\n', at);
            if (end == std::string::npos) return false;
            line = out.substr(at, end - at);
            return true;
        },
        10000));
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(^Status rss_kb=[1-9]\d* center passes=[1-9]\d* p50_ms=[\d.]+ )"
                                                   R"(p99_ms=[\d.]+ max_ms=[\d.]+ world1 passes=[1-9]\d* .* world2 )")))
        << line;

    // The same accounts again at once: each bot waits for its own account, which the center holds for a few
    // seconds after the world let the player go (the gate answers 5 until then); their roles exist, so they are
    // selected, not created.
    // This time every echo goes with a client script call of the client-gate table.
    SBotSpec again = Bots(server, prefix, 4);
    again.rate = 5;
    again.busyRetryMs = 500;
    again.call = "Nop";
    SBotSummary second = SRunBots(again);
    EXPECT_EQ(second.ErrorCount(), 0u) << second.Describe() << server.RunningLog();
    EXPECT_EQ(second.created, 0u);
    EXPECT_EQ(second.inWorld, 4u);
    EXPECT_EQ(second.finished, 4u);
    EXPECT_GT(second.sent, 0u);
    EXPECT_EQ(second.echoed, second.sent);
    EXPECT_EQ(second.calls, second.sent);

    // A call of a name the table does not hold ends the connection, and the bots count it.
    SBotSpec unknown = Bots(server, prefix + "u", 2);
    unknown.rate = 5;
    unknown.call = "NoSuchCall";
    SBotSummary third = SRunBots(unknown);
    EXPECT_EQ(third.inWorld, 2u) << third.Describe();
    EXPECT_EQ(third.errors["closed_in_world"], 2u) << third.Describe();
    // The world said why: a wrong protocol.
    EXPECT_EQ(third.worldCloses["kick0"], 2u) << third.Describe();
    EXPECT_EQ(third.finished, 0u);
}

TEST(BotLoad, FailuresAreCountedByKind) {
    GateSettings s;
    s.localAccounts = 0;  // plain logins are refused with 6
    BotServer server(s);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    SBotSummary refused = SRunBots(Bots(server, UniqueName("r"), 3));
    EXPECT_EQ(refused.connected, 3u);
    EXPECT_EQ(refused.loggedIn, 0u);
    EXPECT_EQ(refused.finished, 0u);
    EXPECT_EQ(refused.errors["login_refused_6"], 3u) << refused.Describe();
    EXPECT_NE(refused.Describe().find("errors total=3 login_refused_6=3"), std::string::npos);

    // Nothing listens: every bot fails to connect.
    SBotSpec none = Bots(server, "n", 2);
    none.port = static_cast<u16>(FreeLoopbackPort());
    SBotSummary lost = SRunBots(none);
    EXPECT_EQ(lost.connected, 0u);
    EXPECT_EQ(lost.errors["connect"], 2u) << lost.Describe();
}

}  // namespace
}  // namespace orvtest
