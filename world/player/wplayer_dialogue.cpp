#include "world/player/wplayer_dialogue.h"

void SWPlayerDialogue::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SWPlayerDialogue::Unit() { m_owner = -1; }
void SWPlayerDialogue::RegDialogueNpc(i32) {}
void SWPlayerDialogue::OnMove() {}
