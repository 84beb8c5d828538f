#include "world/player/player_movie.h"

void SPlayerMovie::Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
void SPlayerMovie::Unit() { m_owner = -1; }
