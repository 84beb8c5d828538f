// The player's statistics: the experience gained, the levels risen and the fatigue drops, summed and written
// as game-event rows (115, 116, 119) at most every max(player_statistic_interval, 900) seconds and with the
// player's full save. A plain member of the player object, used on the owning world's runner only.
#pragma once
#include "platform/base.h"

class SWPlayerStat {
public:
    // Owner; last write now; every counter 0.
    void Init(int ownerPoolIndex);
    void Unit() {}
    void ExpGain(u64 n) { m_exp += n; }
    void LvUp(int n) { m_lvUps = static_cast<i32>(static_cast<u32>(m_lvUps) + static_cast<u32>(n)); }
    void FatigueDropChg(int n) { m_fatigueDrops = static_cast<i32>(static_cast<u32>(m_fatigueDrops) + static_cast<u32>(n)); }
    // The 1-per-second check: Save when the interval passed since the last write.
    void Active();
    // Writes every counter that is not 0 and clears it; while the server is data-limited or the statistics
    // switch (shared integer 9) is not 1 the counters are kept for a later write. Always 1.
    u32 Save();

    u64 GetExpGained() const { return m_exp; }
    i32 GetLvUps() const { return m_lvUps; }
    i32 GetFatigueDrops() const { return m_fatigueDrops; }

private:
    i32 m_owner = -1;
    u32 m_lastWrite = 0;
    u64 m_exp = 0;
    i32 m_lvUps = 0;
    i32 m_fatigueDrops = 0;
};
