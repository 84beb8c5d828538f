// A player's "SkillList" block against the real database: saved skills come back at the next login, a skill
// that is not saved does not, and a list of 256 skills saves the 255 the count byte can hold and loads them.
#include <string>

#include "tests/world/player/world_fixture.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill.h"
#include "world/combat/skill_cfgs.h"
#include "world/npc/npc.h"

namespace {

using namespace wptest;

class SkillBlock : public WorldPlayers {
protected:
    void BeforeCfgLoad() override {
        ASSERT_EQ(system("mkdir -p settings/skill"), 0);
        // Skills 1..300, all saved but skill 3.
        const auto& cols = SSkillTemplateSet::m_Creator.GetDecleration().cols;
        std::string t, marks;
        for (size_t i = 0; i < cols.size(); ++i) t += (i ? "\t" : "") + cols[i].name, marks += i ? "\t0" : "0";
        t += "\r\n" + marks + "\r\n";
        for (i32 id = 1; id <= 300; ++id) {
            for (size_t i = 0; i < cols.size(); ++i) {
                std::string v = cols[i].type == STAB_COL_STR ? "" : "0";
                if (cols[i].name == "skill_attr_lv" || cols[i].name == "skill_attr_max_lv") v = "1";
                if (cols[i].name == "skill_attr_save") v = id == 3 ? "0" : "1";
                if (cols[i].name == "skill_attr_cdgroup") v = "-1";
                t += (i ? "\t" : "") + v;
            }
            t += "\r\n";
        }
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/skilltemplate.txt", t));
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/skllrtcfg.txt", "skill_lv_dmg\r\n0\r\n100\r\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/skilllevel.txt", "skill_lv1_id\r\n0\r\n"));
        for (const char* name : {"SkillTemplate", "SkillRtCfg", "SkillLevel"})
            ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, name), 1) << name;
        ASSERT_EQ(SSkillStore::Init(), 1u);
    }


    std::string Where(const char* name) const {
        return std::string(" WHERE name = '") + name + "' AND data_key = 'SkillList'";
    }
};

TEST_F(SkillBlock, SavedSkillsComeBackAndAnUnsavedOneDoesNot) {
    const char* name = "SkillRt";
    ASSERT_TRUE(Sql(std::string("DELETE FROM role_data WHERE name = '") + name + "'"));
    Handoff(61, name, &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(61), nullptr);
    OnWorld([&] {
        SNpcSkillList* list = Set().FindPlayer(61)->GetNpc()->GetSkillList();
        for (u32 id : {1u, 2u, 3u}) EXPECT_EQ(list->AddSkill(id, 2), 1u);
        list->FindSkill(2)->ModProfecency(40);
        Set().FindPlayer(61)->ReqLogout();
    });
    ASSERT_TRUE(PassUntil([&] { return Player(61) == nullptr; }));
    EXPECT_EQ(SqlValue("SELECT LENGTH(data) FROM role_data" + Where(name)), "31");
    EXPECT_EQ(SqlValue("SELECT HEX(SUBSTRING(data, 1, 3)) FROM role_data" + Where(name)), "020002");

    Handoff(62, name, &conns[1], &shared[1]);
    Pass();
    ASSERT_NE(Player(62), nullptr);
    OnWorld([&] {
        SNpcSkillList* list = Set().FindPlayer(62)->GetNpc()->GetSkillList();
        EXPECT_EQ(list->GetSkillCount(), 2u);
        ASSERT_NE(list->FindSkill(2), nullptr);
        EXPECT_EQ(list->FindSkill(2)->GetPrficiency(), 40);
        EXPECT_EQ(list->FindSkill(3), nullptr);
    });
    EXPECT_TRUE(conns[1].Got("V"));
}

TEST_F(SkillBlock, TwoHundredFiftySixSkillsSaveTheFirst255AndLoadBack) {
    const char* name = "SkillFull";
    ASSERT_TRUE(Sql(std::string("DELETE FROM role_data WHERE name = '") + name + "'"));
    Handoff(63, name, &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(63), nullptr);
    OnWorld([&] {
        SNpcSkillList* list = Set().FindPlayer(63)->GetNpc()->GetSkillList();
        for (u32 id = 4; id <= 259; ++id) EXPECT_EQ(list->AddSkill(id, 2), 1u) << id;
        EXPECT_EQ(list->AddSkill(260, 2), 0u);
        EXPECT_EQ(list->GetSkillCount(), 256u);
        Set().FindPlayer(63)->ReqLogout();
    });
    ASSERT_TRUE(PassUntil([&] { return Player(63) == nullptr; }));
    EXPECT_EQ(SqlValue("SELECT LENGTH(data) FROM role_data" + Where(name)), std::to_string(7 + 255 * 12));

    Handoff(64, name, &conns[1], &shared[1]);
    Pass();
    ASSERT_NE(Player(64), nullptr);
    OnWorld([&] {
        SNpcSkillList* list = Set().FindPlayer(64)->GetNpc()->GetSkillList();
        EXPECT_EQ(list->GetSkillCount(), 255u);
        EXPECT_NE(list->FindSkill(258), nullptr);
        EXPECT_EQ(list->FindSkill(259), nullptr);
    });
}

}  // namespace
