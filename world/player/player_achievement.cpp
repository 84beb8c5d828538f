#include "world/player/player_achievement.h"

void SPlayerAchievement::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SPlayerAchievement::Unit() { m_owner = -1; }
