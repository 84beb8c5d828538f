// A game server binary on the shared test database with its gate on a free loopback port, and the helpers the
// login tests share: seeding role rows and waiting on a login.
#pragma once
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <sstream>
#include <string>

#include "db/db_service.h"
#include "platform/thread.h"
#include "tests/server/server_process.h"
#include "tests/support/db_support.h"
#include "tools/testclient/login_client.h"

namespace orvtest {

struct GateSettings {
    int maxCon = 16;
    int maxQueue = 8;
    int noEnter = 0;
    int localAccounts = 1;
    int gateId = 7;
    int gameId = 3;
    std::string joinKey;
    int joinOver = 60;
};

class GateServer {
public:
    // A server that died must fail the test, not end it by a write to its closed input.
    explicit GateServer(const GateSettings& s = GateSettings()) : settings(s) { signal(SIGPIPE, SIG_IGN); }
    ~GateServer() { Stop(); }

    // Writes the run folder and starts the server; false (with the logs in why) when it is not ready in 60 s.
    bool Start(std::string* why) {
        if (!SharedDb(db, why)) return false;
        port = FreeLoopbackPort();
        std::ostringstream ini;
        ini << "[Basesetting]\nSvrType=0\nSvrId=1\nWorldNum=1\nNoEnter=" << settings.noEnter << "\n"
            << "[Net]\nMaxCon=" << settings.maxCon << "\nPort=" << port
            << "\nThreadNum=1\nSendBuff=65536\nRecvBuff=65536\nMaxQueue=" << settings.maxQueue << "\n"
            << "[Db]\nHostName=127.0.0.1\nUser=" << db.user << "\nPwd=" << db.password << "\nDBName=" << db.dataDb
            << "\nPort=" << db.port << "\n"
            << "[LogDb]\nHostName=127.0.0.1\nUser=" << db.user << "\nPwd=" << db.password << "\nDBName=" << db.logDb
            << "\nPort=" << db.port << "\n"
            << "[Payment]\nOn=0\nGateId=" << settings.gateId << "\nGameId=" << settings.gameId
            << "\nJoinKey=" << settings.joinKey << "\nJoinOver=" << settings.joinOver
            << "\nLocalAccounts=" << settings.localAccounts << "\n[Cross]\nWarSvrId=0\n";
        if (!WriteFile(dir.file("svrstartup.ini"), CrLf(ini.str())) || !WriteFile(dir.file("paklist.txt"), PakList()) ||
            !WriteFile(dir.file("version.ini"), CrLf("[Version]\nMajorVersion=1\nMinorVersion=0\n")) ||
            !WriteSettings(dir) || !WriteScripts(dir) || !proc.Start(dir.path(), {})) {
            if (why) *why = "cannot prepare the run folder";
            return false;
        }
        started = true;
        if (proc.WaitReady())
            return true;
        if (why) *why = proc.Log() + proc.RunningLog();
        return false;
    }

    void Stop() {
        if (!started) return;
        started = false;
        proc.Write("q\n");
        proc.WaitExit(30000);
    }

    std::string RunningLog() const { return proc.RunningLog(); }

    GateSettings settings;
    DbConfig db;
    TempDir dir;
    ServerProcess proc;
    unsigned port = 0;
    bool started = false;
};

// One role row for seeding.
struct SeedRole {
    std::string name;
    unsigned roleId = 0;
    int cls = 0, level = 1, map = 0, reviveMap = 0, deleted = 0, hold = 0, locked = 0;
    std::string figure;  // up to 30 bytes
    unsigned created = 0;
};

// Inserts role rows through the test procedure orvtest_add_role; false when one was not stored.
inline bool SeedRoles(const DbConfig& db, const std::string& account, unsigned gameId,
                      const std::vector<SeedRole>& roles) {
    IDBService* svc = SCreateDBService(0);
    if (!svc || !svc->Start()) return false;
    bool ok = true;
    IProcedure* p = svc->AllocateProcedure(db.host.c_str(), db.user.c_str(), db.password.c_str(), db.dataDb.c_str(),
                                           db.port, 512000, 20, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (const SeedRole& r : roles) {
        if (!p) {
            ok = false;
            break;
        }
        IProcArgs* a = p->GetArgsInterface();
        a->Begin("orvtest_add_role");
        a->Push(account.c_str());
        a->Push(gameId);
        a->Push(r.roleId);
        a->Push(r.name.c_str());
        a->Push(r.cls);
        a->Push(r.level);
        a->Push(r.map);
        a->Push(r.reviveMap);
        a->Push(r.deleted);
        a->Push(r.hold);
        a->Push(r.locked);
        if (r.figure.empty())
            a->Push(SNull{});
        else
            a->Push(SBinary{r.figure.data(), static_cast<u32>(r.figure.size())});
        a->Push(r.created);
        a->End(nullptr, 0);
        if (!p->CallProcedure()) {
            ok = false;
            break;
        }
        IProcResult* res = nullptr;
        for (int i = 0; i < 10000 && !(res = p->GetResult()); ++i) SThreadSleep(1);
        if (!res || res->GetExeCode() != 0 || res->GetRetCode() != 1) ok = false;
    }
    svc->Close();
    svc->Release();
    return ok;
}

// A name no other test (nor an earlier run on the same instance) uses.
inline std::string UniqueName(const std::string& stem) {
    static unsigned n = 0;
    std::ostringstream s;
    s << stem << getpid() % 100000 << "_" << ++n;
    return s.str();
}

inline SLoginSpec Plain(const std::string& account, const std::string& password = "pw") {
    SLoginSpec s;
    s.account = account;
    s.password = password;
    return s;
}

inline std::vector<u8> Bytes(std::initializer_list<int> v) {
    std::vector<u8> b;
    for (int x : v) b.push_back(static_cast<u8>(x));
    return b;
}

}  // namespace orvtest
