// Stand-in for the player's prayers: the component bound to its player with the operations the player object
// calls, doing nothing yet. A plain member of the player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

class SPrayer {
public:
    // Binds the component to the player of that pool index / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    // The player entered the game / moved.
    void Online();
    void OnMove();

    // The offline prayer item the base row names, and the one selected now (what a save stores).
    void ResetOfflinePrayItem(i32 item) { m_selected = item; }
    i32 GetSelPrayItem() const { return m_selected; }
private:
    i32 m_owner = -1;
    i32 m_selected = 0;
};
