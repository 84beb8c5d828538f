#include "world/player/wplayer_svruistate.h"

void SWPlayerSvrUIState::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SWPlayerSvrUIState::Unit() { m_owner = -1; }
void SWPlayerSvrUIState::Close() {}
void SWPlayerSvrUIState::OnMove() {}
