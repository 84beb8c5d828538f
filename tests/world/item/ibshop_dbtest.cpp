// The premium shop agent on a real world core: purchases for oneself and as gifts, smelting gold, shop pages and
// the player market. Most answers are fed by hand (a fake procedure result with rows), so each step is seen
// alone; the last tests run the real procedures against the test database.
#include <mysql.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/center_shrdata.h"
#include "core/global_services.h"
#include "logging/logic_procedure.h"
#include "tests/support/item_support.h"
#include "tests/support/mail_support.h"
#include "tests/support/rows_result.h"
#include "tests/world/player/world_fixture.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill_cfgs.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/item/world_ibshopmgr.h"
#include "world/item/wplayer_ibshop.h"
#include "world/society/society_modules.h"
#include "world/task/task_cfgs.h"

namespace {

using namespace wptest;

SItemTemplateId T(i32 g, i32 d, i32 p = 0, i32 l = 0) {
    SItemTemplateId t;
    t.genre = g, t.detailType = d, t.particular = p, t.level = l;
    return t;
}

using orvtest::RowsResult;

constexpr u32 kBuyer = 181, kFriend = 182;

// The context of the shop's calls: [4][op][player id] and the op's data.
std::string Ctx(u8 op, u32 id, std::initializer_list<u32> data = {}) {
    std::string c(6, '\0');
    c[0] = 4;
    c[1] = static_cast<char>(op);
    std::memcpy(&c[2], &id, 4);
    for (u32 v : data) c.append(reinterpret_cast<const char*>(&v), 4);
    return c;
}

// A price row: template, count, unit price, percent, currency, gift allowed, bound allowed, name, packed text.
std::vector<std::vector<std::string>> PriceRow(const SItemTemplateId& t, i32 count, i32 price, i32 percent,
                                               i32 currency = 0, i32 gift = 1, i32 bound = 1) {
    return {{std::to_string(t.genre), std::to_string(t.detailType), std::to_string(t.particular),
             std::to_string(t.level), std::to_string(count), std::to_string(price), std::to_string(percent),
             std::to_string(currency), std::to_string(gift), std::to_string(bound), "Goods", ""}};
}

// The premium-currency agent's answer context of a shop purchase, carrying the order.
std::string ShopPayCtx(u32 id, const char* order) {
    std::string c(56, '\0');
    c[0] = 1;
    c[1] = 8;
    std::memcpy(&c[2], &id, 4);
    std::memcpy(&c[6], order, std::strlen(order));
    return c;
}

std::string IBPayCtx(u32 id) {
    std::string c(56, '\0');
    c[0] = 1;
    c[1] = 7;
    std::memcpy(&c[2], &id, 4);
    std::memcpy(&c[6], "smelt-order", 11);
    return c;
}

// Whether the item module runs beside the shop (the purchase status names the bought item through it).
bool g_withItemMgr = false;

IWorldLogicModule* ShopModules(u32 slot) {
    if (slot == SWM_IBSHOP || (slot == SWM_ITEM && g_withItemMgr)) return SMakeWorldItemWorldModule(slot);
    if (slot == SWM_MAILAGENT) return SMakeWorldSocietyWorldModule(slot);
    return nullptr;
}

ICfgSubMgr* SubMgrs(u32 kind) { return orvtest::PlayerAndItemSubMgr(kind); }

class IBShop : public WorldPlayers {
protected:
    // Rows of the smelting table, each costing 30 and gaining 5000.
    virtual i32 SmeltRows() const { return 6; }
    // Lines added to the player settings' common section.
    virtual std::string MorePlayerCfg() const { return ""; }

    void SetUp() override {
        // Roles and accounts of this test alone: the tests of this folder run side by side on one database.
        const u32 h = static_cast<u32>(
            std::hash<std::string>()(::testing::UnitTest::GetInstance()->current_test_info()->name()) % 9000 + 1000);
        buyerName = "IBRt" + std::to_string(h);
        friendName = "IBFr" + std::to_string(h);
        accBuyer = 100000 + h, accFriend = 200000 + h;
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 128));
        g_Items.blocks = 128;
        SSetCfgSubMgrFactory(SubMgrs);
        g_ExtraWorldModule = ShopModules;
        WorldPlayers::SetUp();
        SChgCenterComShrData(6671, 1);
        SChgCenterComShrData(6672, 1);
        SChgGlobalTaskShrData(50, 20);
        shared[0].ChgCenterShrIData(SPSC_AUTH, 1);
        shared[0].ChgCenterShrIData(SPSC_BILL_ACCID, static_cast<i32>(accBuyer));
        shared[1].ChgCenterShrIData(SPSC_BILL_ACCID, static_cast<i32>(accFriend));
        shared[0].ChgCenterShrIData(SPSC_ROLEID, static_cast<i32>(accBuyer));
        shared[1].ChgCenterShrIData(SPSC_ROLEID, static_cast<i32>(accFriend));
        // Each test starts from an empty bag.
        ASSERT_TRUE(Sql("DELETE FROM role_data WHERE name IN ('" + buyerName + "', '" + friendName + "')"));
        p = Enter(kBuyer, buyerName.c_str(), 0);
        ASSERT_NE(p, nullptr);
        OnWorld([&] {
            p->GetAntienthral().ChgState(SATS_NORMAL);
            p->GetItemList().SetMoney(0, 0, 0);
        });
        Forget();
    }
    void TearDown() override {
        for (u32 id : {kBuyer, kFriend}) {
            SPlayer* who = Player(id);
            if (!who) continue;
            OnWorld([&] { who->ReqLogout(); });
            PassUntil([&] { return Player(id) == nullptr; });
        }
        WorldPlayers::TearDown();
        g_ExtraWorldModule = nullptr;
        SSetCfgSubMgrFactory(nullptr);
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
        SChgCenterComShrData(6671, 0);
        SChgCenterComShrData(6672, 0);
        SChgGlobalTaskShrData(50, 0);
    }
    void BeforeCfgLoad() override {
        // The potion stacks to 10; the scroll to 1.
        // The charm may be held once.
        orvtest::SItemRow charm{T(1, 3), 1, "Charm"};
        charm.restrictCount = 1;
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{T(1, 1), 10, "Potion"}, {T(1, 2), 1, "Scroll"}, charm}), 1);
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "player_smeltgold_base_maxcnt=3\r\nplayer_common_smeltgoldcfg=100\r\n" +
                                           MorePlayerCfg()));
        std::string smelt = "smeltgold_times\tsmeltgold_cost_ib\tsmeltgold_gain_gold\r\n0\t0\t0\r\n";
        for (i32 i = 1; i <= SmeltRows(); ++i) smelt += std::to_string(i) + "\t30\t5000\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/item/smeltgoldcfg.txt", smelt));
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "SmeltGoldCfg"), 1);
        ASSERT_EQ(system("mkdir -p settings/ib"), 0);
        std::string vip = "vip_lv\tvip_score";
        for (int i = 0; i < 8; ++i) vip += "\tvip_desc_" + std::to_string(i);
        vip += "\tvip_append_buff\tvip_deppend_buff\tvip_smeltgold_addcnt\r\n0\t0\t\t\t\t\t\t\t\t\t0\t0\t0\r\n";
        for (int lv = 1; lv <= 2; ++lv)
            vip += std::to_string(lv) + "\t0\t\t\t\t\t\t\t\t\t0\t0\t" + std::to_string(lv == 2 ? 2 : -4) + "\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/ib/vipdesc.txt", vip));
        ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, "vipcfg"), 1);
    }
    void Forget() {
        Pass();
        Clear();
    }
    // Forgets what the clients got without a world pass, so that no database answer comes in meanwhile.
    void Clear() {
        FlushClients();
        for (auto& c : conns) {
            std::lock_guard<std::mutex> g(c.mu);
            c.msgs.clear();
        }
    }
    // The client calls of the buyer since the last Forget, as "Name(v,...)".
    std::vector<std::string> Calls(u32 slot = 0) {
        FlushClients();
        return ScriptCalls(conns[slot]);
    }
    std::string LastCall(u32 slot = 0) {
        auto c = Calls(slot);
        return c.empty() ? "" : c.back();
    }
    // The messages of client family 131 with that sub-id.
    std::vector<std::string> Pages(u8 sub, u32 slot = 0) {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const auto& m : conns[slot].msgs)
            if (m.size() >= 2 && static_cast<u8>(m[0]) == 131 && static_cast<u8>(m[1]) == sub) out.push_back(m);
        return out;
    }
    SWPlayerIBShopAgent& Shop() { return p->GetIBShopAgent(); }
    i32 Procs(i32 id) { return SGetGlobalService()->GetProcCount(id); }
    static void Wait() { std::this_thread::sleep_for(std::chrono::milliseconds(110)); }
    // The inner layout of a compressed page message (after its two-byte head); empty when it does not unpack.
    std::string Inner(const std::string& page) {
        std::string inner(65536, '\0');
        u32 n = static_cast<u32>(inner.size());
        if (page.size() < 2 || !lzo->DeCompress(reinterpret_cast<u8*>(&inner[0]), n,
                                                reinterpret_cast<const u8*>(page.data()) + 2,
                                                static_cast<u32>(page.size() - 2)))
            return "";
        inner.resize(n);
        return inner;
    }
    template <typename T>
    static T At(const std::string& m, size_t at) {
        T v{};
        std::memcpy(&v, m.data() + at, sizeof v);
        return v;
    }
    SPlayer* p = nullptr;
    std::string buyerName, friendName;
    u32 accBuyer = 0, accFriend = 0;
};

// ---- purchases ----

TEST_F(IBShop, RefusalsBeforeAnyPaymentAnswerTheirCodes) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> row;
        i32 units;
        const char* receiver;
        i32 ib, bindIb;
        const char* code;
    };
    const Case cases[] = {
        {"no price row", {}, 1, "", 0, 0, "IBRes(3)"},
        {"not a gift", PriceRow(T(1, 1), 5, 10, 100, 0, 0), 2, friendName.c_str(), 100, 0, "IBRes(10)"},
        {"25 at stack 10 needs 2 cells", PriceRow(T(1, 1), 25, 10, 100), 1, "", 100, 0, "IBRes(8)"},
        {"unknown template", PriceRow(T(1, 9), 1, 10, 100), 1, "", 100, 0, "IBRes(3)"},
        {"premium and bound both short", PriceRow(T(1, 1), 5, 100, 100), 1, "", 60, 39, "IBRes(5)"},
        {"premium only, for oneself", PriceRow(T(1, 1), 5, 100, 100, 0, 1, 0), 1, "", 99, 500, "IBRes(16)"},
        {"premium only, a gift", PriceRow(T(1, 1), 5, 100, 100), 1, friendName.c_str(), 99, 500, "IBRes(15)"},
        {"units x count past 32 bits", PriceRow(T(1, 1), 1 << 20, 1, 100), 1 << 12, friendName.c_str(), 100, 0, "IBRes(3)"},
        {"cost x units past 32 bits", PriceRow(T(1, 1), 1, 1 << 20, 100), 1 << 12, friendName.c_str(), 100, 0, "IBRes(3)"},
        {"voucher gift short for all units", PriceRow(T(1, 1), 5, 10, 100, 1), 11, friendName.c_str(), 0, 0, "IBRes(5)"},
    };
    for (const Case& c : cases) {
        const i32 calls = Procs(kProcBuyIBItem);
        OnWorld([&] {
            p->GetItemList().SetRoomSize(0, 1);
            p->SetSyncAttr(SPAA_IB, c.ib);
            p->SetSyncAttr(SPAA_BINDIB, c.bindIb);
            p->ModVoucher(100 - p->GetAttr(SPAA_VOUCHER));
            Shop().Buy(7, c.receiver, 0, 1, c.units);
            ASSERT_EQ(Shop().GetOp(), SIBSOP_BUY) << c.what;
            if (c.receiver[0]) {
                RowsResult found(1, Ctx(2, kBuyer, {0, 0, 0, 0}).substr(0, 23), {{"1", c.receiver, "1"}});
                Shop().ProcessDbRet(&found);
            }
            RowsResult price(1, Ctx(1, kBuyer, {7}), c.row);
            Shop().ProcessDbRet(&price);
            EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE) << c.what;
            EXPECT_EQ(p->GetAttr(SPAA_VOUCHER), 100u) << c.what;
        });
        EXPECT_EQ(LastCall(), c.code) << c.what;
        EXPECT_EQ(Procs(kProcBuyIBItem), calls) << c.what;
        Clear();
    }
    // Refused before any call: a purchase kind above 2, a gift of no units, a second request meanwhile.
    const i32 asked = Procs(kProcGetIBItem) + Procs(kProcFindRoleInfo);
    OnWorld([&] {
        Shop().Buy(7, "", 0, 3, 1);
        EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE);
        Shop().Buy(7, friendName.c_str(), 0, 0, 0);
        EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE);
    });
    EXPECT_EQ(Procs(kProcGetIBItem) + Procs(kProcFindRoleInfo), asked);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(3)", "IBRes(3)"}));
    Clear();
    OnWorld([&] {
        Shop().Buy(7, "NoSuchRoleRt", 0, 0, 2);
        Shop().Buy(7, "", 0, 0, 1);
        EXPECT_EQ(Shop().GetOp(), SIBSOP_BUY);
        // The receiver does not exist.
        RowsResult none(1, Ctx(2, kBuyer, {0, 0, 0, 0}).substr(0, 23));
        Shop().ProcessDbRet(&none);
        EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE);
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(1)", "IBRes(4)"}));
    // A receiver's name is cut to 16 characters before it is looked up.
    Clear();
    OnWorld([&] {
        Shop().Buy(7, "ABCDEFGHIJKLMNOPQRST", 0, 0, 1);
        EXPECT_STREQ(Shop().GetReceiverName(), "ABCDEFGHIJKLMNOP");
        RowsResult none(1, Ctx(2, kBuyer, {0, 0, 0, 0}).substr(0, 23));
        Shop().ProcessDbRet(&none);
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(4)"}));
    // A second charm for oneself is past the possession limit: refused before any payment.
    Clear();
    const i32 bought = Procs(kProcBuyIBItem);
    OnWorld([&] {
        p->GetItemList().SetRoomSize(0, 2);
        ASSERT_EQ(p->GetItemList().Add(1, 3, 0, 0, 1, 1, nullptr), 1u);
        p->SetSyncAttr(SPAA_IB, 100);
        Shop().Buy(7, "", 0, 0, 1);
        RowsResult price(1, Ctx(1, kBuyer, {7}), PriceRow(T(1, 3), 1, 10, 100));
        Shop().ProcessDbRet(&price);
        EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE);
        EXPECT_EQ(p->GetAttr(SPAA_IB), 100u);
        EXPECT_EQ(p->GetItemList().CountItemInAllBox(1, 3, 0, 0, 1), 1);
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(9)"}));
    EXPECT_EQ(Procs(kProcBuyIBItem), bought);
}

TEST_F(IBShop, ASelfPurchaseGivesOneBoundItemNamedByItsOrderWhateverTheUnits) {
    // 5 potions at stack 10 need one free cell; 199 at 50 % asks 99 of the premium agent.
    OnWorld([&] {
        p->GetItemList().SetRoomSize(0, 1);
        p->SetSyncAttr(SPAA_IB, 99);
        p->SetSyncAttr(SPAA_BINDIB, 0);
        Shop().Buy(8, "", 0, 2, 40);
        RowsResult price(1, Ctx(1, kBuyer, {8}), PriceRow(T(1, 1), 5, 199, 50));
        Shop().ProcessDbRet(&price);
        SWPlayerIBAgent& ib = p->GetIBAgent();
        ASSERT_EQ(ib.GetPendingKind(), static_cast<u32>(SIBOP_IBSHOP));
        // A second purchase meanwhile is refused by the shop itself.
        Shop().Buy(8, "", 0, 2, 1);
        CtxResult paid(1, ShopPayCtx(kBuyer, "order-self-1"));
        ib.ProcessIBShop(&paid);
        EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE);
        EXPECT_EQ(Shop().GetLastResult(), 0);
        SItem* it = p->GetItemList().FindInItemBox(1, 1, 0, 0);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->GetItemCount(), 5);
        EXPECT_EQ(it->IsBind(), 1);
        EXPECT_STREQ(it->GetUUID().Text(), "order-self-1");
        EXPECT_EQ(it->ChkSpecialFlag(SISF_IBSHOP), 1u);
        EXPECT_EQ(it->GetAttr(SISA_SELECTED_ATTR), 2);
        EXPECT_EQ(p->GetItemList().CountItemInAllBox(1, 1, 0, 0), 5);
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(1)", "IBRes(0)"}));
}

TEST_F(IBShop, VouchersPayAtOnceAndAGiftPaysForEveryUnit) {
    OnWorld([&] {
        SWorldMailAgentMgr* mail = SGetWorldMailAgentMgr();
        ASSERT_NE(mail, nullptr);
        // For oneself: 199 at 50 % takes 99 vouchers, and the item carries no premium flag.
        p->ModVoucher(1000 - p->GetAttr(SPAA_VOUCHER));
        Shop().Buy(9, "", 0, 0, 3);
        RowsResult price(1, Ctx(1, kBuyer, {9}), PriceRow(T(1, 2), 1, 199, 50, 1));
        Shop().ProcessDbRet(&price);
        EXPECT_EQ(p->GetAttr(SPAA_VOUCHER), 901u);
        SItem* it = p->GetItemList().FindInItemBox(1, 2, 0, 0);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->ChkSpecialFlag(SISF_IBSHOP), 0u);
        // A gift of 4 units of 5 scrolls: 4 x 99 vouchers, one mail of 20 to the receiver.
        Shop().Buy(9, friendName.c_str(), 0, 1, 4);
        RowsResult found(1, Ctx(2, kBuyer, {0, 0, 0, 0}).substr(0, 23), {{"1", friendName.c_str(), "1"}});
        Shop().ProcessDbRet(&found);
        RowsResult gift(1, Ctx(1, kBuyer, {9}), PriceRow(T(1, 2), 5, 199, 50, 1));
        Shop().ProcessDbRet(&gift);
        EXPECT_EQ(p->GetAttr(SPAA_VOUCHER), 505u);
        EXPECT_EQ(std::string(Shop().GetReceiverName()), friendName);
    });
    Pass();
    // The 20 arrive in as many mails as their stacks need, all to the receiver.
    i32 units = 0;
    for (const orvtest::SentSysMail& m : orvtest::SentSysMails(center.raw)) {
        EXPECT_EQ(m.receiver, friendName);
        for (const orvtest::SentMailRec& r : m.recs) {
            units += r.count;
            EXPECT_EQ(r.genre * 10 + r.detail, 12);
            EXPECT_EQ(r.bound, 1);
        }
    }
    EXPECT_EQ(units, 20);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(0)", "IBRes(0)"}));
}

TEST_F(IBShop, AGiftNoMailCanCarryIsGivenBackAfterThePayment) {
    // The item pool is full, so the gift's mails cannot build their stacks.
    std::vector<i32> filler;
    auto fill = [&] {
        for (i32 idx; (idx = SItemMgr::CreateItem(T(1, 1), 1, 0)) >= 0;) filler.push_back(idx);
    };
    auto unfill = [&] {
        for (i32 idx : filler) SItemMgr::DestoryItem(idx);
        filler.clear();
    };
    const i32 refunds = Procs(kProcIBRefund);
    OnWorld([&] {
        // Vouchers: 4 units at 99 come back whole.
        p->ModVoucher(1000 - p->GetAttr(SPAA_VOUCHER));
        Shop().Buy(9, friendName.c_str(), 0, 1, 4);
        RowsResult found(1, Ctx(2, kBuyer, {0, 0, 0, 0}).substr(0, 23), {{"1", friendName.c_str(), "1"}});
        Shop().ProcessDbRet(&found);
        RowsResult gift(1, Ctx(1, kBuyer, {9}), PriceRow(T(1, 2), 5, 199, 50, 1));
        fill();
        Shop().ProcessDbRet(&gift);
        unfill();
        EXPECT_EQ(p->GetAttr(SPAA_VOUCHER), 1000u);
        // Premium currency: the order's payment goes back through its refund.
        p->SetSyncAttr(SPAA_IB, 500);
        Shop().Buy(7, friendName.c_str(), 0, 0, 1);
        Shop().ProcessDbRet(&found);
        RowsResult price(1, Ctx(1, kBuyer, {7}), PriceRow(T(1, 3), 1, 10, 100));
        Shop().ProcessDbRet(&price);
        ASSERT_EQ(p->GetIBAgent().GetPendingKind(), static_cast<u32>(SIBOP_IBSHOP));
        CtxResult paid(1, ShopPayCtx(kBuyer, "order-gift-lost"));
        fill();
        p->GetIBAgent().ProcessIBShop(&paid);
        unfill();
    });
    EXPECT_EQ(Procs(kProcIBRefund), refunds + 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(3)", "IBRes(3)"}));
}

// Fills the ring toward the center and leaves the world's batch `room` bytes, so that the messages past them
// are refused until the test drains the ring. False when that state could not be made. On the world runner.
bool LeaveCenterRoom(u32 room) {
    std::string m(5500, '\0');
    u32 seed = 54321;
    for (char& c : m) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    m[0] = 3;
    m[1] = static_cast<char>(255);
    for (int tries = 0; SSendMsgToCenter(m.data(), static_cast<int>(m.size()));)
        if (++tries > 10000) return false;
    const u32 used = SGetWorldCommunication()->GetBatch().GetUsed();
    if (used + room + 2 > SC2W_BATCH_SIZE) return false;
    return SSendMsgToCenter(m.data(), static_cast<int>(SC2W_BATCH_SIZE - used - room - 2)) != 0;
}

// The center takes one gift mail of six stacks and refuses the rest: 6 of 18 scrolls go, and 12/18 of what
// was paid comes back, in vouchers or through the order's refund. The buyer's own goods that neither the bag
// nor his own mail box can take come back whole.
TEST_F(IBShop, GoodsNoMailCarriesGiveBackTheirShareOfThePayment) {
    std::string why;
    const std::string acc = std::to_string(accBuyer);
    ASSERT_TRUE(Sql("INSERT INTO account_ib (account_id, balance) VALUES (" + acc +
                        ", 500) ON DUPLICATE KEY UPDATE balance = 500, bind_balance = 0",
                    &why))
        << why;
    ASSERT_TRUE(Sql("INSERT INTO ib_goods (goods_id, price) VALUES (9301, 30), (9302, 40) "
                    "ON DUPLICATE KEY UPDATE price = VALUES(price)",
                    &why))
        << why;
    const std::string balance = "SELECT balance FROM account_ib WHERE account_id = " + acc;
    // The database's own steps, waited for without a world pass (which would take the real payment's answer).
    auto dbUntil = [&](const std::string& q, const std::string& want) {
        for (int i = 0; i < 1000; ++i) {
            if (SqlValue(q) == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    auto mailedTo = [&](size_t from, const std::string& who) {
        const std::vector<orvtest::SentSysMail> sent = orvtest::SentSysMails(center.raw);
        i32 n = 0;
        for (size_t i = from; i < sent.size(); ++i)
            if (sent[i].receiver == who)
                for (const auto& r : sent[i].recs) n += r.count;
        return n;
    };
    // The shop's answers since the last Clear (other client calls come in meanwhile).
    auto answers = [&] {
        std::vector<std::string> out;
        for (const std::string& c : Calls())
            if (c.rfind("IBRes(", 0) == 0) out.push_back(c);
        return out;
    };
    RowsResult found(1, Ctx(2, kBuyer, {0, 0, 0, 0}).substr(0, 23), {{"1", friendName.c_str(), "1"}});
    // Vouchers: 3 units of 6 scrolls at 30.
    size_t before = orvtest::SentSysMails(center.raw).size();
    OnWorld([&] {
        p->ModVoucher(1000 - p->GetAttr(SPAA_VOUCHER));
        Shop().Buy(9, friendName.c_str(), 0, 1, 3);
        Shop().ProcessDbRet(&found);
        RowsResult price(1, Ctx(1, kBuyer, {9}), PriceRow(T(1, 2), 6, 30, 100, 1));
        ASSERT_TRUE(LeaveCenterRoom(4000));
        Shop().ProcessDbRet(&price);
        EXPECT_EQ(p->GetAttr(SPAA_VOUCHER), 970u);
    });
    Pass();
    Pass();
    EXPECT_EQ(mailedTo(before, friendName), 6);
    EXPECT_EQ(answers(), std::vector<std::string>{"IBRes(3)"});
    // Premium currency: 90 paid at the database for the order, 60 of it given back.
    Clear();
    before = orvtest::SentSysMails(center.raw).size();
    std::string order;
    OnWorld([&] {
        p->SetSyncAttr(SPAA_IB, 500);
        Shop().Buy(9301, friendName.c_str(), 0, 0, 3);
        Shop().ProcessDbRet(&found);
        RowsResult price(1, Ctx(1, kBuyer, {9301}), PriceRow(T(1, 2), 6, 30, 100));
        Shop().ProcessDbRet(&price);
        ASSERT_EQ(p->GetIBAgent().GetPendingKind(), static_cast<u32>(SIBOP_IBSHOP));
        order = p->GetIBAgent().GetOrder().Text();
    });
    ASSERT_TRUE(dbUntil(balance, "410")) << SqlValue(balance);
    OnWorld([&] {
        ASSERT_TRUE(LeaveCenterRoom(4000));
        CtxResult paid(1, ShopPayCtx(kBuyer, order.c_str()));
        p->GetIBAgent().ProcessIBShop(&paid);
    });
    Pass();
    Pass();
    EXPECT_EQ(mailedTo(before, friendName), 6);
    EXPECT_TRUE(PassUntil([&] { return SqlValue(balance) == "470"; })) << SqlValue(balance);
    EXPECT_EQ(SqlValue("SELECT refunded FROM ib_order WHERE order_id = '" + order + "'"), "60");
    EXPECT_EQ(answers(), std::vector<std::string>{"IBRes(3)"});
    // For oneself: the bag fills while the payment of 40 is on its way, and the own mail is refused as well.
    Clear();
    before = orvtest::SentSysMails(center.raw).size();
    OnWorld([&] {
        p->GetItemList().SetRoomSize(0, 1);
        Shop().Buy(9302, "", 0, 0, 1);
        RowsResult price(1, Ctx(1, kBuyer, {9302}), PriceRow(T(1, 2), 1, 40, 100));
        Shop().ProcessDbRet(&price);
        ASSERT_EQ(p->GetIBAgent().GetPendingKind(), static_cast<u32>(SIBOP_IBSHOP));
        order = p->GetIBAgent().GetOrder().Text();
        ASSERT_EQ(p->GMAddItem(1, 2, 0, 0, 1), 1u);
    });
    ASSERT_TRUE(dbUntil(balance, "430")) << SqlValue(balance);
    OnWorld([&] {
        ASSERT_GE(FillCenterQueue(), 0);
        CtxResult paid(1, ShopPayCtx(kBuyer, order.c_str()));
        p->GetIBAgent().ProcessIBShop(&paid);
        EXPECT_EQ(p->GetItemList().CountItemInAllBox(1, 2, 0, 0), 1);
    });
    Pass();
    Pass();
    EXPECT_EQ(mailedTo(before, buyerName), 0);
    EXPECT_TRUE(PassUntil([&] { return SqlValue(balance) == "470"; })) << SqlValue(balance);
    EXPECT_EQ(SqlValue("SELECT refunded FROM ib_order WHERE order_id = '" + order + "'"), "40");
    EXPECT_EQ(answers(), std::vector<std::string>{"IBRes(3)"});
}

TEST_F(IBShop, PaidGoodsTheBagCannotTakeAreMailedToTheBuyer) {
    OnWorld([&] {
        const i32 used = g_Items.alloc.GetUsedCount();
        p->GetItemList().SetRoomSize(0, 1);
        p->SetSyncAttr(SPAA_IB, 500);
        Shop().Buy(10, "", 0, 0, 1);
        RowsResult price(1, Ctx(1, kBuyer, {10}), PriceRow(T(1, 2), 1, 100, 100));
        Shop().ProcessDbRet(&price);
        ASSERT_EQ(p->GetIBAgent().GetPendingKind(), static_cast<u32>(SIBOP_IBSHOP));
        // The last cell fills while the payment is on its way.
        ASSERT_EQ(p->GMAddItem(1, 2, 0, 0, 1), 1u);
        CtxResult paid(1, ShopPayCtx(kBuyer, "order-full-1"));
        p->GetIBAgent().ProcessIBShop(&paid);
        // The item that found no place is gone from the pool; the bag holds only the one added by hand.
        EXPECT_EQ(g_Items.alloc.GetUsedCount(), used + 1);
        EXPECT_EQ(p->GetItemList().CountItemInAllBox(1, 2, 0, 0), 1);
    });
    const size_t before = orvtest::SentSysMails(center.raw).size();
    Pass();
    const std::vector<orvtest::SentSysMail> sent = orvtest::SentSysMails(center.raw);
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().receiver, buyerName);
    ASSERT_EQ(sent.back().recs.size(), 1u);
    EXPECT_EQ(sent.back().recs[0].count, 1);
    EXPECT_EQ(LastCall(), "IBRes(0)");
}

TEST_F(IBShop, ThePremiumAgentMayAnswerBeforeOrAfterTheRequestReturns) {
    RowsResult price(1, Ctx(1, kBuyer, {11}), PriceRow(T(1, 2), 1, 100, 100));
    OnWorld([&] {
        p->SetSyncAttr(SPAA_IB, 500);
        // A premium agent still busy with another payment refuses: item message 7 and the shop is free.
        SUltraPayResult none;
        ASSERT_EQ(p->GetIBAgent().ReqRenewOp(5, 1, 1, none), 1u);
        Shop().Buy(11, "", 0, 0, 1);
        Shop().ProcessDbRet(&price);
        EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE);
        EXPECT_EQ(LastItemMsg(p), 7);
        p->GetIBAgent().ClearOp();
        // A payment call that cannot be queued is answered inside the request: one "IBRes" 1 and the premium
        // agent's own message 11, not 7.
        Shop().Buy(11, "", 0, 0, 1);
        shared[0].ChgCenterShrIData(SPSC_DB_INDEX, 7);
        Shop().ProcessDbRet(&price);
        shared[0].ChgCenterShrIData(SPSC_DB_INDEX, -1);
        EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE);
        EXPECT_EQ(LastItemMsg(p), 11);
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(1)"}));
    OnWorld([&] {
        EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE);
        // A payment answered 2 later, for an item that takes no bound currency: 16.
        Shop().Buy(11, "", 0, 0, 1);
        RowsResult price(1, Ctx(1, kBuyer, {11}), PriceRow(T(1, 2), 1, 100, 100, 0, 1, 0));
        Shop().ProcessDbRet(&price);
        CtxResult refused(2, ShopPayCtx(kBuyer, "order-x"));
        p->GetIBAgent().ProcessIBShop(&refused);
        EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE);
        EXPECT_EQ(p->GetItemList().CountItemInAllBox(1, 2, 0, 0), 0);
    });
    EXPECT_EQ(LastCall(), "IBRes(16)");
}

// ---- smelting gold ----

TEST_F(IBShop, SmeltingCountsEachPaidRoundAndGainsByTheFormula) {
    OnWorld([&] {
        p->SetUserDefinedVipLv(2);
        ASSERT_EQ(p->GetVipLv(), 2);
        // Base 3 plus 2 of the second VIP row; (100 + 20) x 5000 / 100 per smelting.
        EXPECT_EQ(Shop().GetMaxSmeltCnt(), 5);
        EXPECT_EQ(Shop().GetSmeltGainGold(1), 6000);
        EXPECT_EQ(Shop().GetSmeltGainGold(7), 0);
        Shop().ReqGetSmeltGainGold(2);
        SWPlayerIBAgent& ib = p->GetIBAgent();
        for (int round = 1; round <= 5; ++round) {
            p->SetSyncAttr(SPAA_IB, 1000);
            Shop().ReqSmeltGold();
            ASSERT_EQ(Shop().GetOp(), SIBSOP_SMELTGOLD) << round;
            ASSERT_EQ(ib.GetPendingKind(), static_cast<u32>(SIBOP_SMELTGOLD)) << round;
            // Paid smeltings are credited even when the switch went off meanwhile.
            if (round == 5) SChgCenterComShrData(6672, 0);
            CtxResult paid(1, IBPayCtx(kBuyer));
            ib.ProcessIBPay(&paid);
            EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE);
            EXPECT_EQ(p->GetTask().GetTaskVal(60), static_cast<u32>(round));
            EXPECT_EQ(p->GetItemList().GetMoney(0), static_cast<u32>(6000 * round));
        }
        // Switched off, nothing starts.
        Shop().ReqSmeltGold();
        SChgCenterComShrData(6672, 1);
        // The sixth is past the maximum (the table has a sixth row).
        Shop().ReqSmeltGold();
        EXPECT_EQ(ib.IsPending(), 0u);
        // A refused payment frees the shop and counts nothing.
        Shop().ClearSmeltGoldCnt();
        EXPECT_EQ(Shop().GetCurSmeltCnt(), 0);
        Shop().ReqSmeltGold();
        ASSERT_EQ(Shop().GetOp(), SIBSOP_SMELTGOLD);
        CtxResult refused(2, IBPayCtx(kBuyer));
        ib.ProcessIBPay(&refused);
        EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE);
        EXPECT_EQ(Shop().GetCurSmeltCnt(), 0);
        EXPECT_EQ(p->GetItemList().GetMoney(0), 30000u);
        // A VIP level beyond the table's rows adds nothing.
        p->GetNpc()->SetVip(3);
        EXPECT_EQ(Shop().GetMaxSmeltCnt(), 3);
        p->SetUserDefinedVipLv(1);
        EXPECT_EQ(Shop().GetMaxSmeltCnt(), 3);
    });
    const std::vector<std::string> calls = Calls();
    const std::vector<std::string> expected = {"GetSGGold(2,6000)", "SmeltGSuc(1)", "SmeltGSuc(2)", "SmeltGSuc(3)",
                                               "SmeltGSuc(4)",     "SmeltGSuc(5)", "IBRes(3)",     "IBRes(3)"};
    EXPECT_EQ(calls, expected);
}

class IBShopThreeRows : public IBShop {
protected:
    i32 SmeltRows() const override { return 3; }
};

TEST_F(IBShopThreeRows, AThreeRowTableRefusesTheFourthSmelting) {
    OnWorld([&] {
        p->SetUserDefinedVipLv(2);
        EXPECT_EQ(Shop().GetMaxSmeltCnt(), 5);
        p->GetTask().ChgTaskVal(60, 3);
        Shop().ReqSmeltGold();
        EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE);
        EXPECT_EQ(p->GetIBAgent().IsPending(), 0u);
    });
    EXPECT_EQ(LastCall(), "IBRes(3)");
}

// ---- pages and searches ----

// One shop row of 25 columns: id, name, template, then the numbered columns as given (others 0).
std::vector<std::string> ShopRow(u32 id, const char* name, std::initializer_list<std::pair<u32, std::string>> cols) {
    std::vector<std::string> r(25, "0");
    r[0] = std::to_string(id);
    r[1] = name;
    for (const auto& c : cols) r[c.first] = c.second;
    return r;
}

TEST_F(IBShop, AShopPageCompressesExactlyItsInnerLayout) {
    const u32 now = static_cast<u32>(SUnixTimeStamp());
    std::vector<std::vector<std::string>> rows = {
        ShopRow(31, "Potion pack", {{2, "1"}, {3, "1"}, {6, "10"}, {7, "45"}, {9, "1"}, {10, "1"}, {12, "0"},
                                    {15, "1"}, {16, "80"}, {19, "3"}, {20, "7"}, {22, "0"}, {23, "icon"},
                                    {24, "Ten potions"}}),
        ShopRow(32, "Old offer", {{12, std::to_string(now - 100)}}),
        ShopRow(33, "New offer", {{12, std::to_string(now + 3600)}}),
    };
    OnWorld([&] {
        RowsResult page(25, Ctx(0, kBuyer, {2, 1, 7, 10}), rows);
        Shop().ProcessDbRet(&page);
    });
    const auto pages = Pages(0);
    ASSERT_EQ(pages.size(), 1u);
    std::string inner = Inner(pages[0]);
    ASSERT_EQ(inner.size(), 9u + 3 * 358);
    EXPECT_EQ(static_cast<u8>(inner[0]), 131);
    EXPECT_EQ(inner[1], 0);
    EXPECT_EQ(At<u16>(inner, 2), 2);
    EXPECT_EQ(At<u16>(inner, 4), 3);  // 25 at 10 a page
    EXPECT_EQ(inner[6], 3);
    EXPECT_EQ(inner[7], 7);
    EXPECT_EQ(inner[8], 1);
    const std::string r0 = inner.substr(9, 358);
    EXPECT_EQ(At<u32>(r0, 0), 31u);
    EXPECT_EQ(std::string(r0.c_str() + 4), "Potion pack");
    EXPECT_EQ(At<i32>(r0, 36) * 10 + At<i32>(r0, 40), 11);
    EXPECT_EQ(At<u16>(r0, 52), 10);
    EXPECT_EQ(r0[54] * 10 + r0[55], 11);
    EXPECT_EQ(At<u16>(r0, 56), 45);
    EXPECT_EQ(r0[58], 1);
    EXPECT_EQ(At<u16>(r0, 59), 80);
    EXPECT_EQ(At<u16>(r0, 61), 3);
    EXPECT_EQ(At<u32>(r0, 63), 0xFFFFFFFFu);  // no end
    EXPECT_EQ(At<u16>(r0, 67), 7);
    EXPECT_EQ(r0[69], 0);
    EXPECT_EQ(std::string(r0.c_str() + 70), "icon");
    EXPECT_EQ(std::string(r0.c_str() + 102), "Ten potions");
    EXPECT_EQ(At<u32>(inner, 9 + 358 + 63), 0u);          // ended
    EXPECT_EQ(At<u32>(inner, 9 + 716 + 63), now + 3600);  // still running
    // Kind 0 (the promotions) is followed by the sales ranking at once; an error answers 1, too many rows nothing.
    const i32 ranks = Procs(kProcQueryIBShopStatRank);
    Clear();
    OnWorld([&] {
        std::vector<std::string> shortRow = ShopRow(1, "A", {});
        shortRow.resize(22);  // columns 22.. absent
        RowsResult promo(1, Ctx(0, kBuyer, {1, 0, 0, 5}), {shortRow});
        Shop().ProcessDbRet(&promo);
        EXPECT_EQ(Shop().GetOp(), SIBSOP_SEARCH);
        Shop().ClearComplexOp();
        RowsResult failed(-1, Ctx(0, kBuyer, {1, 1, 0, 5}));
        Shop().ProcessDbRet(&failed);
        RowsResult tooMany(200, Ctx(0, kBuyer, {1, 1, 0, 5}), std::vector<std::vector<std::string>>(109, ShopRow(1, "", {})));
        Shop().ProcessDbRet(&tooMany);
    });
    EXPECT_EQ(Procs(kProcQueryIBShopStatRank), ranks + 1);
    ASSERT_EQ(Pages(0).size(), 1u);
    const std::string promo = Pages(0)[0];
    inner = Inner(promo);
    ASSERT_EQ(inner.size(), 9u + 358);
    EXPECT_EQ(inner[8], 0);
    EXPECT_EQ(inner[9 + 69], 1);  // an absent column 22 reads 1
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(1)"}));
}

TEST_F(IBShop, SearchesAreCheckedThrottledAndQueuedByKind) {
    const i32 group = Procs(kProcSearchIBShopGroup), plain = Procs(kProcSearchIBShop), recent = Procs(kProcGetRecentIBRec);
    Wait();
    OnWorld([&] {
        // Ignored without an answer: kind 12, page sizes 0 and 109.
        Shop().Search(0, 12, -1, 1, 0, 1, 10, "", "", 0);
        Shop().Search(0, 1, -1, 1, 0, 1, 0, "", "", 0);
        Shop().Search(0, 1, -1, 1, 0, 1, 109, "", "", 0);
        Shop().Search(0, 6, -1, 1, 0, 1, 10, "50%", "1,1,0,0", 0);
        EXPECT_EQ(Shop().GetOp(), SIBSOP_SEARCH);
        Shop().ClearComplexOp();
        // Within 100 ms of the last: refused.
        Shop().Search(0, 1, -1, 1, 0, 1, 10, "", "", 0);
    });
    Wait();
    OnWorld([&] {
        // A page below 1 and an offset past 32 bits.
        Shop().Search(0, 1, -1, 1, 0, 0, 10, "", "", 0);
    });
    Wait();
    OnWorld([&] { Shop().Search(0, 1, -1, 1, 0, 30000000, 100, "", "", 0); });
    Wait();
    OnWorld([&] {
        Shop().Search(0, 9, -1, 1, 0, 1, 5, "", "", 0);
        Shop().ClearComplexOp();
    });
    Wait();
    OnWorld([&] { Shop().Search(3, 10, -1, 1, 0, 2, 20, "sword", "bad", 0); });
    EXPECT_EQ(Procs(kProcSearchIBShopGroup), group + 1);
    EXPECT_EQ(Procs(kProcSearchIBShop), plain + 1);
    EXPECT_EQ(Procs(kProcGetRecentIBRec), recent + 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(1)", "IBRes(3)", "IBRes(3)"}));
}

// ---- the market ----

TEST_F(IBShop, MarketPagesCountTwelveAListingAndMarkTheBuyersOwn) {
    for (i32 total : {24, 25}) {
        std::vector<std::vector<std::string>> rows = {{"5", "100", "40", std::to_string(accBuyer)}, {"6", "100", "50", "99"}};
        OnWorld([&] {
            RowsResult money(total, Ctx(4, kBuyer, {1, 0}), rows);
            Shop().ProcessDbRet(&money);
            RowsResult premium(total, Ctx(6, kBuyer, {1, 2}), rows);
            Shop().ProcessDbRet(&premium);
        });
        for (u8 sub : {1, 2}) {
            const auto pages = Pages(sub);
            ASSERT_EQ(pages.size(), 1u) << total;
            const std::string& m = pages[0];
            ASSERT_EQ(m.size(), 8u + 16 * 2);
            EXPECT_EQ(At<u16>(m, 2), 1);
            EXPECT_EQ(At<u16>(m, 4), total == 24 ? 2 : 3);
            EXPECT_EQ(m[6], 2);
            EXPECT_EQ(m[7], sub == 1 ? 0 : 2);
            EXPECT_EQ(At<u32>(m, 8), 5u);
            EXPECT_EQ(At<u32>(m, 16), 40u);
            EXPECT_EQ(At<u32>(m, 20), 1u);
            EXPECT_EQ(At<u32>(m, 36), 0u);
        }
        Clear();
    }
}

TEST_F(IBShop, EveryRefusedSaleOrPurchaseLeavesTheMoneyAsItWas) {
    const i32 wins = Procs(kProcWinDiamondSale), unlocks = Procs(kProcUnlockDiamondSale);
    auto money = [&] {
        u32 m = 0;
        OnWorld([&] { m = p->GetItemList().GetMoney(0); });
        return m;
    };
    // An account the database does not know, so that the calls queued beside the fed answers list nothing.
    shared[0].ChgCenterShrIData(SPSC_BILL_ACCID, static_cast<i32>(300000 + accBuyer % 100000));
    OnWorld([&] { p->GetItemList().SetMoney(1000, 0, 0); });
    // Premium listings: the 5 % fee comes back on answers 0 (3), 2 (5), an execution error (3) and any other (nothing).
    struct Answer {
        i32 ret, exe;
    };
    for (Answer a : {Answer{0, 0}, Answer{2, 0}, Answer{1, 1064}, Answer{7, 0}}) {
        Wait();
        OnWorld([&] {
            Shop().ReqSellIB(0, 200);
            ASSERT_EQ(Shop().GetOp(), SIBSOP_SELLIB);
            EXPECT_EQ(p->GetItemList().GetMoney(0), 990u);
            RowsResult r(a.ret, Ctx(7, kBuyer, {10}), {}, a.exe);
            Shop().ProcessDbRet(&r);
        });
        EXPECT_EQ(money(), 1000u) << a.ret;
    }
    // Money listings: bundle 100 and its fee 5 come back.
    for (Answer a : {Answer{0, 0}, Answer{1, 1064}}) {
        Wait();
        OnWorld([&] {
            Shop().ReqSellMoney(0, 50);
            ASSERT_EQ(Shop().GetOp(), SIBSOP_SELLMONEY);
            EXPECT_EQ(p->GetItemList().GetMoney(0), 895u);
            RowsResult r(a.ret, Ctx(3, kBuyer, {105}), {}, a.exe);
            Shop().ProcessDbRet(&r);
        });
        EXPECT_EQ(money(), 1000u);
    }
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(3)", "IBRes(5)", "IBRes(3)", "IBRes(3)", "IBRes(3)"}));
    Clear();
    // A price of 100000 is refused after the throttle was stamped.
    Wait();
    OnWorld([&] {
        Shop().ReqSellMoney(0, 100000);
        Shop().SearchMoney(0, 0);
    });
    EXPECT_EQ(money(), 1000u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(13)", "IBRes(1)"}));
    Clear();
    // Buying a premium listing: a price the purse cannot pay unlocks it and queues no purchase; a purchase
    // lost to another buyer gives the price back.
    Wait();
    OnWorld([&] {
        Shop().ReqBuyIB(77);
        ASSERT_EQ(Shop().GetOp(), SIBSOP_LOCKIB);
        RowsResult locked(1, Ctx(8, kBuyer, {77}), {{"5000"}});
        Shop().ProcessDbRet(&locked);
        EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE);
    });
    EXPECT_EQ(Procs(kProcWinDiamondSale), wins);
    EXPECT_EQ(Procs(kProcUnlockDiamondSale), unlocks + 1);
    for (i32 ret : {2, 3, 4, 0}) {
        Wait();
        OnWorld([&] {
            Shop().ReqBuyIB(78);
            RowsResult locked(1, Ctx(8, kBuyer, {78}), {{"300"}});
            Shop().ProcessDbRet(&locked);
            ASSERT_EQ(Shop().GetOp(), SIBSOP_BUYIB);
            EXPECT_EQ(p->GetItemList().GetMoney(0), 700u);
            RowsResult lost(ret, Ctx(9, kBuyer, {300}));
            Shop().ProcessDbRet(&lost);
        });
        EXPECT_EQ(money(), 1000u) << ret;
    }
    EXPECT_EQ(Procs(kProcWinDiamondSale), wins + 4);
    // Buying a money listing takes nothing on the server's side, whatever the answer.
    for (i32 ret : {2, 3, 4, 5, 0}) {
        Wait();
        OnWorld([&] {
            Shop().ReqBuyMoney(79);
            RowsResult r(ret, Ctx(5, kBuyer));
            Shop().ProcessDbRet(&r);
        });
        EXPECT_EQ(money(), 1000u) << ret;
    }
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(2)", "IBRes(11)", "IBRes(3)", "IBRes(14)", "IBRes(3)",
                                                 "IBRes(5)", "IBRes(3)", "IBRes(14)", "IBRes(12)", "IBRes(3)"}));
    // With the market switched off nothing answers.
    Clear();
    SChgCenterComShrData(6671, 0);
    Wait();
    OnWorld([&] {
        Shop().ReqSellIB(0, 200);
        Shop().SearchIB(0, 0);
    });
    EXPECT_TRUE(Calls().empty());
}

TEST_F(IBShop, AMarketPageBelowZeroIsRefusedWithoutAsking) {
    const i32 asked = Procs(kProcSearchDiamondSale) + Procs(kProcSearchGoldSale);
    Wait();
    OnWorld([&] { Shop().SearchIB(0, -1); });
    Wait();
    OnWorld([&] {
        Shop().SearchMoney(0, -1);
        EXPECT_EQ(Shop().GetOp(), SIBSOP_NONE);
    });
    EXPECT_EQ(Procs(kProcSearchDiamondSale) + Procs(kProcSearchGoldSale), asked);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(3)", "IBRes(3)"}));
}

TEST_F(IBShop, TheRealMoneyShopOpensAtOnceOrOnceThePasswordUnlocksIt) {
    OnWorld([&] {
        SPlayerItemList& items = p->GetItemList();
        items.SetPwd("");
        items.SwitchLock(0);
        items.SetLockMaskVal(127);
        Shop().RspOpenRealMoneyShop(7);
        items.ReqResetPwd("", "secret");
        Shop().RspOpenRealMoneyShop(5);
        EXPECT_EQ(items.GetPendingAction(), static_cast<i32>(SPlayerItemList::lock_ibtrade));
    });
    auto opened = [&] {
        std::vector<std::string> out;
        for (const std::string& c : Calls())
            if (c.rfind("NtyOpRMS(", 0) == 0) out.push_back(c);
        return out;
    };
    EXPECT_EQ(opened(), std::vector<std::string>{"NtyOpRMS(7)"});
    Clear();
    OnWorld([&] { p->GetItemList().ReqUnlock("secret"); });
    EXPECT_EQ(opened(), std::vector<std::string>{"NtyOpRMS(5)"});
}

// The player settings name a status that every purchase gives the buyer.
class IBShopBuff : public IBShop {
protected:
    std::string MorePlayerCfg() const override { return "player_common_ibbuy_buff=2\r\n"; }
    void SetUp() override {
        g_withItemMgr = true;
        IBShop::SetUp();
    }
    void TearDown() override {
        IBShop::TearDown();
        g_withItemMgr = false;
    }
    void BeforeCfgLoad() override {
        IBShop::BeforeCfgLoad();
        ASSERT_EQ(system("mkdir -p settings/skill && cp " ORV_SOURCE_DIR
                         "/sample/settings/skill/status.txt settings/skill/"),
                  0);
        ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, "NpcStatus"), 1);
        ASSERT_EQ(SStatusStore::Init(), 1u);
        ASSERT_EQ(system("mkdir -p scripts/item"), 0);
        ASSERT_TRUE(orvtest::WriteFile("scripts/item/preload.lua", "\n"));
    }
    i32 Live(u32 templ) {
        i32 n = 0;
        for (SStatus* s : p->GetNpc()->GetStatusList()->GetStatuses())
            if (!s->IsKilled() && s->GetTempID() == templ) ++n;
        return n;
    }
};

TEST_F(IBShopBuff, APurchaseForOneselfOrAsAGiftGivesTheBuyerTheSettingsStatus) {
    OnWorld([&] {
        ASSERT_NE(p->GetNpc(), nullptr);
        EXPECT_EQ(Live(2), 0);
        p->ModVoucher(1000 - p->GetAttr(SPAA_VOUCHER));
        Shop().Buy(9, "", 0, 0, 1);
        RowsResult price(1, Ctx(1, kBuyer, {9}), PriceRow(T(1, 2), 1, 10, 100, 1));
        Shop().ProcessDbRet(&price);
        EXPECT_EQ(Live(2), 1);
        p->GetNpc()->GetStatusList()->RmvStatusByTemplateID(2);
        EXPECT_EQ(Live(2), 0);
        Shop().Buy(9, friendName.c_str(), 0, 0, 1);
        RowsResult found(1, Ctx(2, kBuyer, {0, 0, 0, 0}).substr(0, 23), {{"1", friendName.c_str(), "1"}});
        Shop().ProcessDbRet(&found);
        RowsResult gift(1, Ctx(1, kBuyer, {9}), PriceRow(T(1, 2), 1, 10, 100, 1));
        Shop().ProcessDbRet(&gift);
        EXPECT_EQ(Live(2), 1);
        EXPECT_EQ(p->GetAttr(SPAA_VOUCHER), 980u);
    });
    EXPECT_EQ(Calls(), (std::vector<std::string>{"IBRes(0)", "IBRes(0)"}));
}

// ---- the real procedures ----

TEST_F(IBShop, TheShopsProceduresPageSearchAndSellForReal) {
    std::string why;
    ASSERT_TRUE(Sql("DELETE FROM ib_shop_item WHERE shop_id >= 9000", &why)) << why;
    ASSERT_TRUE(Sql("DELETE FROM ib_shop_record WHERE role_word = " + std::to_string(accBuyer), &why)) << why;
    std::string rows;
    for (int i = 0; i < 25; ++i)
        rows += std::string(i ? "," : "") + "(" + std::to_string(9001 + i) + ", 'Stone " + std::to_string(i) +
                "', 1, 2, 0, 0, 1, 10, 100, 7)";
    ASSERT_TRUE(Sql("INSERT INTO ib_shop_item (shop_id, name, genre, detail, particular, level, item_count, "
                    "unit_price, percent, category) VALUES " + rows + ", (9100, 'Potion 50%off', 1, 1, 0, 0, 5, 199, "
                    "50, 7), (9101, 'Potion 50 off', 1, 1, 0, 0, 5, 199, 50, 7)",
                    &why))
        << why;
    ASSERT_TRUE(Sql("INSERT INTO account_ib (account_id, balance) VALUES (" + std::to_string(accBuyer) +
                        ", 500) ON DUPLICATE KEY UPDATE balance = 500, bind_balance = 0",
                    &why))
        << why;
    // Page 3 of the stones at 10 a page: the last 7 of 27.
    Wait();
    OnWorld([&] { Shop().Search(4, 7, -1, 3, 0, 3, 10, "", "", 0); });
    ASSERT_TRUE(PassUntil([&] { return !Pages(0).empty(); }));
    {
        const std::string inner = Inner(Pages(0)[0]);
        ASSERT_FALSE(inner.empty());
        EXPECT_EQ(At<u16>(inner, 4), 3);
        EXPECT_EQ(inner[6], 7);
    }
    // The filter's % is a plain character.
    Clear();
    Wait();
    OnWorld([&] { Shop().Search(4, 7, -1, 3, 0, 1, 10, "50%", "", 0); });
    ASSERT_TRUE(PassUntil([&] { return !Pages(0).empty(); }));
    {
        const std::string inner = Inner(Pages(0)[0]);
        ASSERT_FALSE(inner.empty());
        ASSERT_EQ(inner[6], 1);
        EXPECT_EQ(At<u32>(inner, 9), 9100u);
    }
    // A purchase for oneself through the real price and payment: 99 from the account, 5 potions in the bag.
    Clear();
    OnWorld([&] {
        p->SetSyncAttr(SPAA_IB, 500);
        Shop().Buy(9100, "", 0, 0, 1);
    });
    ASSERT_TRUE(PassUntil([&] { return LastCall() == "IBRes(0)"; })) << LastCall();
    OnWorld([&] { EXPECT_EQ(p->GetItemList().CountItemInAllBox(1, 1, 0, 0), 5); });
    EXPECT_EQ(SqlValue("SELECT balance FROM account_ib WHERE account_id = " + std::to_string(accBuyer)), "401");
    EXPECT_EQ(SqlValue("SELECT sold FROM ib_shop_item WHERE shop_id = 9100"), "1");
    // The recent purchases of this role now hold the potion.
    Clear();
    Wait();
    OnWorld([&] { Shop().Search(4, 9, -1, 1, 0, 1, 5, "", "", 0); });
    ASSERT_TRUE(PassUntil([&] { return !Pages(0).empty(); }));
    {
        const std::string inner = Inner(Pages(0)[0]);
        ASSERT_FALSE(inner.empty());
        ASSERT_EQ(inner[6], 1);
        EXPECT_EQ(At<u32>(inner, 9), 9100u);
    }
}

TEST_F(IBShop, APremiumListingIsSoldFromOnePlayerToAnother) {
    std::string why;
    ASSERT_TRUE(Sql("UPDATE diamond_sale SET state = 2 WHERE state = 0 AND bundle = 10", &why)) << why;
    ASSERT_TRUE(Sql("INSERT INTO account_ib (account_id, balance) VALUES (" + std::to_string(accBuyer) + ", 100), (" +
                        std::to_string(accFriend) + ", 0) ON DUPLICATE KEY UPDATE balance = VALUES(balance)",
                    &why))
        << why;
    SPlayer* b = Enter(kFriend, friendName.c_str(), 1);
    ASSERT_NE(b, nullptr);
    // The seller puts up 10 premium for 200 money, paying a fee of 10.
    OnWorld([&] {
        p->GetItemList().SetMoney(1000, 0, 0);
        b->GetItemList().SetMoney(1000, 0, 0);
    });
    Wait();
    OnWorld([&] { Shop().ReqSellIB(0, 200); });
    ASSERT_TRUE(PassUntil([&] { return LastCall() == "IBRes(0)"; })) << LastCall();
    EXPECT_EQ(SqlValue("SELECT balance FROM account_ib WHERE account_id = " + std::to_string(accBuyer)), "90");
    const std::string sale = SqlValue("SELECT MAX(sale_id) FROM diamond_sale WHERE state = 0 AND account_id = " +
                                       std::to_string(accBuyer));
    ASSERT_FALSE(sale.empty());
    // The buyer finds it on the first page and buys it.
    Wait();
    OnWorld([&] { b->GetIBShopAgent().SearchIB(0, 0); });
    ASSERT_TRUE(PassUntil([&] { return !Pages(2, 1).empty(); }));
    const std::string page = Pages(2, 1)[0];
    ASSERT_EQ(page.size(), 8u + 16);
    EXPECT_EQ(At<u32>(page, 8), static_cast<u32>(std::stoul(sale)));
    EXPECT_EQ(At<u32>(page, 20), 0u);  // not the buyer's own
    Wait();
    OnWorld([&] { b->GetIBShopAgent().ReqBuyIB(static_cast<u32>(std::stoul(sale))); });
    ASSERT_TRUE(PassUntil([&] { return LastCall(1) == "IBRes(0)"; })) << LastCall(1);
    OnWorld([&] {
        EXPECT_EQ(p->GetItemList().GetMoney(0), 990u);
        EXPECT_EQ(b->GetItemList().GetMoney(0), 800u);
    });
    // The seller hears of the money mail as the client's new-mail notice.
    EXPECT_TRUE(conns[1].Got(std::string("\x80\x01", 2)));
    EXPECT_EQ(SqlValue("SELECT balance FROM account_ib WHERE account_id = " + std::to_string(accFriend)), "10");
    EXPECT_EQ(SqlValue("SELECT money FROM mail WHERE sender_kind = 2 AND receiver = '" + buyerName +
                       "' ORDER BY mail_id DESC LIMIT 1"),
              "200");
    EXPECT_TRUE(SentPrefix("CMailMgr:NotifyToPly(" + buyerName + ","));
    // The listing is gone: a second buyer's lock is refused.
    Wait();
    OnWorld([&] { Shop().ReqBuyIB(static_cast<u32>(std::stoul(sale))); });
    ASSERT_TRUE(PassUntil([&] { return LastCall() == "IBRes(3)"; })) << LastCall();
    OnWorld([&] { EXPECT_EQ(p->GetItemList().GetMoney(0), 990u); });
}

// A procedure's result rows (first column) and its @result, on one connection.
std::pair<std::vector<std::string>, std::string> CallProc(const orvtest::DbConfig& db, const std::string& call) {
    std::pair<std::vector<std::string>, std::string> out;
    MYSQL* m = mysql_init(nullptr);
    if (mysql_real_connect(m, db.host.c_str(), db.user.c_str(), db.password.c_str(), db.dataDb.c_str(), db.port,
                           db.socket.empty() ? nullptr : db.socket.c_str(), CLIENT_MULTI_RESULTS) &&
        mysql_query(m, call.c_str()) == 0) {
        bool first = true;
        do {
            if (MYSQL_RES* r = mysql_store_result(m)) {
                if (first)
                    while (MYSQL_ROW row = mysql_fetch_row(r)) out.first.emplace_back(row[0] ? row[0] : "");
                first = false;
                mysql_free_result(r);
            }
        } while (mysql_next_result(m) == 0);
        if (mysql_query(m, "SELECT @result") == 0)
            if (MYSQL_RES* r = mysql_store_result(m)) {
                if (MYSQL_ROW row = mysql_fetch_row(r)) out.second = row[0] ? row[0] : "";
                mysql_free_result(r);
            }
    }
    mysql_close(m);
    return out;
}

// Listings that end unsold go back: expired money by mail, expired premium currency to the seller's balance
// with the seller named once for the balance refresh; a premium listing a buyer holds this minute waits, and
// a listing is given back only once.
TEST_F(IBShop, ExpiredListingsGoBackToTheirSellersOnce) {
    std::string why;
    const std::string acc = std::to_string(accBuyer), who = "'" + buyerName + "'";
    for (const char* t : {"gold_sale", "diamond_sale"})
        ASSERT_TRUE(Sql(std::string("DELETE FROM ") + t + " WHERE seller = " + who, &why)) << why;
    ASSERT_TRUE(Sql("DELETE FROM mail WHERE receiver = " + who, &why)) << why;
    ASSERT_TRUE(Sql("INSERT INTO account_ib (account_id, balance) VALUES (" + acc +
                        ", 100) ON DUPLICATE KEY UPDATE balance = 100",
                    &why))
        << why;
    // Bundles tell the rows apart: gold 5001 expired, 5002 running; premium 31 expired, 32 expired but held
    // 10 s ago, 33 expired and held 100 s ago (the hold lapsed), 34 running.
    const std::string gold = "INSERT INTO gold_sale (account_id, account_word, seller, bundle, price, fee, expires) "
                             "VALUES ";
    ASSERT_TRUE(Sql(gold + "(" + acc + ", 0, " + who + ", 5001, 10, 250, UNIX_TIMESTAMP() - 5), (" + acc + ", 0, " +
                        who + ", 5002, 10, 250, UNIX_TIMESTAMP() + 3600)",
                    &why))
        << why;
    const std::string dia = "INSERT INTO diamond_sale (account_id, account_word, seller, bundle, price, fee, expires, "
                            "locker, locked_at) VALUES ";
    ASSERT_TRUE(Sql(dia + "(" + acc + ", 0, " + who + ", 31, 500, 25, UNIX_TIMESTAMP() - 5, NULL, 0), (" + acc +
                        ", 0, " + who + ", 32, 500, 25, UNIX_TIMESTAMP() - 5, 'Holder', UNIX_TIMESTAMP() - 10), (" +
                        acc + ", 0, " + who + ", 33, 500, 25, UNIX_TIMESTAMP() - 5, 'Holder', UNIX_TIMESTAMP() - 100), (" +
                        acc + ", 0, " + who + ", 34, 500, 25, UNIX_TIMESTAMP() + 3600, NULL, 0)",
                    &why))
        << why;
    auto state = [&](const char* table, int bundle) {
        return SqlValue(std::string("SELECT state FROM ") + table + " WHERE seller = " + who +
                        " AND bundle = " + std::to_string(bundle));
    };
    const auto names = CallProc(db, "CALL CheckDiamondSale(100)").first;
    EXPECT_EQ(std::count(names.begin(), names.end(), buyerName), 1);
    EXPECT_EQ(state("gold_sale", 5001), "2");
    EXPECT_EQ(state("gold_sale", 5002), "0");
    EXPECT_EQ(state("diamond_sale", 31), "2");
    EXPECT_EQ(state("diamond_sale", 32), "0");
    EXPECT_EQ(state("diamond_sale", 33), "2");
    EXPECT_EQ(state("diamond_sale", 34), "0");
    EXPECT_EQ(SqlValue("SELECT balance FROM account_ib WHERE account_id = " + acc), "164");
    EXPECT_EQ(SqlValue("SELECT GROUP_CONCAT(money) FROM mail WHERE receiver = " + who), "5001");
    // A second round finds nothing more of these.
    const auto again = CallProc(db, "CALL CheckDiamondSale(100)").first;
    EXPECT_EQ(std::count(again.begin(), again.end(), buyerName), 0);
    EXPECT_EQ(SqlValue("SELECT balance FROM account_ib WHERE account_id = " + acc), "164");
    // One listing by id: a running gold listing goes back once; a held premium one waits.
    const std::string running = SqlValue("SELECT sale_id FROM gold_sale WHERE seller = " + who + " AND bundle = 5002");
    const std::string held = SqlValue("SELECT sale_id FROM diamond_sale WHERE seller = " + who + " AND bundle = 32");
    EXPECT_EQ(CallProc(db, "CALL ReturnGoldSale(" + running + ")").second, "1");
    EXPECT_EQ(CallProc(db, "CALL ReturnGoldSale(" + running + ")").second, "0");
    EXPECT_EQ(CallProc(db, "CALL ReturnDiamondSale(" + held + ")").second, "2");
    EXPECT_EQ(SqlValue("SELECT GROUP_CONCAT(money ORDER BY mail_id) FROM mail WHERE receiver = " + who),
              "5001,5002");
    EXPECT_EQ(SqlValue("SELECT balance FROM account_ib WHERE account_id = " + acc), "164");
}

}  // namespace
