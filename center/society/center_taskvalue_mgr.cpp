/*
 * Keeps the server-wide task values and switches in shared integers, loads and saves the values
 * through the database and drives timed activities from a one-second tick. Init queues two loads,
 * whose answers reach ProcessDbRet later and set the bits of m_loadFlags; saves and the weekly
 * turn-over wait for bit 0. Changed values are noticed through a shared flag that Routine takes
 * and turns into a save. Switch changes pass through ChgTaskEnbaled, which also tells the script
 * hook and the worlds.
 */
#include "center/society/center_taskvalue_mgr.h"

#include <cstring>

#include "center/login/login_calls.h"
#include "center/society/center_chatmgr.h"
#include "center/task/center_crtactivity_mgr.h"
#include "center/task/centerglobal_boss.h"
#include "core/center_core.h"
#include "core/center_shrdata.h"
#include "core/cfg_list.h"
#include "core/ini_config.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/tab_config.h"
#include "core/time_task.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "records/task_cols.h"
#include "records/task_hook.h"
#include "records/task_time.h"
#include "script/scriptenv.h"

SCenterGlobalTaskMgr* SGetCenterGlobalTaskMgr() { return SGetCenterModuleAs<SCenterGlobalTaskMgr>(SCM_GLOBALTASK); }

namespace {

// First byte of the database contexts made here. The operation follows as the second byte, and
// ProcessDbRet tells the answers apart by it.
constexpr u8 kGTaskDb = 8;
constexpr u8 kOpSave = 0, kOpValues = 1, kOpOpenTime = 2;
// playercfg.ini, section PlayerCommonVar: player_daytask_hour, player_weaktask_wday.
constexpr i32 kCfgCommonVar = 0, kCfgDayTaskHour = 176, kCfgWeekTaskDay = 189;
// One week in seconds: 7 * 24 * 3600.
constexpr i64 kWeek = 604800;
constexpr i32 kTimedActivity = 2, kActivityCategory = 3;
constexpr const char* kCenterTaskScript = "./scripts/task/preload_center.lua";

const STabConfigHelper* TaskTable() { return SGetCoreCfgChecked<STabConfigHelper>(SWCP_task, SCCP_task); }

// A missing key (-1) reads as 0: Sunday, midnight.
i32 PlayerCommonVar(i32 key) {
    // Without the config the result is 0 as well, so callers get a usable weekday or hour in
    // either case.
    auto* cfg = SGetCoreCfgAs<SIniConfigHelper>(SWCP_PlayerCfg, SCCP_PlayerCfg);
    const i32 v = cfg ? static_cast<i32>(cfg->GetInt(kCfgCommonVar, key)) : 0;
    return v < 0 ? 0 : v;
}

_ORV_DATETIME Now() {
    _ORV_DATETIME d;
    SGetDateTime(d);
    return d;
}

}  // namespace

u32 SCenterGlobalTaskMgr::Init() {
    m_loadFlags = 0;
    m_shutdownSaved = m_shutdownDone = 0;
    if (!SPublishScriptGlobal(this, "SCenterGlobalTaskMgr", "CGTask")) return 0;
    // The scripts run before the task table is read, because ReloadTaskCfg can already fire the
    // OnTaskEnable and OnTaskDisable hooks.
    if (!ReloadScripts()) return 0;
    ReloadTaskCfg();
    if (!SRegTimeTask(STTL_1000MS, [](void* self) { static_cast<SCenterGlobalTaskMgr*>(self)->Routine(); }, this))
        return 0;
    if (!SRegTimeTask(STTL_100MS, [](void* self) { static_cast<SCenterGlobalTaskMgr*>(self)->HiRoutine(); }, this))
        return 0;
    // Without the values nothing that depends on them runs (no saves, no weekly turn-over).
    if (!Load()) SWriteStartupLog("Global task data load failed");
    // Init succeeds even when Load failed. StartupLoop then keeps answering 0, because at least
    // one of its two bits stays clear until a later Load brings the answer.
    return 1;
}

u32 SCenterGlobalTaskMgr::Load() {
    u8 values[2] = {kGTaskDb, kOpValues};
    u8 open[2] = {kGTaskDb, kOpOpenTime};
    // The two loads are independent: when the second cannot be queued, this one stays queued and
    // its values can still arrive after a return of 0.
    if (!SDBGetGlobal(0, values, sizeof values, -1)) return 0;
    return SDBGetSvrOpenDate(open, sizeof open, -1) ? 1 : 0;
}

u32 SCenterGlobalTaskMgr::Save(u32 shutdown) {
    // Saving before the load would overwrite the stored values with whatever the shared integers
    // hold at that time. A shut-down in this state also leaves m_shutdownSaved at 0, so
    // ShutdownLoop does not wait.
    if (!IsLoaded()) return 1;
    u8 blob[kBlobSize];
    for (u32 id = 1; id <= kValues; ++id) {
        const i32 v = GetTaskVal(id);
        // Ids start at 1 and the blob at byte 0, so value 13 takes bytes 48 to 51 and value 500
        // the last four, 1996 to 1999. OnValuesLoaded relies on the same layout.
        std::memcpy(blob + (id - 1) * 4, &v, 4);
    }
    // The third byte comes back with the answer, which is how ProcessDbRet tells the shut-down
    // save from an ordinary one.
    u8 ctx[3] = {kGTaskDb, kOpSave, static_cast<u8>(shutdown ? 1 : 0)};
    if (!SDBSetGlobal(0, SBinary{blob, sizeof blob}, ctx, sizeof ctx, -1)) return 0;
    if (shutdown) m_shutdownSaved = static_cast<u32>(SGetTime());
    return 1;
}

u32 SCenterGlobalTaskMgr::ShutdownLoop() {
    if (m_shutdownSaved == 0 || m_shutdownDone) return 1;
    // The wait must be exceeded: for a save queued at second 1000 this still gives 0 at 1030 and
    // gives 1 at 1031.
    return SGetTime() - static_cast<i64>(m_shutdownSaved) > kShutdownWait ? 1 : 0;
}

void SCenterGlobalTaskMgr::Unit() {
    m_loadFlags = 0;
    m_activities.clear();
}

u32 SCenterGlobalTaskMgr::ReloadScripts() {
    IScriptEnv* env = SGetScriptEnv();
    if (!env || !env->DoFile(kCenterTaskScript)) {
        SWriteStartupLog("Center task scripts failed to run");
        return 0;
    }
    return 1;
}

void SCenterGlobalTaskMgr::ReloadTaskCfg() {
    // The list is emptied before the table is checked, so without a table no timed activity runs,
    // while the switches keep their state. The announcement times are forgotten too.
    m_activities.clear();
    const STabConfigHelper* t = TaskTable();
    if (!t) return;
    for (i32 row = 0; row < t->GetRowNum(); ++row) {
        const u32 id = t->GetInt(row, STCC_ID);
        if (id == 0 || t->GetInt(row, STCC_PUBLISH) == 0) continue;
        const i32 enabled = static_cast<i32>(t->GetInt(row, STCC_ENABLED));
        if (enabled == 1) {
            ChgTaskEnbaled(id, 1);
            continue;
        }
        // Timed activities are switched off here as well. RoutineActivity opens them again on its
        // next pass if their window asks for it.
        ChgTaskEnbaled(id, 0);
        if (enabled == kTimedActivity && static_cast<i32>(t->GetInt(row, STCC_CATEGORY)) == kActivityCategory)
            m_activities.push_back({id, 0});
    }
}

void SCenterGlobalTaskMgr::ChgTaskEnbaled(u32 id, u32 value) {
    if (id < 1 || id > kTasks || SGetGlobalTaskSwitch(id) == value) return;
    // The shared switch is written before the hook and the worlds are told, so whoever reads it in
    // response finds the new value. Task 1 uses the first switch slot, hence id - 1.
    SChgCenterUComShrData(static_cast<i32>(SCSD_GTASK_SWITCH_FIRST + id - 1), value);
    STaskHook h(value ? "OnTaskEnable" : "OnTaskDisable");
    h.Num(id).Call();
    SCallWorldByName(SWORLD_ID_ALL, "GTask:ChgTaskEnbaled", id, value);
}

void SCenterGlobalTaskMgr::Banner(u32 stringId, u32 taskId) {
    SCenterChatMgr* chat = SGetCenterChatMgr();
    const STabConfigHelper* t = TaskTable();
    if (!chat || !t) return;
    // The name is taken from row taskId - 1, which relies on the task table holding task n in row
    // n - 1.
    chat->ShowBannerToAll(stringId, 5, 0, t->GetStr(static_cast<i32>(taskId) - 1, STCC_NAME), "", "", "", 1, 1);
}

void SCenterGlobalTaskMgr::RoutineActivity(const _ORV_DATETIME& now, i64 unixNow) {
    for (SActivityGState& a : m_activities) {
        const STaskTimeObj window(a.id);
        // The gap of 720 s is longer than the lead of 360 s, so one opening gets one early
        // announcement: sent with 300 s left, it blocks the next for 720 s, and by then the
        // opening has passed. The initial 0 lets the first one through.
        if (unixNow - static_cast<i64>(a.lastBanner) > kBannerGap) {
            const i64 left = window.GetLeftTimeTo(1, now);
            if (left >= 1 && left <= kBannerLead) {
                a.lastBanner = static_cast<u32>(unixNow);
                Banner(kBannerSoon, a.id);
            }
        }
        // The switch is read once, so an activity changes state at most once in a pass. The
        // opening banner ignores the gap but restarts it.
        const u32 on = GetTaskEnbaled(a.id);
        if (on && window.NeedClose(now)) {
            ChgTaskEnbaled(a.id, 0);
        } else if (!on && window.NeedOpen(now)) {
            ChgTaskEnbaled(a.id, 1);
            a.lastBanner = static_cast<u32>(unixNow);
            Banner(kBannerOpen, a.id);
        }
    }
}

void SCenterGlobalTaskMgr::ProcessDbRet(IProcResult* result) {
    u32 n = 0;
    const u8* ctx = result ? result->GetParam(n) : nullptr;
    if (!ctx || n < 2) return;
    if (ctx[1] == kOpSave && n >= 3 && ctx[2] != 0) m_shutdownDone = 1;
    if (ctx[1] == kOpValues) OnValuesLoaded(result);
    if (ctx[1] == kOpOpenTime) OnOpenTimeLoaded(result);
}

void SCenterGlobalTaskMgr::OnValuesLoaded(IProcResult* r) {
    if (m_loadFlags != 0 || r->GetRetCode() == 0 || r->GetExeCode() != 0) return;
    const u8* data = nullptr;
    const u32 n = r->GetRowCount() > 0 ? r->GetData(0, 0, data) : 0;
    // A missing or empty record leaves the values as they are and still counts as loaded below, so
    // a server without stored values can start and save.
    if (data && n > 0) {
        // A shorter blob fills just the values it holds and a longer one is cut at 500. With 10
        // bytes, count is 2 and the last two bytes are ignored.
        const u32 count = (n < kBlobSize ? n : kBlobSize) / 4;
        for (u32 i = 0; i < count; ++i) {
            i32 v = 0;
            std::memcpy(&v, data + i * 4, 4);
            SChgCenterComShrData(static_cast<i32>(i) + SCSD_GTASK_FIRST, v);
        }
        // The values now equal the stored ones, so the flag is lowered to keep the next Routine
        // from saving them straight back.
        SChgCenterComShrData(SCSD_GTASK_CHANGED, 0);
    }
    m_loadFlags |= 1u;
}

void SCenterGlobalTaskMgr::OnOpenTimeLoaded(IProcResult* r) {
    if (m_loadFlags & 2u || r->GetRetCode() == 0 || r->GetExeCode() != 0) return;
    u32 t = 0;
    if (r->GetRowCount() > 0) r->GetData(0, 0, t);
    // An opening time of 0 counts as a failed load: bit 1 stays clear and StartupLoop does not
    // report ready.
    if (t == 0) {
        if (ILogicLoger* l = SGetLoger()) l->SysDbgLog("Svr opentime load failed", 1, 3);
        return;
    }
    SChgCenterComShrData(SCSD_OPEN_TIME, static_cast<i32>(t));
    m_loadFlags |= 2u;
}

void SCenterGlobalTaskMgr::Routine() {
    // The flag is taken before the values are copied, so a world's change made meanwhile raises it again and
    // is in the next save; a save that cannot be queued leaves it raised.
    if (IsLoaded() && SXchgCenterComShrData(SCSD_GTASK_CHANGED, 0) != 0)
        if (!Save(0)) SChgCenterComShrData(SCSD_GTASK_CHANGED, 1);
    // Unlike the save and the weekly turn-over, the activities do not wait for the loaded values;
    // they need just the task table and the switches.
    RoutineActivity(Now(), SGetTime());
    SGBossActiveCenter(SGetGBoss());
    ActivePerweak();
}

void SCenterGlobalTaskMgr::HiRoutine() { SGetGBoss()->SwapRank(0); }

// Compares the current time with the turn-over point derived from value 13 and acts once a full
// week lies between them. After a stop of several weeks the rewards go out once, not once per
// missed week, because the stored point jumps straight to the current one.
void SCenterGlobalTaskMgr::ActivePerweak() {
    if (!IsLoaded()) return;
    const i32 wday = PlayerCommonVar(kCfgWeekTaskDay), hour = PlayerCommonVar(kCfgDayTaskHour);
    _ORV_DATETIME d;
    const i64 last = SFixPointWeakTime(GetTaskUVal(kWeekPointValue), wday, hour, d);
    const i64 now = SGetTime();
    if (now - last < kWeek) return;
    const i64 point = SFixPointWeakTime(static_cast<u32>(now), wday, hour, d);
    if (SGetCenterComShrData(SCSD_CRT_FIGHT_ON) != 0)
        if (SCenterCrtAtyMgr* ladder = SGetCenterCrtAtyMgr()) ladder->RewardCreature();
    // Storing the point stops the rewards from going out again on the next tick. The point is
    // kept, not the current time, so a late turn-over does not shift the following ones.
    ChgTaskUVal(kWeekPointValue, static_cast<u32>(point));
}

// These accessors hold no copy of their own: they read and write the shared integers, so a world's
// change shows here at once.
i32 SCenterGlobalTaskMgr::GetTaskVal(u32 id) const { return SGetGlobalTaskShrData(id); }
void SCenterGlobalTaskMgr::ChgTaskVal(u32 id, i32 value) { SChgGlobalTaskShrData(id, value); }
i32 SCenterGlobalTaskMgr::GetTmpTaskVal(u32 id) const { return SGetGlobalTmpTaskShrData(id); }
void SCenterGlobalTaskMgr::ChgTmpTaskVal(u32 id, i32 value) { SChgGlobalTmpTaskShrData(id, value); }
u32 SCenterGlobalTaskMgr::GetTaskEnbaled(u32 id) const { return SGetGlobalTaskSwitch(id); }

i32 SCenterGlobalTaskMgr::GetCurWeakDay() const { return Now().weekday; }
i32 SCenterGlobalTaskMgr::GetCurDayHour() const { return Now().hour; }
i32 SCenterGlobalTaskMgr::GetCurMinitue() const { return Now().minute; }
