// Stand-in for the player's activity gifts: the component bound to its player with the operations the player object
// calls, doing nothing yet. A plain member of the player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

class SWPlayerGifter {
public:
    // Binds the component to the player of that pool index / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    // An activity list from the center (family 3, sub 1), whole.
    void ProcessActivity(const u8*, int);
    // The center's answer to a gift draw (1 drawn).
    void ProcessActivityResult(u32);

private:
    i32 m_owner = -1;
};
