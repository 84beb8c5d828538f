// One playing game client: it logs in, enters with a role (created when the account has none), reports its map
// loaded, and keeps a view of the world from what the server sends, optionally printing every message decoded.
// The play session, the tests through the server binary and the README's session use it. One thread.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/testclient/login_client.h"
#include "tools/testclient/play_view.h"
#include "tools/testclient/testclient.h"

struct SRoleChoice {
    std::string name;
    u8 cls = 1, sex = 0;  // for a creation
    u8 look[3] = {3, 4, 5};
};

class SPlayClient {
public:
    SPlayClient(const std::string& host, u16 port) : m_host(host), m_port(port), m_driver(m_client) {}

    // Called with every world message decoded (SPlayView::Take's line) as it is taken.
    std::function<void(const std::string&)> onLine;

    // Logs in (again while the center still holds the account, answered 5, for up to 20 s) and enters with the
    // role, creating it first when the account has none; false, with why, when it does not get into the world.
    bool Enter(const std::string& account, const std::string& password, const SRoleChoice& role, std::string* why = nullptr);

    i32 Send(const std::vector<u8>& body);
    void Close() { m_client.Close(m_conn); }
    // Says the current map is loaded (MapReady) once the burst of messages that shows it is over.
    void MapLoaded();

    // Polls, feeding the view, until done() or ms pass or the server closes; done()'s last value.
    template <class F>
    bool Until(F done, u32 ms) {
        for (u32 waited = 0; waited < ms; waited += 20) {
            Feed();
            if (done()) return true;
            if (State().closed) return false;
            m_driver.Poll(20);
            KeepAlive();
        }
        Feed();
        return done();
    }

    u32 Self() const { return m_view.selfId; }
    // The avatar's position, asked for and waited for; false when it does not come in 10 s.
    bool Locate();
    // Runs the avatar to (x, y) and waits until it stands within 100 of it; false when it does not get there in
    // ms (it stopped on the way).
    bool RunTo(i32 x, i32 y, u32 ms);
    const SPlayView& View() const { return m_view; }
    SPlayView& MutableView() { return m_view; }
    const SPlayView::Actor* Actor(u32 id) const {
        auto a = m_view.actors.find(id);
        return a == m_view.actors.end() ? nullptr : &a->second;
    }
    const SLoginState& State() const { return m_driver.State(m_conn); }

private:
    void Feed();
    // An idle client's echo every 10 s: the world drops a player silent for 30 s.
    void KeepAlive();

    std::string m_host;
    u16 m_port;
    STestClient m_client;
    SLoginDriver m_driver;
    u32 m_conn = 0;
    size_t m_seen = 0;
    SPlayView m_view;
    u64 m_lastSendMs = 0;
    u32 m_echoSeq = 0;
};
