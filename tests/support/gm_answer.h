// Runs sql/tools/gm_answer.sql, the GM tool's answer to a role's oldest open question, on an instance's data
// database, as an operator would. For test programs that link the MariaDB client.
#pragma once
#include <mysql.h>

#include <sstream>
#include <string>

#include "tests/support/db_support.h"
#include "tests/support/test_support.h"

namespace orvtest {

inline bool GmAnswer(const DbConfig& db, const std::string& role, const std::string& answer, std::string* why = nullptr) {
    std::string script, line;
    std::istringstream in(ReadFile(ORV_SOURCE_DIR "/sql/tools/gm_answer.sql"));
    while (std::getline(in, line))
        if (line.compare(0, 2, "--") != 0) script += line + "\n";
    MYSQL* m = mysql_init(nullptr);
    bool ok = mysql_real_connect(m, db.host.c_str(), db.user.c_str(), db.password.c_str(), db.dataDb.c_str(), db.port,
                                 db.socket.empty() ? nullptr : db.socket.c_str(), 0) != nullptr;
    auto quoted = [&](const std::string& s) {
        std::string out(s.size() * 2 + 1, '\0');
        out.resize(mysql_real_escape_string(m, &out[0], s.data(), static_cast<unsigned long>(s.size())));
        return "'" + out + "'";
    };
    ok = ok && mysql_query(m, ("SET @role = " + quoted(role) + ", @answer = " + quoted(answer)).c_str()) == 0 &&
         mysql_query(m, script.c_str()) == 0 && mysql_affected_rows(m) == 1;
    if (!ok && why) *why = std::string("the answer was not written: ") + mysql_error(m);
    mysql_close(m);
    return ok;
}

}  // namespace orvtest
