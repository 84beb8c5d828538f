#include "world/society/wplayer_teamagent.h"

#include "world/player/player.h"
#include "world/player/playerset.h"

u32 SWPlayerTeamAgent::SharePickupMoney(i32 amount, u32 bound) {
    SPlayer* picker = SGetPlayerByIndex(m_owner);
    SPlayerSet* set = SGetPlayerSet();
    if (!picker || !set || !m_reg || m_state != 2 || amount <= 0) return 0;
    SPlayer* members[64];
    u32 n = 0;
    for (const SWorldTeamMember* m = m_reg->BeginIter(); m && n < 64; m = m_reg->NextIter()) {
        SPlayer* p = set->FindPlayer(m->GetPlayerId());
        if (p && p->GetMap() && p->GetMap() == picker->GetMap()) members[n++] = p;
    }
    if (n == 0) return 0;
    const i32 part = amount / static_cast<i32>(n);
    i32 paid = 0;
    for (u32 i = 0; i < n; ++i) {
        if (members[i] == picker || part <= 0) continue;
        if (bound ? members[i]->DropBindEarn(part) : members[i]->DropEarn(part)) paid += part;
    }
    // What a member's purse refused stays with the picker.
    const i32 rest = amount - paid;
    if (rest > 0) {
        if (bound) picker->DropBindEarn(rest);
        else picker->DropEarn(rest);
    }
    return 1;
}
