#include "world/player/wplayer_ibagent.h"

void SWPlayerIBAgent::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SWPlayerIBAgent::Unit() { m_owner = -1; }
void SWPlayerIBAgent::UpdIB() {}
