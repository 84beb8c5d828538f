// The tables of skills, statuses, talents and missiles in the configuration lists: their registration and the
// calling core's accessors; the missile table lives in missleset.h.
#pragma once
#include "core/cfg_list.h"
#include "core/cfg_standin.h"
#include "world/combat/skilllevel.h"
#include "world/combat/skilltemplate.h"

class SMissleTemplateSet;

// The talent table "Talent" (talent.txt): talent id N is data row N - 1.
enum STalentCol : i32 {
    talent_id = 0,
    talent_name,
    talent_parent_group_id,
    talent_icon,
    talent_desc,
    talent_tips,
    talent_lv_max,
    talent_cond_skill,
    talent_group_cond,
    talent_cond_id_0,  // id and points of condition k at 9 + 2k (k = 0..4)
    talent_desc_detail_1 = 19,  // text, add status, remove status of point n at 19 + 3(n - 1) (n = 1..5)
    TALENT_COLS = 34,
};
constexpr i32 ORV_TALENT_MAX_COND_TALENT_CNT = 5;
constexpr i32 ORV_TALENT_SPECIAL_SKILL_CNT = 3;

class STalentCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
    static class TalentCfgCreator m_Creator;
};

class TalentCfgCreator : public STabConfigCreator {
public:
    explicit TalentCfgCreator(const char* path = "./settings/skill/talent.txt");
    ILogicCfg* Create() override;
};

// The talent group table "TalentGroup" (talentgroup.txt): group N is data row N - 1.
enum STalentGroupCol : i32 {
    talent_group_parent_id = 0,
    talent_group_name,
    talent_group_icon,
    talent_group_mainicon,
    talent_group_desc,
    talent_group_tips,
    talent_group_skill_id_0,  // 3 columns
    TALENT_GROUP_COLS = 9,
};

class STalentGroupSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
    static class STalentGroupSetCreator m_Creator;
};

class STalentGroupSetCreator : public STabConfigCreator {
public:
    explicit STalentGroupSetCreator(const char* path = "./settings/skill/talentgroup.txt");
    ILogicCfg* Create() override;
};

// A row of the calling core's talent or talent group table; unbound (integers -1, texts "") for id 0 or
// beyond the rows.
class STalentQueryer : public STabRowQueryer {
public:
    explicit STalentQueryer(u32 id);
    i32 Int(i32 col) const { return static_cast<i32>(GetInt(col)); }
};
class STalentGroupQueryer : public STabRowQueryer {
public:
    explicit STalentGroupQueryer(u32 id);
    i32 Int(i32 col) const { return static_cast<i32>(GetInt(col)); }
};

// The status templates "NpcStatus" (status.txt): template id N is data row N - 1; the build derives nothing.
enum SStatusCol : i32 {
    SSC_ID, SSC_NAME, SSC_PERSIST, SSC_EVENT_MASK, SSC_PRECOND, SSC_TIME_TRIGGERTIME, SSC_TIME_TRIGGER_PARAM,
    SSC_GROUP, SSC_LEVEL, SSC_CATEGORY0, SSC_CATEGORY1, SSC_CATEGORY2, SSC_PILECOUNT, SSC_REPLACE, SSC_SHARE,
    SSC_MANUAL, SSC_OFFLINE, SSC_DEAD, SSC_SYNC, SSC_SAVE, SSC_EXTRA_PARAM0, SSC_EXTRA_PARAM1, SSC_EXTRA_PARAM2,
    SSC_ICON, SSC_DESC, SSC_CUSTOM_DESC, SSC_DESC_PARAMAFFECT, SSC_BODY_EFID0, SSC_BODY_EFID1, SSC_BODY_EFID2,
    SSC_BODY_EFID3, SSC_BODY_EFID4, SSC_PROCESSBAR, SSC_VALUE, SSC_NUM
};

class SStatusTemplateSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // Loads from a text instead of the file (tests and tools); Reload's result.
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
};

class SStatusTemplateSetCreator : public STabConfigCreator {
public:
    explicit SStatusTemplateSetCreator(const char* path = "./settings/skill/status.txt");
    ILogicCfg* Create() override;
};

// One template's row of a table version: invalid for id 0 or beyond the rows; an invalid queryer reads 0 for
// every column. Bound to the version it was made from.
class SStatusAttrQueryer {
public:
    SStatusAttrQueryer(const SStatusTemplateSet* set, u32 id);
    // The calling core's current version.
    explicit SStatusAttrQueryer(u32 id);
    i32 IsValid() const { return m_set != nullptr; }
    i32 Int(i32 col) const { return m_set ? static_cast<i32>(m_set->GetInt(m_row, col)) : 0; }

private:
    const SStatusTemplateSet* m_set = nullptr;
    i32 m_row = 0;
};

// The status table the status code reads: a table the calling thread set (tests), else the core's.
const SStatusTemplateSet* SStatusTemplates();
// Sets the calling thread's table (null returns to the core's). For tests and tools.
void SSetThreadStatusTemplates(const SStatusTemplateSet* set);

// Registers this subsystem's table named name: RegCfg's result (0 for a name already taken or no manager);
// -1 for a name that is not one of its tables. Main thread, start-up.
i32 SRegWorldCombatCfg(ILogicCfgMgr* mgr, const char* name);

// The calling core's versions: a world's from its list, and for those marked "both" the center's from the
// center list on the center runner; null elsewhere (core/cfg_list.h), and null where the list carries
// another class under the name (test lists).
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

