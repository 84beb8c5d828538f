// The player's own ticks: one 10-per-second entry point, with the 3-, 2- and 1-per-second work phased by the
// player id so that the players of a world spread their slower work over the ticks.
#include <cstring>
#include <ctime>

#include "core/content_text.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "platform/time.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"

namespace {

constexpr u32 kTeamOwner = 2;
constexpr u32 kOwnerGraceSeconds = 30;
constexpr int kStrOwnerCountdown = 2124;

}  // namespace

void SPlayer::TimeTrigger10FPS() {
    u32 n = ++m_tick;
    if (n % 3 == m_playerId % 3) TimeTrigger3FPS();
    if (n % 5 == m_playerId % 5) TimeTrigger2FPS();
    if (n % 10 == m_playerId % 10) TimeTrigger1FPS();
    m_autoAction.Active();
    m_syncMgr.Active();
    m_instance.TimeTrigger10FPS();
}

void SPlayer::TimeTrigger3FPS() {
    m_actionDelayer.Active();
    m_task.Active();
    m_creatures.Active3FPS();
}

void SPlayer::TimeTrigger2FPS() { m_exp.Active(); }

void SPlayer::TimeTrigger1FPS() {
    m_godViewer.Active();
    m_rides.Active();
    m_constellation.Active();
    m_fight.Active();
    m_rankAgent.Active();
    m_creatures.Active1FPS();
    m_itemList.Active();
    m_itemList.ChkUpgradeRefresh();
    m_itemList.ChkFeedRefresh();
    ChkSendCenterData();
    ChkHitCnt();
    ChkMapValid();
    m_stat.Active();
    m_team.Active();
    m_fatigue.Active();
    m_instChoicer.Active();
    m_comInvite.OnTime();
    m_marriager.Active();
    m_title.Active();
    m_antienthral.Active();
    m_sale.Active();
    m_prayer.Active();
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
    SMap* map = GetMap();
    if (!map) return;
    const u32 now = static_cast<u32>(SUnixTimeStamp());
    if (map->GetOwnerType() != kTeamOwner) {
        m_ownerCheckTime = now;
        return;
    }
    if (GetTeamId() == map->GetOwnerTeam()) return;
    // A stranger to the owning team hears a countdown every 3 seconds and is sent out at its end.
    const u32 t = now - m_ownerCheckTime;
    if (t >= kOwnerGraceSeconds) {
        map->KickPlayer(this);
        return;
    }
    const i32 left = static_cast<i32>(kOwnerGraceSeconds - t);
    if (left % 3 != 0) return;
    const SStringRes* res = SGetStringRes();
    char text[256];
    SFormatContentText(res ? res->Id2String(kStrOwnerCountdown) : "", &left, 1, text, sizeof text);
    m_chater.SysMsg(text, 0, 3, 0);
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
    // The run's length in days goes with it as its first value.
    if (SNpc* npc = buff > 0 ? GetNpc() : nullptr)
        npc->GetStatusList()->AddStatus(npc->GetIndex(), static_cast<u32>(buff), 0, 0, GetContiOnlineDays());
}

u32 SPlayer::GetContiOnlineDays() const {
    u32 now = static_cast<u32>(SUnixTimeStamp());
    u32 first = DayStart(m_task.GetTaskVal(kContiFirstDayTaskVal));
    return (DayStart(now) + 1 - first) / kDay;
}
