/*
 * Loads the task tables and answers lookups on them by id, where an id is the row number plus one.
 * The creators declare the columns in the order the column enums number them, and the table
 * objects then read cells by that number. Loading the task table also sorts its ids into series
 * lists, which live and change with that table object. A row that does not exist reads as -1, and
 * the lookups differ in whether they screen that out, pass it on or replace it.
 */
#include "world/task/task_cfg.h"

#include <cstdio>
#include <new>

#include "world/task/task_cfgs.h"

namespace {

i32 Int(const STabConfigHelper* t, i32 row, i32 col) { return static_cast<i32>(t->GetInt(row, col)); }

}  // namespace

u32 STaskCfgSet::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) && BuildSeries(); }

u32 STaskCfgSet::LoadText(const char* text) { return ReloadText(text, nullptr) && BuildSeries(); }

// Sorts task ids into lists by their group cell; row 0 with group 5 puts id 1 into list 5. The
// lists are emptied first so that loading the same object again does not add ids twice.
u32 STaskCfgSet::BuildSeries() {
    for (auto& s : m_series) s.clear();
    // File order; the first row whose series is out of range ends the lists (read unsigned, so -1 too).
    for (i32 r = 0; r < GetRowNum(); ++r) {
        // The break also drops later rows with a good series from the lists, although those tasks
        // can still be looked up by id.
        const u32 group = GetInt(r, STCC_GROUP);
        if (group >= kSeries) break;
        m_series[group].push_back(static_cast<u32>(r) + 1);
    }
    return 1;
}

const char* STaskCfgSet::GetTaskName(u32 id) const {
    return Valid(id) ? GetStr(static_cast<i32>(id - 1), STCC_NAME) : "";
}

// One shared bit is enough: flags 6 and mask 12 have 4 in common and give 1. Without the Valid
// check a missing row would read as all bits set and match any non-zero mask.
i32 STaskCfgSet::HaveTaskFlag(u32 id, u32 mask) const {
    return Valid(id) && (GetInt(static_cast<i32>(id - 1), STCC_FLAGS) & mask) != 0 ? 1 : 0;
}

// Uses the schedule value cell as the sign, and any non-zero value counts. Valid comes first
// because the -1 of a missing row would otherwise answer 1.
i32 STaskCfgSet::NeedSvrAutoComplete(u32 id) const {
    return Valid(id) && GetInt(static_cast<i32>(id - 1), STCC_SCHEDULEVAL) != 0 ? 1 : 0;
}

i32 STaskCfgSet::GetSignupBuff(u32 id) const { return Valid(id) ? Int(this, static_cast<i32>(id - 1), STCC_SIGNUPBUFF) : 0; }

// Only id 0 is screened, so a caller must expect -1 for an id beyond the rows.
i32 STaskCfgSet::GetTaskScoreId(u32 id) const { return id ? Int(this, static_cast<i32>(id - 1), STCC_SCOREID) : 0; }

i32 STaskCfgSet::GetActJoinStatus(u32 id) const {
    return id ? Int(this, static_cast<i32>(id - 1), STCC_ACTJOINBUFF) : 0;
}

// Id 0 wraps to row -1, which reads as -1 like any other missing row.
i32 STaskCfgSet::GetTaskDoneLimit(u32 id) const { return Int(this, static_cast<i32>(id - 1), STCC_TASKDONELIMIT); }

i32 STaskCfgSet::GetScheduleVal(u32 id) const { return Int(this, static_cast<i32>(id - 1), STCC_SCHEDULEVAL); }

// A series without tasks gives an empty list, not null. The pointer leads into this object, so it
// must not be kept past the table version.
const std::vector<u32>* STaskCfgSet::GetTaskSeriesIds(u32 series) const {
    return series < kSeries ? &m_series[series] : nullptr;
}

i32 SGetTaskCategory(u32 id) {
    const STaskCfgSet* t = SGetTaskCfgSet();
    // Repeats the range check of STaskCfgSet because Valid is private there.
    if (!t || id < 1 || id > static_cast<u32>(t->GetRowNum())) return 0;
    return Int(t, static_cast<i32>(id - 1), STCC_CATEGORY);
}

// Level 1 is row 0, and level 0 or a level past the last row reads -1 and falls back to row 0. A
// weight of 0 is kept as it is, and -1 comes out only if row 0 holds it too.
i32 STaskRewardWeightSet::GetWeight(i32 level, STaskRewardWeightCol col) const {
    const i32 v = Int(this, level - 1, col);
    return v == -1 ? Int(this, 0, col) : v;
}

// Id 0 becomes row -1, which does not exist, so it answers 1 like other ids without a row.
i32 STaskVal::IsSyncable(u32 valId) const { return GetInt(static_cast<i32>(valId) - 1, STVC_SYNCABLE) != 0 ? 1 : 0; }

SRandTaskTplQueryer::SRandTaskTplQueryer(u32 ruleId) : SRandTaskTplQueryer(SGetRandTaskSet(), ruleId) {}

SRandTaskTplQueryer::SRandTaskTplQueryer(const SRandTaskSet* table, u32 ruleId) {
    // With no table or rule 0 the view is left unbound, which GetTaskIdx tests through IsValid.
    if (table && ruleId >= 1) table->GetRowQueryer(*this, static_cast<i32>(ruleId - 1));
}

i32 SRandTaskTplQueryer::GetTaskIdx(u32 taskId) const {
    if (!IsValid()) return -1;
    const i32 count = static_cast<i32>(GetInt(SRTC_TASK_COUNT));
    // The count cell limits the search and the 12 columns cap it. With a count of 3 only columns
    // 4..6 are compared, so an id in column 7 is not found; a count of -1 finds nothing.
    for (i32 i = 0; i < count && i < SRTC_TASK_IDS; ++i) {
        if (GetInt(SRTC_TASK_ID0 + i) == taskId) return i;
    }
    return -1;
}

STaskCfgCreator::STaskCfgCreator(const char* path) : STabConfigCreator(path) {
    // The position in this list is the column number: "category", entry 20, becomes column 20. A
    // new column needs its name here at the place its STCC_ value gives, as a missing name would
    // leave a null pointer at the end of the array.
    static const char* const kCols[STCC_COUNT] = {
        "id", "name", "flags", "scoreid", "actjoinBuff", "signupBuff", "desccircle", "descparam", "descminval",
        "expecttime", "failpar_exp", "failpar_silver", "failpar_money", "failpar_taskval", "incpar_exp",
        "incpar_silver", "incpar_money", "incpar_taskval", "group", "enabled", "category", "activitytype",
        "datetype", "dateparam", "timeparam", "singupimage", "gainef", "direactive", "recommandlv", "autorunmask",
        "taskdonelimit", "publish", "scheduleval", "clickscripts", "apptype", "task_color", "task_simp_desc"};
    for (i32 c = 0; c < STCC_COUNT; ++c) {
        // Columns not named here are declared as numbers, so a new text column must be added to
        // this test as well.
        const bool text = c == STCC_NAME || c == STCC_DATEPARAM || c == STCC_TIMEPARAM || c == STCC_SINGUPIMAGE ||
                          c == STCC_CLICKSCRIPTS || c == STCC_TASK_SIMP_DESC;
        if (text) {
            DecColStr(kCols[c], 256);
        } else {
            DecColInt(kCols[c]);
        }
    }
}
// Gives null when memory runs out instead of throwing, like the other Create methods here.
ILogicCfg* STaskCfgCreator::Create() { return new (std::nothrow) STaskCfgSet(GetPath(), &GetDecleration()); }

// The order must follow STaskRewardWeightCol, because GetWeight uses its values directly as column
// numbers.
STaskRewardWeightCreator::STaskRewardWeightCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("taskrewardweight_attr_plylevel");
    DecColInt("taskrewardweight_attr_val_exp");
    DecColInt("taskrewardweight_attr_val_bindmoney");
    DecColInt("taskrewardweight_attr_val_conmoney");
    DecColInt("taskrewardweight_attr_val_score");
    DecColInt("taskrewardweight_attr_val_itemrolback");
}
ILogicCfg* STaskRewardWeightCreator::Create() {
    return new (std::nothrow) STaskRewardWeightSet(GetPath(), &GetDecleration());
}

STaskValCreator::STaskValCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("taskval_syncable");
    DecColStr("taskval_dscasmoney", 64);
}
ILogicCfg* STaskValCreator::Create() { return new (std::nothrow) STaskVal(GetPath(), &GetDecleration()); }

SRandTaskCreator::SRandTaskCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("rand_task_rule_id");
    DecColInt("rand_task_map_id");
    DecColInt("rand_task_sel_mode");
    DecColInt("rand_task_task_count");
    char name[32];
    // The ids fill columns 4..15, right behind the count, where GetTaskIdx looks for them.
    for (i32 i = 0; i < SRTC_TASK_IDS; ++i) {
        std::snprintf(name, sizeof name, "rand_task_id_%d", i);
        DecColInt(name);
    }
}
ILogicCfg* SRandTaskCreator::Create() { return new (std::nothrow) SRandTaskSet(GetPath(), &GetDecleration()); }

SRandomTaskCreator::SRandomTaskCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("randomtask_rantask_id");
    DecColInt("randomtask_cdannal_id");
    DecColInt("randomtask_direcktask_id");
    DecColInt("randomtask_ending_id");
    char name[40];
    // Group k takes columns 4 + 3k to 6 + 3k, so the last group ends at column 15.
    for (i32 k = 0; k < SRDC_GROUPS; ++k) {
        std::snprintf(name, sizeof name, "randomtask_randataid%d", k);
        DecColInt(name);
        std::snprintf(name, sizeof name, "randomtask_minlv%d", k);
        DecColInt(name);
        std::snprintf(name, sizeof name, "randomtask_maxlv%d", k);
        DecColInt(name);
    }
}
ILogicCfg* SRandomTaskCreator::Create() { return new (std::nothrow) SRandomTasktCfg(GetPath(), &GetDecleration()); }

SInstanListCreator::SInstanListCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("instanlist_instance_id");
    DecColInt("instanlist_hard_lv");
}
ILogicCfg* SInstanListCreator::Create() { return new (std::nothrow) SInstanListCfg(GetPath(), &GetDecleration()); }
