// Stand-in for which NPCs the player's client is shown: the component bound to its player with the operations the player object
// calls, doing nothing yet. A plain member of the player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

class SWPlayerSyncMgr {
public:
    // Binds the component to the player of that pool index / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    // An NPC left the player's map.
    void OnNpcLeaveMap(i32);

private:
    i32 m_owner = -1;
};
