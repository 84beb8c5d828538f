// Attribute values of actors and the integer formulas of combat: compound values, attack ranges, and the
// formula object SNpcNumeric bound to one actor (level formulas, weighting, combat and control values, damage,
// trigger chances and kill experience). The widths and clamps are part of the rules. Used on the runner of the
// actor's world; the static formulas on any thread.
#pragma once
#include "core/server_core.h"
#include "platform/base.h"
#include "records/compound_var.h"

#include <initializer_list>

enum SRangeVarMemIdx : u32 {
    range_low_idx = 0,
    range_high_idx = 1,
    range_mem_num = 2,
};

// An attack range: a low and a high attribute, read as a draw between their current values.
struct SRangeVar {
    SCompoundVar v[range_mem_num];

    // min(lo, hi) + a draw of |hi - lo| + 1 values, both ends reachable.
    i32 Draw() const {
        i32 lo = v[0].m[compound_current_idx], hi = v[1].m[compound_current_idx];
        i32 a = lo < hi ? lo : hi;
        i64 span = static_cast<i64>(lo < hi ? hi : lo) - a;
        if (span <= 0) return a;
        if (span >= 0x7FFFFFFF) span = 0x7FFFFFFE;
        return static_cast<i32>(a + static_cast<i64>(SLogicRand(static_cast<i32>(span + 1))));
    }
    operator i32() const { return Draw(); }
};

class SNpc;

// A key of the NPC settings' common section by name; -1 while no settings are loaded or for an unknown key.
// The calling core's version. The name is a text that stays as it is for the process's life (a literal): its
// place in the section is remembered by its address.
i32 SNpcSettingKey(const char* key);

class SNpcNumeric {
public:
    // An appended-attribute modifier: adds value to one member of one attribute of the actor; items, mounts and
    // constellations remove what they applied by calling it again with the negated value.
    using SModifier = void (*)(SNpc& actor, i32 value);
    static constexpr i32 kAppendAttrNum = 118;
    static const SModifier m_Modifiers[kAppendAttrNum];
    // Applies appended attribute id with value; 0 (nothing done) for a null actor, an id outside 0..117 or a
    // value of 0. The actor's world runner.
    static u32 Modify(SNpc* actor, i32 id, i32 value);
    // The constellation stamp modifiers, the same way by stamp attribute id 0..15.
    static constexpr i32 kStampAttrNum = 16;
    static const SModifier m_StampModifiers[kStampAttrNum];
    static u32 ModifyStamp(SNpc* actor, i32 id, i32 value);

    // Binds to the actor of that pool slot; Unit does nothing (the actor outlives nothing it binds).
    void Init(int npcIndex) { m_npc = npcIndex; }
    void Unit() {}
    int GetNpcIndex() const { return m_npc; }

    // The level formulas, each clamped to 0 .. 2147483647 in 64-bit arithmetic.
    static i32 LevelComput(i32 level, i32 percent, i32 a, i32 b, i32 c) {
        i64 l = level;
        return Clamp0(((a * l + b) * l + c) * percent / 100);
    }
    static i32 LevelComputLine(i32 level, i32 a, i32 b) { return Clamp0(static_cast<i64>(a) * level + b); }
    static i32 LevelComputLine2(i32 level, i32 percent, i32 a, i32 b) {
        return Clamp0((static_cast<i64>(a) * level + b) * percent / 100);
    }

    // a x level + b in 32 bits that wrap (a, b: npc_lv_data_func_a / _b); the form without a and b reads the
    // NPC settings.
    static i32 CalcDamageLvFunc(i32 level, i32 a, i32 b);
    static i32 CalcDamageLvFunc(i32 level);

    // Weighting of one component: type 0 gives weight x value / 100, type 1 value x level x weight / 100
    // (32-bit products that wrap), any other type 0.
    static i32 WeightAttrVal(i32 value, i32 type, i32 weight, i32 level);
    // The combat value of the 15 components: their 32-bit sum, divided by param when param >= 1.
    static i32 CombatValOf(const i32 slots[15], i32 param);
    // The control value: N / D clamped to 0..2147483647 with D = 1000 Kc + Kb L and
    // N = (1000 (Ka M8 + Ka M7) + D) (damageVal + defenseVal); 0 (and one log line) for D = 0.
    static i32 CtrlValOf(i32 damageVal, i32 defenseVal, i32 level, i32 ka, i32 kb, i32 kc, i32 m7, i32 m8);
    // Physical or magic damage of attack x against defence def: healing (negative, unclamped) when not
    // hostile, else max(f (x - def) / 100, floor) scaled, at least 0; f = max(v + 100 - w, 0).
    static i64 PhyMagDamage(i64 x, u32 hostile, i32 def, i32 v, i32 w, i32 floorParam, i32 level, i32 percent,
                            i32 scale);
    // Ignore-defence damage (i + added - r) x percent x scale / 10000, at least 0.
    static i64 IgnoreDefenseDamage(i32 i, i64 added, i32 r, i32 percent, i32 scale);
    // Element damage of attack value e against the victim's resist after the attacker's ignore-resist.
    static i64 ElemDamage(i32 e, u32 hostile, i32 resist, i32 ignore, i32 paramA, i32 gAtk, i32 gDef, i64 added,
                          i32 percent, i32 scale);
    // Element trigger chance in percent: b x (a / (a + r + pa)) + c, at least 0; 0 when the sum is 0.
    static i64 ElemTrigProb(i32 a, i32 r, i32 pa, i32 pb, i32 pc);
    // Debuff trigger chance in percent: max(atk - res, 0) x pa / 100 + base, at least 0.
    static i64 DebuffTrigProb(i32 atk, i32 res, i32 pa, i32 baseChance);
    // Kill experience for d = npcLevel - playerLevel with the window lo..hi and the base
    // (player_exp_gain_param1..3): 0 below lo, falling past hi; 0 (and one log line) for base 0.
    static i64 KillExpCalc(i32 npcLevel, i32 playerLevel, i64 exp, i32 lo, i32 hi, i32 base);

    // Damage and trigger chances of the bound actor attacking victim; 0 while unbound or for a null victim.
    // Physical (kind 0) or magic damage of the attack range's draw plus added; negative (healing) when not
    // hostile.
    i64 GetPhyMagDamageTo(i32 kind, SNpc* victim, u32 hostile, i64 added, i32 percent, i32 scale) const;
    i64 GetIgnoreDefenseDamageTo(SNpc* victim, i64 added, i32 percent, i32 scale) const;
    i64 GetElemDamageTo(SNpc* victim, u32 hostile, i32 element, i64 added, i32 percent, i32 scale) const;
    i64 GetElemDmgTrigProb(SNpc* victim, i32 element, i64 added, i32 percent, i32 scale) const;
    i64 GetDebuffDmgTrigProb(SNpc* victim, i32 debuff, i32 baseChance, i64 added = 0, i32 percent = 0,
                             i32 scale = 0) const;

    // The bound actor's physical (0) and magic (1) attack damage, and its physical and magic defence (current);
    // both 0 while unbound.
    void CalcTotalDamage(i64 out[2]) const;
    void CalcTotalDefense(i64 out[2]) const;
    // Kill experience with the window and base from the player settings (the death rewards' settings; each
    // reads -1 while they are not installed).
    static i64 KillExpCalc(i32 npcLevel, i32 playerLevel, i64 exp);

    // Actor-bound forms, weighted by the NPC settings; 0 while unbound.
    i32 CalcDamageVal() const { return 0; }
    i32 CalcOneAttrVal(i32 value, i32 kind) const;
    // The 15 components of the combat value, in the order of m_CalcNpcVal; sums wrap in 32 bits.
    i32 CalcLifeLimitVal() const;
    i32 CalcManaLimitVal() const;
    i32 CalcAttackVal() const;
    i32 CalcDefenseVal() const;
    i32 CalcExplodeVal() const;
    i32 CalcElemAttackVal() const;
    i32 CalcElemResistVal() const;
    i32 CalcElemEffectVal() const;
    i32 CalcSkillEffectVal() const;
    i32 CalcLifeRecoveryVal() const;
    i32 CalcManaRecoveryVal() const;
    i32 CalcRunSpeedVal() const;
    i32 CalcAttackSpeedVal() const;
    i32 CalcMinistunVal() const;
    i32 CalcOtherVal() const;
    using SCalcVal = i32 (SNpcNumeric::*)() const;
    static const SCalcVal m_CalcNpcVal[15];
    // The sum of the components, divided by npc_value_param when that is at least 1.
    i32 CalcCombatVal() const;
    i32 CalcCtrlVal(i32 damageVal, i32 defenseVal) const;
    i32 CalcCtrlVal() const { return CalcCtrlVal(CalcDamageVal(), CalcDefenseVal()); }

private:
    i32 WeightedSum(std::initializer_list<u32> attrs, i32 kind) const;
    i32 ElemSum(u32 kindA, u32 kindB, i32 weightKind) const;
    static i32 Clamp0(i64 v) { return v < 0 ? 0 : v > 2147483647LL ? 2147483647 : static_cast<i32>(v); }
    int m_npc = -1;
};
