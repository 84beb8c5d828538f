/*
 * Makes this subsystem's world modules by slot number and finds running ones again by the same
 * slot ids. The factory and the getters must agree on the class in each slot, because a getter
 * asks for a slot's module as one fixed type.
 */
#include "world/society/society_modules.h"

#include <cstring>

#include "core/world_core.h"

#include <new>

SWorldGMCmd* SGetWorldGMCmd() { return SGetWorldModuleAs<SWorldGMCmd>(SWM_GMCMD); }
SWorldTeamAgentMgr* SGetWorldTeamAgentMgr() { return SGetWorldModuleAs<SWorldTeamAgentMgr>(SWM_TEAMAGENT); }
SWorldFriendAgentMgr* SGetWorldFriendAgentMgr() { return SGetWorldModuleAs<SWorldFriendAgentMgr>(SWM_FRIENDAGENT); }
SWorldMailAgentMgr* SGetWorldMailAgentMgr() { return SGetWorldModuleAs<SWorldMailAgentMgr>(SWM_MAILAGENT); }
SWorldAucAgentMgr* SGetWorldAucAgentMgr() { return SGetWorldModuleAs<SWorldAucAgentMgr>(SWM_AUCAGENT); }
SLeagueMgr* SGetLeagueMgr() { return SGetWorldModuleAs<SLeagueMgr>(SWM_LEAGUE); }
SConstellationMgr* SGetConstellationMgr() { return SGetWorldModuleAs<SConstellationMgr>(SWM_CONSTELLATION); }

// Each call makes a new object, so asking twice for one slot gives two modules. Null has two
// meanings: the slot is not made here, or the allocation failed, since nothrow new returns null
// instead of throwing.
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

