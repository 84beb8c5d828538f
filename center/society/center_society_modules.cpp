/*
 * Ties the society modules' slots to their classes in both directions: the factory builds the
 * object for a slot, and the getters fetch a slot of the calling core and cast it to the same
 * class. A getter and its factory case must therefore name the same slot and class, or the lookup
 * no longer matches what was made. The getters of the global task and team modules stand beside
 * those modules' own code instead.
 */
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
SCenterFriendMgr* SGetCenterFriendMgr() { return SGetCenterModuleAs<SCenterFriendMgr>(SCM_FRIEND); }
SCenterMailMgr* SGetCenterMailMgr() { return SGetCenterModuleAs<SCenterMailMgr>(SCM_MAIL); }
SCenterAucMgr* SGetCenterAucMgr() { return SGetCenterModuleAs<SCenterAucMgr>(SCM_AUC); }
SCLeagueMgr* SGetCenterLeagueMgr() { return SGetCenterModuleAs<SCLeagueMgr>(SCM_LEAGUE); }

SCenterConstellMgr* SGetCenterConstellMgr() { return SGetCenterModuleAs<SCenterConstellMgr>(SCM_CONSTELL); }

// The player parts are installed before the slot is looked at, so this happens on every call, also
// for a slot that ends in the default case.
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
        // Null has two meanings for the caller: a slot that is not made here, or a nothrow
        // allocation that failed in one of the cases above.
        default:
            return nullptr;
    }
}
