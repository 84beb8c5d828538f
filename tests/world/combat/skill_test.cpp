// The skill record and the skill module over a small skill table: cool-down, attribute sync, costs,
// enhancement and threat; record creation, the scratch ring, the attacked list, message 16 and the damage
// key change table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/world/combat/skill_fixture.h"
#include "world/combat/dmgkey_override.h"
#include "world/combat/skill.h"
#include "world/combat/skill_mgr.h"
#include "world/npc/npc_motion_cfg.h"

namespace {

using orvtest::SkillRow;

// 1 cool-down 3000 - 200 per level; 2 life cost 50; 3 mana cost 50; 4 no cost; 5 cost type 3;
// 6 enhancement slots (three, slot 2 hidden, rows 1-3); 7 threat 40 scale 50 (rates at 50%).
class SkillRecords : public orvtest::SkillWorld {
protected:
    // A row's place is its skill id, counted from 1, so the order must stay as it is. The tests
    // also rely on there being seven rows: 8 is used as the first id without a template.
    std::vector<SkillRow> Skills() const override {
        return {{{"skill_attr_cooldown", "3000"}, {"skill_attr_cooldown_param", "200"}, {"skill_attr_max_lv", "30"}},
                {{"skill_attr_cost_type", "0"}, {"skill_attr_cost_val", "50"}, {"skill_attr_strength", "7"}},
                {{"skill_attr_cost_type", "1"}, {"skill_attr_cost_val", "50"}},
                {{"skill_attr_cost_type", "-1"}},
                {{"skill_attr_cost_type", "3"}, {"skill_attr_cost_val", "5"}},
                {{"skill_attr_enhance_max_num", "3"}, {"skill_attr_enhance_0_id", "1"}, {"skill_attr_enhance_1_id", "2"},
                 {"skill_attr_enhance_2_id", "3"}, {"skill_attr_enhance_2_hide", "1"},
                 {"skill_attr_enhance_1_precond", "-1"}, {"skill_attr_enhance_0_precond", "-1"},
                 {"skill_attr_enhance_2_precond", "-1"}, {"skill_attr_enhance_0_relyrolelevel", "-1"},
                 {"skill_attr_enhance_1_relyrolelevel", "-1"}, {"skill_attr_enhance_2_relyrolelevel", "-1"}},
                {{"skill_attr_threat", "40"}, {"skill_attr_theat_scale", "50"}}};
    }
    std::vector<SkillRow> Rates() const override {
        std::vector<SkillRow> r = orvtest::SkillWorld::Rates();
        for (auto& row : r) row["skill_lv_threat"] = "50";
        return r;
    }
    // Skill 6 names these rows in its slots 0, 1 and 2. The first shows up as a cast speed of 30,
    // the second as a parameter of 77; the third sets nothing, so slot 2 is followed through the
    // state bits.
    std::vector<SkillRow> Enhances() const override {
        return {{{"skill_attr_enhance_cfg_rpenhance_0_type", "5"}, {"skill_attr_enhance_cfg_rpenhance_0_param0", "30"}},
                {{"skill_attr_enhance_cfg_rpenhance_0_type", "9"}, {"skill_attr_enhance_cfg_rpenhance_0_param0", "77"}},
                {}};
    }

    SSkill Skill(u32 id) {
        SSkill s;
        s.Init(id, skill_status_usable);
        return s;
    }
};

TEST_F(SkillRecords, CoolDownByLevelAndItsClock) {
    SSkill s = Skill(1);
    // A level past the first takes off 200: level 4 gives 3000 - 3 x 200 = 2400. Level 20 would
    // give -800 and is held at 0, and level 0 counts like level 1, not as 3200.
    const std::pair<i32, i32> at[] = {{4, 2400}, {20, 0}, {0, 3000}, {1, 3000}};
    for (const auto& a : at) {
        s.SetBaseLevel(a.first);
        EXPECT_EQ(s.GetCoolDown(), a.second) << a.first;
    }
    s.SetBaseLevel(4);
    EXPECT_FALSE(s.IsCooling());
    EXPECT_EQ(s.GetLeftCDTime(), 0u);
    s.CoolDown(s.GetCoolDown());
    EXPECT_TRUE(s.IsCooling());
    // Real time passes between starting the cool-down and reading it, so the remainder is checked
    // against a window below 2400, not an exact number.
    EXPECT_LE(s.GetLeftCDTime(), 2400u);
    EXPECT_GT(s.GetLeftCDTime(), 1400u);
    s.ClearCoolDown();
    EXPECT_FALSE(s.IsCooling());
    s.CoolDown(0);
    EXPECT_FALSE(s.IsCooling());
    // The change counts before the level's reduction.
    s.ChgCoolDown(-500);
    EXPECT_EQ(s.GetCoolDown(), 1900);
}

TEST_F(SkillRecords, AttributeSyncCarriesOnlyDirtyAttributes) {
    SSkill s = Skill(1);
    // The buffer holds the longest message exactly: a head of 3 bytes and 5 bytes for each of 48
    // attributes, 3 + 48 x 5 = 243. The head is 'X' and the 16-bit skill id; an entry is an index
    // byte and a 32-bit value.
    u8 msg[243];
    EXPECT_EQ(s.PackSyncAttr(msg), 0u);
    s.ModExtraAtkAngle(90);
    u32 len = s.PackSyncAttr(msg);
    ASSERT_EQ(len, 8u);
    EXPECT_EQ(msg[0], 'X');
    u16 id;
    i32 v;
    std::memcpy(&id, msg + 1, 2);
    std::memcpy(&v, msg + 4, 4);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(msg[3], 45);
    EXPECT_EQ(v, 16384);
    EXPECT_EQ(s.PackSyncAttr(msg), 0u);
    s.ModExtraAtkAngle(-1);
    // Changes add up on the stored value. 90 degrees went in as 16384, a quarter of 65536; one
    // degree is 182.04 of those units and counts as 182.
    EXPECT_EQ(s.GetSyncAttr(skill_sync_atk_angle), 16384 - 182);
    s.ModProfecency(5);
    s.SetSyncAttr(skill_sync_costp, 0);  // unchanged: not dirty
    s.SetSyncAttr(48, 1);                // no such attribute
    len = s.PackSyncAttr(msg);
    ASSERT_EQ(len, 3u + 5u * 2u);
    EXPECT_EQ(msg[3], 45);
    EXPECT_EQ(msg[8], 46);
    // Damage changes are written without being sent.
    s.ChgExtraDamageV(0, 10);
    s.ChgExtraDamageV(2, 10);
    EXPECT_EQ(s.GetSyncAttr(7), 10);
    EXPECT_EQ(s.GetSyncAttr(11), 0);
    EXPECT_EQ(s.PackSyncAttr(msg), 0u);
    // Every attribute dirty: the longest message.
    for (u32 i = 0; i < SKILL_SYNC_COUNT; ++i) s.SetSyncAttr(i, 1000 + static_cast<i32>(i));
    // The values from 1000 up differ from what the attributes held before. An equal value would
    // not be marked dirty, and the message would come out shorter.
    EXPECT_EQ(s.PackSyncAttr(msg), 243u);
}

TEST_F(SkillRecords, CostsOfEachKind) {
    SNpc* c = Make(3);  // a pet kind: pays like a player
    ASSERT_NE(c, nullptr);
    // Pets of no player are not gamers: they always pay nothing.
    ASSERT_EQ(c->IsGamerType(), 0u);
    SSkill life = Skill(2), mana = Skill(3), none = Skill(4), odd = Skill(5);
    c->SetLife(50);
    // With 0 as second argument Cost pays, with 1 it just checks. This is a payment, yet the life
    // stays at 50.
    EXPECT_EQ(life.Cost(c->GetIndex(), 0), 1u);
    EXPECT_EQ(c->GetLife(), 50);

    SNpc* p = Make(0, 5);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->IsGamerType(), 1u);
    p->SetLife(50);
    p->SetMana(50);
    EXPECT_EQ(life.Cost(p->GetIndex(), 1), 0u);  // the last life is never spent
    EXPECT_EQ(life.Cost(p->GetIndex(), 0), 0u);
    EXPECT_EQ(p->GetLife(), 50);
    p->SetLife(51);
    // The cost of 50 must leave at least 1 life, so 50 is refused and 51 is enough. Mana may go
    // down to 0, as the payment from exactly 50 shows.
    EXPECT_EQ(life.Cost(p->GetIndex(), 0), 1u);
    EXPECT_EQ(p->GetLife(), 1);
    EXPECT_EQ(mana.Cost(p->GetIndex(), 1), 1u);
    EXPECT_EQ(p->GetMana(), 50);
    EXPECT_EQ(mana.Cost(p->GetIndex(), 0), 1u);
    EXPECT_EQ(p->GetMana(), 0);
    EXPECT_EQ(mana.Cost(p->GetIndex(), 0), 0u);
    EXPECT_EQ(none.Cost(p->GetIndex(), 0), 1u);
    EXPECT_EQ(odd.Cost(p->GetIndex(), 1), 0u);
    EXPECT_EQ(odd.Cost(-1, 1), 0u);

    // Strength: a check changes nothing, a payment takes it once, a refused payment keeps it.
    p->SetSvrComFlag(1, 1);
    p->SetCompoundAttr(SNCA_STRENGTH, compound_base_idx, 100);
    p->SetStrength(20);
    // Life is read up to its limit.
    p->SetLifeUpLimit(compound_base_idx, 300);
    p->SetLife(200);
    ASSERT_EQ(p->GetStrength(), 20);
    EXPECT_EQ(life.Cost(p->GetIndex(), 1), 1u);
    EXPECT_EQ(p->GetStrength(), 20);
    EXPECT_EQ(p->GetLife(), 200);
    EXPECT_EQ(life.Cost(p->GetIndex(), 0), 1u);
    EXPECT_EQ(p->GetStrength(), 13);
    p->SetLife(10);
    // Life of 10 cannot cover 50, although 13 strength would cover 7. Both have to be tested
    // before either is taken, or the strength would be lost on a refused payment.
    EXPECT_EQ(life.Cost(p->GetIndex(), 0), 0u);
    EXPECT_EQ(p->GetStrength(), 13);

    // The cost changes: a value change and a percent change.
    mana.ChgCostValExtra(10);
    mana.ChgCostPExtra(50);
    // The value change comes before the percent: (50 + 10) x 150% = 90, where the other order
    // would give 85. Without a valid actor the percent is left out, so the answer is 60.
    EXPECT_EQ(mana.GetTotalCostByNpcIdx(p->GetIndex()), 90);
    EXPECT_EQ(mana.GetTotalCostByNpcIdx(-1), 60);
    mana.ChgCostValExtra(-1000);
    EXPECT_EQ(mana.GetCostValExtra(), 0);
}

TEST_F(SkillRecords, EnhancementsSlotsEffectsAndSavedBits) {
    SNpc* p = Make(0, 5);
    ASSERT_NE(p, nullptr);
    SSkill s = Skill(6);
    EXPECT_EQ(s.GetMaxEnhanceCount(), 3);
    EXPECT_EQ(s.Enhance(p->GetIndex(), 3, 1), 0u);
    EXPECT_EQ(s.Enhance(p->GetIndex(), 0, 1), 1u);
    EXPECT_EQ(s.CalcTotalCastSpeed(), 30);
    EXPECT_EQ(s.Enhance(p->GetIndex(), 0, 1), 0u);
    EXPECT_EQ(s.Enhance(p->GetIndex(), 2, 1), 1u);
    EXPECT_EQ(s.GetEnhanceState(), 0b101u);
    // Bits follow slots, so slots 0 and 2 give 0b101. Slot 2 is hidden, and its bit is left out of
    // the state to be saved.
    EXPECT_EQ(s.CalcSavableEnhanceState(), 0b001u);
    // The mask is the wanted state, not a set of bits to add: going from 0b101 to 0b110 takes slot
    // 0 out, puts slot 1 in and keeps slot 2. The effects follow, so the speed of 30 goes and 77
    // appears.
    s.ChgEnhance(p->GetIndex(), 0b110);
    EXPECT_EQ(s.GetEnhanceState(), 0b110u);
    EXPECT_EQ(s.CalcTotalCastSpeed(), 0);
    EXPECT_EQ(s.GetEnhanceParam(), 77);
    EXPECT_EQ(s.GetEnhancedCount(), 2);
    EXPECT_EQ(s.Dehance(p->GetIndex(), 1), 1u);
    EXPECT_EQ(s.GetEnhanceParam(), -1);
    EXPECT_EQ(s.Dehance(p->GetIndex(), 1), 0u);
    EXPECT_EQ(s.GetEnhanceCost(0), 1);  // a cost below 1 counts 1
}

TEST_F(SkillRecords, ThreatLevelsAndPrices) {
    SSkill s = Skill(7);
    // 40 at a 50% rate, plus the record's own 40.
    EXPECT_EQ(s.GetThreat(), 60);
    // The input is scaled by the template's 50 percent and the skill's own threat is added: 200 x
    // 50 / 100 + 60 = 160.
    EXPECT_EQ(s.CalcThreat(200), 160);
    s.ModTheat(-10);
    EXPECT_EQ(s.GetThreat(), 50);

    SSkill one = Skill(1);
    // The record starts at level 1, so 29 more reach the cap of 30. The two changes after it are
    // refused whole, not cut to fit, so the learned level still shows the accepted 29.
    one.ModLevel(29);
    EXPECT_EQ(one.GetLevel(), 30);
    one.ModLevel(1);  // past the cap
    EXPECT_EQ(one.GetLevel(), 30);
    one.ModLevel(-31);  // below 0
    EXPECT_EQ(one.GetLearnedLevel(), 29);
    SSkill ghost = Skill(99);
    EXPECT_EQ(ghost.GetCoolDown(), 0);
    EXPECT_EQ(ghost.GetLvUpReq(3), 0);
    EXPECT_EQ(ghost.GetStyle(), -1);
    EXPECT_EQ(ghost.GetTriggerMask(), 0xFFFFFFFFu);
}

TEST_F(SkillRecords, CreateSkillAndTheScratchRing) {
    const std::pair<u32, u32> refused[] = {{1, 3}, {0, 2}, {8, 2}};
    for (const auto& r : refused)
        EXPECT_EQ(SSkillMgr::CreateSkill(r.first, static_cast<SSkillStatus>(r.second)), nullptr) << r.first;
    SSkill* last = SSkillMgr::CreateSkill(7, skill_status_active);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetSkillId(), 7u);
    EXPECT_EQ(last->GetStatus(), 1u);
    SSkillMgr::DestorySkill(last);

    SSkillMgr mgr;
    SSkill* first = mgr.GetDescSkill(1);
    ASSERT_NE(first, nullptr);
    // The scratch records form a ring of 32. The first call and these 31 use up all of them, so
    // the next call hands out the first record again and the old pointer now shows skill 3. Such a
    // pointer must not be kept across many calls.
    for (i32 i = 1; i < 32; ++i) EXPECT_NE(mgr.GetDescSkill(2), first);
    EXPECT_EQ(mgr.GetDescSkill(3), first);
    EXPECT_EQ(first->GetSkillId(), 3u);
    EXPECT_EQ(first->GetStatus(), 2u);
    EXPECT_EQ(mgr.GetDescSkill(0), nullptr);
    EXPECT_EQ(mgr.GetDescSkill(8), nullptr);
    EXPECT_EQ(SSkillMgr::GetSkillInitStatus(1), 1);
    EXPECT_EQ(SSkillMgr::IsCate(1, 0), 1u);
    EXPECT_EQ(SSkillMgr::IsCate(1, 4), 0u);
}

// What message 16 handed on.
struct CastSeen {
    i32 calls = 0, player = -2, p1 = 0, p2 = 0, p3 = 0, dir = 0;
    u32 skill = 0, follow = 0;
    i32 pos[3] = {};
};
CastSeen g_cast;

std::string Msg16(u8 sub, u16 skill, i32 p1, i32 p2, i32 p3) {
    // The 33 bytes are the type, the sub-type, the skill id at 2, three words at 4, 8 and 12, the
    // position at 16, the direction at 28 and the follow byte at 32. The offsets must match what
    // ProcessClientMsg reads.
    std::string m(33, '\0');
    m[0] = 16;
    m[1] = static_cast<char>(sub);
    std::memcpy(&m[2], &skill, 2);
    std::memcpy(&m[4], &p1, 4);
    std::memcpy(&m[8], &p2, 4);
    std::memcpy(&m[12], &p3, 4);
    const i32 pos[3] = {11, 12, 13}, dir = 900;
    std::memcpy(&m[16], pos, 12);
    std::memcpy(&m[28], &dir, 4);
    m[32] = 1;
    return m;
}

TEST_F(SkillRecords, SkillMessageReachesTheCastWithTheTargetsSlot) {
    SSkillPlayerOps ops;
    ops.forceCast = [](i32 player, u32 skill, i32 p1, i32 p2, i32 p3, const i32 pos[3], u32 follow, i32 dir) {
        ++g_cast.calls;
        g_cast.player = player, g_cast.skill = skill, g_cast.p1 = p1, g_cast.p2 = p2, g_cast.p3 = p3;
        g_cast.follow = follow, g_cast.dir = dir;
        std::memcpy(g_cast.pos, pos, 12);
    };
    ops.flags = [](i32 player) -> u32 { return player == 9 ? 1u : 0u; };
    SSetSkillPlayerOps(ops);
    g_cast = CastSeen();
    SNpc* target = Make();
    ASSERT_NE(target, nullptr);
    SSkillMgr mgr;
    auto send = [&](i32 player, const std::string& m) {
        mgr.ProcessClientMsg(player, reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size()));
    };

    // A p1 of -1 says that p2 names a target by its actor id. The handler turns the id into the
    // actor's slot; for an unknown id it still casts, with p2 as -1.
    send(4, Msg16(1, 3, -1, static_cast<i32>(target->GetID()), 5));
    ASSERT_EQ(g_cast.calls, 1);
    EXPECT_EQ(g_cast.player, 4);
    EXPECT_EQ(g_cast.skill, 3u);
    EXPECT_EQ(g_cast.p2, target->GetIndex());
    EXPECT_EQ(g_cast.p3, 5);
    EXPECT_EQ(g_cast.pos[2], 13);
    EXPECT_EQ(g_cast.follow, 1u);
    EXPECT_EQ(g_cast.dir, 900);
    send(4, Msg16(1, 3, -1, 123456789, 5));
    ASSERT_EQ(g_cast.calls, 2);
    EXPECT_EQ(g_cast.p2, -1);
    // A point cast keeps p2; a held player, sub-type 6 and a short message do nothing.
    send(4, Msg16(1, 3, 100, 200, 300));
    EXPECT_EQ(g_cast.p2, 200);
    send(9, Msg16(1, 3, 100, 200, 300));
    send(4, Msg16(6, 3, 100, 200, 300));
    send(4, Msg16(1, 3, 100, 200, 300).substr(0, 32));
    EXPECT_EQ(g_cast.calls, 3);
    // Re-aiming at a point: the avatar gets the message's position with the words at 4, 8 and 12.
    ops.avatar = [](i32) { return SNpcStore::GetNpc(g_cast.calls); };
    ops.updatePosCastDir = [](SNpc* avatar, const SLogicVector& pos, i32 dir, i32 pitch, i32 pursuit) {
        g_cast.player = avatar->GetIndex(), g_cast.p1 = dir, g_cast.p2 = pitch, g_cast.p3 = pursuit;
        g_cast.pos[0] = pos.x, g_cast.pos[1] = pos.y, g_cast.pos[2] = pos.z;
    };
    SSetSkillPlayerOps(ops);
    g_cast = CastSeen();
    // The avatar hook takes its slot from calls, so this must come after the reset, which would
    // set it back to 0.
    g_cast.calls = target->GetIndex();
    send(4, Msg16(4, 3, 16000, 20, -1));
    EXPECT_EQ(g_cast.player, target->GetIndex());
    // The direction comes from the word at 4, not from the message's own direction field, which
    // holds 900.
    EXPECT_EQ(g_cast.p1, 16000);
    EXPECT_EQ(g_cast.p2, 20);
    EXPECT_EQ(g_cast.p3, -1);
    EXPECT_EQ(g_cast.pos[0], 11);
    EXPECT_EQ(g_cast.pos[1], 12);
    EXPECT_EQ(g_cast.pos[2], 13);
    // The hooks outlive this test, so empty ones are put back to keep later tests from calling
    // into these lambdas.
    SSetSkillPlayerOps(SSkillPlayerOps());
}

TEST(SkillMgr, AttackedListKeepsTheFirstRecordOfAnActor) {
    SSkillMgr mgr;
    // Without a core the module's Init stops at the script state.
    EXPECT_EQ(mgr.Init(), 0u);
    ASSERT_EQ(mgr.InitAttacked(64), 1u);
    mgr.BeginCalcAttacked();
    mgr.AddAttacked(5, 1);
    mgr.AddAttacked(9, 2);
    mgr.AddAttacked(5, 3);
    mgr.AddAttacked(64, 4);
    mgr.AddAttacked(-1, 5);
    ASSERT_EQ(mgr.GetAttacked().size(), 2u);
    EXPECT_EQ(mgr.GetAttacked()[0], std::make_pair(5, 1));
    EXPECT_EQ(mgr.GetAttacked()[1], std::make_pair(9, 2));
    mgr.EndCalcAttacked();
    EXPECT_TRUE(mgr.GetAttacked().empty());
    // Ending the round clears the marks as well as the list, or slot 5 would still count as
    // recorded and this call would be ignored.
    mgr.AddAttacked(5, 6);
    ASSERT_EQ(mgr.GetAttacked().size(), 1u);
    EXPECT_EQ(mgr.GetAttacked()[0].second, 6);
}

TEST(DmgKeyOverride, ReadersSeeChangesOfTheirTableVersionOnly) {
    SMotionSkillDmgKeyFrame k{};
    k.SetI32(0, 10);
    k.SetI32(4, 20);
    k.SetI32(58, 300);
    // The copy has the same bytes, so a change seen in one and not in the other shows that changes
    // are tied to the record itself and not to its content.
    SMotionSkillDmgKeyFrame other = k;
    int owner = 0, owner2 = 0;
    EXPECT_EQ(k.FirstTime(), 10);
    ASSERT_EQ(SSetDmgKeyOverride(&owner, &k, 0, 7), 1u);
    ASSERT_EQ(SSetDmgKeyOverride(&owner, &k, 550, 65), 1u);
    ASSERT_EQ(SSetDmgKeyOverride(&owner2, &other, 58, 5), 1u);
    EXPECT_EQ(SSetDmgKeyOverride(&owner, &k, 54, 5), 0u);  // the hurt mode is not changeable
    EXPECT_EQ(k.FirstTime(), 7);
    EXPECT_EQ(k.SecondTime(), 20);
    EXPECT_EQ(k.PauseMs(), 65);
    EXPECT_EQ(k.HurtValue(0), 300);
    EXPECT_EQ(other.FirstTime(), 10);
    EXPECT_EQ(other.HurtValue(0), 5);
    // Dropping removes one owner's changes: k reads its own bytes again, which were not
    // overwritten, while other keeps the 5 set by owner2.
    SDropDmgKeyOverrides(&owner);
    EXPECT_EQ(k.FirstTime(), 10);
    EXPECT_EQ(k.PauseMs(), 0);
    EXPECT_EQ(other.HurtValue(0), 5);
    SDropDmgKeyOverrides(&owner2);
    EXPECT_EQ(other.HurtValue(0), 300);
    EXPECT_EQ(g_DmgKeyOverrides.load(), 0u);
}

}  // namespace
