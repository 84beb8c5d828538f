/*
 * Turns one MySQL client handle into a runner of multi-statement calls that fill a result table.
 * Connect makes the handle through Prepare, then sets up a second, unconnected handle for Escape.
 * ExeSQL sends the text, gives the first result to FetchData and the later ones to FetchRetCode,
 * which takes the return code from the last. The client library refuses a new query while results
 * of the previous one are unread, so the early exits that leave some behind run ClearResult first.
 */
#include "db/db_mysql.h"

#include <mysql.h>
#include <errmsg.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "db/db_datatable.h"

namespace {

constexpr unsigned int kConnectTimeoutSeconds = 20;
// A return code is read from at most this many characters, like every number of a result.
constexpr unsigned long kRetCodeTextMax = 63;

std::once_flag g_libraryOnce;

// The return code from one result of SELECT @result: one column, a first row, a value of at most 63 bytes;
// anything else gives 0.
i32 ReadRetCode(MYSQL_RES* res) {
    if (mysql_num_fields(res) != 1) return 0;
    MYSQL_ROW row = mysql_fetch_row(res);
    if (!row || !row[0]) return 0;
    unsigned long* lengths = mysql_fetch_lengths(res);
    if (!lengths || lengths[0] > kRetCodeTextMax) return 0;
    char text[kRetCodeTextMax + 1];
    // The copy gives strtol a zero-terminated text; a 63-byte value leaves exactly the last place
    // for the zero. Parsing stops at the first character that does not belong to a number: "12ab"
    // gives 12, "ab" gives 0.
    std::memcpy(text, row[0], lengths[0]);
    text[lengths[0]] = 0;
    return static_cast<i32>(std::strtol(text, nullptr, 10));
}

}  // namespace

void SMySQLLibraryInit() {
    // mysql_init would otherwise initialise the library itself, which must not happen on several
    // threads at once. Threads arriving during the first call wait until it has finished.
    std::call_once(g_libraryOnce, [] { mysql_library_init(0, nullptr, nullptr); });
}

SMySQLConnection::~SMySQLConnection() { Close(); }

i32 SMySQLConnection::Prepare() {
    // A handle made by SetSSL is kept, so its TLS settings are still there when Connect comes
    // through here.
    if (m_handle) return 1;
    SMySQLLibraryInit();
    m_handle = mysql_init(nullptr);
    if (!m_handle) return 0;
    my_bool reconnect = 1;
    unsigned int timeout = kConnectTimeoutSeconds;
    mysql_options(m_handle, MYSQL_OPT_RECONNECT, &reconnect);
    mysql_options(m_handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(m_handle, MYSQL_SET_CHARSET_NAME, "binary");
    return 1;
}

i32 SMySQLConnection::SetSSL(const char* key, const char* cert, const char* ca, const char* caPath,
                             const char* cipher) {
    if (!Prepare()) return 0;
    mysql_ssl_set(m_handle, key, cert, ca, caPath, cipher);
    return 1;
}

i32 SMySQLConnection::Connect(const char* host, const char* user, const char* password, u32 compress,
                              const char* database, u32 port) {
    if (m_connected || !Prepare()) return 0;
    // A call holds two statements, the CALL and the SELECT of its return code; without this flag
    // the server rejects the text.
    unsigned long flags = CLIENT_MULTI_STATEMENTS;
    if (compress) flags |= CLIENT_COMPRESS;
    if (!mysql_real_connect(m_handle, host, user, password, database, port, nullptr, flags)) return 0;
    // Escaping needs only the character set and whether the server treats backslashes as text; keep them in
    // a handle of our own so the core never reads state the worker's queries update.
    if (!m_escape) m_escape = mysql_init(nullptr);
    if (!m_escape) {
        mysql_close(m_handle);
        m_handle = nullptr;
        return 0;
    }
    m_escape->charset = m_handle->charset;
    // Only the backslash flag is copied; the other status bits describe the live connection's
    // transactions and results, which mean nothing to escaping.
    m_escape->server_status = m_handle->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES;
    m_connected = 1;
    return 1;
}

void SMySQLConnection::Close() {
    if (m_handle) mysql_close(m_handle);
    if (m_escape) mysql_close(m_escape);
    m_handle = m_escape = nullptr;
    m_connected = 0;
}

u32 SMySQLConnection::GetErrno() const { return m_handle ? mysql_errno(m_handle) : 0; }

const char* SMySQLConnection::GetError() const { return m_handle ? mysql_error(m_handle) : ""; }

std::string SHideCredentials(const char* message, const char* user, const char* password) {
    std::string out = message ? message : "";
    // The password goes first because it may contain the user name: with user "ann" and password
    // "ann1", the other order would leave "***1" in the text.
    for (const char* secret : {password, user}) {
        // An empty text is found at every position, so the loop below would insert asterisks
        // without end.
        if (!secret || !*secret) continue;
        size_t n = std::strlen(secret);
        // The search resumes behind the three asterisks just written, so a password of "*" cannot
        // match its own replacement forever.
        for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 3))
            out.replace(at, n, "***");
    }
    return out;
}

// A failed ping leaves m_connected set, so the worker's next ping can still bring the connection
// back.
i32 SMySQLConnection::Ping() { return m_connected && mysql_ping(m_handle) == 0 ? 1 : 0; }

u32 SMySQLConnection::Escape(char* to, const char* from, u32 length) const {
    if (!m_escape || !to) return 0;
    return static_cast<u32>(mysql_real_escape_string(m_escape, to, from, length));
}

i32 SMySQLConnection::GetDatabaseCharset(std::string& name) {
    static const char kQuery[] = "SELECT @@character_set_database";
    if (!m_connected || mysql_real_query(m_handle, kQuery, sizeof kQuery - 1) != 0) return 0;
    MYSQL_RES* res = mysql_store_result(m_handle);
    if (!res) return 0;
    MYSQL_ROW row = mysql_num_fields(res) == 1 ? mysql_fetch_row(res) : nullptr;
    const bool ok = row && row[0];
    // Copied before the result is freed, because the row points into it; on failure `name` keeps
    // its old value.
    if (ok) name = row[0];
    mysql_free_result(res);
    return ok ? 1 : 0;
}

u32 SMySQLConnection::HexString(const char* from, char* to, u32 length) const {
    if (!to || !from) return 0;
    return static_cast<u32>(mysql_hex_string(to, from, length));
}

i32 SMySQLConnection::ExeSQL(const char* text, u32 length, SDataTable& table) {
    if (!m_connected) {
        table.SetExeCode(CR_SERVER_GONE_ERROR);
        return 0;
    }
    table.SetExeCode(0);
    if (mysql_real_query(m_handle, text, length) != 0) {
        table.SetExeCode(static_cast<i32>(mysql_errno(m_handle)));
        return 0;
    }
    if (!mysql_more_results(m_handle)) {
        ClearResult();
        table.SetExeCode(kDBExeNoResult);
        return 0;
    }
    i32 fetched = FetchData(table);
    if (fetched < 0) {
        // The error number is read before ClearResult, whose own library calls can overwrite it.
        u32 err = mysql_errno(m_handle);
        ClearResult();
        table.ClearRows();
        table.SetExeCode(err ? static_cast<i32>(err) : kDBExeTooLarge);
        return 0;
    }
    if (fetched == 0) {
        ClearResult();
        table.ClearRows();
        table.SetExeCode(kDBExeTooLarge);
        return 0;
    }
    return FetchRetCode(table);
}

i32 SMySQLConnection::FetchData(SDataTable& table) {
    MYSQL_RES* res = mysql_store_result(m_handle);
    if (!res) {
        // No row set is a valid answer; a failed read of one is not.
        return mysql_field_count(m_handle) == 0 ? 1 : -1;
    }
    my_ulonglong rows64 = mysql_num_rows(res);
    u32 rows = static_cast<u32>(rows64);
    u32 cols = mysql_num_fields(res);
    if (rows64 > 0xFFFFFFFFull || !table.SetRowColCount(rows, cols)) {
        mysql_free_result(res);
        // An empty row set that the table refuses is still a valid answer: 1 lets ExeSQL go on to
        // the return code.
        return rows == 0 || cols == 0 ? 1 : 0;
    }
    for (u32 r = 0; r < rows; ++r) {
        MYSQL_ROW row = mysql_fetch_row(res);
        unsigned long* lengths = mysql_fetch_lengths(res);
        if (!row || !lengths) {
            mysql_free_result(res);
            return -1;
        }
        for (u32 c = 0; c < cols; ++c) {
            if (lengths[c] > 0xFFFFFFFFul ||
                !table.AppendData(r, c, row[c], row[c] ? static_cast<u32>(lengths[c]) : 0)) {
                mysql_free_result(res);
                return 0;
            }
        }
    }
    mysql_free_result(res);
    return 1;
}

i32 SMySQLConnection::FetchRetCode(SDataTable& table) {
    i32 code = 0;
    for (;;) {
        int status = mysql_next_result(m_handle);
        if (status > 0) {
            // A statement after the first result failed (an error raised after a row set): report it.
            table.ClearRows();
            table.SetRetCode(0);
            table.SetExeCode(static_cast<i32>(mysql_errno(m_handle)));
            return 0;
        }
        if (status != 0) break;
        MYSQL_RES* res = mysql_use_result(m_handle);
        // Each result overwrites the code, so the last one wins. When a procedure selects one row
        // set and sets @result to 7, FetchData has taken the rows, the CALL's own status has no
        // row set and gives 0, and SELECT @result gives 7.
        code = res ? ReadRetCode(res) : 0;
        if (res) mysql_free_result(res);
    }
    table.SetRetCode(code);
    return 1;
}

void SMySQLConnection::ClearResult() {
    for (;;) {
        MYSQL_RES* res = mysql_use_result(m_handle);
        // Freeing an unbuffered result also reads off its remaining rows, without which
        // mysql_next_result could not move on.
        if (res) mysql_free_result(res);
        if (mysql_next_result(m_handle) != 0) break;
    }
}
