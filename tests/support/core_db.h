// Connects a server core to a test database instance: its data and log pair, as a start-up file names them.
#pragma once
#include <string>

#include "core/server_core.h"
#include "core/svr_startup_cfg.h"
#include "tests/support/db_support.h"

namespace orvtest {

// Opens core's own connections on the instance; 1 on success. On the core's runner (or its stand-in).
inline i32 OpenCoreDb(SServerCore& core, const DbConfig& db) {
    std::string port = std::to_string(db.port);
    auto section = [&](const char* name, const std::string& dbName) {
        return std::string("[") + name + "]\r\nHostName=" + db.host + "\r\nUser=" + db.user +
               "\r\nPwd=" + db.password + "\r\nDBName=" + dbName + "\r\nPort=" + port + "\r\n";
    };
    std::string text = section("Db", db.dataDb) + section("LogDb", db.logDb);
    SIniConfigHelper* cfg = static_cast<SIniConfigHelper*>(SServerStartupCfgCreator::Instance().Create());
    i32 ok = cfg->ReloadMem(text.c_str(), nullptr) == 1 ? core.InitDBProcs(cfg, 0) : 0;
    cfg->Release();
    return ok;
}

}  // namespace orvtest
