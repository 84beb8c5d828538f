// The task book against the clock: timed conditions, the daily and weekly resets, the schedule tasks with their
// rewards, and the activity calls to the client.
#include <cstring>

#include "core/server_interface_imp.h"
#include "world/item/item.h"
#include "world/item/item_msg.h"
#include "world/item/itemlist.h"
#include "world/player/player_inst_choicer.h"
#include "world/player/wplayer_instance.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/society/player_society_parts.h"
#include "world/task/playertask.h"
#include "world/task/task_cfgs.h"
#include "world/task/task_hook.h"
#include "world/task/task_time.h"
#include "world/task/world_globaltaskagent.h"

namespace {

// Two things share this value: the low 16 bits hold the schedule score and the bits from 16 up
// mark which reward rows were taken.
constexpr u32 kScheduleVal = 25;
constexpr u32 kFreeRefreshVal = 35;
constexpr u32 kRandTakenVal = 36;
constexpr u32 kFlagsVal = 45;
constexpr i32 kItemGainSchedule = 17;
constexpr i32 kItemMsgBagFull = 2;

u32 NowSec() { return static_cast<u32>(SUnixTimeStamp()); }

i32 ComVar(i32 key) { return SGetPlayerComVar(key); }

// Gives the start of the task day around t, as the callers use it; the day turns at the configured
// hour, not necessarily at midnight.
u32 DayPoint(u32 t) {
    _ORV_DATETIME d;
    return static_cast<u32>(STaskTimeObj::FixPointDayTime(t, ComVar(PCV_PLAYER_DAYTASK_HOUR), d));
}

u32 WeekPoint(u32 t) {
    _ORV_DATETIME d;
    return static_cast<u32>(
        STaskTimeObj::FixPointWeakTime(t, ComVar(PCV_PLAYER_WEAKTASK_WDAY), ComVar(PCV_PLAYER_DAYTASK_HOUR), d));
}

}  // namespace

// ---- timed conditions ----

void SProcTaskQueryer::SetTimeCond(i32 i, u32 v) {
    if (i < 0 || i >= 5) return;
    m_note->timeConds[i] = v;
    // The note is changed even if the owner cannot be found; only the message to the client is
    // skipped.
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->GetTask().SendTimeCond(GetTaskId(), i, v);
}

void SProcTaskQueryer::StartTimer(i32 i) {
    if (i < 0 || i >= 5) return;
    // ChkTimers() passes over notes without this mark, so a timer started without it would not be
    // polled.
    m_note->timerRunning = 1;
    SetTimeCond(i, NowSec());
}

void SProcTaskQueryer::SetTimerLimit(i32 i, u32 seconds) {
    if (i >= 0 && i < 5) m_note->timerLimits[i] = seconds;
}

u32 SProcTaskQueryer::IsTimeCondFailed(i32 i) {
    if (i < 0 || i >= 5) return 0;
    const SPlayerTaskNote& n = *m_note;
    // The cell holds either a start time or, from kTaskTimeNotStarted up, a marker. Markers must
    // be sorted out before the subtraction below, which only makes sense for a start time.
    const u32 c = n.timeConds[i];
    if (c == kTaskTimeFailed) return 1;
    if (c >= kTaskTimeNotStarted || n.timerLimits[i] == 0) return 0;
    // With a limit of 60, a timer started at 1000 still holds at 1059 and fails at 1060.
    if (NowSec() - c < n.timerLimits[i]) return 0;
    SetTimeCondFailed(i);
    return 1;
}

void SPlayerTask::SendTimeCond(u32 id, i32 index, u32 cond) const {
    const u32 now = NowSec();
    // The client gets the seconds elapsed, not the start time. Markers pass through unchanged, and
    // a start later than the current clock gives 0 instead of wrapping.
    const u32 passed = cond >= kTaskTimeNotStarted ? cond : (now > cond ? now - cond : 0);
    u8 b[12];
    std::memcpy(b, &id, 4);
    const u32 idx = static_cast<u32>(index);
    std::memcpy(b + 4, &idx, 4);
    std::memcpy(b + 8, &passed, 4);
    SendSmall(1, b, sizeof b);
}

// Visits at most three notes per call and resumes at the kept cursor, so the cost stays bounded
// and a timeout may be noticed some calls late. The cursor outlives the call, so code that erases
// the note it points to must move it first.
void SPlayerTask::ChkTimers() {
    if (m_timerCursor == m_notes.end()) m_timerCursor = m_notes.begin();
    for (int visited = 0; visited < 3 && m_timerCursor != m_notes.end(); ++visited) {
        auto it = m_timerCursor++;
        SPlayerTaskNote& n = it->second;
        if (!n.timerRunning) continue;
        SProcTaskQueryer& q = n.query;
        u32 running = 0;
        for (i32 k = 0; k < 5; ++k) {
            if (n.timeConds[k] >= kTaskTimeNotStarted) continue;
            if (!q.IsTimeCondFailed(k)) ++running;
        }
        // Polling stops once none of the five conditions runs. A started condition without a limit
        // cannot fail by time, so it counts as running and keeps the note polled.
        if (!running) n.timerRunning = 0;
    }
}

// ---- resets ----

void SPlayerTask::ChkResets() {
    // Every step of every book reads these two settings: the table is found once for both.
    const SPlayerCfg* cfg = SGetPlayerCfg();
    const i32 hour = cfg ? cfg->Get(SPCS_COMMONVAR, PCV_PLAYER_DAYTASK_HOUR) : -1;
    const i32 wday = cfg ? cfg->Get(SPCS_COMMONVAR, PCV_PLAYER_WEAKTASK_WDAY) : -1;
    const u32 now = NowSec();
    ChkDayReset(now, hour);
    ChkWeekReset(now, wday, hour);
}

void SPlayerTask::ChkDayReset(u32 now, i32 hour) {
    // Bit 0 of m_clockWritten signals a write to the day value, and bit 1 does the same for the
    // week. The cached day point is worked out again only if that write changed the value or the
    // reset hour differs, which spares the date arithmetic on ordinary calls.
    const bool written = m_clockWritten & 1;
    m_clockWritten &= ~1u;
    if ((written && GetTaskVal(kDayValId) != m_dayOf) || hour != m_dayHour) {
        m_dayOf = GetTaskVal(kDayValId);
        m_dayHour = hour;
        m_dayPoint = DayPoint(m_dayOf);
    }
    // 86399 seconds after the point is still the same day and 86400 starts the next. The
    // subtraction is unsigned, so a clock behind the point wraps to a large number and also
    // resets.
    if (now - m_dayPoint <= 86399u) return;
    SPlayer* p = Owner();
    // Stored before the hook and the cleanups, so they already see the new day. The value is the
    // start of the current day, so several missed days lead to one reset, not one for each.
    ChgTaskVal(kDayValId, static_cast<i32>(DayPoint(now)));
    STaskHook h("DayTrigger");
    WithTaskPlayer(h, p).Call();
    if (p) p->GetInstanceChoicer().DayClean();
    RefreshSchedule();
    if (p) p->GetTreasureBowl().CleanTBowlInfoByDay();
    ChgTaskVal(kFreeRefreshVal, ComVar(PCV_PLAYER_COMMON_RANDTASK_TIMES));
    ChgTaskVal(kRandTakenVal, 0);
    if (p && ComVar(PCV_PLAYER_COMMON_DAY_GIVE_STATUS) > 0)
        p->AddStatus(static_cast<u32>(ComVar(PCV_PLAYER_COMMON_DAY_GIVE_STATUS)));
    for (i32 bit : {8, 11, 12}) ChgTaskValBit(kFlagsVal, bit, 0);
}

void SPlayerTask::ChkWeekReset(u32 now, i32 wday, i32 hour) {
    const bool written = m_clockWritten & 2;
    m_clockWritten &= ~2u;
    // Weekday and hour both belong to the cache key, since a change of either moves the week
    // point.
    if ((written && GetTaskVal(kWeekValId) != m_weekOf) || wday != m_weekDay || hour != m_weekHour) {
        m_weekOf = GetTaskVal(kWeekValId);
        m_weekDay = wday;
        m_weekHour = hour;
        m_weekPoint = WeekPoint(m_weekOf);
    }
    // A week has 604800 seconds, so 604799 is the last one inside it.
    if (now - m_weekPoint <= 604799u) return;
    SPlayer* p = Owner();
    ChgTaskVal(kWeekValId, static_cast<i32>(WeekPoint(now)));
    {
        STaskHook h("WeakTrigger");
        WithTaskPlayer(h, p).Call();
    }
    if (p) p->GetInstanceChoicer().WeekClean();
    {
        STaskHook h("TaskValStatusRefresh");
        WithTaskPlayer(h, p).Num(2178).Num(6).Num(ComVar(PCV_PLAYER_DOUBLEEXPTIME)).Call();
    }
    {
        STaskHook h("TaskValStatusRefresh");
        WithTaskPlayer(h, p).Num(2179).Num(9).Num(ComVar(PCV_PLAYER_TRIBBLEEXPTIME)).Call();
    }
    if (p && ComVar(PCV_PLAYER_COMMON_WEEK_GIVE_STATUS) > 0)
        p->AddStatus(static_cast<u32>(ComVar(PCV_PLAYER_COMMON_WEEK_GIVE_STATUS)));
}

i32 SPlayerTask::CalcResiduePerdayTime() const {
    const u32 now = NowSec();
    // Seconds to the next daily point: if the day began 3600 seconds ago, 82800 remain.
    return static_cast<i32>(DayPoint(now) + 86400u - now);
}

// ---- schedule ----

u32 SPlayerTask::GetCurScheduleVal() const {
    SPlayer* p = Owner();
    // The mask keeps the reward marks in the upper half out of the score.
    return (GetTaskVal(kScheduleVal) & 0xFFFFu) + (p ? p->GetAttr(SPAA_SCHEDULETASK) : 0);
}

void SPlayerTask::ModScheduleTaskBase(i32 v) {
    if (SPlayer* p = Owner()) p->ChgSyncAttr(SPAA_SCHEDULETASK, v);
}

u32 SPlayerTask::IsScheduleRwded(i32 i) const {
    const SScheduleTaskRwd* rwd = SGetScheduleTaskRwd();
    // Row i uses bit 16 + i, so rows past 15 have no bit in a 32-bit value.
    if (!rwd || i < 0 || i >= rwd->GetRowNum() || i > 15) return 0;
    return GetTaskValBit(kScheduleVal, 16 + i);
}

void SPlayerTask::ReqRwdSchedule(i32 i) {
    const SScheduleTaskRwd* rwd = SGetScheduleTaskRwd();
    SPlayer* p = Owner();
    if (!rwd || !p || i < 0 || i > 3 || i >= rwd->GetRowNum()) return;
    if (GetTaskValBit(kScheduleVal, 16 + i)) return;
    if (static_cast<i64>(GetCurScheduleVal()) < rwd->GetInt(i, SSTR_LIMIT)) return;
    SItemTemplateId items[SSTR_ITEMS];
    i32 counts[SSTR_ITEMS];
    i32 valid = 0;
    for (i32 k = 0; k < SSTR_ITEMS; ++k) {
        const char* text = rwd->GetStr(i, SSTR_ITEM0 + 2 * k);
        // A cell that yields no item does not advance valid, so the next good one takes its place
        // and the arrays stay without gaps.
        if (!text || !SItemTemplateStr2Id(text, items[valid])) continue;
        counts[valid++] = static_cast<i32>(rwd->GetInt(i, SSTR_CNT0 + 2 * k));
    }
    SPlayerItemList& list = p->GetItemList();
    // Room is checked for all items before the first is added, so a full bag grants nothing and
    // leaves the reward open to claim.
    if (valid > list.GetRoomSize(0, 3)) {
        SWorldSendItemMsg(OwnerIndex(), kItemMsgBagFull);
        return;
    }
    for (i32 k = 0; k < valid; ++k) {
        SItemAddFeedback fb;
        const SItemTemplateId& t = items[k];
        if (!list.Add(t.genre, t.detailType, t.particular, t.level, counts[k], kItemGainSchedule, &fb)) continue;
        if (SItem* item = SGetItemByIndex(fb.index)) item->ChgBind(1);
    }
    ChgTaskValBit(kScheduleVal, 16 + i, 1);
    SPlayerClientCall("ScheduleRwded").SendToIndex(m_owner);
}

void SPlayerTask::RefreshSchedule() {
    // One write clears the score and all the reward marks together.
    ChgTaskVal(kScheduleVal, 0);
    const SScheduleTaskCfg* cfg = SGetScheduleTaskCfg();
    if (!cfg) return;
    for (i32 r = 0; r < cfg->GetRowNum(); ++r) {
        const u32 id = static_cast<u32>(cfg->GetInt(r, 0));
        if (id == 0) continue;
        // A running task is dropped and its done count cleared before it is accepted again, so the
        // new day starts from a fresh task.
        if (IsTaskProc(id)) ReqAbandon(id);
        ChgTaskDoneCnt(id, 0);
        AcptRcvTask(id);
    }
}

// ---- activities ----

void SPlayerTask::SyncRuntimeActivity(u32 id, u32 state) const {
    u8 b[3];
    // The message has 16 bits for the id and 8 for the state, so ids must stay below 65536.
    const u16 id16 = static_cast<u16>(id);
    std::memcpy(b, &id16, 2);
    b[2] = static_cast<u8>(state);
    SendSmall(12, b, sizeof b);
}

void SPlayerTask::SyncAllRuntimeActivitys() const {
    if (SWorldGlobalTaskAgentMgr* g = SGetWorldGlobalTaskMgr())
        for (u32 id : g->RunningActivities()) SyncRuntimeActivity(id, 1);
}

void SPlayerTask::SyncActivity(i32 a, i32 b, i32 c) const {
    SPlayerClientCall("SynA").Val(a).Val(b).Val(c).SendToIndex(m_owner);
}

void SPlayerTask::UpdateActivity(i32 a, i32 b) const { SPlayerClientCall("UpdA").Val(a).Val(b).SendToIndex(m_owner); }

void SPlayerTask::SyncActivityEnter(i32 a) const { SPlayerClientCall("EA").Val(a).SendToIndex(m_owner); }

i32 SPlayerTask::GetExtraPickTaskLimit() const {
    SPlayer* p = Owner();
    return p ? static_cast<i32>(p->GetAttr(SPAA_PICKTASKLIMIT)) : 0;
}

void SPlayerTask::ModPickTaskLimit(i32 delta) {
    if (SPlayer* p = Owner()) p->ChgSyncAttr(SPAA_PICKTASKLIMIT, static_cast<i32>(p->GetAttr(SPAA_PICKTASKLIMIT)) + delta);
}

u32 SPlayerTask::IsSeriesAbandAll(u32 series) const {
    const STaskSeriesCfg* s = SGetTaskSeriesCfg();
    // Series 0 and an absent table both answer 0, and a non-zero cell is reduced to 1.
    return s && series ? (s->GetIntAttr(series, task_series_abandall) ? 1 : 0) : 0;
}
