// Revive and ride offers on a real world core: who may be offered one, and the revive item that an accepted
// revive offer spends.
#include <string>
#include <vector>

#include "tests/support/item_support.h"
#include "tests/world/item/item_players_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item.h"
#include "world/item/itemlist.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/npc/npc.h"
#include "world/player/player.h"

namespace {

using namespace wptest;

const SItemTemplateId kStone{1, 1, 0, 0};  // the revive item, stacks 10

class InviteDb : public itemtest::ItemPlayers {
protected:
    InviteDb() : ItemPlayers(64) {}
    void SetUp() override {
        ItemPlayers::SetUp();
        for (const std::string& n : {healerName, fallenName}) ASSERT_TRUE(Sql("DELETE FROM role_data WHERE name = '" + n + "'"));
        map = SMapPool::GetMap(MakeMap(7));
        ASSERT_NE(map, nullptr);
        healer = Enter(75, healerName.c_str(), 0, 7, 1000, 1000);
        fallen = Enter(76, fallenName.c_str(), 1, 7, 1100, 1000);
        ASSERT_NE(healer, nullptr);
        ASSERT_NE(fallen, nullptr);
        OnWorld([&] {
            ASSERT_EQ(healer->GetMap(), map);
            ASSERT_EQ(fallen->GetMap(), map);
            healer->SetTeamId(5);
            fallen->SetTeamId(5);
            SNpc* a = fallen->GetNpc();
            a->SetDead(1);
            a->ModLife(-a->GetLife());
            fallen->OnDeath(-1);
        });
        Pass();
        std::lock_guard<std::mutex> g(conns[1].mu);
        conns[1].msgs.clear();
    }
    void TearDown() override {
        Leave(healer, 75);
        Leave(fallen, 76);
        ItemPlayers::TearDown();
    }
    void BeforeCfgLoad() override {
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{kStone, 10, "Stone"}}), 1);
        // Any profession may use it, at once, with no status of its own.
        ASSERT_TRUE(orvtest::WriteFile("settings/item/medicine.txt",
                                       "item_attr_name\titem_attr_general\titem_attr_detail\titem_attr_particualr\t"
                                       "item_attr_level\titem_attr_statck\titem_attr_reqpro\titem_attr_lvreq\r\n"
                                       "1\t1\t1\t1\t1\t1\t1\t1\r\nStone\t1\t1\t0\t0\t10\t1.1.1.1.1\t1\r\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "player_death_item_general=1\r\nplayer_death_item_detail=1\r\n"
                                       "player_death_item_particular=0\r\nplayer_death_item_level=0\r\n"));
    }
    // A stack of count revive items in the healer's bag; its id.
    u32 Stones(i32 count) {
        const i32 idx = SItemMgr::CreateItem(kStone, count, 0);
        SItemAddFeedback fb;
        EXPECT_EQ(healer->GetItemList().Add(idx, 1, &fb), 1u);
        return SGetItemByIndex(fb.index)->GetID();
    }
    u32 Offer() { return healer->GetComInviter().AddReviveInvite(fallen->GetIndex(), 300000); }

    const std::string healerName = RoleOfThisTest("Hl"), fallenName = RoleOfThisTest("Fl");
    SMap* map = nullptr;
    SPlayer* healer = nullptr;
    SPlayer* fallen = nullptr;
};

// An offer needs the teammate dead on the same map, both allowed a player's revive, and a revive item.
TEST_F(InviteDb, AnOfferNeedsADeadTeammateAMapThatAllowsItAndARevivesItem) {
    OnWorld([&] {
        EXPECT_EQ(Offer(), 0u) << "no revive item";
        const u32 stone = Stones(2);
        const u32 flags = map->GetFlags() & ~4u;
        struct {
            const char* what;
            u32 healerTeam, fallenTeam, noUserRevive, alive;
        } cases[] = {{"another team", 5, 6, 0, 0},
                     {"no team", 0, 0, 0, 0},
                     {"a map without player revives", 5, 5, 1, 0},
                     {"a living teammate", 5, 5, 0, 1},
                     {"every condition met", 5, 5, 0, 0}};
        for (const auto& c : cases) {
            healer->SetTeamId(c.healerTeam);
            fallen->SetTeamId(c.fallenTeam);
            map->SetFlags(c.noUserRevive ? flags | 4u : flags);
            fallen->GetNpc()->SetDead(c.alive ? 0 : 1);
            EXPECT_EQ(Offer() != 0, c.what == cases[4].what) << c.what;
        }
        EXPECT_EQ(healer->GetItemList().SearchID(stone)->GetItemCount(), 2) << "an offer spends nothing";
    });
    Pass();
    std::vector<std::string> told;
    for (const std::string& c : ScriptCalls(conns[1]))
        if (c.compare(0, 10, "RevInvite(") == 0) told.push_back(c);
    ASSERT_EQ(told.size(), 1u);
    const std::string head = "RevInvite('" + healerName + "',300000,75,";
    EXPECT_EQ(told[0].compare(0, head.size(), head), 0) << told[0];
}

// The teammate's yes uses one revive item on his avatar; a no uses none; a yes after the item is gone does
// nothing; each answer ends the offer.
TEST_F(InviteDb, AnAcceptedOfferUsesOneReviveItem) {
    OnWorld([&] {
        const u32 stone = Stones(2);
        SPlayerComInvite& inv = healer->GetComInviter();
        const u32 refused = Offer();
        ASSERT_NE(refused, 0u);
        fallen->GetComInviter().ReqRespons(healer->GetID(), refused, 0);
        EXPECT_EQ(inv.FindInvite(refused), nullptr);
        EXPECT_EQ(healer->GetItemList().SearchID(stone)->GetItemCount(), 2);
        const u32 accepted = Offer();
        ASSERT_NE(accepted, 0u);
        fallen->GetComInviter().ReqRespons(healer->GetID(), accepted, 1);
        EXPECT_EQ(inv.FindInvite(accepted), nullptr);
        EXPECT_EQ(healer->GetItemList().SearchID(stone)->GetItemCount(), 1);
        // The last item leaves the bag before the answer.
        const u32 late = Offer();
        ASSERT_NE(late, 0u);
        ASSERT_EQ(healer->GetItemList().Remove(stone, 0), 1u);
        fallen->GetComInviter().ReqRespons(healer->GetID(), late, 1);
        EXPECT_EQ(inv.FindInvite(late), nullptr);
        EXPECT_EQ(healer->HasReviveItem(), 0u);
    });
}

// A ride offer needs the invited player alive on the rider's map and his mount figure value below 2.
TEST_F(InviteDb, ARideOfferNeedsALivingPlayerWhoseMountFigureIsBelowTwo) {
    OnWorld([&] {
        SPlayerComInvite& inv = healer->GetComInviter();
        EXPECT_EQ(inv.AddRideInvite(fallen->GetIndex(), 10000), 0u) << "dead";
        SNpc* a = fallen->GetNpc();
        a->SetDead(0);
        const struct {
            u32 figure;
            bool offered;
        } cases[] = {{2, false}, {3, false}, {1, true}, {0, true}};
        for (const auto& c : cases) {
            a->ChgFigure(6, c.figure);
            EXPECT_EQ(inv.AddRideInvite(fallen->GetIndex(), 10000) != 0, c.offered) << c.figure;
        }
    });
}

}  // namespace
