// Sign-ups for an activity of the cross server through two server binaries of the sample on loopback: the
// sample server (the child, with its own database) links to a cross server started from the sample's
// svrstartup.cross.ini (the parent, on a database of its own, reaching the child's through its GNode0 section).
// The management bridge on the parent opens the project; a client of the child signs up, leaves, signs up
// again and hears the parent go away, which the child's own bridge reports as well.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>

#include "tests/server/ring_names.h"
#include "tests/support/bridge_console.h"
#include "tests/tools/sample_console.h"
#include "tests/tools/sample_signup.h"

namespace orvtest {
namespace {

// A start-up file's text with keys of its sections set (section, key, value), CR LF lines; a key that the
// section lacks is added at its end.
using IniKeys = std::vector<std::array<std::string, 3>>;
std::string SetIniKeys(const std::string& text, const IniKeys& keys) {
    std::istringstream in(text);
    std::vector<std::pair<std::string, std::vector<std::string>>> sections{{"", {}}};
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') sections.push_back({line, {}});
        sections.back().second.push_back(line);
    }
    for (const auto& [section, key, value] : keys) {
        auto s = std::find_if(sections.begin(), sections.end(), [&](const auto& e) { return e.first == section; });
        if (s == sections.end()) s = sections.insert(sections.end(), {section, {section}});
        auto l = std::find_if(s->second.begin(), s->second.end(),
                              [&](const std::string& e) { return e.rfind(key + "=", 0) == 0; });
        if (l != s->second.end())
            *l = key + "=" + value;
        else
            s->second.push_back(key + "=" + value);
    }
    std::string out;
    for (const auto& s : sections)
        for (const std::string& l : s.second) out += l + "\r\n";
    return out;
}

constexpr u32 kParentId = 100;

TEST(SampleCrossSignup, AChildPlayerJoinsTheCrossServersProjectLeavesAndHearsTheLinkGo) {
    const unsigned linkPort = FreeLoopbackPort(), parentPort = FreeLoopbackPort();
    const std::string crossKeys[][2] = {{"WarSvrId", std::to_string(kParentId)},
                                        {"WarSvrIp", "127.0.0.1"},
                                        {"WarGatePort", std::to_string(linkPort)},
                                        {"WarClientPort", std::to_string(parentPort)}};
    SampleServer child;
    child.startup = [&](const std::string& ini) {
        IniKeys keys;
        for (const auto& k : crossKeys) keys.push_back({"[Cross]", k[0], k[1]});
        return SetIniKeys(ini, keys);
    };
    // The child's own console hears its 30 s report of the parent link.
    BridgeConsole childConsole;
    ASSERT_EQ(StartWithConsole(child, childConsole, "xchild"), "") << childConsole.Err();

    // The parent: the sample's cross-server file with its own database and the child's in GNode0, whose
    // missing port the client library's environment variable gives.
    SampleServer parent;
    BridgeConsole console;
    RingKeyReservation ringKeys;
    const DbConfig& cdb = child.db.config;
    parent.startup = [&](const std::string&) {
        const DbConfig& pdb = parent.db.config;
        IniKeys keys;
        for (const char* s : {"[Db]", "[LogDb]"}) {
            const bool data = std::string(s) == "[Db]";
            keys.push_back({s, "User", pdb.user});
            keys.push_back({s, "Pwd", pdb.password});
            keys.push_back({s, "DBName", data ? pdb.dataDb : pdb.logDb});
            keys.push_back({s, "Port", std::to_string(pdb.port)});
        }
        keys.push_back({"[Net]", "Port", std::to_string(parentPort)});
        for (const auto& k : crossKeys) keys.push_back({"[Cross]", k[0], k[1]});
        const std::pair<const char*, std::string> node[] = {
            {"ClientPort", std::to_string(child.port)}, {"DBUser", cdb.user},       {"DBPwd", cdb.password},
            {"DBName", cdb.dataDb},                    {"LOGDBUser", cdb.user},    {"LOGDBPwd", cdb.password},
            {"LOGDBName", cdb.logDb}};
        for (const auto& [k, v] : node) keys.push_back({"[GNode0]", k, v});
        return SetIniKeys(ReadFile(ORV_SOURCE_DIR "/sample/svrstartup.cross.ini"), keys);
    };
    auto adjust = [&](const std::string& run) {
        return WriteFile(run + "/svrstartup.ini", "") &&
               console.Start(parent.dir.path(), {"-i", "-s", run + "/svrstartup.ini"}, run) && console.WaitReady() &&
               (ringKeys.Release(), true);
    };
    auto childDbPort = [&](const DbConfig&) { return setenv("MYSQL_TCP_PORT", std::to_string(cdb.port).c_str(), 1) == 0; };
    const std::string started = parent.Start(ringKeys.Draw("xparent"), adjust, 0, childDbPort);
    unsetenv("MYSQL_TCP_PORT");
    ASSERT_EQ(started, "") << console.Err();
    // A child that found no parent at its start tries again every 30 s. Its log lines go to its console.
    ASSERT_TRUE(WaitUntil([&] { return childConsole.Out().find("Parent Connected") != std::string::npos; }, 120000))
        << childConsole.Out() << console.Out();

    SampleClient a(child.port);
    ASSERT_TRUE(a.Enter("xsigna", "Xsigna")) << a.Describe() << childConsole.Out();
    auto sigup = [&](u32 n, std::vector<u32> last) { return SigupUntil(a, n, last); };
    auto held = [&](int n) {
        const std::string check = "assert(CCrossSignupMgr:FindSignup(7):GetCnt() == " + std::to_string(n) + ")";
        return WaitUntil([&] { return console.Run(check); }, 30000);
    };
    auto quit = [&](u32 n) { return QuitSignup(a, "ActRemoteQuit", n, nullptr); };

    // No project on the parent yet: the world shows the sign-up and the parent's answer takes it back.
    a.Send(SBuildScriptCall("ActRemoteSignup", {7}));
    ASSERT_TRUE(sigup(2, {0, 0})) << a.Describe() << childConsole.Out();
    ASSERT_TRUE(console.Run("assert(CCrossSignupMgr:CreateSignup(7) == 1)")) << console.Out();
    a.Send(SBuildScriptCall("ActRemoteSignup", {7}));
    ASSERT_TRUE(sigup(3, {7, 0})) << a.Describe();
    ASSERT_TRUE(held(1)) << console.Out();
    ASSERT_TRUE(quit(4)) << a.Describe();
    ASSERT_TRUE(held(0)) << console.Out();
    a.Send(SBuildScriptCall("ActRemoteSignup", {7}));
    ASSERT_TRUE(sigup(5, {7, 0})) << a.Describe();
    ASSERT_TRUE(held(1)) << console.Out();

    // The cross server's 30 s bridge report names its child of GNode0 (SvrId 1) as linked, and the child's
    // reports its parent as linked.
    EXPECT_TRUE(a.Until([&] { return console.Out().find("<SvrMsg EvtID=\"5000\" Level=\"0\"><Msg1>1-1 </Msg1>") !=
                                     std::string::npos; },
                        40000))
        << console.Out();
    auto parentLink = [](const char* linked) {
        return std::string("notice: <SvrMsg EvtID=\"5001\" Level=\"0\"><Msg1>") + linked +
               "</Msg1><Msg2></Msg2><Msg3></Msg3></SvrMsg>\n";
    };
    size_t linkedAt = std::string::npos;
    EXPECT_TRUE(a.Until([&] { return (linkedAt = childConsole.Out().find(parentLink("1"))) != std::string::npos; },
                        40000))
        << childConsole.Out();

    // The parent goes away: the child's center drops the sign-up with reason 2, and the player stays.
    EXPECT_TRUE(parent.Stop()) << parent.server.Stderr();
    EXPECT_TRUE(sigup(6, {0, 2})) << a.Describe() << childConsole.Out();
    EXPECT_FALSE(a.State().closed);
    // The child's next report reads the link as gone.
    if (linkedAt != std::string::npos) {
        EXPECT_TRUE(a.Until([&] { return childConsole.Out().find(parentLink("0"), linkedAt) != std::string::npos; },
                            40000))
            << childConsole.Out();
    }
    a.Close();
    EXPECT_TRUE(child.Stop()) << child.server.Stderr();
}

}  // namespace
}  // namespace orvtest
