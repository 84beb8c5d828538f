// The tables of the pets-and-rides subsystem in the world list: the ride tables (world/pet/ride_cfg.h), the pet
// tables (world/pet/creature_template_cfg.h, world/pet/creature_cfg.h) and the pet fight tables
// (world/pet/creature_activity_cfg.h).
#pragma once
#include "core/cfg_list.h"
#include "world/pet/creature_activity_cfg.h"
#include "world/pet/creature_cfg.h"
#include "world/pet/creature_template_cfg.h"
#include "world/pet/ride_cfg.h"

// Registers this subsystem's table named name: RegCfg's result (0 for a name already taken or no manager);
// -1 for a name that is not one of its tables. Main thread, start-up.
i32 SRegWorldPetCfg(ILogicCfgMgr* mgr, const char* name);

// The calling core's versions: a world's from its list, and for those marked "both" the center's from the
// center list on the center runner; null elsewhere (core/cfg_list.h).
SCreatureTemplateSet* SGetCreatureTemplateSet();
SCreatureCfg* SGetCreatureCfg();
SCreatureLvUpSet* SGetCreatureLvUpAttr();
SRideCfg* SGetRideCfg();
SRideFeedCfg* SGetRideFeedCfg();
SRideSkillCfg* SGetRideSkillCfg();
SRideSkillGrpCfg* SGetRideSkillGrpCfg();
SRideCommonCfg* SGetRideCommonCfg();
SCrtSkillEffectCfg* SGetCrtSkillEfCfg();
SCrtSkillDamageCfg* SGetCrtSkillDamageCfg();
SCrtAwardCfg* SGetCrtAwardCfg();  // both

