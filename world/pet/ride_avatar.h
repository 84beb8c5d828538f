// The ride calls of an actor, as its script functions make them: a player avatar's go to its player's ride list
// (the summoned ride for the level, feed level and food type); any other actor gets 0 and nothing changes. The
// actor's world runner.
#pragma once
#include "platform/base.h"

class SNpc;

void SNpcSummonRide(SNpc* npc, u32 flag);
u32 SNpcCanSummonRide(SNpc* npc);
void SNpcModRideLife(SNpc* npc, i32 delta);
void SNpcModRideLifeUpLimit(SNpc* npc, i32 delta);
void SNpcModRideSpeedApp(SNpc* npc, i32 delta);
// 0 when nothing is summoned.
i32 SNpcGetCurRideLv(SNpc* npc);
i32 SNpcGetSummonedRideFeedLv(SNpc* npc);
u32 SNpcIsCurRideFoodType(SNpc* npc, i32 type);
