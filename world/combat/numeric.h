// Attribute values of actors and the level formulas that turn NPC template columns into them. SCompoundVar and
// SRangeVar are complete; SNpcNumeric so far carries the level formulas and its binding, the damage and combat
// value formulas come with the combat subsystem. Used on the runner of the actor's world.
#pragma once
#include "core/server_core.h"
#include "platform/base.h"

enum SCompoundVarMemIdx : u32 {
    compound_base_idx = 0,
    compound_append_idx = 1,
    compound_percent_idx = 2,
    compound_current_idx = 3,
    compound_memnum = 4,
};

enum SRangeVarMemIdx : u32 {
    range_low_idx = 0,
    range_high_idx = 1,
    range_mem_num = 2,
};

// Saturates a 64-bit value to the range every attribute keeps: -2147483647 .. 2147483647.
inline i32 SSatAttr(i64 v) {
    return v > 2147483647LL ? 2147483647 : v < -2147483647LL ? -2147483647 : static_cast<i32>(v);
}

// An attribute: base, append, percent and the current value derived from them.
struct SCompoundVar {
    i32 m[compound_memnum] = {0, 0, 0, 0};

    i32 Get(u32 idx) const { return idx < compound_memnum ? m[idx] : 0; }
    // Nothing for a bad member or an unchanged value; current is recomputed unless current itself was set.
    void Set(u32 idx, i32 value) {
        if (idx >= compound_memnum || m[idx] == value) return;
        m[idx] = value;
        if (idx != compound_current_idx) Recalc();
    }
    // Adds with saturation; nothing for a delta of 0 or a bad member.
    void Modify(u32 idx, i32 delta) {
        if (delta == 0 || idx >= compound_memnum) return;
        i32 old = m[idx];
        i32 v = SSatAttr(static_cast<i64>(old) + delta);
        if (v == old) return;
        m[idx] = v;
        if (idx != compound_current_idx) Recalc();
    }
    void Recalc() {
        i64 sum = static_cast<i64>(m[0]) + m[1];
        m[compound_current_idx] = SSatAttr(sum * (100 + static_cast<i64>(m[2])) / 100);
    }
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

class SNpcNumeric {
public:
    // Binds to the actor of that pool slot; Unit does nothing (the actor outlives nothing it binds).
    void Init(int npcIndex) { m_npc = npcIndex; }
    void Unit() {}
    int GetNpcIndex() const { return m_npc; }
    // The combat value shown to players; 0 until the component values are built.
    i32 CalcCombatVal() const { return 0; }

    // The level formulas, each clamped to 0 .. 2147483647 in 64-bit arithmetic.
    static i32 LevelComput(i32 level, i32 percent, i32 a, i32 b, i32 c) {
        i64 l = level;
        return Clamp0(((a * l + b) * l + c) * percent / 100);
    }
    static i32 LevelComputLine(i32 level, i32 a, i32 b) { return Clamp0(static_cast<i64>(a) * level + b); }
    static i32 LevelComputLine2(i32 level, i32 percent, i32 a, i32 b) {
        return Clamp0((static_cast<i64>(a) * level + b) * percent / 100);
    }

private:
    static i32 Clamp0(i64 v) { return v < 0 ? 0 : v > 2147483647LL ? 2147483647 : static_cast<i32>(v); }
    int m_npc = -1;
};
