// Compound values and the integer formulas of combat: clamps, truncation, wraps and zero divisors.
#include <gtest/gtest.h>

#include "world/combat/numeric.h"

namespace {

// The current value is (base + append) x (100 + percent) / 100, held within plus and minus
// 2147483647. The first row makes 3000000000 x 150 / 100 = 4500000000, more than an i32 holds, so
// it ends at the limit. A percent below -100 turns the sign: -150 makes -500 of 1000.
TEST(CompoundVar, DerivedValueTruncatesAndClamps) {
    struct Case {
        i32 base, append, percent, current;
    } cases[] = {
        {2000000000, 1000000000, 50, 2147483647}, {1000, 0, -150, -500}, {1000, 0, -100, 0},
        {2147483647, 1, 0, 2147483647},           {-2147483647, -5, 0, -2147483647}, {7, 0, 10, 7},
        {-7, 0, 10, -7},  // -7.7 truncates toward zero
    };
    for (const Case& c : cases) {
        SCompoundVar v;
        v.Set(compound_base_idx, c.base);
        v.Modify(compound_append_idx, c.append);
        v.Set(compound_percent_idx, c.percent);
        EXPECT_EQ(v.Get(compound_current_idx), c.current) << c.base << " " << c.append << " " << c.percent;
    }
}

TEST(CompoundVar, ModifySaturatesAndSetCurrentStandsUntilTheNextChange) {
    SCompoundVar v;
    v.Set(compound_append_idx, 2147483645);
    v.Modify(compound_append_idx, 5);
    EXPECT_EQ(v.Get(compound_append_idx), 2147483647);
    v.Modify(compound_append_idx, -2147483647);
    v.Modify(compound_append_idx, -2147483647);
    EXPECT_EQ(v.Get(compound_append_idx), -2147483647);
    v.Set(compound_append_idx, 100);
    v.Set(compound_current_idx, 7);
    EXPECT_EQ(v.Get(compound_current_idx), 7);
    // A change by 0 leaves the stored current of 7 alone. The percent set next derives it anew: (0
    // + 100) x 110 / 100 = 110.
    v.Modify(compound_base_idx, 0);
    EXPECT_EQ(v.Get(compound_current_idx), 7);
    v.Set(compound_percent_idx, 10);
    EXPECT_EQ(v.Get(compound_current_idx), 110);
    // An index that names no part reads as 0.
    EXPECT_EQ(v.Get(9), 0);
}

TEST(Formulas, LevelAndDamageFormulas) {
    EXPECT_EQ(SNpcNumeric::LevelComput(10, 50, 1, 2, 3), (((10 + 2) * 10) + 3) * 50 / 100);
    EXPECT_EQ(SNpcNumeric::LevelComputLine(10, -5, 1), 0);
    EXPECT_EQ(SNpcNumeric::LevelComputLine(1000000, 1000000, 0), 2147483647);
    EXPECT_EQ(SNpcNumeric::LevelComputLine2(3, 200, 10, 5), 70);
    // Unlike LevelComputLine, which stops at the i32 limit, this product keeps its low 32 bits:
    // 4000000000 - 4294967296 = -294967296.
    EXPECT_EQ(SNpcNumeric::CalcDamageLvFunc(2, 2000000000, 0), static_cast<i32>(4000000000u));  // wraps

    // Below the floor the floor holds; a victim value 100 above the attacker's leaves only the floor.
    EXPECT_EQ(SNpcNumeric::PhyMagDamage(100, 1, 90, 0, 0, 500, 10, 100, 100), 50);
    EXPECT_EQ(SNpcNumeric::PhyMagDamage(1000, 1, 0, 0, 150, 500, 10, 100, 100), 50);
    EXPECT_EQ(SNpcNumeric::PhyMagDamage(1000, 1, 100, 0, 0, 0, 10, 100, 100), 900);
    // With 0 as the second argument the result is 1000 x 50 / 100 with its sign turned; the 100 is
    // not subtracted and the floor of 0 does not lift it.
    EXPECT_EQ(SNpcNumeric::PhyMagDamage(1000, 0, 100, 0, 0, 0, 10, 50, 100), -500);
    EXPECT_EQ(SNpcNumeric::IgnoreDefenseDamage(10, 0, 50, 100, 100), 0);

    // An element trigger chance with a < s is exactly param c, floored at 0.
    EXPECT_EQ(SNpcNumeric::ElemTrigProb(5, 10, 0, 40, 7), 7);
    EXPECT_EQ(SNpcNumeric::ElemTrigProb(5, 10, 0, 40, -7), 0);
    EXPECT_EQ(SNpcNumeric::ElemTrigProb(0, 0, 0, 40, 7), 0);
    // (30 - 10) x 50 / 100 + 5 = 15.
    EXPECT_EQ(SNpcNumeric::DebuffTrigProb(30, 10, 50, 5), 15);

    i32 slots[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // A divisor of 0 or less leaves the sum of the slots, 120, undivided; 7 gives 17, the fraction
    // dropped.
    EXPECT_EQ(SNpcNumeric::CombatValOf(slots, 0), 120);
    EXPECT_EQ(SNpcNumeric::CombatValOf(slots, -3), 120);
    EXPECT_EQ(SNpcNumeric::CombatValOf(slots, 7), 17);
    // Type 0 is a plain percentage, 50 x 30 / 100, and ignores the level 9. Type 1 multiplies by
    // the level as well, 50 x 2 x 30 / 100, and type -1 weighs nothing.
    EXPECT_EQ(SNpcNumeric::WeightAttrVal(50, 0, 30, 9), 15);
    EXPECT_EQ(SNpcNumeric::WeightAttrVal(50, 1, 30, 2), 30);
    EXPECT_EQ(SNpcNumeric::WeightAttrVal(50, -1, 30, 2), 0);
}

TEST(Formulas, KillExperienceWindowAndZeroDivisors) {
    const i32 lo = -5, hi = 5, base = 20;
    EXPECT_EQ(SNpcNumeric::KillExpCalc(10, 16, 1000, lo, hi, base), 0);
    // A level difference of -5 still lies in the window and pays 15 / 20 of 1000 = 750, while -6
    // pays nothing. One level above hi costs one part in twenty, 950, and a difference of 50
    // leaves 0.
    EXPECT_EQ(SNpcNumeric::KillExpCalc(10, 15, 1000, lo, hi, base), (base + lo) * 1000 / base);
    EXPECT_EQ(SNpcNumeric::KillExpCalc(16, 10, 1000, lo, hi, base), (base - 1) * 1000 / base);
    EXPECT_EQ(SNpcNumeric::KillExpCalc(60, 10, 1000, lo, hi, base), 0);
    // Zero divisors from the settings give 0 instead of a crash.
    EXPECT_EQ(SNpcNumeric::KillExpCalc(10, 10, 1000, lo, hi, 0), 0);
    EXPECT_EQ(SNpcNumeric::CtrlValOf(100, 100, 10, 1, 0, 0, 5, 5), 0);
    EXPECT_EQ(SNpcNumeric::CtrlValOf(100, 100, 0, 1, 0, 1, 5, 5), (1000 * 10 + 1000) * 200 / 1000);
}

}  // namespace
