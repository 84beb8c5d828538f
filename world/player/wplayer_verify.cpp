#include "world/player/wplayer_verify.h"

void SWPlayerVerify::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SWPlayerVerify::Unit() { m_owner = -1; }
