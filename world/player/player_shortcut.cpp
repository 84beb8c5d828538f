#include "world/player/player_shortcut.h"

void SPlayerShortCut::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SPlayerShortCut::Unit() { m_owner = -1; }
