// Stand-in for the per-player statistics: the component bound to its player with the operations the player object
// calls, doing nothing yet. A plain member of the player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

class SWPlayerStat {
public:
    // Binds the component to the player of that pool index / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    // Saves the statistics; 1 (nothing to save yet).
    u32 Save();

private:
    i32 m_owner = -1;
};
