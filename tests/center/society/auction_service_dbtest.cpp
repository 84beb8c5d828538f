// The center auction house and the players' auction parts on a center runner with the test database: the
// conversations of a sale, a buyout, bids, a require and its filling run through the real procedures, with
// the test answering for the worlds (family 9 demands, family 8 answers). The money and items the worlds gave
// up are followed into the mail boxes: the seller is paid, outbid and refused money comes back, nothing is
// paid twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "center/login/center_playermgr.h"
#include "center/login/cplayer.h"
#include "center/society/center_auctionmgr.h"
#include "center/society/center_society_modules.h"
#include "center/society/cplayer_auction.h"
#include "center/society/cplayer_society.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "tests/support/msg_bytes.h"
#include "tests/support/recording_proc.h"
#include "tests/support/rows_result.h"
#include "tests/world/player/two_worlds_fixture.h"

namespace {

using orvtest::At;
using orvtest::Put;

using Rows = orvtest::RowsResult;

// What the center sent the worlds' auction, mail and chat slots, as sent.
std::mutex g_RecMu;
std::vector<std::string> g_Rec;
class Rec final : public IWorldLogicModule {
public:
    void ProcessCenterMsg(const u8* msg, int len) override {
        std::lock_guard<std::mutex> g(g_RecMu);
        g_Rec.emplace_back(reinterpret_cast<const char*>(msg), static_cast<size_t>(len));
    }
};

// A 473-byte item record of a template with a count.
std::string Record(u8 genre, u16 detail, u16 particular, u16 level, u16 count) {
    std::string r(473, '\0');
    r[0] = 2;
    r[2] = static_cast<char>(genre);
    Put(r, 3, detail);
    Put(r, 5, particular);
    Put(r, 7, level);
    Put(r, 104, count);
    return r;
}

class AuctionService : public wptest::TwoWorlds {
protected:
    IRunnerCore* CenterCore() override {
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
            if (slot == SCM_MAP) return SMakeCenterMapCenterModule(slot);
            if (slot == SCM_MAIL || slot == SCM_AUC) return SMakeCenterSocietyCenterModule(slot);
            return slot == SCM_PLAYER || slot == SCM_PLAYERTRANSPORT ? SMakeCenterLoginCenterModule(slot) : nullptr;
        });
        centerCore = std::make_unique<orvtest::TaskCore>(true);
        return centerCore.get();
    }
    void SetUp() override {
        Clear();
        wptest::g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_AUCAGENT || slot == SWM_MAILAGENT || slot == SWM_CHAT ? new Rec : nullptr;
        };
        TwoWorlds::SetUp();
        if (HasFatalFailure()) return;
        // The center reads the sample's string table (the auction texts) through its own list.
        UseCenterMaps();
        bool ok = false;
        OnCenter([&] { ok = cc->InitDBProcs(startupCfg, 0) != 0; });
        ASSERT_TRUE(ok);
        const u32 h = static_cast<u32>(std::hash<std::string>()(
                          ::testing::UnitTest::GetInstance()->current_test_info()->name())) %
                      1000000;
        for (int i = 0; i < 3; ++i) names[i] = std::string("Au") + static_cast<char>('A' + i) + std::to_string(h);
        std::string why;
        for (const std::string& n : names) {
            ASSERT_TRUE(Sql("DELETE FROM auction_listing WHERE seller = " + Q(n), &why)) << why;
            ASSERT_TRUE(Sql("DELETE FROM auction_require WHERE owner = " + Q(n), &why)) << why;
            ASSERT_TRUE(Sql("DELETE FROM mail WHERE receiver = " + Q(n), &why)) << why;
        }
        p[0] = AddThroughCenter(11, names[0].c_str(), 0, 5);
        p[1] = AddThroughCenter(12, names[1].c_str(), 1, 5);
        p[2] = AddThroughCenter(13, names[2].c_str(), 2, 5);
        ASSERT_TRUE(p[0] && p[1] && p[2]);
        ASSERT_TRUE(ExchangeUntil([&] {
            bool all = true;
            OnCenter([&] {
                for (SCPlayer* c : p) all = all && c->GetWorldID() != 0 && !c->IsTransing();
            });
            return all;
        }));
        Clear();
    }
    void TearDown() override {
        if (cc) OnCenter([&] { cc->UnitDBProcs(); });
        TwoWorlds::TearDown();
        wptest::g_ExtraWorldModule = nullptr;
    }
    static void Clear() {
        std::lock_guard<std::mutex> g(g_RecMu);
        g_Rec.clear();
    }
    SCenterAucMgr* Svc() { return static_cast<SCenterAucMgr*>(cc->GetModuleMgr().GetModule(SCM_AUC)); }
    SCPlayerAuction& Auc(int i) { return SCPlayerSociety::Of(p[i])->GetAuction(); }
    u32 World(int i) {
        u32 w = 0;
        OnCenter([&] { w = p[i]->GetWorldID(); });
        return w;
    }
    u32 Id(int i) const { return 11 + static_cast<u32>(i); }
    std::string Q(const std::string& n) const { return "'" + n + "'"; }

    // Family 8 from player i's world.
    void World8(int i, std::string m) {
        const u32 id = Id(i), w = World(i);
        Put(m, 2, id);
        OnCenter([&] { Svc()->ProcessWorldMsg(w, reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size())); });
    }
    static std::string Msg(u8 sub, size_t size) {
        std::string m(size, '\0');
        m[0] = 8;
        m[1] = static_cast<char>(sub);
        return m;
    }
    // World sub 8: item 777 of template 3,1,2,1 sold into the require of that id.
    static std::string SellIntoRequire(const std::string& req) {
        std::string sell = Msg(8, 37);
        Put<u32>(sell, 6, static_cast<u32>(std::stoul(req)));
        Put<u32>(sell, 10, 777);
        sell[14] = 2;
        sell[15] = 1;
        Put<i32>(sell, 20, 3);
        Put<i32>(sell, 24, 1);
        Put<i32>(sell, 28, 2);
        Put<i32>(sell, 32, 1);
        return sell;
    }
    // World sub 7, a paid require: 3 Red Potions at 10 each for an hour, rate 5, tax 1 a unit.
    static std::string PotionRequire() {
        std::string add = Msg(7, 95);
        Put<i32>(add, 6, 3);
        Put<i32>(add, 10, 1);
        Put<i32>(add, 14, 2);
        Put<i32>(add, 18, 1);
        std::strcpy(&add[22], "Red Potion");
        Put<i32>(add, 74, 10);  // unit
        Put<i32>(add, 78, 3);   // count
        Put<i32>(add, 82, 1);   // hours
        Put<u32>(add, 86, 5);   // rate
        Put<u32>(add, 90, 1);   // tax per unit
        add[94] = static_cast<char>(0xFF);
        return add;
    }
    // Player i lists a record: start, buyout, hours, fee.
    void Sell(int i, const std::string& rec, i32 start, u32 buyout, i32 hours, u32 fee) {
        std::string m = Msg(1, 584);
        std::strcpy(&m[6], "item-key");
        std::strcpy(&m[56], "Red Potion");
        m.replace(88, 473, rec);
        Put<u16>(m, 561, 15);
        m[563] = 1;
        Put<u32>(m, 564, 5);
        Put(m, 568, start);
        Put(m, 572, buyout);
        Put(m, 576, hours);
        Put(m, 580, fee);
        World8(i, m);
    }
    // Every filter at "any".
    static std::string SearchAll() {
        std::string m = Msg(0, 104);
        Put<i16>(m, 8, 255);
        m[10] = static_cast<char>(255);
        Put<i16>(m, 11, -1);
        Put<i16>(m, 13, -1);
        Put<i16>(m, 97, -1);
        Put<i16>(m, 99, -1);
        m[101] = 9;
        return m;
    }
    static std::string WithU32(u8 sub, size_t size, u32 a, u32 b = 0) {
        std::string m = Msg(sub, size);
        Put(m, 6, a);
        if (size >= 14) Put(m, 10, b);
        return m;
    }
    static std::string Answer(u8 sub, u8 result, const std::string& rec = "") {
        std::string m = Msg(sub, sub == 9 ? 480 : 7);
        m[6] = static_cast<char>(result);
        if (sub == 9 && !rec.empty()) m.replace(7, 473, rec);
        return m;
    }
    // Passes until the database results are in and the answers reached the worlds.
    void Settle() {
        for (int i = 0; i < 30; ++i) {
            OnCenter([&] { cc->ProcessDBResults(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Exchange();
    }
    // Waits until a family 9 message of that sub-id for player i arrived (generous: the machine is loaded).
    bool WaitFor(int i, u8 sub, size_t n = 1) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            OnCenter([&] { cc->ProcessDBResults(); });
            Exchange();
            if (To(i, 9, sub).size() >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Messages of a family and sub-id sent for player i.
    std::vector<std::string> To(int i, u8 family, u8 sub) {
        std::lock_guard<std::mutex> g(g_RecMu);
        std::vector<std::string> out;
        for (const auto& m : g_Rec)
            if (m.size() >= 6 && m[0] == static_cast<char>(family) && static_cast<u8>(m[1]) == sub &&
                At<u32>(m, 2) == Id(i))
                out.push_back(m);
        return out;
    }
    // The auction system messages player i got, as "kind/category".
    std::vector<std::string> AucMsgs(int i) {
        std::vector<std::string> out;
        for (const auto& m : To(i, 5, 3))
            if (m.size() >= 13) out.push_back(std::to_string(static_cast<u8>(m[10])) + "/" + std::to_string(static_cast<u8>(m[11])));
        return out;
    }
    // Player i's auction mails as "title:money:plus length" in order.
    std::string Mails(int i) {
        std::string out;
        const std::string v = SqlValue("SELECT GROUP_CONCAT(CONCAT(title, ':', money, ':', LENGTH(IFNULL(plus, ''))) "
                                       "ORDER BY mail_id) FROM mail WHERE receiver = " + Q(names[i]));
        return v == "NULL" ? "" : v;
    }
    std::string Listing(const std::string& col) {
        return SqlValue("SELECT " + col + " FROM auction_listing WHERE seller = " + Q(names[0]));
    }
    // A lists the potion (start 10, buyout 20) and the center confirms the sale to A's world.
    std::string ListPotion() {
        Sell(0, Record(3, 1, 2, 1, 1), 10, 20, 1, 2);
        EXPECT_TRUE(WaitFor(0, 0));
        const auto r = To(0, 9, 0);
        EXPECT_EQ(r.size(), 1u);
        if (r.size() == 1) {
            EXPECT_EQ(r[0].size(), 8u);
            EXPECT_EQ(r[0][6], 2);
            EXPECT_EQ(r[0][7], 1);
        }
        Clear();
        return Listing("listing_id");
    }

    std::string names[3];
    SCPlayer* p[3] = {};
};

// B finds the potion with every filter at "any", buys it out: the center locks it, asks B's world for the
// price, and on the world's yes finishes it; B gets the potion and A the price by mail, once.
TEST_F(AuctionService, ABuyoutPaysTheSellerAndGivesTheBuyerTheItemOnce) {
    const std::string id = ListPotion();
    ASSERT_NE(id, "NULL");
    EXPECT_EQ(Listing("CONCAT_WS(',', item_name, start_price, buyout, prof_mask, colour, req_level, genre, detail, "
                      "particular, tpl_level, item_count, fee, (expires - created) DIV 3600)"),
              "Red Potion,10,20,15,1,5,3,1,2,1,1,2,1");
    // Filtered by seller: tests running beside this one list potions too, and a page holds seven.
    std::string search = SearchAll();
    std::strcpy(&search[63], names[0].c_str());
    World8(1, search);
    ASSERT_TRUE(WaitFor(1, 1));
    const std::string page = To(1, 9, 1)[0];
    ASSERT_GE(page.size(), 12u + 506);
    ASSERT_EQ((page.size() - 12) % 506, 0u);
    EXPECT_EQ(static_cast<u8>(page[11]), 9);  // the echo byte
    std::string e;
    for (size_t at = 12; at < page.size(); at += 506)
        if (At<u32>(page, at) == static_cast<u32>(std::stoul(id))) e = page.substr(at, 506);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(std::string(&e[4]), names[0]);
    EXPECT_EQ(e.substr(21, 473), Record(3, 1, 2, 1, 1));
    EXPECT_EQ(At<i32>(e, 494), 10);
    EXPECT_EQ(At<i32>(e, 498), 20);
    EXPECT_EQ(At<i32>(e, 502), 1);
    Clear();
    World8(1, WithU32(2, 14, static_cast<u32>(std::stoul(id)), 20));
    ASSERT_TRUE(WaitFor(1, 2));
    EXPECT_EQ(At<u32>(To(1, 9, 2)[0], 6), 20u);
    EXPECT_EQ(Auc(1).GetOpStep(), 1u);
    // Another request meanwhile: busy (string kind 2, category 8), and the buy goes on.
    World8(1, SearchAll());
    Exchange();
    EXPECT_EQ(AucMsgs(1), std::vector<std::string>{"2/8"});
    EXPECT_EQ(Auc(1).GetOpKind(), SCPlayerAuction::kOpBuy);
    // An answer from another world than the one asked is not taken.
    {
        std::string yes = Answer(4, 1);
        Put(yes, 2, Id(1));
        const u32 other = World(1) == 1 ? 2 : 1;
        OnCenter([&] { Svc()->ProcessWorldMsg(other, reinterpret_cast<const u8*>(yes.data()), 7); });
        EXPECT_EQ(Auc(1).GetOpStep(), 1u);
    }
    World8(1, Answer(4, 1));
    World8(1, Answer(4, 1));
    ASSERT_TRUE(WaitFor(1, 0));
    const auto done = To(1, 9, 0);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0][6], 4);
    EXPECT_EQ(done[0][7], 1);
    Settle();
    EXPECT_EQ(Auc(1).GetOpKind(), 0u);
    // The repeated answer queued nothing: one potion, one price.
    EXPECT_EQ(Mails(1), "Auction won:0:473");
    EXPECT_EQ(Mails(0), "Auction sold:20:0");
    EXPECT_EQ(Listing("COUNT(*)"), "0");
    // Both heard of their mail with the attachment mark.
    ASSERT_EQ(To(0, 8, 1).size(), 1u);
    ASSERT_EQ(To(1, 8, 1).size(), 1u);
    EXPECT_EQ(static_cast<u8>(To(1, 8, 1)[0][6]), 0x10);
}

// Bids: B bids 12, C outbids with 15 and B's 12 comes back; the listing runs out and C gets the potion, A the
// 15. Every coin the worlds took ends in a mail box.
TEST_F(AuctionService, AnOutbidBidderGetsHisMoneyBackAndTheBestBidBuysAtTheEnd) {
    const u32 id = static_cast<u32>(std::stoul(ListPotion()));
    World8(1, WithU32(3, 14, id, 12));
    ASSERT_TRUE(WaitFor(1, 2));
    World8(1, Answer(4, 1));
    ASSERT_TRUE(WaitFor(1, 0));
    World8(2, WithU32(3, 14, id, 15));
    ASSERT_TRUE(WaitFor(2, 2));
    World8(2, Answer(4, 1));
    ASSERT_TRUE(WaitFor(2, 0));
    Settle();
    EXPECT_EQ(Mails(1), "Auction outbid:12:0");
    // B is online: the notice titled with the outbid text reached it.
    EXPECT_EQ(To(1, 8, 1).size(), 1u);
    EXPECT_EQ(Listing("CONCAT(bid, ',', bidder)"), "15," + names[2]);
    // Past its time, the next auction call ends it.
    std::string why;
    ASSERT_TRUE(Sql("UPDATE auction_listing SET expires = UNIX_TIMESTAMP() - 1 WHERE seller = " + Q(names[0]), &why))
        << why;
    World8(1, SearchAll());
    ASSERT_TRUE(WaitFor(1, 1));
    EXPECT_EQ(Mails(2), "Auction won:0:473");
    EXPECT_EQ(Mails(0), "Auction sold:15:0");
    EXPECT_EQ(Mails(1), "Auction outbid:12:0");
}

// The world cannot take the money: the listing is unlocked again and the buyer told (kind 6); nothing is
// mailed, since nothing was taken.
TEST_F(AuctionService, AMoneyRefusalUnlocksTheListing) {
    const u32 id = static_cast<u32>(std::stoul(ListPotion()));
    World8(1, WithU32(2, 14, id, 20));
    ASSERT_TRUE(WaitFor(1, 2));
    EXPECT_EQ(Listing("locker"), names[1]);
    World8(1, Answer(4, 0));
    Settle();
    EXPECT_EQ(AucMsgs(1), std::vector<std::string>{"6/8"});
    EXPECT_EQ(Auc(1).GetOpKind(), 0u);
    EXPECT_EQ(Listing("IFNULL(locker, 'free')"), "free");
    EXPECT_EQ(Mails(1), "");
    // A buy at the wrong price is refused by the lock (kind 1), and the seller cancels: the potion comes back.
    World8(1, WithU32(2, 14, id, 19));
    Settle();
    EXPECT_EQ(AucMsgs(1).back(), "1/8");
    World8(0, WithU32(5, 10, id));
    ASSERT_TRUE(WaitFor(0, 0));
    EXPECT_EQ(To(0, 9, 0)[0][6], 3);
    Settle();
    EXPECT_EQ(Mails(0), "Auction cancelled:0:473");
}

// A require: B pays for 3 potions at 10; A sells 2 into it (the world takes the item on the center's demand),
// then B cancels the rest: B holds 2 potions and 10 back, A 20. A repeated item answer queues nothing.
TEST_F(AuctionService, ARequireIsFilledAndCancelledWithItsMoneyAccountedFor) {
    const std::string add = PotionRequire();
    World8(1, add);
    ASSERT_TRUE(WaitFor(1, 0));
    EXPECT_EQ(To(1, 9, 0)[0][6], 7);
    const std::string req = SqlValue("SELECT require_id FROM auction_require WHERE owner = " + Q(names[1]));
    ASSERT_NE(req, "NULL");
    // A finds it: the template as text, the unit price and the count still wanted.
    std::string search = Msg(6, 88);
    search[10] = static_cast<char>(0xFF);
    Put<i16>(search, 11, -1);
    Put<i16>(search, 13, -1);
    Put<i16>(search, 80, -1);
    Put<i16>(search, 82, -1);
    search[84] = static_cast<char>(0xFF);
    std::strcpy(&search[31], "Red Potion");
    World8(0, search);
    ASSERT_TRUE(WaitFor(0, 3));
    const std::string page = To(0, 9, 3)[0];
    ASSERT_GE(page.size(), 12u + 96);
    ASSERT_EQ((page.size() - 12) % 96, 0u);
    std::string e;
    for (size_t at = 12; at < page.size(); at += 96)
        if (At<u32>(page, at) == static_cast<u32>(std::stoul(req))) e = page.substr(at, 96);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(std::string(&e[4]), names[1]);
    EXPECT_EQ(std::string(&e[21]), "3,1,2,1");
    EXPECT_EQ(At<u32>(e, 86), 1u);
    EXPECT_EQ(At<i32>(e, 90), 10);
    EXPECT_EQ(static_cast<u8>(e[94]), 3);
    Clear();
    World8(0, SellIntoRequire(req));
    ASSERT_TRUE(WaitFor(0, 4));
    const std::string take = To(0, 9, 4)[0];
    ASSERT_EQ(take.size(), 11u);
    EXPECT_EQ(At<u32>(take, 6), 777u);
    EXPECT_EQ(take[10], 2);
    World8(0, Answer(9, 1, Record(3, 1, 2, 1, 2)));
    World8(0, Answer(9, 1, Record(3, 1, 2, 1, 2)));
    ASSERT_TRUE(WaitFor(0, 0));
    EXPECT_EQ(To(0, 9, 0)[0][6], 8);
    Settle();
    EXPECT_EQ(Mails(0), "Require sold:20:0");
    EXPECT_EQ(Mails(1), "Require filled:0:473");
    EXPECT_EQ(To(1, 8, 1).size(), 1u);
    World8(1, WithU32(12, 10, static_cast<u32>(std::stoul(req))));
    ASSERT_TRUE(WaitFor(1, 0));
    EXPECT_EQ(To(1, 9, 0)[0][6], 11);
    Settle();
    EXPECT_EQ(Mails(1), "Require filled:0:473,Require cancelled:10:0");
    EXPECT_EQ(Mails(0), "Require sold:20:0");
}

// Logout unlocks the player's requires; the pending operation goes with it.
TEST_F(AuctionService, LogoutUnlocksTheRequiresOfThePlayer) {
    std::string why;
    ASSERT_TRUE(Sql("INSERT INTO auction_require (owner, owner_key, item_name, genre, detail, particular, tpl_level, "
                    "unit_price, wanted, created, expires, locker, locked_at) VALUES (" + Q(names[1]) + ", " +
                        Q(names[1]) + ", 'x', 3, 1, 2, 1, 10, 2, UNIX_TIMESTAMP(), UNIX_TIMESTAMP() + 3600, " +
                        Q(names[0]) + ", UNIX_TIMESTAMP())",
                    &why))
        << why;
    World8(0, WithU32(2, 14, 999999999, 20));
    EXPECT_EQ(Auc(0).GetOpKind(), SCPlayerAuction::kOpBuy);
    OnCenter([&] { Auc(0).Offline(); });
    EXPECT_EQ(Auc(0).GetOpKind(), 0u);
    Settle();
    EXPECT_EQ(SqlValue("SELECT IFNULL(locker, 'free') FROM auction_require WHERE owner = " + Q(names[1])), "free");
}

// Results fed by hand: a page holds at most 7 entries and a column 4 of 0 is sent as 1; a search answered
// after the player left the world of the request is dropped and the next request is served.
TEST_F(AuctionService, ASearchPageHoldsSevenEntriesAndFollowsThePlayersWorld) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 9; ++i)
        rows.push_back({std::to_string(100 + i), "Seller", "10", "20", i == 0 ? "0" : "5", Record(3, 1, 2, 1, 1)});
    std::string ctx(10, '\0');
    ctx[0] = 5;
    ctx[1] = SACK_SEARCH;
    Put(ctx, 2, Id(1));
    Put<u32>(ctx, 6, 0x10003);
    World8(1, SearchAll());
    OnCenter([&] {
        Rows r(9, ctx, rows);
        Auc(1).ProcessDBRet(&r);
    });
    Exchange();
    auto pages = To(1, 9, 1);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 12u + 7 * 506);
    EXPECT_EQ(At<u16>(pages[0], 6), 3u);
    EXPECT_EQ(At<u16>(pages[0], 8), 9u);
    EXPECT_EQ(static_cast<u8>(pages[0][10]), 7);
    EXPECT_EQ(At<i32>(pages[0], 12 + 502), 1);
    EXPECT_EQ(At<i32>(pages[0], 12 + 506 + 502), 5);
    // The request came from the other world: the player is not there, the page goes nowhere.
    Clear();
    std::string m = SearchAll();
    Put(m, 2, Id(1));
    const u32 other = World(1) == 1 ? 2 : 1;
    OnCenter([&] {
        Svc()->ProcessWorldMsg(other, reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size()));
        Rows r(9, ctx, rows);
        Auc(1).ProcessDBRet(&r);
    });
    Exchange();
    EXPECT_TRUE(To(1, 9, 1).empty());
    EXPECT_EQ(Auc(1).GetOpKind(), 0u);
    World8(1, SearchAll());
    EXPECT_EQ(Auc(1).GetOpKind(), SCPlayerAuction::kOpSearch);
    EXPECT_TRUE(AucMsgs(1).empty());
}

// The client's "any profession" (255) asks the database for every profession (511), its "any colour" (255)
// for -1; other values go as they are.
TEST_F(AuctionService, ASearchForAnyProfessionAsksForEveryProfession) {
    orvtest::RecordingProc rec;
    IProcedure* saved = nullptr;
    OnCenter([&] { saved = cc->SwapDataProcedure(&rec); });
    World8(0, SearchAll());
    std::string some = SearchAll();
    Put<i16>(some, 8, 4);
    some[10] = 3;
    World8(1, some);
    OnCenter([&] { cc->SwapDataProcedure(saved); });
    const auto searches = rec.Named("SearchAuction");
    ASSERT_EQ(searches.size(), 2u) << ::testing::PrintToString(rec.calls);
    EXPECT_NE(searches[0].find(",-1,-1,511,"), std::string::npos) << searches[0];
    EXPECT_NE(searches[1].find(",3,-1,4,"), std::string::npos) << searches[1];
}

// Short messages are dropped before a field is read; on a cross-server host a sale answers failure and
// queues nothing.
TEST_F(AuctionService, ShortMessagesAreDroppedAndTheHostQueuesNoSale) {
    std::string sell = Msg(1, 583);
    World8(0, sell);
    World8(0, Msg(2, 13));
    EXPECT_EQ(Auc(0).GetOpKind(), 0u);
    OnCenter([&] { SSetSvrType(1); });
    Sell(0, Record(3, 1, 2, 1, 1), 10, 20, 1, 2);
    World8(0, WithU32(2, 14, 5, 20));
    OnCenter([&] { SSetSvrType(0); });
    Settle();
    const auto r = To(0, 9, 0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][6], 2);
    EXPECT_EQ(r[0][7], 0);
    EXPECT_EQ(AucMsgs(0), std::vector<std::string>{"1/8"});
    EXPECT_EQ(Listing("COUNT(*)"), "0");
    EXPECT_EQ(Mails(0), "");
}

// The world took the item and the fee before the sale reached the center: when the listing cannot be queued,
// both go back to the seller by one system mail, and the world hears nothing it would wait for.
TEST_F(AuctionService, ASaleTheCenterCannotQueueMailsTheItemAndTheFeeBack) {
    orvtest::RecordingProc rec;
    rec.refuseName = "NewAuction";
    rec.refuseNth = 1;
    IProcedure* saved = nullptr;
    OnCenter([&] { saved = cc->SwapDataProcedure(&rec); });
    Sell(0, Record(3, 1, 2, 1, 1), 10, 20, 1, 2);
    OnCenter([&] { cc->SwapDataProcedure(saved); });
    EXPECT_TRUE(rec.Named("NewAuction").empty());
    const auto mails = rec.Named("SendMail");
    ASSERT_EQ(mails.size(), 1u) << ::testing::PrintToString(rec.calls);
    EXPECT_NE(mails[0].find("'" + names[0] + "'"), std::string::npos) << mails[0];
    // The fee is the mail's money; the item record its attachment, byte for byte.
    EXPECT_NE(mails[0].find(",bin473,2,"), std::string::npos) << mails[0];
    ASSERT_FALSE(rec.blobs.empty());
    EXPECT_EQ(rec.blobs.back(), Record(3, 1, 2, 1, 1));
    EXPECT_EQ(Auc(0).GetOpKind(), 0u);
    Settle();
    EXPECT_TRUE(To(0, 9, 0).empty());
    EXPECT_EQ(Listing("COUNT(*)"), "0");
}

// What the world took before a call reached the center comes back by one system mail whenever the center cannot
// make the call: a paid require while the player is busy or that cannot be queued, a bid's or buyout's money,
// a require's sold item.
TEST_F(AuctionService, MoneyAndItemsOfCallsTheCenterCannotMakeAreMailedBack) {
    const std::string add = PotionRequire();
    // The mails a step sent while the data calls went to a recorder refusing `refuse`.
    auto mailed = [&](const char* refuse, const std::function<void()>& step) {
        orvtest::RecordingProc rec;
        rec.refuseName = refuse;
        rec.refuseNth = 1;
        IProcedure* saved = nullptr;
        OnCenter([&] { saved = cc->SwapDataProcedure(&rec); });
        step();
        OnCenter([&] { cc->SwapDataProcedure(saved); });
        return rec.Named("SendMail");
    };
    auto has = [](const std::vector<std::string>& mails, const std::string& who, const std::string& what) {
        return mails.size() == 1 && mails[0].find("'" + who + "'") != std::string::npos &&
               mails[0].find(what) != std::string::npos;
    };
    // 3 x 10 + 5 + 3 x 1 = 38, while a search of the player's waits at the database.
    auto m = mailed("", [&] {
        World8(1, SearchAll());
        World8(1, add);
    });
    EXPECT_TRUE(has(m, names[1], ",38,")) << ::testing::PrintToString(m);
    Settle();
    const std::vector<std::string> said = AucMsgs(1);
    EXPECT_NE(std::find(said.begin(), said.end(), "2/8"), said.end()) << ::testing::PrintToString(said);
    OnCenter([&] { Auc(1).ClearOp(); });
    // The require cannot be queued.
    m = mailed("NewRequire", [&] { World8(1, add); });
    EXPECT_TRUE(has(m, names[1], ",38,")) << ::testing::PrintToString(m);
    EXPECT_EQ(Auc(1).GetOpKind(), 0u);
    // A buyout of 20 whose money the world took, and the bid cannot be queued.
    const u32 id = static_cast<u32>(std::stoul(ListPotion()));
    World8(1, WithU32(2, 14, id, 20));
    ASSERT_TRUE(WaitFor(1, 2));
    m = mailed("BidAuction", [&] { World8(1, Answer(4, 1)); });
    EXPECT_TRUE(has(m, names[1], ",20,")) << ::testing::PrintToString(m);
    EXPECT_EQ(Auc(1).GetOpKind(), 0u);
    // A sale into a require whose item the world gave up, and the fill cannot be queued: the item comes back.
    World8(1, add);
    ASSERT_TRUE(WaitFor(1, 0));
    Settle();
    const std::string req = SqlValue("SELECT MAX(require_id) FROM auction_require WHERE owner = " + Q(names[1]));
    ASSERT_NE(req, "NULL");
    Clear();
    World8(0, SellIntoRequire(req));
    ASSERT_TRUE(WaitFor(0, 4));
    m = mailed("FillRequire", [&] { World8(0, Answer(9, 1, Record(3, 1, 2, 1, 2))); });
    EXPECT_TRUE(has(m, names[0], ",bin473,0,")) << ::testing::PrintToString(m);
    EXPECT_EQ(Auc(0).GetOpKind(), 0u);
    // On the cross-server host a paid require is refused with the failure message: neither it nor the mail of
    // its money goes to the host's own database (the mail is for the player's home one).
    Settle();
    Clear();
    {
        orvtest::RecordingProc rec;
        IProcedure* saved = nullptr;
        OnCenter([&] {
            saved = cc->SwapDataProcedure(&rec);
            SSetSvrType(1);
        });
        World8(1, add);
        OnCenter([&] {
            SSetSvrType(0);
            cc->SwapDataProcedure(saved);
        });
        EXPECT_TRUE(rec.calls.empty()) << ::testing::PrintToString(rec.calls);
    }
    EXPECT_EQ(Auc(1).GetOpKind(), 0u);
    Exchange();
    EXPECT_EQ(AucMsgs(1), std::vector<std::string>{"1/8"});
}

}  // namespace
