// League land of house actors: the land number in their spawn group names, the house beside a land actor, and
// the player holding the land.
#include <gtest/gtest.h>

#include "../combat/skill_fixture.h"
#include "npc_fixture.h"
#include "world/map/map_template.h"
#include "world/society/league_map_arranger.h"

namespace orvtest {
namespace {

// Places house and land actors on a league's own map and checks what they read from their spawn
// group names and from each other. The fixture registers a type 4 map template, makes the map and
// installs a player hook, and Put then adds the actors. The hook answers with g_heldLand, so a
// test sets it before asking whether a player holds a land.
i32 g_heldLand = 0;

struct LeagueMapTemplates : SMapTemplateSetCreator {
    explicit LeagueMapTemplates(const std::string& path) { m_path = path; }
};

class LeagueLand : public NpcWorld {
protected:
    // Templates 1..661: 659 is the house, 661 a land actor.
    std::vector<NpcRow> Templates() const override {
        // Row n holds template n + 1, so rows[658] is the house 659 and rows[660] the land actor
        // 661.
        std::vector<NpcRow> rows(661, NpcRow{{"npcta_type", "1"}});
        rows[658]["npcta_name"] = "House";
        rows[660]["npcta_name"] = "Land";
        return rows;
    }
    // Map 1 is a league's own map (type 4).
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        ASSERT_TRUE(WriteFile(dir.file("maptemplate.txt"),
                              TabText(SMapTemplateSet::m_Creator.GetDecleration(), {{{"map_type", "4"}}})));
        // The registry is handed a raw pointer, so the fixture owns the creator in a member that
        // outlives this call.
        maps = std::make_unique<LeagueMapTemplates>(dir.file("maptemplate.txt"));
        m->RegCfg("MapTemplate", maps.get(), 1);
    }
    void SetUp() override {
        NpcWorld::SetUp();
        map = MakeMap();
        ASSERT_TRUE(map);
        SNpcPlayerOps ops;
        ops.leagueSyncAttr = [](SPlayer*, u32 i) { return i == 1 ? g_heldLand : 0; };
        SSetNpcPlayerOps(ops);
    }
    SNpc* Put(u32 tpl, const char* group, i32 x) {
        SNpc* n = Make(tpl, 1);
        if (!n) return nullptr;
        // The group is set before the actor enters the map, so it is already named when AddNpc
        // runs.
        n->SetSpawnGroup(group);
        return map->AddNpc(n, SLogicVector(x, 1000, 0)) ? n : nullptr;
    }
    std::unique_ptr<LeagueMapTemplates> maps;
    SMap* map = nullptr;
};

TEST_F(LeagueLand, LandNumbersComeFromTheSpawnGroupOfHousesAndLandActorsOnly) {
    const struct {
        u32 tpl;
        const char* group;
        u32 land;
    } cases[] = {{659, "l3", 3}, {661, "r5", 5}, {659, "r5", 0}, {661, "l3", 0}, {659, "", 0}, {1, "l3", 0}};
    // Raised before each use, so the six actors stand at 200, 300 and on to 700.
    i32 x = 100;
    for (const auto& c : cases) {
        SNpc* n = Put(c.tpl, c.group, x += 100);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->GetLeagueLandPos(), c.land) << c.tpl << " " << c.group;
    }
    EXPECT_EQ(SLeagueMapArranger::GetLeagueLandPos(-1), 0u);
}

TEST_F(LeagueLand, ALandActorFindsItsHouseNearbyAndThePlayerHoldingItsLand) {
    SNpc* house = Put(659, "l5", 1000);
    SNpc* land = Put(661, "r5", 4000);
    SNpc* other = Put(661, "r6", 4000);
    ASSERT_TRUE(house && land && other);
    // House and land actor are 3000 apart on x, inside the 4096 reach; moved to 8100 the house is
    // 4100 away, just past it.
    EXPECT_EQ(land->HaveLeagueLand(), 1u);
    EXPECT_EQ(SLeagueMapArranger::FindLand(land->GetIndex()), house->GetIndex());
    EXPECT_EQ(other->HaveLeagueLand(), 0u) << "no house of land 6";
    map->MoveNpc(house, SLogicVector(8100, 1000, 0));
    EXPECT_EQ(land->HaveLeagueLand(), 0u) << "the house is beyond 4096";

    int someone = 0;
    SPlayer* player = reinterpret_cast<SPlayer*>(&someone);
    g_heldLand = 5;
    EXPECT_EQ(land->IsPlayerLand(player), 1u);
    EXPECT_EQ(land->IsPlayerLand(nullptr), 0u);
    // The held land is still 5 and the group still says l5, so only the template, neither house
    // nor land actor, makes this 0.
    EXPECT_EQ(Put(1, "l5", 200)->IsPlayerLand(player), 0u) << "an actor without land";
    g_heldLand = 6;
    EXPECT_EQ(land->IsPlayerLand(player), 0u);
}

TEST_F(LeagueLand, MastersAndTheLeagueHouse) {
    SNpc* house = Put(659, "l1", 1000);
    ASSERT_TRUE(house);
    EXPECT_EQ(house->HasMaster(), 0u);
    house->SetMasterUUIDStr("0123456789abcdef");
    EXPECT_EQ(house->HasMaster(), 1u);
    // A league's own map, but no league copy reaches this world yet.
    ASSERT_EQ(map->GetType(), 4);
    EXPECT_EQ(house->IsLeagueMasterHouse(), 0u);
    // A null string clears the master instead of being ignored.
    house->SetMasterUUIDStr(nullptr);
    EXPECT_EQ(house->HasMaster(), 0u);
}

}  // namespace
}  // namespace orvtest
