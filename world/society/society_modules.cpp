#include "world/society/society_modules.h"

#include "core/world_core.h"

#include <new>

namespace {

template <class T>
T* WorldModule(u32 slot) {
    SWorldModuleMgr* mgr = SGetWorldModuleMgr();
    return mgr ? dynamic_cast<T*>(mgr->GetModule(slot)) : nullptr;
}

}  // namespace

SWorldChatMgr* SGetWorldChatMgr() { return WorldModule<SWorldChatMgr>(SWM_CHAT); }
SWorldGMCmd* SGetWorldGMCmd() { return WorldModule<SWorldGMCmd>(SWM_GMCMD); }
SWorldTeamAgentMgr* SGetWorldTeamAgentMgr() { return WorldModule<SWorldTeamAgentMgr>(SWM_TEAMAGENT); }
SWorldFriendAgentMgr* SGetWorldFriendAgentMgr() { return WorldModule<SWorldFriendAgentMgr>(SWM_FRIENDAGENT); }
SWorldMailAgentMgr* SGetWorldMailAgentMgr() { return WorldModule<SWorldMailAgentMgr>(SWM_MAILAGENT); }
SWorldAucAgentMgr* SGetWorldAucAgentMgr() { return WorldModule<SWorldAucAgentMgr>(SWM_AUCAGENT); }
SWorldRankingMgr* SGetWorldRankingMgr() { return WorldModule<SWorldRankingMgr>(SWM_RANKING); }
SLeagueMgr* SGetLeagueMgr() { return WorldModule<SLeagueMgr>(SWM_LEAGUE); }
SWorldGameMasterMgr* SGetGameMasterMgr() { return WorldModule<SWorldGameMasterMgr>(SWM_GAMEMASTER); }
SConstellationMgr* SGetConstellationMgr() { return WorldModule<SConstellationMgr>(SWM_CONSTELLATION); }

IWorldLogicModule* SMakeWorldSocietyWorldModule(u32 slot) {
    switch (slot) {
        case SWM_CHAT:
            return new (std::nothrow) SWorldChatMgr;
        case SWM_GMCMD:
            return new (std::nothrow) SWorldGMCmd;
        case SWM_TEAMAGENT:
            return new (std::nothrow) SWorldTeamAgentMgr;
        case SWM_FRIENDAGENT:
            return new (std::nothrow) SWorldFriendAgentMgr;
        case SWM_MAILAGENT:
            return new (std::nothrow) SWorldMailAgentMgr;
        case SWM_AUCAGENT:
            return new (std::nothrow) SWorldAucAgentMgr;
        case SWM_RANKING:
            return new (std::nothrow) SWorldRankingMgr;
        case SWM_LEAGUE:
            return new (std::nothrow) SLeagueMgr;
        case SWM_GAMEMASTER:
            return new (std::nothrow) SWorldGameMasterMgr;
        case SWM_CONSTELLATION:
            return new (std::nothrow) SConstellationMgr;
        default:
            return nullptr;
    }
}
