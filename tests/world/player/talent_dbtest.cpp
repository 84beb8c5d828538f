// A player's "Talent" block against the real database: a role without a style stores 4 bytes, a stored
// version-1 blob comes back with its points and no suit and is shown as one 'a' message, and a cleared
// style reaches the database with the next periodic save.
#include <string>

#include "tests/world/player/world_fixture.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/talent.h"

namespace {

using namespace wptest;

class TalentBlock : public WorldPlayers {
protected:
    // Profession 0 has talent groups 1 and 2; talents 1 and 2 belong to group 1.
    void BeforeCfgLoad() override {
        RegTestSkillTables(g_CfgMgr, 3);
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/profseriesskill.txt",
                                       "prof_main_prof\tprof_main_series\tprof_main_talent_0\tprof_main_talent_1\r\n"
                                       "0\t0\t0\t0\r\n0\t0\t1\t2\r\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/talent.txt",
                                       "talent_id\ttalent_parent_group_id\ttalent_lv_max\r\n0\t0\t0\r\n"
                                       "1\t1\t5\r\n2\t1\t5\r\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/talentgroup.txt",
                                       "talent_parent_group_id\ttalent_group_name\r\n0\t0\r\n1\tBlade\r\n2\tGuard\r\n"));
        for (const char* name : {"ProfSeriesSkill", "Talent", "TalentGroup"})
            ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, name), 1) << name;
    }

    std::string Where(const char* name) const {
        return std::string(" WHERE name = '") + name + "' AND data_key = 'Talent'";
    }
    u32 AllTalentsMessages(FakeConn& c) {
        std::lock_guard<std::mutex> g(c.mu);
        u32 n = 0;
        for (const auto& m : c.msgs)
            if (!m.empty() && m[0] == 'a') n += m.size() == 617 ? 1 : 1000;
        return n;
    }
};

TEST_F(TalentBlock, NoStyleStoresFourBytes) {
    const char* name = "TalentNone";
    ASSERT_TRUE(ForgetRoleData(name));
    ASSERT_NE(Enter(81, name, 0), nullptr);
    OnWorld([&] { Set().FindPlayer(81)->ReqLogout(); });
    ASSERT_TRUE(PassUntil([&] { return Player(81) == nullptr; }));
    // Version 2, no current style (-1), no style.
    EXPECT_EQ(SqlValue("SELECT HEX(data) FROM role_data" + Where(name)), "0200FF00");
}

TEST_F(TalentBlock, VersionOneBlobLoadsAndAClearedStyleIsSavedPeriodically) {
    const char* name = "TalentOld";
    ASSERT_TRUE(ForgetRoleData(name));
    // Version 1, current style 0, one style: two talents, 7 points left, main talent 1; talent 1 has 2 points,
    // talent 2 has 1.
    const std::string v1 = "010000010200070000000100010002020001";
    ASSERT_EQ(v1.size(), 36u);
    ASSERT_TRUE(Sql(std::string("INSERT INTO role_data (name, data_key, data) VALUES ('") + name +
                    "', 'Talent', UNHEX('" + v1 + "'))"));
    ASSERT_NE(Enter(82, name, 0), nullptr);
    OnWorld([&] {
        STalentList& t = Set().FindPlayer(82)->GetTalent();
        ASSERT_EQ(t.GetTalentStyleCnt(), 1u);
        EXPECT_EQ(t.GetCurTalentStyle(), 0);
        EXPECT_EQ(t.GetStyle(0)->suit, -1);
        EXPECT_EQ(t.GetStyle(0)->leftPoints, 7);
        EXPECT_EQ(t.GetCurTalentP(1), 2);
        EXPECT_EQ(t.GetCurTalentP(2), 1);
        // Its avatar reads the same points.
        EXPECT_EQ(Set().FindPlayer(82)->GetNpc()->GetCurTalentP(1), 2);
        EXPECT_EQ(Set().FindPlayer(82)->GetMainTalent(), 1u);
    });
    EXPECT_EQ(AllTalentsMessages(conns[0]), 1u);

    // Cleared, then one periodic save and no logout: the database holds the cleared style.
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(82);
        p->GetTalent().ClearTalentStyle(0);
        EXPECT_EQ(p->GetDBMgr().IsDirty(SPDB_TALENT), 1u);
        EXPECT_EQ(p->GetDBMgr().SaveNormalrate(), 1u);
    });
    const std::string cleared = "020000010000" "0A000000" "0100" "FFFFFFFF" "0000000000000000";
    EXPECT_TRUE(PassUntil([&] { return SqlValue("SELECT HEX(data) FROM role_data" + Where(name)) == cleared; }));
    OnWorld([&] { Set().FindPlayer(82)->ReqLogout(); });
    ASSERT_TRUE(PassUntil([&] { return Player(82) == nullptr; }));
}

}  // namespace
