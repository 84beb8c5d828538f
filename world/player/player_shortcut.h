// Stand-in for the player's shortcut bar: the component bound to its player with the operations the player object
// calls, doing nothing yet. A plain member of the player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

class SPlayerShortCut {
public:
    // Binds the component to the player of that pool index / releases it.
    void Init(int ownerPoolIndex);
    void Unit();

private:
    i32 m_owner = -1;
};
