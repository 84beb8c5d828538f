// The common base of the center core and the world cores: what every core owns (compressor, script state,
// database connections, timed tasks, logger, efficiency statistics, random seed), and the free functions
// through which code on a runner reaches the core of its own thread, so that game code never passes a core
// around. Beside them: random numbers and bits, and the time windows.
//
// The accessors find the core through the runner manager's current-runner slot (SGetCurRunnerCore). Every
// runner core of the process is an SServerCore; code that installs another IRunnerCore as a thread's current
// core must not call these accessors there.
#pragma once
#include <atomic>
#include <memory>

#include "core/runner_mgr.h"
#include "core/time_task.h"
#include "logging/efstat.h"
#include "logging/logic_loger.h"
#include "script/scriptenv.h"

class ICompressor;
class IDBService;
class IProcedure;
class IProcResult;
class SIniConfigHelper;

enum SRUNNER_CORE_TYPE : u32 {
    SRCT_CENTER = 0,
    SRCT_WORLD = 1,
};

// The script printer a core installs into its script state: each printed text becomes a debug line of
// category 15, level 1 on the calling core's logger; nothing on a thread without a core.
class SSvrScriptLoger final : public IScriptPrinter {
public:
    void Print(const char* text) override;
};

// Database-result categories of the efficiency statistics.
constexpr i32 kEfStatCenterDbRet = 1;
constexpr i32 kEfStatWorldDbRet = 2;

class SServerCore : public IRunnerCore, protected ILogerHost {
public:
    // One connection pair of a linked game server (cross server only).
    struct SChildDBPair {
        IProcedure* data = nullptr;
        IProcedure* log = nullptr;
    };

    // Stores the type and draws the seed (rand). The process constructs the core before its runner starts.
    explicit SServerCore(SRUNNER_CORE_TYPE type);
    // Releases the compressor, the script state and the connections still held.
    ~SServerCore() override;
    SServerCore(const SServerCore&) = delete;
    SServerCore& operator=(const SServerCore&) = delete;

    // The first step of a derived core's initialisation, on its runner: opens the logger (the center's
    // running log) and clears the current statistics frame. Call it before InitDBProcs, so that connection
    // failures are written somewhere. → 1.
    i32 InitCoreBase();
    // The last step of a derived core's run: closes the logger.
    void UnitCoreBase();

    // Opens the core's own data and log connections and, on a cross server, one pair per linked game server,
    // from the process's start-up configuration (GetGlobalServerStartupCfg) and server type. 1 on success; on
    // the first failure one line naming the core and the database error goes to the logger (category 1,
    // level 3) and to the start-up log while it is open, and 0 is returned; connections opened before stay
    // until UnitDBProcs. On the core's runner.
    i32 InitDBProcs();
    // The same from the configuration and server type given (a null configuration fails as the data
    // connection).
    i32 InitDBProcs(const SIniConfigHelper* cfg, u32 svrType);
    // Forgets every child pair (the count becomes 0), then the own data and log connections. The service
    // keeps the slots until it is closed.
    void UnitDBProcs();

    // Drains the waiting results of the own data connection, then of each child's data connection in order,
    // handing each to ProcessDbRet; timed under the core's database-result statistics category. Results of
    // log connections are never read. On the core's runner, once per pass.
    void ProcessDBResults();
    // Closes the statistics frame of this pass; while the switch is on, at most once a second, hands the
    // worst-frame report ("Center  EffecientStat:" with 8 categories, or "World <id> EffecientStat:" with 6)
    // to the logger as a debug line of category 17, level 0. Once per pass, after the measured sections.
    void EffecientStatistic();

    SRUNNER_CORE_TYPE GetCoreType() const { return m_coreType; }
    // "Center" on the center; on a world the script state's name ("World%d"), or "World<runner id>" before
    // the state exists. Valid until the next call on this core.
    const char* GetCoreName();

    u32 IsQuit() const { return m_quit.load(std::memory_order_acquire); }
    void SetQuit(u32 quit) { m_quit.store(quit, std::memory_order_release); }

    // Owned parts; the derived core creates the compressor and the script state in its initialisation and
    // hands them over here (the core then holds the one reference; null releases the old one).
    void SetCompressor(ICompressor* compressor);
    void SetScriptEnv(IScriptEnv* env);
    ICompressor* GetCompressor() const { return m_compressor; }
    IScriptEnv* GetScriptEnv() const { return m_scriptEnv; }

    // i = -1: the own connection; 0 <= i < child count: child i's; otherwise null.
    IProcedure* GetProcedure(i32 i) const;
    IProcedure* GetLogProcedure(i32 i) const;
    i32 GetChildCount() const { return m_childCount; }
    // Puts proc in the place of the own data connection and returns the one it took the place of; tests that
    // watch or refuse the calls of a core swap theirs in and back.
    IProcedure* SwapDataProcedure(IProcedure* proc) {
        IProcedure* old = m_dataProc;
        m_dataProc = proc;
        return old;
    }

    // The same for the own log connection.
    IProcedure* SwapLogProcedure(IProcedure* proc) {
        IProcedure* old = m_logProc;
        m_logProc = proc;
        return old;
    }

    STimeTaskScheduler& GetScheduler() { return m_scheduler; }
    SLogicRunnerLoger& GetLoger() { return m_loger; }
    SSvrScriptLoger& GetScriptPrinter() { return m_scriptPrinter; }
    SEfStatMgr& GetEFStatMgr() { return m_efStat; }

    // The state of SLogicRand on this core.
    u32 GetRandSeed() const { return m_seed; }
    void SetRandSeed(u32 seed) { m_seed = seed; }
    // One step of the core's generator; the value 0..32767.
    u32 NextRand();

protected:
    // Hands one database result to the core's module manager; the result is valid only during the call.
    virtual void ProcessDbRet(IProcResult* result) = 0;

    // The logger's view of its core. A world core overrides the two center hooks with its messaging
    // (the world-to-center script-call header and the message queue); the defaults refuse.
    i32 LogerCurCoreType() override;
    IProcedure* LogerLogProcedure() override;
    void LogerCountProc(i32 id) override;
    i32 LogerBridgeSend(i32 category, const char* text, i32 level) override;
    i32 LogerPackCenterCallHeader(u8* buf, u32 size, const char* name) override;
    i32 LogerSendToCenter(const void* msg, u32 len) override;

    // Writes an initialisation failure: a debug line of category 1, level 3 and a start-up log line.
    void InitFailed(const char* text);

private:
    void ReleaseChildren();

    SRUNNER_CORE_TYPE m_coreType;
    std::atomic<u32> m_quit{0};
    ICompressor* m_compressor = nullptr;
    IScriptEnv* m_scriptEnv = nullptr;
    std::unique_ptr<SChildDBPair[]> m_childs;
    i32 m_childCount = 0;
    IProcedure* m_dataProc = nullptr;
    IProcedure* m_logProc = nullptr;
    STimeTaskScheduler m_scheduler;
    SLogicRunnerLoger m_loger;
    SSvrScriptLoger m_scriptPrinter;
    SEfStatMgr m_efStat;
    u32 m_seed;
    u64 m_lastStatReport = 0;  // 64-bit ms clock of the last report
    u32 m_statReported = 0;
    char m_name[32] = {};
};

// ---- Accessors of the calling thread's core (null / 0 on a thread that carries no core) ----

// i = -1: the calling core's own data connection; 0 <= i < child count: that child's; otherwise null.
IProcedure* SGetProcedure(i32 i);
// The same for the log connections.
IProcedure* SGetLogProcedure(i32 i);
// The same as SGetProcedure; every stored-procedure call obtains its connection through it.
IProcedure* GetProcInterface(i32 i);
IScriptEnv* SGetScriptEnv();
ILogicLoger* SGetLoger();
SEfStatMgr* SGetEFStatMgr();
ICompressor* SGetCompressor();
// Runs the text as a script chunk in the calling core's state; 0 for a null text or no core.
i32 SSDo(const char* text);
// A call every core makes at the start of ProcessDBResults, for calls kept on the core's thread because their
// queue was full then (what is owed to a role): it queues them again. Null: none. Any thread; set once.
void SSetDBRequeue(void (*fn)());
// The calling core's scheduler; 0 / nothing on a thread without a core.
i32 SRegTimeTask(STIME_TASK_LEVEL level, STimeTaskFn fn, void* arg);
void SRefreshTimeTask(STIME_TASK_LEVEL level, STimeTaskFn fn);

// 1 when the server type is 1 (the cross server), else 0.
u32 SIsCurSvrDataLimit();

// ---- Random numbers and bits ----

// 0 for n = 0; else the next value of the calling core's generator (seed = seed x 214013 + 2531011,
// value = (seed >> 16) & 0x7FFF) modulo n taken as unsigned. Without a core the process's generator is used.
u32 SLogicRand(i32 n);
// 1 when SLogicRand(100) < p.
i32 SLogicRandPercent(i32 p);
// 0 for n = 0; else (add + the millisecond clock + rand() % n) % n; leaves the core's seed alone.
u32 SLogicRand(i32 n, u32 add);
// 1 for p = 100, else SLogicRand(100, add) < p.
i32 SLogicRandPercent(i32 p, u32 add);
// The process generator's state (used by SLogicRand off the runners); set it before the runners start.
void SSetProcessRandSeed(u32 seed);
u32 SGetProcessRandSeed();
// value with bit set (set != 0) or cleared; 0 for a bit outside 0..31.
i32 SGetChgedValBit(i32 value, i32 bit, i32 set);
// 1 when the bit of value is set; 0 otherwise and for a bit outside 0..31.
i32 SGetValBit(i32 value, i32 bit);

// ---- Time windows (local time) ----

// Whether the local time of day lies within h1:m1 .. h2:m2, both ends inclusive to the minute; a start after
// the end runs over midnight.
u32 SChkInHourMinuteRange(i32 h1, i32 m1, i32 h2, i32 m2);
u32 SChkInHourMinuteRangeAt(i64 unixTime, i32 h1, i32 m1, i32 h2, i32 m2);
// Whether the seconds clock lies between 00:00:00 on mon1/day1 and 23:59:00 on mon2/day2 (local), both
// inclusive; a start after the end runs over the new year.
u32 SChkInMonthDayRange(i32 mon1, i32 day1, i32 mon2, i32 day2);
u32 SChkInMonthDayRangeAt(i64 unixTime, i32 mon1, i32 day1, i32 mon2, i32 day2);
