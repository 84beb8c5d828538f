// The player's own ticks. So far the 10-per-second tick only counts; the work of the components it drives
// comes with them.
#include "world/player/player.h"

void SPlayer::TimeTrigger10FPS() { ++m_tick; }
