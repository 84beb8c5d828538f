// The process frame: the entry routine, the start-up chain that builds every process-wide service before any
// core runs, the main thread's waiting loop, and the shut-down chain that releases everything again. It owns
// the start-up log "./svrstartup.log", the process-wide values read from the start-up configuration, and the
// process-wide object pools.
//
// Everything here runs on the main thread, except the plain readers at the bottom, which any thread may call
// once start-up has set the values (they do not change afterwards, the seconds clock aside).
#pragma once
#include <atomic>
#include <cstdio>

#include "core/svr_startup_cfg.h"
#include "pak/pak_mini.h"
#include "platform/base.h"
#include "platform/minimem_alloc.h"

class IRunnerMgr;
class IServer;
class IDBService;
class IProcedure;
class SNavGeometrySet;
class SCenterCore;
class SWorldCore;
struct lua_State;

// The start-up and shut-down steps that belong to the game subsystems layered above the core. The server
// binary fills the table in (SSetServerParts) before Startup; an empty entry is a step with nothing to do.
struct SServerParts {
    // Configuration tables: the NPC attack tool tables (set up first), the registration of every subsystem's
    // tables in load order (0 on a failed registration), and the item log descriptions built from them.
    void (*npcAtkToolInit)() = nullptr;
    i32 (*regCfgs)() = nullptr;
    i32 (*buildLogItem)() = nullptr;
    void (*unitBuildLogItem)() = nullptr;
    // Process-wide data, in start-up order: the buy-and-sell data, the zone, NPC and skill stores (before the
    // missile pool), then the status, creature and ride stores. Each init returns 1 on success.
    u32 (*buysellInit)() = nullptr;
    void (*buysellUnit)() = nullptr;
    u32 (*zoneStoreInit)() = nullptr;
    void (*zoneStoreUnit)() = nullptr;
    u32 (*npcStoreInit)() = nullptr;
    void (*npcStoreUnit)() = nullptr;
    u32 (*skillStoreInit)() = nullptr;
    void (*skillStoreUnit)() = nullptr;
    u32 (*statusStoreInit)() = nullptr;
    void (*statusStoreUnit)() = nullptr;
    u32 (*creatureStoreInit)() = nullptr;
    void (*creatureStoreUnit)() = nullptr;
    u32 (*rideStoreInit)() = nullptr;
    void (*rideStoreUnit)() = nullptr;
    // Block sizes of the process-wide pools (players, maps, items, ground objects, missiles); 0 keeps a
    // small placeholder block until the subsystem that owns the objects says how large they are.
    u32 playerBlock = 0;
    u32 mapBlock = 0;
    u32 itemBlock = 0;
    u32 objBlock = 0;
    u32 missleBlock = 0;
    // The script API of each kind of core (the generated binding tables sit above the core); a core whose
    // opener is missing fails its script step.
    int (*openWorldScriptLib)(lua_State* L) = nullptr;
    int (*openCenterScriptLib)(lua_State* L) = nullptr;
};

// Installs the steps of the upper subsystems (copied). Main thread, before Startup.
void SSetServerParts(const SServerParts& parts);
// The installed steps; read by the cores on their runners (the table does not change once they run).
const SServerParts& SGetServerParts();

class IServerInterface : public IOrvane {
public:
    // Runs the start-up chain; 1 when the center runner is running, 0 after the first failed step (its
    // messages are in the start-up log).
    virtual i32 Startup() = 0;
    // 1 while any runner is running; 0 without a runner manager.
    virtual i32 IsRunning() = 0;
    // One thread yield (a one-microsecond wait).
    virtual void YieldIt() = 0;
    // The shut-down chain, ending with "Shutdown.ready"; safe after a failed start (releases only what exists).
    virtual void Shutdown() = 0;
};

class SServerInterface : public SOrvaneImpl<IServerInterface> {
public:
    SServerInterface() = default;
    ~SServerInterface() override = default;

    i32 Startup() override;
    i32 IsRunning() override;
    void YieldIt() override;
    void Shutdown() override;

    // Creates the remote script debugger server (not started) with the global services as its account
    // validator; 0 when one exists already.
    i32 InitScriptEnv();
    // Releases the debugger server; nothing when there is none.
    void UnitScriptEnv();

private:
    i32 SvrPreInit();
    i32 InitDB();
    i32 InitGlobalCfg();
    i32 InitNetWork();
    i32 InitGlobalData();
    i32 InitRunners();

    IProcedure* m_procedure = nullptr;  // the process's own data connection; no core uses it
};

// The process object, or null.
IServerInterface* SCreateServerInterface();

// The program's main routine for the service starter: runs the start-up, then waits (a daemon until no
// runner runs; the console until a line beginning with q or Q), then the shut-down. SIGTERM and SIGINT ask
// for the same orderly stop as the quit line; a second one during the stop ends the process at once. A start
// that failed (in the chain, or in the center before it was ready) goes straight to the shut-down. → 0; the
// process's exit status is SGetGameExitStatus.
i32 SGameMain(i32 daemon);
// 0 after an orderly run, 1 after a failed start. Read after SGameMain returned.
i32 SGetGameExitStatus();
// Why the console wait ended.
enum SConsoleWaitEnd { SCWE_QUIT = 0, SCWE_SIGNAL = 1, SCWE_START_FAILED = 2 };
// The console loop of SGameMain over a descriptor: returns when a line begins with q or Q, when a stop signal
// was taken (once SGameMain installed its handlers), or when the start failed after Startup returned. Other
// lines are ignored; at the end of input it keeps waiting, sleeping between reads.
i32 SConsoleWait(i32 fd);
// SConsoleWait over a stream's descriptor; for a stream nothing else reads from.
void SConsoleWaitQuit(std::FILE* in);
// The center's word on its start, once: 1 when it is ready (the ready line was printed with the gate open),
// 0 when the start failed (its initialisation, a world's, or the gate). Until then the start counts as under
// way. Any thread.
void SReportStartResult(i32 ok);
// 0 while the start is under way, 1 once ready, 2 once failed.
i32 SGetStartState();

// Writes one start-up message: to the management bridge when one is connected, else as one line of
// "./svrstartup.log" (flushed). In console mode the lines of a start that fails also go to standard error:
// those written so far when the failure is known, and every later one. Nothing before the log is opened or
// after it is closed. Any thread.
void SWriteStartupLog(const char* text);
// The same, always into the file (the bridge's own failures go there).
void SWriteStartupLogFile(const char* text);

// N from WorldNum: WorldNum itself when at least 1, else the processor count clamped to 1..64.
i32 SSettleWorldNum(i32 worldNum, i32 processors);

// A process-wide object pool shared by every world core; objects are addressed by pool index.
struct SProcessPool {
    SMiniBlockSafeAlloc alloc;
    i32 blocks = 0;  // the block count it was created with
};
extern SProcessPool g_Players;   // MaxCon
extern SProcessPool g_Maps;      // MaxCon + 1000
extern SProcessPool g_Items;     // MaxCon x 533 + 1000
extern SProcessPool g_Objs;      // MaxCon x 3 + 1000
extern SProcessPool g_Missles;   // MaxCon x 4
// The block counts of the pools for a player limit, each clamped to the 32-bit range.
struct SProcessPoolSizes {
    i32 players, maps, items, objs, missles;
};
SProcessPoolSizes SCalcPoolSizes(i32 maxCon);
// The navigation runtime's room for a player limit: MaxCon x 512 + 320000 blocks (clamped to 32 bits).
u32 SCalcNavBlocks(i32 maxCon);

// Plain readers of the process-wide values (any thread after start-up).
void SGetCurVersion(SVERSION& version);
// The loaded start-up configuration; null before step 3 of the start-up and after the shut-down.
const SIniConfigHelper* GetGlobalServerStartupCfg();
u32 SGetMaxPlayerNum();
u32 SGetSvrType();
// Sets the server type that the start-up file gives: for tests that play a cross host (type 1) without one.
void SSetSvrType(u32 type);
i32 SGetSvrId();
// Sets the server id and the cross switch the start-up file gives: for tests that play a child server in process.
void SSetCrossSvrId(i32 svrId, u32 crossEnabled);
u32 SIsCrossSvrEnabled();
u32 SGetSvrRandSeed();
// The number of worlds N settled in step 7 (0 before).
i32 SGetWorldNum();
// The seconds clock: the time at program load, refreshed by the center runner only.
i64 SUnixTimeStamp();
void SRefreshUnixTimeStamp();
// Sets the seconds clock until the next refresh: for tests that run no center core and need time to pass.
void SSetUnixTimeStamp(i64 t);
// The process's network server (not listening until the center opens the gate); null outside start-up..
// shut-down.
IServer* SGetNetServer();
// The process's database service; null outside start-up step 4 .. shut-down.
IDBService* SGetDBService();
// The process's runner manager; null before step 11 and after the shut-down.
IRunnerMgr* SGetRunnerMgr();
// The center core; null before step 11 and after the shut-down.
SCenterCore* SGetCenterCore();
// The world core of world id w (1..N); null out of range or outside the runners' life.
SWorldCore* SGetWorldCoreOf(i32 worldId);
// The geometry set of world id w (1..N); null out of range. SGetGeometrySet: the calling world's set.
SNavGeometrySet* SGetGeometrySetOf(i32 worldId);
SNavGeometrySet* SGetGeometrySet();
