#include "world/player/wplayer_antienthral.h"

void SWPlayerAntienthral::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SWPlayerAntienthral::Unit() { m_owner = -1; }
void SWPlayerAntienthral::Online() {}
