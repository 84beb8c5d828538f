// The player's own ticks: one 10-per-second entry point, with the 3-, 2- and 1-per-second work phased by the
// player id so that the players of a world spread their slower work over the ticks. Components that have
// no periodic work yet are not called.
#include <cstring>
#include <ctime>

#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "platform/time.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"

void SPlayer::TimeTrigger10FPS() {
    u32 n = ++m_tick;
    if (n % 3 == m_playerId % 3) TimeTrigger3FPS();
    if (n % 5 == m_playerId % 5) TimeTrigger2FPS();
    if (n % 10 == m_playerId % 10) TimeTrigger1FPS();
    m_autoAction.Active();
    m_syncMgr.Active();
}

void SPlayer::TimeTrigger3FPS() {
    m_actionDelayer.Active();
    m_instance.TimeTrigger10FPS();
    m_task.Active();
    m_creatures.Active3FPS();
}

void SPlayer::TimeTrigger2FPS() { m_exp.Active(); }

void SPlayer::TimeTrigger1FPS() {
    m_godViewer.Active();
    ChkSendCenterData();
    ChkHitCnt();
    ChkMapValid();
    m_stat.Active();
    m_team.Active();
    m_fatigue.Active();
    m_comInvite.OnTime();
    m_marriager.Active();
    m_fight.Active();
    m_rankAgent.Active();
    m_constellation.Active();
    m_title.Active();
    m_antienthral.Active();
    m_prayer.Active();
    m_rides.Active();
    m_creatures.Active1FPS();
    m_sale.Active();
    m_itemList.ChkUpgradeRefresh();
    m_itemList.ChkFeedRefresh();
    RefOnlineTime();
}

void SPlayer::ChkSendCenterData() {
    if (!m_moved || !GetMap()) return;
    SendCenterPos();
    m_moved = 0;
}

void SPlayer::ChkHitCnt() {
    if (m_lastHitTime == 0) return;
    i32 clear = SGetPlayerComVar(PCV_PLAYER_HIT_CLEAR_TIME);
    if (clear < 0) clear = 0;
    if (SGetMilliSecondes() - m_lastHitTime >= static_cast<u32>(clear)) m_lastHitTime = 0;
}

void SPlayer::ChkMapValid() {
    // A client that never confirms its map gets its moves back after a minute.
    if (m_mapReadyWait != 0 && SGetMilliSecondes() - m_mapReadyWait > 60000 && m_counters[SPC_MAPLOADING] != 0)
        CMapReady();
    // No map is owned by a team yet, so the owner check only keeps its time.
    if (GetMap()) m_ownerCheckTime = static_cast<u32>(SUnixTimeStamp());
}

namespace {

// Task value 51: the first day of the current run of consecutive login days (Unix seconds).
constexpr u32 kContiFirstDayTaskVal = 51;
constexpr u32 kDay = 86400;

int MonthDay(u32 t) {
    time_t tt = static_cast<time_t>(t);
    struct tm lt;
    localtime_r(&tt, &lt);
    return lt.tm_mday;
}

// Local midnight of the day of t.
u32 DayStart(u32 t) {
    time_t tt = static_cast<time_t>(t);
    struct tm lt;
    localtime_r(&tt, &lt);
    lt.tm_hour = lt.tm_min = lt.tm_sec = 0;
    lt.tm_isdst = -1;
    return static_cast<u32>(mktime(&lt));
}

}  // namespace

void SPlayer::ChkContiOnlineTime() {
    u32 now = static_cast<u32>(SUnixTimeStamp());
    if (m_task.GetTaskVal(kContiFirstDayTaskVal) != 0) {
        int today = MonthDay(now);
        bool nextDay = today == MonthDay(m_lastOffline) || today == MonthDay(m_lastOffline + kDay);
        if (now - m_lastOffline < 2 * kDay + 1 && nextDay) {
            RefOnlineTime();
            return;
        }
    }
    m_task.ChgTaskVal(kContiFirstDayTaskVal, static_cast<int>(now));
}

void SPlayer::RefOnlineTime() {
    u32 now = static_cast<u32>(SUnixTimeStamp());
    if (now - m_onlineBonusDay <= kDay && MonthDay(m_onlineBonusDay) == MonthDay(now)) return;
    m_onlineBonusDay = now;
    i32 buff = SGetPlayerComVar(PCV_PLAYER_COMMON_CONTIONLINE_BUFF);
    // The run's length (GetContiOnlineDays) goes with it as its first parameter once statuses take any.
    if (buff > 0 && GetNpc()) AddStatus(static_cast<u32>(buff));
}

u32 SPlayer::GetContiOnlineDays() const {
    u32 now = static_cast<u32>(SUnixTimeStamp());
    u32 first = DayStart(m_task.GetTaskVal(kContiFirstDayTaskVal));
    return (DayStart(now) + 1 - first) / kDay;
}
