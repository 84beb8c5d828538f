// A skill hit's damage records turned into the life and mana to take, and the life and mana changes outside
// skill hits, both through the statuses' hooks.
#include "world/npc/npc.h"
#include "world/npc/npc_utility.h"

namespace {

constexpr i32 kRecords = 8;

}  // namespace

// Sums records of type 0 into life and all others into mana, then lets this actor's statuses
// change both sums. info must point to at least eight records. An unknown attacker or null info
// leaves both results 0.
void SNpc::CalcDamage(i32 attacker, const SOutputDamageInfo* info, i32, i32& lifeOut, i32& manaOut, i32 kind, u32 id,
                      u32 markZero, u32 zeroUp) {
    lifeOut = manaOut = 0;
    if (!SNpcStore::GetNpc(attacker) || !info) return;
    // All eight records count, whatever the caller's count says.
    i64 life = 0, mana = 0;
    for (i32 i = 0; i < kRecords; ++i) {
        const i64 v = info[i].value;
        i64& sum = info[i].type == 0 ? life : mana;
        // The builtin stores the wrapped sum on overflow, so it is replaced by the limit on the
        // side of v's sign; a sum can overflow only towards the sign of what is added.
        sum = __builtin_add_overflow(sum, v, &sum) ? (v > 0 ? INT64_MAX : INT64_MIN) : sum;
    }
    i32 l = SSatAttr(life), m = SSatAttr(mana);
    // The swap comes before the hook, so the statuses see 1 or -1 in place of a zero hit.
    if (markZero && l == 0) l = zeroUp ? 1 : -1;
    l = m_status.OnBloodDmgIn(attacker, l, kind, id);
    m = m_status.OnManaDmgIn(attacker, m, kind, id);
    if (m_noDamage < 1) {
        lifeOut = l, manaOut = m;
        return;
    }
    // Only healing passes while damage is switched off.
    lifeOut = l <= 0 ? l : 0;
    manaOut = m <= 0 ? m : 0;
}

// delta is a change of life, while the hooks and RecvDamage count damage, so the sign flips: delta
// 50 travels on as -50, a heal. Widening to i64 first keeps the negation of the lowest i32 from
// overflowing. A zero after this actor's in-hook, or after both dot hooks, ends the change.
void SNpc::CombatModLifeV(i32 delta, SNpc* source, u32 id, i32 kind, i32) {
    if (IsDead()) return;
    SNpc* from = source ? source : this;
    const i32 src = from->GetIndex();
    const i32 r = m_status.OnBloodDmgIn(src, SSatAttr(-static_cast<i64>(delta)), kind, id);
    if (r == 0) return;
    SOutputDamageInfo a[kRecords], b[kRecords];
    a[0].type = 0, a[0].value = r;
    SDamageWrapper wa(a, kRecords, 0), wb(b, kRecords, 0);
    from->m_status.OnDotOut(m_index, wa, wb, kind, id);
    m_status.OnDotIn(src, wa, wb, kind, id);
    const i32 v = wa.Get(0);
    if (v == 0) return;
    RecvDamage(src, v, 0, 0, 0, 0, 0, 0, nullptr);
}

void SNpc::CombatModManaV(i32 delta, SNpc* source, u32 id, i32 kind, i32) {
    if (IsDead()) return;
    SNpc* from = source ? source : this;
    const i32 src = from->GetIndex();
    const i32 r = m_status.OnManaDmgIn(src, SSatAttr(-static_cast<i64>(delta)), kind, id);
    if (r == 0) return;
    SOutputDamageInfo a[kRecords], b[kRecords];
    a[0].type = 1, a[0].value = r;
    SDamageWrapper wa(a, kRecords, 0), wb(b, kRecords, 0);
    from->m_status.OnDotOut(m_index, wa, wb, kind, id);
    m_status.OnDotIn(src, wa, wb, kind, id);
    const i32 v = wa.Get(0);
    if (v == 0) return;
    RecvDamage(src, 0, v, 0, 0, 0, 0, 0, nullptr);
}

void SNpc::CombatModLifeP(i32 percent, SNpc* source, u32 id, i32 kind, i32 flag) {
    const i32 lim = GetLifeUpLimit(compound_current_idx);
    if (IsDead() || percent == 0 || lim < 1) return;
    // Widened because a limit of 30000000 at 100 percent would overflow i32. A limit of 2000 at
    // -15 percent gives -300, a loss.
    CombatModLifeV(SSatAttr(static_cast<i64>(lim) * percent / 100), source, id, kind, flag);
}

void SNpc::CombatModManaP(i32 percent, SNpc* source, u32 id, i32 kind, i32 flag) {
    const i32 lim = GetManaUpLimit(compound_current_idx);
    if (IsDead() || percent == 0 || lim < 1) return;
    CombatModManaV(SSatAttr(static_cast<i64>(lim) * percent / 100), source, id, kind, flag);
}

// Method 1 takes value as an amount, 2 as a percentage of the limit; other methods change nothing.
// The null source makes the actor its own source.
void SNpc::ComModLife(i32 method, i32 value, SNpc*, u32, i32) {
    if (method == 1) CombatModLifeV(value, nullptr, 0, 1, 0);
    if (method == 2) CombatModLifeP(value, nullptr, 0, 1, 0);
}

void SNpc::ComModMana(i32 method, i32 value, SNpc*, u32, i32) {
    if (method == 1) CombatModManaV(value, nullptr, 0, 1, 0);
    if (method == 2) CombatModManaP(value, nullptr, 0, 1, 0);
}
