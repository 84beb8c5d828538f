// A compound attribute (base, append, percent and the current value derived from them) and the saturation
// every attribute keeps: the actors of the worlds and the center's leagues hold them. A plain value.
#pragma once
#include "platform/base.h"

enum SCompoundVarMemIdx : u32 {
    compound_base_idx = 0,
    compound_append_idx = 1,
    compound_percent_idx = 2,
    compound_current_idx = 3,
    compound_memnum = 4,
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
