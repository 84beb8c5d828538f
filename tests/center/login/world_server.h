// The game server binary on the shared test database with two worlds and the new-role settings a created role
// starts from: the server the bot and relog tests drive through the test client.
#pragma once
#include "tests/center/login/gate_fixture.h"

namespace orvtest {

// The gate server with the new-role settings a created role starts from.
class BotServer : public GateServer {
public:
    using GateServer::GateServer;
    bool Start(std::string* why) {
        if (!SharedDb(db, why)) return false;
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
            !WriteSettings(dir) || !WriteScripts(dir) ||
            !WriteFile(dir.file("settings/player/playercfg.ini"),
                       CrLf("[PlayerCommonVar]\nplayersave_max_interval=300\nplayer_newrole_mapid_0=10\n"
                            "player_newrole_map_revive_0=11\nplayer_newrole_mapid_1=12\n"
                            "player_newrole_map_revive_1=13\n")) ||
            !proc.Start(dir.path(), {})) {
            if (why) *why = "cannot prepare the run folder";
            return false;
        }
        started = true;
        if (WaitUntil([&] { return proc.Stdout().find("Server Start ready ...") != std::string::npos; }, 60000))
            return true;
        if (why) *why = proc.Log() + proc.RunningLog();
        return false;
    }
};

}  // namespace orvtest
