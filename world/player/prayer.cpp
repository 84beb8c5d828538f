#include "world/player/prayer.h"

void SPrayer::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_selected = 0;
}
void SPrayer::Unit() { m_owner = -1; }
void SPrayer::Online() {}
void SPrayer::OnMove() {}
