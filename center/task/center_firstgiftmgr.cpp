/*
 * Selects the ranking tasks from the opening table at Init, then works through that list on a
 * one-second tick, with one entry handled and at most one script call to world 1 per tick. An
 * entry's position in m_list fixes its counter, so the list keeps its order and size after Init.
 * The table's times are seconds counted from the opening time in slot 6663.
 */
#include "center/task/center_firstgiftmgr.h"

#include <cstdio>

#include "center/login/login_calls.h"
#include "core/center_cfg_list.h"
#include "core/center_core.h"
#include "core/center_shrdata.h"
#include "core/cfg_list.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/tab_config.h"

namespace {

SCenterFirstGiftMGr::SClockFn g_clock = nullptr;

// Columns of the server-opening table the center reads (the table's declaration order).
constexpr i32 kColId = 0;
constexpr i32 kColTaskBegin = 4;
constexpr i32 kColTaskEnd = 5;
constexpr i32 kColAwardEnd = 7;
constexpr i32 kColIsRankList = 9;
constexpr i32 kSlotOpenTime = 6663;
constexpr i32 kSlotRankListsLoaded = 6665;
constexpr u32 kFirstCounter = 3;
constexpr u32 kWaitForRanks = 600;

// Init takes m_start from this clock too, so a replacement has to be set before Init for the 600 s
// wait to follow it.
u32 Now() { return g_clock ? g_clock() : static_cast<u32>(SUnixTimeStamp()); }

const STabConfigHelper* Table() { return SGetCoreCfgAs<STabConfigHelper>(SCFG_NO_POS, SCCP_SvrOpenTask); }

}  // namespace

void SCenterFirstGiftMGr::SetClock(SClockFn clock) { g_clock = clock; }

SCenterFirstGiftMGr* SGetCFirstGiftMgr() { return SGetCenterModuleAs<SCenterFirstGiftMGr>(SCM_FIRSTGIFT); }

u32 SCenterFirstGiftMGr::Init() {
    if (!SPublishScriptGlobal(this, "SCenterFirstGiftMGr", "CFirstGiftMgr")) return 0;
    if (!SRegTimeTask(STTL_1000MS, &SCenterFirstGiftMGr::OnTick, this)) return 0;
    m_list.clear();
    m_start = Now();
    if (const STabConfigHelper* t = Table()) {
        for (i32 r = 0; r < t->GetRowNum(); ++r)
            if (t->GetInt(r, kColIsRankList) != 0) m_list.push_back({t->GetInt(r, kColId), t->GetInt(r, kColAwardEnd)});
    }
    return 1;
}

void SCenterFirstGiftMGr::OnTick(void* self) { static_cast<SCenterFirstGiftMGr*>(self)->TimeTrigger1FPS(); }

// Task ids are 1-based rows: id 1 reads row 0. With an opening time of 1000, begin 0 and end 500,
// the answer is 1 from 1000 through 1500.
u32 SCenterFirstGiftMGr::IsInSOTTime(u32 taskId) {
    const STabConfigHelper* t = Table();
    if (!t || taskId < 1 || taskId > static_cast<u32>(t->GetRowNum())) return 0;
    const u32 open = SGetCenterUComShrData(kSlotOpenTime);
    const i32 row = static_cast<i32>(taskId) - 1;
    const i32 begin = static_cast<i32>(open + t->GetInt(row, kColTaskBegin));
    const i32 end = static_cast<i32>(open + t->GetInt(row, kColTaskEnd));
    const i32 now = static_cast<i32>(Now());
    return begin <= now && now <= end ? 1 : 0;
}

void SCenterFirstGiftMGr::TimeTrigger1FPS() {
    if (SIsCurSvrDataLimit()) return;
    const u32 now = Now();
    if (!SGetCenterComShrData(kSlotRankListsLoaded) && now < m_start + kWaitForRanks) return;
    const u32 open = SGetCenterUComShrData(kSlotOpenTime);
    for (u32 pos = 0; pos < m_list.size(); ++pos) {
        SRandAwardInfo& e = m_list[pos];
        if (e.awardEnd == 0 || !(now > open + e.awardEnd)) continue;
        const u32 counter = kFirstCounter + pos;
        const i32 v = SGetGlobalTaskShrData(counter);
        // A counter starting at 0 gives ten calls, with the values 0 to 9; the tick that finds 10
        // marks the entry spent.
        if (v <= 9) {
            char line[96];
            std::snprintf(line, sizeof line, " TaskId=%u TaskSaveIdx=%u TaskSaveVal=%d", e.taskId, counter, v);
            if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 1);
            SCallWorldByName(1, "FirstGiftMgr:SOTRankAward", e.taskId, v);
            SChgGlobalTaskShrData(counter, v + 1);
        } else {
            // Zeroed, not erased: removing it would shift later entries onto other counters, such
            // as position 2 from counter 5 to 4.
            e.taskId = e.awardEnd = 0;
        }
        // Ends the tick in both cases, so a later entry waits until the ended ones before it are
        // spent.
        return;
    }
}
