// Stands in for the skill subsystem's tables of the configuration lists (skill, missile, series, level,
// status, enhancement, talent, run-time and effect-group tables) until that subsystem builds them: plain
// readers on their files (core/cfg_standin.h) behind the real class names, registration names and accessors.
#pragma once
#include "core/cfg_list.h"
#include "core/cfg_standin.h"

ORV_STANDIN_TAB(SSkillTemplateSet)
ORV_STANDIN_TAB(SMissleTemplateSet)
ORV_STANDIN_TAB(SMainSeriesRelationSet)
ORV_STANDIN_TAB(SProfSkillMainSeriesRelationSet)
ORV_STANDIN_TAB(SSkillLvInfoSet)
ORV_STANDIN_TAB(SStatusTemplateSet)
ORV_STANDIN_TAB(SSkillEnhanceSet)
ORV_STANDIN_TAB(STalentCfg)
ORV_STANDIN_TAB(STalentGroupSet)
ORV_STANDIN_TAB(SSkillLvRtCfg)
ORV_STANDIN_TAB(SSkillEfGrpCfg)

// Registers this subsystem's table named name: RegCfg's result (0 for a name already taken or no manager);
// -1 for a name that is not one of its tables. Main thread, start-up.
i32 SRegWorldCombatCfg(ILogicCfgMgr* mgr, const char* name);

// The calling core's versions: a world's from its list, and for those marked "both" the center's from the
// center list on the center runner; null elsewhere (core/cfg_list.h).
SSkillTemplateSet* SGetSkillTemplateSet();  // both
SMissleTemplateSet* SGetMissleTemplateSet();
SMainSeriesRelationSet* SGetMainSeriesRelationSet();  // both
SProfSkillMainSeriesRelationSet* SGetProfSkillMainSeriesRelationSet();
SSkillLvInfoSet* SGetSkillLvInfoSet();
SStatusTemplateSet* SGetStatusTemplateSet();
SSkillEnhanceSet* SGetSkillEnhanceSet();
STalentCfg* SGetTalentCfgSet();
STalentGroupSet* SGetTalentGroupSet();
SSkillLvRtCfg* SGetSkillRtCfgSet();  // both
SSkillEfGrpCfg* SGetSkillEfGrpCfgSet();

