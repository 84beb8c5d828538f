#include "world/pet/pet_cfgs.h"

#include "core/cfg_standin.h"


namespace {

const SCfgDecl kDecls[] = {
    {"creature", &SCreatureTemplateSet::m_Creator, 1},
    {"CreatureCfg", &SCreatureCfg::m_Creator, 1},
    {"creaturelv", &SCreatureLvUpSet::m_Creator, 1},
    {"ride", &SRideCfg::m_Creator, 1},
    {"ridefeed", &SRideFeedCfg::m_Creator, 1},
    {"rideskill", &SRideSkillCfg::m_Creator, 1},
    {"rideskillgroup", &SRideSkillGrpCfg::m_Creator, 1},
    {"ridecfg", &SRideCommonCfg::m_Creator, 1},
    {"CreatureSkillEffect", &SCrtSkillEffectCfg::m_Creator, 1},
    {"CreatureDamage", &SCrtSkillDamageCfg::m_Creator, 1},
    {"CreatureAward", &SCrtAwardCfg::m_Creator, 1},
};

}  // namespace

i32 SRegWorldPetCfg(ILogicCfgMgr* mgr, const char* name) {
    return SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
}

// Every player carries a pet list, so the pet tables are read in runs that load other tables in their place;
// those read as no table.
SCreatureTemplateSet* SGetCreatureTemplateSet() {
    return SGetCoreCfgChecked<SCreatureTemplateSet>(SWCP_creature, SCFG_NO_POS);
}
SCreatureCfg* SGetCreatureCfg() { return SGetCoreCfgChecked<SCreatureCfg>(SWCP_CreatureCfg, SCFG_NO_POS); }
SCreatureLvUpSet* SGetCreatureLvUpAttr() {
    return SGetCoreCfgChecked<SCreatureLvUpSet>(SWCP_creaturelv, SCFG_NO_POS);
}
SRideCfg* SGetRideCfg() { return SGetCoreCfgAs<SRideCfg>(SWCP_ride, SCFG_NO_POS); }
SRideFeedCfg* SGetRideFeedCfg() { return SGetCoreCfgAs<SRideFeedCfg>(SWCP_ridefeed, SCFG_NO_POS); }
SRideSkillCfg* SGetRideSkillCfg() { return SGetCoreCfgAs<SRideSkillCfg>(SWCP_rideskill, SCFG_NO_POS); }
SRideSkillGrpCfg* SGetRideSkillGrpCfg() { return SGetCoreCfgAs<SRideSkillGrpCfg>(SWCP_rideskillgroup, SCFG_NO_POS); }
SRideCommonCfg* SGetRideCommonCfg() { return SGetCoreCfgAs<SRideCommonCfg>(SWCP_ridecfg, SCFG_NO_POS); }
// The fight tables too: read as no table when a run loads another table in their place.
SCrtSkillEffectCfg* SGetCrtSkillEfCfg() {
    return dynamic_cast<SCrtSkillEffectCfg*>(SGetCoreCfg(SWCP_CreatureSkillEffect, SCFG_NO_POS));
}
SCrtSkillDamageCfg* SGetCrtSkillDamageCfg() {
    return dynamic_cast<SCrtSkillDamageCfg*>(SGetCoreCfg(SWCP_CreatureDamage, SCFG_NO_POS));
}
SCrtAwardCfg* SGetCrtAwardCfg() {
    return dynamic_cast<SCrtAwardCfg*>(SGetCoreCfg(SWCP_CreatureAward, SCCP_CreatureAward));
}
