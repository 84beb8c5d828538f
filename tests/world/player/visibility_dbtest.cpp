// Which NPCs a player's client is shown: pending adds drained a few a pass, removes, the position-request gap.
#include "tests/world/player/world_fixture.h"
#include "world/npc/npc.h"
#include "world/map/map_pool.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"

namespace {

using namespace wptest;

u32 g_ms = 0;
u32 MsClock() { return g_ms; }

class Visibility : public WorldPlayers {
protected:
    void SetUp() override {
        WorldPlayers::SetUp();
        ASSERT_EQ(SNpcStore::InitSlots(64, 8), 1u);
        SWPlayerSyncMgr::SetClock(MsClock);
        Handoff(7, "Alice", &conns[0], &shared[0], 141, 3, 5);
        Pass();
        p = Player(7);
        ASSERT_NE(p, nullptr);
        OnWorld([&] {
            avatar = SNpcStore::Create(0, p->GetPoolIndex());
            p->BindAvatar(avatar);
        });
        conns[0].sent.clear();
        conns[0].msgs.clear();
    }
    void TearDown() override {
        OnWorld([&] { p->BindAvatar(-1); });
        SWPlayerSyncMgr::SetClock(nullptr);
        WorldPlayers::TearDown();
        SNpcStore::Unit();
    }
    // Client messages of that kind (1 full state: its figure message [0x1C], the actors standing on no map;
    // 2 remove [31], 3 real position [0x4D]), counted after the batches went out.
    int Count(u8 kind) {
        FlushClients();
        int n = 0;
        for (const auto& s : conns[0].msgs) {
            if (kind == 1) n += s.size() >= 11 && s[0] == 0x1C;
            else if (kind == 2) n += s.size() == 6 && s[0] == 31;
            else n += s.size() == 17 && s[0] == 0x4D;
        }
        return n;
    }
    SWPlayerSyncMgr& Sync() { return p->GetSyncMgr(); }
    SPlayer* p = nullptr;
    i32 avatar = -1;
};

TEST_F(Visibility, PendingAddsGoOutNineAPassInIdOrder) {
    std::vector<i32> npcs;
    OnWorld([&] {
        for (int i = 0; i < 20; ++i) npcs.push_back(SNpcStore::Create(1, -1));
        for (i32 n : npcs) Sync().AddNpcInClient(n, 0);
        // The own avatar is never shown to its own client.
        Sync().AddNpcInClient(avatar, 0);
        EXPECT_EQ(Sync().GetDlySyncCount(), 20u);
        Sync().Active();
    });
    EXPECT_EQ(Count(1), 9);
    // The first nine by id.
    u32 firstId = 0;
    std::memcpy(&firstId, conns[0].msgs.front().data() + 1, 4);
    OnWorld([&] { EXPECT_EQ(firstId, SNpcStore::GetNpc(npcs[0])->GetID()); });
    OnWorld([&] { Sync().Active(); });
    EXPECT_EQ(Count(1), 18);
    OnWorld([&] {
        Sync().Active();
        EXPECT_EQ(Sync().GetDlySyncCount(), 0u);
    });
    EXPECT_EQ(Count(1), 20);
}

// The cursor stands on an entry between passes: an entry put in below it waits for the walk to wrap, and
// when the cursor's own entry goes the cursor moves on to the next one.
TEST_F(Visibility, TheCursorKeepsItsPlaceAcrossAddsAndMovesOnWhenItsEntryGoes) {
    std::vector<i32> npcs;
    std::vector<u32> ids;
    OnWorld([&] {
        for (int i = 0; i < 20; ++i) {
            npcs.push_back(SNpcStore::Create(1, -1));
            ids.push_back(SNpcStore::GetNpc(npcs.back())->GetID());
        }
        for (i32 n : npcs) Sync().AddNpcInClient(n, 0);
        Sync().Active();
        Sync().RmvNpcInClient(npcs[9], 0);
        Sync().AddNpcInClient(npcs[0], 0);
        Sync().Active();
        Sync().Active();
        Sync().Active();
        EXPECT_EQ(Sync().GetDlySyncCount(), 0u);
    });
    FlushClients();
    std::vector<u32> shown;
    for (const auto& m : conns[0].msgs) {
        if (m.size() < 11 || m[0] != 0x1C) continue;
        u32 id = 0;
        std::memcpy(&id, m.data() + 1, 4);
        shown.push_back(id);
    }
    std::vector<u32> want(ids.begin(), ids.begin() + 9);
    want.insert(want.end(), ids.begin() + 10, ids.end());
    want.push_back(ids[0]);
    EXPECT_EQ(shown, want);
}

TEST_F(Visibility, AddThenRemoveNeverReachesTheClientAndLeavingTheMapSendsNothing) {
    OnWorld([&] {
        i32 a = SNpcStore::Create(1, -1), b = SNpcStore::Create(1, -1), c = SNpcStore::Create(1, -1);
        Sync().AddNpcInClient(a, 0);
        Sync().RmvNpcInClient(a, 0);
        EXPECT_EQ(Sync().GetDlySyncCount(), 0u);
        // A forced add goes out at once; its remove is sent at once too.
        Sync().AddNpcInClient(b, 1);
        Sync().RmvNpcInClient(b, 1);
        // An NPC the player cannot see is not added.
        SNpcStore::GetNpc(c)->ChgVisible(0);
        Sync().AddNpcInClient(c, 0);
        Sync().AddNpcInClient(a, 0);
        Sync().OnLeaveMap();
        EXPECT_EQ(Sync().GetDlySyncCount(), 0u);
        Sync().Active();
    });
    EXPECT_EQ(Count(1), 1);
    EXPECT_EQ(Count(2), 1);
    ASSERT_EQ(conns[0].msgs.size(), 2u);
    EXPECT_EQ(conns[0].msgs[1][5], 1);  // the leave-map flag
}

TEST_F(Visibility, ARemoveThatCannotBeSentIsTriedAgainTenPassesLaterThenEveryPass) {
    i32 npc = -1;
    OnWorld([&] {
        npc = SNpcStore::Create(1, -1);
        Sync().AddNpcInClient(npc, 1);
        // The connection refuses what is flushed, and the batch is filled: no further message is taken.
        conns[0].refuse = true;
        const u8 one[1] = {0xEE};
        for (int i = 0; i < 10000 && p->SendMsgToClient(one, 1, 0); ++i) {
        }
        Sync().RmvNpcInClient(npc, 0);
        EXPECT_EQ(Sync().GetDlySyncCount(), 1u);
        // Still refused at the tenth pass: the remove stays and is tried again on the next pass.
        for (int pass = 0; pass < 10; ++pass) Sync().Active();
        EXPECT_EQ(Sync().GetDlySyncCount(), 1u);
    });
    conns[0].refuse = false;
    EXPECT_EQ(Count(2), 0);
    OnWorld([&] {
        Sync().Active();
        EXPECT_EQ(Sync().GetDlySyncCount(), 0u);
    });
    EXPECT_EQ(Count(2), 1);

    // A fresh failed remove waits its ten passes even once sending works again.
    OnWorld([&] {
        Sync().AddNpcInClient(npc, 1);
        conns[0].refuse = true;
        const u8 one[1] = {0xEE};
        for (int i = 0; i < 10000 && p->SendMsgToClient(one, 1, 0); ++i) {
        }
        Sync().RmvNpcInClient(npc, 0);
    });
    conns[0].refuse = false;
    EXPECT_EQ(Count(2), 1);
    for (int pass = 1; pass <= 10; ++pass) {
        OnWorld([&] { Sync().Active(); });
        EXPECT_EQ(Count(2), pass < 10 ? 1 : 2) << "pass " << pass;
    }
}

TEST_F(Visibility, PositionRequestsAtLeast300msApart) {
    struct {
        u32 gap;
        int served;
    } cases[] = {{299, 1}, {300, 2}};
    i32 map = -1;
    for (const auto& c : cases) {
        conns[0].sent.clear();
        conns[0].msgs.clear();
        OnWorld([&] {
            // The request names an actor placed on a map of this world.
            i32 n = SNpcStore::Create(1, -1);
            u32 id = SNpcStore::GetNpc(n)->GetID();
            if (map < 0) map = SMapPool::CreateMap(90, 0, 8192, 8192, 0);
            ASSERT_TRUE(SGetNpcSet()->Add(n, map, SLogicVector(100, 100, 0)));
            g_ms += 10000;
            Sync().ReqSyncNpcPos(id);
            g_ms += c.gap;
            Sync().ReqSyncNpcPos(id);
        });
        EXPECT_EQ(Count(3), c.served) << c.gap;
    }
    OnWorld([&] { SMapPool::DestroyMap(map); });
}

TEST_F(Visibility, AnotherPlayersAvatarIsShownOnlyOnTheAskersMapOrToItsTeam) {
    struct {
        u32 kind;  // 0 another player's avatar, 1 a monster
        i32 myTeam, itsTeam;
        bool sameMap;
        int served;
    } cases[] = {{0, 0, 0, false, 0}, {0, 5, 5, false, 1}, {0, 5, 6, false, 0}, {1, 0, 0, false, 1},
                 {0, 0, 0, true, 1}};
    i32 there = -1, here = -1;
    OnWorld([&] {
        there = SMapPool::CreateMap(91, 0, 8192, 8192, 0);
        here = SMapPool::CreateMap(92, 0, 8192, 8192, 0);
    });
    for (const auto& c : cases) {
        conns[0].sent.clear();
        conns[0].msgs.clear();
        OnWorld([&] {
            SNpc* mine = SNpcStore::GetNpc(avatar);
            const i32 n = SNpcStore::Create(1, -1);
            SNpc* other = SNpcStore::GetNpc(n);
            ASSERT_TRUE(SGetNpcSet()->Add(n, there, SLogicVector(100, 100, 0)));
            // Placed as an actor, then standing for an avatar whose player is elsewhere.
            if (c.kind == 0) other->SetPlayerOwner(0, -1);
            other->SetUnaryAttr(SNUA_TEAMID, c.itsTeam);
            mine->SetUnaryAttr(SNUA_TEAMID, c.myTeam);
            if (mine->GetMap()) mine->GetMap()->RemoveNpc(mine);
            ASSERT_EQ(SMapPool::GetMap(c.sameMap ? there : here)->AddNpc(mine, SLogicVector(200, 200, 0)), 1u);
            g_ms += 10000;
            Sync().ReqSyncNpcPos(other->GetID());
        });
        EXPECT_EQ(Count(3), c.served) << c.kind << " " << c.myTeam << " " << c.itsTeam << " " << c.sameMap;
    }
    OnWorld([&] {
        SNpc* mine = SNpcStore::GetNpc(avatar);
        if (mine->GetMap()) mine->GetMap()->RemoveNpc(mine);
        SMapPool::DestroyMap(there);
        SMapPool::DestroyMap(here);
    });
}

}  // namespace
