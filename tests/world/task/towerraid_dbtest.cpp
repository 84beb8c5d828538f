// A tower raid's layer in a running world: its spawn groups at the "SGD<n>" points, the transporter and the
// special NPC at their named points, and the way a player (alone or through the team's captain) is sent into
// the layer's map.
#include "tests/world/player/team_helpers.h"
#include "tests/world/player/world_fixture.h"
#include "world/map/map.h"
#include "world/map/map_spawn_cfg.h"
#include "world/player/player_inst_choicer.h"
#include "world/player/wplayer_instance.h"
#include "world/npc/npc.h"
#include "world/society/wplayer_teamagent.h"
#include "world/task/special_task_cfg.h"

namespace {

// Sample templates: 12 the guide, 11 a monster.
constexpr u32 kGuide = 12;
constexpr u32 kMonster = 11;
constexpr u32 kFloor = 5;
constexpr u32 kLayerMap = 8;

std::string Revive(const std::vector<std::pair<std::string, i32>>& points) {
    std::string t = "revive_id\trevive_pos_info_x\trevive_pos_info_y\trevive_pos_info_z\trevive_pos_info_rol\t"
                    "revive_pos_info_pitch\trevive_pos_info_yaw\trevive_name\r\n0\t0\t0\t0\t0\t0\t0\t0\r\n";
    i32 id = 1;
    for (const auto& [name, x] : points)
        t += std::to_string(id++) + "\t" + std::to_string(x) + "\t2000\t0\t0\t0\t0\t" + name + "\r\n";
    return t;
}

// Layer 1 on map 8 (players arrive at "Entry"): the guide as transporter at "Gate", a monster as special NPC at
// "Altar", spawn group 2 four monsters of level 2 by formation "pack" of map 5 led by object 9. Layer 2 has no
// map.
std::string TowerTable() {
    std::string head = "tower_layer\ttower_map_id\ttower_map_player_pos\ttower_map_trans_npc_id\ttower_map_trans_npc_pos\t"
                       "tower_map_special_npc_id\ttower_map_special_npc_pos";
    static const char* const kCols[8] = {"npc_id", "cnt", "lv", "tmlt_mapid", "tmplategroupname", "base_npc_id",
                                         "range", "rand_dir"};
    std::string marks = "0\t0\t0\t0\t0\t0\t0";
    for (int g = 0; g < 13; ++g)
        for (const char* c : kCols) {
            head += std::string("\ttower_map_spawn_") + std::to_string(g) + "_" + c;
            marks += "\t0";
        }
    auto row = [](int layer, int map, const std::vector<std::string>& group1) {
        std::string r = std::to_string(layer) + "\t" + std::to_string(map) + "\tEntry\t" + std::to_string(kGuide) +
                        "\tGate\t" + std::to_string(kMonster) + "\tAltar";
        for (int g = 0; g < 13; ++g)
            for (int c = 0; c < 8; ++c) r += "\t" + (g == 1 ? group1[c] : std::string(c == 4 ? "" : "0"));
        return r;
    };
    const std::vector<std::string> group = {std::to_string(kMonster), "4", "2", "5", "pack", "9", "0", "0"};
    return head + "\r\n" + marks + "\r\n" + row(1, kLayerMap, group) + "\r\n" + row(2, 0, group) + "\r\n";
}

class TowerRaid : public wptest::WorldPlayers {
protected:
    void BeforeCfgLoad() override {
        wptest::RegTestMapTables(g_CfgMgr, {{kFloor, {}}, {kLayerMap, {}}}, {{kFloor, {}}, {kLayerMap, {}}});
        // The revive tables again, now with the names the layer's columns look up.
        ASSERT_TRUE(orvtest::WriteFile("settings/map/revive/5.txt",
                                       Revive({{"SGD2", 2000}, {"Gate", 2500}, {"Altar", 3000}})));
        ASSERT_TRUE(orvtest::WriteFile("settings/map/revive/8.txt", Revive({{"Entry", 1000}})));
        // Formation "pack": the leader (object 9) and three followers 100 apart.
        std::string spawn = "map_spawn_id\tmap_spawn_objtype\tmap_spawn_objid\tmap_spawn_lv\tmap_spawn_x\tmap_spawn_y\t"
                            "map_spawn_z\tmap_spawn_dir\tmap_spawn_rol\tmap_spawn_pitch\tmap_spawn_range\t"
                            "map_spawn_count\tmap_spawn_instance_lv_limit\tmap_spawn_instance_lv_limit_max\t"
                            "map_spawn_lvoffset\tmap_spawn_name\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
        for (int k = 0; k < 4; ++k)
            spawn += "0\t0\t" + std::to_string(k == 0 ? 9 : 20 + k) + "\t1\t" + std::to_string(500 + 100 * k) +
                     "\t500\t0\t0\t0\t0\t0\t1\t-1\t-1\t0\tpack\r\n";
        ASSERT_EQ(system("mkdir -p settings/map/spawn settings/task"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/map/spawn/5.txt", spawn));
        static SMapSpawnCfgCreator spawnCreator("./settings/map/spawn/5.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("MSpawn_5", &spawnCreator, 1), 1u);
        ASSERT_TRUE(orvtest::WriteFile("settings/task/towerraid.txt", TowerTable()));
        ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, "TowerRaid"), 1);
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        wptest::EndTestMapTables();
    }
    // The actors of a template on a map.
    std::vector<SNpc*> Of(i32 map, u32 tpl) {
        std::vector<SNpc*> out;
        OnWorld([&] {
            for (i32 i = 0; i < SNpcStore::GetCapacity(); ++i)
                if (SNpc* n = SNpcStore::GetNpc(i); n && n->GetMapIndex() == map && n->GetTemplateId() == tpl)
                    out.push_back(n);
        });
        return out;
    }
};

TEST_F(TowerRaid, LayersSpawnTheirGroupsAndNpcsAtTheirNamedPoints) {
    const i32 floor = MakeMap(kFloor);
    const i32 ref = PlaceNpc(floor, 1000, 1000);
    const STowerRaidCfg* tower = nullptr;
    OnWorld([&] {
        tower = SGetTowerRaid();
        ASSERT_NE(tower, nullptr);
        SNpc* at = SNpcStore::GetNpc(ref);
        tower->SpawnTranser(at, 1);
        tower->SpawnSpecail(at, 1);
        // No layer 0 or 3, no group 0 or 14, and group 1 names no template.
        for (i32 layer : {0, 3}) tower->SpawnTranser(at, layer);
        for (i32 group : {0, 1, 14}) tower->Spawn(at, 1, group);
        tower->SpawnTranser(nullptr, 1);
    });
    const std::vector<SNpc*> guides = Of(floor, kGuide);
    ASSERT_EQ(guides.size(), 1u);
    EXPECT_EQ(guides[0]->GetX(), 2500);
    ASSERT_EQ(Of(floor, kMonster).size(), 1u);
    EXPECT_EQ(Of(floor, kMonster)[0]->GetX(), 3000);
    // Group 2: the formation around "SGD2" (2000, 2000), its leader at the point.
    OnWorld([&] { tower->Spawn(SNpcStore::GetNpc(ref), 1, 2); });
    std::vector<SNpc*> monsters = Of(floor, kMonster);
    EXPECT_EQ(monsters.size(), 1u + 4u);
    u32 atPoint = 0;
    for (SNpc* m : monsters)
        if (m->GetX() == 2000 && m->GetY() == 2000) ++atPoint;
    EXPECT_GE(atPoint, 1u);
}

TEST_F(TowerRaid, APlayerAloneResetsAndEntersTheLayerAndATeamGoesThroughItsCaptain) {
    MakeMap(kFloor);
    MakeMap(kLayerMap, 0, 3);
    SPlayer* alone = Enter(701, "TowerClimber", 0, kFloor, 1000, 1000);
    SPlayer* captain = Enter(702, "TowerCaptain", 1, kFloor, 1100, 1000);
    SPlayer* member = Enter(703, "TowerMember", 2, kFloor, 1200, 1000);
    ASSERT_TRUE(alone && captain && member);
    OnWorld([&] {
        const STowerRaidCfg* tower = SGetTowerRaid();
        tower->Trans(alone, 2);  // a layer without a map
        EXPECT_EQ(alone->GetInstanceAgent().IsPending(), 0u);
        tower->Trans(alone, 1);
        // The entry asks the center for the layer's instance.
        EXPECT_EQ(alone->GetInstanceAgent().IsPending(), 1u);
        SWorldTeamRegestry* team = wptest::FormTeam(31, {captain, member});
        ASSERT_NE(team, nullptr);
        tower->Trans(member, 1);
        EXPECT_EQ(member->GetInstanceAgent().IsPending(), 0u);
        wptest::EndTeam(31, {captain, member});
        // A captain on another world: nothing is asked.
        SGetWorldTeamAgentMgr()->CrtReg(32);
        wptest::CenterMsg(wptest::JoinMsg(member->GetPlayerId(), 32, 1, {}));
        SWorldTeamRegestry* away = SGetWorldTeamAgentMgr()->FindTeamRegistry(32);
        ASSERT_NE(away, nullptr);
        tower->Trans(member, 1);
        wptest::EndTeam(32, {member});
    });
    // One team entry reached the center, the team's: the layer's map with the layer as its first value, from
    // the floor the member stood on.
    Pass();
    u32 entries = 0;
    for (const std::string& m : center.raw) {
        if (m.size() < 2 || m[0] != 5 || m[1] != 0) continue;
        ++entries;
        ASSERT_EQ(m.size(), 35u);
        u32 team = 0, from = 0;
        u16 map = 0, pos = 0, fromTpl = 0;
        i32 layer = 0;
        std::memcpy(&team, &m[2], 4), std::memcpy(&map, &m[6], 2), std::memcpy(&pos, &m[10], 2);
        std::memcpy(&layer, &m[13], 4), std::memcpy(&fromTpl, &m[29], 2), std::memcpy(&from, &m[31], 4);
        EXPECT_EQ(team, 31u);
        EXPECT_EQ(map, kLayerMap);
        EXPECT_EQ(pos, 1u);
        EXPECT_EQ(m[12], 1);
        EXPECT_EQ(layer, 1);
        EXPECT_EQ(fromTpl, kFloor);
    }
    EXPECT_EQ(entries, 1u);
    // The captain asked the center to reset the layer's instance for the team.
    Pass();
    EXPECT_TRUE(Sent("CTeamMgr:ReqRstInst(702," + std::to_string(kLayerMap) + ")"));
    EXPECT_FALSE(SentPrefix("CTeamMgr:ReqRstInst(703,"));
    // The center answers the lone climber with the layer's map 3, which this world runs: the climber goes there.
    OnWorld([&] { SGetMapSet()->ApplyRegInstance(kLayerMap, 3, nullptr); });
    u8 answer[12] = {2, 4};
    const u32 id = 701, map = kLayerMap, inst = 3;
    std::memcpy(answer + 2, &id, 4);
    std::memcpy(answer + 6, &map, 2);
    std::memcpy(answer + 8, &inst, 4);
    ASSERT_TRUE(Runner(1)->PushPack(0, answer, sizeof answer));
    EXPECT_TRUE(PassUntil([&] {
        u32 tpl = 0;
        OnWorld([&] {
            SMap* m = alone->GetMap();
            tpl = m ? m->GetTemplateID() : 0;
        });
        return tpl == kLayerMap;
    }));
}

}  // namespace
