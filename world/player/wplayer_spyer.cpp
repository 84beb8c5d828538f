#include "world/player/wplayer_spyer.h"

void SWPlayerSpyer::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SWPlayerSpyer::Unit() { m_owner = -1; }
u32 SWPlayerSpyer::IsRecord(u32) const { return 0; }
void SWPlayerSpyer::Record(u32, const char*) {}
