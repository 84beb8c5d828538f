// The database instances of the tests. DB tests (*_dbtest) run inside the fixture that starts one shared
// instance per test run; a test that must stop or restart a server starts a private one of its own.
#pragma once
#include <string>

#include "tests/support/test_support.h"

namespace orvtest {

// How to reach an instance, as tools/dbctl wrote it into the instance folder.
struct DbConfig {
    std::string host;
    unsigned port = 0;
    std::string socket;
    std::string user;
    std::string password;
    std::string dataDb;
    std::string logDb;
};

// Reads folder/dbctl.conf; false when it is missing or incomplete.
bool ReadDbConfig(const std::string& folder, DbConfig& config);

// The shared instance of this test run; false (and a gtest failure message in `why`) when the fixture did not
// start it.
bool SharedDb(DbConfig& config, std::string* why = nullptr);

// What the mariadb client prints for a query on the instance's data database, tab-separated rows without
// column names, its errors included.
inline std::string SqlText(const DbConfig& c, const std::string& query) {
    return RunCommand("mariadb --no-defaults -N -B --protocol=tcp -h 127.0.0.1 -P " + std::to_string(c.port) +
                      " -u '" + c.user + "' -p'" + c.password + "' '" + c.dataDb + "' -e \"" + query + "\" 2>&1")
        .out;
}

// A private instance in a temporary folder, with the same schema and test procedures as the shared one.
// Stopped and removed when the object dies.
class PrivateDb {
public:
    PrivateDb() = default;
    ~PrivateDb();
    PrivateDb(const PrivateDb&) = delete;
    PrivateDb& operator=(const PrivateDb&) = delete;

    // Initialises on the first call and starts the server; a restart keeps the port. false on failure.
    bool Start();
    // Stops the server; false when dbctl failed.
    bool Stop();
    const DbConfig& config() const { return config_; }

private:
    TempDir dir_;
    DbConfig config_;
    bool started_ = false;
};

}  // namespace orvtest
