// One MySQL client connection, as the database worker uses it: connect with reconnection on, run one
// multi-statement call ("CALL ...;SELECT @result") and turn its answer into a result table.
//
// Threads: Connect runs on the thread that opens the procedure; afterwards only the worker thread touches the
// client handle. Escape reads a private copy of what escaping needs, taken once per Connect, so the owning core
// may escape arguments while the worker queries.
#pragma once
#include <string>
#include "platform/base.h"

struct st_mysql;
class SDataTable;

// Calls mysql_library_init once for the process; safe from any thread. Every user of the client library in this
// process (the service, benchmarks) calls it before its first mysql_init.
void SMySQLLibraryInit();

class SMySQLConnection {
public:
    SMySQLConnection() = default;
    ~SMySQLConnection();
    SMySQLConnection(const SMySQLConnection&) = delete;
    SMySQLConnection& operator=(const SMySQLConnection&) = delete;

    // Hands the TLS files and cipher list to the client library; call before Connect. 0 when the handle cannot
    // be made.
    i32 SetSSL(const char* key, const char* cert, const char* ca, const char* caPath, const char* cipher);
    // Connects over TCP (host "localhost" would mean the library's default socket: pass 127.0.0.1) with
    // reconnection on, a 20 s connect time-out, character set "binary" and multi-statement calls. 1 on success;
    // 0 when already connected or on failure (GetErrno then tells why; 0 when MySQL was not reached).
    i32 Connect(const char* host, const char* user, const char* password, u32 compress, const char* database,
                u32 port);
    // Runs one query and fills `table` (whose context is already set): execution code 0 with rows, columns and
    // the return code, or a MySQL error number, 666 (nothing after the first result) or 667 (the rows do not
    // fit). On every failure the rows are dropped and the context kept. 1 when the call ran. Worker thread.
    i32 ExeSQL(const char* text, u32 length, SDataTable& table);
    // Pings the server (which reconnects a lost connection); 1 when it answers. Worker thread.
    i32 Ping();
    // The default character set of the connection's database (@@character_set_database) into `name`; 1 when it
    // was read. Thread of the connection's user, outside any call.
    i32 GetDatabaseCharset(std::string& name);
    // Escapes `length` bytes into `to` (room for 2 * length + 1) for a quoted SQL text with the escaping rules of
    // this connection; → the length written, without the terminating zero. Owning core's thread; 0 before
    // Connect.
    u32 Escape(char* to, const char* from, u32 length) const;
    // The client library's mysql_hex_string of `length` bytes at `from`: 2 * length hex digits and a zero into
    // `to`; → their count (0 for a null `to` or `from`). Any thread; needs no connection.
    u32 HexString(const char* from, char* to, u32 length) const;
    // Closes the client handle.
    void Close();

    u32 IsConnected() const { return m_connected; }
    // The handle's last MySQL error number; 0 without a handle.
    u32 GetErrno() const;
    // The client library's message for that error ("" without a handle); valid until the next call on the
    // connection.
    const char* GetError() const;

private:
    // Makes the handle and sets the three connect options; 0 when the library cannot make one.
    i32 Prepare();
    // 1 when the first result fitted; 0 when it did not (rows dropped); -1 on a library error.
    i32 FetchData(SDataTable& table);
    // Reads the remaining results; the last is SELECT @result. 0 when a later statement failed (its error number
    // is then the execution code).
    i32 FetchRetCode(SDataTable& table);
    void ClearResult();

    st_mysql* m_handle = nullptr;
    // Not connected: holds the character set and escaping mode of m_handle as of the last Connect.
    st_mysql* m_escape = nullptr;
    u32 m_connected = 0;
};

// A client library message made fit for a log: each appearance of the account's user name or password is
// replaced by "***" (an empty one is left alone).
std::string SHideCredentials(const char* message, const char* user, const char* password);
