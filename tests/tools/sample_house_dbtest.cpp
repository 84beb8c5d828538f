// A house through the server binary: a role that levels up in play to the grant level gets its house, founds a
// league (land plot 1) and finds the house on the league's map at the plot's spawn point under the name of its
// string row; a rename reaches a second member who enters the map afterwards.
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/sql_call.h"
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

// Houses come at level 2, and a first level needs 10 experience (less than a boar gives).
bool HouseRun(const std::string& run) {
    const std::string cfg = run + "/settings/player/playercfg.ini";
    std::string text = ReadFile(cfg);
    const std::string key = "player_cfg_house_gain_lv=";
    const size_t at = text.find(key);
    if (at == std::string::npos) return false;
    text.replace(at, text.find('\n', at) - at, key + "2\r");
    if (!WriteFile(cfg, text)) return false;
    for (int prof = 0; prof <= 4; ++prof) {
        const std::string f = run + "/settings/player/playerlv/levelup_" + std::to_string(prof) + "_0.txt";
        std::istringstream in(ReadFile(f));
        std::string out, line;
        for (int n = 0; std::getline(in, line); ++n) {
            // Row 3 is level 1: its second cell is the experience it needs.
            if (n == 2 && line.rfind("1\t", 0) == 0) {
                const size_t tab = line.find('\t', 2);
                line = "1\t10" + line.substr(tab);
            }
            out += line + "\n";
        }
        if (!WriteFile(f, out)) return false;
    }
    return true;
}

i32 Unary(const SampleClient& c, u32 attr) {
    const auto e = c.View().league.unary.find(attr);
    return e == c.View().league.unary.end() ? -1 : e->second;
}

std::string Names(const SampleClient& c) {
    std::string s;
    for (const auto& [id, a] : c.View().actors) s += a.name + "@" + std::to_string(a.x) + "," + std::to_string(a.y) + " ";
    return s;
}

// The actor of that name in the client's view, or null.
const SPlayView::Actor* Named(const SampleClient& c, const std::string& name) {
    for (const auto& [id, a] : c.View().actors)
        if (!a.removed && a.name == name) return &a;
    return nullptr;
}

TEST(SampleHouse, ARoleLevelsUpFoundsALeagueAndFindsItsHouseOnTheLeagueMapThatASecondMemberSeesRenamed) {
    SampleServer s;
    ASSERT_EQ(s.Start("house", HouseRun), "");
    SampleClient a(s.port), b(s.port);
    ASSERT_TRUE(a.Enter("hsfounder", "Homer")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(b.Enter("hsmember", "Guest")) << b.Describe() << s.server.RunningLog();
    ASSERT_TRUE(a.Until([&] { return a.View().FirstUsableSkill() != 0; }, 30000)) << a.Describe();
    const u16 skill = static_cast<u16>(a.View().FirstUsableSkill());
    // Up to the boars: the first to cast at the knight is the one it fights, until it falls.
    a.Send(SBuildRunRequest(4300, 2500));
    ASSERT_TRUE(a.Until([&] { return a.CastsAtMe(0) >= 1; }, 60000)) << a.Describe();
    const u32 boar = a.FirstCasterAtMe();
    u32 polls = 0;
    ASSERT_TRUE(a.Until(
        [&] {
            if (a.Actor(boar) && a.Actor(boar)->lifePct == 0) return true;
            if (polls++ % 25 == 0) a.Send(SBuildCastRequest(skill, boar));
            return false;
        },
        90000))
        << a.Describe();

    a.Send(SBuildScriptCall("LgOpen"));
    a.Until([] { return false; }, 250);
    a.Send(SBuildScriptCall("LgCreate", {"Homestead", "Here"}));
    ASSERT_TRUE(a.Until([&] { return a.View().league.position == 0; }, 20000)) << a.Describe() << s.server.RunningLog();
    // The responder makes the league formal, which opens its map.
    b.Send(SBuildScriptCall("LgRespond", {"Homestead"}));
    ASSERT_TRUE(UntilBoth(a, b, [&] { return b.View().league.position == 4 && Unary(b, 8) == 1; })) << b.Describe() << s.server.RunningLog();

    u32 maps = a.View().mapsSent;
    a.Send(SBuildScriptCall("LgToMap"));
    ASSERT_TRUE(a.MapChanged(maps, 146, 20000)) << a.Describe() << s.server.RunningLog();
    // Plot 1's house spawn point of the sample's league map.
    ASSERT_TRUE(a.Until([&] { return Named(a, "Homer's House") != nullptr; }, 20000))
        << Names(a) << " exp " << a.View().exp << "/" << a.View().expGains << " " << SqlCaller(s.db.config).Value("SELECT CONCAT_WS('|', (SELECT level FROM role WHERE name = 'Homer'), "
                                                    "(SELECT COUNT(*) FROM saved_npc WHERE template_id = 659), "
                                                    "(SELECT GROUP_CONCAT(land_apply) FROM society_member))")
        << s.server.RunningLog();
    EXPECT_EQ(Named(a, "Homer's House")->x, 1400u);
    EXPECT_EQ(Named(a, "Homer's House")->y, 1024u);

    // A rename that finds the house not yet bound to its actor is dropped unanswered: it goes again every two
    // seconds or so.
    u32 renames = 0;
    ASSERT_TRUE(a.Until(
        [&] {
            if (a.View().calls.count("OnChgHNSuc") != 0) return true;
            if (renames++ % 100 == 0) a.Send(SBuildScriptCall("HouseName", {"Rose Cottage"}));
            return false;
        },
        40000))
        << a.Describe() << s.server.RunningLog();
    maps = b.View().mapsSent;
    b.Send(SBuildScriptCall("LgToMap"));
    ASSERT_TRUE(b.MapChanged(maps, 146, 20000)) << b.Describe() << s.server.RunningLog();
    EXPECT_TRUE(b.Until([&] { return Named(b, "Rose Cottage") != nullptr; }, 20000)) << b.Describe();
    EXPECT_EQ(Named(b, "Homer's House"), nullptr);
    a.Close();
    b.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
