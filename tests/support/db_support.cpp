#include "tests/support/db_support.h"

#include <cstdlib>
#include <fstream>

namespace orvtest {

bool ReadDbConfig(const std::string& folder, DbConfig& config) {
    std::ifstream in(folder + "/dbctl.conf");
    if (!in) return false;
    DbConfig c;
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "host") c.host = value;
        else if (key == "port") c.port = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "socket") c.socket = value;
        else if (key == "user") c.user = value;
        else if (key == "password") c.password = value;
        else if (key == "data_db") c.dataDb = value;
        else if (key == "log_db") c.logDb = value;
    }
    if (c.host.empty() || c.port == 0 || c.user.empty() || c.dataDb.empty()) return false;
    config = c;
    return true;
}

bool SharedDb(DbConfig& config, std::string* why) {
    if (ReadDbConfig(ORV_DB_INSTANCE, config)) return true;
    if (why) *why = "no database instance in " ORV_DB_INSTANCE " (run the DB tests through ctest, which starts it)";
    return false;
}

namespace {

bool RunDbctl(const std::string& args) {
    std::string cmd = std::string("'") + ORV_DBCTL + "' " + args + " >/dev/null";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace

PrivateDb::~PrivateDb() {
    if (started_) Stop();
}

// The port is pinned and taken below the outgoing range: left to dbctl, a restart could find its old port held
// by a client socket of a parallel test (or its time-wait) and move to another, which the test's connections
// would never find.
bool PrivateDb::Start() {
    if (dir_.path().empty()) return false;
    std::string folder = dir_.file("db");
    for (int attempt = 0; attempt < 5; ++attempt) {
        const unsigned port = config_.port ? config_.port : FreeLoopbackPort();
        if (port == 0) return false;
        if (RunDbctl("start '" + folder + "' --port " + std::to_string(port) + " --extra-data '" ORV_TEST_SQL "'")) {
            started_ = true;
            return ReadDbConfig(folder, config_);
        }
        if (config_.port) return false;  // a restart keeps its port or fails
    }
    return false;
}

bool PrivateDb::Stop() {
    if (dir_.path().empty()) return false;
    bool ok = RunDbctl("stop '" + dir_.file("db") + "'");
    if (ok) started_ = false;
    return ok;
}

}  // namespace orvtest
