// Stand-in for the player's achievements: the component bound to its player with the operations the player object
// calls, doing nothing yet. A plain member of the player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

class SPlayerAchievement {
public:
    // Binds the component to the player of that pool index / releases it.
    void Init(int ownerPoolIndex);
    void Unit();

    // A stored block: 0 only for a malformed one (1 or 2 bytes); length 0 is nothing stored yet.
    u32 LoadFromBuff(const u8* buf, u32 len) { (void)buf; return len == 1 || len == 2 ? 0 : 1; }
private:
    i32 m_owner = -1;
};
