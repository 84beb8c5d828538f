// Statements on a sample run's data database from a test beside the running server: several statements in
// one text, each one's result read, so that a failing one later in the text is seen.
#pragma once
#include <mysql.h>

#include <string>

#include "tests/support/db_support.h"

namespace orvtest {

inline bool SampleSql(const DbConfig& db, const std::string& text, std::string* value = nullptr) {
    MYSQL* m = mysql_init(nullptr);
    bool ok = mysql_real_connect(m, "127.0.0.1", db.user.c_str(), db.password.c_str(), db.dataDb.c_str(), db.port,
                                 nullptr, CLIENT_MULTI_STATEMENTS) &&
              mysql_query(m, text.c_str()) == 0;
    for (bool first = true; ok; first = false) {
        if (MYSQL_RES* r = mysql_store_result(m)) {
            MYSQL_ROW row = mysql_fetch_row(r);
            if (first && value && row && row[0]) *value = row[0];
            mysql_free_result(r);
        }
        const int next = mysql_next_result(m);
        if (next > 0) ok = false;
        if (next != 0) break;
    }
    mysql_close(m);
    return ok;
}

// The first column of the first row of the first statement's result, "" when none.
inline std::string SampleValue(const DbConfig& db, const std::string& text) {
    std::string v;
    SampleSql(db, text, &v);
    return v;
}

}  // namespace orvtest
