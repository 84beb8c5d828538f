// The world's auction module and a player's auction agent on a real world core: what a sale and a buy request
// cost and send, what the agent refuses, and the center's demands for money and items. The test plays the
// center: it reads family 8 and answers with family 9.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/center_shrdata.h"
#include "platform/kernel.h"
#include "tests/support/msg_bytes.h"
#include "tests/support/item_support.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/item/itemtransfer.h"
#include "world/society/society_modules.h"
#include "world/society/world_aucagent_mgr.h"

namespace {

using namespace wptest;

const SItemTemplateId kPotion{1, 1, 0, 0};

using orvtest::At;
using orvtest::Put;

class AuctionAgent : public WorldPlayers {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 256));
        g_Items.blocks = 256;
        SSetCfgSubMgrFactory(orvtest::PlayerAndItemSubMgr);
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            if (slot == SWM_ITEM) return SMakeWorldItemWorldModule(slot);
            return slot == SWM_AUCAGENT || slot == SWM_MAILAGENT ? SMakeWorldSocietyWorldModule(slot) : nullptr;
        };
        SChgCenterComShrData(SCSD_AUC_ON, 1);
        SChgCenterComShrData(SCSD_AUC_SELL_ON, 1);
        // A trade tax of 1 whatever the amount.
        SChgCenterComShrData(SCSD_TRADE_TAX_RATE, 0);
        SChgCenterComShrData(SCSD_TRADE_TAX_FIXED, 1);
        WorldPlayers::SetUp();
        if (HasFatalFailure()) return;
        a = Enter(601, "SellerA", 0);
        ASSERT_NE(a, nullptr);
        OnWorld([&] {
            a->GetSvrUIState().OpenAuction();
            a->GetItemList().SetMoney(1000, 0, 0);
            ASSERT_EQ(a->GMAddItem(kPotion.genre, kPotion.detailType, 0, 0, 5), 1u);
        });
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        g_ExtraWorldModule = nullptr;
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
        SSetCfgSubMgrFactory(nullptr);
        SChgCenterComShrData(SCSD_TRADE_TAX_FIXED, 0);
        SChgCenterComShrData(SCSD_AUC_ON, 0);
    }
    void BeforeCfgLoad() override {
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "player_auction_max_validtime=48\r\nplayer_auction_long_time=24\r\n"
                                       "player_auction_long_time_tax_p=10\r\nplayer_auction_short_time_tax_p=5\r\n"
                                       "player_auction_req_add_max_cnt=20\r\n"));
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{kPotion, 10, "Potion"}}), 1);
        // The item module (for the wanted template's description) runs no item scripts here.
        ASSERT_EQ(system("mkdir -p scripts/item"), 0);
        ASSERT_TRUE(orvtest::WriteFile("scripts/item/preload.lua", "\n"));
    }

    SWorldAucAgentMgr& Mgr() { return *SGetWorldAucAgentMgr(); }
    // A client request with the throttle passed.
    void Client(const std::string& m, bool fresh = true) {
        OnWorld([&] {
            if (fresh) a->GetAucAgent().SetLastOpTime(SGetMilliSecondes() - 1000);
            Mgr().ProcessClientMsg(a->GetPoolIndex(), reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size()));
        });
    }
    void FromCenter(std::string m) {
        OnWorld([&] { Mgr().ProcessCenterMsg(reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size())); });
    }
    // The system messages of a category the client got since the last call, as their indexes.
    std::vector<i32> Shown(u8 category) {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[0].mu);
        std::vector<i32> out;
        for (size_t i = shown; i < conns[0].msgs.size(); ++i) {
            const std::string& m = conns[0].msgs[i];
            if (m.size() >= 8 && static_cast<u8>(m[0]) == 0x7C && m[1] == 0 && static_cast<u8>(m[2]) == category)
                out.push_back(static_cast<u8>(m[3]));
        }
        shown = conns[0].msgs.size();
        return out;
    }
    // Family 8 messages of one sub-id the world sent since the last call.
    std::vector<std::string> Sent(u8 sub) {
        Pass();
        std::vector<std::string> out;
        for (size_t i = seen; i < center.raw.size(); ++i)
            if (center.raw[i].size() >= 2 && center.raw[i][0] == 8 && static_cast<u8>(center.raw[i][1]) == sub)
                out.push_back(center.raw[i]);
        return out;
    }
    void Forget() {
        Pass();
        seen = center.raw.size();
        Shown(8);
    }
    u32 Money() {
        u32 m = 0;
        OnWorld([&] { m = a->GetItemList().GetMoney(0); });
        return m;
    }
    SItem* Potion() {
        SItem* it = nullptr;
        OnWorld([&] { it = a->GetItemList().FindInItemBox(kPotion.genre, kPotion.detailType, 0, 0); });
        return it;
    }
    SLUUID Key() {
        SLUUID k;
        OnWorld([&] {
            if (SItem* it = a->GetItemList().FindInItemBox(kPotion.genre, kPotion.detailType, 0, 0)) k = it->GetUUID();
        });
        return k;
    }
    i32 PotionCount() {
        i32 n = 0;
        OnWorld([&] {
            if (SItem* it = a->GetItemList().FindInItemBox(kPotion.genre, kPotion.detailType, 0, 0)) n = it->GetItemCount();
        });
        return n;
    }
    u32 PotionId() {
        u32 id = 0;
        OnWorld([&] {
            if (SItem* it = a->GetItemList().FindInItemBox(kPotion.genre, kPotion.detailType, 0, 0)) id = it->GetID();
        });
        return id;
    }
    static std::string Sell(u32 item, i32 start, u32 buyout, i32 hours) {
        std::string m(18, '\0');
        m[0] = 20;
        m[1] = 1;
        Put(m, 2, item);
        Put(m, 6, start);
        Put(m, 10, buyout);
        Put(m, 14, hours);
        return m;
    }
    static std::string Request(i32 unit, i8 count, i32 hours) {
        std::string m(38, '\0');
        m[0] = 20;
        m[1] = 6;
        Put<i32>(m, 2, kPotion.genre);
        Put<i32>(m, 6, kPotion.detailType);
        Put(m, 21, unit);
        m[25] = static_cast<char>(count);
        Put(m, 26, hours);
        return m;
    }
    std::string ToPlayer(u8 sub, size_t size) const {
        std::string m(size, '\0');
        m[0] = 9;
        m[1] = static_cast<char>(sub);
        Put(m, 2, a->GetPlayerId());
        return m;
    }

    SPlayer* a = nullptr;
    size_t seen = 0, shown = 0;
};

// A sale takes the item and the fee (rate x tax, at least 1) and sends the 584-byte listing; a duration equal
// to the long time still pays the short rate.
TEST_F(AuctionAgent, ASaleTakesTheItemAndItsFee) {
    Forget();
    const u32 id = PotionId();
    const SLUUID key = Key();
    Client(Sell(id, 10, 20, 24));
    const auto sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    const std::string& m = sent[0];
    ASSERT_EQ(m.size(), 584u);
    EXPECT_EQ(At<u32>(m, 2), a->GetPlayerId());
    EXPECT_EQ(std::string(&m[6]), key.Text());
    EXPECT_EQ(std::string(&m[56]), "Potion");
    EXPECT_EQ(static_cast<u8>(m[88 + 2]), kPotion.genre);
    EXPECT_EQ(At<u16>(m, 88 + 104), 5u);
    EXPECT_EQ(At<i32>(m, 568), 10);
    EXPECT_EQ(At<u32>(m, 572), 20u);
    EXPECT_EQ(At<i32>(m, 576), 24);
    EXPECT_EQ(At<u32>(m, 580), 5u);  // short rate 5 x tax 1
    EXPECT_EQ(Money(), 1000u - 5);
    EXPECT_EQ(Potion(), nullptr);
    // No tax at all: the fee is still 1.
    SChgCenterComShrData(SCSD_TRADE_TAX_FIXED, 0);
    OnWorld([&] { ASSERT_EQ(a->GMAddItem(kPotion.genre, kPotion.detailType, 0, 0, 1), 1u); });
    Client(Sell(PotionId(), 10, 20, 1));
    ASSERT_EQ(Sent(1).size(), 2u);
    EXPECT_EQ(Money(), 1000u - 5 - 1);
}

// Refusals: a bad price drops silently, a long duration says so (7), a request within 200 ms is too fast (3),
// another window or a closed switch drops; nothing is taken.
TEST_F(AuctionAgent, RefusedSalesTakeNothing) {
    const u32 id = PotionId();
    struct Case {
        const char* what;
        std::string msg;
        std::vector<i32> shown;
    };
    const std::vector<Case> cases = {
        {"start above buyout", Sell(id, 100, 99, 1), {}},
        {"no duration", Sell(id, 10, 20, 0), {}},
        {"buyout too high", Sell(id, 10, 100000000, 1), {}},
        {"too long", Sell(id, 10, 20, 49), {7}},
        {"wrong size", Sell(id, 10, 20, 1) + "x", {}},
        {"not held", Sell(id + 1000, 10, 20, 1), {}},
    };
    Forget();
    for (const Case& c : cases) {
        Client(c.msg);
        EXPECT_EQ(Shown(8), c.shown) << c.what;
    }
    EXPECT_TRUE(Sent(1).empty());
    // Too fast: 150 ms after the last operation.
    OnWorld([&] { a->GetAucAgent().SetLastOpTime(SGetMilliSecondes() - 150); });
    Client(Sell(id, 10, 20, 1), false);
    EXPECT_EQ(Shown(8), std::vector<i32>{3});
    // The listing switch closed; then another window.
    SChgCenterComShrData(SCSD_AUC_SELL_ON, 0);
    Client(Sell(id, 10, 20, 1));
    SChgCenterComShrData(SCSD_AUC_SELL_ON, 1);
    OnWorld([&] { a->GetSvrUIState().OpenMail(); });
    Client(Sell(id, 10, 20, 1));
    EXPECT_TRUE(Shown(8).empty());
    EXPECT_TRUE(Sent(1).empty());
    EXPECT_EQ(Money(), 1000u);
    EXPECT_EQ(PotionCount(), 5);
}

// A buy request of 3 at unit 10 with the short rate 5 and a tax of 1 costs 3 x 10 + 5 + 3 x 1 = 38.
TEST_F(AuctionAgent, ABuyRequestPaysUnitsRateAndTax) {
    Forget();
    Client(Request(10, 3, 1));
    const auto sent = Sent(7);
    ASSERT_EQ(sent.size(), 1u);
    const std::string& m = sent[0];
    ASSERT_EQ(m.size(), 95u);
    EXPECT_EQ(At<i32>(m, 6), kPotion.genre);
    EXPECT_EQ(std::string(&m[22]), "Potion");
    EXPECT_EQ(At<i32>(m, 74), 10);
    EXPECT_EQ(At<i32>(m, 78), 3);
    EXPECT_EQ(At<u32>(m, 86), 5u);
    EXPECT_EQ(At<u32>(m, 90), 1u);
    EXPECT_EQ(static_cast<u8>(m[94]), 0xFF);
    EXPECT_EQ(Money(), 1000u - 38);
    // More than the configured count: refused (1); more than the purse: 6.
    Client(Request(10, 21, 1));
    Client(Request(400, 3, 1));
    EXPECT_EQ(Shown(8), (std::vector<i32>{1, 6}));
    EXPECT_EQ(Money(), 1000u - 38);
}

// The center takes 2 of a stack of 5: the stack keeps 3 and the record of the 2 has a UUID of its own; taking
// the whole rest takes the item. Money demands are paid, or answered 0 for a player not here.
TEST_F(AuctionAgent, TheCenterTakesItemsAndMoney) {
    Forget();
    const u32 id = PotionId();
    const SLUUID key = Key();
    std::string take = ToPlayer(4, 11);
    Put(take, 6, id);
    take[10] = 2;
    FromCenter(take);
    auto got = Sent(9);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 480u);
    EXPECT_EQ(got[0][6], 1);
    EXPECT_EQ(At<u16>(got[0], 7 + 104), 2u);
    const std::string uuid(&got[0][7 + 46]);
    EXPECT_FALSE(uuid.empty());
    EXPECT_NE(uuid, key.Text());
    EXPECT_EQ(PotionCount(), 3);
    // More than the stack: refused with a zeroed record.
    take[10] = 4;
    FromCenter(take);
    take[10] = 3;
    FromCenter(take);
    got = Sent(9);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1][6], 0);
    EXPECT_EQ(got[1].substr(7), std::string(473, '\0'));
    EXPECT_EQ(got[2][6], 1);
    EXPECT_EQ(std::string(&got[2][7 + 46]), key.Text());
    EXPECT_EQ(Potion(), nullptr);
    // Money: paid when held, 0 when not or for a player elsewhere.
    std::string money = ToPlayer(2, 10);
    Put<u32>(money, 6, 300);
    FromCenter(money);
    Put<u32>(money, 6, 5000);
    FromCenter(money);
    Put<u32>(money, 2, 999);
    Put<u32>(money, 6, 1);
    FromCenter(money);
    const auto answers = Sent(4);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0][6], 1);
    EXPECT_EQ(answers[1][6], 0);
    EXPECT_EQ(answers[2][6], 0);
    EXPECT_EQ(At<u32>(answers[2], 2), 999u);
    EXPECT_EQ(Money(), 700u);
}

// After a success the kept search goes again and the next 400 ms refuse requests; pages go on to the client.
TEST_F(AuctionAgent, ASuccessResendsTheKeptSearch) {
    std::string search(100, '\0');
    search[0] = 20;
    Put<i16>(search, 2, 1);
    std::memset(&search[27], 'n', 40);  // a name filter without its end
    Forget();
    Client(search);
    auto sent = Sent(0);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 104u);
    EXPECT_EQ(At<i16>(sent[0], 6), 1);
    EXPECT_EQ(sent[0][62], 0);  // client byte 58
    std::string done = ToPlayer(0, 8);
    done[6] = 4;
    done[7] = 1;
    FromCenter(done);
    sent = Sent(0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], sent[0]);
    EXPECT_EQ(Shown(8), std::vector<i32>{0});
    // 300 ms later a request is still too fast.
    OnWorld([&] { a->GetAucAgent().SetLastOpTime(a->GetAucAgent().GetLastOpTime() - 300); });
    Client(search, false);
    EXPECT_EQ(Shown(8), std::vector<i32>{3});
    // A page of one listing reaches the client as 0x81 sub 0 (8 + 506); one of 8 entries is dropped.
    std::string page = ToPlayer(1, 12 + 506);
    Put<u16>(page, 6, 1);
    Put<u16>(page, 8, 1);
    page[10] = 1;
    page[11] = 9;
    Put<u32>(page, 12, 77);
    FromCenter(page);
    std::string big = ToPlayer(1, 12 + 8 * 506);
    big[10] = 8;
    FromCenter(big);
    FlushClients();
    std::lock_guard<std::mutex> g(conns[0].mu);
    u32 pages = 0;
    for (const std::string& m : conns[0].msgs)
        if (m.size() >= 2 && static_cast<u8>(m[0]) == 0x81 && m[1] == 0) {
            ++pages;
            EXPECT_EQ(m.size(), 8u + 506);
            EXPECT_EQ(static_cast<u8>(m[7]), 9);
            EXPECT_EQ(At<u32>(m, 8), 77u);
        }
    EXPECT_EQ(pages, 1u);
}

}  // namespace
