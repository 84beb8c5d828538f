// Stand-in for the player's battle scores: the component bound to its player with the operations the player object
// calls, doing nothing yet. A plain member of the player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

class SPlayerBattleMan {
public:
    // Binds the component to the player of that pool index / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    // The player entered the game.
    void OnEnterGame();

    // The battle gift score.
    void ChgGiftScore(i32 value, i32 notify) { (void)notify, m_giftScore = value; }
    i32 GetGiftScore() const { return m_giftScore; }
private:
    i32 m_owner = -1;
    i32 m_giftScore = 0;
};
