/*
 * Declares the columns of the talent, talent group and status tables, registers the subsystem's
 * tables by name and hands out the calling core's copy of a table. Registration searches one
 * declaration array, whose entries pair a name with a creator; a creator's constructor lists the
 * columns and its Create makes the table that carries them. Column order is the contract: code
 * elsewhere reads cells by the enum numbers in the header, so both sides have to change together.
 * The queryers then bind an id to a row by position. Status lookups by id can be redirected per
 * thread, while the plain getter for the same table ignores that redirection.
 */
#include "world/combat/skill_cfgs.h"

#include <cstdio>
#include <new>

#include "world/combat/missleset.h"


namespace {

// The status table class declares no static creator member as the talent classes do, so its
// creator lives here. kDecls keeps its address, hence the static storage.
SStatusTemplateSetCreator s_NpcStatus;

// In the order the process registers them; "NpcStatus" is registered here once, for the status code too.
const SCfgDecl kDecls[] = {
    {"SkillTemplate", &SSkillTemplateSet::m_Creator, 1},
    {"ProfSeriesSkill", &SProfSkillMainSeriesRelationSet::m_Creator, 1},
    {"MainSkill", &SMainSeriesRelationSet::m_Creator, 1},
    {"SkillLevel", &SSkillLvInfoSet::m_Creator, 1},
    {"NpcStatus", &s_NpcStatus, 1},
    {"SkillEnhance", &SSkillEnhanceSet::m_Creator, 1},
    {"MissleTemplate", &SMissleTemplateSet::m_Creator, 1},
    {"Talent", &STalentCfg::m_Creator, 1},
    {"TalentGroup", &STalentGroupSet::m_Creator, 1},
    {"SkillRtCfg", &SSkillLvRtCfg::m_Creator, 1},
    {"SkillEffectGroup", &SSkillEfGrpCfg::m_Creator, 1},
};

// Shared body of the getters at the end. A table that passes SCFG_NO_POS as centerPos has no slot
// in the center's list. The result can be null, so callers test it before use.
template <class T>
T* CfgAs(u32 worldPos, u32 centerPos) {
    return SGetCoreCfgChecked<T>(worldPos, centerPos);
}

}  // namespace

TalentCfgCreator STalentCfg::m_Creator;
STalentGroupSetCreator STalentGroupSet::m_Creator;

// The order of these calls gives the column numbers of STalentCol. Nine fixed columns (0 to 8),
// five condition pairs (9 to 18) and five points of three columns (19 to 33) add up to TALENT_COLS
// = 34.
TalentCfgCreator::TalentCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("talent_id");
    DecColStr("talent_name", 64);
    DecColInt("talent_parent_group_id");
    DecColStr("talent_icon", 64);
    DecColStr("talent_desc", 256);
    DecColStr("talent_tips", 256);
    DecColInt("talent_lv_max");
    DecColInt("talent_cond_skill");
    DecColInt("talent_group_cond");
    char name[64];
    // Conditions count from 0 and alternate id and points: k = 2 declares columns 13 and 14.
    for (i32 k = 0; k < ORV_TALENT_MAX_COND_TALENT_CNT; ++k) {
        std::snprintf(name, sizeof name, "talent_cond_id_%d", k);
        DecColInt(name);
        std::snprintf(name, sizeof name, "talent_cond_lv_%d", k);
        DecColInt(name);
    }
    // Points count from 1, unlike conditions: n = 3 declares columns 25, 26 and 27.
    for (i32 n = 1; n <= 5; ++n) {
        std::snprintf(name, sizeof name, "talent_desc_detail_%d", n);
        DecColStr(name, 256);
        std::snprintf(name, sizeof name, "talent_add_status_%d", n);
        DecColInt(name);
        std::snprintf(name, sizeof name, "talent_rmv_status_%d", n);
        DecColInt(name);
    }
}

// A failed allocation gives null instead of an exception, so the caller has to test the result.
ILogicCfg* TalentCfgCreator::Create() { return new (std::nothrow) STalentCfg(GetPath(), &GetDecleration()); }

STalentGroupSetCreator::STalentGroupSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("talent_parent_group_id");
    DecColStr("talent_group_name", 64);
    DecColStr("talent_group_icon", 64);
    DecColStr("talent_group_mainicon", 64);
    DecColStr("talent_group_desc", 256);
    DecColStr("talent_group_tips", 256);
    char name[64];
    for (i32 k = 0; k < ORV_TALENT_SPECIAL_SKILL_CNT; ++k) {
        std::snprintf(name, sizeof name, "talent_group_skill_id_%d", k);
        DecColInt(name);
    }
}

ILogicCfg* STalentGroupSetCreator::Create() { return new (std::nothrow) STalentGroupSet(GetPath(), &GetDecleration()); }

// The id is taken as a position and not searched for in the talent_id column, so the file's rows
// must run from 1 without gaps. Testing the range before subtracting keeps id 0 from wrapping
// around to a huge row.
STalentQueryer::STalentQueryer(u32 id) {
    const STalentCfg* set = SGetTalentCfgSet();
    if (set && id >= 1 && id <= static_cast<u32>(set->GetRowNum())) set->GetRowQueryer(*this, static_cast<i32>(id - 1));
}

STalentGroupQueryer::STalentGroupQueryer(u32 id) {
    const STalentGroupSet* set = SGetTalentGroupSet();
    if (set && id >= 1 && id <= static_cast<u32>(set->GetRowNum())) set->GetRowQueryer(*this, static_cast<i32>(id - 1));
}

SStatusTemplateSetCreator::SStatusTemplateSetCreator(const char* path) : STabConfigCreator(path) {
    // Indexed by SStatusCol, so names and enum must keep the same order. A surplus name fails to
    // compile, but a missing one would leave a null pointer in the last place.
    static const char* const kCols[SSC_NUM] = {
        "status_id", "status_name", "status_persist", "status_event_mask", "status_precond",
        "status_time_triggertime", "status_time_trigger_param", "status_group", "status_level",
        "status_category_0", "status_category_1", "status_category_2", "status_pilecount", "status_replace",
        "status_share", "status_manual", "status_offline", "status_dead", "status_sync", "status_save",
        "status_extra_param_0", "status_extra_param_1", "status_extra_param_2", "status_icon", "status_desc",
        "status_custom_desc", "status_desc_paramaffect", "status_body_efid_0", "status_body_efid_1",
        "status_body_efid_2", "status_body_efid_3", "status_body_efid_4", "status_processbar", "status_value"};
    // A new text column needs its own branch here; otherwise it is declared as an integer.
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
// Borrowed: nothing here frees the table, so whoever sets it keeps it alive until the pointer is
// set back to null.
thread_local const SStatusTemplateSet* t_statusSet = nullptr;
}

const SStatusTemplateSet* SStatusTemplates() {
    if (t_statusSet) return t_statusSet;
    // A core whose list carries another table under the name (test lists) has no status rows.
    return SGetCoreCfgChecked<SStatusTemplateSet>(SWCP_NpcStatus, SCFG_NO_POS);
}
void SSetThreadStatusTemplates(const SStatusTemplateSet* set) { t_statusSet = set; }

// On failure m_set stays null, which Int tests before it touches m_row; the default row 0 is
// therefore not mistaken for a bound one.
SStatusAttrQueryer::SStatusAttrQueryer(const SStatusTemplateSet* set, u32 id) {
    if (set && id >= 1 && id <= static_cast<u32>(set->GetRowNum())) m_set = set, m_row = static_cast<i32>(id - 1);
}

// The table is picked once, at construction; a later change of the thread's table does not move an
// existing queryer.
SStatusAttrQueryer::SStatusAttrQueryer(u32 id) : SStatusAttrQueryer(SStatusTemplates(), id) {}

i32 SRegWorldCombatCfg(ILogicCfgMgr* mgr, const char* name) {
    return SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
}

SSkillTemplateSet* SGetSkillTemplateSet() { return CfgAs<SSkillTemplateSet>(SWCP_SkillTemplate, SCCP_SkillTemplate); }
SMissleTemplateSet* SGetMissleTemplateSet() { return CfgAs<SMissleTemplateSet>(SWCP_MissleTemplate, SCFG_NO_POS); }
SMainSeriesRelationSet* SGetMainSeriesRelationSet() {
    return CfgAs<SMainSeriesRelationSet>(SWCP_MainSkill, SCCP_MainSkill);
}
SProfSkillMainSeriesRelationSet* SGetProfSkillMainSeriesRelationSet() {
    return CfgAs<SProfSkillMainSeriesRelationSet>(SWCP_ProfSeriesSkill, SCFG_NO_POS);
}
SSkillLvInfoSet* SGetSkillLvInfoSet() { return CfgAs<SSkillLvInfoSet>(SWCP_SkillLevel, SCFG_NO_POS); }
SStatusTemplateSet* SGetStatusTemplateSet() { return CfgAs<SStatusTemplateSet>(SWCP_NpcStatus, SCFG_NO_POS); }
SSkillEnhanceSet* SGetSkillEnhanceSet() { return CfgAs<SSkillEnhanceSet>(SWCP_SkillEnhance, SCFG_NO_POS); }
STalentCfg* SGetTalentCfgSet() { return CfgAs<STalentCfg>(SWCP_Talent, SCFG_NO_POS); }
STalentGroupSet* SGetTalentGroupSet() { return CfgAs<STalentGroupSet>(SWCP_TalentGroup, SCFG_NO_POS); }
SSkillLvRtCfg* SGetSkillRtCfgSet() { return CfgAs<SSkillLvRtCfg>(SWCP_SkillRtCfg, SCCP_SkillRtCfg); }
SSkillEfGrpCfg* SGetSkillEfGrpCfgSet() { return CfgAs<SSkillEfGrpCfg>(SWCP_SkillEffectGroup, SCFG_NO_POS); }
