/*
 * Runs skills against spawned NPCs and checks whom they hit, when a cast is refused and what a hit
 * leaves behind. The fixtures supply skill rows, and a skill's place in that list, counted from 1,
 * is the id the tests ask for. Searches are read from the records Calc puts into a damage helper,
 * while kills and threat go through Cast and show up in sent messages and NPC state. The fan,
 * rectangle and aim checks call the geometry directly. Angles are in steps of 65536 to a full
 * turn.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "damage_fixture.h"
#include "tests/world/npc/motion_fixture.h"
#include "world/npc/npc_utility.h"

using namespace orvtest;

namespace {

SkillRow Row(std::initializer_list<std::pair<const std::string, std::string>> cells) {
    SkillRow r{{"skill_attr_castacion", "-1"}, {"skill_attr_damage_avalable", "1"},
               {"skill_attr_npcdamage_percent", "100"}, {"skill_attr_target", "30"}};
    // Given cells overwrite the defaults above, so a row names just what differs from a usable
    // skill without an action of its own.
    for (const auto& [k, v] : cells) r[k] = v;
    return r;
}

}  // namespace

class SkillCast : public DamageWorld {
protected:
    // 1-3 area skills with caps 0, -1 and 3; 4 a ring of inner radius 300; 5 a target skill of reach 200;
    // 6 a self skill.
    std::vector<SkillRow> Skills() const override {
        auto area = [](const char* most) {
            return Row({{"skill_attr_style", "2"}, {"skill_attr_attack_radius", "1000"}, {"skill_attr_mostattack", most}});
        };
        // Skill 2 alone in this list carries threat values; the threat test needs them for
        // CalcThreat to give more than 0.
        SkillRow threatening = area("-1");
        threatening["skill_attr_threat"] = "10";
        threatening["skill_attr_theat_scale"] = "50";
        // The order here fixes the ids, so a new skill belongs at the end. Skill 4 opens over
        // 65536 steps, a full turn, which leaves its hole of 300 and its reach of 1000 to decide.
        return {area("0"),
                threatening,
                area("3"),
                Row({{"skill_attr_style", "2"},
                     {"skill_attr_attack_radius", "1000"},
                     {"skill_attr_mostattack", "-1"},
                     {"skill_attr_filter_type", "3"},
                     {"skill_attr_filter_param1", "65536"},
                     {"skill_attr_filter_param2", "300"}}),
                Row({{"skill_attr_style", "0"}, {"skill_attr_attack_radius", "200"}, {"skill_attr_filter_type", "1"}}),
                Row({{"skill_attr_style", "1"}, {"skill_attr_target", "2"}})};
    }
    std::vector<NpcRow> Templates() const override {
        auto t = DamageWorld::Templates();
        for (auto& row : t) row["npcta_res"] = "1";
        return t;
    }

    SSkill Skill(u32 id) {
        SSkill s;
        s.Init(id, skill_status_usable);
        return s;
    }
    // The records one hit of skill id by caster leaves in a fresh buffer.
    i32 Records(u32 id, SNpc* caster, i32 p1, i32 p2, i32 p3, std::vector<u32>* victims = nullptr) {
        SSkill s = Skill(id);
        SDamageHelper d;
        // The group is opened before Calc, and the count and records read below are those of this
        // group.
        d.BeginDamageGroup(-1);
        s.Calc(&d, caster->GetIndex(), p1, p2, p3, 0, -1, -1, 0);
        // The null test comes first in the condition, so a caller that wants just the count can
        // leave victims out.
        for (i32 i = 0; victims && i < d.GetCurRecordNum(); ++i) victims->push_back(d.GetCurRecord(i)->victimId);
        return d.GetCurRecordNum();
    }
};

TEST_F(SkillCast, AreaCapsStopTheSearch) {
    SNpc* me = Spawn(1, 1000, 1000, players[0]);
    ASSERT_NE(me, nullptr);
    // All five stand 100 to 300 away, well inside the radius of 1000, so the cap alone sets the
    // count: 0 hits nobody, -1 sets no limit and 3 stops after three.
    for (i32 i = 0; i < 5; ++i) ASSERT_NE(Spawn(2, 1100 + 50 * i, 1000), nullptr);
    const struct {
        u32 skill;
        i32 want;
    } cases[] = {{1, 0}, {2, 5}, {3, 3}};
    for (auto c : cases) EXPECT_EQ(Records(c.skill, me, -2, 0, 0), c.want) << "skill " << c.skill;
}

TEST_F(SkillCast, RingRefusesItsHole) {
    SNpc* me = Spawn(1, 1000, 1000, players[0]);
    // At distance 200 this one is inside the hole of 300; the other, at 500, lies between the hole
    // and the reach.
    SNpc* near = Spawn(2, 1200, 1000);
    SNpc* far = Spawn(2, 1500, 1000);
    ASSERT_TRUE(me && near && far);
    std::vector<u32> hit;
    EXPECT_EQ(Records(4, me, -2, 0, 0, &hit), 1);
    EXPECT_EQ(hit, std::vector<u32>{far->GetID()});
}

TEST_F(SkillCast, FanTakesACandidateByItsAngularHalfSize) {
    const SLogicVector origin(1000, 1000, 0);
    SLogicVector apex = origin;
    // Angles are measured from a point 64 behind the origin, so the candidate is laid out from
    // there, although InSpread is handed the origin itself.
    apex.ExtendByAngle(32768, 64);
    SLogicVector p = apex;
    p.ExtendByAngle(10000, 1000);
    // sin(1808 steps) x 1000 is about 172.5: a radius of 170 is too small, 180 enough.
    const struct {
        i32 radius;
        i32 inside;
    } cases[] = {{170, 0}, {180, 1}};
    for (auto c : cases) {
        SDirSkillFilterParam fan;
        // The width of 16384 gives 8192 to each side, and the candidate at 10000 is 1808 steps
        // outside. At distance 1000 a radius of 170 covers about 1782 steps and 180 about 1888, so
        // just the larger one reaches the edge.
        fan.param1 = 16384;
        EXPECT_EQ(SSkillTargetFilter::InSpread(origin, p, c.radius, &fan), c.inside) << c.radius;
        EXPECT_EQ(fan.result < 16384, c.inside == 1);
    }
}

TEST_F(SkillCast, RectangleSideDistanceAgainstRadiusAndHalfWidth) {
    const SLogicVector origin(0, 0, 0);
    SDirSkillFilterParam rect;
    // The width of 200 gives 100 to each side. With the candidate's radius of 50 the limit is 150,
    // and it is exclusive: 149 is in, 150 is out.
    rect.param1 = 200;
    // The first side distances of 149 and 150 along a line 1000 ahead.
    i32 seen149 = 0, seen150 = 0;
    // The side distance is a computed integer that need not equal y, so the loop looks for the
    // first y that yields each of the two values.
    for (i32 y = 100; y < 200; ++y) {
        const i32 in = SSkillTargetFilter::InRect(origin, SLogicVector(1000, y, 0), 50, &rect);
        if (rect.result == 149 && !seen149) {
            seen149 = 1;
            EXPECT_EQ(in, 1);
        }
        if (rect.result == 150 && !seen150) {
            seen150 = 1;
            EXPECT_EQ(in, 0);
        }
    }
    // Without this check the test would pass even if neither distance had come up.
    EXPECT_TRUE(seen149 && seen150);
    EXPECT_EQ(SSkillTargetFilter::InRect(origin, SLogicVector(-300, 0, 0), 50, &rect), 0) << "behind the origin";
    // A candidate refused for being behind leaves the largest i32 as its distance.
    EXPECT_EQ(rect.result, 2147483647);
    EXPECT_EQ(SSkillTargetFilter::InRect(origin, SLogicVector(-30, 0, 0), 50, &rect), 1) << "closer than its radius";
}

TEST(SkillAim, FetchExtraDirKeepsPitchWithinAQuarterTurn) {
    const struct {
        i32 pitch, want;
    } cases[] = {{20000, 16384}, {40000, 49152}, {60000, 60000}, {100, 100}};
    for (auto c : cases) {
        i32 dir = 0, pitch = 0;
        // The third parameter packs the direction in its high 16 bits and the pitch in the low 16.
        // Pitches up to 16384 or from 49152 on are kept; others go to the nearer of these limits,
        // so 20000 becomes 16384 and 40000 becomes 49152.
        SSkill::FetchExtraDir(SLogicVector(), -1, 5, static_cast<i32>(1234u << 16 | static_cast<u32>(c.pitch)), dir,
                              pitch);
        EXPECT_EQ(dir, 1234);
        EXPECT_EQ(pitch, c.want) << c.pitch;
    }
    i32 p1 = -1, p2 = 0, p3 = static_cast<i32>(0x12345678);
    SSkill::ZeroExtraPitch(p1, p2, p3);
    EXPECT_EQ(p3, 0x12340000);
}

TEST_F(SkillCast, CheckCodesDeadCasterAndRangeBoundary) {
    SNpc* me = Spawn(1, 1000, 1000, players[0]);
    ASSERT_NE(me, nullptr);
    const i32 R = me->GetR(), r = 200;
    ASSERT_EQ(R, 40);
    // Exactly caster radius plus reach, 40 + 200 = 240, which still passes. The next one is moved
    // 64 sideways, about 248 away, and is too far.
    SNpc* at = Spawn(2, 1000 + R + r, 1000);
    SNpc* beyond = Spawn(2, 1000 + R + r, 1064);
    ASSERT_TRUE(at && beyond);
    SSkill target = Skill(5), self = Skill(6);
    SSkillCondFailedInfo info;
    EXPECT_EQ(target.CanCastSkill(me->GetIndex(), -1, at->GetIndex(), 0, 7, &info), 0);
    EXPECT_EQ(target.CanCastSkill(me->GetIndex(), -1, beyond->GetIndex(), 0, 7, &info), skill_string_faraway);
    // A refusal for distance also fills the info: bit 0 of the flags is set and pos holds the
    // target's position.
    EXPECT_EQ(info.flags & 1, 1u);
    EXPECT_EQ(info.pos, beyond->GetPos());
    EXPECT_EQ(target.CanCastSkill(me->GetIndex(), 5, 5, 5, 7, nullptr), skill_string_targetneeded);
    EXPECT_EQ(target.CanCastSkill(me->GetIndex(), -1, me->GetIndex(), 0, 7, nullptr), skill_string_wrongtarget);
    // Death is set after the range checks, since it would refuse the target skill whatever the
    // distance.
    me->SetDead(1);
    EXPECT_EQ(self.CanCastSkill(me->GetIndex(), 0, 0, 0, 7, nullptr), 0) << "self skills pass while dead";
    EXPECT_EQ(target.CanCastSkill(me->GetIndex(), -1, at->GetIndex(), 0, 7, nullptr), skill_string_commonfailed);
    SSkill idle;
    // The caster is still dead here, yet the answer is the one for an unusable skill, so the
    // status is checked ahead of the caster's death.
    idle.Init(5, skill_status_active);
    EXPECT_EQ(idle.CanCastSkill(me->GetIndex(), -1, at->GetIndex(), 0, 7, nullptr), skill_string_unuseable);
}

TEST_F(SkillCast, KillsOfOneHitGiveMultiOrFinalKillHonours) {
    const struct {
        i32 boars;
        u16 honor;
    } cases[] = {{6, skill_dmg_honor_multikill | skill_dmg_honer_speedkill},
                 {5, skill_dmg_honor_finalkill | skill_dmg_honer_speedkill}};
    i32 y = 1000;
    for (auto c : cases) {
        // Messages of the previous case are dropped, as exactly one of each kind is expected per
        // cast.
        g_sent.clear();
        SNpc* me = Spawn(1, 1000, y, players[0]);
        ASSERT_NE(me, nullptr);
        // Equal ends leave the attack no spread, and with the boars at 1 life every hit kills.
        for (u32 end = 0; end < 2; ++end) me->SetRangeAttr(damage_dot_physics, end, compound_base_idx, 300);
        std::vector<SNpc*> boars;
        for (i32 i = 0; i < c.boars; ++i) {
            SNpc* b = Spawn(2, 1100 + 20 * i, y);
            ASSERT_NE(b, nullptr);
            b->SetLife(1);
            boars.push_back(b);
        }
        SSkill s = Skill(2);
        ASSERT_EQ(s.Cast(me->GetIndex(), -2, 0, 0, -1, -1, 0, -1), 1u);
        for (SNpc* b : boars) EXPECT_TRUE(b->IsDead());
        auto honor = Sent(players[0], 3);
        ASSERT_EQ(honor.size(), 1u) << c.boars;
        EXPECT_EQ(Rd<u16>(honor[0], 13), c.honor) << c.boars;
        auto sum = Sent(players[0], 0);
        ASSERT_EQ(sum.size(), 1u);
        EXPECT_EQ(sum[0][15], c.boars);
        // The next group stands 2000 further on, beyond the skill's radius of 1000.
        y += 2000;
    }
}

TEST_F(SkillCast, AppliedDamageRaisesTheVictimsThreat) {
    SNpc* me = Spawn(1, 1000, 1000, players[0]);
    SNpc* boar = Spawn(2, 1100, 1000);
    ASSERT_TRUE(me && boar);
    // Both ends are equal so that the second cast takes as much life as the first; the doubled
    // threat at the end relies on it.
    for (u32 end = 0; end < 2; ++end) me->SetRangeAttr(damage_dot_physics, end, compound_base_idx, 300);
    SSkill s = Skill(2);
    ASSERT_EQ(s.Cast(me->GetIndex(), -2, 0, 0, -1, -1, 0, -1), 1u);
    const i32 lost = 100000 - boar->GetLife();
    ASSERT_GT(lost, 0);
    // If the threat were 0, the comparisons below would hold without any threat being recorded.
    ASSERT_GT(s.CalcThreat(lost), 0);
    EXPECT_EQ(boar->GetAICtrl()->GetThreat()->GetNpcThreat(boar->GetIndex(), me->GetIndex()), s.CalcThreat(lost));
    ASSERT_EQ(s.Cast(me->GetIndex(), -2, 0, 0, -1, -1, 0, -1), 1u);
    EXPECT_EQ(boar->GetAICtrl()->GetThreat()->GetNpcThreat(boar->GetIndex(), me->GetIndex()), 2 * s.CalcThreat(lost));
}

namespace {

// The caster's attack: one hit whose key is a ring fan with a hole of 300 (s0), a reach of 1000 (s1), a height
// of 500 (s2) and a quarter turn (s3).
const char* kRingFigure =
    "group normal\n"
    "pair a66 frames 12 done 9 free 10\n"
    "dmg 4 7\n"
    "set 50 i32 1\n"
    "set 87 u8 100\n"
    "set 526 i32 4\n"
    "set 530 i32 300\n"
    "set 534 i32 1000\n"
    "set 538 i32 500\n"
    "set 542 i32 16384\n";

}  // namespace

// Skill 7 hits through that key.
class SkillRingKey : public SkillCast {
protected:
    std::vector<SkillRow> Skills() const override {
        // The inherited rows stay in front, which keeps ids 1 to 6 and makes the added row number
        // 7. That row gives no radius or filter of its own; they come from the key.
        auto s = SkillCast::Skills();
        s.push_back(Row({{"skill_attr_style", "2"},
                         {"skill_attr_castacion", "0"},
                         {"skill_attr_mostattack", "-1"},
                         {"skill_attr_notify_trigger_flag", "-1"}}));
        return s;
    }
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        motions.Reg(m);
        SkillCast::RegExtraCfgs(m);
    }
    void SetUp() override {
        SkillCast::SetUp();
        SNpcAtkToolInit();
    }
    // Built with the fixture, before SetUp runs, so it is ready when RegExtraCfgs registers it.
    OneFigureMotions motions{"caster", kRingFigure};
};

// A ring-fan key is searched as a fan: what stands in its hole is hit, what stands behind is not.
TEST_F(SkillRingKey, ARingFanKeyIsSearchedAsAFanWithoutItsHole) {
    SNpc* me = Spawn(1, 1000, 1000, players[0]);
    SNpc* inHole = Spawn(2, 1200, 1000);
    SNpc* ahead = Spawn(2, 1700, 1000);
    SNpc* behind = Spawn(2, 500, 1000);
    ASSERT_TRUE(me && inHole && ahead && behind);
    me->ChgRes(1);
    // Facing 0 looks along growing x, towards the NPCs at 1200 and 1700; the one at 500 is half a
    // turn away, outside the quarter turn.
    me->SetDir(0);
    SSkill s = Skill(7);
    ASSERT_NE(s.KeyOf(me, 0), nullptr) << "the key of the caster's attack";
    SDirSkillFilterParam shape;
    i32 reach = 0, height = 0;
    SLogicVector origin = me->GetPos();
    EXPECT_EQ(s.FetchFilterParams(me->GetIndex(), 0, 0, &shape, &reach, &height, origin), 2) << "a fan";
    EXPECT_EQ(reach, 1000);
    // The hole of 300 is still handed over in the parameters, but the fan search does not apply
    // it, so the NPC 200 away is hit.
    EXPECT_EQ(shape.param2, 300);
    SDamageHelper d;
    d.BeginDamageGroup(0);
    // Calc is called directly because Records passes -1 where this hit needs key 0.
    s.Calc(&d, me->GetIndex(), -2, 0, 0, 0, -1, 0, 0);
    std::vector<u32> hit;
    for (i32 i = 0; i < d.GetCurRecordNum(); ++i) hit.push_back(u32{d.GetCurRecord(i)->victimId});
    // Both lists are sorted, so the order in which the search finds its victims does not matter.
    std::sort(hit.begin(), hit.end());
    std::vector<u32> want{inHole->GetID(), ahead->GetID()};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(hit, want);
}
