// The player stall on a real world core: two players, one selling and one viewing and buying.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/support/item_support.h"
#include "tests/world/item/item_players_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/item/player_sale.h"
#include "world/item/player_trade.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_modules.h"
#include "world/player/player.h"

namespace {

using namespace wptest;

const SItemTemplateId kPotion{1, 1, 0, 0};  // stacks 10
const SItemTemplateId kBlade{0, 16, 1, 0};

u32 g_now = 50000;
u32 Now() { return g_now; }

// A purse that refuses: while installed, every payment (sign -1) or every credit (sign 1) of one player fails.
const SPlayer* g_refused = nullptr;
i32 g_refusedSign = 0;
u32 RefusingPurse(const SPlayer& who, i32 delta) {
    return &who == g_refused && (delta < 0 ? -1 : 1) == g_refusedSign ? 0u : 1u;
}

class StallDb : public itemtest::ItemPlayers {
protected:
    StallDb() : ItemPlayers(512) {}
    void SetUp() override {
        ItemPlayers::SetUp();
        SPlayerSale::SetClock(Now);
        g_now = 50000;
        // Roles of this test alone: the suite's tests run side by side on one database, and one's saved bag
        // must not be another's loaded one.
        const std::string h = std::to_string(
            std::hash<std::string>()(::testing::UnitTest::GetInstance()->current_test_info()->name()) % 9000 + 1000);
        sellerName = "Seller" + h;
        for (const std::string& n : {sellerName, "Buyer" + h})
            ASSERT_TRUE(Sql("DELETE FROM role_data WHERE name = '" + n + "'"));
        seller = Enter(91, sellerName.c_str(), 0);
        buyer = Enter(92, ("Buyer" + h).c_str(), 1);
        ASSERT_NE(seller, nullptr);
        ASSERT_NE(buyer, nullptr);
        OnWorld([&] {
            for (SPlayer* p : {seller, buyer}) {
                p->ChgFlags(0x4, 1);
                p->GetPlayerSale().SetEnabled(1);
                p->GetItemList().SetMoney(1000, 0, 0);
            }
        });
        Forget();
    }
    void TearDown() override {
        OnWorld([&] {
            for (SPlayer* p : {seller, buyer})
                if (p) p->GetPlayerSale().CloseSale(), p->ReqLogout();
        });
        PassUntil([&] { return Player(91) == nullptr && Player(92) == nullptr; });
        SPlayerSale::SetClock(nullptr);
        ItemPlayers::TearDown();
    }
    void BeforeCfgLoad() override {
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{kPotion, 10, "Potion"}, {kBlade, 1, "Blade", 40, 1}}), 1);
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\nplayer_sale_min_time=600\r\n"
                                       "player_sale_min_price=50\r\nplayer_sale_maxcnt_item=3\r\n"));
    }
    void Forget() {
        Pass();
        for (int s = 0; s < 2; ++s) {
            std::lock_guard<std::mutex> g(conns[s].mu);
            conns[s].msgs.clear();
        }
    }
    std::vector<std::string> Msgs(int slot, char b) {
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const auto& m : conns[slot].msgs)
            if (!m.empty() && m[0] == b) out.push_back(m);
        return out;
    }
    std::vector<std::string> Calls(int slot, const std::string& name) {
        std::vector<std::string> out;
        for (const std::string& c : ScriptCalls(conns[slot]))
            if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
        return out;
    }
    // A stack of count potions in the seller's bag; its id.
    u32 Potions(SPlayer* p, i32 count) {
        const i32 idx = SItemMgr::CreateItem(kPotion, count, 0);
        SItemAddFeedback fb;
        EXPECT_EQ(p->GetItemList().Add(idx, 1, &fb), 1u);
        return SGetItemByIndex(fb.index)->GetID();
    }
    std::string sellerName;
    SPlayer* seller = nullptr;
    SPlayer* buyer = nullptr;
};

TEST_F(StallDb, TimeIsBoughtInWholeUnitsAndTheFeeIsPaidOnOpening) {
    struct {
        i64 asked, duration, fee;
    } cases[] = {{1000, 1200, 100}, {0, 600, 50}, {600, 600, 50}, {601, 1200, 100}, {-5, 600, 50}};
    OnWorld([&] {
        for (const auto& c : cases) {
            EXPECT_EQ(SPlayerSale::FixTime(c.asked), c.duration) << c.asked;
            EXPECT_EQ(SPlayerSale::GetTotalCost(c.duration), c.fee) << c.asked;
        }
        SPlayerSale& s = seller->GetPlayerSale();
        s.OpenSale(1000);
        EXPECT_EQ(s.GetState(), SPlayerSale::kSelling);
        EXPECT_EQ(s.GetDuration(), 1200u);
        EXPECT_EQ(seller->GetMoneyInBox(), 900u);
        // More time at the same rate; then the paid time runs out.
        s.ExtendTime(1);
        EXPECT_EQ(s.GetDuration(), 1800u);
        EXPECT_EQ(seller->GetMoneyInBox(), 850u);
        g_now += 1800;
        s.Active();
        EXPECT_EQ(s.GetState(), SPlayerSale::kSelling);
        g_now += 1;
        s.Active();
        EXPECT_EQ(s.GetState(), SPlayerSale::kIdle);
        // A fee beyond the money, or a duration beyond 31 bits, opens nothing and charges nothing.
        seller->GetItemList().SetMoney(40, 0, 0);
        s.OpenSale(10);
        EXPECT_EQ(s.GetState(), SPlayerSale::kIdle);
        seller->GetItemList().SetMoney(1000000, 0, 0);
        s.OpenSale(0x7FFFFFFF);
        EXPECT_EQ(s.GetState(), SPlayerSale::kIdle);
        EXPECT_EQ(seller->GetMoneyInBox(), 1000000u);
        // With the switch clear nothing opens.
        s.SetEnabled(0);
        s.OpenSale(10);
        EXPECT_EQ(s.GetState(), SPlayerSale::kIdle);
    });
    Pass();
    EXPECT_EQ(Calls(0, "OpenUserSale"), (std::vector<std::string>{"OpenUserSale(1000)"}));
    EXPECT_EQ(Calls(0, "SaleExtTime"), (std::vector<std::string>{"SaleExtTime(600)"}));
}

TEST_F(StallDb, ViewersSeeGoodsAddedAndRemovedAndTheNewestHistory) {
    u32 potion = 0;
    OnWorld([&] {
        potion = Potions(seller, 5);
        SPlayerSale& s = seller->GetPlayerSale();
        s.OpenSale(600);
        // 65 messages overwrite the oldest one; an attaching viewer gets the 63 newest.
        for (int i = 1; i <= 65; ++i) s.Chat(("m" + std::to_string(i)).c_str());
        buyer->GetPlayerSale().OpenView(seller->GetID());
        EXPECT_EQ(buyer->GetPlayerSale().GetState(), SPlayerSale::kViewing);
        EXPECT_EQ(s.GetViewers().size(), 2u);
        // Price below 1 and unknown items are refused; the goods are locked while on sale.
        EXPECT_EQ(s.AddGoods(potion, 0), 0u);
        EXPECT_EQ(s.AddGoods(999999, 5), 0u);
        EXPECT_EQ(s.AddGoods(potion, 7), 1u);
        EXPECT_EQ(s.AddGoods(potion, 7), 0u);
        EXPECT_EQ(seller->GetItemList().SearchID(potion)->IsLocked(), 1u);
        EXPECT_EQ(s.RmvGoods(potion), 1u);
        EXPECT_EQ(seller->GetItemList().SearchID(potion)->IsLocked(), 0u);
    });
    Pass();
    const auto history = Calls(1, "SaleMsg");
    ASSERT_EQ(history.size(), 63u);
    EXPECT_EQ(history.front(), "SaleMsg('" + sellerName + "','m3')");
    EXPECT_EQ(history.back(), "SaleMsg('" + sellerName + "','m65')");
    const auto o = Msgs(1, 'o');
    ASSERT_EQ(o.size(), 2u);
    ASSERT_EQ(o[0].size(), 483u);
    EXPECT_EQ(o[0][1], 0);
    u32 id = 0;
    i32 price = 0;
    std::memcpy(&id, &o[0][2], 4);
    std::memcpy(&price, &o[0][479], 4);
    EXPECT_EQ(id, potion);
    EXPECT_EQ(price, 7);
    ASSERT_EQ(o[1].size(), 6u);
    EXPECT_EQ(o[1][1], 1);
}

TEST_F(StallDb, BuyingPartOfAStackGivesACopyAndTheSellerThePriceLessTax) {
    u32 potion = 0;
    OnWorld([&] {
        potion = Potions(seller, 5);
        SPlayerSale& s = seller->GetPlayerSale();
        s.OpenSale(600);
        ASSERT_EQ(s.AddGoods(potion, 20), 1u);
        buyer->GetPlayerSale().OpenView(seller->GetID());
        const u32 sellerMoney = seller->GetMoneyInBox();
        buyer->GetPlayerSale().ReqBuyItem(potion, 3);
        SItem* mine = buyer->GetItemList().FindInItemBox(1, 1, 0, 0);
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->GetItemCount(), 3);
        EXPECT_NE(mine->GetID(), potion);
        EXPECT_NE(std::string(mine->GetUUID().Text()), seller->GetItemList().SearchID(potion)->GetUUID().Text());
        EXPECT_EQ(mine->IsLocked(), 0u);
        EXPECT_EQ(seller->GetItemList().SearchID(potion)->GetItemCount(), 2);
        EXPECT_EQ(buyer->GetMoneyInBox(), 1000u - 60);
        EXPECT_EQ(seller->GetMoneyInBox(), sellerMoney + 60 - static_cast<u32>(SPlayerTrade::CalcTradeTax(60)));
        // The rest leaves the stall and joins the buyer's stack.
        buyer->GetPlayerSale().ReqBuyItem(potion, 2);
        EXPECT_EQ(seller->GetItemList().SearchID(potion), nullptr);
        EXPECT_EQ(buyer->GetItemList().CountItemInBox(1, 1, 0, 0), 5);
        EXPECT_TRUE(s.GetGoods().empty());
        EXPECT_EQ(buyer->GetMoneyInBox(), 1000u - 100);
        // A whole item moves itself, unlocked.
        SItemAddFeedback fb;
        ASSERT_EQ(seller->GetItemList().Add(SItemMgr::CreateItem(kBlade, 1, 0), 1, &fb), 1u);
        const u32 blade = SGetItemByIndex(fb.index)->GetID();
        ASSERT_EQ(s.AddGoods(blade, 5), 1u);
        buyer->GetPlayerSale().ReqBuyItem(blade, 1);
        EXPECT_EQ(seller->GetItemList().SearchID(blade), nullptr);
        ASSERT_NE(buyer->GetItemList().SearchID(blade), nullptr);
        EXPECT_EQ(buyer->GetItemList().SearchID(blade)->IsLocked(), 0u);
    });
    Pass();
    EXPECT_EQ(Calls(1, "SaleItemChg"), (std::vector<std::string>{"SaleItemChg(" + std::to_string(potion) + ",2)"}));
    const auto o = Msgs(1, 'o');
    ASSERT_FALSE(o.empty());
    EXPECT_EQ(o.back().size(), 6u);
    EXPECT_EQ(o.back()[1], 1);
}

TEST_F(StallDb, ABuyerWithAFullBagOrTooLittleMoneyPaysNothing) {
    u32 potion = 0;
    OnWorld([&] {
        potion = Potions(seller, 5);
        SPlayerSale& s = seller->GetPlayerSale();
        s.OpenSale(600);
        ASSERT_EQ(s.AddGoods(potion, 300), 1u);
        buyer->GetPlayerSale().OpenView(seller->GetID());
        // 4 x 300 is more than the buyer's 1000.
        buyer->GetPlayerSale().ReqBuyItem(potion, 4);
        EXPECT_EQ(buyer->GetMoneyInBox(), 1000u);
        for (int i = 0; i < 300; ++i)
            if (!buyer->GetItemList().Add(SItemMgr::CreateItem(kBlade, 1, 0), 1, nullptr)) break;
        buyer->GetPlayerSale().ReqBuyItem(potion, 1);
        EXPECT_EQ(buyer->GetMoneyInBox(), 1000u);
        EXPECT_EQ(LastItemMsg(buyer), 2);
        EXPECT_EQ(seller->GetItemList().SearchID(potion)->GetItemCount(), 5);
        // Closing the stall unlocks what was on sale and closes the viewer's view.
        s.CloseSale();
        EXPECT_EQ(seller->GetItemList().SearchID(potion)->IsLocked(), 0u);
        EXPECT_EQ(buyer->GetPlayerSale().GetState(), SPlayerSale::kIdle);
    });
    Pass();
    EXPECT_EQ(Calls(1, "CloseUserSale").size(), 1u);
}

// A sale whose proceeds the seller's purse could not take, or whose total does not fit 31 bits, is refused
// before anyone pays: money, goods and the stall stay as they were, for part of a stack and a whole item.
TEST_F(StallDb, ASaleTheSellerCouldNotBePaidForChangesNothing) {
    OnWorld([&] {
        const u32 potion = Potions(seller, 5);
        SItemAddFeedback fb;
        ASSERT_EQ(seller->GetItemList().Add(SItemMgr::CreateItem(kBlade, 1, 0), 1, &fb), 1u);
        const u32 blade = SGetItemByIndex(fb.index)->GetID();
        SPlayerSale& s = seller->GetPlayerSale();
        s.OpenSale(600);
        ASSERT_EQ(s.AddGoods(potion, 100), 1u);
        ASSERT_EQ(s.AddGoods(blade, 100), 1u);
        buyer->GetPlayerSale().OpenView(seller->GetID());
        // As counted now: the stack may have joined one the role brought in.
        const i32 stack = seller->GetItemList().SearchID(potion)->GetItemCount();
        const i32 held = buyer->GetItemList().CountItemInBox(1, 1, 0, 0);
        const i32 nearCap = ORV_INVENTORY_MAX_MONEY - 10;
        seller->GetItemList().SetMoney(nearCap, 0, 0);
        buyer->GetItemList().SetMoney(1000, 0, 0);
        ASSERT_EQ(SPlayerTrade::CalcTradeTax(100), 0);
        const struct {
            u32 item;
            i32 count;
        } buys[] = {{potion, 1}, {blade, 1}};
        for (const auto& b : buys) {
            buyer->GetPlayerSale().ReqBuyItem(b.item, b.count);
            EXPECT_EQ(seller->GetMoneyInBox(), static_cast<u32>(nearCap)) << b.item;
            EXPECT_EQ(buyer->GetMoneyInBox(), 1000u) << b.item;
        }
        EXPECT_EQ(seller->GetItemList().SearchID(potion)->GetItemCount(), stack);
        EXPECT_NE(seller->GetItemList().SearchID(blade), nullptr);
        EXPECT_EQ(buyer->GetItemList().CountItemInBox(1, 1, 0, 0), held);
        EXPECT_EQ(buyer->GetItemList().SearchID(blade), nullptr);
        EXPECT_EQ(s.GetGoods().size(), 2u);
        // 3 x 1431655766 wraps to 2 in 32 bits: refused, not sold for 2.
        ASSERT_EQ(s.RmvGoods(potion), 1u);
        ASSERT_EQ(s.AddGoods(potion, 1431655766), 1u);
        seller->GetItemList().SetMoney(1000, 0, 0);
        buyer->GetPlayerSale().ReqBuyItem(potion, 3);
        EXPECT_EQ(buyer->GetMoneyInBox(), 1000u);
        EXPECT_EQ(seller->GetMoneyInBox(), 1000u);
        EXPECT_EQ(seller->GetItemList().SearchID(potion)->GetItemCount(), stack);
        // With room in the seller's purse the same blade sells.
        buyer->GetPlayerSale().ReqBuyItem(blade, 1);
        EXPECT_EQ(seller->GetMoneyInBox(), 1100u);
        EXPECT_EQ(buyer->GetMoneyInBox(), 900u);
        EXPECT_NE(buyer->GetItemList().SearchID(blade), nullptr);
    });
}

// A purchase whose payment or credit the purse refuses is undone whole, for a whole stack (the seller's item
// itself moves) and for a part of one (a copy moves): the buyer's payment refused and the seller's credit refused.
TEST_F(StallDb, APurchaseARefusingPurseStopsIsUndoneWhole) {
    OnWorld([&] {
        const u32 potion = Potions(seller, 3);
        SPlayerSale& s = seller->GetPlayerSale();
        s.OpenSale(600);
        ASSERT_EQ(s.AddGoods(potion, 50), 1u);
        buyer->GetPlayerSale().OpenView(seller->GetID());
        const i32 stack = seller->GetItemList().SearchID(potion)->GetItemCount();
        const i32 held = buyer->GetItemList().CountItemInBox(1, 1, 0, 0);
        const u32 sellerMoney = seller->GetMoneyInBox(), buyerMoney = buyer->GetMoneyInBox();
        const struct {
            i32 count;
            SPlayer* refuser;
            i32 sign;
        } cases[] = {{stack, buyer, -1}, {stack, seller, 1}, {1, buyer, -1}, {1, seller, 1}};
        for (const auto& k : cases) {
            SCOPED_TRACE(std::to_string(k.count) + (k.sign < 0 ? " pay refused" : " credit refused"));
            g_refused = k.refuser, g_refusedSign = k.sign;
            SPlayer::SetPurseGate(RefusingPurse);
            buyer->GetPlayerSale().ReqBuyItem(potion, k.count);
            SPlayer::SetPurseGate(nullptr);
            EXPECT_EQ(seller->GetMoneyInBox(), sellerMoney);
            EXPECT_EQ(buyer->GetMoneyInBox(), buyerMoney);
            SItem* kept = seller->GetItemList().SearchID(potion);
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->GetItemCount(), stack);
            EXPECT_TRUE(kept->IsLocked());
            EXPECT_EQ(s.GetGoods().count(potion), 1u);
            EXPECT_EQ(buyer->GetItemList().CountItemInBox(1, 1, 0, 0), held);
        }
        // Nothing refuses: one sells.
        buyer->GetPlayerSale().ReqBuyItem(potion, 1);
        EXPECT_EQ(buyer->GetMoneyInBox(), buyerMoney - 50);
        EXPECT_EQ(seller->GetItemList().SearchID(potion)->GetItemCount(), stack - 1);
    });
}

// A viewer who logs out leaves the stall's viewers; the player next on his connection is told nothing of the
// stall.
TEST_F(StallDb, AViewerWhoLogsOutIsToldNothingMore) {
    OnWorld([&] {
        // As the client's requests open them: through the windows of the server's UI state.
        seller->GetSvrUIState().OpenUserSale(600);
        buyer->GetSvrUIState().OpenUserView(seller->GetID());
        EXPECT_EQ(seller->GetPlayerSale().GetViewers().size(), 2u);
    });
    Leave(buyer, 92);
    buyer = nullptr;
    ASSERT_TRUE(Sql("DELETE FROM role_data WHERE name = 'Newcomer'"));
    SPlayer* next = Enter(93, "Newcomer", 1);
    ASSERT_NE(next, nullptr);
    Forget();
    OnWorld([&] {
        EXPECT_EQ(seller->GetPlayerSale().GetViewers().size(), 1u);
        seller->GetPlayerSale().Chat("still open");
        ASSERT_EQ(seller->GetPlayerSale().AddGoods(Potions(seller, 2), 5), 1u);
    });
    Pass();
    EXPECT_TRUE(Calls(1, "SaleMsg").empty());
    EXPECT_TRUE(Msgs(1, 'o').empty());
    EXPECT_EQ(Calls(0, "SaleMsg").size(), 1u) << "the seller still sees his own stall";
    Leave(next, 93);
}

// A stall whose seller has lost his avatar still closes whole: the goods unlocked, the viewers' views closed,
// the stall cleared.
TEST_F(StallDb, ClosingWithoutAnAvatarStillUnlocksAndClosesTheViews) {
    u32 potion = 0;
    OnWorld([&] {
        potion = Potions(seller, 5);
        SPlayerSale& s = seller->GetPlayerSale();
        s.OpenSale(600);
        ASSERT_EQ(s.AddGoods(potion, 7), 1u);
        buyer->GetPlayerSale().OpenView(seller->GetID());
        SGetNpcSet()->Destroy(seller->GetNpc()->GetIndex());
        ASSERT_EQ(seller->GetNpc(), nullptr);
        s.CloseSale();
        EXPECT_EQ(s.GetState(), SPlayerSale::kIdle);
        EXPECT_TRUE(s.GetGoods().empty());
        EXPECT_TRUE(s.GetViewers().empty());
        EXPECT_EQ(seller->GetItemList().SearchID(potion)->IsLocked(), 0u);
        EXPECT_EQ(buyer->GetPlayerSale().GetState(), SPlayerSale::kIdle);
    });
    Pass();
    EXPECT_EQ(Calls(1, "CloseUserSale").size(), 1u);
}

// A stall and a view that a script opened directly, outside the UI state, close when their players log out:
// the viewer's view ends with the seller's stall, the seller's viewers lose the viewer who leaves, and the next
// player on a pool slot starts with an empty stall.
TEST_F(StallDb, AStallAndAViewOpenedByAScriptCloseAtLogout) {
    SPlayer* const sellerSlot = seller;
    OnWorld([&] {
        SPlayerSale& s = seller->GetPlayerSale();
        s.OpenSale(600);
        ASSERT_EQ(s.AddGoods(Potions(seller, 5), 7), 1u);
        buyer->GetPlayerSale().OpenView(seller->GetID());
        EXPECT_EQ(s.GetViewers().size(), 2u);
    });
    Forget();
    Leave(seller, 91);
    seller = nullptr;
    OnWorld([&] { EXPECT_EQ(buyer->GetPlayerSale().GetState(), SPlayerSale::kIdle); });
    Pass();
    EXPECT_EQ(Calls(1, "CloseUserSale").size(), 1u);

    ASSERT_TRUE(Sql("DELETE FROM role_data WHERE name = 'Heir'"));
    SPlayer* heir = Enter(94, "Heir", 0);
    ASSERT_NE(heir, nullptr);
    OnWorld([&] {
        if (heir == sellerSlot) {
            EXPECT_TRUE(heir->GetPlayerSale().GetGoods().empty());
            EXPECT_TRUE(heir->GetPlayerSale().GetViewers().empty());
        } else {
            ADD_FAILURE() << "the heir was expected on the seller's pool slot";
        }
        heir->ChgFlags(0x4, 1);
        heir->GetPlayerSale().SetEnabled(1);
        heir->GetItemList().SetMoney(1000, 0, 0);
        heir->GetPlayerSale().OpenSale(600);
        ASSERT_EQ(heir->GetPlayerSale().GetState(), SPlayerSale::kSelling);
        buyer->GetPlayerSale().OpenView(heir->GetID());
        EXPECT_EQ(heir->GetPlayerSale().GetViewers().size(), 2u);
    });
    Leave(buyer, 92);
    buyer = nullptr;
    OnWorld([&] {
        EXPECT_EQ(heir->GetPlayerSale().GetViewers(), (std::set<u32>{94u}));
        heir->GetPlayerSale().CloseSale();
    });
    Leave(heir, 94);
}

// The stall with the sellers' avatars in the sample's human figure, whose motions include sitting at a stall.
class StallAvatarDb : public StallDb {
protected:
    void BeforeCfgLoad() override {
        StallDb::BeforeCfgLoad();
        ASSERT_TRUE(orvtest::WriteSampleMotions("human"));
        ASSERT_EQ(SRegWorldNpcCfg(g_CfgMgr, "MotionCfg"), 1);
    }
};

// Opening sits the seller's avatar down (special action 233, played once from its start); closing ends it.
TEST_F(StallAvatarDb, TheSellersAvatarSitsWhileTheStallIsOpen) {
    OnWorld([&] {
        SNpc* avatar = seller->GetNpc();
        ASSERT_NE(avatar->GetActData(233), nullptr);
        SNpcAction* act = avatar->GetAction();
        SPlayerSale& s = seller->GetPlayerSale();
        s.OpenSale(1000);
        ASSERT_EQ(s.GetState(), SPlayerSale::kSelling);
        u32 action = 0, modes = 0, flags = 0, loops = 0;
        EXPECT_EQ(act->GetCurDoing(action, modes, flags, loops), npcdo_specialaction);
        EXPECT_EQ(action, 233u);
        EXPECT_EQ((modes >> 8) & 0xFF, 0u) << "played from its start";
        EXPECT_EQ(loops & 0xFF, 1u);
        s.CloseSale();
        const u32 doing = act->GetCurDoing(action, modes, flags, loops);
        EXPECT_TRUE(doing == npcdo_stand || (doing == npcdo_specialaction && ((modes >> 8) & 0xFF) == 2))
            << "standing, or playing the special's ending: " << doing;
        EXPECT_STREQ(avatar->GetAppendName(), "");
    });
}

}  // namespace
