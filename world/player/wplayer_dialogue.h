// Stand-in for the player's NPC dialogue: the component bound to its player with the operations the player object
// calls, doing nothing yet. A plain member of the player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

class SWPlayerDialogue {
public:
    // Binds the component to the player of that pool index / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    // Registers the NPC the player talks to; -1 for none.
    void RegDialogueNpc(i32);
    // The player moved.
    void OnMove();

private:
    i32 m_owner = -1;
};
