#include "world/player/player_fatigue.h"

void SPlayerFatigue::Init(int ownerPoolIndex) {
    *this = SPlayerFatigue();
    m_owner = ownerPoolIndex;
}
void SPlayerFatigue::Unit() { m_owner = -1; }
i32 SPlayerFatigue::GetTotal() const { return m_total; }
i32 SPlayerFatigue::GetCurFatigueMax() const { return 0; }
