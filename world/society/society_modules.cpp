#include "world/society/society_modules.h"

#include <cstring>

#include "core/world_core.h"

#include <new>

SWorldChatMgr* SGetWorldChatMgr() { return SGetWorldModuleAs<SWorldChatMgr>(SWM_CHAT); }
SWorldGMCmd* SGetWorldGMCmd() { return SGetWorldModuleAs<SWorldGMCmd>(SWM_GMCMD); }
SWorldTeamAgentMgr* SGetWorldTeamAgentMgr() { return SGetWorldModuleAs<SWorldTeamAgentMgr>(SWM_TEAMAGENT); }
SWorldFriendAgentMgr* SGetWorldFriendAgentMgr() { return SGetWorldModuleAs<SWorldFriendAgentMgr>(SWM_FRIENDAGENT); }
SWorldMailAgentMgr* SGetWorldMailAgentMgr() { return SGetWorldModuleAs<SWorldMailAgentMgr>(SWM_MAILAGENT); }
SWorldAucAgentMgr* SGetWorldAucAgentMgr() { return SGetWorldModuleAs<SWorldAucAgentMgr>(SWM_AUCAGENT); }
SWorldRankingMgr* SGetWorldRankingMgr() { return SGetWorldModuleAs<SWorldRankingMgr>(SWM_RANKING); }
SLeagueMgr* SGetLeagueMgr() { return SGetWorldModuleAs<SLeagueMgr>(SWM_LEAGUE); }
SWorldGameMasterMgr* SGetGameMasterMgr() { return SGetWorldModuleAs<SWorldGameMasterMgr>(SWM_GAMEMASTER); }
SConstellationMgr* SGetConstellationMgr() { return SGetWorldModuleAs<SConstellationMgr>(SWM_CONSTELLATION); }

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

const u8* SWorldChatMgr::PackNpcTalkMsgID(u32 npcId, u32 stringId, int& length) {
    m_pack[0] = 0x7C, m_pack[1] = 2;
    std::memcpy(m_pack + 2, &npcId, 4);
    std::memcpy(m_pack + 6, &stringId, 4);
    length = 10;
    return m_pack;
}

const u8* SWorldChatMgr::PackNpcTalkMsg(u32 npcId, const char* text, int& length) {
    length = 0;
    const size_t n = text ? std::strlen(text) : 0;
    if (!text || n > 255) return nullptr;
    m_pack[0] = 0x7C, m_pack[1] = 3;
    std::memcpy(m_pack + 2, &npcId, 4);
    std::memcpy(m_pack + 6, text, n + 1);
    length = static_cast<int>(n + 7);
    return m_pack;
}
