// Buying, selling and buying back at an NPC shop: a real world core with one player, the shop tables of the
// test and the world-wide stock.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "tests/support/item_support.h"
#include "tests/world/item/item_players_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/buysell.h"
#include "world/item/global_buysell.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"

namespace {

using namespace wptest;

SItemTemplateId T(i32 g, i32 d, i32 p = 0, i32 l = 0) {
    SItemTemplateId t;
    t.genre = g, t.detailType = d, t.particular = p, t.level = l;
    return t;
}

// The player and item kinds come from the shared test factory. Of the rest, only the shop kind
// gets a real manager; others yield null.
ICfgSubMgr* SubMgrs(u32 kind) {
    if (ICfgSubMgr* m = orvtest::PlayerAndItemSubMgr(kind)) return m;
    return kind == SCFGSUB_BUYSELLSHOP ? SMakeWorldItemCfgSubMgr(kind) : nullptr;
}

constexpr u32 kShop = 1;
// Rows of the test's shop: the potion at 1000 of level 0, the same at level 8, a limited potion row of 2.
enum : u32 { kRowPotion = 1, kRowLevel8 = 2, kRowLimited = 3 };

class ShopDb : public itemtest::ItemPlayers {
protected:
    ShopDb() : ItemPlayers(64, SubMgrs) {}
    void SetUp() override {
        ItemPlayers::SetUp();
        // Factors count in ten-thousandths, so 10000 leaves a price as listed. The stock manager
        // is global and the price test lowers two of its factors, so each test sets them back
        // first.
        g_GBuysellMgr.ModifyGFix(10000);
        g_GBuysellMgr.ModifyLevelFix(0, 10000);
        g_GBuysellMgr.ModifyFix(kShop, kRowPotion, 10000);
        ASSERT_EQ(g_GBuysellMgr.Init(), 1u);
        // An account outside the play-time rules keeps all it earns.
        shared[0].ChgCenterShrIData(SPSC_AUTH, 1);
        // The role's stored data is removed before entering, so items or money kept from an
        // earlier run cannot change the counts.
        const std::string role = RoleOfThisTest("Shop");
        ASSERT_TRUE(Sql("DELETE FROM role_data WHERE name = '" + role + "'"));
        p = Enter(71, role.c_str(), 0);
        ASSERT_NE(p, nullptr);
        // A failed ASSERT in this lambda leaves the lambda only; SetUp itself goes on with Forget.
        OnWorld([&] {
            p->GetAntienthral().ChgState(SATS_NORMAL);
            ASSERT_NE(p->GetNpc(), nullptr);
            p->GetItemList().SetMoney(0, 0, 0);
            p->GetItemList().SetBindMoney(0, 0);
            // Purchases go to the shop whose window is open, so a test that wants another shop
            // opens it first.
            p->GetSvrUIState().OpenSale(kShop);
            ASSERT_EQ(p->GetBuySell().GetCurShopID(), kShop);
        });
        // Entering and opening the shop may send messages; they are dropped so that tests count
        // their own.
        Forget();
    }
    void TearDown() override {
        // The player leaves while the world still runs, before the base class takes it down.
        Leave(p, 71);
        ItemPlayers::TearDown();
    }
    void BeforeCfgLoad() override {
        // The potion stacks to 20, has 100 points of durability and sells for 10.
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{T(1, 1), 20, "Potion", 100, 0, 1, 10}}), 1);
        ASSERT_EQ(system("mkdir -p settings/item/buysell"), 0);
        // Row 0 is a row of zeros, so shop numbers match row numbers. Shop 1 has money type 0;
        // shop 2 has type 4, which is paid in VIP score.
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/item/buysell/info.txt",
            "buysell_shropid\tbuysell_name\tbuysell_desc\tbuysell_style\tbuysell_moneytype\tbuysell_moneytypeparam\t"
            "buysell_moneystrtypename\r\n0\t0\t0\t0\t0\t0\t0\r\n1\tStore\tGoods\t0\t0\t0\t\r\n"
            "2\tVip\tPoints\t1\t4\t0\t\r\n"));
        // Row 0 is again zeros, which gives the goods the numbers 1 to 3 of the kRow constants; a
        // changed order here must be changed there too. Row 3 is the bound one, at 10 apiece.
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/item/buysell/1.txt",
            "buysell_item_template\tbuysell_item_bind\tbuysell_item_price\tbuysell_item_cate\tbuysell_item_limit\t"
            "buysell_item_level\tbuysell_item_color\tbuysell_item_league_limit\tbuysell_item_limit_type\t"
            "buysell_item_type_num\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
            "1,1,0,0\t0\t1000\t0\t-1000\t0\t0\t0\t-1\t0\r\n"
            "1,1,0,0\t0\t1000\t0\t-1000\t8\t0\t0\t-1\t0\r\n"
            "1,1,0,0\t1\t10\t0\t2\t0\t0\t0\t-1\t0\r\n"));
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/item/buysell/2.txt",
            "buysell_item_template\tbuysell_item_bind\tbuysell_item_price\tbuysell_item_cate\tbuysell_item_limit\t"
            "buysell_item_level\tbuysell_item_color\tbuysell_item_league_limit\tbuysell_item_limit_type\t"
            "buysell_item_type_num\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
            "1,1,0,0\t0\t30\t0\t-1000\t0\t0\t0\t-1\t0\r\n"));
        // RegCfg is given the addresses of these creators, so they are static and outlive this
        // function.
        static SBuySellInfoCreator info("./settings/item/buysell/info.txt");
        static SBuySellItemSetCreator goods("./settings/item/buysell/1.txt");
        static SBuySellItemSetCreator vip("./settings/item/buysell/2.txt");
        // The goods of a shop are registered under "buysell" followed by the shop's number.
        ASSERT_EQ(g_CfgMgr->RegCfg("buysellinfo", &info, 1), 1u);
        ASSERT_EQ(g_CfgMgr->RegCfg("buysell1", &goods, 1), 1u);
        ASSERT_EQ(g_CfgMgr->RegCfg("buysell2", &vip, 1), 1u);
    }
    // Returns copies, taken under the connection's lock, so a test can look at them while further
    // messages come in.
    std::vector<std::string> Msgs(char b) {
        std::lock_guard<std::mutex> g(conns[0].mu);
        std::vector<std::string> out;
        for (const auto& m : conns[0].msgs)
            if (!m.empty() && m[0] == b) out.push_back(m);
        return out;
    }
    // Messages still on their way are let through first. Cleared without that, they would turn up
    // among those of the next step.
    void Forget() {
        Pass();
        std::lock_guard<std::mutex> g(conns[0].mu);
        conns[0].msgs.clear();
    }
    // Reads by copy because the offset may be odd. The message must be at least at + 2 bytes long,
    // which is not checked.
    static u16 U16At(const std::string& m, size_t at) {
        u16 v = 0;
        std::memcpy(&v, m.data() + at, 2);
        return v;
    }
    SPlayerBuySell& Shop() { return p->GetBuySell(); }
    SPlayerItemList& Items() { return p->GetItemList(); }
    SPlayer* p = nullptr;
};

TEST_F(ShopDb, PricesPortionsAndTotals) {
    OnWorld([&] {
        const SBuySellShopMgr* m = SGetBuySellShopMgr();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->IsValidShop(1), 1u);
        EXPECT_EQ(m->IsValidShop(2), 1u);
        EXPECT_EQ(m->IsValidShop(3), 0u);
        EXPECT_FALSE(m->GetShopInfo(0).IsValid());
        EXPECT_FALSE(m->GetShopInfo(101).IsValid());
        // The row of zeros does not count as goods.
        EXPECT_EQ(m->GetShopItemNum(1), 3);
        EXPECT_STREQ(Shop().GetCurShopName(), "Store");

        g_GBuysellMgr.ModifyLevelFix(0, 9000);
        g_GBuysellMgr.ModifyFix(kShop, kRowPotion, 5000);
        // 1000 x 9000 / 10000 x 5000 / 10000 = 450: the level factor and the row's own factor
        // multiply.
        EXPECT_EQ(Shop().TransPrice(kRowPotion), 450);
        // No factor was set for level 8, which makes the price 0. That means not for sale, not
        // free, as the two refusals below show with a full purse.
        EXPECT_EQ(Shop().TransPrice(kRowLevel8), 0);
        Items().SetMoney(1000000, 0, 0);
        EXPECT_EQ(Shop().CanBuy(kRowLevel8, 1), 0u);
        EXPECT_EQ(Shop().ExcuteBuy(kRowLevel8, 1), 0u);

        // 2^31 / 450 units would pass what a purse can hold: refused with nothing taken.
        Items().SetMoney(2000000000, 0, 0);
        // 4772186 x 450 = 2147483700, just above the largest signed 32-bit value of 2147483647. A
        // wrapped total would be negative and pass a plain comparison with the purse.
        EXPECT_EQ(Shop().ExcuteBuy(kRowPotion, 4772186), 0u);
        EXPECT_EQ(Items().GetMoney(0), 2000000000u);
        EXPECT_EQ(Items().CountItemInBox(1, 1, 0, 0), 0);
        // More than the purse holds is refused before the first portion.
        Items().SetMoney(20249, 0, 0);
        // 45 x 450 = 20250, one more than the purse holds. Two portions of 20 could be paid, yet
        // none is delivered.
        EXPECT_EQ(Shop().ExcuteBuy(kRowPotion, 45), 0u);
        EXPECT_EQ(Items().GetMoney(0), 20249u);
        EXPECT_EQ(Items().CountItemInBox(1, 1, 0, 0), 0);

        Items().SetMoney(20250, 0, 0);
        // The exact sum is enough. The potion stacks to 20, so the 45 arrive as 20, 20 and 5, each
        // with its own 'h' message.
        EXPECT_EQ(Shop().ExcuteBuy(kRowPotion, 45), 1u);
        EXPECT_EQ(Items().GetMoney(0), 0u);
        EXPECT_EQ(Items().CountItemInBox(1, 1, 0, 0), 45);
    });
    Pass();
    const auto h = Msgs('h');
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(U16At(h[0], 26), 20);
    EXPECT_EQ(U16At(h[1], 26), 20);
    EXPECT_EQ(U16At(h[2], 26), 5);
    // The availability list named the rows whose fix is not 10000 (row 1) or that cannot be sold (none).
    OnWorld([&] {
        u8 buf[1024];
        const u32 len = Shop().BuildAvailableData(buf);
        // The entry of one row takes the last 5 bytes: the row at 21, a flag at 23 and the factor
        // at 24. Ending at 26 means that no second row is listed.
        ASSERT_EQ(len, 26u);
        EXPECT_EQ(buf[0], 'u');
        u16 v;
        std::memcpy(&v, buf + 5, 2);
        EXPECT_EQ(v, 9000);
        std::memcpy(&v, buf + 21, 2);
        EXPECT_EQ(v, kRowPotion);
        EXPECT_EQ(buf[23], 1);
        std::memcpy(&v, buf + 24, 2);
        EXPECT_EQ(v, 5000);
    });
}

TEST_F(ShopDb, LimitedStockAndFailedDeliveries) {
    OnWorld([&] {
        EXPECT_EQ(g_GBuysellMgr.GetLimit(kShop, kRowLimited), 2);
        Items().SetMoney(1000, 0, 0);
        // Five cost only 50, so the stock of 2 is the reason. The 2 that are there are not sold as
        // a part of the order.
        EXPECT_EQ(Shop().ExcuteBuy(kRowLimited, 5), 0u);
        EXPECT_EQ(g_GBuysellMgr.GetLimit(kShop, kRowLimited), 2);
        EXPECT_EQ(Items().GetMoney(0), 1000u);

        // No item can be made (the pool is full): the portion's payment and stock come back.
        std::vector<i32> fill;
        // Takes items until the pool has none left, and keeps their indexes so that exactly these
        // can be returned.
        for (i32 idx; (idx = SItemMgr::CreateItem(T(1, 1), 1, 0)) >= 0;) fill.push_back(idx);
        EXPECT_EQ(Shop().ExcuteBuy(kRowLimited, 1), 0u);
        EXPECT_EQ(Items().GetMoney(0), 1000u);
        EXPECT_EQ(g_GBuysellMgr.GetLimit(kShop, kRowLimited), 2);
        // The pool has to be given back here, or the purchases below would fail for the same
        // reason.
        for (i32 idx : fill) SItemMgr::DestoryItem(idx);

        EXPECT_EQ(Shop().ExcuteBuy(kRowLimited, 1), 1u);
        EXPECT_EQ(Items().GetMoney(0), 990u);
        EXPECT_EQ(g_GBuysellMgr.GetLimit(kShop, kRowLimited), 1);
        SItem* it = Items().FindInItemBox(1, 1, 0, 0);
        ASSERT_NE(it, nullptr);
        // Row 3 carries buysell_item_bind 1, and the delivered item takes it over.
        EXPECT_EQ(it->IsBind(), 1);
        EXPECT_EQ(Shop().ExcuteBuy(kRowLimited, 1), 1u);
        EXPECT_EQ(Items().GetMoney(0), 980u);
    });
    // Sold out: refused, and the refresh 'v' of the reopened shop goes out once within 800 ms.
    Forget();
    // The time between the two refusals is measured, since a slow machine may pass the 800 ms and
    // then a second refresh is right.
    u32 elapsed = 0;
    OnWorld([&] {
        p->GetSvrUIState().OpenSale(kShop);
        const u32 t0 = SKernelTick();
        EXPECT_EQ(Shop().ExcuteBuy(kRowLimited, 1), 0u);
        EXPECT_EQ(Shop().ExcuteBuy(kRowLimited, 1), 0u);
        elapsed = SKernelTick() - t0;
        EXPECT_EQ(Items().GetMoney(0), 980u);
    });
    Pass();
    const auto v = Msgs('v');
    ASSERT_EQ(v.size(), elapsed < 800 ? 1u : 2u);
    // The length is given explicitly, because the zero bytes in the literal would otherwise end
    // the string after two characters.
    EXPECT_EQ(v[0], std::string("v\x03\x00\x00", 4));
}

TEST_F(ShopDb, SellThenBuyBack) {
    u32 soldId = 0, copyId = 0;
    // These carry the identity of the copy and of the bought item out of the world blocks. The
    // copy itself is gone by the time the two are compared.
    SLUUID copyUuid, boughtUuid;
    OnWorld([&] {
        ASSERT_EQ(Items().Add(1, 1, 0, 0, 3, 1, nullptr), 1u);
        SItem* it = Items().FindInItemBox(1, 1, 0, 0);
        ASSERT_NE(it, nullptr);
        soldId = it->GetID();
        // Half the durability halves the price: 10 x 50 / 100 = 5 apiece, so three bring 15.
        it->SetDurability(50);
        ASSERT_EQ(it->GetMaxDurability(), 100);
        // One more than the stack holds is refused, and the stack stays whole for the sale that
        // follows.
        EXPECT_EQ(Shop().Sell(soldId, 4), 0u);
        EXPECT_EQ(Shop().Sell(soldId, 3), 1u);
        EXPECT_EQ(Items().SearchID(soldId), nullptr);
        EXPECT_EQ(Items().GetBindMoney(0), 15u);
        EXPECT_EQ(Items().CountItemInBox(1, 1, 0, 0), 0);
        SItem* copy = nullptr;
        // The sold stack lives on as a copy with its own id in the sell box. CountItemInBox does
        // not see that room, so the search goes through the whole index.
        for (const auto& e : Items().GetIndex())
            if (e.second.type == pos_room_sellbox) copy = SGetItemByIndex(e.second.index);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetItemCount(), 3);
        EXPECT_EQ(copy->GetAttr(SISA_PRICE), 5);
        copyId = copy->GetID();
        copyUuid = copy->GetUUID();
    });
    Pass();
    const auto q = Msgs('q');
    ASSERT_FALSE(q.empty());
    OnWorld([&] {
        const u32 cost = Items().CalcBuyBackPrice(copyId) * 3;
        // One short of the cost: refused, and the copy stays in the sell box.
        Items().SetBindMoney(static_cast<i32>(cost) - 1, 0);
        EXPECT_EQ(Shop().BuyBack(copyId, 3), 0u);
        EXPECT_NE(Items().SearchID(copyId), nullptr);
        // The 7 on top are left at the end if exactly the cost was taken once, also after the
        // failed attempt in between.
        Items().SetBindMoney(static_cast<i32>(cost) + 7, 0);
        // A bag without a free cell refuses the pieces: the money comes back and they stay bought back later.
        const i32 cells = Items().GetRoomSize(SIR_ITEMBOX, 1);
        ASSERT_EQ(Items().SetRoomSize(SIR_ITEMBOX, 1), 1u);
        SItemAddFeedback full;
        // A full stack of 20 in the single cell. With fewer, the three pieces could join the stack
        // and the purchase would go through.
        ASSERT_EQ(Items().Add(1, 1, 0, 0, 20, 1, &full), 1u);
        ASSERT_EQ(Items().GetRoomSize(SIR_ITEMBOX, 3), 0);
        EXPECT_EQ(Shop().BuyBack(copyId, 3), 0u);
        EXPECT_EQ(Items().GetBindMoney(0), cost + 7);
        EXPECT_NE(Items().SearchID(copyId), nullptr);
        EXPECT_EQ(Items().CountItemInBox(1, 1, 0, 0), 20);
        // Undoes the full bag: the filler goes first, then the old size returns, so the last
        // attempt finds room.
        ASSERT_EQ(Items().RemoveCount(SGetItemByIndex(full.index)->GetID(), 20, 0, -1), 1u);
        ASSERT_EQ(Items().SetRoomSize(SIR_ITEMBOX, cells), 1u);
        EXPECT_EQ(Shop().BuyBack(copyId, 3), 1u);
        EXPECT_EQ(Items().GetBindMoney(0), 7u);
        EXPECT_EQ(Items().SearchID(copyId), nullptr);
        SItem* back = Items().FindInItemBox(1, 1, 0, 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetItemCount(), 3);
        boughtUuid = back->GetUUID();
    });
    // Buying back makes a new item with a new identity; the copy from the sell box is not moved.
    EXPECT_STRNE(boughtUuid.Text(), copyUuid.Text());
}

// A VIP-score shop only asks for the points; the goods follow the payment's answer, even when the window was
// closed meanwhile, and a refused payment only ends the wait.
TEST_F(ShopDb, VipRowsArriveWithThePaymentAnswer) {
    OnWorld([&] {
        p->GetSvrUIState().OpenSale(2);
        ASSERT_EQ(Shop().GetCurShopID(), 2u);
        // At 30 points each, 100 points pay for three (90) but not for four.
        p->ChgSyncAttr(SPAA_VIPSCORE, 100);
        Shop().Buy(1, 4);  // 120 points: more than held
        // Ready stays 1 when nothing was asked for. It turns 0 while a payment is under way and
        // returns to 1 with either answer.
        EXPECT_EQ(Shop().GetReady(), 1);
        Shop().Buy(1, 3);
        EXPECT_EQ(Shop().GetReady(), 0);
        EXPECT_EQ(Items().CountItemInBox(1, 1, 0, 0), 0);
        Shop().ProcessBuyVipItem(0);
        EXPECT_EQ(Shop().GetReady(), 1);
        EXPECT_EQ(Items().CountItemInBox(1, 1, 0, 0), 0);

        Shop().Buy(1, 3);
        EXPECT_EQ(Shop().GetReady(), 0);
        p->GetSvrUIState().Close();
        // The agent took the points: the score shrank before the answer came.
        p->ChgSyncAttr(SPAA_VIPSCORE, 10);
        Shop().ProcessBuyVipItem(1);
        EXPECT_EQ(Shop().GetReady(), 1);
        EXPECT_EQ(Items().CountItemInBox(1, 1, 0, 0), 3);
    });
}

// The points of VIP units that could not be delivered go back to the account: 25 potions at 30 are paid,
// the item pool has room for the first portion of 20 only, so 5 x 30 come back.
TEST_F(ShopDb, VipPointsOfUndeliveredUnitsGoBack) {
    // An account of this test alone: the folder's tests share one database.
    const u32 acc = 400071;
    shared[0].ChgCenterShrIData(SPSC_BILL_ACCID, static_cast<i32>(acc));
    const std::string score = "SELECT vip_score FROM account_ib WHERE account_id = " + std::to_string(acc);
    // Inserts the account or sets it back to 1000, so a repeated run starts from the same score.
    ASSERT_TRUE(Sql("INSERT INTO account_ib (account_id, vip_score) VALUES (" + std::to_string(acc) +
                    ", 1000) ON DUPLICATE KEY UPDATE vip_score = 1000"));
    std::vector<i32> fill;
    OnWorld([&] {
        p->GetSvrUIState().OpenSale(2);
        p->ChgSyncAttr(SPAA_VIPSCORE, 1000);
        Shop().Buy(1, 25);
        EXPECT_EQ(Shop().GetReady(), 0);
        // The pool is filled after the order and before the answer is let through, so the shortage
        // meets the delivery and not the order.
        for (i32 idx; (idx = SItemMgr::CreateItem(T(1, 1), 1, 0)) >= 0;) fill.push_back(idx);
        ASSERT_FALSE(fill.empty());
        // One free place is enough for a stack of 20; the remaining 5 need a second item and
        // cannot be made.
        SItemMgr::DestoryItem(fill.back());
        fill.pop_back();
    });
    ASSERT_TRUE(PassUntil([&] { return Shop().GetReady() == 1; }));
    // 1000 - 25 x 30 + 5 x 30 = 400. The return reaches the database and the player after the
    // delivery, so both are waited for.
    EXPECT_TRUE(PassUntil([&] { return SqlValue(score) == "400" && p->GetAttr(SPAA_VIPSCORE) == 400u; }))
        << SqlValue(score) << " " << p->GetAttr(SPAA_VIPSCORE);
    OnWorld([&] {
        EXPECT_EQ(Items().CountItemInBox(1, 1, 0, 0), 20);
        for (i32 idx : fill) SItemMgr::DestoryItem(idx);
    });
}

}  // namespace
