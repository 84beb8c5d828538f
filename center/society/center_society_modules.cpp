#include "center/society/center_society_modules.h"

#include "center/society/cplayer_society.h"

#include "center/task/center_crtactivity_mgr.h"
#include "center/task/centerglobal_boss.h"
#include "core/center_core.h"
#include "core/center_shrdata.h"
#include "core/cfg_list.h"
#include "core/ini_config.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/time_task.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"

#include <cstring>
#include <new>

SRemoteCenterSignupMgr* SRemoteGetCenterSignupMgr() { return SGetCenterModuleAs<SRemoteCenterSignupMgr>(SCM_REMOTESIGNUP); }
SCenterSignupMgr* SGetCenterSignupMgr() { return SGetCenterModuleAs<SCenterSignupMgr>(SCM_SIGNUP); }
SCenterGlobalTaskMgr* SGetCenterGlobalTaskMgr() { return SGetCenterModuleAs<SCenterGlobalTaskMgr>(SCM_GLOBALTASK); }
SCenterFriendMgr* SGetCenterFriendMgr() { return SGetCenterModuleAs<SCenterFriendMgr>(SCM_FRIEND); }
SCenterMailMgr* SGetCenterMailMgr() { return SGetCenterModuleAs<SCenterMailMgr>(SCM_MAIL); }
SCenterAucMgr* SGetCenterAucMgr() { return SGetCenterModuleAs<SCenterAucMgr>(SCM_AUC); }
SCenterRankingMgr* SGetCenterRankingMgr() { return SGetCenterModuleAs<SCenterRankingMgr>(SCM_RANKING); }
SCLeagueMgr* SGetCenterLeagueMgr() { return SGetCenterModuleAs<SCLeagueMgr>(SCM_LEAGUE); }
SCenterGMCmd* SGetCenterGMCmd() { return SGetCenterModuleAs<SCenterGMCmd>(SCM_GMCMD); }

void SCenterGMCmd::SendLog(int category, const char* text, int level) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text ? text : "", category, level);
}
namespace {

constexpr u8 kGTaskDb = 8;
constexpr u8 kOpSave = 0, kOpValues = 1, kOpOpenTime = 2;
// playercfg.ini, section PlayerCommonVar: player_daytask_hour, player_weaktask_wday.
constexpr i32 kCfgCommonVar = 0, kCfgDayTaskHour = 176, kCfgWeekTaskDay = 189;
constexpr i64 kWeek = 604800;

// A missing key (-1) reads as 0: Sunday, midnight.
i32 PlayerCommonVar(i32 key) {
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
    if (!SPublishScriptGlobal(this, "SCenterGlobalTaskMgr", "CGTask")) return 0;
    if (!SRegTimeTask(STTL_1000MS, [](void* self) { static_cast<SCenterGlobalTaskMgr*>(self)->Routine(); }, this))
        return 0;
    if (!SRegTimeTask(STTL_100MS, [](void* self) { static_cast<SCenterGlobalTaskMgr*>(self)->HiRoutine(); }, this))
        return 0;
    // Without the values nothing that depends on them runs (no saves, no weekly turn-over).
    if (!Load()) SWriteStartupLog("Global task data load failed");
    return 1;
}

u32 SCenterGlobalTaskMgr::Load() {
    u8 values[2] = {kGTaskDb, kOpValues};
    u8 open[2] = {kGTaskDb, kOpOpenTime};
    if (!SDBGetGlobal(0, values, sizeof values, -1)) return 0;
    return SDBGetSvrOpenDate(open, sizeof open, -1) ? 1 : 0;
}

u32 SCenterGlobalTaskMgr::Save(u32 shutdown) {
    if (!IsLoaded()) return 1;
    u8 blob[kBlobSize];
    for (u32 id = 1; id <= kValues; ++id) {
        const i32 v = GetTaskVal(id);
        std::memcpy(blob + (id - 1) * 4, &v, 4);
    }
    u8 ctx[3] = {kGTaskDb, kOpSave, static_cast<u8>(shutdown ? 1 : 0)};
    if (!SDBSetGlobal(0, SBinary{blob, sizeof blob}, ctx, sizeof ctx, -1)) return 0;
    if (shutdown) m_shutdownSaved = SGetTime();
    return 1;
}

void SCenterGlobalTaskMgr::ProcessDbRet(IProcResult* result) {
    u32 n = 0;
    const u8* ctx = result ? result->GetParam(n) : nullptr;
    if (!ctx || n < 2) return;
    if (ctx[1] == kOpValues) OnValuesLoaded(result);
    if (ctx[1] == kOpOpenTime) OnOpenTimeLoaded(result);
}

void SCenterGlobalTaskMgr::OnValuesLoaded(IProcResult* r) {
    if (m_loadFlags != 0 || r->GetRetCode() == 0 || r->GetExeCode() != 0) return;
    const u8* data = nullptr;
    const u32 n = r->GetRowCount() > 0 ? r->GetData(0, 0, data) : 0;
    if (data && n > 0) {
        const u32 count = (n < kBlobSize ? n : kBlobSize) / 4;
        for (u32 i = 0; i < count; ++i) {
            i32 v = 0;
            std::memcpy(&v, data + i * 4, 4);
            SChgCenterComShrData(static_cast<i32>(i) + SCSD_GTASK_FIRST, v);
        }
        SChgCenterComShrData(SCSD_GTASK_CHANGED, 0);
    }
    m_loadFlags |= 1u;
}

void SCenterGlobalTaskMgr::OnOpenTimeLoaded(IProcResult* r) {
    if (m_loadFlags & 2u || r->GetRetCode() == 0 || r->GetExeCode() != 0) return;
    u32 t = 0;
    if (r->GetRowCount() > 0) r->GetData(0, 0, t);
    if (t == 0) {
        if (ILogicLoger* l = SGetLoger()) l->SysDbgLog("Svr opentime load failed", 1, 3);
        return;
    }
    SChgCenterComShrData(SCSD_OPEN_TIME, static_cast<i32>(t));
    m_loadFlags |= 2u;
}

void SCenterGlobalTaskMgr::Routine() {
    if (SGetCenterComShrData(SCSD_GTASK_CHANGED) != 0) {
        Save(0);
        SChgCenterComShrData(SCSD_GTASK_CHANGED, 0);
    }
    SGBossActiveCenter(SGetGBoss());
    ActivePerweak();
}

void SCenterGlobalTaskMgr::HiRoutine() { SGetGBoss()->SwapRank(0); }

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
    ChgTaskUVal(kWeekPointValue, static_cast<u32>(point));
}

i32 SCenterGlobalTaskMgr::GetTaskVal(u32 id) const { return SGetGlobalTaskShrData(id); }
void SCenterGlobalTaskMgr::ChgTaskVal(u32 id, i32 value) { SChgGlobalTaskShrData(id, value); }
i32 SCenterGlobalTaskMgr::GetTmpTaskVal(u32 id) const { return SGetGlobalTmpTaskShrData(id); }
void SCenterGlobalTaskMgr::ChgTmpTaskVal(u32 id, i32 value) { SChgGlobalTmpTaskShrData(id, value); }
u32 SCenterGlobalTaskMgr::GetTaskEnbaled(u32 id) const { return SGetGlobalTaskSwitch(id); }

i32 SCenterGlobalTaskMgr::GetCurWeakDay() const { return Now().weekday; }
i32 SCenterGlobalTaskMgr::GetCurDayHour() const { return Now().hour; }
i32 SCenterGlobalTaskMgr::GetCurMinitue() const { return Now().minute; }

SCenterConstellMgr* SGetCenterConstellMgr() { return SGetCenterModuleAs<SCenterConstellMgr>(SCM_CONSTELL); }

ICenterLogicModule* SMakeCenterSocietyCenterModule(u32 slot) {
    // A center with the society services gives every player record its society parts.
    SCPlayerSociety::Install();
    switch (slot) {
        case SCM_REMOTESIGNUP:
            return new (std::nothrow) SRemoteCenterSignupMgr;
        case SCM_SIGNUP:
            return new (std::nothrow) SCenterSignupMgr;
        case SCM_GLOBALTASK:
            return new (std::nothrow) SCenterGlobalTaskMgr;
        case SCM_CHAT:
            return new (std::nothrow) SCenterChatMgr;
        case SCM_TEAM:
            return new (std::nothrow) SCenterTeamMgr;
        case SCM_FRIEND:
            return new (std::nothrow) SCenterFriendMgr;
        case SCM_MAIL:
            return new (std::nothrow) SCenterMailMgr;
        case SCM_AUC:
            return new (std::nothrow) SCenterAucMgr;
        case SCM_RANKING:
            return new (std::nothrow) SCenterRankingMgr;
        case SCM_LEAGUE:
            return new (std::nothrow) SCLeagueMgr;
        case SCM_GMCMD:
            return new (std::nothrow) SCenterGMCmd;
        case SCM_INSTRANKING:
            return new (std::nothrow) SInstanceRanking;
        case SCM_CONSTELL:
            return new (std::nothrow) SCenterConstellMgr;
        default:
            return nullptr;
    }
}
