// The process-wide link to the management bridge and the per-procedure call counters.
//
// The bridge is a separate local process reached over a pair of shared-memory rings that it creates; this
// build never finds them, so the server always runs without a bridge: every bridge operation does nothing
// and the start-up reads "./svrstartup.ini". The stop request (SRemoteStopServer, the StopGame method) is
// kept here so that the center core can poll it every pass.
#pragma once
#include <atomic>

#include "platform/base.h"
#include "script/script_dbg_svr.h"

class SGlobalServices : public IScriptRemoteDbgAccountValidator {
public:
    SGlobalServices() = default;
    ~SGlobalServices() = default;
    SGlobalServices(const SGlobalServices&) = delete;
    SGlobalServices& operator=(const SGlobalServices&) = delete;

    // Clears the stop request and the counters and tries to attach the bridge; without one it writes
    // "Bridge failed" to the start-up log file and still returns 1. Main thread, start-up step 2.
    i32 Init();
    // Start-up: serves the bridge until it delivers the configuration; 0 without a bridge.
    i32 StartupLoop();
    // Once per center pass: serves the bridge; 0 once a stop has been requested, else 1. Center runner.
    i32 ServiceLoop();
    // Shut-down step 6. Main thread.
    void Unit();

    // 1 once the bridge rings are attached (never in this build).
    u32 IsConnected() const { return m_connected; }
    // Sends a text to the bridge as a log notice (event 1100 + type); 0 without a bridge.
    i32 SendLog(i32 type, const char* text, i32 level);
    // The start-up ready notice (event 1000) and the final shut-down state (1014); nothing without a bridge.
    void SendSvrStartupReady();
    void SendShutState();

    // Asks the center to begin the ordinary shut-down at its next pass. Any thread.
    void StopGame() { m_stop.store(1, std::memory_order_release); }
    u32 IsStopRequested() const { return m_stop.load(std::memory_order_acquire); }

    // A remote script debugger login: nonzero when the pair matches configured credentials. None are
    // configured, so every login is refused. Debug server's thread.
    u32 IsAccountValid(const char* account, const char* password) override;

    // Counts one call / one failed call of the stored procedure id (0..511; others ignored). Any thread.
    void StatProc(i32 id);
    void StatDBFailed(i32 id);
    i32 GetProcCount(i32 id) const;
    i32 GetDBFailedCount(i32 id) const;

    // The start time (Unix seconds) noted by the start-up; main thread before the runners start.
    void SetStartedTime(i64 seconds) { m_started = seconds; }
    i64 GetStartedTime() const { return m_started; }

private:
    u32 m_connected = 0;
    std::atomic<u32> m_stop{0};
    i64 m_started = 0;
    std::atomic<i32> m_calls[512] = {};
    std::atomic<i32> m_failed[512] = {};
};

// The one global services object; lives for the whole process.
SGlobalServices* SGetGlobalService();
// Counters of the stored-procedure catalogue.
void SLogProcedure(i32 id);
void SLogDBFailed(i32 id);
// Makes the center begin the ordinary shut-down (the script function of the same name).
void SRemoteStopServer();
