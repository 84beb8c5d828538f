// The runner logger: every core owns one. CommonLog writes one game-event row into the log database through
// the stored procedure WriteLog; SysDbgLog delivers one system debug line: a world sends it to the center as
// the script call "GM:SendLog", the center hands it to the management bridge when one is connected and
// otherwise writes it into its running log "./svrrunnig.log".
//
// The logger knows nothing of cores: what it needs of its core (which kind of core the calling thread
// carries, the core's log connection, the bridge, the way to the center) comes through an ILogerHost given
// at construction. Each logger is used only on its core's thread, so it takes no lock.
#pragma once
#include <memory>

#include "platform/base.h"
#include "platform/logic_uuid.h"

class IProcedure;
class SLog;

// The caller's own event code, written unchanged as the first column of the row.
typedef i32 SCommonLogEvent;
// The category of a debug line (callers use 0..24); the bridge sees it as event 1100 + category.
typedef i32 SSysDbgLogEvent;

// The running log of the center.
extern const char* const kRunningLogPath;  // "./svrrunnig.log"
// Stored-procedure numbers of the log-database calls (their place in the catalogue).
constexpr i32 kProcIdWriteLog = 230;
constexpr i32 kProcIdWriteLogStat = 231;
// Room of a world's "GM:SendLog" message: header and packed values.
constexpr u32 kDbgLineMsgSize = 10240;

class ILogicLoger {
public:
    // Queues one game-event row; nonzero when queued. Any UUID and the text may be null (sent as NULL).
    // dbIndex does not choose the database: rows always go to the calling core's own log database.
    virtual i32 CommonLog(SCommonLogEvent event, const SLUUID* first, const SLUUID* second, const SLUUID* third,
                          long long number, int value, const char* text, unsigned int extra, int dbIndex) = 0;
    // Delivers one debug line (a null text is an empty one); never fails loudly.
    virtual void SysDbgLog(const char* text, SSysDbgLogEvent category, int level) = 0;

protected:
    ~ILogicLoger() = default;
};

// What a logger needs of its core. Implemented by the server core; every call comes on the logger's thread.
class ILogerHost {
public:
    // The kind of core the calling thread carries: 0 the center, 1 a world, -1 none.
    virtual i32 LogerCurCoreType() = 0;
    // The calling core's own log-database connection; null when it has none (or no core is current).
    virtual IProcedure* LogerLogProcedure() = 0;
    // Counts one call of stored procedure id in the process-wide counters.
    virtual void LogerCountProc(i32 id) = 0;
    // Hands a line to the management bridge; 1 when a bridge is connected and took it, else 0 (nothing sent).
    virtual i32 LogerBridgeSend(i32 category, const char* text, i32 level) = 0;
    // World only: writes the header of a world-to-center script call named name into buf; the header's
    // length, or -1 when it does not fit or the core has no way to the center.
    virtual i32 LogerPackCenterCallHeader(u8* buf, u32 size, const char* name) = 0;
    // World only: queues one message toward the center; 1 when queued. A debug line that it logs about its
    // own failure while the logger is sending is dropped, so a blocked path cannot feed itself.
    virtual i32 LogerSendToCenter(const void* msg, u32 len) = 0;

protected:
    ~ILogerHost() = default;
};

class SLogicRunnerLoger final : public ILogicLoger {
public:
    // host stays the caller's and must outlive the logger; null means a logger with no core behind it
    // (no database, no bridge, no center; SysDbgLog writes only to an open running log).
    explicit SLogicRunnerLoger(ILogerHost* host);
    ~SLogicRunnerLoger();
    SLogicRunnerLoger(const SLogicRunnerLoger&) = delete;
    SLogicRunnerLoger& operator=(const SLogicRunnerLoger&) = delete;

    // On the center core's thread: creates "./svrrunnig.log" (emptying an old one); elsewhere opens nothing.
    // Always 1. path replaces the running log's name (tests).
    i32 Init(const char* path = nullptr);
    // Closes the running log.
    void Unit();
    // 1 while the running log is open.
    i32 HasRunningLog() const { return m_file != nullptr; }

    i32 CommonLog(SCommonLogEvent event, const SLUUID* first, const SLUUID* second, const SLUUID* third,
                  long long number, int value, const char* text, unsigned int extra, int dbIndex) override;
    void SysDbgLog(const char* text, SSysDbgLogEvent category, int level) override;

    // The row writer behind CommonLog: counts the call under WriteLog, builds it on the core's own log
    // connection and queues it with the context given. 0 when there is no connection or builder, a push or
    // the queueing fails; failures are not counted as database failures.
    i32 WriteLog(int event, const char* first, const char* second, const char* third, const char* text,
                 long long number, int value, unsigned int extra, unsigned char* ctx, unsigned int ctxLen,
                 int dbIndex);

private:
    void SendToCenter(const char* text, i32 category, i32 level);

    ILogerHost* m_host;
    std::unique_ptr<SLog> m_file;
    u32 m_sending = 0;  // a world line is on its way; a report of its own failure is not sent again
};
