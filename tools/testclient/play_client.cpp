#include "tools/testclient/play_client.h"

#include "platform/thread.h"
#include "platform/time.h"
#include "tools/testclient/role_client.h"

bool SPlayClient::Enter(const std::string& account, const std::string& password, const SRoleChoice& role,
                        std::string* why) {
    auto fail = [&](const std::string& w) {
        if (why) *why = w;
        return false;
    };
    for (int tries = 0; tries < 40; ++tries) {
        m_conn = m_client.Count();
        if (m_client.Connect(m_host.c_str(), m_port, 1, 5000) != 1) return fail("no connection: " + m_client.LastError());
        SLoginSpec spec;
        spec.account = account;
        spec.password = password;
        m_driver.Start(m_conn, spec);
        m_driver.RunUntilDone(30000);
        if (State().haveList) break;
        if (State().result != 5) return fail("login refused with " + std::to_string(State().result));
        m_client.Close(m_conn);
        SThreadSleep(500);
    }
    if (!State().haveList) return fail("the account stayed busy (5)");
    const bool create = State().list.count == 0;
    // A new view for the entry; the session's string table stays.
    std::vector<std::string> strings = std::move(m_view.strings);
    m_view = SPlayView();
    m_view.strings = std::move(strings);
    m_seen = 0;
    m_driver.MutableState(m_conn).messages.clear();
    Send(create ? SBuildCreateRoleRequest(role.cls, role.sex, role.look[0], role.look[1], role.look[2], role.name)
                : SBuildSelectRoleRequest(role.name));
    // In once the map is loaded: the avatar moves and is shown only after the client says so.
    if (!Until([&] { return Self() != 0 && m_view.mapsSent != 0; }, 30000)) {
        const i32 r = State().result;
        return fail(r > 1 ? (create ? "creation" : "selection") + std::string(" refused with ") + std::to_string(r)
                          : "no world entry");
    }
    MapLoaded();
    return true;
}

void SPlayClient::MapLoaded() {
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
}

i32 SPlayClient::Send(const std::vector<u8>& body) {
    m_lastSendMs = SGetMilliSecondes64();
    return m_driver.SendBody(m_conn, body);
}

void SPlayClient::KeepAlive() {
    if (Self() && SGetMilliSecondes64() - m_lastSendMs >= 10000) Send(SBuildEchoRequest(m_echoSeq++));
}

void SPlayClient::Feed() {
    const std::vector<SLoginMsg>& msgs = State().messages;
    std::string line;
    for (; m_seen < msgs.size(); ++m_seen) {
        m_view.Take(msgs[m_seen].bytes.data(), msgs[m_seen].bytes.size(), onLine ? &line : nullptr);
        if (onLine) onLine(line);
    }
}

bool SPlayClient::Locate() {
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

bool SPlayClient::RunTo(i32 x, i32 y, u32 ms) {
    if (!Locate()) return false;
    u32 lastX = m_view.actors[Self()].x, lastY = m_view.actors[Self()].y;
    Send(SBuildRunRequest(x, y));
    for (u32 waited = 0; waited < ms; waited += 1000) {
        Until([] { return false; }, 1000);
        if (!Locate()) return false;
        const SPlayView::Actor& a = m_view.actors[Self()];
        const i64 dx = static_cast<i64>(a.x) - x, dy = static_cast<i64>(a.y) - y;
        const bool still = a.x == lastX && a.y == lastY;
        // Near is not there while the run goes on: what comes next (a dialogue) would stop it short.
        if (dx * dx + dy * dy <= 100 * 100 && (still || dx * dx + dy * dy <= 16 * 16)) return true;
        // An avatar busy with an action that takes no run (its revive) has not moved: the run goes again once
        // that is over.
        if (still) Send(SBuildRunRequest(x, y));
        lastX = a.x, lastY = a.y;
    }
    return false;
}
