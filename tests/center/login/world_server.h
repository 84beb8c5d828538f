// The game server binary on the shared test database with two worlds and the new-role settings a created role
// starts from: the server the bot and relog tests drive through the test client.
#pragma once
#include "tests/center/login/gate_fixture.h"
#include "tools/testclient/role_client.h"

namespace orvtest {

// The gate server with the new-role settings a created role starts from.
class BotServer : public GateServer {
public:
    using GateServer::GateServer;
    // On the shared database, or on the instance given.
    bool Start(std::string* why, const DbConfig* on = nullptr) {
        if (on) db = *on;
        else if (!SharedDb(db, why)) return false;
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
            !WriteSettings(dir) || (!spawns && !RemoveSpawns()) || !WriteScripts(dir) ||
            (!c2sScript.empty() && !WriteFile(dir.file("scripts/c2srpc.lua"), c2sScript)) ||
            !WriteFile(dir.file("settings/player/playercfg.ini"),
                       CrLf("[PlayerCommonVar]\nplayersave_max_interval=300\nplayer_newrole_mapid_0=1\n"
                            "player_newrole_map_revive_0=1\nplayer_newrole_mapid_1=1\n"
                            "player_newrole_map_revive_1=1\n")) ||
            !proc.Start(dir.path(), {})) {
            if (why) *why = "cannot prepare the run folder";
            return false;
        }
        started = true;
        if (proc.WaitReady())
            return true;
        if (why) *why = proc.Log() + proc.RunningLog();
        return false;
    }

    // With spawns off the maps stand empty, so a client gets only the messages its own requests cause.
    bool spawns = true;
    bool RemoveSpawns() { return system(("rm -f '" + dir.file("settings/map/spawn") + "'/*.txt").c_str()) == 0; }

    // The client's script gate of the run folder ("C2SGate" functions a client calls with message 0); empty
    // leaves the empty gate.
    std::string c2sScript;
};

// One client loop and its login driver, with the steps a player takes.
class Player {
public:
    explicit Player(const BotServer& s) : m_port(static_cast<u16>(s.port)), m_driver(m_client) {}

    // A new connection and its login, until the role list or a refusal; the connection number, or -1.
    i32 Login(const std::string& account) {
        u32 conn = m_client.Count();
        if (m_client.Connect("127.0.0.1", m_port, 1, 5000) != 1) return -1;
        m_driver.Start(conn, Plain(account));
        if (!m_driver.RunUntilDone(30000)) return -1;
        return static_cast<i32>(conn);
    }

    // Logs in until the center no longer answers 5 (the account still online from its last logout), within
    // limitMs; the connection with its role list, or -1. refusals counts the 5s.
    i32 Relog(const std::string& account, u32 limitMs, u32* refusals) {
        for (u32 waited = 0;; waited += 500) {
            i32 c = Login(account);
            if (c >= 0 && State(c).haveList) return c;
            if (c < 0 || State(c).result != 5 || waited >= limitMs) return -1;
            if (refusals) ++*refusals;
            m_client.Close(static_cast<u32>(c));
            SThreadSleep(500);
        }
    }

    // Sends a role request and waits for the world's current-player message (id 4); null when it does not come.
    const SLoginMsg* Enter(u32 conn, const std::vector<u8>& roleRequest) {
        m_driver.MutableState(conn).messages.clear();
        m_driver.SendBody(conn, roleRequest);
        return Wait(conn, [](const SLoginMsg& m) { return !m.bytes.empty() && m.bytes[0] == 4; });
    }

    // Polls until a message of conn matches (looking at those already there first); null after limitMs.
    template <class F>
    const SLoginMsg* Wait(u32 conn, F match, u32 limitMs = 30000) {
        const SLoginMsg* found = nullptr;
        auto look = [&] {
            for (const SLoginMsg& m : State(conn).messages)
                if (match(m)) return found = &m, true;
            return false;
        };
        for (u32 waited = 0; !look() && waited < limitMs && m_client.IsOpen(conn); waited += 10) m_driver.Poll(10);
        if (!found) look();
        return found;
    }

    i32 Send(u32 conn, const std::vector<u8>& body) { return m_driver.SendBody(conn, body); }
    void Close(u32 conn) { m_client.Close(conn); }
    const SLoginState& State(i32 conn) const { return m_driver.State(static_cast<u32>(conn)); }
    SLoginState& Mutable(u32 conn) { return m_driver.MutableState(conn); }
    STestClient& Client() { return m_client; }

private:
    u16 m_port;
    STestClient m_client;
    SLoginDriver m_driver;
};

// The role name of the current-player message (id 4, 77 bytes); empty for another message.
inline std::string CurPlayerName(const SLoginMsg& m) {
    return m.bytes.size() == 77 ? std::string(reinterpret_cast<const char*>(&m.bytes[55]),
                                              strnlen(reinterpret_cast<const char*>(&m.bytes[55]), 17))
                                : std::string();
}

}  // namespace orvtest
