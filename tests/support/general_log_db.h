// A test suite on a private database instance whose general log keeps every query text (the log is a
// server-wide switch, so it needs an instance of its own), and the reading of that log.
#pragma once

#include <gtest/gtest.h>
#include <mysql.h>
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/db_support.h"

namespace orvtest {

class GeneralLogDb : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db_ = new PrivateDb;
        if (!db_->Start()) return;
        MYSQL* m = Admin();
        if (!m) return;
        started_ = mysql_query(m, "SET GLOBAL log_output = 'TABLE'") == 0 &&
                   mysql_query(m, "SET GLOBAL general_log = 1") == 0;
        mysql_close(m);
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(started_) << "private instance with the general log did not start"; }

    // The administrator over the instance's private socket; with a charset, the connection's.
    static MYSQL* Admin(const char* charset = nullptr) {
        MYSQL* m = mysql_init(nullptr);
        if (charset) mysql_options(m, MYSQL_SET_CHARSET_NAME, charset);
        const passwd* pw = getpwuid(geteuid());
        if (!pw ||
            !mysql_real_connect(m, "localhost", pw->pw_name, nullptr, nullptr, 0, db_->config().socket.c_str(), 0)) {
            ADD_FAILURE() << "admin connection: " << mysql_error(m);
            mysql_close(m);
            return nullptr;
        }
        return m;
    }
    // Every query text logged so far that starts with prefix, in log order, byte for byte.
    static std::vector<std::string> LoggedNow(const std::string& prefix) {
        std::vector<std::string> texts;
        MYSQL* m = Admin("binary");
        if (!m) return texts;
        const char* q = "SELECT CONVERT(argument USING binary) FROM mysql.general_log "
                        "WHERE command_type = 'Query' ORDER BY event_time";
        if (mysql_query(m, q) == 0) {
            if (MYSQL_RES* res = mysql_store_result(m)) {
                while (MYSQL_ROW row = mysql_fetch_row(res)) {
                    unsigned long* len = mysql_fetch_lengths(res);
                    std::string t(row[0], len[0]);
                    if (t.compare(0, prefix.size(), prefix) == 0) texts.push_back(t);
                }
                mysql_free_result(res);
            }
        }
        mysql_close(m);
        return texts;
    }

    static inline PrivateDb* db_ = nullptr;
    static inline bool started_ = false;
};

}  // namespace orvtest
