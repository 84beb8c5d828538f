// The center's side of the global boss (records/global_boss.h): signing players up, opening the boss maps and
// sending the participants in, and the once-a-second step with the end banner. Center runner.
#pragma once
#include "platform/base.h"
#include "records/global_boss.h"

class SCPlayer;

// Signs one online player up (nothing for null or a full list); its center slot 4 takes the index.
void SGBossPushStartParam(SGBoss* boss, SCPlayer* player);
// Sizes the life pool and sends every participant into the boss maps (see the .cpp for the quiet ends).
void SGBossStart(SGBoss* boss);
// The once-a-second tick: the record's step, and the end banner to everyone when the event goes idle.
void SGBossActiveCenter(SGBoss* boss);
