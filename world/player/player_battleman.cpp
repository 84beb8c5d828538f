#include "world/player/player_battleman.h"

void SPlayerBattleMan::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_giftScore = 0;
}
void SPlayerBattleMan::Unit() { m_owner = -1; }
void SPlayerBattleMan::OnEnterGame() {}
