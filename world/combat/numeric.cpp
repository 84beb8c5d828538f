/*
 * Computes combat numbers in two layers: static formulas that work on plain integers, and methods
 * bound to one actor that collect the inputs and hand them to those formulas. A bound method looks
 * its actor up by stored index, reads current attribute values and named settings, then calls the
 * matching formula; with no actor found it yields 0. Weighted attribute components feed the combat
 * value, while the damage and chance methods also read a victim. Whether a sum wraps in 32 bits or
 * is widened to 64 and clamped differs by formula and changes results for extreme inputs.
 */
#include "world/combat/numeric.h"

#include <algorithm>
#include <cstdio>

#include "core/server_core.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfg.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_deathpunisher.h"
#include "world/npc/npc_store.h"

namespace {


// Keeps the low 32 bits, so a sum formed in 64 bits ends up as wrapping 32-bit arithmetic would
// leave it: 2147483647 + 1 gives -2147483648. Where a clamp follows, it sees the wrapped sign.
i32 Wrap(i64 v) { return static_cast<i32>(static_cast<u32>(static_cast<u64>(v))); }

// The place of a key among section 0's declared keys; -1 when it is not one. Every hit asks for several keys
// by name, so each thread keeps the places of the names it asked for by their address (the callers pass
// literals), and only a new name walks the declaration.
i32 NpcKeyIndex(const char* key) {
    static const SNpcCfgCreator s_decl;
    struct Seen {
        const char* key;
        i32 index;
    };
    thread_local Seen seen[32];
    thread_local u32 count = 0;
    // Compares addresses, not text. A buffer reused for another name would therefore get the place
    // of the earlier name.
    for (u32 k = 0; k < count; ++k)
        if (seen[k].key == key) return seen[k].index;
    // Returns before anything is remembered, so this -1 does not stick to the name.
    if (s_decl.GetSections().empty()) return -1;
    const auto& keys = s_decl.GetSections()[0].keys;
    i32 index = -1;
    for (size_t i = 0; i < keys.size() && index < 0; ++i)
        if (keys[i].name == key) index = static_cast<i32>(i);
    // A name that was not found is remembered too, with -1, so it costs one walk only. Once 32
    // names are held, further ones still resolve but walk the keys on every call.
    if (count < 32) seen[count++] = {key, index};
    return index;
}

// A key of section 0 of the NPC settings by name; -1 when nothing is loaded (an unloaded table reads -1).
i32 NpcKey(const char* key) {
    const SNpcCfg* cfg = SGetNpcCfg();
    if (!cfg) return -1;
    // Only the place is remembered; the value is read from the current settings on each call.
    const i32 i = NpcKeyIndex(key);
    return i < 0 ? -1 : cfg->Common(i);
}

// Section 1 "NpcValueSettings" holds type and weight of each kind in turn.
i32 Weighted(i32 value, i32 kind, i32 level) {
    // The settings hold 15 pairs, so kind 3 reads entries 6 (type) and 7 (weight) and kind 14
    // reads 28 and 29. Any other kind weighs nothing.
    if (kind < 0 || kind > 14) return 0;
    const SNpcCfg* cfg = SGetNpcCfg();
    if (!cfg) return 0;
    return SNpcNumeric::WeightAttrVal(value, static_cast<i32>(cfg->GetInt(1, 2 * kind)),
                                      static_cast<i32>(cfg->GetInt(1, 2 * kind + 1)), level);
}

}  // namespace

i32 SNpcSettingKey(const char* key) { return NpcKey(key); }

i32 SNpcNumeric::CalcDamageLvFunc(i32 level, i32 a, i32 b) {
    // The arithmetic is done unsigned because signed overflow is undefined in C++, while unsigned
    // wraps.
    return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(level) + static_cast<u32>(b));
}

i32 SNpcNumeric::CalcDamageLvFunc(i32 level) {
    return CalcDamageLvFunc(level, NpcKey("npc_lv_data_func_a"), NpcKey("npc_lv_data_func_b"));
}

i32 SNpcNumeric::WeightAttrVal(i32 value, i32 type, i32 weight, i32 level) {
    // The product wraps first and is divided as a signed number afterwards. Weight 40 and value
    // 250 give 10000 / 100 = 100; weight 1 and value 50 give 0, as the fraction is dropped.
    if (type == 0) return static_cast<i32>(static_cast<u32>(weight) * static_cast<u32>(value)) / 100;
    if (type == 1)
        return static_cast<i32>(static_cast<u32>(value) * static_cast<u32>(level) * static_cast<u32>(weight)) / 100;
    return 0;
}

i32 SNpcNumeric::CombatValOf(const i32 slots[15], i32 param) {
    u32 sum = 0;
    for (i32 i = 0; i < 15; ++i) sum += static_cast<u32>(slots[i]);
    i32 s = static_cast<i32>(sum);
    // Covers 0, which would divide by zero, and the -1 that a missing setting reads as; both leave
    // the sum undivided.
    if (param < 1) return s;
    return s / param;
}

i32 SNpcNumeric::CtrlValOf(i32 damageVal, i32 defenseVal, i32 level, i32 ka, i32 kb, i32 kc, i32 m7, i32 m8) {
    i64 d = 1000 * static_cast<i64>(kc) + static_cast<i64>(kb) * level;
    if (d == 0) {
        static i32 s_logged = 0;
        if (!s_logged) {
            s_logged = 1;
            std::fprintf(stderr, "combat: the control value divisor 1000 x npc_damage_func_c + "
                                 "npc_damage_func_b x level is 0; control values read 0\n");
        }
        return 0;
    }
    // Dividing once at the end keeps the precision. With ka 1, kb 10, kc 1, level 100, m7 2 and m8
    // 3, d is 2000 and the bracket is 5000 + 2000 = 7000; values adding up to 300 give 2100000 /
    // 2000 = 1050.
    i64 n = (1000 * (static_cast<i64>(ka) * m8 + static_cast<i64>(ka) * m7) + d) *
            (static_cast<i64>(damageVal) + defenseVal);
    return Clamp0(n / d);
}

i64 SNpcNumeric::PhyMagDamage(i64 x, u32 hostile, i32 def, i32 v, i32 w, i32 floorParam, i32 level, i32 percent,
                              i32 scale) {
    // Percent and scale are both in hundredths, so 100 and 100 multiply to 10000 and leave the
    // amount unchanged.
    i64 ps = static_cast<i64>(percent) * scale;
    // Healing leaves out defence, the v and w factor and the floor; only the scaling applies.
    if (!hostile) return -x * ps / 10000;
    i64 f = std::max<i64>(Wrap(static_cast<i64>(v) + 100 - w), 0);
    i64 b = f * (x - def) / 100;
    i64 fl = Wrap(static_cast<i64>(floorParam) * level) / 100;
    // The floor is applied before scaling, so percent and scale change it too. With x 500, def
    // 200, v 50 and w 30, f is 120 and b is 360; floorParam 50 at level 10 gives a floor of 5, so
    // 360 stands, and percent 150 with scale 100 makes it 540.
    b = std::max(b, fl);
    i64 r = b * ps / 10000;
    return r < 0 ? 0 : r;
}

i64 SNpcNumeric::IgnoreDefenseDamage(i32 i, i64 added, i32 r, i32 percent, i32 scale) {
    i64 v = (i + added - r) * (static_cast<i64>(percent) * scale) / 10000;
    return v < 0 ? 0 : v;
}

i64 SNpcNumeric::ElemDamage(i32 e, u32 hostile, i32 resist, i32 ignore, i32 paramA, i32 gAtk, i32 gDef, i64 added,
                            i32 percent, i32 scale) {
    // Without element attack the result is 0 even when added is not, so added damage alone never
    // produces element damage.
    if (e == 0) return 0;
    i64 ps = static_cast<i64>(percent) * scale;
    if (!hostile) return -static_cast<i64>(e) * ps / 10000;
    // Ignore-resist can cancel resist but not turn it into a bonus.
    i64 net = std::max<i64>(static_cast<i64>(resist) - ignore, 0);
    // Net resist takes off paramA thousandths per point: e 200, paramA 2 and net 100 lose 40 and
    // leave 160.
    i64 e2 = e - static_cast<i64>(paramA) * e * net / 1000;
    i64 g = Wrap(static_cast<i64>(gAtk) + 100 - gDef);
    // added joins after resist and the g factor, so neither touches it, but percent and scale
    // still do. Continuing with 160, gAtk 30 and gDef 10 give g 120 and 192; added 8 makes 200.
    i64 y = e2 * g / 100 + added;
    i64 r = y * ps / 10000;
    return r < 0 ? 0 : r;
}

i64 SNpcNumeric::ElemTrigProb(i32 a, i32 r, i32 pa, i32 pb, i32 pc) {
    i64 s = static_cast<i64>(a) + r + pa;
    if (s == 0) return 0;
    i64 q = a / s;
    i64 v = static_cast<i64>(pb) * q + pc;
    return v < 0 ? 0 : v;
}

i64 SNpcNumeric::DebuffTrigProb(i32 atk, i32 res, i32 pa, i32 baseChance) {
    i64 d = std::max<i64>(Wrap(static_cast<i64>(atk) - res), 0);
    // With atk 80, res 30, pa 40 and baseChance 10 this is 50 x 40 / 100 + 10 = 30. Resistance
    // above atk cancels only the first part; the base chance remains.
    i64 v = d * pa / 100 + baseChance;
    return v < 0 ? 0 : v;
}

i64 SNpcNumeric::KillExpCalc(i32 npcLevel, i32 playerLevel, i64 exp, i32 lo, i32 hi, i32 base) {
    i32 d = Wrap(static_cast<i64>(npcLevel) - playerLevel);
    // Tested before the base, so a level gap below the window returns 0 without logging.
    if (d < lo) return 0;
    if (base == 0) {
        static i32 s_logged = 0;
        if (!s_logged) {
            s_logged = 1;
            std::fprintf(stderr, "combat: player_exp_gain_param3 is 0; kill experience reads 0\n");
        }
        return 0;
    }
    // The factor rises by one per level up to hi and falls by one per level beyond it. With base
    // 20, hi 5 and exp 1000, d 5 gives 25 / 20, or 1250, and d 8 gives 17 / 20, or 850. From d 25
    // on the result is 0.
    i32 factor = d <= hi ? Wrap(static_cast<i64>(base) + d) : Wrap(static_cast<i64>(base) + hi - d);
    i64 v = static_cast<i64>(factor) * exp / base;
    return v < 0 ? 0 : v;
}

namespace {

// The object keeps an index and no pointer, so each method resolves the actor again and must test
// for null.
SNpc* Bound(i32 index) { return SNpcStore::GetNpc(index); }

// Does not test n; callers check the actor first.
i32 Cur(const SNpc* n, u32 attr) { return n->GetCompoundAttr(attr, compound_current_idx); }

}  // namespace

i32 SNpcNumeric::CalcOneAttrVal(i32 value, i32 kind) const {
    SNpc* n = Bound(m_npc);
    return n ? Weighted(value, kind, n->GetLevel()) : 0;
}

// The weighted sum of the current values of some attributes of the bound actor, wrapping in 32 bits.
i32 SNpcNumeric::WeightedSum(std::initializer_list<u32> attrs, i32 kind) const {
    SNpc* n = Bound(m_npc);
    if (!n) return 0;
    u32 s = 0;
    // Each attribute is weighted, and so truncated, on its own before adding. Two values of 50 at
    // type 0 and weight 1 add 0 + 0, not 1.
    for (u32 a : attrs) s += static_cast<u32>(CalcOneAttrVal(Cur(n, a), kind));
    return static_cast<i32>(s);
}

// Kinds 0..4 of every element: attribute SNCA_ELEM_BEGIN + 5 x element + kind.
i32 SNpcNumeric::ElemSum(u32 kindA, u32 kindB, i32 weightKind) const {
    u32 s = 0;
    // Each element owns five consecutive attributes, so element 2 with kind 1 is SNCA_ELEM_BEGIN +
    // 11.
    for (u32 e = 0; e < 5; ++e)
        s += static_cast<u32>(WeightedSum({SNCA_ELEM_BEGIN + 5 * e + kindA, SNCA_ELEM_BEGIN + 5 * e + kindB}, weightKind));
    return static_cast<i32>(s);
}

i32 SNpcNumeric::CalcLifeLimitVal() const { return WeightedSum({0}, 0); }
i32 SNpcNumeric::CalcManaLimitVal() const { return WeightedSum({1}, 1); }

i32 SNpcNumeric::CalcAttackVal() const {
    SNpc* n = Bound(m_npc);
    if (!n) return 0;
    u32 atk = 0;
    for (u32 r = 0; r < 2; ++r) {
        // Uses the midpoint of low and high instead of a random draw, so the same attributes
        // always give the same combat value: 100 and 200 count as 150.
        const i32 mid = static_cast<i32>(static_cast<u32>(n->GetRangeAttr(r, 0, compound_current_idx)) +
                                         static_cast<u32>(n->GetRangeAttr(r, 1, compound_current_idx))) / 2;
        atk += static_cast<u32>(CalcOneAttrVal(mid, 2));
    }
    return static_cast<i32>(atk);
}

i32 SNpcNumeric::CalcDefenseVal() const { return WeightedSum({12, 13}, 3); }
i32 SNpcNumeric::CalcExplodeVal() const { return WeightedSum({5, 6}, 4); }

i32 SNpcNumeric::CalcElemAttackVal() const {
    SNpc* n = Bound(m_npc);
    if (!n) return 0;
    i32 best = 0;
    // Only the strongest element counts here, unlike the resist and effect components, which add
    // up all five. Starting from 0 means negative values never win.
    for (u32 e = 0; e < 5; ++e) best = std::max(best, Cur(n, SNCA_ELEM_BEGIN + 5 * e));
    return CalcOneAttrVal(best, 5);
}

i32 SNpcNumeric::CalcElemResistVal() const { return ElemSum(1, 2, 6); }
i32 SNpcNumeric::CalcElemEffectVal() const { return ElemSum(3, 4, 7); }
i32 SNpcNumeric::CalcSkillEffectVal() const {
    return WeightedSum({45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56}, 8);
}
i32 SNpcNumeric::CalcLifeRecoveryVal() const { return WeightedSum({57}, 9); }
i32 SNpcNumeric::CalcManaRecoveryVal() const { return WeightedSum({58}, 10); }
i32 SNpcNumeric::CalcRunSpeedVal() const { return WeightedSum({2}, 11); }
i32 SNpcNumeric::CalcAttackSpeedVal() const { return WeightedSum({4}, 12); }
i32 SNpcNumeric::CalcMinistunVal() const { return WeightedSum({8, 9, 10}, 13); }
i32 SNpcNumeric::CalcOtherVal() const { return WeightedSum({17, 18, 19}, 14); }

// Entry i is the method that weighs with kind i, so the order matches the type and weight pairs in
// the settings. CalcCombatVal walks exactly 15 entries, so a new component must also change its
// array and CombatValOf.
const SNpcNumeric::SCalcVal SNpcNumeric::m_CalcNpcVal[15] = {
    &SNpcNumeric::CalcLifeLimitVal,    &SNpcNumeric::CalcManaLimitVal,   &SNpcNumeric::CalcAttackVal,
    &SNpcNumeric::CalcDefenseVal,      &SNpcNumeric::CalcExplodeVal,     &SNpcNumeric::CalcElemAttackVal,
    &SNpcNumeric::CalcElemResistVal,   &SNpcNumeric::CalcElemEffectVal,  &SNpcNumeric::CalcSkillEffectVal,
    &SNpcNumeric::CalcLifeRecoveryVal, &SNpcNumeric::CalcManaRecoveryVal, &SNpcNumeric::CalcRunSpeedVal,
    &SNpcNumeric::CalcAttackSpeedVal,  &SNpcNumeric::CalcMinistunVal,    &SNpcNumeric::CalcOtherVal,
};

i32 SNpcNumeric::CalcCombatVal() const {
    if (!Bound(m_npc)) return 0;
    i32 slots[15];
    for (i32 i = 0; i < 15; ++i) slots[i] = (this->*m_CalcNpcVal[i])();
    return CombatValOf(slots, NpcKey("npc_value_param"));
}

void SNpcNumeric::CalcTotalDamage(i64 out[2]) const {
    SNpc* n = Bound(m_npc);
    for (u32 k = 0; k < 2; ++k) out[k] = n ? n->GetDotDamage(k) : 0;
}

void SNpcNumeric::CalcTotalDefense(i64 out[2]) const {
    SNpc* n = Bound(m_npc);
    for (u32 k = 0; k < 2; ++k) out[k] = n ? n->GetDotDefense(k, compound_current_idx) : 0;
}

i64 SNpcNumeric::KillExpCalc(i32 npcLevel, i32 playerLevel, i64 exp) {
    const SDeathRewardOps* ops = SGetDeathRewardOps();
    // Covers both an uninstalled table and a table whose setting function is null.
    auto setting = [ops](u32 which) { return ops && ops->setting ? ops->setting(which) : -1; };
    return KillExpCalc(npcLevel, playerLevel, exp, setting(SDRS_EXP_GAIN_LO), setting(SDRS_EXP_GAIN_HI),
                       setting(SDRS_EXP_GAIN_BASE));
}

i32 SNpcNumeric::CalcCtrlVal(i32 damageVal, i32 defenseVal) const {
    SNpc* n = Bound(m_npc);
    if (!n) return 0;
    // Takes the level from GetCalcLevel, whereas attribute weighting uses GetLevel.
    return CtrlValOf(damageVal, defenseVal, n->GetCalcLevel(), NpcKey("npc_damage_func_a"),
                     NpcKey("npc_damage_func_b"), NpcKey("npc_damage_func_c"), Cur(n, 7), Cur(n, 8));
}

i64 SNpcNumeric::GetPhyMagDamageTo(i32 kind, SNpc* victim, u32 hostile, i64 added, i32 percent, i32 scale) const {
    SNpc* n = Bound(m_npc);
    if (!n || !victim || kind < 0 || kind > 1) return 0;
    // added joins the attack before defence is subtracted, so defence and the v and w factor
    // reduce it as well, unlike the added part of element damage.
    const i64 x = static_cast<i64>(n->GetDotDamage(static_cast<u32>(kind))) + added;
    // The same attribute is read on both sides: the attacker's raises the factor, the victim's
    // lowers it.
    const u32 val = kind == 0 ? SNCA_PHYVAL : SNCA_MAGVAL;
    return PhyMagDamage(x, hostile, victim->GetDotDefense(static_cast<u32>(kind), compound_current_idx), Cur(n, val),
                        Cur(victim, val), NpcKey("npc_dmgcal_param_min"), n->GetCalcLevel(), percent, scale);
}

i64 SNpcNumeric::GetIgnoreDefenseDamageTo(SNpc* victim, i64 added, i32 percent, i32 scale) const {
    SNpc* n = Bound(m_npc);
    if (!n || !victim) return 0;
    return IgnoreDefenseDamage(n->GetIgnoreDefDamage(compound_current_idx), added,
                               victim->GetFinalDecDamage(compound_current_idx), percent, scale);
}

i64 SNpcNumeric::GetElemDamageTo(SNpc* victim, u32 hostile, i32 element, i64 added, i32 percent, i32 scale) const {
    SNpc* n = Bound(m_npc);
    if (!n || !victim || element < 0 || element > 4) return 0;
    const u32 e = static_cast<u32>(element);
    return ElemDamage(n->GetElemAttr(e, 0, compound_current_idx), hostile, victim->GetElemAttr(e, 1, compound_current_idx),
                      n->GetElemAttr(e, 2, compound_current_idx), NpcKey("npc_dmgcal_param_a"), Cur(n, SNCA_ELEMVAL),
                      Cur(victim, SNCA_ELEMVAL), added, percent, scale);
}

// The unnamed parameters do not affect the chance. Member 3 comes from the attacker and member 4
// from the victim.
i64 SNpcNumeric::GetElemDmgTrigProb(SNpc* victim, i32 element, i64, i32, i32) const {
    SNpc* n = Bound(m_npc);
    if (!n || !victim || element < 0 || element > 4) return 0;
    const u32 e = static_cast<u32>(element);
    return ElemTrigProb(n->GetElemAttr(e, 3, compound_current_idx), victim->GetElemAttr(e, 4, compound_current_idx),
                        NpcKey("npc_elemcalc_param_a"), NpcKey("npc_elemcalc_param_b"), NpcKey("npc_elemcalc_param_c"));
}

i64 SNpcNumeric::GetDebuffDmgTrigProb(SNpc* victim, i32 debuff, i32 baseChance, i64, i32, i32) const {
    SNpc* n = Bound(m_npc);
    // Six debuffs, 0 to 5, are accepted; the range is checked before the cast, which would turn a
    // negative index into a huge one.
    if (!n || !victim || debuff < 0 || debuff > 5) return 0;
    const u32 d = static_cast<u32>(debuff);
    return DebuffTrigProb(n->GetDebuffAttr(d, 0, compound_current_idx), victim->GetDebuffAttr(d, 1, compound_current_idx),
                          NpcKey("npc_debuffcalc_param_a"), baseChance);
}
