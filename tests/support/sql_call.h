// Plain calls on the shared test database for tests of the stored procedures: statements, the first result
// set of a CALL (every column as bytes, NULL as "") and its @result.
#pragma once
#include <gtest/gtest.h>
#include <mysql.h>

#include <string>
#include <vector>

#include "tests/support/db_support.h"

namespace orvtest {

using SqlRows = std::vector<std::vector<std::string>>;

class SqlCaller {
public:
    explicit SqlCaller(const DbConfig& db) : db_(db) {}

    bool Exec(const std::string& sql) {
        MYSQL* m = Connect();
        if (!m) return false;
        const bool ok = mysql_query(m, sql.c_str()) == 0;
        if (!ok) ADD_FAILURE() << mysql_error(m) << " in " << sql;
        mysql_close(m);
        return ok;
    }
    // Runs `call` and returns its @result ("?" when the call failed); rows gets its first result set.
    std::string Call(const std::string& call, SqlRows* rows = nullptr) {
        MYSQL* m = Connect();
        if (!m) return "?";
        std::string result = "?";
        if (mysql_query(m, call.c_str()) != 0) {
            ADD_FAILURE() << mysql_error(m) << " in " << call;
        } else {
            bool first = true;
            do {
                if (MYSQL_RES* r = mysql_store_result(m)) {
                    const unsigned n = mysql_num_fields(r);
                    while (MYSQL_ROW row = mysql_fetch_row(r)) {
                        unsigned long* lens = mysql_fetch_lengths(r);
                        std::vector<std::string> cells;
                        for (unsigned i = 0; i < n; ++i) cells.emplace_back(row[i] ? std::string(row[i], lens[i]) : "");
                        if (first && rows) rows->push_back(cells);
                    }
                    first = false;
                    mysql_free_result(r);
                }
            } while (mysql_next_result(m) == 0);
            if (mysql_query(m, "SELECT @result") == 0)
                if (MYSQL_RES* r = mysql_store_result(m)) {
                    if (MYSQL_ROW row = mysql_fetch_row(r)) result = row[0] ? row[0] : "";
                    mysql_free_result(r);
                }
        }
        mysql_close(m);
        return result;
    }
    // The first column of the first row of a query, "" when none.
    std::string Value(const std::string& sql) {
        SqlRows rows;
        Call(sql, &rows);
        return rows.empty() || rows[0].empty() ? "" : rows[0][0];
    }

private:
    MYSQL* Connect() {
        MYSQL* m = mysql_init(nullptr);
        if (!mysql_real_connect(m, db_.host.c_str(), db_.user.c_str(), db_.password.c_str(), db_.dataDb.c_str(),
                                db_.port, db_.socket.empty() ? nullptr : db_.socket.c_str(), CLIENT_MULTI_RESULTS)) {
            ADD_FAILURE() << mysql_error(m);
            mysql_close(m);
            return nullptr;
        }
        return m;
    }
    DbConfig db_;
};

}  // namespace orvtest
