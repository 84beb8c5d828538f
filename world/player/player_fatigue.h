// Stand-in for the player's fatigue: the component bound to its player with the operations the player object
// calls, doing nothing yet. A plain member of the player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

class SPlayerFatigue {
public:
    // Binds the component to the player of that pool index / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    // The fatigue total.
    i32 GetTotal() const;
    // The current give limit.
    i32 GetCurFatigueMax() const;

    // The base row's fatigue values: an ignored value, the total, the last refill time, the drop value.
    void Load(i32 ignored, i32 total, u32 refillTime, i32 drop) {
        (void)ignored;
        m_total = total, m_refill = refillTime, m_drop = drop;
    }
    u32 GetRefillTime() const { return m_refill; }
    i32 GetDropVal() const { return m_drop; }
private:
    i32 m_owner = -1;
    i32 m_total = 0;
    u32 m_refill = 0;
    i32 m_drop = 0;
};
