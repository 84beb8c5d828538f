// The pet fight's rules as numbers: the challenge window, the award, the fight values with their passive
// bonuses, and whole simulated fights checked round by round against hand-computed values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "world/pet/creature_activity.h"
#include "world/pet/creature_activity_cfg.h"

namespace {

TEST(CreatureFightRules, ChallengeWindowByOwnRank) {
    struct Case {
        u32 rank;
        i32 low, high;
    };
    // Unranked asks as the top five do; the window then follows the rank up to 1000, and stays below it.
    const Case cases[] = {{0, 1, 7},     {5, 1, 7},       {6, 1, 6},         {21, 1, 21},
                          {20, 1, 20},   {1000, 980, 1000}, {1001, 981, 1001}, {5000, 981, 1001}};
    for (const Case& c : cases) {
        i32 low = 0, high = 0;
        SCreatureActivity::GetChallengeRange(c.rank, low, high);
        EXPECT_EQ(low, c.low) << c.rank;
        EXPECT_EQ(high, c.high) << c.rank;
    }
}

TEST(CreatureFightRules, AwardFallsWithRankDownToTheLowerBound) {
    struct Case {
        u32 rank;
        u8 result;
        i32 award;
    };
    const Case cases[] = {{1, 0, 1000}, {3, 0, 900}, {10, 0, 550}, {25, 0, 550}, {3, 1, 180}, {3, 2, 180}, {25, 1, 110}};
    for (const Case& c : cases)
        EXPECT_EQ(SCreatureActivity::CalcAward(c.rank, c.result, 1000, 50, 20, 10), c.award)
            << c.rank << "/" << int(c.result);
}

// The effect product wraps in 32 bits before the division, as the stored fights were computed.
TEST(CreatureFightRules, TheEffectProductWrapsInThirtyTwoBits) {
    struct Case {
        i32 life, percent;
        u32 effect;
    };
    const Case cases[] = {
        {1000, 30, 300},
        {100000000, 50, 7050327},      // 5e9 wraps to 705032704
        {100000000, 30, 4282017624u},  // 3e9 wraps to -1294967296; the quotient is stored as unsigned
    };
    for (const Case& c : cases) {
        SCrtFightFinalCrtInfo x;
        std::memset(&x, 0, sizeof x);
        x.life = c.life;
        SCrtDamageHelper h = {};
        h.v[4] = c.percent;
        SCrtFightRoundData r = {};
        SCreatureActivity::CalcCrtEffectVal(x, h, r);
        const u32 effect = r.effect;  // a packed record's field
        EXPECT_EQ(effect, c.effect) << c.life << " x " << c.percent;
    }
}

SCrtFightCrtInfo Record(const char* name, u16 level, u32 atk, u32 def, u32 exp, u32 expDef) {
    SCrtFightCrtInfo r;
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.uuid, sizeof r.uuid, "uuid-%s", name);
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.templateId = 7;
    r.level = level;
    r.attack = atk;
    r.defence = def;
    r.explode = exp;
    r.explodeDef = expDef;
    return r;
}

// Skill ids 1..99 are passive, 100..199 trigger attack skills, 200..299 trigger defence skills.
u32 FakeCate(u32 id, i32 cate) {
    if (cate == 12) return id < 100;
    if (cate == 13) return id >= 100 && id < 300;
    if (cate == 30) return id >= 100 && id < 200;
    if (cate == 31) return id >= 200 && id < 300;
    return 0;
}

TEST(CreatureFightRules, PassiveSkillsRaiseOnlyAttackDefenceAndLife) {
    SCrtSkillEffectCfg effect("", &SCrtSkillEffectCfg::m_Creator.GetDecleration());
    std::string text = "crtskilleffect_id\tcrtskilleffect_desc\tcrtskilleffect_skillid\tcrtskilleffect_skill_chgattr\t"
                       "crtskilleffect_skill_chgval\r\n0\t0\t0\t0\t0\r\n";
    const i32 attrs[] = {0, 1, 4, 2, 3, 5, 6, -1};
    for (i32 i = 0; i < 8; ++i)
        text += std::to_string(i + 1) + "\tx\t" + std::to_string(i + 1) + "\t" + std::to_string(attrs[i]) + "\t50\r\n";
    ASSERT_EQ(effect.LoadText(text.c_str()), 1u);
    SCrtFightEnv env;
    env.lift = 100;
    env.effect = &effect;
    env.isCate = &FakeCate;
    struct Case {
        u32 skill;
        i32 attack, defence, life;
    };
    // Base: attack 200, defence 100, life (200 + 100) x 100 x 100 / 10000 = 300.
    const Case cases[] = {{1, 300, 100, 300}, {2, 200, 150, 300}, {3, 200, 100, 450}, {4, 200, 100, 300},
                          {5, 200, 100, 300}, {6, 200, 100, 300}, {7, 200, 100, 300}, {8, 200, 100, 300},
                          {150, 200, 100, 300}};
    for (const Case& c : cases) {
        SCrtFightCrtInfo r = Record("a", 1, 200, 100, 0, 0);
        r.skills[0] = c.skill;
        SCrtFightFinalCrtInfo f;
        SCreatureActivity::InitFightVal(&r, env, f);
        EXPECT_EQ(+f.attack, c.attack) << c.skill;
        EXPECT_EQ(+f.defence, c.defence) << c.skill;
        EXPECT_EQ(+f.life, c.life) << c.skill;
    }
    // Skills after an empty slot are not read.
    SCrtFightCrtInfo r = Record("a", 1, 200, 100, 0, 0);
    r.skills[0] = 0;
    r.skills[1] = 1;
    SCrtFightFinalCrtInfo f;
    SCreatureActivity::InitFightVal(&r, env, f);
    EXPECT_EQ(+f.attack, 200);
    // Explode above explode defence raises the fatal chance; below it does not lower it.
    env.fatalBase = 100;
    env.fatalCfg = 50;
    SCrtFightCrtInfo e = Record("e", 1, 10, 10, 300, 100);
    SCreatureActivity::InitFightVal(&e, env, f);
    EXPECT_EQ(+f.fatal, 200);
    e.explode = 50;
    SCreatureActivity::InitFightVal(&e, env, f);
    EXPECT_EQ(+f.fatal, 100);
}

TEST(CreatureFightSim, HandComputedFightsRoundByRound) {
    // The challenger (T 150) is weaker in sum than the defender (T 200): the defender is side 0.
    //   challenger: life 150 x 100 x 20 / 10000 = 30; t = 100 x 50 / (1 x 10 + 50) = 83;
    //               damage = 100 x 100 x (100 - 83) / 10000 = 17
    //   defender:   life 200 x 100 x 20 / 10000 = 40; t = 100 x 100 / (1 x 5 + 100) = 95;
    //               damage = 100 x 80 x (100 - 95) / 10000 = 4
    const SCrtFightCrtInfo challenger = Record("c", 10, 100, 50, 0, 0);
    const SCrtFightCrtInfo defender = Record("d", 5, 80, 100, 20, 0);
    struct Case {
        i32 fatalBase, fatalPro;
        u8 state, rounds;
        u32 defenderDmg, challengerDmg;
        u32 challengerLifeLeft;
    };
    // Normal strikes: 40 -> 23 -> 6 -> 0 in round 3. Every strike fatal at 150 %: 25 and 6, 40 -> 15 -> 0.
    const Case cases[] = {{0, 100, 0, 3, 4, 17, 18}, {10000, 150, 2, 2, 6, 25, 18}};
    for (const Case& c : cases) {
        SCrtFightEnv env;
        env.lift = 20;
        env.defenseCfg = 1;
        env.fatalBase = c.fatalBase;
        env.fatalPro = c.fatalPro;
        SCrtFightInfo rec;
        EXPECT_EQ(SCreatureActivity::SimulateFight(challenger, defender, env, rec), 0) << c.fatalBase;
        EXPECT_EQ(+rec.ownSide, 1);
        EXPECT_EQ(+rec.rounds, c.rounds);
        EXPECT_EQ(+rec.maxLife[0], 40u);
        EXPECT_EQ(+rec.maxLife[1], 30u);
        EXPECT_EQ(std::memcmp(rec.pets[0], &defender, SCrtFightInfo::kPetBytes), 0);
        EXPECT_EQ(std::memcmp(rec.pets[1], &challenger, SCrtFightInfo::kPetBytes), 0);
        u32 life = 30;
        for (u32 n = 0; n < SCrtFightInfo::kRounds; ++n) {
            const bool played = n < c.rounds;
            EXPECT_EQ(+rec.round[0][n].damage, played ? c.defenderDmg : 0u) << n;
            EXPECT_EQ(+rec.round[1][n].damage, played ? c.challengerDmg : 0u) << n;
            EXPECT_EQ(+rec.round[0][n].state, played ? c.state : 0) << n;
            EXPECT_EQ(+rec.round[1][n].skill, 0u);
            EXPECT_EQ(+rec.round[1][n].effect, 0u);
            if (played) life -= c.defenderDmg;
        }
        EXPECT_EQ(life, c.challengerLifeLeft);
    }
    // The same pair the other way round: the stronger challenger strikes first and wins in round 3 too.
    SCrtFightEnv env;
    env.lift = 20;
    env.defenseCfg = 1;
    env.fatalPro = 100;
    SCrtFightInfo rec;
    EXPECT_EQ(SCreatureActivity::SimulateFight(defender, challenger, env, rec), 1);
    EXPECT_EQ(+rec.ownSide, 0);
    EXPECT_EQ(+rec.rounds, 3);
}

TEST(CreatureFightSim, EverythingMissesAndTheFightIsDrawnAfterTwentyRounds) {
    SCrtFightEnv env;
    env.lift = 100;
    env.defenseCfg = 1;
    env.dodgeBase = 10000;
    env.fatalPro = 100;
    const SCrtFightCrtInfo a = Record("a", 10, 100, 50, 0, 0), b = Record("b", 10, 100, 50, 0, 0);
    SCrtFightInfo rec;
    EXPECT_EQ(SCreatureActivity::SimulateFight(a, b, env, rec), 2);
    EXPECT_EQ(+rec.rounds, 20);
    // Equal sums: the defender strikes first and the challenger is side 1.
    EXPECT_EQ(+rec.ownSide, 1);
    for (u32 s = 0; s < 2; ++s)
        for (u32 n = 0; n < 20; ++n) {
            EXPECT_EQ(+rec.round[s][n].state, 1) << s << "/" << n;
            EXPECT_EQ(+rec.round[s][n].damage, 0u) << s << "/" << n;
        }
}

TEST(CreatureFightSim, NoLevelAndNoDefenceDealsNothing) {
    SCrtFightEnv env;
    env.lift = 100;
    env.defenseCfg = 5;
    env.fatalPro = 100;
    // The challenger's own level and defence are both 0, so its damage formula is skipped.
    const SCrtFightCrtInfo a = Record("a", 0, 500, 0, 0, 0), b = Record("b", 10, 10, 10, 0, 0);
    SCrtFightInfo rec;
    SCreatureActivity::SimulateFight(a, b, env, rec);
    EXPECT_EQ(+rec.ownSide, 0);
    for (u32 n = 0; n < rec.rounds; ++n) EXPECT_EQ(+rec.round[0][n].damage, 0u) << n;
    EXPECT_GT(+rec.round[1][0].damage, 0u);
}

TEST(CreatureFightSim, TriggeredSkillsChangeTheActingSideForTheirRounds) {
    // One sure attack skill of the challenger: +40 damage percent and an effect of 10 % of life, each for the
    // round it fires in (they return to their defaults at the start of the next).
    SCrtSkillDamageCfg dmg("", &SCrtSkillDamageCfg::m_Creator.GetDecleration());
    std::string head = "crtskilldamage_id\tcrtskilldamage_desc\tcrtskilldamage_skillid\tcrtskilldamage_bestcharacter\t"
                       "crtskilldamage_weight";
    for (int i = 0; i < 7; ++i) head += "\tcrtskilldamage_variable" + std::to_string(i);
    for (int i = 0; i < 7; ++i) head += "\tcrtskilldamage_round" + std::to_string(i);
    std::string text = head + "\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
    text += "1\tx\t150\t0\t10000\t0\t40\t0\t0\t10\t0\t0\t-1\t1\t-1\t-1\t1\t-1\t-1\r\n";
    ASSERT_EQ(dmg.LoadText(text.c_str()), 1u);
    EXPECT_EQ(dmg.GetIntBySkillID(150, 4), 10000);
    EXPECT_EQ(dmg.GetIntBySkillID(151, 4), -1);
    SCrtFightEnv env;
    env.lift = 100;
    env.defenseCfg = 1;
    env.fatalPro = 100;
    env.damage = &dmg;
    env.isCate = &FakeCate;
    // Character 0 matches the best character: weight 20000 fires for every roll.
    SCrtFightCrtInfo a = Record("a", 10, 100, 50, 0, 0), b = Record("b", 10, 1000, 5000, 0, 0);
    a.skills[0] = 150;
    SCrtFightInfo rec;
    SCreatureActivity::SimulateFight(a, b, env, rec);
    ASSERT_EQ(+rec.ownSide, 1);
    ASSERT_GE(+rec.rounds, 3);
    // Without the skill: t = 100 x 50 / 60 = 83, damage 100 x 100 x 17 / 10000 = 17; with +40: 140 x 100 x 17
    // / 10000 = 23. It fires again every round, so the bonus does not stack.
    for (u32 n = 0; n < rec.rounds; ++n) {
        EXPECT_EQ(+rec.round[1][n].skill, 150u) << n;
        EXPECT_EQ(+rec.round[1][n].damage, 23u) << n;
        EXPECT_EQ(+rec.round[1][n].effect, 15u) << n;  // 10 x life 150 / 100
        EXPECT_EQ(+rec.round[0][n].skill, 0u) << n;
    }
}

}  // namespace
