// A player changes map to one that a second world core runs: the first world hands it to the center's
// transport, which picks the world that runs the map, and the second world takes over the same player object.
#include "tests/world/player/two_worlds_fixture.h"
#include "world/map/map.h"
#include "world/npc/npc.h"

namespace {

using namespace wptest;

// Channel maps 31 and 32, which the center's map manager places on the two worlds.
class TwoWorldMaps : public TwoWorlds {
protected:
    void BeforeCfgLoad() override {
        const std::map<std::string, i32> row = {
            {"map_width", 20000}, {"map_hight", 20000}, {"map_isinstance", 0}, {"map_ef_playercount", 100}, {"map_ef_recycletime", -1}};
        RegTestMapTables(g_CfgMgr, {{31, row}, {32, row}}, {});
    }
    void TearDown() override {
        TwoWorlds::TearDown();
        EndTestMapTables();
    }
};

TEST_F(TwoWorldMaps, ChangeToAMapOfTheSecondWorldArrivesThereWithItsState) {
    UseCenterMaps();
    // Equal hot values put the first channel on world 1, the second on the cooler world 2.
    OnCenter([&] {
        EXPECT_EQ(CMaps()->CreateInstance(31, 0, 0, nullptr, 0, nullptr, nullptr, 0), 1u);
        EXPECT_EQ(CMaps()->CreateInstance(32, 0, 0, nullptr, 0, nullptr, nullptr, 0), 1u);
    });
    i32 first = -1, second = -1;
    ASSERT_TRUE(ExchangeUntil([&] {
        OnWorld([&] { first = SGetMapSet()->FindInstanceIdx(31, 1); });
        OnWorld2([&] { second = SGetMapSet()->FindInstanceIdx(32, 1); });
        return first >= 0 && second >= 0;
    }));
    EnsureRole("Quin", "acc");
    std::string why;
    ASSERT_TRUE(Sql("UPDATE role SET map_id = 31, pos_x = 500, pos_y = 600, pos_z = 0 WHERE name = 'Quin'", &why))
        << why;
    SAccountData a;
    std::strncpy(a.account, "acc", sizeof a.account - 1);
    a.gameId = 3;
    a.clientLine = 1;
    a.dbIndex = -1;
    a.homeSvrId = static_cast<u32>(SGetSvrId());
    SCPlayer* cp = nullptr;
    OnCenter([&] { cp = Mgr()->Add(71, a, &conns[0], SLUUID("Quin"), "Quin", SWorldPos{}); });
    ASSERT_NE(cp, nullptr);
    ASSERT_TRUE(ExchangeUntil([&] { return cp->IsTransing() == 0; }));
    ASSERT_EQ(cp->GetWorldID(), 1u);
    SPlayer* p = Player(71);
    ASSERT_NE(p, nullptr);
    i32 pool = -1;
    OnWorld([&] {
        ASSERT_NE(p->GetMap(), nullptr);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), 31u);
        pool = p->GetPoolIndex();
        p->CMapReady();
        // State the move must keep.
        p->GetTask().ChgTaskVal(7, 1234);
        p->ChgSyncAttr(SPAA_ENERGY, 77);
        p->ChangeMap(32, 1500, 1600, 0, 0, 0);
        EXPECT_EQ(p->IsLeavingWorld(), 1u);
    });
    ASSERT_TRUE(ExchangeUntil([&] {
        SPlayer* q = InWorld2(71);
        return q && q->IsAttached() && cp->IsTransing() == 0 && cp->GetWorldID() == 2;
    }));
    EXPECT_EQ(Player(71), nullptr);
    OnWorld([&] { EXPECT_EQ(SMapPool::GetMap(first)->GetPlayerCount(), 0u); });
    OnWorld2([&] {
        SPlayer* q = SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET)->FindPlayer(71);
        // The same object, in the same pool entry, with what it had.
        EXPECT_EQ(q, p);
        EXPECT_EQ(q->GetPoolIndex(), pool);
        EXPECT_EQ(q->GetState(), SPS_INGAME);
        EXPECT_STREQ(q->GetName(), "Quin");
        EXPECT_EQ(q->GetTask().GetTaskVal(7), 1234u);
        EXPECT_EQ(q->GetAttr(SPAA_ENERGY), 77u);
        ASSERT_NE(q->GetMap(), nullptr);
        EXPECT_EQ(q->GetMap()->GetTemplateID(), 32u);
        EXPECT_EQ(q->GetMap()->GetWorldId(), 2u);
        EXPECT_EQ(q->GetNpc()->GetX(), 1500);
        EXPECT_EQ(q->GetNpc()->GetY(), 1600);
        EXPECT_EQ(q->IsLeavingWorld(), 0u);
        EXPECT_EQ(q->GetCounter(SPC_MAPLOADING), 1u);
        q->GetMessager().FlushNagleBuff();
    });
    // The client was told to load the second world's map.
    bool loaded = false;
    {
        std::lock_guard<std::mutex> g(conns[0].mu);
        for (const auto& s : conns[0].msgs) loaded |= s.size() > 2 && s[0] == 11 && s[1] == 32;
    }
    EXPECT_TRUE(loaded);

    // Its logout now runs in the second world.
    OnWorld2([&] { SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET)->FindPlayer(71)->ReqLogoutToRoleLs(); });
    auto centerFind = [&] {
        SCPlayer* c = nullptr;
        OnCenter([&] { c = Mgr()->FindPlayer(71); });
        return c;
    };
    ASSERT_TRUE(ExchangeUntil([&] { return InWorld2(71) == nullptr && centerFind() && centerFind()->GetOfflineTime() != 0; }));
    EXPECT_EQ(UsedSlots(), 0);
}

}  // namespace
