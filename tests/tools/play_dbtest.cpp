// A new role plays the sample world through the server binary, the way a game client does: it wears its
// starting sword, takes the guide's task through the dialogue, and after a relog finds the sword worn, the task
// under way and itself where it stood.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/thread.h"
#include "platform/time.h"
#include "tests/server/server_process.h"
#include "tests/tools/sample_run.h"
#include "tools/testclient/login_client.h"
#include "tools/testclient/play_view.h"
#include "tools/testclient/role_client.h"
#include "tools/testclient/testclient.h"

namespace orvtest {
namespace {

// One client connection with its view of the world.
class Client {
public:
    explicit Client(unsigned port) : m_port(static_cast<u16>(port)), m_driver(m_client) {}

    // Logs in (again while the center still holds the account, answered 5) and enters with role name,
    // creating it first when the account has none; false when it does not get into the world.
    bool Enter(const std::string& account, const std::string& name) {
        for (int tries = 0; tries < 40; ++tries) {
            m_conn = m_client.Count();
            if (m_client.Connect("127.0.0.1", m_port, 1, 5000) != 1) return false;
            SLoginSpec spec;
            spec.account = account;
            spec.password = "secret";
            m_driver.Start(m_conn, spec);
            m_driver.RunUntilDone(30000);
            if (State().haveList) break;
            if (State().result != 5) return false;
            m_client.Close(m_conn);
            SThreadSleep(500);
        }
        if (!State().haveList) return false;
        const bool create = State().list.count == 0;
        m_view = SPlayView();
        m_seen = 0;
        m_driver.MutableState(m_conn).messages.clear();
        Send(create ? SBuildCreateRoleRequest(1, 0, 3, 4, 5, name) : SBuildSelectRoleRequest(name));
        // In once the map is loaded: the avatar moves and is shown only after the client says so.
        if (!Until([&] { return Self() != 0 && m_view.mapsSent != 0; }, 30000)) return false;
        Send(SBuildScriptCall("MapReady"));
        return true;
    }

    i32 Send(const std::vector<u8>& body) { return m_driver.SendBody(m_conn, body); }
    void Close() { m_client.Close(m_conn); }

    // Polls, feeding the view, until done() or ms pass or the server closes; done()'s last value.
    template <class F>
    bool Until(F done, u32 ms) {
        for (u32 waited = 0; waited < ms; waited += 20) {
            Feed();
            if (done()) return true;
            if (State().closed) return false;
            m_driver.Poll(20);
        }
        Feed();
        return done();
    }

    u32 Self() const { return m_view.selfId; }
    // The avatar's position, asked for and waited for; false when it does not come in 10 s.
    bool Locate() {
        const u32 self = Self();
        if (!self) return false;
        m_view.actors[self].x = 0;
        // The server answers one request in 300 ms; one that comes sooner is dropped, so it is sent again.
        for (int tries = 0; tries < 20; ++tries) {
            Send(SBuildPosRequest(self));
            if (Until([&] { return m_view.actors[self].x != 0; }, 500)) return true;
        }
        return false;
    }
    const SPlayView& View() const { return m_view; }
    const SPlayView::Actor* Actor(u32 id) const {
        auto a = m_view.actors.find(id);
        return a == m_view.actors.end() ? nullptr : &a->second;
    }
    const SLoginState& State() const { return m_driver.State(m_conn); }
    // Every world message of the connection so far, for a failure's report.
    std::string Describe() const {
        std::string s;
        for (const SLoginMsg& m : State().messages) {
            if (m.bytes.empty()) continue;
            char b[48];
            u32 id = 0;
            if (m.bytes.size() >= 5) std::memcpy(&id, &m.bytes[1], 4);
            std::snprintf(b, sizeof b, "%02x/%zu/%u ", m.bytes[0], m.bytes.size(), id);
            s += b;
        }
        return s;
    }

private:
    void Feed() {
        const std::vector<SLoginMsg>& msgs = State().messages;
        for (; m_seen < msgs.size(); ++m_seen) m_view.Take(msgs[m_seen].bytes.data(), msgs[m_seen].bytes.size());
    }

    u16 m_port;
    STestClient m_client;
    SLoginDriver m_driver;
    u32 m_conn = 0;
    size_t m_seen = 0;
    SPlayView m_view;
};

TEST(SamplePlay, ANewRoleWearsItsSwordTakesTheGuidesTaskAndFindsBothAfterARelog) {
    TempDir dir;
    const std::string run = dir.file("play");
    ASSERT_TRUE(PrepareSampleRun(run, ORV_BINARY_DIR));
    SampleDb db;
    ASSERT_TRUE(db.Start(run));
    const unsigned port = FreeLoopbackPort();
    ASSERT_TRUE(WriteFile(run + "/svrstartup.ini", SampleStartupFile(db.config, port)));
    signal(SIGPIPE, SIG_IGN);
    ServerProcess server;
    ASSERT_TRUE(server.Start(run, {}));
    ASSERT_TRUE(WaitUntil([&] { return server.Stdout().find("Server Start ready ...") != std::string::npos; }, 120000))
        << server.Log() << server.Stderr();

    Client c(port);
    const std::string name = "Slayer";
    ASSERT_TRUE(c.Enter("player1", name)) << c.Describe() << server.RunningLog();
    const u32 self = c.Self();
    ASSERT_TRUE(c.Locate());
    // The boars and the guide stand near the entry point.
    ASSERT_TRUE(c.Until([&] { return c.View().Nearest("Wild Boar", 0, 0) && c.View().Nearest("Elder Aldric", 0, 0); },
                        10000))
        << c.Describe();
    const u32 guide = c.View().Nearest("Elder Aldric", 0, 0);

    // Wearing: the starting sword goes from the bag to its equipment part (part -1: the one its kind names).
    u32 sword = 0;
    for (const auto& i : c.View().items)
        if (i.second.genre == 0 && i.second.posType == 1 && i.second.detail == 16) sword = i.first;
    ASSERT_NE(sword, 0u) << "a new knight carries a sword";
    const SPlayView::Item inBag = c.View().items.at(sword);
    c.Send(SBuildMoveItemRequest(1, static_cast<i16>(inBag.x), inBag.y, 0, -1, 0));
    ASSERT_TRUE(c.Until([&] { return c.View().items.at(sword).posType == 0; }, 10000)) << c.Describe();
    const u16 part = c.View().items.at(sword).x;

    // The guide's dialogue, its fourth option (the road task), the task window's yes; the dialogue opened again
    // then offers the task under way.
    auto dialogue = [&](size_t from) -> std::string {
        const auto& msgs = c.State().messages;
        for (size_t k = msgs.size(); k-- > from;)
            if (msgs[k].bytes.size() > 10 && msgs[k].bytes[0] == 125 && msgs[k].bytes[1] == 3)
                return std::string(msgs[k].bytes.begin() + 10, msgs[k].bytes.end());
        return std::string();
    };
    size_t mark = c.State().messages.size();
    c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(guide)}));
    ASSERT_TRUE(c.Until([&] { return !dialogue(mark).empty(); }, 10000)) << c.Describe();
    EXPECT_NE(dialogue(mark).find(std::string("Any work for me?")), std::string::npos);
    // One connection's calls are handled in order: the answer opens the task window the yes is for.
    c.Send(SBuildScriptCall("DialogAnswer", {"4"}));
    c.Send(SBuildScriptCall("TaskAccept", {1, 1}));
    mark = c.State().messages.size();
    c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(guide)}));
    ASSERT_TRUE(c.Until([&] { return !dialogue(mark).empty(); }, 10000)) << c.Describe();
    EXPECT_NE(dialogue(mark).find(std::string("About the road to Thornvale")), std::string::npos)
        << "the task is under way";

    // The relog: the sword is still worn, the avatar where it stood.
    ASSERT_TRUE(c.Locate());
    const u32 x = c.Actor(self)->x, y = c.Actor(self)->y;
    c.Close();
    ASSERT_TRUE(c.Enter("player1", name)) << c.Describe() << server.RunningLog();
    // Item ids are handed out anew at every load: the sword is known by its template.
    auto worn = [&]() -> const SPlayView::Item* {
        for (const auto& i : c.View().items)
            if (i.second.genre == inBag.genre && i.second.detail == inBag.detail &&
                i.second.particular == inBag.particular && i.second.level == inBag.level)
                return &i.second;
        return nullptr;
    };
    ASSERT_TRUE(c.Until([&] { return worn() != nullptr; }, 10000)) << c.Describe();
    EXPECT_EQ(worn()->posType, 0);
    EXPECT_EQ(worn()->x, part);
    ASSERT_TRUE(c.Locate());
    EXPECT_EQ(c.Actor(c.Self())->x, x);
    EXPECT_EQ(c.Actor(c.Self())->y, y);
    ASSERT_TRUE(c.Until([&] { return c.View().Nearest("Elder Aldric", 0, 0) != 0; }, 10000)) << c.Describe();
    mark = c.State().messages.size();
    c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(c.View().Nearest("Elder Aldric", 0, 0))}));
    ASSERT_TRUE(c.Until([&] { return !dialogue(mark).empty(); }, 10000)) << c.Describe();
    EXPECT_NE(dialogue(mark).find(std::string("About the road to Thornvale")), std::string::npos)
        << "the task came back with the role";
    server.Write("q\n");
    EXPECT_TRUE(server.WaitExit(60000));
}

}  // namespace
}  // namespace orvtest
