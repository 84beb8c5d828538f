/*
 * Does saturating arithmetic on the damage records and the hurt value of a hit, and fills the
 * attack-to-action table. The percent changes work out a delta and hand it to the additive ones.
 */
#include "world/npc/npc_utility.h"

namespace {

constexpr i64 kLimit = 2147483647;

// Wide enough that no sum or product of the amounts below can wrap before it is clamped.
using Wide = __int128;

// The lower bound is one above the i32 minimum, so a clamped value can also be negated without
// overflow.
i64 Clamp(Wide v) { return v > kLimit ? kLimit : v < -kLimit ? -kLimit : static_cast<i64>(v); }

// a x p / 100, truncating toward zero.
i64 Percent(i64 a, i32 p) { return Clamp(static_cast<Wide>(a) * p / 100); }

}  // namespace

i32 g_AtkId2ActId[kNpcAttackIds] = {};

void SNpcAtkToolInit() {
    struct Range {
        i32 first, last, action;
    } const ranges[] = {{0, 31, 66}, {32, 41, 201}, {42, 51, 223}, {52, 66, 235}};
    // The ranges join without a gap, so all 67 entries get set: id 45 falls in the third and
    // becomes 223 + 3 = 226.
    for (const Range& r : ranges)
        for (i32 id = r.first; id <= r.last; ++id) g_AtkId2ActId[id] = r.action + (id - r.first);
}

i32 SDamageWrapper::Calc() const {
    if (!m_records || m_count < 1) return 0;
    Wide sum = 0;
    for (i32 i = 0; i < m_count; ++i) sum += m_records[i].value;
    return static_cast<i32>(Clamp(sum));
}

void SDamageWrapper::ModV(i32 i, i32 dv) {
    if (In(i)) m_records[i].value = Clamp(static_cast<Wide>(m_records[i].value) + dv);
}

void SDamageWrapper::ModP(i32 i, i32 p) {
    // An amount of 250 with p = -30 gets the delta -75 and ends at 175.
    if (In(i)) ModV(i, static_cast<i32>(Percent(m_records[i].value, p)));
}

void SDamageWrapper::ModAllV(i32 dv) {
    for (i32 i = 0; i < m_count; ++i) ModV(i, dv);
}

void SDamageWrapper::ModAllP(i32 p) {
    for (i32 i = 0; i < m_count; ++i) ModP(i, p);
}

void SDamageWrapper::ModHurtV(i32 dv) { m_hurt = static_cast<i32>(Clamp(static_cast<Wide>(m_hurt) + dv)); }

void SDamageWrapper::ModHurtP(i32 p) { ModHurtV(static_cast<i32>(Percent(m_hurt, p))); }
