#include "world/player/wplayer_stat.h"

void SWPlayerStat::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SWPlayerStat::Unit() { m_owner = -1; }
u32 SWPlayerStat::Save() { return 1; }
