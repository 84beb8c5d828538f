// The server binary on a private database instance with its gate on a free loopback port, for the login
// benchmarks; every wait is bounded.
#pragma once
#include <string>

#include "tests/server/server_process.h"
#include "tests/support/db_support.h"

namespace orvbench {

struct Server {
    orvtest::PrivateDb db;
    orvtest::TempDir dir;
    orvtest::ServerProcess proc;
    unsigned port = 0;

    // Starts the database and the server; false when either is not ready in time.
    bool Start(int maxCon, int maxQueue) {
        if (!db.Start()) return false;
        const orvtest::DbConfig& c = db.config();
        port = orvtest::FreeLoopbackPort();
        std::string ini = "[Basesetting]\nSvrType=0\nSvrId=1\nWorldNum=1\nNoEnter=0\n[Net]\nMaxCon=" +
                          std::to_string(maxCon) + "\nPort=" + std::to_string(port) +
                          "\nThreadNum=2\nSendBuff=65536\nRecvBuff=65536\nMaxQueue=" + std::to_string(maxQueue) +
                          "\n[Db]\nHostName=127.0.0.1\nUser=" + c.user + "\nPwd=" + c.password + "\nDBName=" + c.dataDb +
                          "\nPort=" + std::to_string(c.port) + "\n[LogDb]\nHostName=127.0.0.1\nUser=" + c.user +
                          "\nPwd=" + c.password + "\nDBName=" + c.logDb + "\nPort=" + std::to_string(c.port) +
                          "\n[Payment]\nOn=0\nGateId=1\nGameId=1\nJoinOver=60\nLocalAccounts=1\n[Cross]\nWarSvrId=0\n";
        return orvtest::WriteFile(dir.file("svrstartup.ini"), orvtest::CrLf(ini)) &&
               orvtest::WriteFile(dir.file("paklist.txt"), orvtest::PakList()) &&
               orvtest::WriteFile(dir.file("version.ini"),
                                  orvtest::CrLf("[Version]\nMajorVersion=1\nMinorVersion=0\n")) &&
               orvtest::WriteSettings(dir) && orvtest::WriteScripts(dir) && proc.Start(dir.path(), {}) &&
               orvtest::WaitUntil([&] { return proc.Stdout().find("Server Start ready ...") != std::string::npos; },
                                  60000);
    }
    ~Server() {
        proc.Write("q\n");
        proc.WaitExit(30000);
    }
};

}  // namespace orvbench
