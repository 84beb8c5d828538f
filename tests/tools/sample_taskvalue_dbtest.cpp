// The server-wide task values of the sample through the server binary: a value set from the management bridge
// is there after a restart, and a timed activity is announced to the players before and when it opens.
#include <ctime>
#include <sstream>

#include "tests/server/ring_names.h"
#include "tests/tools/sample_console.h"

namespace orvtest {
namespace {

// The task table of the run folder with the window of task 2 ("Evening Hunt", a daily timed activity) set to
// ten minutes from the local time `at`.
bool SetActivityWindow(const std::string& run, time_t at) {
    struct tm open {}, close {};
    localtime_r(&at, &open);
    const time_t end = at + 600;
    localtime_r(&end, &close);
    char window[32];
    std::snprintf(window, sizeof window, "%02d:%02d-%02d:%02d", open.tm_hour, open.tm_min, close.tm_hour,
                  close.tm_min);
    const std::string path = run + "/settings/task/task.txt";
    std::istringstream in(ReadFile(path));
    std::string out, line;
    bool done = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::stringstream ls(line);
        for (std::string c; std::getline(ls, c, '\t');) cells.push_back(c);
        if (cells.size() > 24 && cells[0] == "2") {
            cells[24] = window;
            line.clear();
            for (size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
            done = true;
        }
        out += line + "\r\n";
    }
    return done && WriteFile(path, out);
}

bool SawBanner(const SampleClient& c, u32 stringId, const std::string& text) {
    for (const auto& l : c.View().chats)
        if (l.kind == 7 && l.stringId == stringId && l.text == text) return true;
    return false;
}

TEST(SampleTaskValues, AValueSetThroughTheBridgeIsThereAfterARestart) {
    SampleServer s;
    {
        BridgeConsole console;
        ASSERT_EQ(StartWithConsole(s, console, "gtask"), "") << console.Err();
        ASSERT_TRUE(console.Run("CGTask:ChgTaskVal(100, 7)")) << console.Out();
        ASSERT_TRUE(s.Stop()) << s.server.Stderr();
    }
    // The same run folder and database again.
    RingKeyReservation keys;
    BridgeConsole console;
    const unsigned port = FreeLoopbackPort();
    ASSERT_TRUE(WriteFile(s.run + "/svrstartup.ini", SampleStartupFile(s.db.config, port)));
    ASSERT_EQ(system(("mkdir -p '" + s.dir.file("again") + "'").c_str()), 0);
    ASSERT_TRUE(console.Start(s.dir.file("again"), {"-i", "-s", s.run + "/svrstartup.ini"}, s.run));
    ASSERT_TRUE(console.WaitReady()) << console.Err();
    keys.Release();
    ServerProcess again;
    ASSERT_TRUE(again.Start(s.run, {}));
    ASSERT_TRUE(again.WaitReady())
        << again.Log() << again.Stderr();
    ASSERT_TRUE(console.Run("SGetGlobalService():CommonOP(\"SGetGlobalService():AppendPrint(tostring("
                            "CGTask:GetTaskVal(100)))\")"))
        << console.Out();
    EXPECT_NE(console.Out().find("<P0>7\n</P0>"), std::string::npos) << console.Out();
    again.Write("q\n");
    int status = -1;
    EXPECT_TRUE(again.WaitExit(60000, &status) && status == 0) << again.Stderr();
}

TEST(SampleTaskValues, AnActivityOpeningSoonIsAnnouncedOnceAndThenOpens) {
    SampleServer s;
    BridgeConsole console;
    // Far from now at the start, so that nothing is announced before the client is in.
    ASSERT_EQ(StartWithConsole(s, console, "gtaskact",
                               [](const std::string& run) { return SetActivityWindow(run, time(nullptr) + 4 * 3600); }),
              "")
        << console.Err();
    SampleClient c(s.port);
    ASSERT_TRUE(c.Enter("gtact", "Gtact")) << c.Describe() << s.server.RunningLog();
    // Two minutes from now: the window's opening is announced at once, and again when it opens.
    ASSERT_TRUE(SetActivityWindow(s.run, time(nullptr) + 150));
    console.Write("SUpdate('task', '', '', '', '')\n");
    ASSERT_TRUE(WaitUntil([&] { return console.Out().find("UpdateResult[task State 4 ]") != std::string::npos; }, 30000))
        << console.Out();
    ASSERT_TRUE(c.Until([&] { return SawBanner(c, 2125, "Evening Hunt"); }, 60000)) << c.Describe();
    ASSERT_TRUE(c.Until([&] { return SawBanner(c, 2126, "Evening Hunt"); }, 240000)) << c.Describe();
    u32 soon = 0;
    for (const auto& l : c.View().chats) soon += l.kind == 7 && l.stringId == 2125;
    EXPECT_EQ(soon, 1u);
    c.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
