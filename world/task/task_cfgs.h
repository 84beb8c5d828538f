// Stands in for the task and activity tables of the configuration lists and the family of task reward item
// tables until that subsystem builds them: plain readers on their files (core/cfg_standin.h) behind the real
// class names, registration names and accessors. The level-gift table and the VIP table, which world players
// read, are real.
#pragma once
#include "core/cfg_list.h"
#include <map>

#include "core/cfg_standin.h"

ORV_STANDIN_TAB(STaskCfgSet)
ORV_STANDIN_TAB(STaskSeriesCfg)
ORV_STANDIN_TAB(SRcTaskSet)
ORV_STANDIN_TAB(SRandTaskSet)
ORV_STANDIN_TAB(STaskRewardWeightSet)
ORV_STANDIN_TAB(STaskVal)
ORV_STANDIN_TAB(STowerRaidCfg)
ORV_STANDIN_TAB(STaskRandRangeCfg)
ORV_STANDIN_TAB(SCircleTaskCfg)
ORV_STANDIN_TAB(SSignupRuleSet)
ORV_STANDIN_TAB(SScheduleTaskCfg)
ORV_STANDIN_TAB(SScheduleTaskRwd)
ORV_STANDIN_TAB(SApp)
ORV_STANDIN_TAB(SFirstGiftCfg)
ORV_STANDIN_TAB(SInstanListCfg)
ORV_STANDIN_TAB(SRandomTasktCfg)
ORV_STANDIN_TAB(SAnswerQuestCfg)
ORV_STANDIN_INI(SAnswerCommonCfg)
ORV_STANDIN_TAB(SVCardCfg)
ORV_STANDIN_TAB(SQuestionRewardCfg)
ORV_STANDIN_TAB(SGBossCfg)
ORV_STANDIN_TAB(SSvrOpenTaskCfg)
ORV_STANDIN_TAB(SFestivalTaskCfg)

// The VIP table "./settings/ib/vipdesc.txt": row = VIP level - 1 (level 0 is no VIP).
enum SVIPCfgCol : i32 {
    SVIPC_LV = 0,
    SVIPC_SCORE = 1,
    SVIPC_DESC0 = 2,
    SVIPC_APPEND_BUFF = 10,
    SVIPC_DEPPEND_BUFF = 11,
    SVIPC_SMELTGOLD_ADDCNT = 12,
};

class SVIPCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

// The level-gift table "./settings/task/lvgift.txt": column 0 lv_gift_attr_lv, then for k = 0..7 the item
// template text (1 + 2k) and its count (2 + 2k).
class SLGift : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The framework's load, then the level index.
    u32 Reload(const ILogicCfg* old) override;
    // The 0-based row of the last row with that level, or 4294967295.
    u32 GetLvGifts(i32 level) const;
    static constexpr i32 kItems = 8;

private:
    std::map<i32, u32> m_byLevel;
};

// Registers this subsystem's table named name: RegCfg's result (0 for a name already taken or no manager);
// -1 for a name that is not one of its tables. Main thread, start-up.
i32 SRegWorldTaskCfg(ILogicCfgMgr* mgr, const char* name);

// The calling core's versions: a world's from its list, and for those marked "both" the center's from the
// center list on the center runner; null elsewhere (core/cfg_list.h).
STaskCfgSet* SGetTaskCfgSet();  // both
STaskSeriesCfg* SGetTaskSeriesCfg();
SRcTaskSet* SGetRcTaskSet();
SRandTaskSet* SGetRandTaskSet();
STaskRewardWeightSet* SGetTaskRewardWtCfgSet();
STaskVal* SSTaskValCfgSet();
STowerRaidCfg* SGetTowerRaid();
STaskRandRangeCfg* SGetTaskRandRangeCfg();
SCircleTaskCfg* SGetCircleTaskCfg();
SSignupRuleSet* SGetSignupRuleSet();
SScheduleTaskCfg* SGetScheduleTaskCfg();
SScheduleTaskRwd* SGetScheduleTaskRwd();
SApp* SGetAppCfg();
SLGift* SGetLvGiftCfg();
SVIPCfg* SGetVipCfg();
SFirstGiftCfg* SGetFirstGiftCfg();
SRandomTasktCfg* SGetRandomTaskCfg();
SAnswerQuestCfg* SGetAnswerQuesCfg();  // both
SAnswerCommonCfg* SGetAnswerCommonCfg();  // both
SVCardCfg* SGetVCardCfg();
SQuestionRewardCfg* SGetQuestionRewardCfg();
SGBossCfg* SGetGBossCfg();
SSvrOpenTaskCfg* SGetSvrOpenTaskCfg();  // both
SFestivalTaskCfg* SGetFestivalTaskCfg();  // both

// The task reward item tables "taskrewarditem%d" (1..10) and the world list's sub-manager of them.
ORV_STANDIN_TAB(STaskRwdItemCfg)

class STaskRwdItemMgr final : public ICfgSubMgr {
public:
    u32 RegSelf(SCfgNameMap& map) override { return m_tables.RegSelf(map, "taskrewarditem%d", 1); }
    // The current version of id's table; null outside 1..10 or without a table.
    STaskRwdItemCfg* GetCfg(i32 id) const { return static_cast<STaskRwdItemCfg*>(m_tables.Get(id)); }

private:
    SCfgIdFamily<10> m_tables;
};

// Registers "taskrewarditem%d" for the existing files "./settings/task/taskrewarditem%d.txt" (ids 1 to 10),
// first pass; 0 without a package manager or when a registration fails, else 1. Main thread.
i32 SGlobalRegTaskRwdCfg(ILogicCfgMgr* mgr);
// This subsystem's sub-manager of a kind (SCFGSUB_TASKRWDITEM); null for the others. Owned by the caller.
ICfgSubMgr* SMakeWorldTaskCfgSubMgr(u32 kind);
// The calling world's task reward item sub-manager; null off a world runner.
STaskRwdItemMgr* SGetTaskRwdItemMgr();

