// Small pieces the actors, the AI and the combat code share: the damage records of one hit with the view that
// status scripts read and change (SDamageWrapper), and the table that turns a skill's attack id into the motion
// action of the attack.
#pragma once
#include "platform/base.h"

// One part of a hit's damage: the damage type (0 life, else mana) and the amount.
struct SOutputDamageInfo {
    i32 type = 0;
    i64 value = 0;
};

// A view over count damage records (not owned) and the hit's hurt value. Every result is clamped to
// -2147483647..2147483647; indexes outside 0..count-1 read 0 and change nothing. The caller's thread only.
class SDamageWrapper {
public:
    SDamageWrapper(SOutputDamageInfo* records, i32 count, i32 hurt) : m_records(records), m_count(count), m_hurt(hurt) {}
    // The low 32 bits of record i's amount.
    i32 Get(i32 i) const { return In(i) ? static_cast<i32>(static_cast<u64>(m_records[i].value)) : 0; }
    void Set(i32 i, i32 v) {
        if (In(i)) m_records[i].value = v;
    }
    // The sum of all amounts; 0 when count is below 1.
    i32 Calc() const;
    // amount += dv; amount += amount x p / 100 (64-bit product, truncating).
    void ModV(i32 i, i32 dv);
    void ModP(i32 i, i32 p);
    void ModAllV(i32 dv);
    void ModAllP(i32 p);
    i32 GetHurt() const { return m_hurt; }
    void SetHurt(i32 v) { m_hurt = v; }
    void ModHurtV(i32 dv);
    void ModHurtP(i32 p);
    i32 GetCount() const { return m_count; }

private:
    bool In(i32 i) const { return m_records && i >= 0 && i < m_count; }

    SOutputDamageInfo* m_records;
    i32 m_count;
    i32 m_hurt;
};

// The attack-id table: attack ids 0..66 to motion actions.
constexpr i32 kNpcAttackIds = 67;
extern i32 g_AtkId2ActId[kNpcAttackIds];
// Fills the table (0-31 -> 66-97, 32-41 -> 201-210, 42-51 -> 223-232, 52-66 -> 235-249). Main thread, start-up,
// before the cores run; only read afterwards.
void SNpcAtkToolInit();
// The action of an attack id; -1 outside 0..66.
inline i32 SNpcAttackId2ActId(i32 attackId) {
    return attackId >= 0 && attackId < kNpcAttackIds ? g_AtkId2ActId[attackId] : -1;
}
