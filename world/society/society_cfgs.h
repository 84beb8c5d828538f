// Registers the league tables (records/league_cfgs.h), the ranking tables (records/rank_cfgs.h), the
// marriage table (marriage_cfg.h), the constellation tables (constellation_cfgs.h) and the house and plant
// tables (house_cfgs.h) in the configuration lists, with their accessors.
#pragma once
#include "core/cfg_list.h"
#include "core/cfg_standin.h"
#include "records/league_cfgs.h"
#include "records/rank_cfgs.h"
#include "world/society/constellation_cfgs.h"
#include "world/society/house_cfgs.h"
#include "world/society/marriage_cfg.h"

// Registers this subsystem's table named name: RegCfg's result (0 for a name already taken or no manager);
// -1 for a name that is not one of its tables. Main thread, start-up.
i32 SRegWorldSocietyCfg(ILogicCfgMgr* mgr, const char* name);

// The calling core's versions: a world's from its list, and for those marked "both" the center's from the
// center list on the center runner; null elsewhere (core/cfg_list.h).
SPlayerHouseLv* SGetPlayerHouseLv();
SPlantSet* SGetPlantSet();
SMarriageCfg* SGetMarriageCfg();
SLifeResSet* SGetLifeResSet();
SConstellationSet* SGetConstellationSet();
SConstellBuffSet* SGetConstellBuffSet();
SConstellStarSet* SGetConstellStarSet();
SConstellCfg* SGetConstellCfg();

