#include "world/pet/pet_cfgs.h"

#include "core/world_cfg_list.h"

namespace {

SStandinTabCreator<SCreatureTemplateSet> s_creature("./settings/npc/creature.txt");
SStandinIniCreator<SCreatureCfg> s_CreatureCfg("./settings/npc/creaturecfg.ini");
SStandinTabCreator<SCreatureLvUpSet> s_creaturelv("./settings/npc/creaturelv.txt");
SStandinTabCreator<SRideCfg> s_ride("./settings/npc/ride.txt");
SStandinTabCreator<SRideFeedCfg> s_ridefeed("./settings/npc/ridefeed.txt");
SStandinTabCreator<SRideSkillCfg> s_rideskill("./settings/npc/rideskill.txt");
SStandinTabCreator<SRideSkillGrpCfg> s_rideskillgroup("./settings/npc/rideskillgroup.txt");
SStandinIniCreator<SRideCommonCfg> s_ridecfg("./settings/npc/ridecfg.ini");
SStandinTabCreator<SCrtSkillEffectCfg> s_CreatureSkillEffect("./settings/npc/creatureskilleffect.txt");
SStandinTabCreator<SCrtSkillDamageCfg> s_CreatureDamage("./settings/npc/creaturedamage.txt");
SStandinTabCreator<SCrtAwardCfg> s_CreatureAward("./settings/npc/creatureaward.txt");

const SCfgDecl kDecls[] = {
    {"creature", &s_creature, 1},
    {"CreatureCfg", &s_CreatureCfg, 1},
    {"creaturelv", &s_creaturelv, 1},
    {"ride", &s_ride, 1},
    {"ridefeed", &s_ridefeed, 1},
    {"rideskill", &s_rideskill, 1},
    {"rideskillgroup", &s_rideskillgroup, 1},
    {"ridecfg", &s_ridecfg, 1},
    {"CreatureSkillEffect", &s_CreatureSkillEffect, 1},
    {"CreatureDamage", &s_CreatureDamage, 1},
    {"CreatureAward", &s_CreatureAward, 1},
};

}  // namespace

i32 SRegWorldPetCfg(ILogicCfgMgr* mgr, const char* name) {
    return SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
}

SCreatureTemplateSet* SGetCreatureTemplateSet() { return static_cast<SCreatureTemplateSet*>(SGetWorldCfg(SWCP_creature)); }
SCreatureCfg* SGetCreatureCfg() { return static_cast<SCreatureCfg*>(SGetWorldCfg(SWCP_CreatureCfg)); }
SCreatureLvUpSet* SGetCreatureLvUpAttr() { return static_cast<SCreatureLvUpSet*>(SGetWorldCfg(SWCP_creaturelv)); }
SRideCfg* SGetRideCfg() { return static_cast<SRideCfg*>(SGetWorldCfg(SWCP_ride)); }
SRideFeedCfg* SGetRideFeedCfg() { return static_cast<SRideFeedCfg*>(SGetWorldCfg(SWCP_ridefeed)); }
SRideSkillCfg* SGetRideSkillCfg() { return static_cast<SRideSkillCfg*>(SGetWorldCfg(SWCP_rideskill)); }
SRideSkillGrpCfg* SGetRideSkillGrpCfg() { return static_cast<SRideSkillGrpCfg*>(SGetWorldCfg(SWCP_rideskillgroup)); }
SRideCommonCfg* SGetRideCommonCfg() { return static_cast<SRideCommonCfg*>(SGetWorldCfg(SWCP_ridecfg)); }
SCrtSkillEffectCfg* SGetCrtSkillEfCfg() { return static_cast<SCrtSkillEffectCfg*>(SGetWorldCfg(SWCP_CreatureSkillEffect)); }
SCrtSkillDamageCfg* SGetCrtSkillDamageCfg() { return static_cast<SCrtSkillDamageCfg*>(SGetWorldCfg(SWCP_CreatureDamage)); }
SCrtAwardCfg* SGetCrtAwardCfg() { return static_cast<SCrtAwardCfg*>(SGetCoreCfg(SWCP_CreatureAward, SCCP_CreatureAward)); }

