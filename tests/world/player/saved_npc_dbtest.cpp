// Saved NPCs through a running world and the real database: an actor placed on a map and saved comes back
// with its statuses and values when its map opens again; a row whose template is not savable stays away.
#include <string>

#include "tests/world/npc/npc_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcstatus.h"
#include "world/combat/skill_cfgs.h"
#include "world/map/map_pos_cfgs.h"
#include "world/npc/npc.h"

namespace {

using namespace wptest;

constexpr u32 kMap = 37;

class SavedNpcMap : public WorldPlayers {
protected:
    void BeforeCfgLoad() override {
        // Template 1 is savable, 2 is not; no player enters.
        std::vector<orvtest::NpcRow> rows = {{{"npcta_name", "Tent"}, {"npcta_type", "1"}, {"npcta_cansave", "1"}},
                                             {{"npcta_name", "Cart"}, {"npcta_type", "1"}}};
        // Limits above the saved life and mana, which read no higher than their limits, and ministun lines.
        for (orvtest::NpcRow& r : rows)
            for (int g = 0; g < 4; ++g)
                for (const char* a : {"npcta_life_", "npcta_mana_", "npcta_ministunresist_"}) {
                    r[a + std::to_string(4 * g)] = "100";
                    r[a + std::to_string(4 * g + 3)] = "1000";
                }
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/npctemplate.txt", orvtest::NpcTemplateText(rows)));
        ASSERT_EQ(system("mkdir -p settings/skill"), 0);
        // Statuses 1 and 2 are saved.
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/status.txt",
                                       "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\t"
                                       "status_save\tstatus_offline\r\n0\t0\t0\t0\t0\t0\t0\r\n"
                                       "60000\t1\t0\t0\t2\t1\t0\r\n60000\t2\t0\t0\t2\t1\t0\r\n"));
        ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, "NpcStatus"), 1);
        ASSERT_EQ(SStatusStore::Init(), 1u);
        RegTestMapTables(g_CfgMgr,
                         {{kMap, {{"map_width", 8192}, {"map_hight", 8192}, {"map_type", 0}, {"map_isinstance", 0}, {"map_ef_recycletime", -1}}}},
                         {});
        // The arrangement names the map for world 1; the center's order opens it.
        std::string cols, zeros, row;
        for (int i = 1; i <= 128; ++i) {
            cols += (i > 1 ? "\t" : "") + std::string("ID") + std::to_string(i);
            zeros += i > 1 ? "\t0" : "0";
            row += i == 1 ? std::to_string(kMap) : "\t0";
        }
        ASSERT_TRUE(orvtest::WriteFile("settings/map/maparrange.txt", cols + "\r\n" + zeros + "\r\n" + row + "\r\n"));
        ASSERT_EQ(g_CfgMgr->RegCfg("MapArrange", &SMapArrange::m_Creator, 1), 1u);
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        EndTestMapTables();
    }
    // The center's shared block of the channel, which the map writes until the world closes it.
    SCenterInstanceShrData shr;
    SNpc* Find(const char* name) {
        SNpc* n = nullptr;
        OnWorld([&] { n = SGetNpcSet()->FindNpcByName(name); });
        return n;
    }
};

TEST_F(SavedNpcMap, ASavedActorComesBackAtItsPlaceWithItsStatusesAndValuesWhenItsMapOpens) {
    ASSERT_TRUE(Sql("DELETE FROM saved_npc WHERE uuid LIKE 'rt-%'"));
    ASSERT_TRUE(Sql("DELETE FROM npc_map_relation WHERE uuid LIKE 'rt-%'"));
    // A row of the unsavable template placed on the same map.
    ASSERT_TRUE(Sql("INSERT INTO saved_npc (uuid, template_id, level, name) VALUES ('rt-cart', 2, 1, 'Cart')"));
    ASSERT_TRUE(Sql("INSERT INTO npc_map_relation VALUES ('rt-cart', " + std::to_string(kMap) + ", 0, 900, 900, 0)"));

    const i32 map = MakeMap(kMap);
    u32 created = 0;
    OnWorld([&] {
        SNpcSet* set = SGetNpcSet();
        const i32 idx = set->Create(1, 7, 0, 0, 0, 0);
        SNpc* n = SNpcStore::GetNpc(idx);
        ASSERT_NE(n, nullptr);
        n->SetUUID(SLUUID("rt-tent"));
        // Entering the map records the placement and marks the actor for saving.
        ASSERT_EQ(set->Add(idx, map, SLogicVector(1500, 2500, 0)), 1u);
        EXPECT_EQ(n->IsNeedSave(), 1u);
        n->SetName("Tent of Alys");
        n->SetMasterName("Alys");
        n->SetMasterUUID(SLUUID("rt-alys"));
        n->SetLife(77);
        n->SetMana(33);
        n->SetUserId(0x10203);
        n->SetDescribe("a green tent", 12);
        for (u32 i = 0; i < 6; ++i) n->SetValueBuffVal(i, static_cast<i32>(100 + i), 0);
        n->SetUnValueBuffVal(0, 0xFFFFFFF0u);
        n->SetUnValueBuffVal(1, 9);
        ASSERT_NE(n->GetStatusList()->AddStatus(idx, 1, 0, 0, 11, 12, nullptr, 13), 0u);
        ASSERT_NE(n->GetStatusList()->AddStatus(idx, 2, 0, 0, 21, 22, nullptr, 23), 0u);
        created = n->GetCreateTime();
        n->Save();
        EXPECT_EQ(n->IsNeedSave(), 0u);
    });
    ASSERT_TRUE(PassUntil([&] {
        return SqlValue("SELECT COUNT(*) FROM saved_npc JOIN npc_map_relation USING (uuid) WHERE uuid = 'rt-tent'") ==
               "1";
    }));
    OnWorld([&] {
        SGetNpcSet()->Destroy(SGetNpcSet()->FindNpcIdxByName("Tent of Alys"));
        SGetMapSet()->DestroyMap(map);
    });
    ASSERT_EQ(Find("Tent of Alys"), nullptr);

    // The center's order opens the map again, as its only channel.
    shr.ChgComData(SISS_FIRST, 1);
    OnWorld([&] {
        u8 order[93] = {2, 0, 1, 0, 0, 0, static_cast<u8>(kMap), static_cast<u8>(kMap >> 8), 0xFF};
        const i32 block = g_Maps.alloc.AllocIdx();
        ASSERT_GE(block, 0);
        std::memcpy(order + 11, &block, 4);
        const u64 addr = reinterpret_cast<u64>(&shr);
        std::memcpy(order + 69, &addr, 8);
        SGetMapSet()->ProcessCenterMsg(order, sizeof order);
        ASSERT_GE(SGetMapSet()->FindInstanceIdx(kMap, 1), 0);
    });
    ASSERT_TRUE(PassUntil([&] { return Find("Tent of Alys") != nullptr; }));
    OnWorld([&] {
        SNpc* n = SGetNpcSet()->FindNpcByName("Tent of Alys");
        ASSERT_NE(n, nullptr);
        ASSERT_NE(n->GetMap(), nullptr);
        EXPECT_EQ(n->GetMap()->GetTemplateID(), kMap);
        EXPECT_EQ(n->GetX(), 1500);
        EXPECT_EQ(n->GetY(), 2500);
        EXPECT_EQ(n->GetTemplateId(), 1u);
        EXPECT_EQ(n->GetLevel(), 7);
        EXPECT_EQ(n->GetLife(), 77);
        EXPECT_EQ(n->GetMana(), 33);
        EXPECT_EQ(std::string(n->GetUUIDStr()), "rt-tent");
        EXPECT_EQ(std::string(n->GetMasterUUIDStr()), "rt-alys");
        EXPECT_EQ(std::string(n->GetMasterName()), "Alys");
        EXPECT_EQ(std::string(n->GetDescribe()), "a green tent");
        EXPECT_EQ(n->GetCreateTime(), created);
        // The user-id record keeps the low 16 bits.
        EXPECT_EQ(n->GetUserId(), 0x0203u);
        for (u32 i = 0; i < 6; ++i) EXPECT_EQ(n->GetValueBuffVal(i), static_cast<i32>(100 + i)) << i;
        EXPECT_EQ(n->GetUnValueBuffVal(0), 0xFFFFFFF0u);
        EXPECT_EQ(n->GetUnValueBuffVal(1), 9u);
        EXPECT_EQ(n->GetMinistunLinePercent(), 100);
        const auto& statuses = n->GetStatusList()->GetStatuses();
        ASSERT_EQ(statuses.size(), 2u);
        for (u32 k = 0; k < 2; ++k) {
            EXPECT_EQ(statuses[k]->GetTempID(), k + 1);
            EXPECT_EQ(statuses[k]->GetIntVal(0), static_cast<i32>(11 + 10 * k));
            EXPECT_EQ(statuses[k]->GetIntVal(2), static_cast<i32>(13 + 10 * k));
        }
        // Restored, not placed anew: it is not marked for saving.
        EXPECT_EQ(n->IsNeedSave(), 0u);
        EXPECT_EQ(SGetNpcSet()->FindNpcByName("Cart"), nullptr);
    });
}

}  // namespace
