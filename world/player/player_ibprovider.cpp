#include "world/player/player_ibprovider.h"

void SPlayerIBProvider::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SPlayerIBProvider::Unit() { m_owner = -1; }
