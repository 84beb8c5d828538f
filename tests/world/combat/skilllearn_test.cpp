// Learning and levelling up a player avatar's skills: learnability by series, profession and produce
// skills, the level caps, the payment modes, the price with its history, and the level-up request.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/c2w_messager.h"
#include "script/script_helper.h"
#include "tests/support/client_call_support.h"
#include "tests/world/combat/skill_fixture.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill.h"

namespace {

using orvtest::SkillRow;

struct FakePlayer {
    i32 level = 1, money = 0, bind = 0, energy = 0, lvUpEvent = 0;
    i64 exp = 0;
    u32 ui = 15, uiParam2 = 0, canPray = 0;
    std::vector<std::pair<i64, i64>> history;
    std::vector<std::string> sent;
};
FakePlayer g_p;

u32 Capture(i32, const u8* m, u32 len) {
    g_p.sent.emplace_back(reinterpret_cast<const char*>(m), len);
    return 1;
}

// 1 a combat skill of series 1 up to level 100 (required level = skill level); 2, 3 produce skills of series
// 1; 4 a combat skill of series 2, which profession 0 does not learn; 5 a talent skill; 6 a prayer skill of
// series 2. Every level-up costs 500 money and 1000 experience.
class SkillLearn : public orvtest::SkillWorld {
protected:
    std::vector<SkillRow> Skills() const override {
        const SkillRow common = {{"skill_attr_initusable", "1"}, {"skill_attr_max_lv", "100"},
                                 {"skill_attr_lv_param_a", "1"}, {"skill_attr_lv_exp", "100"},
                                 {"skill_attr_lv_money", "100"}, {"skill_attr_save", "1"}};
        SkillRow produce = common, talent = common, pray = common;
        produce["skill_attr_act_style"] = "2";
        produce["skill_attr_learntype"] = "1";
        talent["skill_attr_talent_req"] = "1";
        pray["skill_attr_act_style"] = "5";
        pray["skill_attr_learntype"] = "3";
        return {common, produce, produce, common, talent, pray};
    }
    std::vector<SkillRow> Rates() const override {
        std::vector<SkillRow> r = orvtest::SkillWorld::Rates();
        for (auto& row : r) row["skill_lv_costmoney"] = "500", row["skill_lv_costexp"] = "1000";
        return r;
    }
    std::vector<SkillRow> Series() const override {
        return {{{"mainseries_subskill_0", "1"}, {"mainseries_subskill_1", "2"}, {"mainseries_subskill_2", "3"},
                 {"mainseries_subskill_3", "5"}},
                {{"mainseries_subskill_0", "4"}, {"mainseries_subskill_1", "6"}}};
    }
    std::vector<SkillRow> Profs() const override { return {{{"prof_main_mainseries_0", "1"}}}; }
    std::string Statuses() const override {
        return "status_persist\tstatus_group\tstatus_level\tstatus_precond\r\n0\t0\t0\t0\r\n60000\t1\t0\t0\r\n";
    }

    void SetUp() override {
        orvtest::SkillWorld::SetUp();
        g_p = FakePlayer();
        SSetSkillSender(&Capture);
        SSkillListPlayerOps ops;
        ops.svrUIType = [](i32) { return g_p.ui; };
        SSetSkillListPlayerOps(ops);
        SSkillLearnPlayerOps learn;
        learn.uiParam = [](i32, i32 i) -> u32 { return i == 2 ? g_p.uiParam2 : 0; };
        learn.canPray = [](i32, u32) { return g_p.canPray; };
        learn.lvUpEvent = [] { return g_p.lvUpEvent; };
        learn.level = [](i32) { return g_p.level; };
        learn.prof = [](i32) { return 0; };
        learn.money = [](i32) { return g_p.money; };
        learn.bindMoney = [](i32) { return g_p.bind; };
        learn.exp = [](i32) { return g_p.exp; };
        learn.costExp = [](i32, i32 e) -> u32 {
            if (e > g_p.exp) return 0;
            g_p.exp -= e;
            return 1;
        };
        learn.unionPay = [](i32, i32 m, i32, u32, i32, u32, u32* money, u32* bind) -> u32 {
            if (m > g_p.money + g_p.bind) return 0;
            const i32 fromBind = m < g_p.bind ? m : g_p.bind;
            g_p.bind -= fromBind;
            g_p.money -= m - fromBind;
            *bind = static_cast<u32>(fromBind);
            *money = static_cast<u32>(m - fromBind);
            return 1;
        };
        learn.history = [](i32, i64 a, i64 b) { g_p.history.emplace_back(a, b); };
        SSetSkillLearnPlayerOps(learn);
        avatar = Make(0, 7);
        ASSERT_NE(avatar, nullptr);
        list = avatar->GetSkillList();
    }
    void TearDown() override {
        if (list) list->Unit();
        SSetSkillSender(nullptr);
        SSetSkillListPlayerOps(SSkillListPlayerOps());
        SSetSkillLearnPlayerOps(SSkillLearnPlayerOps());
        orvtest::SkillWorld::TearDown();
    }
    void Rich() { g_p.level = 100, g_p.money = 1000000, g_p.exp = 1000000; }

    SNpc* avatar = nullptr;
    SNpcSkillList* list = nullptr;
};

TEST_F(SkillLearn, LearnabilityBySeriesProfessionTalentAndProduceSkills) {
    EXPECT_EQ(list->IsLearnableSkill(1), 1u);
    EXPECT_EQ(list->IsLearnableSkill(4), 0u);  // a series the profession does not learn
    EXPECT_EQ(list->IsLearnableSkill(5), 0u);  // a talent skill
    EXPECT_EQ(list->IsLearnableSkill(7), 0u);  // no template
    EXPECT_EQ(list->IsLearnableSkill(2), 1u);
    ASSERT_EQ(list->AddSkill(3, 2), 1u);
    EXPECT_EQ(list->IsLearnableSkill(2), 0u);  // one produce skill at a time
    list->RemoveSkill(3);
    EXPECT_EQ(list->IsLearnableSkill(2), 1u);
    // Monsters learn nothing.
    SNpc* monster = Make();
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(monster->GetSkillList()->IsLearnableSkill(1), 0u);
}

TEST_F(SkillLearn, LearningPaysMoneyThenExperienceIntoTheHistory) {
    g_p.money = 600;
    g_p.exp = 999;
    EXPECT_EQ(list->GetLevelUpMoneyCost(1), 500);
    EXPECT_EQ(list->GetLevelUpExp(1), 1000);
    EXPECT_EQ(list->LearnSkill(1, skill_lvup_exp), 0u);  // too little experience
    g_p.exp = 1500;
    EXPECT_EQ(list->LearnSkill(1, skill_lvup_profacient), 0u);  // learning never pays proficiency
    EXPECT_TRUE(g_p.history.empty());
    ASSERT_EQ(list->LearnSkill(1, skill_lvup_exp), 1u);
    ASSERT_NE(list->FindSkill(1), nullptr);
    EXPECT_EQ(g_p.money, 100);
    EXPECT_EQ(g_p.exp, 500);
    const std::vector<std::pair<i64, i64>> history = {{0, 500}, {1000, 0}};
    EXPECT_EQ(g_p.history, history);
    // Bound money counts for a skill that is not a prayer skill; life skills take the life prices.
    g_p.money = 0, g_p.bind = 500, g_p.exp = 1000;
    ASSERT_EQ(list->LearnSkill(2, skill_lvup_exp), 1u);
    EXPECT_EQ(g_p.bind, 400);
    EXPECT_EQ(g_p.exp, 900);
    EXPECT_EQ(g_p.history.size(), 2u);  // a life skill keeps no history
}

TEST_F(SkillLearn, LevelCapsStateAndTheRequest) {
    Rich();
    ASSERT_EQ(list->AddSkill(1, 2), 1u);
    SSkill* s = list->FindSkill(1);
    list->ChgSkillLv(s, 99);
    EXPECT_EQ(list->CanLevelUpSkill(1, skill_lvup_exp), 1u);
    EXPECT_EQ(list->CanLevelUpSkill(1, skill_lvup_profacient), 0u);  // a combat skill
    g_p.level = 99;
    EXPECT_EQ(list->CanLevelUpSkill(1, skill_lvup_exp), 0u);  // level 100 needs role level 100
    g_p.level = 100;
    s->SetStatus(skill_status_active);
    EXPECT_EQ(list->CanLevelUpSkill(1, skill_lvup_exp), 0u);
    s->SetStatus(skill_status_usable);

    // Only with the skill-learning UI open.
    g_p.ui = 0;
    EXPECT_EQ(list->LevelUpSkill(1, skill_lvup_exp), 0u);
    g_p.ui = 15;
    g_p.sent.clear();
    ASSERT_EQ(list->LevelUpSkill(1, skill_lvup_exp), 1u);
    EXPECT_EQ(s->GetBaseLevel(), 100);
    ASSERT_FALSE(g_p.sent.empty());
    EXPECT_EQ(g_p.sent.back(), orvtest::ClientCallBytes("SkillLvUp", 1u));
    EXPECT_EQ(list->CanLevelUpSkill(1, skill_lvup_exp), 0u);
    EXPECT_EQ(list->LevelUpSkill(1, skill_lvup_exp), 0u);
    EXPECT_EQ(s->GetBaseLevel(), 100);

    // An unowned id is learned instead.
    ASSERT_EQ(list->LevelUpSkill(2, skill_lvup_exp), 1u);
    ASSERT_NE(list->FindSkill(2), nullptr);
    EXPECT_EQ(list->FindSkill(2)->GetBaseLevel(), 1);
}

TEST_F(SkillLearn, PrayerLeagueAndTheLevelUpStatus) {
    // A prayer skill is learnable exactly when it may be prayed; the profession's series do not count.
    EXPECT_EQ(list->IsLearnableSkill(6), 0u);
    g_p.canPray = 1;
    EXPECT_EQ(list->IsLearnableSkill(6), 1u);

    Rich();
    ASSERT_EQ(list->AddSkill(1, 2), 1u);
    // A league operation without an active league levels nothing up.
    g_p.uiParam2 = 1;
    EXPECT_EQ(list->IsCurLeagueOp(), 1u);
    EXPECT_EQ(list->CanLevelUpSkill(1, skill_lvup_exp), 0u);
    g_p.uiParam2 = 0;
    // The setting's status goes on the avatar with every level-up.
    g_p.lvUpEvent = 1;
    ASSERT_EQ(list->LevelUpSkill(1, skill_lvup_exp), 1u);
    EXPECT_TRUE(avatar->GetStatusList()->HasStatus(1));
}

TEST_F(SkillLearn, ProficiencyLevelsUpLifeSkills) {
    Rich();
    ASSERT_EQ(list->AddSkill(2, 2), 1u);
    SSkill* s = list->FindSkill(2);
    const i32 need = list->GetLevelUpProfeciency(2);
    ASSERT_GT(need, 0);
    list->ModSkillProf(2, need - 1);
    EXPECT_EQ(list->CanLevelUpSkill(2, skill_lvup_profacient), 0u);
    list->ModSkillProf(2, 1);
    ASSERT_EQ(list->LevelUpSkill(2, skill_lvup_profacient), 1u);
    EXPECT_EQ(s->GetBaseLevel(), 2);
    EXPECT_EQ(s->GetPrficiency(), 0);
}

}  // namespace
