/*
 * Drives one world through start-up, passes and shut-down on its own runner. Center messages enter
 * through m_comm, database results through ProcessDbRet and client packets through m_msgRoutine.
 * Init opens the parts in the order they depend on each other and UnitParts closes them, with
 * m_inited telling whether the modules got as far as their Init. The free functions at the end
 * find the world from the runner they are called on.
 */
#include "core/world_core.h"

#include <cstdio>

#include "compress/mlzocompressor.h"
#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "logging/efstat.h"
#include "platform/thread.h"
#include "platform/time.h"
#include "script/script_helper.h"

namespace {

const char* const kWorldBootScript = "./scripts/utility/world.lua";
constexpr u32 kStateMsgRoom = 10240;
// The longest an idle world sleeps between passes when nothing pokes it.
constexpr u32 kIdleCapMs = 100;

// Efficiency categories of a world pass.
constexpr i32 kEfClientMsg = 0;
constexpr i32 kEfCenterMsg = 1;
constexpr i32 kEfTimeTask = 3;

}  // namespace

SWorldCore::SWorldCore(u32 worldId, IRunnerMgr* runners)
    : SServerCore(SRCT_WORLD), m_worldId(worldId), m_modules(worldId) {
    m_comm.Bind(this, &m_modules, runners, worldId);
    // Null when the slot's module lacks this interface, as the do-nothing module does; Pass tests
    // for that.
    m_msgRoutine = dynamic_cast<IWorldMsgRoutine*>(m_modules.GetModule(SWM_PLAYERSET));
}

SWorldCore::~SWorldCore() = default;

i32 SWorldCore::Init() {
    char name[32];
    char msg[96];
    auto fail = [&](const char* what) {
        std::snprintf(msg, sizeof msg, "%s %s", name, what);
        InitFailed(msg);
        return 0;
    };
    m_preparing = 0;
    // Filled before the first use of fail, which reads it by reference: world 3 gives "World3
    // Compressor Init failed".
    std::snprintf(name, sizeof name, "World%u", m_worldId);
    if (!InitCoreBase()) return 0;
    if (!InitDBProcs()) return 0;
    ICompressor* lzo = SCreateMiniLzoCompressor();
    if (!lzo) return fail("Compressor Init failed");
    SetCompressor(lzo);
    IScriptEnv* env = SCreateScriptEnv(name, 1);
    if (!env) return fail("ScriptEnv Init failed");
    SetScriptEnv(env);
    env->ResetCurPrinter(&GetScriptPrinter());
    auto open = SGetServerParts().openWorldScriptLib;
    if (!open || !env->GetState() || !open(env->GetState())) return fail("ScriptFuns Export failed");
    if (!env->DoFile(kWorldBootScript)) return fail("Script ExportLib failed");
    if (!m_comm.Init()) return fail("Communication Init failed");
    if (!m_cfgList.Init(g_CfgMgr)) return fail("Config list Init failed");
    SBindCfgList(&m_cfgList);
    // Set before the modules' Init, because that call runs all modules even when one fails, and
    // UnitParts must then still give them their Unit. A failure before this point skips it.
    m_inited = 1;
    if (!m_modules.Init()) return fail("Modules Init failed");
    if (!env->EnableGlobalDataModify(0)) return fail("Script Modify rule failed");
    return 1;
}

void SWorldCore::CoreProc(const std::atomic<u32>* stop) {
    if (!Init()) {
        // The world ends without a report; what Init opened is let go as at a normal end.
        UnitParts(0);
        return;
    }
    for (;;) {
        u32 mark = SRunnerPassMark();
        // Results are delivered on each turn, so a module can wait for a database answer during
        // start-up. The stop flag is not read until this loop has ended.
        ProcessDBResults();
        if (m_modules.StartupLoop()) break;
        SRunnerIdle(mark);
    }
    NotifyState(1);
    GetScheduler().Start();
    for (;;) {
        u32 mark = SRunnerPassMark();
        if (stop->load(std::memory_order_acquire)) break;
        Pass();
        // While preparing for the shut-down the players are logged out a few per pass: keep passing.
        SRunnerIdle(mark, m_preparing ? 1000 : SRunnerIdleBudgetUs(GetScheduler().MsUntilDue(), kIdleCapMs));
    }
    // Told once, then polled below. Center messages and database results are still handled, so a
    // module waiting for an answer can finish; client packets and timed tasks no longer run.
    m_modules.NotifyShutdown();
    for (;;) {
        u32 mark = SRunnerPassMark();
        m_comm.ProcessCenterMsg();
        ProcessDBResults();
        if (m_modules.ShutdownLoop()) break;
        SRunnerIdle(mark);
    }
    Unit();
}

void SWorldCore::Pass() {
    const i64 passStart = SGetMicroSecondes();
    {
        SEfStatContributer t(kEfCenterMsg);
        m_comm.ProcessCenterMsg();
    }
    ProcessDBResults();
    {
        SEfStatContributer t(kEfClientMsg);
        if (m_msgRoutine) m_msgRoutine->MsgRoutine();
    }
    {
        SEfStatContributer t(kEfTimeTask);
        GetScheduler().Breathe();
    }
    // Worlds keep no reports; the frame is only closed.
    GetEFStatMgr().EndFrame();
    if (SPassTimes* t = SPassTimesOf(m_worldId)) t->Add(SGetMicroSecondes() - passStart);
}

void SWorldCore::Unit() { UnitParts(1); }

void SWorldCore::UnitParts(i32 report) {
    // The modules go first, while the database, the center connection and the script state are
    // still there for them.
    if (m_inited) m_modules.Unit();
    m_inited = 0;
    // Unbound before the list's own Unit, and only when the binding is this world's list.
    if (SGetBoundCfgList() == &m_cfgList) SBindCfgList(nullptr);
    m_cfgList.Unit();
    UnitCoreBase();
    UnitDBProcs();
    if (report) {
        // Has to precede m_comm.Unit, since the message travels through m_comm.
        NotifyState(2);
        m_comm.FlushMsgToCenter();
    }
    m_comm.Unit();
    SetCompressor(nullptr);
    SetScriptEnv(nullptr);
}

// Packs the values straight behind the call header and sends the sum of both lengths: a 20-byte
// header with 10 packed bytes makes 30. If the header or a value cannot be packed, nothing is
// sent.
void SWorldCore::NotifyState(i32 state) {
    u8 buf[kStateMsgRoom];
    i32 head = SW2CRPCPackHeader("SNotiWorldState", buf, sizeof buf);
    if (head <= 0) return;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    if (!packer.PushVal(m_worldId) || !packer.PushVal(state)) return;
    m_comm.SendMsgToCenter(buf, static_cast<u32>(head + packer.GetPackedSize()));
}

void SWorldCore::ProcessDbRet(IProcResult* result) { m_modules.ProcessDbRet(result); }

i32 SWorldCore::LogerPackCenterCallHeader(u8* buf, u32 size, const char* name) {
    if (SGetWorldCommunication() != &m_comm) return -1;
    return SW2CRPCPackHeader(name, buf, size);
}

i32 SWorldCore::LogerSendToCenter(const void* msg, u32 len) {
    if (SGetWorldCommunication() != &m_comm) return 0;
    return static_cast<i32>(m_comm.SendMsgToCenter(msg, len));
}

// ---- the calling world ----

SWorldCore* SGetWorldCore() {
    SServerCore* c = static_cast<SServerCore*>(SGetCurRunnerCore());
    // The type is tested before the downcast, which is valid only for a core built with
    // SRCT_WORLD.
    return c && c->GetCoreType() == SRCT_WORLD ? static_cast<SWorldCore*>(c) : nullptr;
}

u32 SGetCurWorldId() {
    SWorldCore* w = SGetWorldCore();
    return w ? w->GetWorldId() : 0;
}

u32 IsWorldShutdownPreparing() {
    SWorldCore* w = SGetWorldCore();
    return w ? w->IsShutdownPreparing() : 0;
}

// Only raises the flag; the passes go on until the stop flag ends them.
void SWorldPrepareShutdown() {
    if (SWorldCore* w = SGetWorldCore()) w->PrepareShutdown();
}

SWorldModuleMgr* SGetWorldModuleMgr() {
    SWorldCore* w = SGetWorldCore();
    return w ? &w->GetModuleMgr() : nullptr;
}
