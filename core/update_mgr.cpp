/*
 * Drives one configuration hot update at a time through the center and its worlds, as a state
 * machine stepped by a 1000 ms task. A queued request goes to SCUS_LOADING while the updater
 * works; then the center switches its own readers, and SCUS_WORLDS lasts until the worlds have
 * answered. SCUS_FINISHING waits for the updater to stop, logs the result line and returns to
 * SCUS_IDLE. On the world side, DoUpdate switches the readers and leaves a pending answer that the
 * world's own task retries. Init comes before any request, because m_updater and m_worldStates are
 * set there.
 */
#include "core/update_mgr.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/c2w_messager.h"
#include "core/center_communication.h"
#include "core/center_core.h"
#include "core/cfg_updater.h"
#include "core/logiccfg.h"
#include "core/operator_cmds.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "core/world_core.h"
#include "logging/logic_loger.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"

namespace {

constexpr u32 kDoUpdateRoom = 8192;
constexpr u32 kUpDoneRoom = 10240;
constexpr u32 kResultRoom = 1024;
constexpr i32 kLogEvent = 3;
constexpr i32 kLogLevel = 1;

void CenterTask(void* arg) { static_cast<SCenterUpdateMgr*>(arg)->UpdateRoutine(); }
void WorldTask(void* arg) { static_cast<SWorldUpdateMgr*>(arg)->UpdateRoutine(); }

SCenterUpdateMgr* CenterMgr() { return SGetCenterModuleAs<SCenterUpdateMgr>(SCM_UPDATE); }

// The list has three entries even when fewer tables are asked for; a null name becomes an empty
// one, which CheckComplete leaves out of the result line.
i32 QueueFromOperator(const char* const names[3], const char* centerCmd, const char* worldCmd) {
    SCenterUpdateMgr* mgr = CenterMgr();
    if (!mgr) return 0;
    std::vector<std::string> list;
    for (i32 i = 0; i < 3; ++i) list.emplace_back(names[i] ? names[i] : "");
    return static_cast<i32>(mgr->QueueUpdateTask(list, centerCmd, worldCmd));
}

void Log(const char* text) {
    if (ILogicLoger* loger = SGetLoger()) loger->SysDbgLog(text, kLogEvent, kLogLevel);
}

// Appends piece when it fits whole, leaving room for the closing "]\n" and the terminating zero.
void Append(char* buf, size_t& used, const char* piece) {
    size_t n = std::strlen(piece);
    // The 3 covers "]\n" and the zero: with 1000 bytes used, a piece of 21 still fits (1024) and
    // one of 22 is dropped whole.
    if (used + n + 3 > kResultRoom) return;
    std::memcpy(buf + used, piece, n);
    used += n;
    buf[used] = 0;
}

}  // namespace

SCenterUpdateMgr::~SCenterUpdateMgr() { Unit(); }

u32 SCenterUpdateMgr::Init() {
    if (!g_CfgMgr) return 0;
    if (m_updater) m_updater->Release();
    m_updater = g_CfgMgr->AquireCfgUpdater(1);
    if (!m_updater) return 0;
    m_worldCount = SGetWorldNum();
    // The new array is uninitialised, so ClearUpdateState below must run before a state is read;
    // it needs m_worldCount set as well.
    m_worldStates.reset(new (std::nothrow) u32[m_worldCount > 0 ? m_worldCount : 1]);
    if (!m_worldStates) return 0;
    ClearUpdateState();
    if (!SRegTimeTask(STTL_1000MS, CenterTask, this)) return 0;
    // Installed last, so an operator request cannot arrive through it before the updater, the
    // states and the task exist.
    SSetUpdateQueuer(QueueFromOperator);
    return 1;
}

void SCenterUpdateMgr::Unit() {
    // The destructor calls Unit again; with m_updater already null, that second run leaves the
    // installed queuer alone.
    if (m_updater) SSetUpdateQueuer(nullptr);
    m_worldStates.reset();
    if (m_updater) m_updater->Release();
    m_updater = nullptr;
}

u32 SCenterUpdateMgr::QueueUpdateTask(const std::vector<std::string>& names, const char* centerCmd,
                                      const char* worldCmd) {
    if (!m_updater || m_state != SCUS_IDLE) return 0;
    m_names = names;
    m_centerCmd = centerCmd ? centerCmd : "";
    m_worldCmd = worldCmd ? worldCmd : "";
    m_state = SCUS_QUEUED;
    return 1;
}

void SCenterUpdateMgr::NotiWorldUpDone(i32 worldId) {
    if (!m_worldStates || worldId < 1 || worldId > m_worldCount) return;
    // The update does not advance here: the next CheckWorldUpdate sees the 3. World 2, for
    // example, is entry 1.
    if (m_worldStates[worldId - 1] == 2) m_worldStates[worldId - 1] = 3;
}

void SCenterUpdateMgr::UpdateRoutine() {
    switch (m_state) {
    case SCUS_QUEUED:
        StartUpdate();
        break;
    case SCUS_LOADING:
        // When neither branch applies, loading is still going on and the next tick asks again.
        if (m_updater->IsReaderCanUpdate()) {
            ReaderUpdate();
        } else if (!m_updater->IsUpdating()) {
            // The thread gave up (a failed or unknown table, or the package list): nothing switched.
            m_state = SCUS_FINISHING;
            CheckComplete();
        }
        break;
    case SCUS_WORLDS:
        if (CheckWorldUpdate()) StopUpdate();
        break;
    case SCUS_FINISHING:
        CheckComplete();
        break;
    default:
        break;
    }
}

void SCenterUpdateMgr::StartUpdate() {
    if (m_updater->BeginUpdate(m_names)) {
        m_state = SCUS_LOADING;
    } else {
        // A refused start drops the request without a result line and accepts the next one.
        ClearUpdateState();
    }
}

void SCenterUpdateMgr::ReaderUpdate() {
    CenterReaderUpdate();
    // The center has switched before a world is told. Telling starts in this same tick, and with
    // no worlds CheckWorldUpdate returns 1 at once, so the update goes straight to finishing.
    for (i32 i = 0; i < m_worldCount; ++i) m_worldStates[i] = 1;
    m_state = SCUS_WORLDS;
    if (CheckWorldUpdate()) StopUpdate();
}

void SCenterUpdateMgr::CenterReaderUpdate() {
    // The readers switch before the command runs, so the command works with the center's list
    // already updated.
    if (SCenterCore* center = SGetCenterCoreOfCall()) center->GetCfgList().UpdateAll();
    IScriptEnv* env = SGetScriptEnv();
    if (!env) return;
    env->ClearLoadedHistry();
    env->EnableGlobalDataModify(1);
    if (!m_centerCmd.empty()) env->DoString(m_centerCmd.c_str());
    env->EnableGlobalDataModify(0);
}

// Returns 1 when every world is at 3, and tells those still at 1. With states {3, 2, 1} it sends
// to world 3 alone, leaves {3, 2, 2} if the send succeeds, and returns 0.
u32 SCenterUpdateMgr::CheckWorldUpdate() {
    u32 all = 1;
    for (i32 i = 0; i < m_worldCount; ++i) {
        if (m_worldStates[i] == 3) continue;
        all = 0;
        if (m_worldStates[i] != 1) continue;
        u8 buf[kDoUpdateRoom];
        i32 head = SC2WRPCPackHeader("SWorldDoUpdate", buf, sizeof buf);
        if (head <= 0) continue;
        SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
        if (!packer.PushVal(m_worldCmd.c_str())) continue;
        // A world moves to 2 after a successful send; otherwise it stays at 1 and the next tick
        // tries again.
        if (SSendMsgToWorld(static_cast<u32>(i + 1), buf, head + packer.GetPackedSize()) > 0) m_worldStates[i] = 2;
    }
    return all;
}

void SCenterUpdateMgr::StopUpdate() {
    m_updater->NotifyReaderUpdateDone();
    m_state = SCUS_FINISHING;
}

void SCenterUpdateMgr::CancelUpdate() {
    m_updater->CancelUpdate();
    m_state = SCUS_FINISHING;
}

void SCenterUpdateMgr::CheckComplete() {
    // The updater may still be working after StopUpdate or CancelUpdate, so this is called again
    // each tick until it has stopped.
    if (m_updater->IsUpdating()) return;
    char buf[kResultRoom];
    size_t used = 0;
    buf[0] = 0;
    Append(buf, used, "UpdateResult[");
    for (const std::string& name : m_names) {
        if (name.empty()) continue;
        char piece[320];
        // The longest piece is 256 + 7 + 10 + 1 characters and the zero, 275 bytes, so it fits the
        // 320.
        std::snprintf(piece, sizeof piece, "%.256s State %u ", name.c_str(), m_updater->GetTaskStatus(name.c_str()));
        Append(buf, used, piece);
    }
    // Copies the terminating zero too. Append keeps used at 1021 or less, so these three bytes end
    // within the buffer.
    std::memcpy(buf + used, "]\n", 3);
    Log(buf);
    // The task states are read above, before EndUpdate, and the names are cleared last because the
    // line is built from them.
    m_updater->EndUpdate();
    ClearUpdateState();
}

void SCenterUpdateMgr::ClearUpdateState() {
    m_names.clear();
    m_centerCmd.clear();
    m_worldCmd.clear();
    for (i32 i = 0; m_worldStates && i < m_worldCount; ++i) m_worldStates[i] = 0;
    m_state = SCUS_IDLE;
}

// Called repeatedly until it returns 1. From SCUS_LOADING, one call cancels, later ones wait in
// CheckComplete, and the call after the return to idle gives 1.
u32 SCenterUpdateMgr::ShutdownLoop() {
    switch (m_state) {
    case SCUS_IDLE:
        return 1;
    case SCUS_QUEUED:
        ClearUpdateState();
        return 0;
    case SCUS_LOADING:
        CancelUpdate();
        return 0;
    case SCUS_WORLDS:
        // Gives the worlds one last check: if they have all answered, the update ends normally,
        // otherwise it is cancelled.
        if (CheckWorldUpdate()) {
            StopUpdate();
        } else {
            CancelUpdate();
        }
        return 0;
    default:
        // A reader that never lets go would keep the thread waiting for ever: the shut-down ends it.
        m_updater->CancelUpdate();
        CheckComplete();
        return 0;
    }
}

u32 SWorldUpdateMgr::Init() { return SRegTimeTask(STTL_1000MS, WorldTask, this) ? 1 : 0; }

void SWorldUpdateMgr::DoUpdate(const char* command) {
    if (SWorldCore* world = SGetWorldCore()) world->GetCfgList().UpdateAll();
    if (IScriptEnv* env = SGetScriptEnv()) {
        env->EnableGlobalDataModify(1);
        env->ClearLoadedHistry();
        // A failed command is logged but does not hold back the answer, so the center learns that
        // the world switched, not that the command worked.
        if (command && *command && !env->DoString(command)) Log("SWorldUpdateMgr do scripit cmd failed.");
        env->EnableGlobalDataModify(0);
    }
    m_notifyPending = 1;
    CheckSendNotify();
}

void SWorldUpdateMgr::UpdateRoutine() { CheckSendNotify(); }

u32 SWorldUpdateMgr::CheckSendNotify() {
    if (!m_notifyPending) return 1;
    u8 buf[kUpDoneRoom];
    i32 head = SW2CRPCPackHeader("SNotiWorldUpDone", buf, sizeof buf);
    if (head <= 0) return 0;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    if (!packer.PushVal(SGetCurWorldId())) return 0;
    if (!SSendMsgToCenter(buf, head + packer.GetPackedSize())) return 0;
    // Cleared after the send was accepted; each earlier return keeps the answer pending for the
    // next UpdateRoutine.
    m_notifyPending = 0;
    return 1;
}

ICenterLogicModule* SMakeCoreUpdateCenterModule(u32 slot) {
    return slot == SCM_UPDATE ? new SCenterUpdateMgr : nullptr;
}

IWorldLogicModule* SMakeCoreUpdateWorldModule(u32 slot) { return slot == SWM_UPDATE ? new SWorldUpdateMgr : nullptr; }

u32 SUpdateCfg(const char* name) {
    if (!name || !*name) return 0;
    SCenterUpdateMgr* mgr = CenterMgr();
    // Both commands are empty, so neither the center nor the worlds run a script text for this
    // request.
    return mgr ? mgr->QueueUpdateTask({name}, "", "") : 0;
}

void SNotiWorldUpDone(u32 worldId) {
    if (SCenterUpdateMgr* mgr = CenterMgr()) mgr->NotiWorldUpDone(static_cast<i32>(worldId));
}

void SWorldDoUpdate(const char* command) {
    if (SWorldUpdateMgr* mgr = SGetWorldModuleAs<SWorldUpdateMgr>(SWM_UPDATE)) mgr->DoUpdate(command);
}
