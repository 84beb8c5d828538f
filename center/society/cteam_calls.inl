// The templates of cteam.h: named calls to one player or to every member with the recipient appended.
#pragma once
#include "center/login/login_calls.h"

template <class... A>
i32 SCTeamCallPlayer(ICPlayer* player, const char* name, A... args) {
    if (!player) return 0;
    u8 buf[1024];
    const u32 len = SBuildWorldCall(buf, sizeof buf, name, args...);
    return len ? player->SendMsgToPlayerWorld(buf, len) : 0;
}

template <class... A>
void SCTeam::CallMembers(u32 exceptId, const char* name, A... args) {
    for (auto it = m_members.begin(); it != m_members.end();) {
        ICPlayer* p = (it++)->second.player;
        if (!p || p->GetPlayerId() == exceptId) continue;
        SCTeamCallPlayer(p, name, args..., p->GetPlayerId());
    }
}
