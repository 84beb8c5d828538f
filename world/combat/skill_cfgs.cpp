#include "world/combat/skill_cfgs.h"

#include <new>


namespace {

SStandinTabCreator<SSkillTemplateSet> s_SkillTemplate("./settings/skill/skilltemplate.txt");
SStandinTabCreator<SMissleTemplateSet> s_MissleTemplate("./settings/skill/missletemplate.txt");
SStandinTabCreator<SMainSeriesRelationSet> s_MainSkill("./settings/skill/mainskill.txt");
SStandinTabCreator<SProfSkillMainSeriesRelationSet> s_ProfSeriesSkill("./settings/skill/profseriesskill.txt");
SStandinTabCreator<SSkillLvInfoSet> s_SkillLevel("./settings/skill/skilllevel.txt");
SStatusTemplateSetCreator s_NpcStatus;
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

SStatusTemplateSetCreator::SStatusTemplateSetCreator(const char* path) : STabConfigCreator(path) {
    static const char* const kCols[SSC_NUM] = {
        "status_id", "status_name", "status_persist", "status_event_mask", "status_precond",
        "status_time_triggertime", "status_time_trigger_param", "status_group", "status_level",
        "status_category_0", "status_category_1", "status_category_2", "status_pilecount", "status_replace",
        "status_share", "status_manual", "status_offline", "status_dead", "status_sync", "status_save",
        "status_extra_param_0", "status_extra_param_1", "status_extra_param_2", "status_icon", "status_desc",
        "status_custom_desc", "status_desc_paramaffect", "status_body_efid_0", "status_body_efid_1",
        "status_body_efid_2", "status_body_efid_3", "status_body_efid_4", "status_processbar", "status_value"};
    for (i32 c = 0; c < SSC_NUM; ++c) {
        if (c == SSC_NAME || c == SSC_ICON) DecColStr(kCols[c], 64);
        else if (c == SSC_DESC) DecColStr(kCols[c], 300);
        else if (c == SSC_CUSTOM_DESC) DecColStr(kCols[c], 256);
        else DecColInt(kCols[c]);
    }
}

ILogicCfg* SStatusTemplateSetCreator::Create() {
    return new (std::nothrow) SStatusTemplateSet(GetPath(), &GetDecleration());
}

namespace {
thread_local const SStatusTemplateSet* t_statusSet = nullptr;
}

const SStatusTemplateSet* SStatusTemplates() {
    if (t_statusSet) return t_statusSet;
    // A core whose list carries another table under the name (test lists) has no status rows.
    return dynamic_cast<const SStatusTemplateSet*>(static_cast<ILogicCfg*>(SGetCoreCfg(SWCP_NpcStatus, SCFG_NO_POS)));
}
void SSetThreadStatusTemplates(const SStatusTemplateSet* set) { t_statusSet = set; }

SStatusAttrQueryer::SStatusAttrQueryer(const SStatusTemplateSet* set, u32 id) {
    if (set && id >= 1 && id <= static_cast<u32>(set->GetRowNum())) m_set = set, m_row = static_cast<i32>(id - 1);
}

SStatusAttrQueryer::SStatusAttrQueryer(u32 id) : SStatusAttrQueryer(SStatusTemplates(), id) {}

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

