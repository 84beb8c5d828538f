#include "world/player/wplayer_autoaction.h"

void SWPlayerAutoAction::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SWPlayerAutoAction::Unit() { m_owner = -1; }
