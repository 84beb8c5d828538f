// The sex that a profession plays, read by the world's players and by the center's couple checks alike.
#pragma once
#include "platform/base.h"

// 1 for professions 1 and 3, else 0.
inline i32 SProf2Sex(i32 profession) { return profession == 1 || profession == 3 ? 1 : 0; }
