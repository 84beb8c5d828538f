// The server in this test process on a real database, with the center's real login and player modules and,
// in every world, a stand-in transport that records each hand-off it gets, confirms it with "Trans:EndTrans"
// and logs a player out when the test asks; the test client speaks to its gate over loopback.
#pragma once
#include <gtest/gtest.h>
#include <mysql.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "center/login/login_calls.h"
#include "center/login/login_modules.h"
#include "center/login/login_scence_cfg.h"
#include "core/c2w_messager.h"
#include "core/core_cfgs.h"
#include "core/logiccfg.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "core/world_core.h"
#include "core/world_module_mgr.h"
#include "platform/thread.h"
#include "script/center_script_lib.h"
#include "script/script_helper.h"
#include "script/world_script_lib.h"
#include "tests/center/login/gate_fixture.h"
#include "tests/server/server_process.h"
#include "tests/support/cfg_support.h"
#include "tests/support/db_support.h"
#include "tools/testclient/login_client.h"
#include "tools/testclient/role_client.h"

namespace orvtest {

// What the stand-in transports saw and what they are asked to do; shared by the world runners and the test.
struct WorldSide {
    // Guards both lists, which the test and the world modules reach through TheWorlds(). Code that
    // touches handOffs or logouts directly must hold it.
    std::mutex mu;
    std::vector<std::pair<u32, std::string>> handOffs;  // world id, the 141 bytes
    std::vector<std::pair<u32, i32>> logouts;           // player id, kind: sent by the world that holds it
    // Returns a copy made under the lock, so the caller can walk it while worlds go on adding
    // hand-offs.
    std::vector<std::pair<u32, std::string>> Hands() {
        std::lock_guard<std::mutex> l(mu);
        return handOffs;
    }
};
// The one instance lives until the process ends, so entries outlast a RoleServer. Nothing here
// empties handOffs, and a second server's hand-offs follow those of the first.
inline WorldSide& TheWorlds() {
    static WorldSide w;
    return w;
}

template <class... A>
void CallCenter(const char* name, A... args) {
    u8 buf[256];
    // A length of 0 means no message was built, and the call is then dropped without a report.
    u32 n = SBuildWorldCall(buf, sizeof buf, name, args...);
    // The world-to-center header has the same form as the center's.
    if (n) SSendMsgToCenter(buf, n);
}

// Each instance serves one world and keeps its own set of the players handed to it.
// ProcessCenterMsg fills the set; Tick takes players out as it logs them out.
class StandInTransport : public IWorldLogicModule {
public:
    explicit StandInTransport(u32 world) : m_world(world) {}
    // The timer gets this object as a bare pointer, which Tick casts back, so the object has to
    // stay alive while the task can run.
    u32 Init() override { return SRegTimeTask(STTL_100MS, &StandInTransport::Tick, this); }
    void ProcessCenterMsg(const u8* msg, int len) override {
        // The length test comes first so that msg[1] is not read from a shorter message. A second
        // byte other than 0 is ignored.
        if (len < 2 || msg[1] != 0) return;
        std::string bytes(reinterpret_cast<const char*>(msg), len);
        u32 id = 0;
        // The player id sits in bytes 2 to 5. A message too short to hold it is still recorded and
        // confirmed, with id 0.
        if (len >= 6) std::memcpy(&id, msg + 2, 4);
        {
            // The lock covers the shared list alone and is let go before the sends to the center.
            std::lock_guard<std::mutex> l(TheWorlds().mu);
            TheWorlds().handOffs.push_back({m_world, bytes});
        }
        m_players.insert(id);
        CallCenter("Trans:EndTrans", id, m_world);
        // The player is loaded: its position goes to the center, which then loads its own blocks.
        u8 sync[20] = {3, 0};
        // Layout of the 20 bytes: 2 header bytes, the id at 2, the map at 6 and three 4-byte
        // coordinates at 8, so 8 + 12 fills the buffer exactly. Memcpy avoids unaligned writes.
        std::memcpy(sync + 2, &id, 4);
        const i16 map = 12;
        const i32 xyz[3] = {100, 200, 0};
        std::memcpy(sync + 6, &map, 2);
        std::memcpy(sync + 8, xyz, 12);
        SSendMsgToCenter(sync, sizeof sync);
    }

private:
    static void Tick(void* self) {
        auto* t = static_cast<StandInTransport*>(self);
        // A world that prepares its shut-down logs its players out, as the real one does.
        if (IsWorldShutdownPreparing()) {
            for (u32 id : t->m_players) CallCenter("Trans:ReqLogout", id, 0);
            // With the set emptied, later ticks during the shut-down send no second logout. This
            // branch leaves the requests queued by the test untouched.
            t->m_players.clear();
            return;
        }
        std::lock_guard<std::mutex> l(TheWorlds().mu);
        auto& q = TheWorlds().logouts;
        // A request stays queued until the world holding that player ticks. With players {5} and
        // the queue (5,1), (9,0), this world sends and removes the first and leaves the second.
        // Erase returns the next element, so the iterator is advanced only in the other branch.
        for (auto it = q.begin(); it != q.end();) {
            if (t->m_players.count(it->first)) {
                CallCenter("Trans:ReqLogout", it->first, it->second);
                t->m_players.erase(it->first);
                it = q.erase(it);
            } else {
                ++it;
            }
        }
    }
    u32 m_world;
    // Not covered by the WorldSide mutex: ProcessCenterMsg and Tick of one instance both change
    // it, so they have to run on the same thread.
    std::set<u32> m_players;
};

// The new-role start maps the role creation reads.
class TestPlayerCfgCreator : public SIniConfigCreator {
public:
    TestPlayerCfgCreator() : SIniConfigCreator("./settings/player/playercfg.ini") {
        BeginDecSection("PlayerCommonVar");
        // Declares the map and revive keys for 0 to 3; the file that RoleServer::Start writes
        // gives values for 0 and 1 only.
        for (int c = 0; c < 4; ++c) {
            DecKeyInt(("player_newrole_mapid_" + std::to_string(c)).c_str());
            DecKeyInt(("player_newrole_map_revive_" + std::to_string(c)).c_str());
        }
        EndDecSection();
    }
};

inline i32 RegRoleTestCfgs() {
    // Static because its address is registered and has to stay valid after this function returns.
    static TestPlayerCfgCreator playerCfg;
    // Registration runs from left to right and stops at the first failure, which makes the result
    // 0.
    return SRegServerCoreCfgs(g_CfgMgr) && g_CfgMgr->RegCfg("PlayerCfg", &playerCfg, 1) &&
                   SRegLoginScenceCfg(g_CfgMgr) && RegListCfgsLeft(g_CfgMgr)
               ? 1
               : 0;
}

// Start writes these values into svrstartup.ini, so a change made after Start does not reach the
// running server.
struct RoleServerSettings {
    int noEnter = 0;
    int worlds = 2;
    int gateId = 7;
    int gameId = 3;
};

class RoleServer {
public:
    ~RoleServer() { Stop(); }

    // Writes the run folder, moves into it, installs the parts and factories, and only then
    // creates and starts the server. True means that the gate accepted a connection.
    bool Start(const DbConfig& db, const RoleServerSettings& s, std::string* why) {
        settings = s;
        port = FreeLoopbackPort();
        std::ostringstream ini;
        ini << "[Basesetting]\nSvrType=0\nSvrId=1\nWorldNum=" << s.worlds << "\nNoEnter=" << s.noEnter << "\n"
            << "[Net]\nMaxCon=16\nPort=" << port << "\nThreadNum=1\nSendBuff=65536\nRecvBuff=65536\nMaxQueue=8\n"
            << "[Db]\nHostName=127.0.0.1\nUser=" << db.user << "\nPwd=" << db.password << "\nDBName=" << db.dataDb
            << "\nPort=" << db.port << "\n"
            << "[LogDb]\nHostName=127.0.0.1\nUser=" << db.user << "\nPwd=" << db.password << "\nDBName=" << db.logDb
            << "\nPort=" << db.port << "\n"
            << "[Payment]\nOn=0\nGateId=" << s.gateId << "\nGameId=" << s.gameId
            << "\nLocalAccounts=1\n[Cross]\nWarSvrId=0\n";
        std::string scene = "[login_scence_newrole1]\n";
        // Gives figure_0 to figure_23 the values 10 to 33, so each figure has a value of its own
        // that differs from its index.
        for (int i = 0; i < 24; ++i) scene += "figure_" + std::to_string(i) + "=" + std::to_string(10 + i) + "\n";
        if (!WriteFile(dir.file("svrstartup.ini"), CrLf(ini.str())) || !WriteFile(dir.file("paklist.txt"), PakList()) ||
            !WriteFile(dir.file("version.ini"), CrLf("[Version]\nMajorVersion=1\nMinorVersion=0\n")) ||
            !WriteSettings(dir) || !WriteScripts(dir) ||
            !WriteFile(dir.file("settings/map/loginscence.ini"), CrLf(scene)) ||
            system(("mkdir -p '" + dir.file("settings/player") + "'").c_str()) != 0 ||
            !WriteFile(dir.file("settings/player/playercfg.ini"),
                       CrLf("[PlayerCommonVar]\nplayer_newrole_mapid_0=10\nplayer_newrole_map_revive_0=11\n"
                            "player_newrole_mapid_1=12\nplayer_newrole_map_revive_1=13\n"))) {
            if (why) *why = "cannot write the run folder";
            return false;
        }
        // The old folder is saved before the move so that Stop can go back. The move is needed
        // because settings and logs are opened by relative paths such as
        // ./settings/player/playercfg.ini.
        if (!getcwd(m_cwd, sizeof m_cwd) || chdir(dir.path().c_str()) != 0) return false;
        SServerParts parts;
        parts.regCfgs = RegRoleTestCfgs;
        parts.openWorldScriptLib = tolua_orv_world_all_open;
        parts.openCenterScriptLib = tolua_orv_center_all_open;
        SSetServerParts(parts);
        SSetCenterModuleFactory(SMakeCenterLoginCenterModule);
        // Picks the module by its registered name, not by slot number; every other slot gets a
        // null pointer.
        SSetWorldModuleFactory([](u32 slot, u32 w) -> IWorldLogicModule* {
            return std::strcmp(g_WorldModuleRegs[slot].name, "SWorldPlayerTransport") == 0 ? new StandInTransport(w)
                                                                                          : nullptr;
        });
        m_server = SCreateServerInterface();
        // Taken before Startup, so it is a lower bound for times the server records while running.
        m_startTime = static_cast<u32>(time(nullptr));
        // After a failed Startup m_server stays set, so Stop still shuts it down and releases it.
        if (!m_server || m_server->Startup() != 1) {
            if (why) *why = ReadFile("svrstartup.log") + ReadFile("svrrunnig.log");
            return false;
        }
        // The gate opens once every world has reported itself started.
        STestClient probe;
        // Up to 300 tries with a pause of 100 ms after each failure: the pauses alone allow 30
        // seconds.
        for (int i = 0; i < 300; ++i) {
            if (probe.Connect("127.0.0.1", static_cast<u16>(port), 1, 200) == 1) return true;
            SThreadSleep(100);
        }
        if (why) *why = "the gate did not open: " + ReadFile("svrrunnig.log");
        return false;
    }
    // May be called repeatedly: once m_server is null it returns at once, so the destructor can
    // follow an explicit Stop. The factories are reset only after the server is released.
    void Stop() {
        if (!m_server) return;
        m_server->Shutdown();
        m_server->Release();
        m_server = nullptr;
        SSetCenterModuleFactory(nullptr);
        SSetWorldModuleFactory(nullptr);
        // Runs before the member dir is destroyed, so the process has left the run folder by then.
        if (m_cwd[0] && chdir(m_cwd) != 0) m_cwd[0] = 0;
    }
    u32 StartTime() const { return m_startTime; }

    RoleServerSettings settings;
    TempDir dir;
    unsigned port = 0;

private:
    IServerInterface* m_server = nullptr;
    char m_cwd[4096] = {};
    u32 m_startTime = 0;
};

// One logged-in client and its waits.
class RoleClient {
public:
    RoleClient() : driver(client) {}
    bool Login(unsigned port, const std::string& account) {
        if (client.Connect("127.0.0.1", static_cast<u16>(port), 1, 5000) != 1) return false;
        SLoginSpec spec;
        spec.account = account;
        spec.password = "pw";
        driver.Start(0, spec);
        // Finishing within the 30 seconds is not enough: the role list must have arrived too.
        return driver.RunUntilDone(30000) && driver.State(0).haveList;
    }
    // Sends a request and polls until pred holds on the messages after it (bounded); the new messages.
    std::vector<SLoginMsg> Send(const std::vector<u8>& body,
                                const std::function<bool(const std::vector<SLoginMsg>&)>& pred, u32 ms = 20000) {
        // Counted before the send, so that no answer is missed and older messages stay out. An
        // empty body sends nothing and just waits.
        size_t before = driver.State(0).messages.size();
        if (!body.empty()) driver.SendBody(0, body);
        std::vector<SLoginMsg> got;
        for (u32 waited = 0; waited < ms; waited += 20) {
            driver.Poll(20);
            const auto& all = driver.State(0).messages;
            got.assign(all.begin() + static_cast<long>(before), all.end());
            // The predicate sees everything received since the call, not just the last poll's
            // messages. On a timeout or a closed connection the partial list is returned, so
            // callers must check it themselves.
            if (pred(got) || driver.State(0).closed) break;
        }
        return got;
    }
    static bool HasList(const std::vector<SLoginMsg>& m) {
        for (const auto& x : m)
            if (x.kind == SLoginMsg::kRoleList) return true;
        return false;
    }
    static bool HasResult(const std::vector<SLoginMsg>& m) {
        for (const auto& x : m)
            if (x.kind == SLoginMsg::kResult) return true;
        return false;
    }
    // The pointer leads into the given vector, so keep the result of Send in a variable while
    // using it. Null when there is no list, which Names turns into an empty result.
    static const SLoginMsg* List(const std::vector<SLoginMsg>& m) {
        for (const auto& x : m)
            if (x.kind == SLoginMsg::kRoleList) return &x;
        return nullptr;
    }
    static std::vector<std::string> Names(const SLoginMsg* list) {
        std::vector<std::string> n;
        if (list)
            for (const auto& r : list->roles) n.push_back(r.name);
        return n;
    }

    // Declared before driver because members are built in this order and driver is constructed
    // from it.
    STestClient client;
    SLoginDriver driver;
};

}  // namespace orvtest
