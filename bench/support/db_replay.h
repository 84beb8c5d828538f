// Replaying a world's procedure calls as the natural ceiling of a database-bound benchmark: an administrator
// connection to a private instance (to switch its general log on and off), the calls of one connection read
// back from that log, and each call run on a plain client-library connection with every answer read whole.
#pragma once
#include <mysql.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/db_support.h"

namespace orvbench {

// The instance's administrator over its socket (the account running the benchmark); null with a log line.
inline MYSQL* DbAdmin(const orvtest::DbConfig& db) {
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "binary");
    const passwd* pw = getpwuid(geteuid());
    if (!pw || !mysql_real_connect(m, "localhost", pw->pw_name, nullptr, nullptr, 0, db.socket.c_str(), 0)) {
        std::fprintf(stderr, "admin connection: %s\n", mysql_error(m));
        mysql_close(m);
        return nullptr;
    }
    return m;
}

inline bool DbExec(MYSQL* m, const std::string& q) {
    if (mysql_real_query(m, q.data(), q.size()) != 0) return false;
    // Every result of a multi-statement call, read whole.
    do {
        if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
    } while (mysql_next_result(m) == 0);
    return true;
}

// The general log goes to this file (path beside the instance's socket) from now on; false with a log line.
// A file, not the log table: the table stores the text in the server's own character set, which writes a blob
// argument's bytes as "\xFF" text and cuts the call short, while the file keeps the bytes as they were sent.
inline bool DbLogTo(MYSQL* admin, const std::string& file) {
    if (DbExec(admin, "SET GLOBAL general_log_file = '" + file + "'") && DbExec(admin, "SET GLOBAL log_output = 'FILE'") &&
        DbExec(admin, "SET GLOBAL general_log = 1"))
        return true;
    std::fprintf(stderr, "general log: %s\n", mysql_error(admin));
    return false;
}

// The queries of one connection from a general log file, the first connection whose query began with `first`.
// A line is "[time]\t[\t]<id> Query\t<text>"; an escaped call holds no line break, so one line is one call.
inline std::vector<std::string> LoggedCalls(const std::string& path, std::string_view first) {
    std::vector<std::string> calls;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return calls;
    std::string all;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) all.append(buf, n);
    std::fclose(f);
    static const std::string kQuery = " Query\t";
    std::string thread;
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string_view line(all.data() + at, end - at);
        at = end + 1;
        size_t q = line.find(kQuery);
        if (q == std::string_view::npos) continue;
        size_t idStart = line.find_last_of("\t ", q - 1);
        std::string id(line.substr(idStart == std::string_view::npos ? 0 : idStart + 1, q - idStart - 1));
        std::string_view text = line.substr(q + kQuery.size());
        if (thread.empty() && text.substr(0, first.size()) == first) thread = id;
        if (!thread.empty() && thread == id) calls.emplace_back(text);
    }
    return calls;
}

// A plain connection to the data database in the world's character set, so each replayed call's bytes mean
// what they meant there; null with a log line.
inline MYSQL* DbRawClient(const orvtest::DbConfig& c) {
    MYSQL* raw = mysql_init(nullptr);
    mysql_options(raw, MYSQL_SET_CHARSET_NAME, "binary");
    if (!mysql_real_connect(raw, c.host.c_str(), c.user.c_str(), c.password.c_str(), c.dataDb.c_str(), c.port, nullptr,
                            CLIENT_MULTI_STATEMENTS)) {
        std::fprintf(stderr, "raw connection: %s\n", mysql_error(raw));
        mysql_close(raw);
        return nullptr;
    }
    return raw;
}

}  // namespace orvbench
