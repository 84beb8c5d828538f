// The center's chat log through the server binary, as an operator sees it: at spy level 2 a player's line is
// written to the chat log and reaches the management bridge as a notice; at level 0 neither happens.
#include "tests/server/ring_names.h"
#include "tests/tools/sample_console.h"

namespace orvtest {
namespace {

TEST(SampleChatLog, AtSpyLevelTwoALineIsLoggedAndToldToTheBridgeAndAtZeroNeither) {
    SampleServer s;
    BridgeConsole console;
    // The global room, which the center sees, open from level 1 and without its own interval.
    auto adjust = [](const std::string& run) {
        const std::string f = run + "/settings/player/playercfg.ini";
        std::string t = ReadFile(f);
        const char* const keys[][2] = {{"player_chat_min_level_in_globalroom=", "1"},
                                       {"player_chat_globalroom_mininterval=", "0"}};
        for (const auto& kv : keys) {
            const std::string key = kv[0];
            const size_t at = t.find(key);
            if (at == std::string::npos) return false;
            t.replace(at, t.find('\r', at) - at, key + kv[1]);
        }
        return WriteFile(f, t);
    };
    ASSERT_EQ(StartWithConsole(s, console, "chatlog", adjust), "") << console.Err();
    SampleClient a(s.port);
    ASSERT_TRUE(a.Enter("spied", "Spied")) << a.Describe() << s.server.RunningLog();
    auto logged = [&] {
        return SqlText(s.db.config, "SELECT room, text FROM chat_log WHERE role_name = 'Spied' ORDER BY log_id");
    };
    auto told = [&](const std::string& text) {
        return console.Out().find("<SvrMsg EvtID=\"1300\" Level=\"0\"><Msg1>Spied</Msg1><Msg2>spied</Msg2><Msg3>" +
                                  text + "</Msg3>") != std::string::npos;
    };
    auto pump = [&](const std::function<bool()>& done) { return a.Until(done, 30000); };

    ASSERT_TRUE(console.Run("CChatMgr:ChgSpyLv(2)")) << console.Out();
    a.Send(SBuildChatRequest(2, "watched line"));
    ASSERT_TRUE(pump([&] { return told("watched line"); })) << console.Out();
    ASSERT_TRUE(pump([&] { return logged() == "2\twatched line\n"; })) << logged();

    // At level 0 the next line is neither written nor told; the one after it at level 1 only written.
    ASSERT_TRUE(console.Run("CChatMgr:ChgSpyLv(0)")) << console.Out();
    a.Until([] { return false; }, 2100);  // past the one-second chat interval
    a.Send(SBuildChatRequest(2, "unwatched"));
    ASSERT_TRUE(pump([&] {
        for (const auto& l : a.View().chats)
            if (l.kind == 5 && l.text == "unwatched") return true;
        return false;
    })) << a.Describe();
    ASSERT_TRUE(console.Run("CChatMgr:ChgSpyLv(1)")) << console.Out();
    a.Until([] { return false; }, 2100);  // past the one-second chat interval
    a.Send(SBuildChatRequest(2, "written only"));
    ASSERT_TRUE(pump([&] { return logged() == "2\twatched line\n2\twritten only\n"; })) << logged();
    EXPECT_FALSE(told("unwatched"));
    EXPECT_FALSE(told("written only"));
    a.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

// A whisper of the whole whisper limit to a role not online is kept for it, and its sender's own copy shows the
// whole line, not a line cut where the stored call's context ends.
TEST(SampleChatLog, AWhisperToARoleNotOnlineComesBackToItsSenderWhole) {
    SampleServer s;
    ASSERT_EQ(s.Start("whisper"), "");
    {
        // Whispers are kept only for a name that holds a role: the receiver plays once and leaves.
        SampleClient b(s.port);
        ASSERT_TRUE(b.Enter("sleeper", "Sleeper")) << b.Describe() << s.server.RunningLog();
        b.Close();
    }
    SampleClient a(s.port);
    ASSERT_TRUE(a.Enter("whisperer", "Whisperer")) << a.Describe() << s.server.RunningLog();
    a.Until([] { return false; }, 1500);
    std::string line;
    for (int i = 0; line.size() < 254; ++i) line += static_cast<char>('a' + i % 26);
    a.Send(SBuildWhisperRequest("Sleeper", line));
    bool echoed = false;
    std::string echo;
    ASSERT_TRUE(a.Until([&] {
        for (const auto& c : a.View().chats)
            if (c.kind == 6 && !c.incoming && c.name == "Sleeper") echoed = true, echo = c.text;
        return echoed;
    }, 20000)) << a.Describe() << s.server.RunningLog();
    EXPECT_EQ(echo, line);
    EXPECT_EQ(SqlText(s.db.config, "SELECT COUNT(*) FROM offline_op WHERE owner = 'Sleeper'"), "1\n");
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
