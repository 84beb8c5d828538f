// The task tables: the task table with its series lists, the reward weights by level, the task value table, the
// random-map-task rules, the random-task boards and the instance list. Each is a configuration table read by
// (row, declared column); a table version is read-only once loaded and may be read from any core.
#pragma once
#include <vector>

#include "core/tab_config.h"
#include "platform/base.h"
#include "records/task_cols.h"

enum STaskCategory : i32 { tt_none = 0, tt_main = 1, tt_branch = 2, tt_activity = 3 };
enum STaskActivityType : i32 { activity_normal = 0, activity_league = 1 };
enum STaskColor : i32 {
    task_color_normal = 0,
    task_color_green = 1,
    task_color_blue = 2,
    task_color_purple = 3,
    task_color_orange = 4,
    task_color_red = 5,
};
// Bit of the flags column: the avatar holds the profession task skill while the task runs.
constexpr u32 kTaskFlagProfSkill = 4;

class STaskCfgSet : public STabConfigHelper {
public:
    enum { kSeries = 512 };
    using STabConfigHelper::STabConfigHelper;
    // The framework's load, then the series lists.
    u32 Reload(const ILogicCfg* old) override;
    // The same from a text instead of the file (tests).
    u32 LoadText(const char* text);

    // A task id is valid for 1..rows; each answers "" or 0 for another.
    const char* GetTaskName(u32 id) const;
    i32 HaveTaskFlag(u32 id, u32 mask) const;
    i32 NeedSvrAutoComplete(u32 id) const;
    i32 GetSignupBuff(u32 id) const;
    // 0 for id 0, else the cell (-1 for a task without a row).
    i32 GetTaskScoreId(u32 id) const;
    i32 GetActJoinStatus(u32 id) const;
    // The cell of row id - 1 unchecked: -1 for a task without a row.
    i32 GetTaskDoneLimit(u32 id) const;
    i32 GetScheduleVal(u32 id) const;
    // The task ids of a series in file order; null for a series above 511. Valid with this version.
    const std::vector<u32>* GetTaskSeriesIds(u32 series) const;

private:
    i32 Valid(u32 id) const { return id >= 1 && id <= static_cast<u32>(GetRowNum()); }
    u32 BuildSeries();
    std::vector<u32> m_series[kSeries];
};

// The calling core's task table category of a task: column 20; 0 for an id that is not valid or without a table.
i32 SGetTaskCategory(u32 id);

// "./settings/task/taskrewardweight.txt"; row = player level - 1.
enum STaskRewardWeightCol : i32 {
    STRW_PLYLEVEL = 0,
    STRW_VAL_EXP = 1,
    STRW_VAL_BINDMONEY = 2,
    STRW_VAL_CONMONEY = 3,
    STRW_VAL_SCORE = 4,
    STRW_VAL_ITEMROLBACK = 5,
};

class STaskRewardWeightSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
    // The column at a level; a missing row or a -1 cell gives row 0's.
    i32 GetWeight(i32 level, STaskRewardWeightCol col) const;
};

// "./settings/dummy/taskvaldesc.txt"; row = task value id - 1.
enum STaskValCol : i32 { STVC_SYNCABLE = 0, STVC_DSCASMONEY = 1 };

class STaskVal : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
    // 1 when the value goes to the client: its cell is non-zero, and a value without a row reads -1.
    i32 IsSyncable(u32 valId) const;
};

// "./settings/task/randtask.txt"; row = rule id - 1.
enum SRandTaskCol : i32 {
    SRTC_RULE_ID = 0,
    SRTC_MAP_ID = 1,
    SRTC_SEL_MODE = 2,
    SRTC_TASK_COUNT = 3,
    SRTC_TASK_ID0 = 4,  // entry i at 4 + i, i = 0..11
    SRTC_TASK_IDS = 12,
};

class SRandTaskSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
};

// One rule of the calling core's randtask table; unbound when the rule has no row.
class SRandTaskTplQueryer : public STabRowQueryer {
public:
    explicit SRandTaskTplQueryer(u32 ruleId);
    SRandTaskTplQueryer(const SRandTaskSet* table, u32 ruleId);
    // The first position below the rule's task count holding taskId; -1 when none (or unbound).
    i32 GetTaskIdx(u32 taskId) const;
};

// "./settings/task/randomtask.txt"; row = board id - 1; four level groups k of (range id, min level, max level).
enum SRandomTaskCol : i32 {
    SRDC_RANTASK_ID = 0,
    SRDC_CDANNAL_ID = 1,
    SRDC_DIRECKTASK_ID = 2,
    SRDC_ENDING_ID = 3,
    SRDC_RANDATAID0 = 4,  // + 3k
    SRDC_MINLV0 = 5,
    SRDC_MAXLV0 = 6,
    SRDC_GROUPS = 4,
};

class SRandomTasktCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

// "./settings/task/instanlist.txt": loaded, not queried.
class SInstanListCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

// Creators of these tables (path given; an empty path for tests that load texts).
class STaskCfgCreator : public STabConfigCreator {
public:
    explicit STaskCfgCreator(const char* path = "");
    ILogicCfg* Create() override;
};
class STaskRewardWeightCreator : public STabConfigCreator {
public:
    explicit STaskRewardWeightCreator(const char* path = "");
    ILogicCfg* Create() override;
};
class STaskValCreator : public STabConfigCreator {
public:
    explicit STaskValCreator(const char* path = "");
    ILogicCfg* Create() override;
};
class SRandTaskCreator : public STabConfigCreator {
public:
    explicit SRandTaskCreator(const char* path = "");
    ILogicCfg* Create() override;
};
class SRandomTaskCreator : public STabConfigCreator {
public:
    explicit SRandomTaskCreator(const char* path = "");
    ILogicCfg* Create() override;
};
class SInstanListCreator : public STabConfigCreator {
public:
    explicit SInstanListCreator(const char* path = "");
    ILogicCfg* Create() override;
};
