#include "world/combat/skill_cfgs.h"


namespace {

SStandinTabCreator<SSkillTemplateSet> s_SkillTemplate("./settings/skill/skilltemplate.txt");
SStandinTabCreator<SMissleTemplateSet> s_MissleTemplate("./settings/skill/missletemplate.txt");
SStandinTabCreator<SMainSeriesRelationSet> s_MainSkill("./settings/skill/mainskill.txt");
SStandinTabCreator<SProfSkillMainSeriesRelationSet> s_ProfSeriesSkill("./settings/skill/profseriesskill.txt");
SStandinTabCreator<SSkillLvInfoSet> s_SkillLevel("./settings/skill/skilllevel.txt");
SStandinTabCreator<SStatusTemplateSet> s_NpcStatus("./settings/skill/status.txt");
SStandinTabCreator<SSkillEnhanceSet> s_SkillEnhance("./settings/skill/skillenhance.txt");
SStandinTabCreator<STalentCfg> s_Talent("./settings/skill/talent.txt");
SStandinTabCreator<STalentGroupSet> s_TalentGroup("./settings/skill/talentgroup.txt");
SStandinTabCreator<SSkillLvRtCfg> s_SkillRtCfg("./settings/skill/skllrtcfg.txt");
SStandinTabCreator<SSkillEfGrpCfg> s_SkillEffectGroup("./settings/skill/skilleffectgroup.txt");

const SCfgDecl kDecls[] = {
    {"SkillTemplate", &s_SkillTemplate, 1},
    {"MissleTemplate", &s_MissleTemplate, 1},
    {"MainSkill", &s_MainSkill, 1},
    {"ProfSeriesSkill", &s_ProfSeriesSkill, 1},
    {"SkillLevel", &s_SkillLevel, 1},
    {"NpcStatus", &s_NpcStatus, 1},
    {"SkillEnhance", &s_SkillEnhance, 1},
    {"Talent", &s_Talent, 1},
    {"TalentGroup", &s_TalentGroup, 1},
    {"SkillRtCfg", &s_SkillRtCfg, 1},
    {"SkillEffectGroup", &s_SkillEffectGroup, 1},
};

}  // namespace

i32 SRegWorldCombatCfg(ILogicCfgMgr* mgr, const char* name) {
    return SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
}

SSkillTemplateSet* SGetSkillTemplateSet() {
    return SGetCoreCfgAs<SSkillTemplateSet>(SWCP_SkillTemplate, SCCP_SkillTemplate);
}
SMissleTemplateSet* SGetMissleTemplateSet() {
    return SGetCoreCfgAs<SMissleTemplateSet>(SWCP_MissleTemplate, SCFG_NO_POS);
}
SMainSeriesRelationSet* SGetMainSeriesRelationSet() {
    return SGetCoreCfgAs<SMainSeriesRelationSet>(SWCP_MainSkill, SCCP_MainSkill);
}
SProfSkillMainSeriesRelationSet* SGetProfSkillMainSeriesRelationSet() {
    return SGetCoreCfgAs<SProfSkillMainSeriesRelationSet>(SWCP_ProfSeriesSkill, SCFG_NO_POS);
}
SSkillLvInfoSet* SGetSkillLvInfoSet() { return SGetCoreCfgAs<SSkillLvInfoSet>(SWCP_SkillLevel, SCFG_NO_POS); }
SStatusTemplateSet* SGetStatusTemplateSet() { return SGetCoreCfgAs<SStatusTemplateSet>(SWCP_NpcStatus, SCFG_NO_POS); }
SSkillEnhanceSet* SGetSkillEnhanceSet() { return SGetCoreCfgAs<SSkillEnhanceSet>(SWCP_SkillEnhance, SCFG_NO_POS); }
STalentCfg* SGetTalentCfgSet() { return SGetCoreCfgAs<STalentCfg>(SWCP_Talent, SCFG_NO_POS); }
STalentGroupSet* SGetTalentGroupSet() { return SGetCoreCfgAs<STalentGroupSet>(SWCP_TalentGroup, SCFG_NO_POS); }
SSkillLvRtCfg* SGetSkillRtCfgSet() { return SGetCoreCfgAs<SSkillLvRtCfg>(SWCP_SkillRtCfg, SCCP_SkillRtCfg); }
SSkillEfGrpCfg* SGetSkillEfGrpCfgSet() { return SGetCoreCfgAs<SSkillEfGrpCfg>(SWCP_SkillEffectGroup, SCFG_NO_POS); }

