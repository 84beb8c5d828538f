// The appended-attribute modifiers: which member of which actor attribute each item attribute id changes.
#include "world/combat/numeric.h"
#include "world/npc/npc.h"

namespace {

// "V" ids change the append member, "P" ids the percent member.
template <u32 Attr, u32 Member>
void Compound(SNpc& a, i32 v) {
    // Attr and Member are template arguments, so each pair becomes a function of its own with the
    // common (SNpc&, i32) signature. The tables below can then store it without any data beside
    // it.
    a.ModCompoundAttr(Attr, Member, v);
}
// Life has its own setter on the actor, so it takes only the member to change and no attribute
// number.
template <u32 Member>
void LifeLimit(SNpc& a, i32 v) {
    a.ModLifeUpLimit(Member, v);
}
template <u32 Member>
void ManaLimit(SNpc& a, i32 v) {
    a.ModManaUpLimit(Member, v);
}
// Which selects the physical or magic range, End its low or high bound, and Member the append or
// percent part of that bound.
template <u32 Which, u32 End, u32 Member>
void Range(SNpc& a, i32 v) {
    a.ModRangeAttr(Which, End, Member, v);
}

// Every end of both attack ranges.
template <u32 Member>
void AllDamage(SNpc& a, i32 v) {
    // One call makes four changes with the same v: low and high of the physical range, then low
    // and high of the magic range.
    for (u32 r : {damage_dot_physics, damage_dot_magic})
        for (u32 end : {range_low_idx, range_high_idx}) a.ModRangeAttr(r, end, Member, v);
}
// The attack value of all five elements.
template <u32 Member>
void AllElemAttack(SNpc& a, i32 v) {
    // Each element owns five consecutive attributes with attack first, the layout ORV_ELEM also
    // relies on. For e = 2 the changed attribute is SNCA_ELEM_BEGIN + 10.
    for (u32 e = 0; e < 5; ++e) a.ModCompoundAttr(SNCA_ELEM_BEGIN + 5 * e, Member, v);
}

// V and P are short only to keep the tables readable. In both tables the even id is the V entry
// and the following odd id the P entry.
constexpr u32 V = compound_append_idx;
constexpr u32 P = compound_percent_idx;

// Ten ids per element: (V, P) of attack, resist, ignore-resist, attack chance, resist chance.
#define ORV_ELEM(e)                                                                                           \
    Compound<SNCA_ELEM_BEGIN + 5 * (e) + 0, V>, Compound<SNCA_ELEM_BEGIN + 5 * (e) + 0, P>,                   \
        Compound<SNCA_ELEM_BEGIN + 5 * (e) + 1, V>, Compound<SNCA_ELEM_BEGIN + 5 * (e) + 1, P>,               \
        Compound<SNCA_ELEM_BEGIN + 5 * (e) + 2, V>, Compound<SNCA_ELEM_BEGIN + 5 * (e) + 2, P>,               \
        Compound<SNCA_ELEM_BEGIN + 5 * (e) + 3, V>, Compound<SNCA_ELEM_BEGIN + 5 * (e) + 3, P>,               \
        Compound<SNCA_ELEM_BEGIN + 5 * (e) + 4, V>, Compound<SNCA_ELEM_BEGIN + 5 * (e) + 4, P>
// Four ids per debuff: (V, P) of attack and resist.
#define ORV_DEBUFF(t)                                                                                         \
    Compound<SNCA_DEBUFF_BEGIN + 2 * (t) + 0, V>, Compound<SNCA_DEBUFF_BEGIN + 2 * (t) + 0, P>,               \
        Compound<SNCA_DEBUFF_BEGIN + 2 * (t) + 1, V>, Compound<SNCA_DEBUFF_BEGIN + 2 * (t) + 1, P>

}  // namespace

// The position in this table is the attribute id, so inserting or reordering a row changes the
// meaning of every id after it. Example: id 53 is 13 past the start of the elements at 40, so it
// falls in element 1 (ids 50..59) at place 3, the percent member of resist. Id 97 is 7 past 90:
// debuff 1, place 3, again the percent member of resist.
const SNpcNumeric::SModifier SNpcNumeric::m_Modifiers[kAppendAttrNum] = {
    Compound<SNCA_RUNSPEED, V>, Compound<SNCA_RUNSPEED, P>,                 // 0, 1
    Compound<SNCA_ATTACKSPEED, V>, Compound<SNCA_ATTACKSPEED, P>,           // 2, 3
    LifeLimit<V>, LifeLimit<P>,                                             // 4, 5
    ManaLimit<V>, ManaLimit<P>,                                             // 6, 7
    Compound<SNCA_EXPLODE_RES, V>, Compound<SNCA_EXPLODE_RES, P>,           // 8, 9
    Compound<SNCA_EXPLODE, V>, Compound<SNCA_EXPLODE, P>,                   // 10, 11
    Compound<SNCA_ATTR7, V>, Compound<SNCA_ATTR7, P>,                       // 12, 13
    Compound<SNCA_ATTR8, V>, Compound<SNCA_ATTR8, P>,                       // 14, 15
    Range<damage_dot_physics, range_low_idx, V>, Range<damage_dot_physics, range_low_idx, P>,    // 16, 17
    Range<damage_dot_physics, range_high_idx, V>, Range<damage_dot_physics, range_high_idx, P>,  // 18, 19
    Compound<SNCA_DEFENSE0, V>, Compound<SNCA_DEFENSE0, P>,                 // 20, 21
    Range<damage_dot_magic, range_low_idx, V>, Range<damage_dot_magic, range_low_idx, P>,        // 22, 23
    Range<damage_dot_magic, range_high_idx, V>, Range<damage_dot_magic, range_high_idx, P>,      // 24, 25
    Compound<SNCA_DEFENSE1, V>, Compound<SNCA_DEFENSE1, P>,                 // 26, 27
    Compound<SNCA_WEAPONENERGY_REC, V>, Compound<SNCA_WEAPONENERGY_REC, P>, // 28, 29
    Compound<SNCA_IGNORE_DEF, V>, Compound<SNCA_IGNORE_DEF, P>,             // 30, 31
    Compound<SNCA_FINAL_DEC_DMG, V>, Compound<SNCA_FINAL_DEC_DMG, P>,       // 32, 33
    Compound<SNCA_PHYVAL, V>, Compound<SNCA_PHYVAL, P>,                     // 34, 35
    Compound<SNCA_MAGVAL, V>, Compound<SNCA_MAGVAL, P>,                     // 36, 37
    Compound<SNCA_ELEMVAL, V>, Compound<SNCA_ELEMVAL, P>,                   // 38, 39
    ORV_ELEM(0), ORV_ELEM(1), ORV_ELEM(2), ORV_ELEM(3), ORV_ELEM(4),        // 40..89
    ORV_DEBUFF(0), ORV_DEBUFF(1), ORV_DEBUFF(2), ORV_DEBUFF(3), ORV_DEBUFF(4), ORV_DEBUFF(5),  // 90..113
    Compound<SNCA_LIFE_REC, V>, Compound<SNCA_LIFE_REC, P>,                 // 114, 115
    Compound<SNCA_MANA_REC, V>, Compound<SNCA_MANA_REC, P>,                 // 116, 117
};

// Stamp ids are numbered separately from the ids above: SNCA_ATTR7 is 2 and 3 here but 12 and 13
// there. Ids 0, 1, 14 and 15 each change several attributes in one call.
const SNpcNumeric::SModifier SNpcNumeric::m_StampModifiers[kStampAttrNum] = {
    AllDamage<V>, AllDamage<P>,                                   // 0, 1
    Compound<SNCA_ATTR7, V>, Compound<SNCA_ATTR7, P>,             // 2, 3
    Compound<SNCA_ATTR8, V>, Compound<SNCA_ATTR8, P>,             // 4, 5
    Compound<SNCA_DEFENSE0, V>, Compound<SNCA_DEFENSE0, P>,       // 6, 7
    Compound<SNCA_DEFENSE1, V>, Compound<SNCA_DEFENSE1, P>,       // 8, 9
    LifeLimit<V>, LifeLimit<P>,                                   // 10, 11
    ManaLimit<V>, ManaLimit<P>,                                   // 12, 13
    AllElemAttack<V>, AllElemAttack<P>,                           // 14, 15
};

#undef ORV_ELEM
#undef ORV_DEBUFF

// Returns 1 when a modifier was run and 0 when the request was turned down, in which case the
// actor is untouched.
u32 SNpcNumeric::Modify(SNpc* actor, i32 id, i32 value) {
    // The id is signed, so both ends are checked before it is used as an index. A zero value would
    // change nothing and is reported as 0 as well.
    if (!actor || id < 0 || id >= kAppendAttrNum || value == 0) return 0;
    m_Modifiers[id](*actor, value);
    return 1;
}

// Same contract as Modify, but the id is looked up in the stamp table and checked against that
// table's own size.
u32 SNpcNumeric::ModifyStamp(SNpc* actor, i32 id, i32 value) {
    if (!actor || id < 0 || id >= kStampAttrNum || value == 0) return 0;
    m_StampModifiers[id](*actor, value);
    return 1;
}
