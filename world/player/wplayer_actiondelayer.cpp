#include "world/player/wplayer_actiondelayer.h"

void SWPlayerActionDelayer::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SWPlayerActionDelayer::Unit() { m_owner = -1; }
void SWPlayerActionDelayer::OnEvent(i32) {}
