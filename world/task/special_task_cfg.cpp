/*
 * Loads the special task tables and picks tasks from them. Each creator declares its columns in
 * order, because cells are read by position, and then builds the table object. A load runs the
 * shared table read first and, where a lookup is needed, derives it afterwards: entry counts, the
 * circle of a task, or the row of a gift level. A circle pick goes from circle and level to a
 * range row, then to a task in the random range table, where the installed receive test filters
 * the candidates. The circle index is built from the range table, so that table must be available
 * when the circle table loads.
 */
#include "world/task/special_task_cfg.h"

#include <cstdio>
#include <new>
#include <vector>

#include "core/logiccfg.h"
#include "core/server_core.h"
#include "world/task/task_cfg.h"
#include "world/task/task_cfgs.h"

namespace {

// One pointer for the whole process, not one per table or core; while it is null no task is
// refused.
STaskRcvTest g_rcvTest = nullptr;

// Cells are read unsigned; the cast turns 4294967295 back into -1, so that tests such as range <=
// 0 catch it.
i32 Int(const STabConfigHelper* t, i32 row, i32 col) { return static_cast<i32>(t->GetInt(row, col)); }

// Ids are 1-based, so id 3 is row 2. Id 0 fails here, which lets callers compute id - 1 without
// wrapping.
bool RowOk(const STabConfigHelper* t, u32 id) { return id >= 1 && id <= static_cast<u32>(t->GetRowNum()); }

}  // namespace

void SSetTaskRcvTest(STaskRcvTest test) { g_rcvTest = test; }

i32 SCanRcvTask(SPlayer* player, u32 taskId) {
    if (!player || !g_rcvTest) return 1;
    return g_rcvTest(player, taskId) ? 1 : 0;
}

// ---- task random ranges ----

u32 STaskRandRangeCfg::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) && BuildCounts(); }

u32 STaskRandRangeCfg::LoadText(const char* text) { return ReloadText(text, nullptr) && BuildCounts(); }

// Counts a row's entries up to its first empty one, so tasks behind a gap are left out. The result
// is always 1, which leaves the outcome of Reload and LoadText to the table read before it.
u32 STaskRandRangeCfg::BuildCounts() {
    // Clearing first keeps rows that the new text lacks at 0 when the same object is loaded again.
    for (u8& c : m_counts) c = 0;
    for (i32 r = 0; r < GetRowNum() && r < kCountedRows; ++r) {
        i32 n = 0;
        while (n < kEntries && TaskOf(r, n) != 0) ++n;
        m_counts[r] = static_cast<u8>(n);
    }
    return 1;
}

// Rows from 257 on can still be selected from but answer 0 here, as m_counts has no slot for them.
i32 STaskRandRangeCfg::GetEntryCount(u32 rowId) const {
    return rowId >= 1 && rowId <= kCountedRows && RowOk(this, rowId) ? m_counts[rowId - 1] : 0;
}

// The row is tested before the draw, so a bad row id does not use up a random number.
u32 STaskRandRangeCfg::SelectId(u32 rowId, SPlayer* player) const {
    if (!RowOk(this, rowId)) return 0;
    return SelectIdAt(rowId, SLogicRand(kScale), player);
}

// Walks the cumulative bounds to the slice that holds r. With bounds 3000 and 10000, r = 4200
// misses the first slice, lower becomes 3000, and the second entry is hit because 3000 <= 4200 <
// 10000. When no slice holds r, or its task is empty or refused, the second loop tries the entries
// without looking at their bounds.
u32 STaskRandRangeCfg::SelectIdAt(u32 rowId, u32 r, SPlayer* player) const {
    if (!RowOk(this, rowId)) return 0;
    const i32 row = static_cast<i32>(rowId - 1);
    // 64 signed bits hold any u32 draw and any i32 bound, so the comparisons below do not mix
    // signs.
    i64 lower = 0;
    for (i32 k = 0; k < kEntries; ++k) {
        const i32 range = Int(this, row, 2 + 2 * k);
        // A bound of 0 or less ends the weighted part; entries behind it can only be reached by
        // the second loop.
        if (range <= 0) break;
        if (lower <= static_cast<i64>(r) && static_cast<i64>(r) < range) {
            const u32 id = TaskOf(row, k);
            if (id != 0 && SCanRcvTask(player, id)) return id;
            break;
        }
        lower = range;
    }
    // The drawn entry is empty or not for this player: the next one that is, from r mod 50 on.
    for (i32 i = 0; i < kEntries; ++i) {
        // r = 4217 starts at entry 17, runs to 49 and wraps to 0..16, so each entry is tried once.
        const u32 id = TaskOf(row, static_cast<i32>((r + static_cast<u32>(i)) % kEntries));
        if (id != 0 && SCanRcvTask(player, id)) return id;
    }
    return 0;
}

// With a group the bounds play no part: all 50 entries are scanned, gaps included, and the
// matching receivable ones are collected. A task listed twice is collected twice and is therefore
// twice as likely.
u32 STaskRandRangeCfg::ChooseId(u32 rowId, SPlayer* player, u32 group) const {
    if (group == 0) return SelectId(rowId, player);
    if (!RowOk(this, rowId)) return 0;
    const STaskCfgSet* tasks = SGetTaskCfgSet();
    if (!tasks) return 0;
    const i32 row = static_cast<i32>(rowId - 1);
    u32 found[kEntries];
    i32 n = 0;
    for (i32 k = 0; k < kEntries; ++k) {
        const u32 id = TaskOf(row, k);
        // The group is compared before the receive test, so the test runs only for tasks of the
        // wanted group.
        if (id == 0 || tasks->GetInt(static_cast<i32>(id) - 1, STCC_GROUP) != group) continue;
        if (SCanRcvTask(player, id)) found[n++] = id;
    }
    // The draw happens only with at least one candidate, so SLogicRand is not given a range of 0.
    return n ? found[SLogicRand(n)] : 0;
}

// The row is walked once, so a want above 50 cannot succeed, and a task listed twice fills two
// places in out. A want of 0 succeeds without writing, but out must be non-null even then.
i32 STaskRandRangeCfg::LineSelectId(u32 rowId, i32 start, i32 want, u32* out, SPlayer* player) const {
    if (!RowOk(this, rowId) || !out || want < 0) return 0;
    if (want == 0) return 1;
    const i32 row = static_cast<i32>(rowId - 1);
    // The remainder keeps the sign of start, hence the second step: start = -3 gives -3, then 47,
    // while start = 53 gives 3.
    const i32 from = ((start % kEntries) + kEntries) % kEntries;
    i32 got = 0;
    for (i32 i = 0; i < kEntries; ++i) {
        const u32 id = TaskOf(row, (from + i) % kEntries);
        if (id == 0 || !SCanRcvTask(player, id)) continue;
        out[got++] = id;
        if (got == want) return 1;
    }
    return 0;
}

// ---- circle task series ----

u32 SCircleTaskCfg::Reload(const ILogicCfg* old) {
    if (!STabConfigHelper::Reload(old)) return 0;
    ILogicCfgReader* reader = g_CfgMgr ? g_CfgMgr->AquireCfgReader("taskrandrange") : nullptr;
    if (!reader) return 0;
    const u32 ok = BuildIndex(static_cast<const STaskRandRangeCfg*>(reader->GetCfg()));
    // The index holds plain circle numbers and no pointer into the range table, so the reader can
    // go here. A range table loaded later shows in the index only once this table is loaded again.
    reader->Release();
    return ok;
}

u32 SCircleTaskCfg::LoadText(const char* text, const STaskRandRangeCfg* ranges) {
    return ReloadText(text, nullptr) && BuildIndex(ranges);
}

// Inverts circle to range row to tasks into task to circle. If row 4 has a group naming range row
// 7, the tasks of range row 7 get circle 5. Rows are taken in ascending order and overwrite, so a
// task found in several circles keeps the highest one.
u32 SCircleTaskCfg::BuildIndex(const STaskRandRangeCfg* ranges) {
    if (!ranges) return 0;
    for (u16& c : m_circleOfTask) c = 0;
    for (i32 r = 0; r < GetRowNum(); ++r) {
        for (i32 g = 0; g < SCTC_USED_GROUPS; ++g) {
            const i32 lo = Int(this, r, SCTC_LV_MIN0 + 3 * g);
            const i32 hi = Int(this, r, SCTC_LV_MAX0 + 3 * g);
            const u32 rangeRow = GetInt(r, SCTC_TASK0 + 3 * g);
            if (lo > hi || rangeRow == 0) continue;
            for (i32 k = 0; k < STaskRandRangeCfg::kEntries; ++k) {
                // A range row beyond the table reads as 4294967295, which is neither 0 nor within
                // 4096, so it leaves the index unchanged.
                const u32 id = ranges->GetInt(static_cast<i32>(rangeRow) - 1, 1 + 2 * k);
                if (id == 0) break;
                if (id <= kIndexedTasks) m_circleOfTask[id - 1] = static_cast<u16>(r + 1);
            }
        }
    }
    return 1;
}

u32 SCircleTaskCfg::TaskId2CircleId(u32 taskId) const {
    return taskId >= 1 && taskId <= kIndexedTasks ? m_circleOfTask[taskId - 1] : 0;
}

// The upper level is exclusive so that neighbouring groups can share a border: with 10..20 and
// 20..30, level 20 belongs to the second. The first match decides, even when its range row id is
// 0.
u32 SCircleTaskCfg::GetRangeRowId(u32 circleId, i32 level) const {
    if (!RowOk(this, circleId)) return 0;
    const i32 row = static_cast<i32>(circleId - 1);
    for (i32 g = 0; g < SCTC_USED_GROUPS; ++g) {
        if (Int(this, row, SCTC_LV_MIN0 + 3 * g) <= level && level < Int(this, row, SCTC_LV_MAX0 + 3 * g)) {
            return GetInt(row, SCTC_TASK0 + 3 * g);
        }
    }
    return 0;
}

// The range table is the calling core's current one, which may be a later version than the one the
// circle index was built from.
u32 SCircleTaskCfg::SelectId(u32 circleId, i32 level, SPlayer* player) const {
    const u32 rangeRow = GetRangeRowId(circleId, level);
    const STaskRandRangeCfg* ranges = SGetTaskRandRangeCfg();
    return rangeRow && ranges ? ranges->SelectId(rangeRow, player) : 0;
}

u32 SCircleTaskCfg::ChooseId(u32 circleId, i32 level, SPlayer* player, u32 group) const {
    if (group == 0) return SelectId(circleId, level, player);
    const u32 rangeRow = GetRangeRowId(circleId, level);
    const STaskRandRangeCfg* ranges = SGetTaskRandRangeCfg();
    return rangeRow && ranges ? ranges->ChooseId(rangeRow, player, group) : 0;
}

// ---- level gifts ----

u32 SLGift::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) && BuildIndex(); }

u32 SLGift::LoadText(const char* text) { return ReloadText(text, nullptr) && BuildIndex(); }

// Assigning through the map lets a later row replace an earlier one of the same level.
u32 SLGift::BuildIndex() {
    m_byLevel.clear();
    for (i32 r = 0; r < GetRowNum(); ++r) m_byLevel[Int(this, r, 0)] = static_cast<u32>(r);
    return 1;
}

// Row 0 is a real answer, so a missing level needs a value that cannot be a row.
u32 SLGift::GetLvGifts(i32 level) const {
    auto it = m_byLevel.find(level);
    return it == m_byLevel.end() ? 0xFFFFFFFFu : it->second;
}

// ---- tower raid ----

i32 STowerRaidCfg::GetIntAttr(u32 layer, i32 attr) const {
    // A negative layer converted to u32 lies far above the row count, so RowOk turns it away too.
    return RowOk(this, layer) ? Int(this, static_cast<i32>(layer - 1), attr) : 0;
}

const char* STowerRaidCfg::GetStrAttr(u32 layer, i32 attr) const {
    return RowOk(this, layer) ? GetStr(static_cast<i32>(layer - 1), attr) : "";
}

// ---- declarations ----

STaskRandRangeCreator::STaskRandRangeCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("task_rand_range_id");
    char name[40];
    // Entry k lands on columns 1 + 2k and 2 + 2k, as TaskOf and SelectIdAt expect; entry 3 takes 7
    // and 8.
    for (i32 k = 0; k < STaskRandRangeCfg::kEntries; ++k) {
        std::snprintf(name, sizeof name, "taskrand_rand_id%d", k);
        DecColInt(name);
        std::snprintf(name, sizeof name, "taskrand_rand_range%d", k);
        DecColInt(name);
    }
}
ILogicCfg* STaskRandRangeCreator::Create() {
    // A failed allocation gives null instead of an exception, as in the other Create methods here.
    return new (std::nothrow) STaskRandRangeCfg(GetPath(), &GetDecleration());
}

SCircleTaskCreator::SCircleTaskCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("task_rand_range_id");
    char name[48];
    // All 50 groups are declared although only the first five are read: they fill columns 1..150
    // and so put the next three at 151..153.
    for (i32 g = 0; g < SCTC_GROUPS; ++g) {
        std::snprintf(name, sizeof name, "task_series_lv_group_task_lv_min%d", g);
        DecColInt(name);
        std::snprintf(name, sizeof name, "task_series_lv_group_task_lv_max%d", g);
        DecColInt(name);
        std::snprintf(name, sizeof name, "task_series_lv_group_task%d", g);
        DecColInt(name);
    }
    DecColInt("task_circle_rcvtask_id");
    DecColInt("task_circle_specialseries");
    DecColInt("task_circle_fixpickrand");
}
ILogicCfg* SCircleTaskCreator::Create() { return new (std::nothrow) SCircleTaskCfg(GetPath(), &GetDecleration()); }

SScheduleTaskCreator::SScheduleTaskCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("task_schedule_task_id");
}
ILogicCfg* SScheduleTaskCreator::Create() {
    return new (std::nothrow) SScheduleTaskCfg(GetPath(), &GetDecleration());
}

SScheduleTaskRwdCreator::SScheduleTaskRwdCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("task_schedule_rwd_limit");
    char name[40];
    // Item k takes column 1 + 2k and its count 2 + 2k, so the last pair is 7 and 8.
    for (i32 k = 0; k < SSTR_ITEMS; ++k) {
        std::snprintf(name, sizeof name, "task_schedule_rwd_%d_item", k);
        DecColStr(name, 64);
        std::snprintf(name, sizeof name, "task_schedule_rwd_%d_cnt", k);
        DecColInt(name);
    }
}
ILogicCfg* SScheduleTaskRwdCreator::Create() {
    return new (std::nothrow) SScheduleTaskRwd(GetPath(), &GetDecleration());
}

SLGiftCreator::SLGiftCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("lv_gift_attr_lv");
    char name[40];
    for (int k = 0; k < SLGift::kItems; ++k) {
        std::snprintf(name, sizeof name, "lv_gift_attr_item_%d", k);
        DecColStr(name, 64);
        std::snprintf(name, sizeof name, "lv_gift_attr_item_cnt_%d", k);
        DecColInt(name);
    }
}
ILogicCfg* SLGiftCreator::Create() { return new (std::nothrow) SLGift(GetPath(), &GetDecleration()); }

SVIPCfgCreator::SVIPCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("vip_lv");
    DecColInt("vip_score");
    char name[32];
    // The eight texts fill columns 2..9, which puts vip_append_buff at SVIPC_APPEND_BUFF, 10.
    for (int i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "vip_desc_%d", i);
        DecColStr(name, 64);
    }
    DecColInt("vip_append_buff");
    DecColInt("vip_deppend_buff");
    DecColInt("vip_smeltgold_addcnt");
}
ILogicCfg* SVIPCfgCreator::Create() { return new (std::nothrow) SVIPCfg(GetPath(), &GetDecleration()); }

SVCardCreator::SVCardCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("vcard_func_id");
    DecColStr("vcard_desc", 64);
    DecColInt("vcard_buff_id");
}
ILogicCfg* SVCardCreator::Create() { return new (std::nothrow) SVCardCfg(GetPath(), &GetDecleration()); }

SAppCreator::SAppCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("app_attr_id");
    DecColStr("app_attr_name", 64);
    DecColStr("app_attr_image", 64);
    DecColStr("app_attr_tips", 256);
    DecColStr("app_attr_triggerscript", 256);
    DecColInt("app_attr_priority");
    DecColStr("app_attr_tipsgainscript", 256);
}
ILogicCfg* SAppCreator::Create() { return new (std::nothrow) SApp(GetPath(), &GetDecleration()); }

STowerRaidCreator::STowerRaidCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("tower_layer");
    DecColInt("tower_map_id");
    DecColStr("tower_map_player_pos", 64);
    DecColInt("tower_map_trans_npc_id");
    DecColStr("tower_map_trans_npc_pos", 64);
    DecColInt("tower_map_special_npc_id");
    DecColStr("tower_map_special_npc_pos", 64);
    char name[48];
    static const char* const kGroupCols[8] = {"npc_id", "cnt", "lv", "tmlt_mapid", "tmplategroupname", "base_npc_id",
                                              "range", "rand_dir"};
    // Cell c of group g lands on column 7 + 8g + c, so the order of kGroupCols must match the
    // tower_map_spawn_ values. The count of group 2 is column 24.
    for (i32 g = 0; g < tower_spawn_groups; ++g) {
        for (i32 c = 0; c < 8; ++c) {
            std::snprintf(name, sizeof name, "tower_map_spawn_%d_%s", g, kGroupCols[c]);
            // Index 4 is tmplategroupname, the one text cell of a group; moving it in kGroupCols
            // means changing this test too.
            if (c == 4) {
                DecColStr(name, 64);
            } else {
                DecColInt(name);
            }
        }
    }
}
ILogicCfg* STowerRaidCreator::Create() { return new (std::nothrow) STowerRaidCfg(GetPath(), &GetDecleration()); }
