// Two members who logged out on their league's map, whose running copy is gone after a restart while the map's
// offline limit has not passed, get into the world again through the server binary and back to the league map.
#include <string>

#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

i32 Unary(const SampleClient& c, u32 attr) {
    const auto e = c.View().league.unary.find(attr);
    return e == c.View().league.unary.end() ? -1 : e->second;
}

TEST(SampleLeagueMapRelog, MembersWhoLeftOnTheLeagueMapEnterAfterARestartAndGoBack) {
    SampleServer s;
    ASSERT_EQ(s.Start("leaguerelog", [](const std::string& run) { return SampleOnePlayerPerChannel(run); }), "");
    {
        SampleClient a(s.port), b(s.port);
        ASSERT_TRUE(a.Enter("lgrfounder", "Founder")) << a.Describe() << s.server.RunningLog();
        ASSERT_TRUE(b.Enter("lgrmember", "Member")) << b.Describe() << s.server.RunningLog();
        a.Send(SBuildScriptCall("LgOpen"));
        a.Until([] { return false; }, 250);
        a.Send(SBuildScriptCall("LgCreate", {"Lr", "Here"}));
        ASSERT_TRUE(a.Until([&] { return a.View().league.position == 0; }, 20000))
            << a.Describe() << s.server.RunningLog();
        b.Send(SBuildScriptCall("LgRespond", {"Lr"}));
        ASSERT_TRUE(UntilBoth(a, b, [&] { return b.View().league.position == 4 && Unary(b, 8) == 1; }))
            << b.Describe() << s.server.RunningLog();
        for (SampleClient* x : {&a, &b}) {
            const u32 maps = x->View().mapsSent;
            x->Send(SBuildScriptCall("LgToMap"));
            ASSERT_TRUE(x->MapChanged(maps, 146, 20000)) << x->Describe() << s.server.RunningLog();
        }
    }
    ASSERT_TRUE(s.Stop());

    // The same run folder and database again.
    ASSERT_EQ(s.Restart(), "");
    SampleClient a(s.port), b(s.port);
    ASSERT_TRUE(a.Enter("lgrfounder", "Founder")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(b.Enter("lgrmember", "Member")) << b.Describe() << s.server.RunningLog();
    // The league map's copy did not survive the restart: both stand at its remembered exit, and the league
    // takes them back to a new copy of it.
    for (SampleClient* x : {&a, &b}) {
        EXPECT_EQ(x->View().mapId, 1u) << x->Describe() << s.server.RunningLog();
        const u32 maps = x->View().mapsSent;
        x->Send(SBuildScriptCall("LgToMap"));
        EXPECT_TRUE(x->MapChanged(maps, 146, 20000)) << x->Describe() << s.server.RunningLog();
    }
    EXPECT_TRUE(s.Stop());
}

}  // namespace
}  // namespace orvtest
