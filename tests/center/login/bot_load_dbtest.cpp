// Bots against the server binary on the test database: the summary's counts for first and second logins, and
// the failures it counts instead of hiding.
#include <regex>

#include "tests/center/login/gate_fixture.h"
#include "tools/testclient/bot_load.h"

namespace orvtest {
namespace {

// The gate server with the new-role settings a created role starts from.
class BotServer : public GateServer {
public:
    using GateServer::GateServer;
    bool Start(std::string* why) {
        if (!SharedDb(db, why)) return false;
        port = FreeLoopbackPort();
        std::ostringstream ini;
        ini << "[Basesetting]\nSvrType=0\nSvrId=1\nWorldNum=2\n"
            << "[Net]\nMaxCon=32\nPort=" << port << "\nThreadNum=1\nSendBuff=65536\nRecvBuff=65536\nMaxQueue=8\n"
            << "[Db]\nHostName=127.0.0.1\nUser=" << db.user << "\nPwd=" << db.password << "\nDBName=" << db.dataDb
            << "\nPort=" << db.port << "\n"
            << "[LogDb]\nHostName=127.0.0.1\nUser=" << db.user << "\nPwd=" << db.password << "\nDBName=" << db.logDb
            << "\nPort=" << db.port << "\n"
            << "[Payment]\nOn=0\nGateId=7\nGameId=3\nLocalAccounts=" << settings.localAccounts
            << "\n[Cross]\nWarSvrId=0\n";
        if (!WriteFile(dir.file("svrstartup.ini"), CrLf(ini.str())) || !WriteFile(dir.file("paklist.txt"), PakList()) ||
            !WriteFile(dir.file("version.ini"), CrLf("[Version]\nMajorVersion=1\nMinorVersion=0\n")) ||
            !WriteSettings(dir) || !WriteScripts(dir) ||
            !WriteFile(dir.file("settings/player/playercfg.ini"),
                       CrLf("[PlayerCommonVar]\nplayersave_max_interval=300\nplayer_newrole_mapid_0=10\n"
                            "player_newrole_map_revive_0=11\nplayer_newrole_mapid_1=12\n"
                            "player_newrole_map_revive_1=13\n")) ||
            !proc.Start(dir.path(), {})) {
            if (why) *why = "cannot prepare the run folder";
            return false;
        }
        started = true;
        if (WaitUntil([&] { return proc.Stdout().find("Server Start ready ...") != std::string::npos; }, 60000))
            return true;
        if (why) *why = proc.Log() + proc.RunningLog();
        return false;
    }
};

// No echoes: the logins, roles, entries and logouts.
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

    SBotSummary first = SRunBots(Bots(server, prefix, 4));
    EXPECT_EQ(first.ErrorCount(), 0u) << first.Describe() << server.RunningLog();
    EXPECT_EQ(first.connected, 4u);
    EXPECT_EQ(first.loggedIn, 4u);
    EXPECT_EQ(first.created, 4u);
    EXPECT_EQ(first.inWorld, 4u);
    EXPECT_EQ(first.finished, 4u);
    EXPECT_EQ(first.sent, 0u);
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

    // The same accounts again once the worlds have let them go (until then the gate answers 5): their roles
    // exist, so they are selected, not created.
    SBotSummary second;
    for (int tries = 0; tries < 30; ++tries) {
        second = SRunBots(Bots(server, prefix, 4));
        if (second.errors.count("login_refused_5") == 0) break;
        SThreadSleep(1000);
    }
    EXPECT_EQ(second.ErrorCount(), 0u) << second.Describe();
    EXPECT_EQ(second.created, 0u);
    EXPECT_EQ(second.inWorld, 4u);
    EXPECT_EQ(second.finished, 4u);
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
