// The map spawner over a real spawn table and fake actor operations: placement at the point, levels by
// instance level, refills after the respawn delay, points without rebirth, level limits, style 2, group
// refills to a total; and the map's entry and zone searches around positions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_pool.h"
#include "world/map/map_spawner.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfg.h"
#include "world/npc/npc_store.h"

namespace {

// One entry for each actor that Create put on a map, in the order of creation, with the level and
// position the spawner asked for.
struct Made {
    i32 npc, level;
    SLogicVector pos;
};
// Create appends to it and the tests read it by index. SetUp empties it, and the level test
// empties it again for each case so that entry 0 belongs to that case.
std::vector<Made> g_made;
// Template 50 revives after 60 frames (3 s); 51 is a scene object.
u32 TplInt(u32 tpl, i32 col, i32& out) {
    if (tpl != 50 && tpl != 51) return 0;
    // The type column reads 4 for template 51 and 1 for template 50. Other columns read 0 but
    // still count as found, while an unknown template has already returned 0 and left out
    // untouched.
    out = col == kNpcTplTypeCol ? (tpl == 51 ? 4 : 1) : 0;
    return 1;
}
// Accepts the wanted position as it is, so g_made shows exactly what the spawner chose and a point
// of range 0 can be compared for equality.
u32 Place(u32, i32, const SLogicVector&, const SLogicVector& to, SLogicVector& out) {
    out = to;
    return 1;
}
i32 Frames(u32) { return 60; }
i32 Create(u32, i32 level, i32 map, const SLogicVector& pos, i32, i32, i32) {
    // The order matters: a full store gives a negative index, which must not reach GetNpc. Only an
    // actor the map accepted is recorded, so the size of g_made counts successful spawns.
    const i32 n = SNpcStore::Create(1, -1);
    if (n < 0 || !SGetMap(map)->AddNpc(SNpcStore::GetNpc(n), pos)) return -1;
    g_made.push_back({n, level, pos});
    return n;
}
void Bind(i32 npc, const SLogicVector&, i32 spawnId, const char* group, i32) {
    SNpc* n = SNpcStore::GetNpc(npc);
    n->SetUnaryAttr(SNUA_SPAWNID, spawnId);
    n->SetSpawnGroup(group);
}

// Columns of a spawn row, in table order.
std::string Row(int id, int obj, int lv, int x, int y, int range, int count, int lvLimit, int off, const char* group,
                int initDisable, int reborn, int style) {
    // These 29 values must stay in step with the header text in SetUp, because a value belongs to
    // its column by position alone. The z column is fixed at 1, which is why the tests expect
    // actors at (1000, 1000, 1), and the upper level limit is fixed at -1.
    const std::vector<std::string> v = {std::to_string(id), "0", std::to_string(obj), std::to_string(lv),
                                        std::to_string(x), std::to_string(y), "1", "0", "0", "0",
                                        std::to_string(range), std::to_string(count), std::to_string(lvLimit), "-1",
                                        std::to_string(off), group, std::to_string(initDisable),
                                        std::to_string(reborn), "0", "0", "", "0", "0", "0", "0", "0", "0", "0",
                                        std::to_string(style)};
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "\t" : "") + v[i];
    return s + "\r\n";
}

// Builds a small world in a temporary directory: tables are written and loaded, the list is bound,
// then the pools and the fake operations are set. Tests open a map, move the clock by hand and
// call TimeTrigger1FPS, then compare g_made with the live counts of the spawn records.
class Spawner : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first, because the table paths below are relative to the working directory.
        ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
        ASSERT_EQ(system("mkdir -p settings/map/spawn"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/map/maptemplate.txt",
                                       "map_id\tmap_name\tmap_width\tmap_hight\tmap_type\tmap_isinstance\t"
                                       "map_ef_recycletime\tmap_instance_lifetime\r\n0\t0\t0\t0\t0\t0\t0\t0\r\n"
                                       "1\tfield\t8192\t8192\t5\t0\t-1\t0\r\n"
                                       "2\tcave\t8192\t8192\t1\t1\t-1\t-1\r\n"));
        const std::string head = "map_spawn_id\tmap_spawn_objtype\tmap_spawn_objid\tmap_spawn_lv\tmap_spawn_x\tmap_spawn_y\t"
               "map_spawn_z\tmap_spawn_dir\tmap_spawn_rol\tmap_spawn_pitch\tmap_spawn_range\tmap_spawn_count\t"
               "map_spawn_instance_lv_limit\tmap_spawn_instance_lv_limit_max\tmap_spawn_lvoffset\tmap_spawn_name\t"
               "map_spawn_initdisable\tmap_spawn_autoreborn\tmap_spawn_moviestay\tmap_spawn_camp\t"
               "map_spawn_movierolename\tmap_spawn_movie_x\tmap_spawn_movie_y\tmap_spawn_movie_z\t"
               "map_spawn_movie_dir\tmap_spawn_movie_rol\tmap_spawn_movie_pitch\tmap_spawn_flag\tmap_spawn_style\r\n";
        // Takes the line after the header, which is no spawn point: map 1 ends up with 5 records,
        // and record 0 is the row with id 1.
        const std::string skip = Row(0, 1, 0, 0, 0, 0, 0, 0, 0, "0", 0, 0, 0);
        // Map 1: a refilling point of 3 at (1000, 1000), a point without rebirth, a style-2 point, two
        // points of 4 in group "pair". Map 2: level 10 with offset 3, and a point from instance level 1.
        ASSERT_TRUE(orvtest::WriteFile("settings/map/spawn/1.txt",
                                       head + skip + Row(1, 50, 5, 1000, 1000, 0, 3, -1, 0, "three", 0, 1, 0) +
                                           Row(2, 50, 5, 3000, 3000, 100, 2, -1, 0, "once", 0, 0, 0) +
                                           Row(3, 50, 5, 5000, 5000, 0, 2, -1, 0, "styled", 0, 1, 2) +
                                           Row(4, 50, 5, 6000, 1000, 50, 4, -1, 0, "pair", 1, 1, 0) +
                                           Row(5, 50, 5, 6000, 2000, 50, 4, -1, 0, "pair", 1, 1, 0)));
        ASSERT_TRUE(orvtest::WriteFile("settings/map/spawn/2.txt",
                                       head + skip + Row(1, 50, 10, 1000, 1000, 0, 1, -1, 3, "lv", 0, 1, 0) +
                                           Row(2, 50, 5, 2000, 2000, 0, 1, 1, 0, "deep", 0, 1, 0)));
        m_mgr = SCreateLogicCfgMgr();
        ASSERT_EQ(m_mgr->RegCfg("MapTemplate", &SMapTemplateSet::m_Creator, 1), 1u);
        // Static, because the manager is handed their addresses and goes on being used after SetUp
        // returns.
        static SMapSpawnCfgCreator spawn1("./settings/map/spawn/1.txt"), spawn2("./settings/map/spawn/2.txt");
        ASSERT_EQ(m_mgr->RegCfg("MSpawn_1", &spawn1, 1), 1u);
        ASSERT_EQ(m_mgr->RegCfg("MSpawn_2", &spawn2, 1), 1u);
        static SNpcCfgCreator npcCfg(ORV_SOURCE_DIR "/sample/settings/npc/npccfg.ini");
        ASSERT_EQ(m_mgr->RegCfg("NpcCfg", &npcCfg, 1), 1u);
        orvtest::RegListCfgsLeft(m_mgr);
        ASSERT_EQ(m_mgr->LoadAll(), 1u);
        // The list makes its sub-managers when it is built.
        SSetCfgSubMgrFactory(SMakeWorldMapCfgSubMgr);
        m_list = std::make_unique<SWorldCfgList>();
        ASSERT_EQ(m_list->Init(m_mgr), 1u);
        SBindCfgList(m_list.get());
        ASSERT_EQ(SMapPool::InitSlots(4), 1u);
        ASSERT_EQ(SNpcStore::InitSlots(64), 1u);
        SMapNpcOps npcs;
        npcs.getNpc = SNpcStore::GetNpc;
        SSetMapNpcOps(npcs);
        SMapSpawnOps ops;
        ops.templateInt = TplInt;
        ops.findPlace = Place;
        ops.reviveFrame = Frames;
        ops.create = Create;
        ops.bind = Bind;
        // Both sets of operations are in place before a test opens a map, since opening already
        // creates actors through them.
        SSetMapSpawnOps(ops);
        g_made.clear();
        // The clock stands still at this second until a test sets it, so respawn delays can be
        // checked to the second without waiting.
        SSetUnixTimeStamp(1000000);
    }
    void TearDown() override {
        // Maps and actors go first, while the operations and tables they work with are still
        // there. The list is unbound before it is destroyed, and destroyed before the manager
        // unloads the tables.
        SMapPool::Unit();
        SNpcStore::Unit();
        SSetMapNpcOps(SMapNpcOps());
        SSetMapSpawnOps(SMapSpawnOps());
        SBindCfgList(nullptr);
        if (m_list) m_list->Unit();
        m_list.reset();
        SSetCfgSubMgrFactory(nullptr);
        m_mgr->UnloadAll();
        m_mgr->Release();
        // Leaves the temporary directory before m_dir is destroyed.
        ASSERT_EQ(chdir("/"), 0);
    }
    // Opens a map and runs its opening step, after which g_made holds the first fill. A failure
    // here is only recorded and may return null, so callers assert the result themselves.
    SMap* Open(u32 tpl, i32 level) {
        const i32 idx = SMapPool::OpenMap(tpl, level, 0);
        EXPECT_GE(idx, 0);
        SMap* m = SMapPool::GetMap(idx);
        if (m) m->OnMapOpen();
        return m;
    }
    // The argument is the zero-based record index, one less than the id in the row: Live(m, 0) is
    // the point with id 1.
    i32 Live(SMap* m, i32 spawn) { return m->GetSpawner().GetRecord(spawn)->live; }

    orvtest::TempDir m_dir;
    ILogicCfgMgr* m_mgr = nullptr;
    std::unique_ptr<SWorldCfgList> m_list;
};

TEST_F(Spawner, PointsFillAtOpenAndRefillOnlyAfterTheirDelay) {
    SMap* m = Open(1, -1);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(SGetMapSpawnCfg(1), nullptr);
    ASSERT_EQ(m->GetSpawner().GetRecordCount(), 5);
    // Three exactly at the point of range 0; the point without rebirth once; style 2 and disabled ones none.
    ASSERT_EQ(g_made.size(), 5u);
    // Entries 0 to 2 come from the first point, entries 3 and 4 from the point without rebirth; 3
    // + 2 makes the 5 above.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g_made[i].pos, SLogicVector(1000, 1000, 1));
    EXPECT_EQ(Live(m, 0), 3);
    EXPECT_EQ(Live(m, 1), 2);
    EXPECT_EQ(Live(m, 2), 0);
    EXPECT_EQ(m->CalcSpawnCnt("three", 1), 3);
    EXPECT_EQ(m->IsSpawnFinished("three"), 1u);
    EXPECT_EQ(m->IsSpawnFinished("pair"), 0u);  // disabled and below its count

    // One of three leaves the map: nothing before the 3 s delay, exactly one after it.
    m->RemoveNpc(SNpcStore::GetNpc(g_made[0].npc));
    // The count drops as soon as the actor leaves the map, without waiting for a tick.
    EXPECT_EQ(Live(m, 0), 2);
    m->TimeTrigger1FPS();
    // Two seconds after the removal is still short of the 3 s delay; the tick at 1000003 is the
    // first that may refill.
    SSetUnixTimeStamp(1000002);
    m->TimeTrigger1FPS();
    EXPECT_EQ(g_made.size(), 5u);
    SSetUnixTimeStamp(1000003);
    m->TimeTrigger1FPS();
    ASSERT_EQ(g_made.size(), 6u);
    EXPECT_EQ(Live(m, 0), 3);

    // The point without rebirth never refills until its group is enabled again.
    m->RemoveNpc(SNpcStore::GetNpc(g_made[3].npc));
    // A hundred seconds is far past the delay, so it is the missing rebirth and not the wait that
    // keeps the count at 1.
    SSetUnixTimeStamp(1000100);
    m->TimeTrigger1FPS();
    EXPECT_EQ(Live(m, 1), 1);
    // Enabling fills the gap at once, from 1 back to 2, with no tick in between.
    m->EnableSpawn("once", 1);
    EXPECT_EQ(Live(m, 1), 2);

    // Style 2 stays empty whatever asks.
    m->EnableSpawn("styled", 1);
    m->ReSpawnGroupByMaxCnt("styled", -1);
    EXPECT_EQ(Live(m, 2), 0);
}

// Both points hold at most 4 and start disabled, yet the group call fills them. A total of 5 is
// split as 4 + 1, and the test accepts either point as the one filled first.
TEST_F(Spawner, AGroupRefillsToItsTotalAcrossItsPoints) {
    SMap* m = Open(1, -1);
    ASSERT_NE(m, nullptr);
    m->ReSpawnGroupByMaxCnt("pair", 5);
    const SMapSpawnRecord* a = m->GetSpawner().GetRecord(3);
    const SMapSpawnRecord* b = m->GetSpawner().GetRecord(4);
    EXPECT_TRUE((a->target == 4 && b->target == 1) || (a->target == 1 && b->target == 4))
        << a->target << " " << b->target;
    EXPECT_EQ(a->live + b->live, 5);
    EXPECT_EQ(m->CalcSpawnCnt("pair", 1), 5);
}

TEST_F(Spawner, LevelsFollowTheInstanceLevelAndLevelLimitsHold) {
    struct Case {
        i32 level;
        i32 actorLevel;
        size_t made;  // the point limited to level 1 spawns from level 1 on
    } cases[] = {{0, 10, 1}, {1, 11, 2}, {2, 13, 2}};
    // Base level 10 with offset 3 gives 10, 11 and 13 at instance levels 0, 1 and 2, so the offset
    // is not simply added once per level. The second point needs level 1, hence one actor at level
    // 0 and two afterwards.
    for (const Case& c : cases) {
        g_made.clear();
        SMap* m = Open(2, c.level);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(g_made.size(), c.made) << c.level;
        EXPECT_EQ(g_made[0].level, c.actorLevel) << c.level;
        // Each case gets a fresh map and gives its slot back before the next one opens.
        SMapPool::DestroyMap(m->GetIndex());
    }
}

TEST_F(Spawner, PlacementsAndSearchesAroundPositions) {
    SMap* m = Open(1, -1);  // 2 x 2 zones
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->MapCoordToZoneIdx(SLogicVector(0, 0, 0)), 0);
    // A negative z is outside the map even where x and y are inside, and CanAddNpc refuses the
    // same position below.
    EXPECT_EQ(m->MapCoordToZoneIdx(SLogicVector(100, 100, -1)), -1);
    const i32 n = SNpcStore::Create(1, -1);
    SLogicVector out;
    EXPECT_EQ(m->CanAddNpc(SNpcStore::GetNpc(n), SLogicVector(100, 100, -1), out), 0u);
    SZone* zones[9] = {};
    // Zones are 8192 / 2 = 4096 wide. From (5000, 5000) a reach of 4097 goes down to 903 on both
    // axes, so all 4 zones are found.
    EXPECT_EQ(m->SearchAroundZone(SLogicVector(5000, 5000, 0), zones, 9, 4097), 4);
    // The reach would cross into other zones (100 + 4097 = 4197), but the array has room for one,
    // and the zone holding the position comes first.
    ASSERT_EQ(m->SearchAroundZone(SLogicVector(100, 100, 0), zones, 1, 4097), 1);
    EXPECT_EQ(zones[0], m->GetZone(0));
    // In x, 4000 + 100 = 4100 passes the border at 4096; in y, the span 0 to 200 stays inside, so
    // one neighbour is added.
    ASSERT_EQ(m->SearchAroundZone(SLogicVector(4000, 100, 0), zones, 9, 100), 2);
    EXPECT_EQ(zones[1], m->GetZone(1));  // only the +x neighbour (direction 6)
    EXPECT_EQ(m->SearchAroundZone(SLogicVector(4000, 100, 0), nullptr, 9, 100), 0);
}

}  // namespace
