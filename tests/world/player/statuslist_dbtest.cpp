// A player's "StatusList" block against the real database: a saved status whose time runs on offline comes
// back at the next login with the time away taken off; a status that is not saved does not come back.
#include <cstring>
#include <string>

#include "tests/world/player/world_fixture.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcstatus.h"
#include "world/combat/skill_cfgs.h"
#include "world/npc/npc.h"

namespace {

using namespace wptest;

class StatusBlock : public WorldPlayers {
protected:
    void BeforeCfgLoad() override {
        // 1: saved, offline, 60 s; 2: not saved.
        ASSERT_EQ(system("mkdir -p settings/skill"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/status.txt",
                                       "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\t"
                                       "status_save\tstatus_offline\r\n0\t0\t0\t0\t0\t0\t0\r\n"
                                       "60000\t1\t0\t0\t2\t1\t1\r\n60000\t2\t0\t0\t2\t0\t0\r\n"));
        ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, "NpcStatus"), 1);
        ASSERT_EQ(SStatusStore::Init(), 1u);
    }
};

TEST_F(StatusBlock, ASavedOfflineStatusComesBackWithTheTimeAwayTakenOff) {
    const char* name = "StatusRt";
    ASSERT_TRUE(Sql(std::string("DELETE FROM role_data WHERE name = '") + name + "'"));
    Handoff(51, name, &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(51), nullptr);
    OnWorld([&] {
        SNpc* npc = Set().FindPlayer(51)->GetNpc();
        ASSERT_NE(npc, nullptr);
        EXPECT_NE(npc->GetStatusList()->AddStatus(npc->GetIndex(), 1, 0, 0, 11, 12, nullptr, 13), 0u);
        EXPECT_NE(npc->GetStatusList()->AddStatus(npc->GetIndex(), 2), 0u);
        Set().FindPlayer(51)->ReqLogout();
    });
    ASSERT_TRUE(PassUntil([&] { return Player(51) == nullptr; }));
    const std::string where = std::string(" WHERE name = '") + name + "' AND data_key = 'StatusList'";
    EXPECT_EQ(SqlValue("SELECT LENGTH(data) FROM role_data" + where), "50");
    // The save happened 30 s earlier than it did: the record's save time (offset 6 + 24) moves back.
    std::string hex = SqlValue("SELECT HEX(data) FROM role_data" + where);
    ASSERT_EQ(hex.size(), 100u);
    std::string blob;
    for (size_t i = 0; i < hex.size(); i += 2) blob.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    i64 saved = 0;
    std::memcpy(&saved, blob.data() + 30, 8);
    saved -= 30;
    std::memcpy(&blob[30], &saved, 8);
    static const char kHex[] = "0123456789ABCDEF";
    hex.clear();
    for (unsigned char c : blob) hex += std::string{kHex[c >> 4], kHex[c & 15]};
    ASSERT_TRUE(Sql("UPDATE role_data SET data = UNHEX('" + hex + "')" + where));

    Handoff(52, name, &conns[1], &shared[1]);
    Pass();
    ASSERT_NE(Player(52), nullptr);
    OnWorld([&] {
        SNpcStatusList* list = Set().FindPlayer(52)->GetNpc()->GetStatusList();
        ASSERT_EQ(list->GetStatuses().size(), 1u);
        SStatus* s = list->GetStatuses()[0];
        EXPECT_EQ(s->GetTempID(), 1u);
        EXPECT_EQ(s->GetIntVal(0), 11);
        EXPECT_EQ(s->GetIntVal(1), 12);
        EXPECT_EQ(s->GetIntVal(2), 13);
        // 60 s less the 30 s away and the few seconds of the test itself.
        EXPECT_LE(s->GetPersist(), 30000);
        EXPECT_GT(s->GetPersist(), 20000);
    });
}

}  // namespace
