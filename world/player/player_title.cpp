#include "world/player/player_title.h"

void SPlayerTitle::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SPlayerTitle::Unit() { m_owner = -1; }
