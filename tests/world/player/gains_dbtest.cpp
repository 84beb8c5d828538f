// What a world player gains and spends, against the real database: experience and level-ups from the level
// table, the purses and mixed payments, the premium-currency agent with its refunds, balances and transfers,
// the VIP level, items given by the system and gifts dropped from a full bag, level gifts, anti-addiction,
// and the spy records.
#include <unistd.h>

#include <algorithm>
#include <tuple>

#include <cstdio>
#include <cstring>

#include "core/center_shrdata.h"
#include "core/server_interface_imp.h"
#include "tests/world/item/item_players_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "tests/support/item_support.h"
#include "tests/world/player/level_table.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/npc/npc.h"
#include "world/player/player_cfgs.h"
#include "world/player/player_cooldown.h"
#include "world/task/task_cfgs.h"

namespace {

using namespace wptest;

std::string PayCtx(u32 id) {
    std::string c(56, '\0');
    c[0] = 1;
    c[1] = 7;
    std::memcpy(&c[2], &id, 4);
    return c;
}

std::string ExpMsg(u64 exp) {
    std::string m(1, '\x06');
    m.append(reinterpret_cast<const char*>(&exp), 8);
    return m;
}

SItemTemplateId T(i32 g, i32 d) {
    SItemTemplateId t;
    t.genre = g, t.detailType = d;
    return t;
}

// The world's list gets the level tables' and the item templates' sub-managers.
class Gains : public itemtest::ItemPlayers {
protected:
    Gains() : ItemPlayers(256) {}
    void SetUp() override {
        // Accounts of this run only, so rows of earlier runs in the shared database do not count.
        account = 500000 + static_cast<u32>(getpid() % 100000) * 8;
        ItemPlayers::SetUp();
    }
    void TearDown() override {
        ItemPlayers::TearDown();
        for (i32 slot : {0, 1, 9, 6672}) SChgCenterComShrData(slot, 0);
    }
    void BeforeCfgLoad() override {
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{T(1, 1), 10, "item1_1"}, {T(1, 2), 0, "item1_2"},
                                                       {T(3, 1), 5, "item3_1"}}),
                  1);
        // Ten levels, level L needing 100 x L; automatic level-ups below 5, at most level 8.
        const std::string text = LevelTableText(10, [](int lv, size_t i) -> std::string {
            return i == SPLC_EXP_LOW ? std::to_string(100 * lv) : i == SPLC_LIFEUPLIMIT ? "10" : "0";
        });
        ASSERT_EQ(system("mkdir -p settings/player/playerlv settings/ib settings/task"), 0);
        for (int p = 0; p < 5; ++p)
            ASSERT_TRUE(orvtest::WriteFile("settings/player/playerlv/levelup_" + std::to_string(p) + "_0.txt", text));
        ASSERT_TRUE(orvtest::WriteFile("settings/ib/vipdesc.txt",
                                       "vip_lv\tvip_score\r\n1\t1\r\n1\t100\r\n2\t500\r\n3\t1000\r\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/task/lvgift.txt",
                                       "lv_gift_attr_lv\tlv_gift_attr_item_0\tlv_gift_attr_item_cnt_0\tlv_gift_attr_item_1\t"
                                       "lv_gift_attr_item_cnt_1\r\n1\t1\t1\t1\t1\r\n10\t1,1,0,0\t3\t1,2,0,0\t2\r\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\nplayer_exp_userlv_level=5\r\n"
                                       "player_open_max_level=8\r\nplayerlog_exp_add_amount=1000000\r\n"
                                       "player_money_chg_logline=0\r\nplayer_bind_money_chg_logline=0\r\n"
                                       "player_histroy_param_a=50\r\nplayer_histroy_param_b=100\r\n"));
        // A client-gate function that takes the protection password, so that its message is handled.
        ASSERT_TRUE(orvtest::WriteFile("scripts/c2srpc.lua", "C2SGate = {}\nfunction C2SGate.ReqUnlock(p, ...) end\n"));
        // One cool-down whose paid cut costs (cuts + 1) x 5 x 10.
        ASSERT_TRUE(orvtest::WriteFile("settings/player/cooldowncfg.txt",
                                       "cooldowncfg_id\tcooldowncfg_name\tcooldowncfg_calc_buffid\tcooldowncfg_clear_buffid\t"
                                       "cooldowncfg_cost_ib_cfg0\tcooldowncfg_cost_ib_cfg1\r\n1\t1\t1\t1\t1\t1\r\n"
                                       "1\tReset\t0\t900\t5\t0\r\n"));
        ASSERT_EQ(SRegWorldPlayerCfg(g_CfgMgr, "CoolDownCfg"), 1);
        // The cut's status exists: a cut tests its status's precondition first.
        wptest::RegTestStatusTable(g_CfgMgr, {{900, {}}});
        ASSERT_EQ(SGlobalRegPlayerLvCfg(g_CfgMgr), 1);
        ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, "lvgift"), 1);
        ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, "vipcfg"), 1);
        ASSERT_TRUE(orvtest::WriteFile("settings/item/smeltgoldcfg.txt",
                                       "smeltgold_times\tsmeltgold_cost_ib\tsmeltgold_gain_gold\r\n0\t0\t0\r\n1\t30\t100\r\n"));
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "SmeltGoldCfg"), 1);
    }

    // A new role in the game on connection slot, outside the online-time rules, with an account of this run.
    SPlayer* Enter(u32 id, const char* name, int slot) {
        Sql(std::string("DELETE FROM role_data WHERE name = '") + name + "'");
        Sql(std::string("DELETE FROM role WHERE name = '") + name + "'");
        shared[slot].ChgCenterShrIData(SPSC_BILL_ACCID, static_cast<i32>(account + static_cast<u32>(slot)));
        shared[slot].ChgCenterShrIData(SPSC_AUTH, 1);
        Handoff(id, name, &conns[slot], &shared[slot]);
        Pass();
        SPlayer* p = Player(id);
        EXPECT_NE(p, nullptr);
        if (p) {
            EXPECT_EQ(p->GetState(), SPS_INGAME);
        }
        return p;
    }

    // Game-event rows of the role with that event code above row id after, in the log database.
    int LogRows(const std::string& uuid, int event, long long number, const std::string& after) {
        const std::string n = LogValue("SELECT COUNT(*) FROM game_log WHERE id > " + after + " AND first_id = '" +
                                       uuid + "' AND event = " + std::to_string(event) +
                                       " AND number = " + std::to_string(number));
        return n.empty() ? -1 : std::atoi(n.c_str());
    }
    std::string LastLogId() {
        const std::string v = LogValue("SELECT IFNULL(MAX(id), 0) FROM game_log");
        return v.empty() ? "0" : v;
    }

    u32 account = 0;
};

TEST_F(Gains, ExperienceGainsTheirBoundsAndLevelUps) {
    SPlayer* p = Enter(161, "ExpRt", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerExp& e = p->GetExpComp();
        SNpc* npc = p->GetNpc();
        ASSERT_NE(npc, nullptr);
        // At level 6 (at or above the user level) gains only accumulate.
        npc->SetLevel(6);
        e.DirectAddExp(1000000000, SPEAR_TASK, 0);
        EXPECT_EQ(e.GetExp(), 1000000000);
        e.DirectAddExp(1000000001, SPEAR_TASK, 0);
        // 1e9 at 150 % fits 32 bits but passes the bound of a single gain.
        SChgCenterComShrData(1, 50);
        e.AddExp(1000000000, SPEAR_KILL, 0, 1);
        EXPECT_EQ(e.GetExp(), 1000000000);
        e.SetExp(0);
        e.AddExp(100, SPEAR_KILL, 0, 1);
        EXPECT_EQ(e.GetExp(), 150);
        SChgCenterComShrData(1, 0);
        // No percentage for a reason: dropped; the direct form ignores it.
        e.SetExtPercent(SPEAR_INSTANCE, 0);
        e.AddExp(100, SPEAR_INSTANCE, 0, 1);
        EXPECT_EQ(e.GetExp(), 150);
        e.DirectAddExp(50, SPEAR_INSTANCE, 0);
        EXPECT_EQ(e.GetExp(), 200);
        EXPECT_EQ(npc->GetLevel(), 6);
        // The player's own request raises one level (600 of 200 + 1000).
        e.DirectAddExp(1000, SPEAR_TASK, 0);
        p->ReqLevelUp();
        EXPECT_EQ(npc->GetLevel(), 7);
        EXPECT_EQ(e.GetExp(), 600);
        // Shared slots 13 and 14 carry the experience of the last gain.
        EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_EXP_LOW), 1200);
        EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_EXP_HIGH), 0);
    });
    FlushClients();
    EXPECT_TRUE(conns[0].Got(ExpMsg(1000000000)));
    EXPECT_FALSE(conns[0].Got(ExpMsg(2000000001)));
    EXPECT_TRUE(conns[0].Got(ExpMsg(150)));
    OnWorld([&] {
        SPlayerExp& e = p->GetExpComp();
        SNpc* npc = p->GetNpc();
        // Below the user level a task gain raises several levels and keeps the rest: 100 + 200 + 300 + 50.
        npc->SetLevel(1);
        const i32 life = npc->GetCompoundBase(SNCA_LIFEMAX);
        e.SetExp(0);
        p->TaskAddExp(650);
        EXPECT_EQ(npc->GetLevel(), 4);
        EXPECT_EQ(e.GetExp(), 50);
        EXPECT_EQ(npc->GetCompoundBase(SNCA_LIFEMAX), life + 30);
        EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_LEVEL), 4);
        // From level 5 on gains only accumulate.
        npc->SetLevel(5);
        e.SetExp(0);
        p->TaskAddExp(5000);
        EXPECT_EQ(npc->GetLevel(), 5);
        EXPECT_EQ(e.GetExp(), 5000);
        // LevelUpTo stops at the open maximum (8): 500, 600 and 700 spent.
        p->LevelUpTo(20);
        EXPECT_EQ(npc->GetLevel(), 8);
        EXPECT_EQ(e.GetExp(), 3200);
        EXPECT_EQ(e.IsLvAvailable(), 0u);
        EXPECT_EQ(p->GetLvExp(), 0u);
        // Spending: -1 refused, 0 allowed, and the change is saved like every other.
        p->GetDBMgr().SetDirtyFlag(SPDB_TOPDATA, 0);
        EXPECT_EQ(e.CostExp(-1), 0u);
        EXPECT_EQ(e.CostExp(static_cast<int>(e.GetExp()) + 1), 0u);
        EXPECT_EQ(p->GetDBMgr().IsDirty(SPDB_TOPDATA), 0u);
        const i64 before = e.GetExp();
        EXPECT_EQ(e.CostExp(0), 1u);
        EXPECT_EQ(e.CostExp(10), 1u);
        EXPECT_EQ(e.GetExp(), before - 10);
        EXPECT_EQ(p->GetDBMgr().IsDirty(SPDB_TOPDATA), 1u);
        // History: A = 100, B = 0 with a = 50, b = 100 is trunc((10 + 0) x 10).
        p->GMModHistry(100, 0);
        EXPECT_EQ(e.IsHistroyChanged(), 1u);
        e.Active();
        EXPECT_EQ(p->GetHistroy(), 100u);
        EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_EXP_HISTORY), 100);
        EXPECT_EQ(e.IsHistroyChanged(), 0u);
    });
}

TEST_F(Gains, PursesAndMixedPaymentsLeaveNothingHalfPaid) {
    SPlayer* p = Enter(162, "PurseRt", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerItemList& l = p->GetItemList();
        struct {
            u32 bound, money;
            i32 amount;
            u32 ok, paidBind, paidMoney;
        } cases[] = {
            {30, 100, 100, 1, 30, 70},
            {150, 100, 100, 1, 100, 0},
            {30, 50, 100, 0, 0, 0},
            {30, 100, 0, 1, 0, 0},
            {30, 100, -5, 0, 0, 0},
        };
        for (const auto& c : cases) {
            l.SetRoomBindMoney(0, c.bound);
            l.SetRoomMoney(0, c.money);
            u32 pm = 9, pb = 9;
            EXPECT_EQ(p->UnionPay(c.amount, 84, 0, 24, 0, &pm, &pb), c.ok) << c.amount;
            EXPECT_EQ(pb, c.paidBind) << c.amount;
            EXPECT_EQ(pm, c.paidMoney) << c.amount;
            EXPECT_EQ(l.GetBindMoney(0), c.bound - c.paidBind);
            EXPECT_EQ(l.GetMoney(0), c.money - c.paidMoney);
        }
        // Negative amounts would turn a payment into a gain.
        l.SetRoomMoney(0, 100);
        l.SetRoomBindMoney(0, 100);
        EXPECT_EQ(p->Pay(-50), 0u);
        EXPECT_EQ(p->BindPay(-50, 84, 0), 0u);
        EXPECT_EQ(p->Earn(-50, 9, 0), 0u);
        EXPECT_EQ(p->GMEarn(-50), 0u);
        EXPECT_EQ(p->TaskEarn(-50, 1), 0u);
        EXPECT_EQ(p->DropEarn(-50), 0u);
        EXPECT_EQ(l.GetMoney(0), 100u);
        EXPECT_EQ(l.GetBindMoney(0), 100u);
        // UltraPay: mask 1 ignores bound money; mask 2 alone with too little bound money gives it back.
        SUltraPayResult r;
        EXPECT_EQ(p->UltraPay(80, 7, r, 24, 84, 0, 7, 65, 1), 1u);
        EXPECT_EQ(r.money, 80u);
        EXPECT_EQ(r.bindMoney, 0u);
        EXPECT_EQ(r.premium, 7u);
        EXPECT_EQ(p->UltraPay(150, 7, r, 24, 84, 0, 7, 65, 2), 0u);
        EXPECT_EQ(l.GetBindMoney(0), 100u);
        EXPECT_EQ(r.bindMoney, 0u);
        EXPECT_EQ(p->UltraPay(110, 7, r, 24, 84, 0, 7, 65, 3), 1u);
        EXPECT_EQ(r.bindMoney, 100u);
        EXPECT_EQ(r.money, 10u);
        EXPECT_EQ(l.GetMoney(0), 10u);
        // The mirrors follow both purses.
        EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_MONEY), 10);
        EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_BIND_MONEY), 0);
        // Vouchers stop at 0.
        p->ChgSyncAttr(SPAA_VOUCHER, 20);
        p->ModVoucher(-50);
        EXPECT_EQ(p->GetAttr(SPAA_VOUCHER), 0u);
    });
}

TEST_F(Gains, AFailedPremiumPaymentGivesTheMoneyPartsBackWithTheKindsReasons) {
    SPlayer* p = Enter(163, "WedRt", 0);
    ASSERT_NE(p, nullptr);
    const std::string after = LastLogId();
    OnWorld([&] {
        SPlayerItemList& l = p->GetItemList();
        SWPlayerIBAgent& ib = p->GetIBAgent();
        l.SetRoomMoney(0, 1000);
        l.SetRoomBindMoney(0, 500);
        SUltraPayResult pay;
        ASSERT_EQ(p->UltraPay(700, 200, pay, 24, 84, 0, 7, 65, 3), 1u);
        EXPECT_EQ(pay.bindMoney, 500u);
        EXPECT_EQ(pay.money, 200u);
        ASSERT_EQ(ib.ReqWeddingOp(200, 1, pay), 1u);
        EXPECT_EQ(ib.GetPendingKind(), static_cast<u32>(SIBOP_WEDDING));
        // A second paid request while one is pending leaves no trace.
        SUltraPayResult other;
        other.money = 5;
        EXPECT_EQ(ib.ReqMarriageOp(50, 1, 1, other), 0u);
        EXPECT_EQ(ib.GetPendingKind(), static_cast<u32>(SIBOP_WEDDING));
        // IBPay answers 0: the wedding's reasons 15 and 74 give back exactly the money parts.
        CtxResult failed(0, PayCtx(163));
        ib.ProcessIBPay(&failed);
        EXPECT_EQ(ib.IsPending(), 0u);
        EXPECT_EQ(l.GetMoney(0), 1000u);
        EXPECT_EQ(l.GetBindMoney(0), 500u);
        EXPECT_EQ(LastItemMsg(p), 11);
        // A new request is accepted afterwards.
        ASSERT_EQ(p->UltraPay(300, 300, pay, 24, 84, 0, 7, 65, 1), 1u);
        EXPECT_EQ(ib.ReqRenewOp(300, 9, 1, pay), 1u);
    });
    // The account holds no premium currency: the real IBPay refuses with 2 and the renewal's reason 7 refunds.
    ASSERT_TRUE(PassUntil([&] {
        bool done = false;
        OnWorld([&] { done = !p->GetIBAgent().IsPending(); });
        return done;
    }));
    OnWorld([&] {
        EXPECT_EQ(p->GetItemList().GetMoney(0), 1000u);
        EXPECT_EQ(p->GetItemList().GetPaidOps(), 0u);
    });
    const std::string uuid = p->GetUUIDStr();
    bool rows = false;
    for (int i = 0; i < 200 && !rows; ++i) {
        rows = LogRows(uuid, 15, 200, after) == 1 && LogRows(uuid, 74, 500, after) == 1 &&
               LogRows(uuid, 7, 300, after) == 1;
        if (!rows) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(rows) << LogRows(uuid, 15, 200, after) << LogRows(uuid, 74, 500, after) << LogRows(uuid, 7, 300, after);
}

TEST_F(Gains, BalancesTransfersAndTheVipLevelComeFromTheAccount) {
    SPlayer* a = Enter(164, "RichRt", 0);
    SPlayer* b = Enter(165, "PoorRt", 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    OnWorld([&] {
        EXPECT_EQ(a->GMGainIB(600), 1u);
        // Refused before anything is queued: nothing to move, a wrapped amount, oneself, nobody.
        EXPECT_EQ(a->IBExchange("PoorRt", 0), 0u);
        EXPECT_EQ(a->IBExchange("PoorRt", -5), 0u);
        EXPECT_EQ(a->IBExchange("RichRt", 10), 0u);
        EXPECT_EQ(a->IBExchange("NobodyRt", 10), 0u);
    });
    ASSERT_TRUE(PassUntil([&] {
        bool done = false;
        OnWorld([&] { done = a->GetIB() == 600; });
        return done;
    }));
    OnWorld([&] {
        // A total of 600 reaches the second VIP row (500).
        EXPECT_EQ(a->GetIBTotal(), 600u);
        EXPECT_EQ(a->GetVipLv(), 2);
        // The first balance answer ran the first-charge check once.
        EXPECT_EQ(a->GetTask().GetTaskValBit(1, 20), 1u);
        EXPECT_EQ(a->IBExchange("PoorRt", 250), 1u);
    });
    ASSERT_TRUE(PassUntil([&] {
        bool done = false;
        OnWorld([&] { done = a->GetIB() == 350 && b->GetIB() == 250; });
        return done;
    }));
    OnWorld([&] {
        // A GM level above the table is ignored; a total of 0 changes only the attribute.
        a->GetTask().ChgTaskVal(59, 7);
        a->SetIBTotal(1000);
        EXPECT_EQ(a->GetVipLv(), 3);
        a->SetIBTotal(0);
        EXPECT_EQ(a->GetIBTotal(), 0u);
        EXPECT_EQ(a->GetVipLv(), 3);
        a->SetUserDefinedVipLv(1);
        EXPECT_EQ(a->GetTask().GetTaskVal(59), 1u);
        a->SetIBTotal(1000);
        EXPECT_EQ(a->GetVipLv(), 1);
        // A premium use costing more than the balance is refused without a call.
        EXPECT_EQ(a->ReqImeCostIB(351, 3), 0u);
        EXPECT_EQ(a->GetIBAgent().IsPending(), 0u);
        EXPECT_EQ(LastItemMsg(a), 11);
    });
}

TEST_F(Gains, ItemsStackAndAFullBagDropsGiftsOnTheGround) {
    SPlayer* p = Enter(166, "GiftRt", 0);
    ASSERT_NE(p, nullptr);
    // The gifts that do not fit fall on the map the player stands on.
    OnWorld([&] {
        const i32 m = SGetMapSet()->CreateMap(65542, 0, 40000, 40000, 0);
        ASSERT_NE(SGetMap(m), nullptr);
        ASSERT_EQ(SGetMap(m)->AddPlayer(p, SLogicVector(5000, 5000, 0)), 1u);
    });
    OnWorld([&] {
        SPlayerItemList& l = p->GetItemList();
        SObjSet* objs = SGetObjSet();
        ASSERT_NE(objs, nullptr);
        const i32 used = g_Items.alloc.GetUsedCount();
        // 25 pieces of a template that stacks 10: items of 10, 10 and 5.
        EXPECT_EQ(p->GMAddItem(1, 1, 0, 0, 25), 1u);
        EXPECT_EQ(g_Items.alloc.GetUsedCount(), used + 3);
        EXPECT_EQ(l.CountItemInBox(1, 1, 0, 0), 25);
        // A largest stack of 0 counts as 1.
        EXPECT_EQ(p->GMAddItem(1, 2, 0, 0, 2), 1u);
        EXPECT_EQ(g_Items.alloc.GetUsedCount(), used + 5);
        EXPECT_EQ(p->GMAddItem(9, 9, 0, 0, 1), 0u);
        EXPECT_EQ(p->GMAddItem(1, 1, 0, 0, -3), 0u);
        // Task items go to the task box; removing 7 of 5 + 5 takes the task box's item whole and 2 of the bag's.
        EXPECT_EQ(p->TaskAddItem(3, 1, 0, 0, 5), 1u);
        EXPECT_EQ(p->GMAddItem(3, 1, 0, 0, 5), 1u);
        EXPECT_EQ(l.CountItemInTaskBox(3, 1, 0, 0), 10);
        EXPECT_EQ(p->SysRmvItem(3, 1, 0, 0, 7, 50, 0), 1u);
        EXPECT_EQ(l.CountItemInTaskBox(3, 1, 0, 0), 3);
        EXPECT_EQ(p->SysRmvItem(3, 1, 0, 0, 4, 50, 0), 0u);
        EXPECT_EQ(p->TaskRmvItem(3, 1, 0, 0, -1), 1u);
        EXPECT_EQ(l.CountItemInAllBox(3, 1, 0, 0), 0);
        // A gain fills the open stack of 5 first: nothing new is kept.
        const i32 beforeMerge = g_Items.alloc.GetUsedCount();
        EXPECT_EQ(p->GMAddItem(1, 1, 0, 0, 5), 1u);
        EXPECT_EQ(g_Items.alloc.GetUsedCount(), beforeMerge);
        EXPECT_EQ(l.CountItemInBox(1, 1, 0, 0), 30);
        // The bag has one free place left.
        l.SetRoomSize(SIR_ITEMBOX, static_cast<i32>(l.GetRoomSize(SIR_ITEMBOX, 1) - l.GetRoomSize(SIR_ITEMBOX, 3) + 1));
        ASSERT_EQ(p->GetBagSpace(), 1);
        const i32 beforeSys = g_Items.alloc.GetUsedCount();
        // A system addition that does not fit destroys what it made after the first stack.
        EXPECT_EQ(p->GMAddItem(1, 1, 0, 0, 12), 0u);
        EXPECT_EQ(g_Items.alloc.GetUsedCount(), beforeSys + 1);
        ASSERT_EQ(p->GetBagSpace(), 0);
        // A gift that does not fit lies on the ground, owned by the player for an hour.
        EXPECT_EQ(objs->GetCount(), 0u);
        EXPECT_EQ(p->DoGiftItem(1, 1, 0, 0, 15, 0, 1, 1, -1, 15), 1u);
        EXPECT_EQ(objs->GetCount(), 2u);
        // Both lie on the avatar's spot, in its zone, in the order they were dropped.
        ASSERT_NE(p->GetMap(), nullptr);
        const SZone* zone = p->GetMap()->GetZone(p->GetNpc()->GetZoneIndex());
        ASSERT_NE(zone, nullptr);
        ASSERT_EQ(zone->GetObjs().size(), 2u);
        for (i32 i = 0; i < 2; ++i) {
            SObj* o = SGetObjByIndex(zone->GetObjs()[static_cast<size_t>(i)]);
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->GetOwnerPlayer(), 166u);
            EXPECT_EQ(o->GetProtectTime(), 3600);
            EXPECT_EQ(o->IsNoShare(), 1u);
            ASSERT_NE(SGetItemByIndex(o->GetItemSlot()), nullptr);
            EXPECT_EQ(SGetItemByIndex(o->GetItemSlot())->GetItemCount(), i == 0 ? 10 : 5);
        }
        // Picking one up needs room: the refused item lies on the ground again; with room it moves to the bag.
        p->Pickup(SGetObjByIndex(zone->GetObjs()[1])->GetID());
        EXPECT_EQ(objs->GetCount(), 2u);
        l.SetRoomSize(SIR_ITEMBOX, l.GetRoomSize(SIR_ITEMBOX, 1) + 1);
        const i32 inBag = l.CountItemInBox(1, 1, 0, 0);
        p->Pickup(SGetObjByIndex(zone->GetObjs()[0])->GetID());
        EXPECT_EQ(l.CountItemInBox(1, 1, 0, 0), inBag + 10);
    });
}

TEST_F(Gains, LevelGiftsAreGivenOnceAndNeedRoom) {
    SPlayer* p = Enter(167, "LvGiftRt", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerItemList& l = p->GetItemList();
        l.SetRoomSize(SIR_ITEMBOX, 1);
        p->ReqLvUpGift(10);
        EXPECT_EQ(LastItemMsg(p), 2);
        EXPECT_EQ(p->IsLvUPGiftGained(10), 0u);
        l.SetRoomSize(SIR_ITEMBOX, 10);
        p->ReqLvUpGift(10);
        EXPECT_EQ(p->IsLvUPGiftGained(10), 1u);
        EXPECT_EQ(l.CountItemInBox(1, 1, 0, 0), 3);
        EXPECT_EQ(l.CountItemInBox(1, 2, 0, 0), 2);
        const u32 msgs = ItemMsgCount(p);
        p->ReqLvUpGift(10);
        EXPECT_EQ(l.CountItemInBox(1, 1, 0, 0), 3);
        EXPECT_EQ(ItemMsgCount(p), msgs);
        // A level without a row gives nothing.
        p->ReqLvUpGift(11);
        EXPECT_EQ(p->IsLvUPGiftGained(11), 0u);
    });
}

TEST_F(Gains, AntiAddictionCutsGainsByTheAccumulatedOnlineTime) {
    SPlayer* p = Enter(168, "AddictRt", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SWPlayerAntienthral& a = p->GetAntienthral();
        // Outside the rules the state stays unset and gains are whole.
        a.Active();
        EXPECT_EQ(a.GetState(), static_cast<u32>(SATS_UNSET));
        EXPECT_EQ(a.FilterMoneyGain(7), 7);
        shared[0].ChgCenterShrIData(SPSC_AUTH, 0);
        struct {
            i32 t;
            u32 state;
            int seven, minusSeven;
        } cases[] = {{10799, SATS_NORMAL, 7, -7}, {10800, SATS_HALF, 3, -3}, {17999, SATS_HALF, 3, -3},
                     {18000, SATS_ZERO, 0, 0}};
        for (const auto& c : cases) {
            // T = 18000 - the allowance left + the seconds online.
            shared[0].ChgCenterShrIData(SPSC_ANTIENTHRAL_LEFT, 18000 - c.t + static_cast<i32>(p->GetOnlineTime()));
            a.Active();
            EXPECT_EQ(a.GetAccTime(), static_cast<u32>(c.t));
            EXPECT_EQ(a.GetState(), c.state) << c.t;
            EXPECT_EQ(a.FilterMoneyGain(7), c.seven) << c.t;
            EXPECT_EQ(a.FilterExpGain(-7), c.minusSeven) << c.t;
        }
        // The filters reach the gains: nothing from experience, drops, task items or a requested level-up.
        p->GetNpc()->SetLevel(6);
        const i64 exp = p->GetExpComp().GetExp();
        p->TaskAddExp(100);
        EXPECT_EQ(p->GetExpComp().GetExp(), exp);
        const u32 money = p->GetItemList().GetMoney(0);
        EXPECT_EQ(p->DropEarn(50), 1u);
        EXPECT_EQ(p->GetItemList().GetMoney(0), money);
        EXPECT_EQ(p->TaskAddItem(1, 1, 0, 0, 1), 0u);
        EXPECT_EQ(LastShownRow(p), 2101u);
        p->ReqLevelUp();
        EXPECT_EQ(LastShownRow(p), 2102u);
        // Half: a drop of 51 credits 25.
        shared[0].ChgCenterShrIData(SPSC_ANTIENTHRAL_LEFT, 18000 - 12000 + static_cast<i32>(p->GetOnlineTime()));
        a.Active();
        EXPECT_EQ(p->DropEarn(51), 1u);
        EXPECT_EQ(p->GetItemList().GetMoney(0), money + 25);
    });
}

TEST_F(Gains, ALogoutDuringAPendingPaymentWaitsForItsAnswer) {
    SPlayer* p = Enter(169, "PendRt", 0);
    ASSERT_NE(p, nullptr);
    const std::string acc = std::to_string(account);
    ASSERT_TRUE(Sql("INSERT INTO account_ib (account_id, balance) VALUES (" + acc +
                    ", 100) ON DUPLICATE KEY UPDATE balance = 100"));
    // The test holds the account's row, so the payment's answer waits until it lets go.
    MYSQL* hold = mysql_init(nullptr);
    ASSERT_TRUE(mysql_real_connect(hold, db.host.c_str(), db.user.c_str(), db.password.c_str(), db.dataDb.c_str(),
                                   db.port, db.socket.empty() ? nullptr : db.socket.c_str(), 0));
    ASSERT_EQ(mysql_query(hold, "START TRANSACTION"), 0);
    ASSERT_EQ(mysql_query(hold, ("SELECT balance FROM account_ib WHERE account_id = " + acc + " FOR UPDATE").c_str()), 0);
    mysql_free_result(mysql_store_result(hold));
    OnWorld([&] {
        ASSERT_EQ(p->GetIBAgent().ReqRrefreshOp(40), 1u);
        p->ReqLogout();
        EXPECT_EQ(p->CanExcLogout(), 0u);
    });
    // Two seconds of passes: the player stays, nothing is saved, the center hears of no logout.
    for (int i = 0; i < 40; ++i) {
        Pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    OnWorld([&] {
        EXPECT_EQ(Set().FindPlayer(169), p);
        EXPECT_EQ(p->IsFinalSaveQueued(), 0u);
        EXPECT_EQ(p->GetIBAgent().GetPendingKind(), static_cast<u32>(SIBOP_REFRESHTASK));
    });
    EXPECT_FALSE(Sent("Trans:ReqLogout(169,0)"));
    ASSERT_EQ(mysql_query(hold, "COMMIT"), 0);
    mysql_close(hold);
    ASSERT_TRUE(PassUntil([&] { return Sent("Trans:ReqLogout(169,0)"); }));
    EXPECT_EQ(Player(169), nullptr);
    // The payment went through before the player left.
    EXPECT_EQ(SqlValue("SELECT balance FROM account_ib WHERE account_id = " + acc), "60");
    EXPECT_FALSE(SentPrefix("GM:SendLog(4,Player 169 PendRt dropped a pending premium operation"));

    // A player destroyed while an operation is pending leaves its kind, order and pay record in the log.
    SPlayer* q = Enter(170, "DropRt", 1);
    ASSERT_NE(q, nullptr);
    OnWorld([&] {
        ASSERT_EQ(q->GetIBAgent().ReqRrefreshOp(40), 1u);
        Set().Destroy(q->GetPoolIndex());
    });
    Pass();
    EXPECT_TRUE(SentPrefix("GM:SendLog(4,Player 170 DropRt dropped a pending premium operation: kind 9 order "));
}

TEST_F(Gains, SpyRecordsKeepPasswordsOut) {
    SPlayer* p = Enter(171, "SpyRt", 0);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Sql("DELETE FROM spy_protocol WHERE role_name = 'SpyRt'"));
    ASSERT_TRUE(Sql(std::string("DELETE FROM spy_action WHERE role_uuid = '") + p->GetUUIDStr() + "'"));
    // A client call of the unlock function with the password among its values.
    std::string unlock(33, '\0');
    std::memcpy(&unlock[1], "ReqUnlock", 9);
    u8 vals[64];
    SScriptValPacker packer(vals, sizeof vals);
    ASSERT_TRUE(packer.PushVal("secret123"));
    unlock.append(reinterpret_cast<const char*>(vals), static_cast<size_t>(packer.GetPackedSize()));
    OnWorld([&] {
        p->SetSpyLv(1);
        EXPECT_EQ(p->GetSpyer().RecordPlayerAction(SPST_TALKNPC, "npc 5"), 1u);
        EXPECT_EQ(p->GetSpyer().IsNeedRecordProtocol(), 0u);
        p->SetSpyLv(2);
    });
    conns[0].Queue(unlock);
    conns[0].Queue(std::string("\x01\xAA\xBB\xCC\xDD", 5));
    Pass();
    OnWorld([&] {
        p->GetSpyer().RecordC2SProtocol(reinterpret_cast<const u8*>("\x07"), 1);
        p->SetSpyLv(0);
        EXPECT_EQ(p->GetSpyer().RecordPlayerAction(SPST_TALKNPC, "npc 6"), 0u);
        p->GetSpyer().RecordC2SProtocol(reinterpret_cast<const u8*>("\x07"), 1);
    });
    std::string rows;
    for (int i = 0; i < 200; ++i) {
        rows = SqlValue("SELECT GROUP_CONCAT(CONCAT(family, ':', sub_id, ':', length, ':', HEX(msg)) ORDER BY id) "
                        "FROM spy_protocol WHERE role_name = 'SpyRt'");
        if (std::count(rows.begin(), rows.end(), ',') >= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The password's message keeps its family, sub-id (the name's first byte), length and name, not its values.
    std::string hexName = "00526571556E6C6F636B" + std::string(2 * 23, '0');
    const std::string len = std::to_string(unlock.size());
    EXPECT_EQ(rows, "0:82:" + len + ":" + hexName + std::string(2 * (unlock.size() - 33), '0') +
                        ",1:170:5:01AABBCCDD,7:0:1:07")
        << rows;
    EXPECT_EQ(rows.find("736563726574"), std::string::npos);
    EXPECT_EQ(SqlValue(std::string("SELECT GROUP_CONCAT(CONCAT(kind, ':', text)) FROM spy_action WHERE role_uuid = '") +
                       p->GetUUIDStr() + "'"),
              "14:npc 5");
}

TEST_F(Gains, ShopAnswersReachTheShopAndAPaidSmeltingOutlivesItsSwitch) {
    SPlayer* p = Enter(172, "ShopRt", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SWPlayerIBAgent& ib = p->GetIBAgent();
        SWPlayerIBShopAgent& shop = p->GetIBShopAgent();
        // BuyIBItem's return codes as the shop's results.
        struct {
            i32 ret;
            int result;
        } cases[] = {{1, 0}, {2, 5}, {3, 6}, {5, 6}, {6, 17}, {4, 1}, {0, 1}};
        for (const auto& c : cases) {
            ASSERT_EQ(ib.ReqIBShopOp(10, 3, 2, T(1, 1), 1), 1u);
            std::string ctx = PayCtx(172);
            ctx[1] = 8;
            CtxResult r(c.ret, ctx);
            ib.ProcessIBShop(&r);
            EXPECT_EQ(shop.GetLastResult(), c.result) << c.ret;
            EXPECT_EQ(ib.IsPending(), 0u) << c.ret;
        }
        // A success whose context is cut short changes nothing yet.
        ASSERT_EQ(ib.ReqIBShopOp(10, 3, 2, T(1, 1), 1), 1u);
        const u32 results = shop.GetResults();
        CtxResult cut(1, PayCtx(172).substr(0, 20));
        ib.ProcessIBShop(&cut);
        EXPECT_EQ(ib.GetPendingKind(), static_cast<u32>(SIBOP_IBSHOP));
        EXPECT_EQ(shop.GetResults(), results);
        ib.ClearOp();
        // The smelt-gold switch turned off between the request and the answer: the paid smelting still
        // reaches the shop, and the agent takes no new requests while the switch is off.
        SChgCenterComShrData(6672, 1);
        ASSERT_EQ(ib.ReqSmeltGold(p, 30, 1), 1u);
        SChgCenterComShrData(6672, 0);
        CtxResult ok(1, PayCtx(172));
        ib.ProcessIBPay(&ok);
        EXPECT_EQ(shop.GetResults(), results + 1);
        EXPECT_EQ(shop.GetLastResult(), 0);
        EXPECT_EQ(p->GetTask().GetTaskVal(60), 1u);
        EXPECT_EQ(ib.IsPending(), 0u);
        EXPECT_EQ(ib.ReqSmeltGold(p, 30, 1), 0u);
        EXPECT_EQ(ib.ReqLeagueOp(nullptr, 30, 1), 0u);
        // VIP-point answers: 0 and 2 send their item messages; a short context is ignored. The context carries
        // the payment's order after the kind.
        std::string vip = PayCtx(172).substr(0, 7) + std::string(50, '\0');
        vip[1] = 11;
        CtxResult v0(0, vip), v2(2, vip), cutVip(2, vip.substr(0, 56));
        ib.ProcessVIPScoreCostResult(&v0);
        EXPECT_EQ(LastItemMsg(p), 8);
        ib.ProcessVIPScoreCostResult(&v2);
        EXPECT_EQ(LastItemMsg(p), 27);
        const u32 msgs = ItemMsgCount(p);
        ib.ProcessVIPScoreCostResult(&cutVip);
        EXPECT_EQ(ItemMsgCount(p), msgs);
        // A paid cool-down cut ends in the cool-down agent's callback.
        p->SetSyncAttr(SPAA_IB, 1000);
        p->GetCDAgent().ReqClearCDTime(1);
        ASSERT_EQ(ib.GetPendingKind(), static_cast<u32>(SIBOP_CLEARCD));
        CtxResult paid(1, PayCtx(172));
        ib.ProcessIBPay(&paid);
        EXPECT_EQ(p->GetTask().GetTaskVal(58), 1u);
        EXPECT_EQ(p->GetCDAgent().IsPending(), 0u);
    });
}

TEST_F(Gains, StatisticsWaitForTheSwitchAndWriteTheirSums) {
    SPlayer* p = Enter(173, "StatRt", 0);
    ASSERT_NE(p, nullptr);
    const std::string after = LastLogId();
    OnWorld([&] {
        SWPlayerStat& st = p->GetStat();
        p->GetNpc()->SetLevel(6);
        SChgCenterComShrData(9, 0);
        p->TaskAddExp(300);
        st.LvUp(2);
        st.FatigueDropChg(4);
        st.Save();
        EXPECT_EQ(st.GetExpGained(), 300u);
        EXPECT_EQ(st.GetLvUps(), 2);
        p->TaskAddExp(200);
        SChgCenterComShrData(9, 1);
        st.Save();
        EXPECT_EQ(st.GetExpGained(), 0u);
        EXPECT_EQ(st.GetLvUps(), 0);
        EXPECT_EQ(st.GetFatigueDrops(), 0);
        SChgCenterComShrData(9, 0);
    });
    const std::string uuid = p->GetUUIDStr();
    bool rows = false;
    for (int i = 0; i < 200 && !rows; ++i) {
        rows = LogRows(uuid, 115, 500, after) == 1 && LogRows(uuid, 116, 2, after) == 1 &&
               LogRows(uuid, 119, 4, after) == 1;
        if (!rows) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(rows);
}

TEST_F(Gains, AntiAddictionBannersFallOnTheMarksOfTheAccumulatedTime) {
    SSetUnixTimeStamp(1000000);
    SPlayer* p = Enter(174, "BannerRt", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SWPlayerAntienthral& a = p->GetAntienthral();
        shared[0].ChgCenterShrIData(SPSC_AUTH, 0);
        const i32 online = static_cast<i32>(p->GetOnlineTime());
        // T = 3700 at entry: the one-hour banner at once, stamped at the moment T passed 3600.
        shared[0].ChgCenterShrIData(SPSC_ANTIENTHRAL_LEFT, 18000 - 3700 + online);
        a.Active();
        EXPECT_EQ(LastShownRow(p), 1400u);
        EXPECT_EQ(a.GetLastReport(), 1000000u - 100u);
        // The next check 3600 s after that moment: T = 7200 shows nothing yet, T = 7201 the two-hour banner.
        SSetUnixTimeStamp(1000000 + 3500);
        a.Active();
        EXPECT_EQ(LastShownRow(p), 1400u);
        SSetUnixTimeStamp(1000000 + 3501);
        a.Active();
        EXPECT_EQ(LastShownRow(p), 1497u);
        // Crossing 3 hours changes the state, so the halved-gains banner is due at once.
        SSetUnixTimeStamp(1000000 + 3500 + 3600);
        a.Active();
        EXPECT_EQ(a.GetAccTime(), 10800u);
        EXPECT_EQ(a.GetState(), static_cast<u32>(SATS_HALF));
        EXPECT_EQ(LastShownRow(p), 1402u);
    });
    SSetUnixTimeStamp(1000000);
    SPlayer* q = Enter(175, "Banner2Rt", 1);
    ASSERT_NE(q, nullptr);
    OnWorld([&] {
        SWPlayerAntienthral& a = q->GetAntienthral();
        ForgetSysMsgs(q);  // what entering showed
        shared[1].ChgCenterShrIData(SPSC_AUTH, 0);
        // T = 1000: the first check only stamps the time; the next, 3600 s later at T = 4601, shows 1400.
        shared[1].ChgCenterShrIData(SPSC_ANTIENTHRAL_LEFT, 18000 - 1000 + static_cast<i32>(q->GetOnlineTime()));
        a.Active();
        EXPECT_EQ(LastShownRow(q), 0u);
        EXPECT_EQ(a.GetLastReport(), 1000000u);
        SSetUnixTimeStamp(1000000 + 3600);
        a.Active();
        EXPECT_EQ(LastShownRow(q), 0u);
        SSetUnixTimeStamp(1000000 + 3601);
        a.Active();
        EXPECT_EQ(a.GetAccTime(), 4601u);
        EXPECT_EQ(LastShownRow(q), 1400u);
    });
    SSetUnixTimeStamp(1000000);
}

}  // namespace
