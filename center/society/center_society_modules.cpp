#include "center/society/center_society_modules.h"

#include "center/login/login_calls.h"
#include "center/task/centerglobal_boss.h"
#include "core/center_core.h"
#include "core/time_task.h"
#include "core/server_core.h"
#include "logging/logic_loger.h"

#include <new>

SRemoteCenterSignupMgr* SRemoteGetCenterSignupMgr() { return SGetCenterModuleAs<SRemoteCenterSignupMgr>(SCM_REMOTESIGNUP); }
SCenterSignupMgr* SGetCenterSignupMgr() { return SGetCenterModuleAs<SCenterSignupMgr>(SCM_SIGNUP); }
SCenterGlobalTaskMgr* SGetCenterGlobalTaskMgr() { return SGetCenterModuleAs<SCenterGlobalTaskMgr>(SCM_GLOBALTASK); }
SCenterChatMgr* SGetCenterChatMgr() { return SGetCenterModuleAs<SCenterChatMgr>(SCM_CHAT); }
SCenterTeamMgr* SGetCenterTeamMgr() { return SGetCenterModuleAs<SCenterTeamMgr>(SCM_TEAM); }
SCenterFriendMgr* SGetCenterFriendMgr() { return SGetCenterModuleAs<SCenterFriendMgr>(SCM_FRIEND); }
SCenterMailMgr* SGetCenterMailMgr() { return SGetCenterModuleAs<SCenterMailMgr>(SCM_MAIL); }
SCenterAucMgr* SGetCenterAucMgr() { return SGetCenterModuleAs<SCenterAucMgr>(SCM_AUC); }
SCenterRankingMgr* SGetCenterRankingMgr() { return SGetCenterModuleAs<SCenterRankingMgr>(SCM_RANKING); }
SCLeagueMgr* SGetCenterLeagueMgr() { return SGetCenterModuleAs<SCLeagueMgr>(SCM_LEAGUE); }
SCenterGMCmd* SGetCenterGMCmd() { return SGetCenterModuleAs<SCenterGMCmd>(SCM_GMCMD); }

void SCenterGMCmd::SendLog(int category, const char* text, int level) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text ? text : "", category, level);
}
u32 SCenterGlobalTaskMgr::Init() {
    if (!SPublishScriptGlobal(this, "SCenterGlobalTaskMgr", "CGTask")) return 0;
    if (!SRegTimeTask(STTL_1000MS, [](void* self) { static_cast<SCenterGlobalTaskMgr*>(self)->Routine(); }, this))
        return 0;
    return SRegTimeTask(STTL_100MS, [](void* self) { static_cast<SCenterGlobalTaskMgr*>(self)->HiRoutine(); }, this)
               ? 1
               : 0;
}

void SCenterGlobalTaskMgr::Routine() { SGetGBoss()->ActiveCenter(); }

void SCenterGlobalTaskMgr::HiRoutine() { SGetGBoss()->SwapRank(0); }

void SCenterChatMgr::ShowBannerToAll(u32 stringRow, u32 a, u32 b, const char* t1, const char* t2, const char* t3,
                                     const char* t4, i32 c, i32 d) {
    m_lastBanner = stringRow;
    SCenterCore* core = SGetCenterCoreOfCall();
    const u32 worlds = core ? core->GetWorldCount() : 0;
    for (u32 w = 1; w <= worlds; ++w)
        SCallWorldByName(w, "ChatMgr:ShowBannerToAll", stringRow, a, b, t1 ? t1 : "", t2 ? t2 : "", t3 ? t3 : "",
                         t4 ? t4 : "", c, d);
}

SInstanceRanking* SGetInstanceRanking() { return SGetCenterModuleAs<SInstanceRanking>(SCM_INSTRANKING); }
SCenterConstellMgr* SGetCenterConstellMgr() { return SGetCenterModuleAs<SCenterConstellMgr>(SCM_CONSTELL); }

ICenterLogicModule* SMakeCenterSocietyCenterModule(u32 slot) {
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
