/*
 * Runs the center on its own runner: CoreProc goes through Init, StartupLoop, Breathe and
 * ShutdownLoop, and Unit ends both the normal run and a failed Init. A regular pass takes world
 * messages, then database results, then due timers, and the caller sleeps afterwards. World
 * runners start only when the center's own modules are ready, and those modules shut down only
 * after the worlds have stopped. The free functions at the end find the center core for their
 * caller and forward to its cross-server link.
 */
#include "core/center_core.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "compress/mlzocompressor.h"
#include "core/global_services.h"
#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "db/db_procedure.h"
#include "logging/efstat.h"
#include "pak/pakfile_mgr.h"
#include "platform/thread.h"
#include "platform/time.h"

namespace {

const char* const kCenterBootScript = "./scripts/utility/center.lua";
constexpr u32 kPrepareMsgRoom = 8192;
constexpr i32 kDbgInit = 1;
// The longest an idle center sleeps between passes when nothing pokes it.
constexpr u32 kIdleCapMs = 100;

// Efficiency categories of a center pass.
constexpr i32 kEfWorldMsg = 0;
constexpr i32 kEfTimeTask = 2;

// The database's own start-up step (procedure 99, "InitData", no arguments) on the center's data database;
// its result is dropped. The call catalogue sits above the cores, so the core queues it itself, counted the
// same way.
void CallInitData() {
    constexpr i32 kProcInitData = 99;
    SLogProcedure(kProcInitData);
    IProcedure* proc = GetProcInterface(-1);
    IProcArgs* args = proc ? proc->GetArgsInterface() : nullptr;
    if (!args) return;
    args->Begin("InitData");
    args->End(nullptr, 0);
    if (!proc->CallProcedure()) SLogDBFailed(kProcInitData);
}

}  // namespace

SCenterCore::SCenterCore(u32 worldCount, IRunnerMgr* runners)
    : SServerCore(SRCT_CENTER), m_worldCount(worldCount), m_runners(runners) {
    m_comm.Bind(this, &m_modules, runners, static_cast<i32>(worldCount));
    // A slot the factory left empty holds an idle module, which is no ICenterGate, so the cast
    // gives null. A center without a gate or link is therefore valid, and each use of m_gate and
    // m_cross tests for null.
    m_gate = dynamic_cast<ICenterGate*>(m_modules.GetModule(SCM_LOGIN));
    m_cross = dynamic_cast<ICrossSvrLink*>(m_modules.GetModule(SCM_CROSSSVR));
}

SCenterCore::~SCenterCore() = default;

// Stops at the first step that fails and undoes nothing itself; CoreProc calls Unit for that.
i32 SCenterCore::Init() {
    auto fail = [this](const char* text) {
        InitFailed(text);
        return 0;
    };
    SRefreshUnixTimeStamp();
    if (!InitCoreBase()) return 0;
    if (!InitDBProcs()) return 0;
    CallInitData();
    IScriptEnv* env = SCreateScriptEnv("Center", 1);
    if (!env) return fail("Center ScriptEnv init failed");
    SetScriptEnv(env);
    auto open = SGetServerParts().openCenterScriptLib;
    if (!open || !env->GetState() || !open(env->GetState()) || !env->DoFile(kCenterBootScript)) {
        return fail("Center Script ExportLib failed");
    }
    env->ResetCurPrinter(&GetScriptPrinter());
    ICompressor* lzo = SCreateMiniLzoCompressor();
    if (!lzo) return fail("Center Compressor Init failed");
    SetCompressor(lzo);
    // Needs the script environment set above, because it registers SCallWorld there and fails
    // without one.
    if (!m_comm.Init()) return fail("Center Communication init failed");
    if (!m_cfgList.Init(g_CfgMgr)) return fail("Center ConfigList init failed");
    // Bound before the modules start, so that SGetCenterCfg already works inside their Init.
    SBindCfgList(&m_cfgList);
    // Set before the modules' Init, not after: when one module fails, the others have still been
    // initialised, and Unit must reach them.
    m_inited = 1;
    if (!m_modules.Init()) return fail("Center Module init failed");
    if (!env->EnableGlobalDataModify(0)) return fail("Center Script Modify rule failed");
    return 1;
}

void SCenterCore::CoreProc(const std::atomic<u32>* stop) {
    if (!Init()) {
        // The worlds were never started; what Init opened is let go as at a normal end.
        SReportStartResult(0);
        Unit();
        return;
    }
    StartupLoop(stop);
    Breathe(stop);
    ShutdownLoop();
    Unit();
}

void SCenterCore::Breathe(const std::atomic<u32>* stop) {
    while (!IsQuit()) {
        // The mark has to be taken before the work. Taken after Routine, it would hide a poke that
        // arrived during the pass, and the runner could sleep on waiting work.
        u32 mark = SRunnerPassMark();
        if (stop->load(std::memory_order_acquire)) {
            SetQuit(1);
            break;
        }
        Routine();
        SRunnerIdle(mark, IdleUs());
    }
}

u32 SCenterCore::IdleUs() {
    // The bridge and the cross-server link are polled sockets that poke nothing: keep them within 1 ms.
    if (SGetGlobalService()->IsConnected() || (m_cross && SIsCrossSvrEnabled())) return 1000;
    // The seconds clock is refreshed by the pass, so the center also wakes just after each second turns.
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // Milliseconds to the next full second, plus one to land just behind it: at 250 ms into the
    // second this is 1000 - 250 + 1 = 751. The division rounds down, so the result is at least 2.
    i64 toSecond = 1000 - ts.tv_nsec / 1000000 + 1;
    i64 due = GetScheduler().MsUntilDue();
    // A negative due means no timed task, and the second's turn decides alone. With 751 ms to the
    // turn, a task due in 40 ms gives 40; without a task 751 goes in, and kIdleCapMs limits the
    // sleep to 100.
    return SRunnerIdleBudgetUs(due < 0 || due > toSecond ? toSecond : due, kIdleCapMs);
}

void SCenterCore::SnapshotGone(u8* gone) const {
    for (u32 w = 1; w <= m_worldCount; ++w) {
        IRunner* r = m_runners ? m_runners->GetRunner(w) : nullptr;
        // A missing runner counts as ended, or the waits would never finish for it.
        gone[w - 1] = !r || !r->IsRunning() ? 1 : 0;
    }
}

i32 SCenterCore::WorldsSettled(u32 want, const u8* goneBeforeDrain) const {
    // GetMessager has no const form; only the state is read through it.
    SCenterCommunication& comm = const_cast<SCenterCommunication&>(m_comm);
    for (u32 w = 1; w <= m_worldCount; ++w) {
        SC2WMessager* m = comm.GetMessager(w);
        if (m && m->GetState() == want) continue;
        if (goneBeforeDrain && goneBeforeDrain[w - 1]) continue;
        return 0;
    }
    return 1;
}

void SCenterCore::StartupLoop(const std::atomic<u32>* stop) {
    for (;;) {
        u32 mark = SRunnerPassMark();
        SRefreshUnixTimeStamp();
        // Handled inside the wait, since a module may need the answer to a query before it can
        // report itself ready.
        ProcessDBResults();
        if (m_modules.StartupLoop()) break;
        SRunnerIdle(mark);
    }
    for (u32 w = 1; w <= m_worldCount; ++w) {
        if (IRunner* r = m_runners ? m_runners->GetRunner(w) : nullptr) r->Startup();
    }
    GetScheduler().Start();

    // A world whose runner had ended before a drain and still has not reported state 1 never will.
    std::unique_ptr<u8[]> gone(new u8[m_worldCount ? m_worldCount : 1]());
    u32 failed = 0;
    while (!m_comm.IsAllWorldStartupReady()) {
        u32 mark = SRunnerPassMark();
        if (stop->load(std::memory_order_acquire)) {
            failed = 1;
            break;
        }
        if (!SGetGlobalService()->ServiceLoop()) SetQuit(1);
        SRefreshUnixTimeStamp();
        // The snapshot must precede the drain. A runner already ended here has put its last
        // message in the ring, so the drain below still reads its report. One that reports and
        // ends between the two lines has gone 0 in this pass and state 1 in the next, and is not
        // taken for dead.
        SnapshotGone(gone.get());
        m_comm.ProcessWorldMsg();
        ProcessDBResults();
        u32 dead = 0;
        for (u32 w = 1; w <= m_worldCount; ++w) {
            SC2WMessager* m = m_comm.GetMessager(w);
            if (gone[w - 1] && m && m->GetState() != W2C_STATE_STARTED) {
                char line[64];
                std::snprintf(line, sizeof line, "World%u ended before it started", w);
                GetLoger().SysDbgLog(line, kDbgInit, 3);
                SWriteStartupLog(line);
                dead = 1;
            }
        }
        // Tested after the loop, so that every dead world gets its own log line first.
        if (dead) {
            SReportStartResult(0);
            failed = 1;
            break;
        }
        SRunnerIdle(mark);
    }
    if (failed) {
        // With the quit flag up, Breathe returns without a pass and CoreProc goes on to the
        // ordered shutdown, which also stops the worlds that did start.
        SetQuit(1);
        return;
    }
    if (IPakfileMgr* pak = SGetGlobalPakfileMgr()) pak->Uninit();
    if (m_gate && !m_gate->OpenGate()) {
        GetLoger().SysDbgLog("LoginMgr Open Gate failed", kDbgInit, 3);
        SWriteStartupLog("LoginMgr Open Gate failed");
        SReportStartResult(0);
        SetQuit(1);
        return;
    }
    SGetGlobalService()->SendSvrStartupReady();
    std::printf("Server Start ready ...\n");
    // Output to a pipe or file is buffered, so without the flush a watching process might see the
    // ready line much later.
    std::fflush(stdout);
    SReportStartResult(1);
}

void SCenterCore::Routine() {
    const i64 passStart = SGetMicroSecondes();
    if (!SGetGlobalService()->ServiceLoop()) SetQuit(1);
    if (m_cross) m_cross->Breathe();
    // Precedes messages, results and timers so that their handlers work with the current second.
    SRefreshUnixTimeStamp();
    {
        SEfStatContributer t(kEfWorldMsg);
        m_comm.ProcessWorldMsg();
    }
    ProcessDBResults();
    {
        SEfStatContributer t(kEfTimeTask);
        GetScheduler().Breathe();
    }
    EffecientStatistic();
    // Covers the work of the pass only; the sleep comes later, in the caller.
    if (SPassTimes* t = SPassTimesOf(0)) t->Add(SGetMicroSecondes() - passStart);
}

void SCenterCore::CloseGate() {
    if (m_gate) m_gate->CloseGate();
}

void SCenterCore::ShutdownLoop() {
    std::printf("Server shutdowning ...\n");
    std::fflush(stdout);
    // Must come first: the wait below ends when no session is left, and new clients could keep it
    // from getting there.
    CloseGate();
    u8 buf[kPrepareMsgRoom];
    i32 head = SC2WRPCPackHeader("SWorldPrepareShutdown", buf, sizeof buf);
    // The call has no values, so the header is the whole message. It is only queued here and
    // leaves with the flush in the next Routine.
    if (head > 0) m_comm.SendMsgToWorld(SWORLD_ID_ALL, buf, head);
    // Runs at least one pass even without a gate or sessions, so the queued call is flushed to the
    // worlds before their runners are told to stop.
    do {
        u32 mark = SRunnerPassMark();
        Routine();
        SRunnerIdle(mark);
    } while (m_gate && m_gate->GetSessionCount() != 0);

    for (u32 w = 1; w <= m_worldCount; ++w) {
        if (IRunner* r = m_runners ? m_runners->GetRunner(w) : nullptr) r->Shutdown();
    }
    // A world that ended without reporting state 2 (it never started) is not waited for.
    std::unique_ptr<u8[]> gone(new u8[m_worldCount ? m_worldCount : 1]());
    // The array is still all 0 at the first check, so only reports of state 2 count there. Later
    // checks use the snapshot taken before the last drain, for the same reason as in StartupLoop.
    while (!WorldsSettled(W2C_STATE_STOPPED, gone.get())) {
        u32 mark = SRunnerPassMark();
        SnapshotGone(gone.get());
        Routine();
        SRunnerIdle(mark);
    }
    SGetGlobalService()->SendShutState();
    m_modules.NotifyShutdown();
    // Only database results and the modules' own steps run from here on. World messages and timed
    // tasks are no longer served, so a module's shutdown must not wait for either.
    for (;;) {
        u32 mark = SRunnerPassMark();
        SRefreshUnixTimeStamp();
        ProcessDBResults();
        if (m_modules.ShutdownLoop()) break;
        SRunnerIdle(mark);
    }
    GetScheduler().Stop();
}

// Also runs after an Init that stopped halfway, so each step has to cope with parts that were
// never set up. The modules go first, while configuration, messaging, script state and database
// procedures still exist.
void SCenterCore::Unit() {
    if (m_inited) m_modules.Unit();
    m_inited = 0;
    // The thread's binding is dropped before the list is torn down, and only when it is this list,
    // since Init may have failed before binding it.
    if (SGetBoundCfgList() == &m_cfgList) SBindCfgList(nullptr);
    m_cfgList.Unit();
    m_comm.Unit();
    SetScriptEnv(nullptr);
    SetCompressor(nullptr);
    UnitCoreBase();
    UnitDBProcs();
}

void SCenterCore::ProcessDbRet(IProcResult* result) { m_modules.ProcessDbRet(result); }

SCenterCore* SGetCenterCoreOfCall() {
    if (SCenterCore* c = SGetCenterCore()) return c;
    SServerCore* cur = static_cast<SServerCore*>(SGetCurRunnerCore());
    // The current runner may carry a core of another type; the check is what makes the downcast
    // valid.
    return cur && cur->GetCoreType() == SRCT_CENTER ? static_cast<SCenterCore*>(cur) : nullptr;
}

SCenterModuleMgr* SGetCenterModuleMgr() {
    SCenterCore* c = SGetCenterCoreOfCall();
    return c ? &c->GetModuleMgr() : nullptr;
}

i32 SSendMsgToChildSvr(int child, u8* msg, int len) {
    SCenterCore* c = SGetCenterCoreOfCall();
    ICrossSvrLink* link = c ? c->GetCrossLink() : nullptr;
    return link ? link->SendMsgToChildSvr(child, msg, len) : 0;
}

i32 SSendMsgToParentSvr(u8* msg, int len) {
    SCenterCore* c = SGetCenterCoreOfCall();
    ICrossSvrLink* link = c ? c->GetCrossLink() : nullptr;
    return link ? link->SendMsgToParentSvr(msg, len) : 0;
}

i32 SCrossFindChildSvr(u32 svrId) {
    SCenterCore* c = SGetCenterCoreOfCall();
    ICrossSvrLink* link = c ? c->GetCrossLink() : nullptr;
    return link ? link->FindValidChildSvr(svrId) : -1;
}

namespace {
// One value per thread: -1 outside a cross-server call, otherwise a child's link index or
// kCrossCallParent.
thread_local i32 t_crossCallChild = -1;
}  // namespace

i32 SGetCrossCallChild() { return t_crossCallChild; }

// Keeps the former value, so scopes can nest: a call from child 3 inside one from the parent goes
// from -2 to 3 and back to -2. Scopes must end on the thread that opened them, in reverse order.
SCrossCallChildScope::SCrossCallChildScope(i32 child) : m_saved(t_crossCallChild) { t_crossCallChild = child; }
SCrossCallChildScope::~SCrossCallChildScope() { t_crossCallChild = m_saved; }
