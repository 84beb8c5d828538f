// The world's side of the global boss (records/global_boss.h): hits of the boss maps' actors, the billboard and
// the awards of a boss map, and the places of the calling world's copy of the ranking, with its award table
// (gboss_cfg.h). World runners.
#pragma once
#include "platform/base.h"
#include "records/global_boss.h"
#include "world/task/gboss_cfg.h"

class SNpc;
class SMap;

// The attacker's related player deals -delta (a heal when positive); 1 when this call killed the boss.
u32 SGBossModLife(SGBoss* boss, SNpc* attacker, i32 delta);
// Sends "BossB" to the participants on the map when its data 0 lags the world's copy.
void SGBossBillboard(SGBoss* boss, SMap* map);
// Pays the end-of-event awards to the participants on the map.
void SGBossAward(SGBoss* boss, SMap* map);
// Name, profession and current damage of the participant at a place of the calling world's copy; "" or 0
// outside 0..2999 or off a world.
const char* SGBossRankName(const SGBoss* boss, i32 place);
u32 SGBossRankProf(const SGBoss* boss, i32 place);
i32 SGBossRankDmg(const SGBoss* boss, i32 place);
