// The formula object bound to an actor: the element components of the combat value under the NPC settings'
// weighting, and the constellation stamp modifiers applied and taken back.
#include <gtest/gtest.h>

#include <string>

#include "damage_fixture.h"
#include "world/combat/numeric.h"

using namespace orvtest;

class BoundNumeric : public DamageWorld {
protected:
    // Only the three element components weigh: ice/fire/... attack by type 0 at 200 %, resists by type 1
    // (value x level x 10 / 100, so x 1 at level 10), chances by type 0 at 100 %; the sum is halved.
    std::string Settings() const override {
        std::string s = DamageWorld::Settings() + "npc_value_param=2\r\n[NpcValueSettings]\r\n";
        for (int i = 0; i < 15; ++i) {
            const char* type = i == 5 || i == 7 ? "0" : i == 6 ? "1" : "2";
            const char* weight = i == 5 ? "200" : i == 6 ? "10" : "100";
            s += "npc_val" + std::to_string(i) + "_type=" + type + "\r\n";
            s += "npc_val" + std::to_string(i) + "_value=" + weight + "\r\n";
        }
        return s;
    }
};

TEST_F(BoundNumeric, ElementComponentsMakeTheCombatValue) {
    SNpc* n = Spawn(2, 1000, 1000, -1, 10);
    ASSERT_NE(n, nullptr);
    SNpcNumeric num;
    num.Init(n->GetIndex());
    EXPECT_EQ(num.CalcCombatVal(), 0) << "nothing but the element components weighs";
    // Attack values: ice 30, fire 70, dark -5; resist ice 10, ignore-resist fire 5; attack chance thunder 4,
    // resist chance light 6 (kinds 0..4 of each element).
    const struct {
        u32 element, kind;
        i32 value;
    } attrs[] = {{0, 0, 30}, {1, 0, 70}, {3, 0, -5}, {0, 1, 10}, {1, 2, 5}, {2, 3, 4}, {4, 4, 6}};
    for (auto a : attrs) n->SetElemAttr(a.element, a.kind, compound_base_idx, a.value);
    EXPECT_EQ(num.CalcElemAttackVal(), 140) << "the largest attack value, weighted";
    EXPECT_EQ(num.CalcElemResistVal(), 15);
    EXPECT_EQ(num.CalcElemEffectVal(), 10);
    EXPECT_EQ(num.CalcCombatVal(), (140 + 15 + 10) / 2);
    for (u32 e = 0; e < 5; ++e) n->SetElemAttr(e, 0, compound_base_idx, -20);
    EXPECT_EQ(num.CalcElemAttackVal(), 0) << "negative attack values count as 0";

    SNpcNumeric unbound;
    EXPECT_EQ(unbound.CalcCombatVal(), 0);
    i64 out[2] = {1, 1};
    unbound.CalcTotalDefense(out);
    EXPECT_EQ(out[0] + out[1], 0);
}

TEST_F(BoundNumeric, StampModifiersApplyAndTakeBack) {
    SNpc* n = Spawn(2, 1000, 1000);
    ASSERT_NE(n, nullptr);
    auto ends = [n](u32 member) {
        i32 s = 0;
        for (u32 r = 0; r < 2; ++r)
            for (u32 end = 0; end < 2; ++end) s += n->GetRangeAttr(r, end, member);
        return s;
    };
    auto elemAtk = [n](u32 member) {
        i32 s = 0;
        for (u32 e = 0; e < 5; ++e) s += n->GetElemAttr(e, 0, member);
        return s;
    };
    const struct {
        i32 id, value;
        const char* what;
    } cases[] = {{0, 7, "damage v"}, {1, 3, "damage p"}, {7, 9, "physical defence p"}, {14, 11, "all elements v"},
                 {15, 5, "all elements p"}};
    for (auto c : cases) ASSERT_EQ(SNpcNumeric::ModifyStamp(n, c.id, c.value), 1u) << c.what;
    EXPECT_EQ(ends(compound_append_idx), 4 * 7);
    EXPECT_EQ(ends(compound_percent_idx), 4 * 3);
    EXPECT_EQ(n->GetCompoundAttr(SNCA_DEFENSE0, compound_percent_idx), 9);
    EXPECT_EQ(elemAtk(compound_append_idx), 5 * 11);
    EXPECT_EQ(elemAtk(compound_percent_idx), 5 * 5);
    for (auto c : cases) SNpcNumeric::ModifyStamp(n, c.id, -c.value);
    EXPECT_EQ(ends(compound_append_idx) + ends(compound_percent_idx), 0);
    EXPECT_EQ(elemAtk(compound_append_idx) + elemAtk(compound_percent_idx), 0);
    EXPECT_EQ(n->GetCompoundAttr(SNCA_DEFENSE0, compound_percent_idx), 0);
    EXPECT_EQ(SNpcNumeric::ModifyStamp(n, 16, 5), 0u);
    EXPECT_EQ(SNpcNumeric::ModifyStamp(n, 3, 0), 0u);
}
