// The running map: its grid from the template row, the zone walks, the once-a-second closing and an instance's
// close notices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/world_cfg_list.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/map/zone.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfg.h"
#include "world/npc/npc_store.h"

namespace {

std::vector<std::string> g_notices;

SNpc* AvatarOf(SPlayer* p) { return SNpcStore::GetNpc(static_cast<i32>(reinterpret_cast<intptr_t>(p)) - 1); }
void NoMap(SPlayer*, SMap*) {}
void NoSync(SPlayer*) {}
void NoSight(SPlayer*, i32, u32) {}
void NoChange(SPlayer*, u32, u32, u32, u32) {}
void Notice(SPlayer*, const char* text) { g_notices.push_back(text); }

class MapInstance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
        ASSERT_EQ(system("mkdir -p settings/map"), 0);
        // Rows: 1 the full grid, 2 one unit wider, 3 4096 x 4097, 4 width 0, 5 an empty channel closing at
        // once, 6 one that closes only while recycled, 7 and 8 instances living 3610 and 8 seconds.
        const char* rows =
            "map_id\tmap_name\tmap_width\tmap_hight\tmap_type\tmap_isinstance\tmap_ef_recycletime\t"
            "map_instance_lifetime\r\n0\t0\t0\t0\t0\t0\t0\t0\r\n"
            "1\tfull\t147456\t147456\t5\t0\t-1\t0\r\n"
            "2\twide\t147457\t147456\t5\t0\t-1\t0\r\n"
            "3\ttall\t4096\t4097\t5\t0\t-1\t0\r\n"
            "4\tflat\t0\t4096\t5\t0\t-1\t0\r\n"
            "5\tshort\t8192\t8192\t5\t0\t0\t0\r\n"
            "6\tkept\t8192\t8192\t5\t0\t-1\t0\r\n"
            "7\tcave\t8192\t8192\t1\t1\t-1\t3610\r\n"
            "8\tbrief\t8192\t8192\t1\t1\t-1\t8\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/map/maptemplate.txt", rows));
        m_mgr = SCreateLogicCfgMgr();
        ASSERT_EQ(m_mgr->RegCfg("MapTemplate", &SMapTemplateSet::m_Creator, 1), 1u);
        static SNpcCfgCreator npcCfg(ORV_SOURCE_DIR "/sample/settings/npc/npccfg.ini");
        ASSERT_EQ(m_mgr->RegCfg("NpcCfg", &npcCfg, 1), 1u);
        orvtest::RegListCfgsLeft(m_mgr);
        ASSERT_EQ(m_mgr->LoadAll(), 1u);
        ASSERT_EQ(m_list.Init(m_mgr), 1u);
        SBindCfgList(&m_list);
        ASSERT_EQ(SMapPool::InitSlots(4), 1u);
        ASSERT_EQ(SNpcStore::InitSlots(16), 1u);
        SMapNpcOps npcs;
        npcs.getNpc = SNpcStore::GetNpc;
        SSetMapNpcOps(npcs);
        g_notices.clear();
    }
    void TearDown() override {
        SMapPool::Unit();
        SNpcStore::Unit();
        SSetMapNpcOps(SMapNpcOps());
        SSetMapPlayerOps(SMapPlayerOps{});
        SBindCfgList(nullptr);
        m_list.Unit();
        m_mgr->UnloadAll();
        m_mgr->Release();
        ASSERT_EQ(chdir("/"), 0);
    }
    // A stand-in player on the map: an actor (not an avatar kind) the fake operations hand out as its avatar.
    SPlayer* FakePlayer(SMap* m) {
        SMapPlayerOps ops{AvatarOf, NoMap, NoMap, NoSync, NoSync, NoSight, NoSight, NoChange};
        ops.sysMsg = Notice;
        SSetMapPlayerOps(ops);
        const i32 n = SNpcStore::Create(1, -1);
        SPlayer* p = reinterpret_cast<SPlayer*>(static_cast<intptr_t>(n + 1));
        EXPECT_EQ(m->AddPlayer(p, SLogicVector(100, 100, 0)), 1u);
        return p;
    }

    orvtest::TempDir m_dir;
    ILogicCfgMgr* m_mgr = nullptr;
    SWorldCfgList m_list;
};

TEST_F(MapInstance, GridComesFromTheTemplateSizeUpTo1296Zones) {
    const struct {
        u32 tpl;
        i32 zones;  // -1: refused
    } cases[] = {{1, 1296}, {2, -1}, {3, 2}, {4, 0}, {9, -1}};
    for (const auto& c : cases) {
        const i32 used = g_ZoneStore.GetUsedCount();
        const i32 idx = SMapPool::OpenMap(c.tpl, -1, 0);
        if (c.zones < 0) {
            EXPECT_EQ(idx, -1) << c.tpl;
            EXPECT_EQ(g_ZoneStore.GetUsedCount(), used) << c.tpl;  // nothing kept
            continue;
        }
        ASSERT_GE(idx, 0) << c.tpl;
        SMap* m = SGetMap(idx);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetZoneCount(), c.zones) << c.tpl;
        EXPECT_EQ(m->GetRuntimeId(), static_cast<u32>(idx + 1));
        EXPECT_EQ(m->GetInstanceLv(), -1);
        EXPECT_NE(std::string(m->GetGameUUID()), "");
        if (c.tpl == 1) {
            // The first column ends in directions 1, 2, 3; the first row in 3, 4, 5.
            const SZone* z = m->GetZone(36 * 5);
            ASSERT_NE(z, nullptr);
            for (u32 d : {1u, 2u, 3u}) EXPECT_EQ(z->GetConnectZone(d), -1) << d;
            EXPECT_EQ(z->GetConnectZone(0), 36 * 6);
            EXPECT_EQ(z->GetConnectZone(6), 36 * 5 + 1);
            const SZone* first = m->GetZone(7);
            for (u32 d : {3u, 4u, 5u}) EXPECT_EQ(first->GetConnectZone(d), -1) << d;
            EXPECT_EQ(m->GetConnectedZone(first, 7), m->GetZone(36 + 8));
            EXPECT_EQ(m->GetZone(1296), nullptr);
        }
        SMapPool::DestroyMap(idx);
        EXPECT_EQ(SGetMap(idx), nullptr);
        EXPECT_EQ(g_ZoneStore.GetUsedCount(), used);
    }
}

TEST_F(MapInstance, WalksSurviveRemovalAndStopOrSkipAtDeadEntries) {
    SMap* m = SGetMap(SMapPool::OpenMap(5, -1, 0));
    ASSERT_NE(m, nullptr);
    SZone* z = m->GetZone(0);
    i32 a = SNpcStore::Create(1, -1), b = SNpcStore::Create(1, -1), c = SNpcStore::Create(1, -1);
    for (i32 n : {a, b, c}) ASSERT_EQ(z->AddNpc(n), 1u);
    EXPECT_EQ(z->AddNpc(15), 0u);  // a free slot
    // Removing the entry under the cursor: the walk goes on with the next one, nothing twice, nothing lost.
    z->RestartIterNpc();
    EXPECT_EQ(z->IterNpc()->GetIndex(), a);
    EXPECT_EQ(z->RemoveNpc(b), 1u);
    EXPECT_EQ(z->IterNpc()->GetIndex(), c);
    EXPECT_EQ(z->IterNpc(), nullptr);
    EXPECT_EQ(z->RemoveNpc(b), 0u);
    // Removing one behind the cursor does not make it skip.
    ASSERT_EQ(z->AddNpc(b), 1u);  // a, c, b
    z->RestartIterNpc();
    z->IterNpc();
    z->IterNpc();
    z->RemoveNpc(a);
    EXPECT_EQ(z->IterNpc()->GetIndex(), b);
    // A freed actor in the middle is skipped.
    ASSERT_EQ(z->AddNpc(a), 1u);  // c, b, a
    SNpcStore::Destroy(b);
    z->RestartIterNpc();
    EXPECT_EQ(z->IterNpc()->GetIndex(), c);
    EXPECT_EQ(z->IterNpc()->GetIndex(), a);
    EXPECT_EQ(z->IterNpc(), nullptr);
    // A player walk over no live player ends at once.
    z->RestartIterPlayer();
    EXPECT_EQ(z->IterPlayer(), nullptr);
}

TEST_F(MapInstance, EmptyMapsCloseByTheirRecycleTime) {
    SMap* now = SGetMap(SMapPool::OpenMap(5, -1, 0));
    SMap* kept = SGetMap(SMapPool::OpenMap(6, -1, 0));
    ASSERT_TRUE(now && kept);
    // Recycle time 0: the first empty tick once a player has been and gone; a map nobody entered yet waits its
    // first ten seconds for the player it was made for.
    SMap* awaited = SGetMap(SMapPool::OpenMap(5, -1, 0));
    ASSERT_NE(awaited, nullptr);
    EXPECT_EQ(now->RemovePlayer(FakePlayer(now)), 1u);
    now->TimeTrigger1FPS();
    EXPECT_EQ(now->IsClosing(), 1u);
    EXPECT_EQ(now->ChkClose(), 1u);
    for (int i = 1; i <= 9; ++i) awaited->TimeTrigger1FPS();
    EXPECT_EQ(awaited->IsClosing(), 0u);
    awaited->TimeTrigger1FPS();
    EXPECT_EQ(awaited->IsClosing(), 1u);
    for (int i = 0; i < 500; ++i) kept->TimeTrigger1FPS();
    EXPECT_EQ(kept->IsClosing(), 0u);  // -1: never by emptiness alone
    SCenterInstanceShrData shr;
    shr.Init();
    kept->SetShrData(&shr);
    SMap* fresh = SGetMap(SMapPool::OpenMap(6, -1, 0));
    ASSERT_NE(fresh, nullptr);
    fresh->SetShrData(&shr);
    shr.ChgComData(SISS_RECYCLING, 1);
    for (int i = 1; i <= 120; ++i) fresh->TimeTrigger1FPS();
    EXPECT_EQ(fresh->IsClosing(), 0u);
    fresh->TimeTrigger1FPS();
    EXPECT_EQ(fresh->IsClosing(), 1u);  // the 121st empty second while recycled
    // The no-recycle count stops the recycling once positive.
    kept->ModNoRecycleCnt(1);
    EXPECT_EQ(shr.GetComData(SISS_NORECYCLE), 1);
    EXPECT_EQ(shr.GetComData(SISS_RECYCLING), 0);
    shr.ChgComData(SISS_RECYCLING, 1);
    kept->ModNoRecycleCnt(-1);
    EXPECT_EQ(shr.GetComData(SISS_RECYCLING), 1);
    kept->ChgActivityData(42);
    EXPECT_EQ(shr.GetComData(SISS_ACTIVITY), 42);
}

TEST_F(MapInstance, InstancesWarnBeforeTheirEndAndCloseAtIt) {
    SMap* cave = SGetMap(SMapPool::OpenMap(7, 0, 0));
    ASSERT_NE(cave, nullptr);
    FakePlayer(cave);
    u32 firstAt = 0;
    while (!cave->IsClosing() && cave->GetSecondsAlive() < 5000) {
        cave->TimeTrigger1FPS();
        if (!firstAt && !g_notices.empty()) firstAt = cave->GetSecondsAlive();
    }
    EXPECT_EQ(firstAt, 10u);
    EXPECT_EQ(cave->GetSecondsAlive(), 3610u);
    ASSERT_EQ(g_notices.size(), 12u);  // 3600 down to 5 seconds left
    // Map string 0 of the sample's string table, with the seconds left.
    EXPECT_EQ(g_notices[0], "The instance closes in 3600 seconds.");
    EXPECT_EQ(g_notices[11], "The instance closes in 5 seconds.");

    g_notices.clear();
    SMap* brief = SGetMap(SMapPool::OpenMap(8, 0, 0));
    ASSERT_NE(brief, nullptr);
    FakePlayer(brief);
    while (!brief->IsClosing() && brief->GetSecondsAlive() < 100) brief->TimeTrigger1FPS();
    EXPECT_EQ(brief->GetSecondsAlive(), 10u);
    EXPECT_TRUE(g_notices.empty());
}

TEST_F(MapInstance, ScriptDataHasFourSlots) {
    SMap* m = SGetMap(SMapPool::OpenMap(5, -1, 0));
    ASSERT_NE(m, nullptr);
    m->SetData(3, 7);
    m->ModData(3, -2);
    m->SetData(-1, 9);
    m->SetData(4, 9);
    EXPECT_EQ(m->GetData(3), 5);
    EXPECT_EQ(m->GetData(4), 0);
    EXPECT_EQ(m->GetData(-1), 0);
    EXPECT_STREQ(m->GetName(), "short");
    EXPECT_EQ(m->GetType(), map_type_outside);
    EXPECT_EQ(m->CanRide(), 1u);
    // A template without a director column names no director: nothing to report.
    m->TimeTrigger1FPS();
    EXPECT_EQ(m->IsInvalidReported(), 0u);
}

}  // namespace

namespace {

TEST_F(MapInstance, TheMapsActorWalkRunsZoneByZoneAndFiltersByGroup) {
    SMap* m = SGetMap(SMapPool::OpenMap(5, -1, 0));  // 2 x 2 zones
    ASSERT_NE(m, nullptr);
    auto place = [&](i32 x, i32 y, const char* group) {
        const i32 n = SNpcStore::Create(1, -1);
        SNpcStore::GetNpc(n)->SetSpawnGroup(group);
        EXPECT_EQ(m->AddNpc(SNpcStore::GetNpc(n), SLogicVector(x, y, 0)), 1u);
        return n;
    };
    const i32 inLast = place(5000, 5000, "wolves");
    const i32 inFirst = place(100, 100, "boars");
    const i32 inSecond = place(5000, 100, "wolves");
    auto walk = [&](const char* group) {
        std::vector<i32> out;
        m->RestartIterNpc();
        while (SNpc* n = m->IterNpc(group)) out.push_back(n->GetIndex());
        return out;
    };
    EXPECT_EQ(walk(nullptr), (std::vector<i32>{inFirst, inSecond, inLast}));
    EXPECT_EQ(walk(""), (std::vector<i32>{inFirst, inSecond, inLast}));
    EXPECT_EQ(walk("wolves"), (std::vector<i32>{inSecond, inLast}));
    EXPECT_TRUE(walk("bears").empty());
    // At the end it stays at the end until restarted.
    EXPECT_EQ(m->IterNpc(), nullptr);
    m->RestartIterPlayer();
    EXPECT_EQ(m->IterPlayer(), nullptr);
}

}  // namespace
