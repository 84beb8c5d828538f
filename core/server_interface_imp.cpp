#include "core/server_interface_imp.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "core/center_core.h"
#include "core/center_shrdata.h"
#include "core/global_services.h"
#include "logging/efstat.h"
#include "core/logiccfg.h"
#include "core/protocol_size_cs.h"
#include "core/runner_mgr.h"
#include "core/world_core.h"
#include "db/db_mysql.h"
#include "db/db_service.h"
#include "nav/logic_barrier.h"
#include "nav/nav_geometry_set.h"
#include "nav/navigation.h"
#include "net/net_server.h"
#include "pak/pakfile.h"
#include "pak/pakfile_mgr.h"
#include "platform/ini.h"
#include "platform/kernel.h"
#include "platform/log.h"
#include "platform/logic_math.h"
#include "platform/thread.h"
#include "platform/utility.h"

SProcessPool g_Players;
SProcessPool g_Maps;
SProcessPool g_Items;
SProcessPool g_Objs;
SProcessPool g_Missles;

namespace {

// Until a subsystem says how large its objects are, its pool carries blocks of this size.
constexpr u32 kPlaceholderBlock = 16;

// Process-wide values: written on the main thread during start-up, read by every thread afterwards.
// Atomic: a test may change it while cores run.
std::atomic<u32> g_SvrType{0};
i32 g_SvrId = 0;
u32 g_CrossEnabled = 0;
u32 g_MaxPlayerNum = 0;
i32 g_WorldNum = 0;
SVERSION g_Version = {0, 0, 0, 0};
i64 g_StartTime = static_cast<i64>(std::time(nullptr));
std::atomic<i64> g_UnixTime{static_cast<i64>(std::time(nullptr))};
const u32 g_SvrRandSeed = static_cast<u32>(std::rand());

SServerParts g_Parts;

std::mutex g_StartupLogLock;
SLog* g_StartupLog = nullptr;

// Console mode: the start-up lines are kept until the start settles, so that a failed start can show them on
// standard error; after a failure every further line goes there as well.
u32 g_Console = 0;
std::string g_StartupLines;
u32 g_EchoStartup = 0;
std::atomic<i32> g_StartState{0};
i32 g_ExitStatus = 0;

// Stop signals: the first asks for the orderly stop through the pipe the main thread waits on.
std::atomic<i32> g_StopSignal{0};
i32 g_SignalPipe[2] = {-1, -1};

// Process-wide services, each created by its step and released by the shut-down.
SIniConfigHelper* g_StartupCfg = nullptr;
IPakfileMgr* g_PakMgr = nullptr;
IDBService* g_DBService = nullptr;
IServer* g_NetServer = nullptr;
IScriptRemoteDbgSvr* g_ScriptDbgSvr = nullptr;
IRunnerMgr* g_RunnerMgr = nullptr;
SCenterCore* g_CenterCore = nullptr;
SWorldCore** g_WorldCores = nullptr;  // N cores, world id w at w - 1
u32 g_WorldCoreCount = 0;
SNavGeometrySet* g_GeometrySets = nullptr;
i32 g_GeometryCount = 0;

// What the chain brought up, so that the shut-down releases only that.
struct SStarted {
    u32 kernel = 0;
    u32 globalServices = 0;
    u32 shrData = 0;
    u32 math = 0;
    u32 nav = 0;
    u32 buildLogItem = 0;
    u32 buysell = 0;
    u32 pools = 0;
    u32 zoneStore = 0;
    u32 npcStore = 0;
    u32 skillStore = 0;
    u32 statusStore = 0;
    u32 creatureStore = 0;
    u32 rideStore = 0;
};
SStarted g_Started;

i32 ClampToI32(i64 v) { return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<i32>(v)); }

i32 CfgInt(i32 section, i32 key) { return g_StartupCfg ? static_cast<i32>(g_StartupCfg->GetInt(section, key)) : -1; }
const char* CfgStr(i32 section, i32 key) { return g_StartupCfg ? g_StartupCfg->GetStr(section, key) : ""; }

void CreatePool(SProcessPool& pool, u32 blockSize, i32 blocks) {
    pool.blocks = blocks;
    pool.alloc.Create(static_cast<i32>(blockSize ? blockSize : kPlaceholderBlock), blocks);
}

void ClearPool(SProcessPool& pool) {
    pool.alloc.Clear();
    pool.blocks = 0;
}

// A world count the machine cannot hold would otherwise sink the start into allocating and touching memory
// it does not have, or into starting more threads than the system allows: refuse it with a line that says
// why. The rings are mostly untouched address space and are not counted; what is counted is the ring slot
// table every runner keeps for every runner, and a modest share per world for its scripts and tables.
i32 WorldsFit(u32 n) {
    constexpr u64 kTouchedPerWorld = 8ull << 20;
    u64 runners = static_cast<u64>(n) + 1;
    u64 need = runners * runners * sizeof(void*) + static_cast<u64>(n) * kTouchedPerWorld;
    struct sysinfo si {};
    u64 have = 0;
    if (sysinfo(&si) == 0) have = (static_cast<u64>(si.totalram) + si.totalswap) * si.mem_unit;
    // Each world runs a runner and two database workers.
    u64 threads = 3 * runners;
    long maxThreads = 0;
    if (std::FILE* f = std::fopen("/proc/sys/kernel/threads-max", "r")) {
        if (std::fscanf(f, "%ld", &maxThreads) != 1) maxThreads = 0;
        std::fclose(f);
    }
    char line[256];
    if (have && need > have) {
        std::snprintf(line, sizeof line,
                      "WorldNum %u is more than this machine can run: the worlds need about %llu MiB of memory, "
                      "it has %llu MiB",
                      n, static_cast<unsigned long long>(need >> 20), static_cast<unsigned long long>(have >> 20));
        SWriteStartupLog(line);
        return 0;
    }
    if (maxThreads > 0 && threads > static_cast<u64>(maxThreads)) {
        std::snprintf(line, sizeof line,
                      "WorldNum %u is more than this machine can run: it needs %llu threads, the system allows %ld",
                      n, static_cast<unsigned long long>(threads), maxThreads);
        SWriteStartupLog(line);
        return 0;
    }
    return 1;
}

i32 ProcessorCount() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 && n < INT_MAX ? static_cast<i32>(n) : 0;
}

}  // namespace

void SSetServerParts(const SServerParts& parts) { g_Parts = parts; }

const SServerParts& SGetServerParts() { return g_Parts; }

namespace {

// One message as lines of standard error: its own trailing line feeds are dropped, one is added.
void EchoLine(const char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
    std::fprintf(stderr, "%.*s\n", static_cast<int>(n), text);
}

}  // namespace

void SWriteStartupLog(const char* text) {
    if (!text) return;
    {
        std::lock_guard<std::mutex> lock(g_StartupLogLock);
        if (g_Console && g_StartupLog) {
            if (g_EchoStartup) {
                EchoLine(text);
            } else if (g_StartState.load(std::memory_order_acquire) == 0) {
                g_StartupLines += text;
                g_StartupLines += '\0';
            }
        }
    }
    SGlobalServices* gs = SGetGlobalService();
    if (gs->IsConnected()) {
        gs->SendLog(1, text, 1);
        return;
    }
    SWriteStartupLogFile(text);
}

void SWriteStartupLogFile(const char* text) {
    if (!text) return;
    std::lock_guard<std::mutex> lock(g_StartupLogLock);
    if (g_StartupLog) g_StartupLog->Out("%s", text);
}

void SReportStartResult(i32 ok) {
    i32 want = 0;
    if (!g_StartState.compare_exchange_strong(want, ok ? 1 : 2)) return;
    std::lock_guard<std::mutex> lock(g_StartupLogLock);
    if (!ok && g_Console) {
        for (size_t at = 0; at < g_StartupLines.size();) {
            const char* line = g_StartupLines.c_str() + at;
            EchoLine(line);
            at += std::strlen(line) + 1;
        }
        g_EchoStartup = 1;
    }
    std::string().swap(g_StartupLines);
}

i32 SGetStartState() { return g_StartState.load(std::memory_order_acquire); }

i32 SSettleWorldNum(i32 worldNum, i32 processors) {
    if (worldNum >= 1) return worldNum;
    if (processors < 1) return 1;
    return processors > 64 ? 64 : processors;
}

SProcessPoolSizes SCalcPoolSizes(i32 maxCon) {
    i64 m = maxCon;
    return SProcessPoolSizes{ClampToI32(m), ClampToI32(m + 1000), ClampToI32(m * 533 + 1000),
                             ClampToI32(m * 3 + 1000), ClampToI32(m * 4)};
}

u32 SCalcNavBlocks(i32 maxCon) {
    i64 v = static_cast<i64>(maxCon) * 512 + 320000;
    if (v < 0) return 0;
    return v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<u32>(v);
}

// Start-up chain.

i32 SServerInterface::Startup() {
    {
        std::lock_guard<std::mutex> lock(g_StartupLogLock);
        delete g_StartupLog;
        g_StartupLog = new (std::nothrow) SLog("./svrstartup.log");
        if (g_StartupLog) g_StartupLog->SetEnable(1);
    }

    if (!SKernelInit()) {
        SWriteStartupLog("SKernelInit failed");
        return 0;
    }
    g_Started.kernel = 1;
    g_StartTime = static_cast<i64>(std::time(nullptr));
    SGetGlobalService()->SetStartedTime(g_StartTime);

    if (!SGetGlobalService()->Init()) {
        SWriteStartupLog("g_GlobalServices.Init failed");
        return 0;
    }
    g_Started.globalServices = 1;

    if (!SvrPreInit()) {
        SWriteStartupLog("SvrPreInit failed");
        return 0;
    }
    if (!InitDB()) {
        SWriteStartupLog("InitDB.Init failed");
        return 0;
    }
    if (!g_MathUtility.Init(65535, 65536, 65536)) {
        SWriteStartupLog("MathUtility Init Failed\n");
        return 0;
    }
    g_Started.math = 1;
    if (!SNavInit(SCalcNavBlocks(CfgInt(SSC_NET, SSC_MAXCON)))) {
        SWriteStartupLog("SNavInit.Init failed\n");
        return 0;
    }
    g_Started.nav = 1;
    if (!InitGlobalCfg()) {
        SWriteStartupLog("GlobalCfg.Init failed\n");
        return 0;
    }
    if (!InitNetWork()) {
        SWriteStartupLog("InitNetWork.Init failed\n");
        return 0;
    }
    if (!InitGlobalData()) {
        SWriteStartupLog("InitGlobalData.Init failed\n");
        return 0;
    }
    if (!InitScriptEnv()) {
        SWriteStartupLog("InitScriptEnv.Init failed\n");
        return 0;
    }
    if (!InitRunners()) {
        SWriteStartupLog("InitRunners.Init failed\n");
        return 0;
    }
    return 1;
}

namespace {

// Whether "./svrstartup.ini" can be read and every line of it parses; when not, the reason goes to the
// start-up log (and so, in a console start, to standard error) before the step fails.
bool StartupFileParses() {
    const char* path = "./svrstartup.ini";
    char* raw = nullptr;
    u32 size = 0;
    if (!SPakfileReadWhole(path, &raw, &size)) {
        SWriteStartupLog("./svrstartup.ini cannot be read");
        return false;
    }
    std::unique_ptr<char[]> text(raw);
    const char* t = text.get();
    const size_t n = std::strlen(t);
    u32 bad = SIniFindBadLine(t);
    // A zero byte ends the text early, so the lines behind it would be lost: the file does not parse there.
    if (!bad && n != size) bad = 1 + static_cast<u32>(std::count(t, t + n, '\r'));
    if (!bad) return true;
    // Lines end at CR only: a file written with LF ends alone is one long first line, so say why.
    const char* lf = std::strchr(t, '\n');
    const char* cr = std::strchr(t, '\r');
    const bool lfEnds = bad == 1 && lf && (!cr || lf < cr);
    char line[128];
    std::snprintf(line, sizeof line, "./svrstartup.ini does not parse: line %u%s", bad,
                  lfEnds ? " ends without CR: the file has LF line ends" : "");
    SWriteStartupLog(line);
    return false;
}

}  // namespace

i32 SServerInterface::SvrPreInit() {
    SGlobalServices* gs = SGetGlobalService();
    if (gs->IsConnected()) {
        // The bridge delivers the configuration; it has no time limit.
        while (!(g_StartupCfg = gs->TakeStartupCfg())) {
            if (!gs->StartupLoop()) break;
            SThreadYield();
        }
    } else if (StartupFileParses()) {
        g_StartupCfg = static_cast<SIniConfigHelper*>(SServerStartupCfgCreator::Instance().Create());
        if (g_StartupCfg) {
            g_StartupCfg->Preload();
            if (!g_StartupCfg->Reload(nullptr)) {
                g_StartupCfg->Release();
                g_StartupCfg = nullptr;
            }
        }
    }
    if (!g_StartupCfg) {
        SWriteStartupLog("Svr Startup cfg failed.");
        return 0;
    }

    i32 type = CfgInt(SSC_BASESETTING, SSC_SVRTYPE);
    g_SvrType.store(type < 0 ? 0 : static_cast<u32>(type), std::memory_order_relaxed);
    g_SvrId = CfgInt(SSC_BASESETTING, SSC_SVRID);
    g_CrossEnabled = CfgInt(SSC_CROSS, SSC_WARSVRID) > 0 ? 1 : 0;

    // A limit of no files at all would leave the process unable to open anything, so a sum below 1 fails
    // the step like a limit the system refuses.
    i64 files = 2 * (static_cast<i64>(CfgInt(SSC_NET, SSC_MAXCON)) + CfgInt(SSC_NET, SSC_MAXQUEUE));
    if (files < 1 || files > 0xFFFFFFFFll || !SSetMaxOFCount(static_cast<u32>(files))) {
        SWriteStartupLog("SSetMaxOFCount GetVal failed\n");
        return 0;
    }
    if (!SEnableCoreDump()) {
        SWriteStartupLog("SEnableCoreDump GetVal failed");
        return 0;
    }

    g_PakMgr = SCreatePakfileMgr();
    if (!g_PakMgr || !g_PakMgr->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr)) {
        SWriteStartupLog("Pakage manager init failed.");
        return 0;
    }
    SSetGlobalPakfileMgr(g_PakMgr);

    SReadVersionFile("./version.ini", g_Version);
    return 1;
}

namespace {

// Role names and every other player text are bytes of the game's code page, kept as they come only by a
// database whose default character set is binary (the one the procedures' text arguments take): in any other
// the roles made there are refused once written. A database that cannot be reached is left to the start's
// own connections, which say so.
i32 CheckDBCharset(i32 section, const char* name) {
    const i32 port = CfgInt(section, SSC_DB_PORT);
    SMySQLLibraryInit();
    SMySQLConnection conn;
    if (!conn.Connect(CfgStr(section, SSC_DB_HOSTNAME), CfgStr(section, SSC_DB_USER), CfgStr(section, SSC_DB_PWD), 0,
                      CfgStr(section, SSC_DB_DBNAME), port < 0 ? 0 : static_cast<u32>(port)))
        return 1;
    std::string charset;
    if (!conn.GetDatabaseCharset(charset) || charset == "binary") return 1;
    const std::string line = std::string(name) + " character set is " + charset + " on database " +
                             CfgStr(section, SSC_DB_DBNAME) +
                             ": the server needs binary (load sql/, whose first file sets it, or ALTER DATABASE ... "
                             "CHARACTER SET binary and load sql/ again)";
    SWriteStartupLog(line.c_str());
    return 0;
}

}  // namespace

i32 SServerInterface::InitDB() {
    if (!CheckDBCharset(SSC_DB, "Db") || !CheckDBCharset(SSC_LOGDB, "LogDb")) return 0;
    if (g_DBService || !(g_DBService = SCreateDBService(kOrvDBMySQL))) {
        SWriteStartupLog("DataBase init failed.");
        return 0;
    }
    if (!g_DBService->Start()) {
        SWriteStartupLog("DataBase connect failed.");
        return 0;
    }
    i32 port = CfgInt(SSC_DB, SSC_DB_PORT);
    m_procedure = g_DBService->AllocateProcedure(
        CfgStr(SSC_DB, SSC_DB_HOSTNAME), CfgStr(SSC_DB, SSC_DB_USER), CfgStr(SSC_DB, SSC_DB_PWD),
        CfgStr(SSC_DB, SSC_DB_DBNAME), port < 0 ? 0 : static_cast<u32>(port), 512000, 20, 0, nullptr, nullptr,
        nullptr, nullptr, nullptr);
    return m_procedure ? 1 : 0;
}

i32 SServerInterface::InitGlobalCfg() {
    if (g_Parts.npcAtkToolInit) g_Parts.npcAtkToolInit();
    if (g_CfgMgr || !(g_CfgMgr = SCreateLogicCfgMgr())) {
        SWriteStartupLog("Logic config manager init failed.");
        return 0;
    }
    SSetLogicCfgLog(SWriteStartupLog);
    if (g_Parts.regCfgs && !g_Parts.regCfgs()) return 0;
    if (!g_CfgMgr->LoadAll()) {
        SWriteStartupLog("Logic config load failed.");
        return 0;
    }
    if (g_Parts.buildLogItem) {
        g_Started.buildLogItem = 1;
        if (!g_Parts.buildLogItem()) {
            SWriteStartupLog("Logic config build log item failed.");
            return 0;
        }
    }
    g_WorldNum = SSettleWorldNum(CfgInt(SSC_BASESETTING, SSC_WORLDNUM), ProcessorCount());
    return WorldsFit(static_cast<u32>(g_WorldNum));
}

i32 SServerInterface::InitNetWork() {
    SInitC2SProtocolSize();
    if (g_NetServer) {
        SWriteStartupLog("Network init failed.");
        return 0;
    }
    g_NetServer = SCreateServer();
    if (!g_NetServer) {
        SWriteStartupLog("Network server init failed.");
        return 0;
    }
    return 1;
}

i32 SServerInterface::InitGlobalData() {
    i32 maxCon = CfgInt(SSC_NET, SSC_MAXCON);
    if (maxCon < 1) return 0;
    g_MaxPlayerNum = static_cast<u32>(maxCon);

    g_Started.shrData = 1;
    if (!g_CShrData.Init()) return 0;
    g_Started.buysell = 1;
    if (g_Parts.buysellInit && !g_Parts.buysellInit()) return 0;

    SProcessPoolSizes sizes = SCalcPoolSizes(maxCon);
    g_Started.pools = 1;
    CreatePool(g_Players, g_Parts.playerBlock, sizes.players);
    CreatePool(g_Maps, g_Parts.mapBlock, sizes.maps);
    CreatePool(g_Items, g_Parts.itemBlock, sizes.items);
    CreatePool(g_Objs, g_Parts.objBlock, sizes.objs);

    g_Started.zoneStore = 1;
    if (g_Parts.zoneStoreInit && !g_Parts.zoneStoreInit()) return 0;
    g_Started.npcStore = 1;
    if (g_Parts.npcStoreInit && !g_Parts.npcStoreInit()) return 0;
    g_Started.skillStore = 1;
    if (g_Parts.skillStoreInit && !g_Parts.skillStoreInit()) return 0;

    CreatePool(g_Missles, g_Parts.missleBlock, sizes.missles);

    g_Started.statusStore = 1;
    if (g_Parts.statusStoreInit && !g_Parts.statusStoreInit()) return 0;
    if (!SLogicBarrierStore::Init()) return 0;
    g_Started.creatureStore = 1;
    if (g_Parts.creatureStoreInit && !g_Parts.creatureStoreInit()) return 0;
    g_Started.rideStore = 1;
    if (g_Parts.rideStoreInit && !g_Parts.rideStoreInit()) return 0;

    g_GeometrySets = new (std::nothrow) SNavGeometrySet[g_WorldNum];
    if (!g_GeometrySets) return 0;
    g_GeometryCount = g_WorldNum;
    for (i32 i = 0; i < g_WorldNum; ++i) {
        if (!g_GeometrySets[i].Init()) return 0;
    }
    return 1;
}

i32 SServerInterface::InitScriptEnv() {
    if (g_ScriptDbgSvr) return 0;
    g_ScriptDbgSvr = SCreateScriptRemoteDbgSvr();
    if (!g_ScriptDbgSvr) return 0;
    g_ScriptDbgSvr->SetAccountValidator(SGetGlobalService());
    return 1;
}

void SServerInterface::UnitScriptEnv() {
    if (g_ScriptDbgSvr) g_ScriptDbgSvr->Release();
    g_ScriptDbgSvr = nullptr;
}

i32 SServerInterface::InitRunners() {
    if (g_RunnerMgr) {
        SWriteStartupLog("Runner Init failed.");
        return 0;
    }
    u32 n = static_cast<u32>(g_WorldNum);
    g_RunnerMgr = SCreateRunnerMgr(n + 1);
    if (!g_RunnerMgr) {
        SWriteStartupLog("Runner init failed.");
        return 0;
    }
    g_CenterCore = new (std::nothrow) SCenterCore(n, g_RunnerMgr);
    if (!g_CenterCore || !g_RunnerMgr->GetRunner(0)->SetCore(g_CenterCore)) {
        SWriteStartupLog("CenterCore init failed.");
        return 0;
    }
    g_WorldCores = new (std::nothrow) SWorldCore*[n]();
    if (!g_WorldCores) {
        SWriteStartupLog("WorldCore init failed.");
        return 0;
    }
    g_WorldCoreCount = n;
    for (u32 i = 1; i <= n; ++i) {
        g_WorldCores[i - 1] = new (std::nothrow) SWorldCore(i, g_RunnerMgr);
        if (!g_WorldCores[i - 1] || !g_RunnerMgr->GetRunner(i)->SetCore(g_WorldCores[i - 1])) {
            SWriteStartupLog("WorldCore init failed.");
            return 0;
        }
        if (!g_RunnerMgr->ConnectRunner(0, i, 25165824, 16384, 8388608, 16384)) {
            SWriteStartupLog("World&Center connection failed.");
            return 0;
        }
    }
    if (!g_RunnerMgr->GetRunner(0)->Startup()) {
        SWriteStartupLog("Runners startup failed.");
        return 0;
    }
    return 1;
}

i32 SServerInterface::IsRunning() { return g_RunnerMgr && !g_RunnerMgr->IsAllStoped() ? 1 : 0; }

void SServerInterface::YieldIt() { SThreadYield(); }

// Shut-down chain.

void SServerInterface::Shutdown() {
    if (g_RunnerMgr) {
        g_RunnerMgr->GetRunner(0)->Shutdown();
        g_RunnerMgr->WaitForAll();
    }
    for (u32 i = 0; g_WorldCores && i < g_WorldCoreCount; ++i) delete g_WorldCores[i];
    delete[] g_WorldCores;
    g_WorldCores = nullptr;
    g_WorldCoreCount = 0;
    delete g_CenterCore;
    g_CenterCore = nullptr;
    if (g_RunnerMgr) g_RunnerMgr->Release();
    g_RunnerMgr = nullptr;

    UnitScriptEnv();

    delete[] g_GeometrySets;
    g_GeometrySets = nullptr;
    g_GeometryCount = 0;
    if (g_Started.pools) {
        ClearPool(g_Players);
        ClearPool(g_Maps);
        ClearPool(g_Items);
        ClearPool(g_Objs);
    }
    if (g_Started.npcStore && g_Parts.npcStoreUnit) g_Parts.npcStoreUnit();
    if (g_Started.zoneStore && g_Parts.zoneStoreUnit) g_Parts.zoneStoreUnit();
    if (g_Started.skillStore && g_Parts.skillStoreUnit) g_Parts.skillStoreUnit();
    if (g_Started.statusStore && g_Parts.statusStoreUnit) g_Parts.statusStoreUnit();
    if (g_Started.buysell && g_Parts.buysellUnit) g_Parts.buysellUnit();
    if (g_Started.shrData) g_CShrData.Unit();
    if (g_Started.rideStore && g_Parts.rideStoreUnit) g_Parts.rideStoreUnit();
    if (g_Started.creatureStore && g_Parts.creatureStoreUnit) g_Parts.creatureStoreUnit();
    g_Started.npcStore = g_Started.zoneStore = g_Started.skillStore = g_Started.statusStore = 0;
    g_Started.buysell = g_Started.rideStore = g_Started.creatureStore = g_Started.pools = 0;
    g_Started.shrData = 0;

    if (g_CfgMgr) {
        g_CfgMgr->UnloadAll();
        if (g_Started.buildLogItem && g_Parts.unitBuildLogItem) g_Parts.unitBuildLogItem();
        g_Started.buildLogItem = 0;
        g_CfgMgr->Release();
        g_CfgMgr = nullptr;
        SSetLogicCfgLog(nullptr);
    }
    if (g_StartupCfg) g_StartupCfg->Release();
    g_StartupCfg = nullptr;
    if (g_PakMgr) {
        SSetGlobalPakfileMgr(nullptr);
        g_PakMgr->Release();
        g_PakMgr = nullptr;
    }

    if (g_Started.nav) SNavUnInit();
    g_Started.nav = 0;
    if (g_Started.math) g_MathUtility.UnInit();
    g_Started.math = 0;

    if (g_Started.globalServices) SGetGlobalService()->Unit();
    g_Started.globalServices = 0;

    m_procedure = nullptr;  // belongs to the service, which closes it
    if (g_DBService) {
        g_DBService->Close();
        g_DBService->Release();
        g_DBService = nullptr;
    }

    if (g_NetServer) g_NetServer->Release();
    g_NetServer = nullptr;

    if (g_Started.kernel) SKernelUninit();
    g_Started.kernel = 0;

    SWriteStartupLog("Shutdown.ready");
    std::lock_guard<std::mutex> lock(g_StartupLogLock);
    delete g_StartupLog;
    g_StartupLog = nullptr;
}

IServerInterface* SCreateServerInterface() { return new (std::nothrow) SServerInterface; }

namespace {

void OnStopSignal(int sig) {
    if (g_StopSignal.exchange(1)) {
        // The second one: no more waiting for the orderly stop.
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    if (g_SignalPipe[1] >= 0) {
        int saved = errno;
        char c = 1;
        (void)!write(g_SignalPipe[1], &c, 1);
        errno = saved;
    }
}

void InstallStopSignals() {
    if (g_SignalPipe[0] < 0 && pipe2(g_SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) g_SignalPipe[0] = g_SignalPipe[1] = -1;
    struct sigaction act {};
    act.sa_handler = OnStopSignal;
    sigemptyset(&act.sa_mask);
    sigaction(SIGTERM, &act, nullptr);
    sigaction(SIGINT, &act, nullptr);
}

// Waits up to ms for the signal pipe (and fd when not -1) to become readable; revents of fd, 0 otherwise.
short WaitInput(i32 fd, i32 ms) {
    pollfd p[2] = {{g_SignalPipe[0], POLLIN, 0}, {fd, POLLIN, 0}};
    if (poll(p, fd >= 0 ? 2 : 1, ms) <= 0) return 0;
    return fd >= 0 ? p[1].revents : 0;
}

i32 StartFailed() { return g_StartState.load(std::memory_order_acquire) == 2; }

// The center ended, or said the start failed, before it was ready.
i32 CenterGaveUp(IServerInterface* server) {
    if (StartFailed()) return 1;
    if (g_StartState.load(std::memory_order_acquire) == 0 && !server->IsRunning()) {
        SReportStartResult(0);
        return 1;
    }
    return 0;
}

// Polled this often for the stop signals and the start's outcome; a signal cuts the wait short.
constexpr i32 kMainWaitMs = 50;
IServerInterface* g_WaitingServer = nullptr;

}  // namespace

i32 SConsoleWait(i32 fd) {
    bool lineStart = true;
    bool ended = false;
    char buf[256];
    for (;;) {
        if (g_StopSignal.load()) return SCWE_SIGNAL;
        if (g_WaitingServer && CenterGaveUp(g_WaitingServer)) return SCWE_START_FAILED;
        // At the end of input the descriptor stays readable: look again now and then instead of spinning.
        short ready = 0;
        if (ended) {
            WaitInput(-1, 100);
            ready = WaitInput(fd, 0);
        } else {
            ready = WaitInput(fd, kMainWaitMs);
        }
        if (!(ready & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            ended = true;
            continue;
        }
        ended = false;
        // Only the first character of a line counts, however long the line is.
        for (ssize_t i = 0; i < n; ++i) {
            if (lineStart && (buf[i] == 'q' || buf[i] == 'Q')) return SCWE_QUIT;
            // s: the status line (pass times of every core since the last one, resident memory).
            if (lineStart && (buf[i] == 's' || buf[i] == 'S')) {
                char status[4096];
                SPassStatusLine(status, sizeof status);
                std::printf("%s\n", status);
                std::fflush(stdout);
            }
            lineStart = buf[i] == '\n';
        }
    }
}

void SConsoleWaitQuit(std::FILE* in) { SConsoleWait(fileno(in)); }

i32 SGameMain(i32 daemon) {
    {
        std::lock_guard<std::mutex> lock(g_StartupLogLock);
        g_Console = daemon ? 0 : 1;
        g_EchoStartup = 0;
        g_StartupLines.clear();
        g_StartState.store(0);
    }
    g_ExitStatus = 0;
    InstallStopSignals();
    IServerInterface* server = SCreateServerInterface();
    if (!server) {
        g_ExitStatus = 1;
        return 0;
    }
    if (server->Startup()) {
        g_WaitingServer = server;
        if (daemon) {
            while (server->IsRunning() && !g_StopSignal.load()) WaitInput(-1, kMainWaitMs);
            CenterGaveUp(server);
        } else {
            SConsoleWait(0);
        }
        g_WaitingServer = nullptr;
    } else {
        SReportStartResult(0);
    }
    if (StartFailed()) g_ExitStatus = 1;
    server->Shutdown();
    server->Release();
    return 0;
}

i32 SGetGameExitStatus() { return g_ExitStatus; }

// Readers.

void SGetCurVersion(SVERSION& version) { version = g_Version; }
const SIniConfigHelper* GetGlobalServerStartupCfg() { return g_StartupCfg; }
u32 SGetMaxPlayerNum() { return g_MaxPlayerNum; }
u32 SGetSvrType() { return g_SvrType.load(std::memory_order_relaxed); }
void SSetSvrType(u32 type) { g_SvrType.store(type, std::memory_order_relaxed); }
i32 SGetSvrId() { return g_SvrId; }
void SSetCrossSvrId(i32 svrId, u32 crossEnabled) {
    g_SvrId = svrId;
    g_CrossEnabled = crossEnabled ? 1 : 0;
}
u32 SIsCrossSvrEnabled() { return g_CrossEnabled; }
u32 SGetSvrRandSeed() { return g_SvrRandSeed; }
i32 SGetWorldNum() { return g_WorldNum; }
i64 SUnixTimeStamp() { return g_UnixTime.load(std::memory_order_relaxed); }
void SRefreshUnixTimeStamp() { g_UnixTime.store(static_cast<i64>(std::time(nullptr)), std::memory_order_relaxed); }
void SSetUnixTimeStamp(i64 t) { g_UnixTime.store(t, std::memory_order_relaxed); }
IServer* SGetNetServer() { return g_NetServer; }
IDBService* SGetDBService() { return g_DBService; }
IRunnerMgr* SGetRunnerMgr() { return g_RunnerMgr; }
SCenterCore* SGetCenterCore() { return g_CenterCore; }

SWorldCore* SGetWorldCoreOf(i32 worldId) {
    if (worldId < 1 || !g_WorldCores || static_cast<u32>(worldId) > g_WorldCoreCount) return nullptr;
    return g_WorldCores[worldId - 1];
}

SNavGeometrySet* SGetGeometrySetOf(i32 worldId) {
    if (worldId < 1 || worldId > g_GeometryCount || !g_GeometrySets) return nullptr;
    return &g_GeometrySets[worldId - 1];
}

SNavGeometrySet* SGetGeometrySet() { return SGetGeometrySetOf(SGetCurRunnerId()); }
