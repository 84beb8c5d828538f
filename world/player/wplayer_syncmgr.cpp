#include "world/player/wplayer_syncmgr.h"

void SWPlayerSyncMgr::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SWPlayerSyncMgr::Unit() { m_owner = -1; }
void SWPlayerSyncMgr::OnNpcLeaveMap(i32) {}
