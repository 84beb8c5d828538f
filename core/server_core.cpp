#include "core/server_core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compress/compressor.h"
#include "core/global_services.h"
#include "core/server_interface_imp.h"
#include "core/svr_startup_cfg.h"
#include "db/db_service.h"
#include "platform/ioutput.h"
#include "platform/time.h"

namespace {

constexpr u32 kDBMaxPacket = 512000;
constexpr u32 kDBQueueLength = 20;
constexpr i32 kDbgLogInitFailed = 1;
constexpr i32 kDbgLogScriptPrint = 15;
constexpr i32 kDbgLogEfStat = 17;
constexpr u32 kRandMul = 214013;
constexpr u32 kRandAdd = 2531011;

inline SServerCore* CurCore() { return static_cast<SServerCore*>(SGetCurRunnerCore()); }

std::atomic<void (*)()> g_requeue{nullptr};

inline u32 RandValue(u32 seed) { return (seed >> 16) & 0x7FFF; }

std::atomic<u32>& ProcessSeed() {
    static std::atomic<u32> seed{SGetSvrRandSeed()};
    return seed;
}

SEfStatMgr* LocateEFStatMgr() { return SGetEFStatMgr(); }
// Timers in any library reach the calling core's statistics through this.
const bool kEfStatLocatorSet = (SSetEFStatMgrLocator(&LocateEFStatMgr), true);

IProcedure* OpenProc(IDBService* db, const char* host, const char* user, const char* pwd, const char* name,
                     u32 port) {
    if (!db) return nullptr;
    return db->AllocateProcedure(host, user, pwd, name, port, kDBMaxPacket, kDBQueueLength, 0, nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
}

u32 CnnError(IDBService* db) {
    u32 code = 0;
    return db ? db->GetCnnError(code) : 0;
}

}  // namespace

// ---- the core ----

SServerCore::SServerCore(SRUNNER_CORE_TYPE type)
    : m_coreType(type), m_loger(this), m_seed(static_cast<u32>(std::rand())) {
    (void)kEfStatLocatorSet;
}

SServerCore::~SServerCore() {
    UnitDBProcs();
    SetScriptEnv(nullptr);
    SetCompressor(nullptr);
}

i32 SServerCore::InitCoreBase() {
    m_loger.Init();
    m_efStat.Init();
    return 1;
}

void SServerCore::UnitCoreBase() { m_loger.Unit(); }

void SServerCore::SetCompressor(ICompressor* compressor) {
    if (m_compressor && m_compressor != compressor) m_compressor->Release();
    m_compressor = compressor;
}

void SServerCore::SetScriptEnv(IScriptEnv* env) {
    if (m_scriptEnv && m_scriptEnv != env) m_scriptEnv->Release();
    m_scriptEnv = env;
}

const char* SServerCore::GetCoreName() {
    if (m_coreType == SRCT_CENTER) return "Center";
    if (m_scriptEnv && m_scriptEnv->GetName()[0]) return m_scriptEnv->GetName();
    std::snprintf(m_name, sizeof(m_name), "World%d", SGetCurRunnerId());
    return m_name;
}

IProcedure* SServerCore::GetProcedure(i32 i) const {
    if (i == -1) return m_dataProc;
    return i >= 0 && i < m_childCount ? m_childs[i].data : nullptr;
}

IProcedure* SServerCore::GetLogProcedure(i32 i) const {
    if (i == -1) return m_logProc;
    return i >= 0 && i < m_childCount ? m_childs[i].log : nullptr;
}

u32 SServerCore::NextRand() {
    m_seed = m_seed * kRandMul + kRandAdd;
    return RandValue(m_seed);
}

void SServerCore::InitFailed(const char* text) {
    m_loger.SysDbgLog(text, kDbgLogInitFailed, 3);
    SWriteStartupLog(text);
}

i32 SServerCore::InitDBProcs() { return InitDBProcs(GetGlobalServerStartupCfg(), SGetSvrType()); }

i32 SServerCore::InitDBProcs(const SIniConfigHelper* cfg, u32 svrType) {
    char msg[256];
    IDBService* db = SCreateDBService(kOrvDBMySQL);
    const char* name = GetCoreName();
    if (!cfg) {
        std::snprintf(msg, sizeof(msg), "%s DB Init failed %u\n", name, 0u);
        InitFailed(msg);
        return 0;
    }
    auto port = [&](i32 section) {
        i32 p = static_cast<i32>(cfg->GetInt(section, SSC_DB_PORT));
        return p == -1 ? 0u : static_cast<u32>(p);
    };
    auto open = [&](i32 section) {
        return OpenProc(db, cfg->GetStr(section, SSC_DB_HOSTNAME), cfg->GetStr(section, SSC_DB_USER),
                        cfg->GetStr(section, SSC_DB_PWD), cfg->GetStr(section, SSC_DB_DBNAME), port(section));
    };

    if (!m_dataProc) m_dataProc = open(SSC_DB);
    if (!m_dataProc) {
        std::snprintf(msg, sizeof(msg), "%s DB Init failed %u\n", name, CnnError(db));
        InitFailed(msg);
        return 0;
    }
    if (!m_logProc) m_logProc = open(SSC_LOGDB);
    if (!m_logProc) {
        std::snprintf(msg, sizeof(msg), "%s LogDB Init failed %u\n", name, CnnError(db));
        InitFailed(msg);
        return 0;
    }

    ReleaseChildren();
    if (svrType == 0) return 1;
    i32 count = static_cast<i32>(cfg->GetInt(SSC_CROSS, SSC_WARHOSTGAMESVRCNT));
    if (count < 0) count = 0;
    // Only 128 node sections exist; a larger count would name servers that are not configured.
    if (count > SSC_GNODE_COUNT) count = SSC_GNODE_COUNT;
    if (count == 0) return 1;
    m_childs = std::make_unique<SChildDBPair[]>(static_cast<size_t>(count));
    m_childCount = count;
    for (i32 i = 0; i < count; ++i) {
        i32 node = SSC_GNODE0 + i;
        m_childs[i].data = OpenProc(db, cfg->GetStr(node, SSC_GN_DBHOST), cfg->GetStr(node, SSC_GN_DBUSER),
                                    cfg->GetStr(node, SSC_GN_DBPWD), cfg->GetStr(node, SSC_GN_DBNAME), 0);
        if (!m_childs[i].data) {
            std::snprintf(msg, sizeof(msg), "%s DataDB Child %d Init failed %u\n", name, i, CnnError(db));
            InitFailed(msg);
            return 0;
        }
        m_childs[i].log = OpenProc(db, cfg->GetStr(node, SSC_GN_LOGDBHOST), cfg->GetStr(node, SSC_GN_LOGDBUSER),
                                   cfg->GetStr(node, SSC_GN_LOGDBPWD), cfg->GetStr(node, SSC_GN_LOGDBNAME), 0);
        if (!m_childs[i].log) {
            std::snprintf(msg, sizeof(msg), "%s LogDB Child %d Init failed %u\n", name, i, CnnError(db));
            InitFailed(msg);
            return 0;
        }
    }
    return 1;
}

void SServerCore::ReleaseChildren() {
    for (i32 i = 0; i < m_childCount; ++i) {
        if (m_childs[i].data) m_childs[i].data->Release();
        if (m_childs[i].log) m_childs[i].log->Release();
    }
    m_childs.reset();
    m_childCount = 0;
}

void SServerCore::UnitDBProcs() {
    ReleaseChildren();
    if (m_dataProc) m_dataProc->Release();
    if (m_logProc) m_logProc->Release();
    m_dataProc = nullptr;
    m_logProc = nullptr;
}

void SSetDBRequeue(void (*fn)()) { g_requeue.store(fn, std::memory_order_release); }

void SServerCore::ProcessDBResults() {
    SEfStatContributer timer(m_coreType == SRCT_CENTER ? kEfStatCenterDbRet : kEfStatWorldDbRet);
    if (void (*requeue)() = g_requeue.load(std::memory_order_acquire)) requeue();
    auto drain = [this](IProcedure* proc) {
        if (!proc) return;
        while (IProcResult* r = proc->GetResult()) {
            ProcessDbRet(r);
            r->Release();
        }
    };
    drain(m_dataProc);
    for (i32 i = 0; i < m_childCount; ++i) drain(m_childs[i].data);
}

void SServerCore::EffecientStatistic() {
    m_efStat.EndFrame();
    if (!m_efStat.Breathe()) return;
    u64 now = SGetMilliSecondes64();
    if (m_statReported && now - m_lastStatReport < 1000) return;
    m_statReported = 1;
    m_lastStatReport = now;
    SMemOutput<10240> out;
    i32 count;
    if (m_coreType == SRCT_CENTER) {
        out << "Center " << " EffecientStat:" << "\n";
        count = 8;
    } else {
        out << "World " << static_cast<unsigned int>(SGetCurRunnerId()) << " EffecientStat:" << "\n";
        count = 6;
    }
    m_efStat.Output(out, -1, count);
    // The text stream ends the report with a zero byte; make sure a cut-off one is terminated too.
    char text[10241];
    std::memcpy(text, out.GetBuffer(), out.GetSize());
    text[out.GetSize()] = 0;
    m_loger.SysDbgLog(text, kDbgLogEfStat, 0);
}

// ---- the logger's view of the core ----

i32 SServerCore::LogerCurCoreType() {
    SServerCore* cur = CurCore();
    return cur ? static_cast<i32>(cur->m_coreType) : -1;
}

IProcedure* SServerCore::LogerLogProcedure() {
    SServerCore* cur = CurCore();
    return cur ? cur->m_logProc : nullptr;
}

void SServerCore::LogerCountProc(i32 id) { SLogProcedure(id); }

i32 SServerCore::LogerBridgeSend(i32 category, const char* text, i32 level) {
    SGlobalServices* gs = SGetGlobalService();
    if (!gs || !gs->IsConnected()) return 0;
    gs->SendLog(category, text, level);
    return 1;
}

i32 SServerCore::LogerPackCenterCallHeader(u8*, u32, const char*) { return -1; }

i32 SServerCore::LogerSendToCenter(const void*, u32) { return 0; }

void SSvrScriptLoger::Print(const char* text) {
    if (SServerCore* core = CurCore()) core->GetLoger().SysDbgLog(text, kDbgLogScriptPrint, 1);
}

// ---- accessors ----

IProcedure* SGetProcedure(i32 i) {
    SServerCore* c = CurCore();
    return c ? c->GetProcedure(i) : nullptr;
}

IProcedure* SGetLogProcedure(i32 i) {
    SServerCore* c = CurCore();
    return c ? c->GetLogProcedure(i) : nullptr;
}

IProcedure* GetProcInterface(i32 i) { return SGetProcedure(i); }

IScriptEnv* SGetScriptEnv() {
    SServerCore* c = CurCore();
    return c ? c->GetScriptEnv() : nullptr;
}

ILogicLoger* SGetLoger() {
    SServerCore* c = CurCore();
    return c ? &c->GetLoger() : nullptr;
}

SEfStatMgr* SGetEFStatMgr() {
    SServerCore* c = CurCore();
    return c ? &c->GetEFStatMgr() : nullptr;
}

ICompressor* SGetCompressor() {
    SServerCore* c = CurCore();
    return c ? c->GetCompressor() : nullptr;
}

i32 SSDo(const char* text) {
    SServerCore* c = CurCore();
    if (!c || !text || !c->GetScriptEnv()) return 0;
    return static_cast<i32>(c->GetScriptEnv()->DoString(text));
}

i32 SRegTimeTask(STIME_TASK_LEVEL level, STimeTaskFn fn, void* arg) {
    SServerCore* c = CurCore();
    return c ? c->GetScheduler().RegTimeTask(level, fn, arg) : 0;
}

void SRefreshTimeTask(STIME_TASK_LEVEL level, STimeTaskFn fn) {
    if (SServerCore* c = CurCore()) c->GetScheduler().RefreshTimeTask(level, fn);
}

u32 SIsCurSvrDataLimit() { return SGetSvrType() == 1 ? 1 : 0; }

// ---- random numbers and bits ----

void SSetProcessRandSeed(u32 seed) { ProcessSeed().store(seed, std::memory_order_relaxed); }

u32 SGetProcessRandSeed() { return ProcessSeed().load(std::memory_order_relaxed); }

u32 SLogicRand(i32 n) {
    if (n == 0) return 0;
    u32 value;
    if (SServerCore* c = CurCore()) {
        value = c->NextRand();
    } else {
        std::atomic<u32>& seed = ProcessSeed();
        u32 old = seed.load(std::memory_order_relaxed);
        u32 next;
        do {
            next = old * kRandMul + kRandAdd;
        } while (!seed.compare_exchange_weak(old, next, std::memory_order_relaxed));
        value = RandValue(next);
    }
    return value % static_cast<u32>(n);
}

i32 SLogicRandPercent(i32 p) { return static_cast<i32>(SLogicRand(100)) < p ? 1 : 0; }

u32 SLogicRand(i32 n, u32 add) {
    if (n == 0) return 0;
    i32 r = std::rand() % n;
    return (add + SGetMilliSecondes() + static_cast<u32>(r)) % static_cast<u32>(n);
}

i32 SLogicRandPercent(i32 p, u32 add) {
    if (p == 100) return 1;
    return static_cast<i32>(SLogicRand(100, add)) < p ? 1 : 0;
}

i32 SGetChgedValBit(i32 value, i32 bit, i32 set) {
    if (bit < 0 || bit > 31) return 0;
    u32 mask = 1u << bit;
    u32 v = static_cast<u32>(value);
    return static_cast<i32>(set ? (v | mask) : (v & ~mask));
}

i32 SGetValBit(i32 value, i32 bit) {
    if (bit < 0 || bit > 31) return 0;
    return (static_cast<u32>(value) >> bit) & 1u;
}

// ---- time windows ----

u32 SChkInHourMinuteRangeAt(i64 unixTime, i32 h1, i32 m1, i32 h2, i32 m2) {
    _ORV_DATETIME now;
    SToDataTime(unixTime, now);
    i32 t = now.hour * 60 + now.minute;
    i32 s = h1 * 60 + m1;
    i32 e = h2 * 60 + m2;
    if (s <= e) return s <= t && t <= e ? 1 : 0;
    return t >= s || t <= e ? 1 : 0;
}

u32 SChkInHourMinuteRange(i32 h1, i32 m1, i32 h2, i32 m2) {
    return SChkInHourMinuteRangeAt(SGetTime(), h1, m1, h2, m2);
}

namespace {
// (m1, d1) compared with (m2, d2): months first, days only within the same month.
i32 CmpMonthDay(i32 m1, i32 d1, i32 m2, i32 d2) {
    if (m1 != m2) return m1 < m2 ? -1 : 1;
    if (d1 != d2) return d1 < d2 ? -1 : 1;
    return 0;
}

i64 LocalInstant(i32 year, i32 month, i32 day, i32 hour, i32 minute) {
    _ORV_DATETIME dt{};
    dt.year = year;
    dt.month = month;
    dt.day = day;
    dt.hour = hour;
    dt.minute = minute;
    dt.second = 0;
    return SFromDataTime(dt);
}
}  // namespace

u32 SChkInMonthDayRangeAt(i64 unixTime, i32 mon1, i32 day1, i32 mon2, i32 day2) {
    _ORV_DATETIME today;
    SToDataTime(unixTime, today);
    i32 startYear = today.year, endYear = today.year;
    if (CmpMonthDay(mon1, day1, mon2, day2) > 0) {
        if (CmpMonthDay(today.month, today.day, mon1, day1) >= 0) {
            endYear = today.year + 1;
        } else if (CmpMonthDay(today.month, today.day, mon2, day2) <= 0) {
            startYear = today.year - 1;
        }
    }
    i64 start = LocalInstant(startYear, mon1, day1, 0, 0);
    i64 end = LocalInstant(endYear, mon2, day2, 23, 59);
    return start <= unixTime && unixTime <= end ? 1 : 0;
}

u32 SChkInMonthDayRange(i32 mon1, i32 day1, i32 mon2, i32 day2) {
    return SChkInMonthDayRangeAt(SUnixTimeStamp(), mon1, day1, mon2, day2);
}
