// What is owed to a role that left: stored in the database by role id and handed out once, at the next
// login, on a real world core.
#include <cstring>
#include <string>

#include "core/center_shrdata.h"
#include "logging/logic_procedure.h"
#include "records/owed_store.h"
#include "tests/support/item_support.h"
#include "tests/world/item/item_players_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/item/itemtransfer.h"
#include "world/player/wplayer_dbman.h"
#include "world/player/wplayer_ibagent.h"

namespace {

using namespace wptest;

const SItemTemplateId kPotion{1, 1, 0, 0};
// The session's player id; the role's id is its own.
constexpr u32 kPid = 181;

class OwedDb : public itemtest::ItemPlayers {
protected:
    OwedDb() : ItemPlayers(256) {}
    void SetUp() override {
        ItemPlayers::SetUp();
        role = RoleOfThisTest("Owe");
        id = 1810000 + static_cast<u32>(std::hash<std::string>()(role) % 10000);
        acc = id;
        ASSERT_NO_FATAL_FAILURE(PinRole(role.c_str(), id));
        ASSERT_TRUE(ForgetRoleData(role));
    }
    void BeforeCfgLoad() override {
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{kPotion, 10, "Potion"}}), 1);
    }
    SPlayer* In() {
        shared[0].ChgCenterShrIData(SPSC_BILL_ACCID, static_cast<i32>(acc));
        shared[0].ChgCenterShrIData(SPSC_ROLEID, static_cast<i32>(id));
        SPlayer* p = Enter(kPid, role.c_str(), 0);
        EXPECT_NE(p, nullptr);
        return p;
    }
    std::string Owed() { return SqlValue("SELECT COUNT(*) FROM owed WHERE role_id = " + std::to_string(id)); }
    // What a store that never showed up leaves to look at: the rows, the role and the database calls.
    std::string Why() {
        u32 calls = 0, delivered = 0, replaced = 0, dropped = 0;
        SCreateDBService(kOrvDBMySQL)->GetStatInfo(calls, delivered, replaced, &dropped);
        return "owed " + Owed() + ", role rows " +
               SqlValue("SELECT COUNT(*) FROM role WHERE role_id = " + std::to_string(id)) + ", calls " +
               std::to_string(calls) + " delivered " + std::to_string(delivered) + " replaced " +
               std::to_string(replaced) + " dropped " + std::to_string(dropped) + ", waiting on locks " +
               SqlValue("SELECT COUNT(*) FROM information_schema.innodb_trx WHERE trx_state = 'LOCK WAIT'");
    }
    i32 Potions(SPlayer* p) {
        i32 n = 0;
        OnWorld([&] { n = p->GetItemList().CountItemInAllBox(kPotion.genre, kPotion.detailType, kPotion.particular,
                                                             kPotion.level, 1); });
        return n;
    }
    std::string role;
    u32 id = 0, acc = 0;
};

struct Held {
    u32 money, bind, voucher;
    i32 potions;
    std::string balance, vip;
};

TEST_F(OwedDb, EachKindIsHandedOutOnceAtTheNextLoginAndNotAgain) {
    const std::string a = std::to_string(acc);
    ASSERT_TRUE(Sql("INSERT INTO account_ib (account_id, balance, vip_score) VALUES (" + a +
                    ", 100, 10) ON DUPLICATE KEY UPDATE balance = 100, bind_balance = 0, vip_score = 10"));
    ASSERT_TRUE(Sql("DELETE FROM ib_order WHERE account_id = " + a));
    ASSERT_TRUE(Sql("DELETE FROM vip_order WHERE account_id = " + a));
    // An order that paid 30 and one VIP payment of 7 points, both left unanswered.
    ASSERT_TRUE(Sql("INSERT INTO ib_order (order_id, account_id, kind, cost) VALUES ('owed-ib-" + a + "', " + a +
                    ", 4, 30)"));
    ASSERT_TRUE(Sql("INSERT INTO vip_order (order_id, account_id, points, paid_at) VALUES ('owed-vip-" + a + "', " + a +
                    ", 7, 0)"));
    SPlayer* p = In();
    ASSERT_NE(p, nullptr);
    Pass();
    auto held = [&] {
        Held h{};
        OnWorld([&] {
            h.money = p->GetMoneyInBox(), h.bind = p->GetBindMoneyInBox(), h.voucher = p->GetAttr(SPAA_VOUCHER);
        });
        h.potions = Potions(p);
        h.balance = SqlValue("SELECT balance FROM account_ib WHERE account_id = " + a);
        h.vip = SqlValue("SELECT vip_score FROM account_ib WHERE account_id = " + a);
        return h;
    };
    const Held before = held();
    u8 record[kOwedRecordSize] = {};
    OnWorld([&] {
        const i32 it = SItemMgr::CreateItem(kPotion, 3, 0);
        ASSERT_GE(it, 0);
        SItemTransferDataV2 rec;
        SGetItemByIndex(it)->GetItemtransfersData(rec);
        ASSERT_EQ(SItemTransHelper::SaveItemTransferData(rec, record, sizeof record), kOwedRecordSize);
        SItemMgr::DestoryItem(it);
    });
    Leave(p, kPid);

    // Stored while the role is away, one row of each kind; the money row by name stands for a center caller
    // that knows only the name.
    OnWorld([&] {
        EXPECT_EQ(SStoreOwedMoney(id, 500, 11, -1), 1u);
        EXPECT_EQ(SStoreOwed(0, role.c_str(), OWED_MONEY, 5, 11, nullptr, nullptr, 0, -1), 1u);
        EXPECT_EQ(SStoreOwedBindMoney(id, 300, 65, -1), 1u);
        EXPECT_EQ(SStoreOwedItems(id, record, 1, 34, -1), 1u);
        EXPECT_EQ(SStoreOwedIBRefund(id, ("owed-ib-" + a).c_str(), 30, -1), 1u);
        EXPECT_EQ(SStoreOwedVIPScore(id, ("owed-vip-" + a).c_str(), 7, -1), 1u);
        EXPECT_EQ(SStoreOwedVoucher(id, 9, -1), 1u);
        // Refused before any call: a bad kind, a negative amount, item data not made of whole records.
        EXPECT_EQ(SStoreOwed(id, nullptr, OWED_MAILSEND, 1, 0, nullptr, nullptr, 0, -1), 0u);
        EXPECT_EQ(SStoreOwedMoney(id, -1, 11, -1), 0u);
        EXPECT_EQ(SStoreOwed(id, nullptr, OWED_ITEMS, 0, 0, nullptr, record, 10, -1), 0u);
    });
    ASSERT_TRUE(PassUntil([&] { return Owed() == "7"; })) << Why();

    p = In();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(PassUntil([&] { return Owed() == "0"; })) << Owed();
    Held got{};
    EXPECT_TRUE(PassUntil([&] {
        got = held();
        return got.money == before.money + 505 && got.balance == "130" && got.vip == "17";
    })) << got.money << " " << got.balance << " " << got.vip;
    EXPECT_EQ(got.bind, before.bind + 300);
    EXPECT_EQ(got.voucher, before.voucher + 9);
    EXPECT_EQ(got.potions, before.potions + 3);
    Leave(p, kPid);

    // The second login finds nothing more: the refunds are spent and the rows gone.
    p = In();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 20; ++i) Pass();
    const Held again = held();
    EXPECT_EQ(again.money, got.money);
    EXPECT_EQ(again.bind, got.bind);
    EXPECT_EQ(again.voucher, got.voucher);
    EXPECT_EQ(again.potions, got.potions);
    EXPECT_EQ(again.balance, "130");
    EXPECT_EQ(again.vip, "17");
    OnWorld([&] {
        // Spent orders give nothing twice, even when asked again.
        EXPECT_EQ(SStoreOwedIBRefund(id, ("owed-ib-" + a).c_str(), 30, -1), 1u);
        EXPECT_EQ(SStoreOwedVIPScore(id, ("owed-vip-" + a).c_str(), 7, -1), 1u);
    });
    ASSERT_TRUE(PassUntil([&] { return Owed() == "2"; }));
    Leave(p, kPid);
    p = In();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(PassUntil([&] { return Owed() == "0"; }));
    for (int i = 0; i < 20; ++i) Pass();
    EXPECT_EQ(SqlValue("SELECT balance FROM account_ib WHERE account_id = " + a), "130");
    EXPECT_EQ(SqlValue("SELECT vip_score FROM account_ib WHERE account_id = " + a), "17");
    Leave(p, kPid);
}

TEST_F(OwedDb, RowsTakenAfterTheirPlayerLeftGoBackIntoTheStore) {
    OnWorld([&] {
        EXPECT_EQ(SStoreOwedMoney(id, 40, 11, -1), 1u);
        EXPECT_EQ(SStoreOwedVoucher(id, 2, -1), 1u);
    });
    ASSERT_TRUE(PassUntil([&] { return Owed() == "2"; })) << Why();
    const std::string firstId = SqlValue("SELECT MIN(owed_id) FROM owed WHERE role_id = " + std::to_string(id));
    // A take whose answer finds no such player on the world, as when the player left right after entering.
    OnWorld([&] {
        u8 ctx[14] = {1, SPDBOP_OWED};
        const i32 db = -1;
        std::memcpy(ctx + 2, &kPid, 4);
        std::memcpy(ctx + 6, &db, 4);
        std::memcpy(ctx + 10, &id, 4);
        EXPECT_EQ(STakeOwed(id, ctx, sizeof ctx, -1), 1u);
    });
    ASSERT_TRUE(PassUntil([&] {
        return SqlValue("SELECT COUNT(*) FROM owed WHERE role_id = " + std::to_string(id) + " AND owed_id > " +
                        firstId + " + 1") == "2";
    }));
    EXPECT_EQ(SqlValue("SELECT SUM(amount) FROM owed WHERE role_id = " + std::to_string(id)), "42");
}

// A row whose call finds no open connection is kept on the core and stored, once and in order (a later row
// behind it), as soon as the core's passes find the database taking calls again.
TEST_F(OwedDb, ARowThatCannotBeQueuedIsKeptUntilTheDatabaseTakesCallsAgain) {
    OnWorld([&] {
        world->UnitDBProcs();
        EXPECT_EQ(SStoreOwedMoney(id, 40, 11, -1), 1u);
        EXPECT_EQ(SStoreOwedVoucher(id, 2, -1), 1u);
        // Still refused at once: nothing a pass could store later.
        EXPECT_EQ(SStoreOwedMoney(id, -1, 11, -1), 0u);
    });
    for (int i = 0; i < 5; ++i) Pass();
    EXPECT_EQ(Owed(), "0");
    OnWorld([&] {
        ASSERT_TRUE(world->InitDBProcs(startupCfg, 0));
        // Open again but not yet passed: a new row goes behind the kept ones.
        EXPECT_EQ(SStoreOwedBindMoney(id, 7, 65, -1), 1u);
    });
    ASSERT_TRUE(PassUntil([&] { return Owed() == "3"; })) << Why();
    for (int i = 0; i < 5; ++i) Pass();
    EXPECT_EQ(SqlValue("SELECT GROUP_CONCAT(CONCAT(kind, ':', amount) ORDER BY owed_id) FROM owed WHERE role_id = " +
                       std::to_string(id)),
              "1:40,6:2,2:7");
}

TEST_F(OwedDb, PremiumPaymentsPendingWhenThePlayerIsRemovedComeBackAtTheNextLogin) {
    const std::string a = std::to_string(acc);
    ASSERT_TRUE(Sql("INSERT INTO account_ib (account_id, balance, vip_score) VALUES (" + a +
                    ", 100, 10) ON DUPLICATE KEY UPDATE balance = 100, bind_balance = 0, vip_score = 10"));
    auto balance = [&] { return SqlValue("SELECT balance FROM account_ib WHERE account_id = " + a); };
    auto vip = [&] { return SqlValue("SELECT vip_score FROM account_ib WHERE account_id = " + a); };
    SPlayer* p = In();
    ASSERT_NE(p, nullptr);
    // The login's own calls, its take of owed rows among them, are answered before the payments go.
    ASSERT_TRUE(PassUntilDbIdle());
    u32 money = 0;
    OnWorld([&] { money = p->GetMoneyInBox(); });
    // A renewal paid 20 in premium currency and 30 in money, and 5 VIP points; the player is removed at once,
    // as at the logout's deadline, before either answer.
    OnWorld([&] {
        SUltraPayResult pay;
        pay.money = 30;
        EXPECT_EQ(p->GetIBAgent().ReqRenewOp(20, 0, 0, pay), 1u);
        EXPECT_EQ(p->GetIBAgent().GetPendingKind(), SIBOP_RENEW);
        EXPECT_EQ(p->GetIBAgent().ReqCostVIPScore(5, 1), 1u);
        EXPECT_EQ(p->GetIBAgent().GetPendingVIPCount(), 1u);
        Set().Destroy(p->GetPoolIndex());
    });
    ASSERT_TRUE(PassUntil([&] { return Player(kPid) == nullptr; }));
    // Both payments went through at the database; what they paid is owed.
    EXPECT_TRUE(PassUntil([&] { return balance() == "80" && vip() == "5" && Owed() == "3"; }))
        << balance() << " " << vip() << " " << Owed();
    p = In();
    ASSERT_NE(p, nullptr);
    u32 now = 0;
    EXPECT_TRUE(PassUntil([&] {
        OnWorld([&] { now = p->GetMoneyInBox(); });
        return balance() == "100" && vip() == "10" && now == money + 30 && Owed() == "0";
    })) << balance() << " " << vip() << " " << now << " " << Owed();
    EXPECT_TRUE(PassUntil([&] { return p->GetIB() == 100; })) << p->GetIB();
    Leave(p, kPid);
}

}  // namespace
