#include "world/player/player_cominvite.h"

void SPlayerComInvite::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SPlayerComInvite::Unit() { m_owner = -1; }
