// Stand-in for the player's experience, level-up and history: the component bound to its player with the operations the player object
// calls, doing nothing yet. A plain member of the player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

class SPlayerExp {
public:
    // Binds the component to the player of that pool index / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    // The experience total; 0 until the base row loads it.
    u64 GetExp() const;
    // The experience history value.
    u32 GetHistroy() const;
    // 1 when both 64-bit history values are 0.
    u32 IsHistroyZero() const;
    // The maximum experience of the current level; 0 without the level tables.
    u64 GetLvExp() const;
    // Raises the level to lv / asks for a level-up; nothing changes without the level tables.
    void LevelUpTo(i32);
    void ReqLevelUp();

    void SetExp(u64 exp) { m_exp = exp; }
    // The two 64-bit history contributions.
    i64 GetHistoryA() const { return m_histA; }
    i64 GetHistoryB() const { return m_histB; }
    void AddHistory(i64 a, i64 b) {
        m_histA = static_cast<i64>(static_cast<u64>(m_histA) + static_cast<u64>(a));
        m_histB = static_cast<i64>(static_cast<u64>(m_histB) + static_cast<u64>(b));
    }
private:
    i32 m_owner = -1;
    u64 m_exp = 0;
    i64 m_histA = 0, m_histB = 0;
};
