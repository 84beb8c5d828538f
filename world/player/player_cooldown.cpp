#include "world/player/player_cooldown.h"

void SPlayerCoolDownAgent::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SPlayerCoolDownAgent::Unit() { m_owner = -1; }
void SPlayerCoolDownAgent::Online() {}
