// The special task tables: task random ranges and circle task series (the tables behind random and circle
// task selection), schedule tasks and their rewards, level gifts, VIP levels, VIP cards, the application list
// and the tower raid. Each version is read-only once loaded; the selections draw from the calling core's
// generator and read the calling core's tables, so they run on a world runner.
#pragma once
#include <map>

#include "core/tab_config.h"
#include "platform/base.h"

class SPlayer;
class SNpc;

// Whether a player may receive a task; the task book installs it. Without one every task is receivable.
typedef i32 (*STaskRcvTest)(SPlayer* player, u32 taskId);
void SSetTaskRcvTest(STaskRcvTest test);
// 1 without a player or a test, else the test's answer.
i32 SCanRcvTask(SPlayer* player, u32 taskId);

// "./settings/task/taskrandrange.txt": entry k of a row is its task id (column 1 + 2k, 0 = empty) and its
// cumulative upper bound on 0..9999 (column 2 + 2k). Row id = 1-based row.
class STaskRandRangeCfg : public STabConfigHelper {
public:
    enum { kEntries = 50, kCountedRows = 256, kScale = 10000 };
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    u32 LoadText(const char* text);

    // A task id drawn over the row's ranges, else the first receivable one walking on from the drawn number;
    // 0 when none or for a row id outside 1..rows.
    u32 SelectId(u32 rowId, SPlayer* player) const;
    // The same with the drawn number r (0..9999) given.
    u32 SelectIdAt(u32 rowId, u32 r, SPlayer* player) const;
    // Group 0: SelectId. Else one of the row's receivable tasks whose task table group is group, chosen
    // uniformly; 0 when none.
    u32 ChooseId(u32 rowId, SPlayer* player, u32 group) const;
    // Collects want receivable task ids walking the row once from entry start mod 50; 1 when it got them all,
    // 0 otherwise (out holds what was found). out has room for want ids.
    i32 LineSelectId(u32 rowId, i32 start, i32 want, u32* out, SPlayer* player) const;
    // The number of leading non-empty entries of a row among the first 256; 0 for others.
    i32 GetEntryCount(u32 rowId) const;

private:
    u32 TaskOf(i32 row, i32 k) const { return GetInt(row, 1 + 2 * k); }
    u32 BuildCounts();
    u8 m_counts[kCountedRows] = {};
};

// "./settings/task/circletaskseries.txt": per circle (1-based row) level groups g of (lv_min, lv_max exclusive,
// range row id); only groups 0..4 are used.
enum SCircleTaskCol : i32 {
    SCTC_RAND_RANGE_ID = 0,
    SCTC_LV_MIN0 = 1,  // + 3g
    SCTC_LV_MAX0 = 2,
    SCTC_TASK0 = 3,
    SCTC_GROUPS = 50,
    SCTC_USED_GROUPS = 5,
    SCTC_RCVTASK_ID = 151,
    SCTC_SPECIALSERIES = 152,
    SCTC_FIXPICKRAND = 153,
};

class SCircleTaskCfg : public STabConfigHelper {
public:
    enum { kIndexedTasks = 4096 };
    using STabConfigHelper::STabConfigHelper;
    // The framework's load, then the circle of every task, read from the current "taskrandrange" version;
    // 0 when that table cannot be had.
    u32 Reload(const ILogicCfg* old) override;
    // The same from a text, over the given range table (tests).
    u32 LoadText(const char* text, const STaskRandRangeCfg* ranges);

    // The circle of a task 1..4096; 0 for none.
    u32 TaskId2CircleId(u32 taskId) const;
    // The range row id of the first level group 0..4 with lv_min <= level < lv_max; 0 for none or a circle
    // outside 1..rows.
    u32 GetRangeRowId(u32 circleId, i32 level) const;
    // STaskRandRangeCfg::SelectId / ChooseId of the calling core's range table over that row; 0 for none.
    u32 SelectId(u32 circleId, i32 level, SPlayer* player) const;
    u32 ChooseId(u32 circleId, i32 level, SPlayer* player, u32 group) const;

private:
    u32 BuildIndex(const STaskRandRangeCfg* ranges);
    u16 m_circleOfTask[kIndexedTasks] = {};
};

// "./settings/task/scheduletasks.txt": one column task_schedule_task_id.
class SScheduleTaskCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

// "./settings/task/scheduletasksrwd.txt": row = step; threshold, then four (item text, count) pairs.
enum SScheduleTaskRwdCol : i32 { SSTR_LIMIT = 0, SSTR_ITEM0 = 1, SSTR_CNT0 = 2, SSTR_ITEMS = 4 };
class SScheduleTaskRwd : public STabConfigHelper {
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
    u32 LoadText(const char* text);
    // The 0-based row of the last row with that level, or 4294967295.
    u32 GetLvGifts(i32 level) const;
    static constexpr i32 kItems = 8;

private:
    u32 BuildIndex();
    std::map<i32, u32> m_byLevel;
};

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

// "./settings/ib/vcard.txt": vcard_func_id, vcard_desc, vcard_buff_id.
enum SVCardCol : i32 { SVCC_FUNC_ID = 0, SVCC_DESC = 1, SVCC_BUFF_ID = 2 };
class SVCardCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

// "./settings/task/app.txt": loaded, not queried.
class SApp : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

// "./settings/task/towerraid.txt": layer = 1-based row; the layer's map and arrival point, transporter,
// special NPC, then 13 spawn groups g of 8 columns from 7 + 8g.
enum STowerRaidAttr : i32 {
    tower_layer = 0,
    tower_map_id = 1,
    tower_map_player_pos = 2,
    tower_map_trans_npc_id = 3,
    tower_map_trans_npc_pos = 4,
    tower_map_special_npc_id = 5,
    tower_map_special_npc_pos = 6,
    tower_map_spawn_npc_id = 7,  // + 8g
    tower_map_spawn_cnt = 8,
    tower_map_spawn_lv = 9,
    tower_map_spawn_tmlt_mapid = 10,
    tower_map_spawn_tmplategroupname = 11,
    tower_map_spawn_base_npc_id = 12,
    tower_map_spawn_range = 13,
    tower_map_spawn_rand_dir = 14,
    tower_spawn_groups = 13,
};

class STowerRaidCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
    // The cell of a layer; 0 / "" for layer 0 or beyond the rows.
    i32 GetIntAttr(u32 layer, i32 attr) const;
    const char* GetStrAttr(u32 layer, i32 attr) const;

    // Spawns group 1..13 of a layer around the revive point "SGD<group>" of the NPC's map template.
    void Spawn(SNpc* npc, i32 layer, i32 group) const;
    // One transporter (or special NPC) of the layer at its named revive point of the NPC's map.
    void SpawnTranser(SNpc* npc, i32 layer) const;
    void SpawnSpecail(SNpc* npc, i32 layer) const;
    // Takes the player (and its team, through the captain on this world) into a fresh instance of the layer's map.
    void Trans(SPlayer* player, i32 layer) const;

private:
    void SpawnAtNamedPoint(SNpc* npc, i32 layer, i32 tplCol, i32 posCol) const;
};

// Creators (path given; an empty path for tests that load texts).
#define ORV_TASK_CFG_CREATOR(Name)                  \
    class Name : public STabConfigCreator {         \
    public:                                         \
        explicit Name(const char* path = "");       \
        ILogicCfg* Create() override;               \
    };
ORV_TASK_CFG_CREATOR(STaskRandRangeCreator)
ORV_TASK_CFG_CREATOR(SCircleTaskCreator)
ORV_TASK_CFG_CREATOR(SScheduleTaskCreator)
ORV_TASK_CFG_CREATOR(SScheduleTaskRwdCreator)
ORV_TASK_CFG_CREATOR(SLGiftCreator)
ORV_TASK_CFG_CREATOR(SVIPCfgCreator)
ORV_TASK_CFG_CREATOR(SVCardCreator)
ORV_TASK_CFG_CREATOR(SAppCreator)
ORV_TASK_CFG_CREATOR(STowerRaidCreator)
#undef ORV_TASK_CFG_CREATOR
