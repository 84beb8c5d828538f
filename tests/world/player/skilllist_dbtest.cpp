// A player's "SkillList" block against the real database: saved skills come back at the next login, a skill
// that is not saved does not, and a list of 256 skills saves the 255 the count byte can hold and loads them.
#include <string>

#include "tests/world/player/world_fixture.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill.h"
#include "world/npc/npc.h"

namespace {

using namespace wptest;

class SkillBlock : public WorldPlayers {
protected:
    // Skills 1..300, all saved but skill 3.
    void BeforeCfgLoad() override { RegTestSkillTables(g_CfgMgr, 300, 3); }

    // Begins with a space so that it can be appended directly to a SELECT, and narrows the query
    // to this one block of the role.
    std::string Where(const char* name) const {
        return std::string(" WHERE name = '") + name + "' AND data_key = 'SkillList'";
    }
};

TEST_F(SkillBlock, SavedSkillsComeBackAndAnUnsavedOneDoesNot) {
    const char* name = "SkillRt";
    // Clears the blocks left by an earlier run, which would otherwise be loaded and upset the
    // counts and lengths below.
    ASSERT_TRUE(ForgetRoleData(name));
    Handoff(61, name, &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(61), nullptr);
    OnWorld([&] {
        SNpcSkillList* list = Set().FindPlayer(61)->GetNpc()->GetSkillList();
        for (u32 id : {1u, 2u, 3u}) EXPECT_EQ(list->AddSkill(id, 2), 1u);
        list->FindSkill(2)->ModProfecency(40);
        Set().FindPlayer(61)->ReqLogout();
    });
    // The row is read only once the player is gone, because the logout writes the block before the
    // player is removed.
    ASSERT_TRUE(PassUntil([&] { return Player(61) == nullptr; }));
    // A header of 7 bytes and 12 for each saved skill: 7 + 2 x 12 = 31. Skill 3 takes no space.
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
    ASSERT_TRUE(ForgetRoleData(name));
    Handoff(63, name, &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(63), nullptr);
    OnWorld([&] {
        SNpcSkillList* list = Set().FindPlayer(63)->GetNpc()->GetSkillList();
        // Ids 4 to 259 are exactly 256 skills, and starting at 4 keeps the unsaved skill 3 out, so
        // the count byte alone limits what is saved.
        for (u32 id = 4; id <= 259; ++id) EXPECT_EQ(list->AddSkill(id, 2), 1u) << id;
        // The list itself is full at 256 and refuses the next skill with 0.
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
        // The first 255 added are ids 4 to 258. Skill 259 was the 256th, so it was in the list
        // during play but is lost at the next login.
        EXPECT_NE(list->FindSkill(258), nullptr);
        EXPECT_EQ(list->FindSkill(259), nullptr);
    });
}

}  // namespace
