// Stand-in for the player's delayed actions: the component bound to its player with the operations the player object
// calls, doing nothing yet. A plain member of the player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

class SWPlayerActionDelayer {
public:
    // Binds the component to the player of that pool index / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    // An event that may break a delayed action (1: the player moved).
    void OnEvent(i32);

private:
    i32 m_owner = -1;
};
