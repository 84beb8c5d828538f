#include "world/player/prayer.h"

void SPrayer::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SPrayer::Unit() { m_owner = -1; }
void SPrayer::Online() {}
void SPrayer::OnMove() {}
