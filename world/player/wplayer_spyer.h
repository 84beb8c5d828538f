// Stand-in for the spy records of player actions: the component bound to its player with the operations the player object
// calls, doing nothing yet. A plain member of the player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

class SWPlayerSpyer {
public:
    // Binds the component to the player of that pool index / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    // 1 when action kind is recorded for this player; no player is watched yet.
    u32 IsRecord(u32) const;
    // Records an action with its text.
    void Record(u32, const char*);

private:
    i32 m_owner = -1;
};
