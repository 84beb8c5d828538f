// The player's fatigue: an allowance that instance entries, some tasks and some crafting spend. It is
// refilled once a day at the hour of the player's level row of "FatigueCfg" (missed days are given in one step
// at the next check), tasks add to it up to the level's limit, and the fatigue spent on instance entries is
// kept as a drop value that the drop rules exchange. Total, drop value and last refill time ride in the base
// row; the refill bonus (from the VIP provider) is not saved.
//
// A plain member of the player object, used on the owning world's runner; it acts only while its pool slot
// holds a live player.
#pragma once
#include "platform/base.h"

// The fatigue events this component writes (other callers of Cost pass their own).
enum SFatigueEvent : i32 {
    SFE_TASKADD = 61,
    SFE_REFILL = 62,
    SFE_TASKCOST = 63,
    SFE_INSTANCE = 64,
};

class SPlayerFatigue {
public:
    // Binds the owner; total, drop value, last refill time and bonus 0. Unit: owner -1.
    void Init(int ownerPoolIndex);
    void Unit();
    // Adds percentage points to the refill bonus.
    void ModGiveExtP(int p);
    // The base row's values; the first is not used. A last refill time of 0 becomes now.
    void Load(int unused, int total, unsigned int lastRefill, int drop);

    int GetTotal() const { return m_total; }
    unsigned int GetRefillTime() const { return m_lastRefill; }
    int GetDropVal() const { return m_drop; }
    int GetGiveExtP() const { return m_bonus; }
    // The limit, daily value and refill hour of the player's level; 0 without its row (or its player).
    int GetCurGiveLimit() const;
    int GetCurGiveRefreshVal() const;
    int GetRefreshGiveTime() const;
    int GetCurFatigueMax() const { return GetCurGiveLimit(); }

    // Spends n points, also past the total (it may go below 0; then every cost is refused until additions
    // lift it to 0 again). 1 when spent or n is 0; 0 for n below 0, a total below 0 or no live owner.
    u32 Cost(int n, int logCode, int logArg, int logExtra);
    // Adds refilled points, held at the limit (a total above it falls to it); nothing for d 0 or a limit
    // below 1.
    void ModGiven(int d);
    // Adds points up to the limit and 1073741823; nothing for n below 1 or a limit below 1.
    void ModAppend(int n, int logCode, int logArg);
    // Changes the drop value, held within 0 and player_drop_maxexchange_fatigue.
    void ModDropVal(int n);
    // Gives the daily refills due since the last refill point; Active runs it once a second.
    void CheckGiving();
    void Active() { CheckGiving(); }
    // Sends [7][i32 total]; 1 when the messager took it.
    u32 SyncFatigue();

private:
    i32 m_owner = -1;
    i32 m_total = 0;
    i32 m_drop = 0;
    u32 m_lastRefill = 0;
    i32 m_bonus = 0;
    // The refill point of the last refill time at the refill hour, kept across the once-a-second checks: the
    // local time conversion costs more than the rest of the check.
    u32 m_pointKnown = 0;
    u32 m_pointOf = 0;
    i32 m_pointHour = 0;
    u32 m_point = 0;
};

// The refill point of t: the latest moment at or before t at which the local clock shows hour:00:00.
u32 SFatigueRefillPoint(u32 t, int hour);
