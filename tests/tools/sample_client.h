// A game client of the sample run, for tests through the server binary: it logs in, enters with a role
// (created when the account has none), reports the map loaded, and keeps a view of the world from what the
// server sends. Also the server itself, started on the sample run folder with a private database.
#pragma once
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "tests/server/server_process.h"
#include "tests/tools/sample_run.h"
#include "tools/testclient/login_client.h"
#include "tools/testclient/play_view.h"
#include "tools/testclient/role_client.h"
#include "tools/testclient/testclient.h"

namespace orvtest {

// The sample run folder, its database and the server on a free port; Ready() once it accepts clients.
struct SampleServer {
    TempDir dir;
    std::string run;
    SampleDb db;
    unsigned port = 0;
    ServerProcess server;

    // Empty when all went well, else what failed. adjust, when given, changes the prepared run folder first.
    std::string Start(const std::string& name, const std::function<bool(const std::string&)>& adjust = {}) {
        run = dir.file(name);
        if (!PrepareSampleRun(run, ORV_BINARY_DIR)) return "preparing the run folder";
        if (adjust && !adjust(run)) return "adjusting the run folder";
        if (!db.Start(run)) return "starting the database";
        port = FreeLoopbackPort();
        if (!WriteFile(run + "/svrstartup.ini", SampleStartupFile(db.config, port))) return "writing the start-up file";
        signal(SIGPIPE, SIG_IGN);
        if (!server.Start(run, {})) return "starting the server";
        if (!WaitUntil([&] { return server.Stdout().find("Server Start ready ...") != std::string::npos; }, 120000))
            return server.Log() + server.Stderr();
        return std::string();
    }
    // Asks the server to quit; true when it exits with status 0.
    bool Stop() {
        server.Write("q\n");
        int status = -1;
        return server.WaitExit(60000, &status) && status == 0;
    }
};

// One client connection with its view of the world.
class SampleClient {
public:
    explicit SampleClient(unsigned port) : m_port(static_cast<u16>(port)), m_driver(m_client) {}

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
        // As a client that loads the map: once the entry's burst of messages is over.
        size_t last = State().messages.size();
        u32 quiet = 0;
        Until(
            [&] {
                if (State().messages.size() != last) last = State().messages.size(), quiet = 0;
                return (quiet += 20) >= 1000;
            },
            10000);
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
    // Runs the avatar to (x, y) and waits until it stands within 100 of it; false when it does not get there in
    // ms (it stopped on the way).
    bool RunTo(i32 x, i32 y, u32 ms) {
        Send(SBuildRunRequest(x, y));
        for (u32 waited = 0; waited < ms; waited += 1000) {
            Until([] { return false; }, 1000);
            if (!Locate()) return false;
            const SPlayView::Actor& a = m_view.actors[Self()];
            const i64 dx = static_cast<i64>(a.x) - x, dy = static_cast<i64>(a.y) - y;
            if (dx * dx + dy * dy <= 100 * 100) return true;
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

    // The casts (0x32) at this client's avatar seen so far, by caster (0: any caster).
    u32 CastsAtMe(u32 caster) const {
        u32 n = 0;
        for (const SLoginMsg& m : State().messages) {
            u32 id = 0, target = 0;
            if (m.bytes.size() != 28 || m.bytes[0] != 0x32) continue;
            std::memcpy(&id, &m.bytes[1], 4);
            std::memcpy(&target, &m.bytes[10], 4);
            if ((caster == 0 || id == caster) && target == m_view.selfId) ++n;
        }
        return n;
    }
    // The first actor seen casting at this client's avatar; 0 when none.
    u32 FirstCasterAtMe() const {
        for (const SLoginMsg& m : State().messages) {
            u32 id = 0, target = 0;
            if (m.bytes.size() != 28 || m.bytes[0] != 0x32) continue;
            std::memcpy(&id, &m.bytes[1], 4);
            std::memcpy(&target, &m.bytes[10], 4);
            if (target == m_view.selfId) return id;
        }
        return 0;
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

}  // namespace orvtest
