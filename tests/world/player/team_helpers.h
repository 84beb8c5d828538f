// Teams formed on the test's world as the center forms them: the registry made by "TeamMgr:CrtReg", the
// first player founding the team ("TeamMgr:Create"), the others joining through family 6 kind 1, and the
// team's attributes announced through kind 3. Call on the world's runner.
#pragma once
#include <cstring>
#include <initializer_list>
#include <string>

#include "world/player/player.h"
#include "world/society/world_teamagent_mgr.h"

namespace wptest {

// The center's family-6 kind 1 for a player joining team `team` as member type `type`, listing `others`.
inline std::string JoinMsg(u32 playerId, u32 team, u32 type, std::initializer_list<SPlayer*> others) {
    std::string m(14, '\0');
    m[0] = 6, m[1] = 1;
    std::memcpy(&m[2], &playerId, 4);
    std::memcpy(&m[6], &team, 4);
    m[10] = static_cast<char>(type & 0x0F);
    m[11] = 0x12;  // pick mode 1, pick line 2
    for (SPlayer* o : others) {
        std::string r(26, '\0');
        const u32 id = o->GetPlayerId();
        std::memcpy(&r[0], &id, 4);
        std::memcpy(&r[9], o->GetName(), strnlen(o->GetName(), 16));
        m += r;
    }
    return m;
}

// Family-6 kind 3: the team's count, modes, pick line and level sum.
inline std::string AttrMsg(u32 team, u32 count, u32 pickMode, u32 teamMode, u32 pickLine, u32 levelSum) {
    std::string m(13, '\0');
    m[0] = 6, m[1] = 3;
    std::memcpy(&m[2], &team, 4);
    m[6] = static_cast<char>(count);
    m[7] = static_cast<char>((pickMode << 4) | (teamMode & 0x0F));
    m[8] = static_cast<char>(pickLine);
    std::memcpy(&m[9], &levelSum, 4);
    return m;
}

inline void CenterMsg(const std::string& m) {
    SGetWorldTeamAgentMgr()->ProcessCenterMsg(reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size()));
}

// Team `team` of these players (the first its captain) with `count` members in all (0: the players given),
// in that pick mode; its registry here.
inline SWorldTeamRegestry* FormTeam(u32 team, std::initializer_list<SPlayer*> players, u32 pickMode = 0,
                                    u32 count = 0, u32 teamMode = 0) {
    SWorldTeamAgentMgr* mgr = SGetWorldTeamAgentMgr();
    if (!mgr || players.size() == 0) return nullptr;
    mgr->CrtReg(team);
    u32 levels = 0;
    for (SPlayer* p : players) {
        if (p == *players.begin()) p->GetTeam().Create(team);
        else CenterMsg(JoinMsg(p->GetPlayerId(), team, 1, {}));
        levels += static_cast<u32>(p->GetLevel());
    }
    CenterMsg(AttrMsg(team, count ? count : static_cast<u32>(players.size()), pickMode, teamMode, 2, levels));
    return mgr->FindTeamRegistry(team);
}

// The players leave the team as a dissolved team's members do, and the registry goes.
inline void EndTeam(u32 team, std::initializer_list<SPlayer*> players) {
    for (SPlayer* p : players) p->GetTeam().Destroy();
    if (SWorldTeamAgentMgr* mgr = SGetWorldTeamAgentMgr()) mgr->DtyReg(team);
}

}  // namespace wptest
