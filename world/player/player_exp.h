// The player's experience toward the next level, its gains with per-player and server-wide percentages,
// level-ups from the level tables (automatic below player_exp_userlv_level, on request at and above it) and
// the history value computed from what the player spent on skill upgrades. A plain member of the player
// object, bound by its pool index; used on the owning world's runner only.
#pragma once
#include "platform/base.h"

// The seven kinds of experience gain; each is logged under its own event code.
enum SPlayerExpAddReason : i32 {
    SPEAR_KILL = 0,
    SPEAR_TASK = 1,
    SPEAR_LEVELUPTO = 2,
    SPEAR_INSTANCE = 3,
    SPEAR_ACHIEVEMENT = 4,
    SPEAR_PRAY = 5,
    SPEAR_PRAY_PAIR = 6,
    SPEAR_COUNT = 7,
};

class SPlayerExp {
public:
    // Binds the owner: experience, contributions, the flag and the history 0; every percentage 100.
    void Init(int ownerPoolIndex);
    // Owner -1.
    void Unit();

    // The common entry of gains: nothing unless amount lies in 1..1000000000 and the reason in 0..6; with
    // applyPercent the amount is scaled by the reason's own and the server-wide percentage (nothing when their
    // sum is 0 or less, or the result passes 2147483647), then DirectAddExp.
    void AddExp(int amount, SPlayerExpAddReason reason, unsigned int logArg, unsigned int applyPercent);
    // A gain without percentages, through the anti-addiction filter; refused (nothing changes) outside
    // 1..1000000000 after the filter, on overflow, or while the player's experience action is disabled. Below
    // player_exp_userlv_level it raises levels while the experience reaches each requirement.
    void DirectAddExp(int amount, SPlayerExpAddReason reason, unsigned int logArg);
    // Spends experience: 0 for a negative amount or one above the experience, else 1.
    u32 CostExp(int amount);
    // One level-up when the experience reaches the current requirement (a missing row counts as reached).
    void LevelUp();
    // The player's own request: refused under the anti-addiction zero state and by the level-up condition
    // status; one LevelUp when CanLevelUp.
    void ReqLevelUp();
    // Rises level by level to the target (at most player_open_max_level), adding the missing experience.
    void LevelUpTo(int target);

    u32 CanLevelUp() const;
    u32 IsLvAvailable() const;
    u32 IsLvAvailable(int level) const;
    // The requirement of the current level; 0 when its row does not exist.
    i64 GetLvMaxExp() const;
    i32 GetMaxLv() const;

    // Per-player extra percentages; a reason outside 0..6 reads 0 and writes nothing.
    i32 GetExtPercent(SPlayerExpAddReason reason) const;
    void SetExtPercent(SPlayerExpAddReason reason, int p);
    void ModKillExpP(int d);
    // The server-wide extra percentage: reason 0 shared slot 1, reason 1 slot 0 (negative counts as 0).
    static i32 GetGlobalExpExtPercentage(SPlayerExpAddReason reason);

    // History: the contributions of skill upgrades (points, money), loaded or added.
    void SkillLvUpContributeHistroy(long long a, long long b);
    void OnHistroyLoaded(long long a, long long b) { SkillLvUpContributeHistroy(a, b); }
    i32 CalcHistroy() const;
    // When changed: recompute, feed the ranking and shared slot 16, send "Histroy", clear the flag.
    void SyncHistroy();
    i32 GetHistroy() const { return m_histroy; }
    // The 2-per-second tick.
    void Active() { SyncHistroy(); }

    // The experience toward the next level (the base row sets it directly at load).
    i64 GetExp() const { return m_exp; }
    void SetExp(i64 exp) { m_exp = exp; }
    i64 GetHistoryA() const { return m_histA; }
    i64 GetHistoryB() const { return m_histB; }
    u32 IsHistroyZero() const { return m_histA == 0 && m_histB == 0 ? 1 : 0; }
    u32 IsHistroyChanged() const { return m_histChanged; }

private:
    // Shared slots 13 and 14 from the experience.
    void WriteShared() const;
    void FeedRanking() const;

    i64 m_exp = 0;
    i32 m_owner = -1;
    i32 m_extPercent[SPEAR_COUNT] = {};
    i64 m_histA = 0;
    i64 m_histB = 0;
    u32 m_histChanged = 0;
    i32 m_histroy = 0;
};
