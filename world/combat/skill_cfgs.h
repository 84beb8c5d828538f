// The tables of skills, statuses and missiles in the configuration lists: their registration and the calling
// core's accessors. The talent tables are still plain readers on their files (core/cfg_standin.h) behind their
// class names until their own work builds them; the missile table lives in missleset.h.
#pragma once
#include "core/cfg_list.h"
#include "core/cfg_standin.h"
#include "world/combat/skilllevel.h"
#include "world/combat/skilltemplate.h"

class SMissleTemplateSet;
ORV_STANDIN_TAB(STalentCfg)
ORV_STANDIN_TAB(STalentGroupSet)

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

