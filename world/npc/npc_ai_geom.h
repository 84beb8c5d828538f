// Plane geometry the AI's movement, attack and atom operations share.
#pragma once

#include "platform/logic_math.h"

namespace npc_ai_geom {

// Squared distance on the ground plane.
inline i64 FlatDist2(const SLogicVectorBase& a, const SLogicVectorBase& b) {
    const i64 dx = static_cast<i64>(a.x) - b.x, dy = static_cast<i64>(a.y) - b.y;
    return dx * dx + dy * dy;
}

inline i32 DirTo(const SLogicVectorBase& from, const SLogicVectorBase& to) {
    return g_MathUtility.RotByZAxis(to.x - from.x, to.y - from.y);
}

// The point len units from p along angle a.
inline SLogicVector Along(const SLogicVectorBase& p, i32 a, i32 len) {
    SLogicVector v(p);
    v.ExtendByAngle(a, len);
    return v;
}

}  // namespace npc_ai_geom
