#include "world/combat/skill_cfgs.h"

#include "core/world_cfg_list.h"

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

SSkillTemplateSet* SGetSkillTemplateSet() { return static_cast<SSkillTemplateSet*>(SGetCoreCfg(SWCP_SkillTemplate, SCCP_SkillTemplate)); }
SMissleTemplateSet* SGetMissleTemplateSet() { return static_cast<SMissleTemplateSet*>(SGetWorldCfg(SWCP_MissleTemplate)); }
SMainSeriesRelationSet* SGetMainSeriesRelationSet() { return static_cast<SMainSeriesRelationSet*>(SGetCoreCfg(SWCP_MainSkill, SCCP_MainSkill)); }
SProfSkillMainSeriesRelationSet* SGetProfSkillMainSeriesRelationSet() { return static_cast<SProfSkillMainSeriesRelationSet*>(SGetWorldCfg(SWCP_ProfSeriesSkill)); }
SSkillLvInfoSet* SGetSkillLvInfoSet() { return static_cast<SSkillLvInfoSet*>(SGetWorldCfg(SWCP_SkillLevel)); }
SStatusTemplateSet* SGetStatusTemplateSet() { return static_cast<SStatusTemplateSet*>(SGetWorldCfg(SWCP_NpcStatus)); }
SSkillEnhanceSet* SGetSkillEnhanceSet() { return static_cast<SSkillEnhanceSet*>(SGetWorldCfg(SWCP_SkillEnhance)); }
STalentCfg* SGetTalentCfgSet() { return static_cast<STalentCfg*>(SGetWorldCfg(SWCP_Talent)); }
STalentGroupSet* SGetTalentGroupSet() { return static_cast<STalentGroupSet*>(SGetWorldCfg(SWCP_TalentGroup)); }
SSkillLvRtCfg* SGetSkillRtCfgSet() { return static_cast<SSkillLvRtCfg*>(SGetCoreCfg(SWCP_SkillRtCfg, SCCP_SkillRtCfg)); }
SSkillEfGrpCfg* SGetSkillEfGrpCfgSet() { return static_cast<SSkillEfGrpCfg*>(SGetWorldCfg(SWCP_SkillEffectGroup)); }

