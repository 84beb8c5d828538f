#include "world/player/player_godviewer.h"

void SPlayerGodViewer::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SPlayerGodViewer::Unit() { m_owner = -1; }
