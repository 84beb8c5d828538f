/*
 * Keeps a player's fatigue total within the limits of the level row and tells the client and the
 * log of changes. CheckGiving turns the days elapsed since the last refill point into points and
 * hands them to ModGiven, which applies the level's limit. Cost and ModAppend change the same
 * total on request, while the drop value is a separate count. The owner and the level columns are
 * looked up again on each call, so a level change takes effect at the next one.
 */
#include "world/player/player_fatigue.h"

#include <cstring>
#include <ctime>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "logging/logic_loger.h"
#include "world/map/map.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_cfgs.h"

namespace {

constexpr i32 kAppendCap = 1073741823;
// The map's process counter of the fatigue exchanged on it.
constexpr i32 kMapFatigueCount = 2;

i32 LevelCol(SPlayer* p, i32 col) {
    if (!p) return 0;
    SFatigueQueryer row(p->GetLevel());
    return row.IsValid() ? row.GetInt(col) : 0;
}

// The player fatigue event row (the game-event helpers sit above this library, so it is written here): the
// role's UUID, the amount, the argument and the extra value.
void LogFatigue(i32 owner, i32 amount, i32 event, i32 value, i32 extra) {
    SPlayer* p = SGetPlayerByIndex(owner);
    ILogicLoger* log = SGetLoger();
    // An event of -1 makes the change without a log row.
    if (!p || !log || event == -1) return;
    log->CommonLog(event, &p->GetUUID(), nullptr, nullptr, amount, value, nullptr, static_cast<u32>(extra),
                   p->GetDBIndex());
}

i32 AddWrap(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b)); }

}  // namespace

u32 SFatigueRefillPoint(u32 t, int hour) {
    time_t at = static_cast<time_t>(t);
    std::tm tm;
    // A time that cannot be converted is its own refill point.
    if (!localtime_r(&at, &tm)) return t;
    tm.tm_hour = hour;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    time_t point = std::mktime(&tm);
    // Today's hour may still lie ahead: with hour 5 and t at 03:00, the point is yesterday 05:00.
    // On the 1st the day becomes 0, which mktime turns into the last day of the month before.
    if (point > at) {
        localtime_r(&at, &tm);
        tm.tm_mday -= 1;
        tm.tm_hour = hour;
        tm.tm_min = 0;
        tm.tm_sec = 0;
        tm.tm_isdst = -1;
        point = std::mktime(&tm);
    }
    return point < 0 ? 0u : static_cast<u32>(point);
}

void SPlayerFatigue::Init(int ownerPoolIndex) {
    *this = SPlayerFatigue();
    // Set after the reset, which puts the owner back to -1 and also drops the cached refill point.
    m_owner = ownerPoolIndex;
}

void SPlayerFatigue::Unit() { m_owner = -1; }

void SPlayerFatigue::ModGiveExtP(int p) { m_bonus = AddWrap(m_bonus, p); }

void SPlayerFatigue::Load(int, int total, unsigned int lastRefill, int drop) {
    m_total = total;
    // A stored 0 would put the refill point near 1970, and the next CheckGiving would pay for all
    // the days since.
    m_lastRefill = lastRefill != 0 ? lastRefill : static_cast<u32>(SUnixTimeStamp());
    m_drop = drop;
}

int SPlayerFatigue::GetCurGiveLimit() const { return LevelCol(SGetPlayerByIndex(m_owner), SFC_REFRESH_LIMIT); }
int SPlayerFatigue::GetCurGiveRefreshVal() const {
    return LevelCol(SGetPlayerByIndex(m_owner), SFC_REFRESH_VAL);
}
int SPlayerFatigue::GetRefreshGiveTime() const { return LevelCol(SGetPlayerByIndex(m_owner), SFC_REFRESH_TIME); }

u32 SPlayerFatigue::Cost(int n, int logCode, int logArg, int logExtra) {
    if (n < 0) return 0;
    if (n == 0) return 1;
    // The test is on the total before spending: 10 points can pay a cost of 30 and leave -20,
    // after which costs are refused.
    if (!SGetPlayerByIndex(m_owner) || m_total < 0) return 0;
    m_total = static_cast<i32>(static_cast<u32>(m_total) - static_cast<u32>(n));
    SyncFatigue();
    LogFatigue(m_owner, n, logCode, logArg, logExtra);
    return 1;
}

void SPlayerFatigue::ModGiven(int d) {
    if (d == 0) return;
    i32 limit = GetCurGiveLimit();
    if (limit < 1) return;
    i32 old = m_total;
    i32 sum = AddWrap(old, d);
    m_total = sum < limit ? sum : limit;
    SyncFatigue();
    // The log gets the real change, not d: 90 points plus 20 under a limit of 100 logs 10.
    LogFatigue(m_owner, static_cast<i32>(static_cast<u32>(m_total) - static_cast<u32>(old)),
                                           SFE_REFILL, 0, 0);
}

void SPlayerFatigue::ModAppend(int n, int logCode, int logArg) {
    if (n < 1) return;
    i32 limit = GetCurGiveLimit();
    if (limit < 1) return;
    // Summed in 64 bits so that a large n cannot overflow before the caps apply.
    i64 sum = static_cast<i64>(m_total) + n;
    if (sum > kAppendCap) sum = kAppendCap;
    m_total = static_cast<i32>(sum < limit ? sum : limit);
    SyncFatigue();
    if (n >= SGetPlayerComVar(PCV_PLAYER_INSTANCE_CHOICE_TIME))
        LogFatigue(m_owner, n, logCode, logArg, 0);
}

void SPlayerFatigue::ModDropVal(int n) {
    if (n == 0) return;
    i32 cap = SGetPlayerComVar(PCV_PLAYER_DROP_MAXEXCHANGE_FATIGUE);
    i64 v = static_cast<i64>(m_drop) + n;
    if (v > cap) v = cap;
    // The lower bound comes last, so the value is never negative, whatever the configured cap.
    if (v < 0) v = 0;
    m_drop = static_cast<i32>(v);
    // An exchange counts toward the fatigue total the map reports when it ends.
    if (n < 0)
        if (SPlayer* p = SGetPlayerByIndex(m_owner))
            if (SMap* map = p->GetMap()) map->AddProcessCount(kMapFatigueCount, static_cast<i32>(0u - static_cast<u32>(n)));
}

void SPlayerFatigue::CheckGiving() {
    if (!SGetPlayerByIndex(m_owner)) return;
    u32 now = static_cast<u32>(SUnixTimeStamp());
    i32 hour = GetRefreshGiveTime();
    // The cached point holds only for one pair of hour and refill time; a new level row or a Load
    // changes the pair and forces a recalculation.
    if (!m_pointKnown || hour != m_pointHour || m_lastRefill != m_pointOf) {
        m_point = SFatigueRefillPoint(m_lastRefill, hour);
        m_pointKnown = 1;
        m_pointHour = hour;
        m_pointOf = m_lastRefill;
    }
    const u32 p0 = m_point;
    // The difference is unsigned, so a clock set back before p0 gives a huge number and passes
    // here; p1 then lies before p0, and a positive daily value makes g negative, which ends the
    // call.
    if (now - p0 <= 86399u) return;
    u32 p1 = SFatigueRefillPoint(now, hour);
    // Two days at 100 points a day give 172800 * 100 / 86400 = 200; a bonus of 20 then adds 40.
    i64 g = (static_cast<i64>(p1) - static_cast<i64>(p0)) * GetCurGiveRefreshVal() / 86400;
    if (g <= 0) return;
    i32 given = static_cast<i32>(g);
    i32 bonus = static_cast<i32>(static_cast<i64>(given) * m_bonus / 100);
    ModGiven(AddWrap(given, bonus));
    // Moves on even when the limit left no room for the points, so days spent at the limit are not
    // saved up.
    m_lastRefill = p1;
}

u32 SPlayerFatigue::SyncFatigue() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    u8 msg[5] = {7};
    std::memcpy(msg + 1, &m_total, 4);
    return p->SendMsgToClient(msg, sizeof msg, 0);
}
