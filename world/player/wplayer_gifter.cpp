#include "world/player/wplayer_gifter.h"

void SWPlayerGifter::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SWPlayerGifter::Unit() { m_owner = -1; }
void SWPlayerGifter::ProcessActivity(const u8*, int) {}
void SWPlayerGifter::ProcessActivityResult(u32) {}
