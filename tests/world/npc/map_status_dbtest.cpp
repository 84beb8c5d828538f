// A monster giving a status to the players of its map: within a range (three-dimensional, the range itself
// excluded) or all of them with -1, with its parameters, from the monster as the status's source.
#include <string>

#include "tests/world/player/world_fixture.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcstatus.h"
#include "world/combat/skill_cfgs.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/npc/npc.h"
#include "world/npc/npc_ai.h"
#include "world/npc/npc_store.h"

namespace {

using namespace wptest;

// Players enter through role rows in the database, while the monster is created directly in the
// world, so one test covers both sides.
class MapPlayersStatus : public WorldPlayers {
protected:
    void BeforeCfgLoad() override {
        // The status file has no id column: the test's template ids 1 and 2 are its rows counted
        // from 0 after the header, so the all-zero row must stay first.
        RegTestMapTables(g_CfgMgr, {}, {{7, {SLogicVector(300, 400, 0)}}});
        ASSERT_EQ(system("mkdir -p settings/skill"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/status.txt",
                                       "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\r\n"
                                       "0\t0\t0\t0\t0\r\n10000\t1\t0\t0\t1\r\n10000\t2\t0\t0\t1\r\n"));
        ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, "NpcStatus"), 1);
        ASSERT_EQ(SStatusStore::Init(), 1u);
    }
    void TearDown() override {
        // The base teardown runs first, so the map tables registered in BeforeCfgLoad outlast it.
        WorldPlayers::TearDown();
        EndTestMapTables();
    }
    // The role's player, entered on map 7 at (x, y, z).
    SPlayer* EnterAt(u32 id, const char* name, u32 slot, i32 x, i32 y, i32 z) {
        EnsureRole(name);
        std::string why;
        // The row must hold the position before Handoff brings the player in. EXPECT is used
        // because ASSERT cannot return from a function that gives back a pointer.
        EXPECT_TRUE(Sql("UPDATE role SET map_id = 7, pos_x = " + std::to_string(x) + ", pos_y = " + std::to_string(y) +
                            ", pos_z = " + std::to_string(z) + ", instance_id = 0 WHERE name = '" + name + "'",
                        &why))
            << why;
        Handoff(id, name, &conns[slot], &shared[slot]);
        Pass();
        return Player(id);
    }
};

TEST_F(MapPlayersStatus, PlayersWithinRangeOrAllOfTheMapGetTheStatus) {
    SMap* map = nullptr;
    OnWorld([&] { map = SMapPool::GetMap(SGetMapSet()->CreateMap(7, 0, 40000, 40000, 0)); });
    ASSERT_NE(map, nullptr);
    // The monster stands at (1000, 1000, 0): the first player 100 away, the second at 1000 exactly.
    SPlayer* nearP = EnterAt(61, "StatNear", 0, 1100, 1000, 0);
    // This player differs from the monster only in z, so a flat distance would be 0 and wrongly
    // put it in range.
    SPlayer* edgeP = EnterAt(62, "StatEdge", 1, 1000, 1000, 1000);
    ASSERT_TRUE(nearP && edgeP);
    // A failed ASSERT in here leaves only the lambda, which is harmless while it is the test's
    // last step.
    OnWorld([&] {
        SNpc* nearA = nearP->GetNpc();
        SNpc* edgeA = edgeP->GetNpc();
        ASSERT_TRUE(nearA && edgeA);
        ASSERT_EQ(nearA->GetMap(), map);
        ASSERT_EQ(edgeA->GetMap(), map);
        // Had entry changed the height, the distance would no longer be 1000 and the range check
        // below would prove nothing.
        ASSERT_EQ(edgeA->GetZ(), 1000);
        SNpc* monster = SNpcStore::GetNpc(SNpcStore::Create(1, -1));
        ASSERT_NE(monster, nullptr);
        ASSERT_EQ(SGetNpcSet()->Add(monster->GetIndex(), map->GetIndex(), SLogicVector(1000, 1000, 0)), 1u);
        SNpcAI* ai = monster->GetAICtrl();
        // The range is the fourth argument, between the second and third status parameters: 100 is
        // below 1000, while 1000 is not.
        ai->AddStatusToMapPlayers(1, 11, 12, 1000, 13);
        const SStatus* s = nearA->GetStatusList()->FindStatusByTpltID(1);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetIntVal(0), 11);
        EXPECT_EQ(s->GetIntVal(1), 12);
        EXPECT_EQ(s->GetIntVal(2), 13);
        EXPECT_FALSE(edgeA->GetStatusList()->IsHaveStatusByTemplateID(1));
        ai->AddStatusToMapPlayers(2, 0, 0, -1, 0);
        EXPECT_TRUE(nearA->GetStatusList()->IsHaveStatusByTemplateID(2));
        EXPECT_TRUE(edgeA->GetStatusList()->IsHaveStatusByTemplateID(2));
        // Off any map the call does nothing.
        SNpc* loose = SNpcStore::GetNpc(SNpcStore::Create(1, -1));
        ASSERT_NE(loose, nullptr);
        loose->GetAICtrl()->AddStatusToMapPlayers(1, 0, 0, -1, 0);
        // The one status is number 2 from the call with -1; had the loose monster reached this
        // player, status 1 would make it two.
        EXPECT_EQ(edgeA->GetStatusList()->GetStatuses().size(), 1u);
    });
}

}  // namespace
