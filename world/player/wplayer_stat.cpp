/*
 * Sums statistics between writes and turns each non-zero sum into one log row, so a row holds the
 * change since the row before it and not a lifetime total.
 */
#include "world/player/wplayer_stat.h"

#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "logging/logic_loger.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"

namespace {

constexpr u32 kMinInterval = 900;
constexpr i32 kStatSwitch = 9;

u32 Now() { return static_cast<u32>(SUnixTimeStamp()); }

}  // namespace

void SWPlayerStat::Init(int ownerPoolIndex) {
    *this = SWPlayerStat();
    m_owner = ownerPoolIndex;
    // The interval counts from here; a 0 would make the first Active call write at once.
    m_lastWrite = Now();
}

void SWPlayerStat::Active() {
    i32 cfg = SGetPlayerComVar(PCV_PLAYER_STATISTIC_INTERVAL);
    // Compared as signed, so a negative setting gives 900 and not a huge unsigned interval.
    u32 interval = cfg > static_cast<i32>(kMinInterval) ? static_cast<u32>(cfg) : kMinInterval;
    u32 now = Now();
    if (now - m_lastWrite <= interval) return;
    Save();
    // Moved on even when Save kept the counters, so the next try waits a full interval again.
    m_lastWrite = now;
}

u32 SWPlayerStat::Save() {
    if (SIsCurSvrDataLimit() || SGetCenterComShrData(kStatSwitch) != 1) return 1;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    ILogicLoger* log = SGetLoger();
    if (!p || !log) return 1;
    const SLUUID* role = &p->GetUUID();
    if (m_exp != 0) {
        log->CommonLog(115, role, nullptr, nullptr, static_cast<long long>(m_exp), 0, nullptr, 0, -1);
        m_exp = 0;
    }
    if (m_lvUps != 0) {
        log->CommonLog(116, role, nullptr, nullptr, m_lvUps, 0, nullptr, 0, -1);
        m_lvUps = 0;
    }
    if (m_fatigueDrops != 0) {
        log->CommonLog(119, role, nullptr, nullptr, m_fatigueDrops, 0, nullptr, 0, -1);
        m_fatigueDrops = 0;
    }
    return 1;
}
