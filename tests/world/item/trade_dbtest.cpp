// Two players on one map trade face to face in a running world against the real database and fake clients:
// requests and answers, the tax, the distance rule, the precheck, and a full exchange of money, items, a pet
// and a ride that moves everything once and only the taxes out of the game.
#include <unistd.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/center_shrdata.h"
#include "core/string_res.h"
#include "platform/logic_math.h"
#include "tests/world/item/trade_tables.h"
#include "tests/world/player/world_fixture.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/skilllevel.h"
#include "world/combat/skilltemplate.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/item/player_sale.h"
#include "world/item/player_trade.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_pool.h"
#include "world/npc/npc.h"
#include "world/pet/creature.h"
#include "world/pet/creature_list.h"
#include "world/pet/ride_list.h"
#include "world/player/player_cfgs.h"

namespace {

using namespace wptest;

using tradetest::kElixir;
using tradetest::kPotion;

// A purse that refuses: while installed, every payment (sign -1) or every credit (sign 1) of one player fails.
const SPlayer* g_refused = nullptr;
i32 g_refusedSign = 0;
// Stands for whatever runs during a payment: the buyer's pet list is full once that player has paid.
SPlayer* g_fillOnPay = nullptr;

u32 RefusingPurse(const SPlayer& who, i32 delta) {
    if (&who == g_fillOnPay && delta < 0) {
        SCreatureList& pets = g_fillOnPay->GetCreatureList();
        for (int guard = 0; guard < 64 && pets.GetCreatureCnt() < pets.GetCreatureMaxCnt(); ++guard)
            if (!pets.Add(1, 0, -1)) break;
    }
    return &who == g_refused && (delta < 0 ? -1 : 1) == g_refusedSign ? 0u : 1u;
}

struct PurseRefusal {
    PurseRefusal(const SPlayer* who, i32 sign, SPlayer* fill = nullptr) {
        g_refused = who, g_refusedSign = sign, g_fillOnPay = fill;
        SPlayer::SetPurseGate(RefusingPurse);
    }
    ~PurseRefusal() {
        SPlayer::SetPurseGate(nullptr);
        g_refused = nullptr, g_fillOnPay = nullptr;
    }
};

class TradeDb : public WorldPlayers {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
    void SetUp() override {
        crttest::OpenStores(64, 64);
        WorldPlayers::SetUp();
        SSetCfgSubMgrFactory(nullptr);
        OnWorld([&] { SGetMapSet()->CreateMap(7, 0, 40000, 40000, 0); });
        SChgCenterComShrData(SPlayerTrade::kSwitchSlot, 1);
        SChgCenterComShrData(SPlayerTrade::kTaxFixSlot, 10);
        SChgCenterComShrData(SPlayerTrade::kTaxRateSlot, 500);
    }
    void TearDown() override {
        for (i32 s : {SPlayerTrade::kSwitchSlot, SPlayerTrade::kTaxFixSlot, SPlayerTrade::kTaxRateSlot})
            SChgCenterComShrData(s, 0);
        WorldPlayers::TearDown();
        SSetCfgSubMgrFactory(nullptr);
        crttest::CloseStores();
    }
    void BeforeCfgLoad() override {
        RegTestMapTables(g_CfgMgr, {}, {{7, {SLogicVector(300, 400, 0)}}});
        SSetCfgSubMgrFactory(orvtest::MapPlayerAndItemSubMgr);
        tradetest::RegTables(g_CfgMgr);
    }
    // A role standing at (1000, 1000) of map 7 at level 5, with the riding skill.
    SPlayer* EnterAt(u32 id, const char* name, int slot) {
        // What an earlier run traded is gone: every run starts from empty lists.
        EXPECT_TRUE(ForgetRoleData(name));
        Enter(id, name, slot, 7, 1000, 1000);
        SPlayer* p = InGame(id);
        if (p)
            OnWorld([&] {
                p->GetNpc()->SetLevel(5);
                p->GetNpc()->GetSkillList()->AddSkill(12, 0);
            });
        return p;
    }
    // The client script calls a slot received since the last look, those beginning with prefix.
    std::vector<std::string> Calls(int slot, const std::string& prefix) {
        FlushClients();
        std::vector<std::string> out;
        const std::vector<std::string> all = ScriptCalls(conns[slot]);
        for (size_t i = seen[slot]; i < all.size(); ++i)
            if (all[i].compare(0, prefix.size(), prefix) == 0) out.push_back(all[i]);
        return out;
    }
    void Forget() {
        FlushClients();
        for (int s = 0; s < 3; ++s) seen[s] = ScriptCalls(conns[s]).size();
    }
    // Opens a trade of p (asking) and q (accepting).
    static void Open(SPlayer* p, SPlayer* q) {
        p->GetTrade().Request(q->GetPlayerId());
        q->GetTrade().Respons(p->GetPlayerId(), 1);
        ASSERT_EQ(p->GetTrade().GetState(), player_trade_trading);
        ASSERT_EQ(q->GetTrade().GetState(), player_trade_trading);
    }
    static void LockAndDecide(SPlayer* p, SPlayer* q) {
        p->GetTrade().Lock();
        q->GetTrade().Lock();
        p->GetTrade().Decide();
        q->GetTrade().Decide();
    }
    static SItem* AddItem(SPlayer* p, const SItemTemplateId& id, i32 count) {
        SItemAddFeedback fb;
        EXPECT_EQ(p->GetItemList().Add(id.genre, id.detailType, id.particular, id.level, count, 1, &fb), 1u);
        return SGetItemByIndex(fb.index);
    }
    // Moves a held item into trade cell x.
    static u32 Offer(SPlayer* p, SItem* it, i32 x) {
        SItemPos from;
        if (!p->GetItemList().GetItemPos(it->GetID(), &from, nullptr)) return 0;
        return p->GetItemList().Exchange(from.type, from.x, from.y, pos_room_trade, x, 0);
    }
    static i64 Money(SPlayer* p) { return p->GetItemList().GetItemboxMoney(); }
    // A pet out of guard and a second ride beside the active one, both free to go up for trade; the ride's id
    // (0 when something failed).
    static u32 PetAndSpareRide(SPlayer* p, SCreature*& pet) {
        pet = p->GetCreatureList().Add(1, 0, -1);
        p->GetCreatureList().SetCurCrtNotGuardState();
        SRideList& rides = p->GetRideList();
        if (!rides.Create(1, 1, 1, 213) || !rides.Create(1, 1, 1, 213)) return 0;
        u32 rideId = 0;
        for (SRide* r = rides.BeginIterRides(); r; r = rides.IterNextRides())
            if (r != rides.GetCurActivatedRide()) rideId = r->GetID();
        return rideId;
    }
    static int Msg(i32 idx) { return static_cast<int>(SGetStringRes()->PlayerResStringID(idx)); }

    size_t seen[3] = {};
};

TEST_F(TradeDb, RequestsAnswersAndTheTax) {
    SPlayer* p = EnterAt(61, "Seller", 0);
    SPlayer* q = EnterAt(62, "Buyer", 1);
    SPlayer* r = EnterAt(63, "Bystander", 2);
    ASSERT_TRUE(p && q && r);
    OnWorld([&] {
        // With the switch off, to oneself or to nobody: nothing at all.
        SChgCenterComShrData(SPlayerTrade::kSwitchSlot, 0);
        p->GetTrade().Request(q->GetPlayerId());
        SChgCenterComShrData(SPlayerTrade::kSwitchSlot, 1);
        // The friend service is on, as the center starts it: the contacts are asked for.
        SChgCenterComShrData(SCSD_FRIEND_ON, 1);
        p->GetTrade().Request(p->GetPlayerId());
        p->GetTrade().Request(999);
        EXPECT_EQ(p->GetTrade().GetPartnerSlot(), -1);
        // A real request: the target is asked, each adds the other as a contact.
        p->GetTrade().Request(q->GetPlayerId());
        EXPECT_EQ(p->GetTrade().GetPartnerSlot(), q->GetIndex());
        // Someone who was not asked cannot answer.
        r->GetTrade().Respons(p->GetPlayerId(), 1);
        EXPECT_EQ(r->GetTrade().GetState(), player_trade_idle);
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_idle);
        // Refusals: reason 0 reads as busy, any other as refused.
        q->GetTrade().Respons(p->GetPlayerId(), 0, 0);
        EXPECT_EQ(LastTextMsg(p), Msg(3));
        q->GetTrade().Respons(p->GetPlayerId(), 0, 1);
        EXPECT_EQ(LastTextMsg(p), Msg(4));
        EXPECT_NE(Msg(3), Msg(4));
        Open(p, q);
        // A third asking either of them hears that they are busy.
        r->GetTrade().Request(p->GetPlayerId());
        EXPECT_EQ(LastTextMsg(r), Msg(3));
    });
    // Each side asked the center to note the other as a recent contact.
    Pass();
    EXPECT_TRUE(Sent("CFrdMgr:ReqAddContacter(61,Buyer)"));
    EXPECT_TRUE(Sent("CFrdMgr:ReqAddContacter(62,Seller)"));
    EXPECT_EQ(Calls(1, "ReqTrade"), std::vector<std::string>({"ReqTrade(61)", "ReqTrade(61)"}));
    EXPECT_TRUE(Calls(2, "StartTrade").empty());
    EXPECT_EQ(Calls(0, "StartTrade"), std::vector<std::string>({"StartTrade(62,10,500)"}));
    EXPECT_EQ(Calls(1, "StartTrade"), std::vector<std::string>({"StartTrade(61,10,500)"}));
    Forget();
    OnWorld([&] {
        // Flat 10 and 5 %: 1000 costs 60; nothing is charged on nothing; a huge rate saturates.
        EXPECT_EQ(SPlayerTrade::CalcTradeTax(1000), 60);
        EXPECT_EQ(SPlayerTrade::CalcTradeTax(0), 0);
        EXPECT_EQ(SPlayerTrade::GetTradeTaxP(), 5);
        SChgCenterComShrData(SPlayerTrade::kTaxRateSlot, 2000000000);
        EXPECT_EQ(SPlayerTrade::CalcTradeTax(2000000000), 2147483647);
        SChgCenterComShrData(SPlayerTrade::kTaxRateSlot, 500);
        // Offers: nothing, a negative amount or more than carried are ignored; a second replaces the first.
        p->GetItemList().SetRoomMoney(SIR_ITEMBOX, 1059);
        for (i32 bad : {0, -5, 1060}) p->GetTrade().MoveMoney(bad);
        EXPECT_EQ(p->GetItemList().GetMoney(SIR_TRADE), 0u);
        p->GetTrade().MoveMoney(500);
        p->GetTrade().MoveMoney(1000);
        EXPECT_EQ(p->GetItemList().GetMoney(SIR_TRADE), 1000u);
        EXPECT_EQ(p->GetTrade().CalcTradeTax(), 60);
        // Deciding while the partner still trades does nothing; the first of two confirmations tells both.
        p->GetTrade().Lock();
        p->GetTrade().Decide();
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_locked);
        q->GetTrade().Lock();
        p->GetTrade().Decide();
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_confirmed);
        p->GetTrade().Unlock();  // a confirmed side stays confirmed
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_confirmed);
        // 1000 and its tax of 60 need 1060 carried: the precheck cancels with reason 0.
        q->GetTrade().Decide();
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_idle);
        EXPECT_EQ(q->GetTrade().GetState(), player_trade_idle);
        EXPECT_EQ(Money(p), 1059);
        // With 1060 the same offer goes through.
        p->GetItemList().SetRoomMoney(SIR_ITEMBOX, 1060);
        q->GetItemList().SetRoomMoney(SIR_ITEMBOX, 0);
        Open(p, q);
        p->GetTrade().MoveMoney(1000);
        LockAndDecide(p, q);
        EXPECT_EQ(Money(p), 0);
        EXPECT_EQ(Money(q), 1000);
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_idle);
    });
    EXPECT_EQ(Calls(1, "TradeNotiMoney"), std::vector<std::string>({"TradeNotiMoney(500)", "TradeNotiMoney(1000)",
                                                                    "TradeNotiMoney(1000)"}));
    EXPECT_EQ(Calls(0, "TradeSelfOK").size(), 2u);
    EXPECT_EQ(Calls(1, "TradeOpOK").size(), 2u);
    EXPECT_EQ(Calls(1, "CancelTrade"), std::vector<std::string>({"CancelTrade(1,0)"}));
    EXPECT_EQ(Calls(0, "CancelTrade"), std::vector<std::string>({"CancelTrade(0,0)"}));
    EXPECT_EQ(Calls(0, "TradeDone").size(), 1u);
    EXPECT_EQ(Calls(1, "TradeDone").size(), 1u);
    Leave(p, 61);
    Leave(q, 62);
    Leave(r, 63);
}

TEST_F(TradeDb, WalkingAwayFromTheStartCancels) {
    SPlayer* p = EnterAt(64, "Walker", 0);
    SPlayer* q = EnterAt(65, "Stayer", 1);
    ASSERT_TRUE(p && q);
    OnWorld([&] {
        Open(p, q);
        SNpc* n = p->GetNpc();
        const SLogicVector start = n->GetPos();
        n->SetPos(start.x + 800, start.y, start.z);
        p->OnMove();
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_trading);
        n->SetPos(start.x + 801, start.y, start.z);
        p->OnMove();
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_idle);
        EXPECT_EQ(q->GetTrade().GetState(), player_trade_idle);
        // Too far apart, a request is not even made.
        p->GetTrade().Request(q->GetPlayerId());
        EXPECT_EQ(p->GetTrade().GetPartnerSlot(), -1);
    });
    EXPECT_EQ(Calls(0, "CancelTrade"), std::vector<std::string>({"CancelTrade(1,1)"}));
    EXPECT_EQ(Calls(1, "CancelTrade"), std::vector<std::string>({"CancelTrade(0,1)"}));
    Leave(p, 64);
    Leave(q, 65);
}

TEST_F(TradeDb, AFullExchangeMovesEverythingOnceAndOnlyTheTaxesLeave) {
    SPlayer* p = EnterAt(66, "Giver", 0);
    SPlayer* q = EnterAt(67, "Taker", 1);
    ASSERT_TRUE(p && q);
    OnWorld([&] {
        p->GetItemList().SetRoomMoney(SIR_ITEMBOX, 5000);
        q->GetItemList().SetRoomMoney(SIR_ITEMBOX, 3000);
        SItem* potions = AddItem(p, kPotion, 3);
        SItem* elixir = AddItem(p, kElixir, 1);
        ASSERT_TRUE(potions && elixir);
        const u32 potionId = potions->GetID(), elixirId = elixir->GetID();
        SCreatureList& pets = p->GetCreatureList();
        SCreature* pet = pets.Add(1, 0, -1);
        ASSERT_NE(pet, nullptr);
        pets.SetCurCrtNotGuardState();
        const u32 petId = pet->GetID();
        SRideList& rides = p->GetRideList();
        ASSERT_EQ(rides.Create(1, 1, 1, 213), 1u);  // the active one stays
        ASSERT_EQ(rides.Create(1, 1, 1, 213), 1u);
        u32 rideId = 0;
        for (SRide* r = rides.BeginIterRides(); r; r = rides.IterNextRides())
            if (r != rides.GetCurActivatedRide()) rideId = r->GetID();
        ASSERT_NE(rideId, 0u);

        // The trade room is closed outside a trade.
        EXPECT_EQ(Offer(p, potions, 0), 0u);
        Open(p, q);
        ASSERT_EQ(Offer(p, potions, 0), 1u);
        ASSERT_EQ(Offer(p, elixir, 1), 1u);
        p->GetTrade().ChgSelfTradeCrt(petId, 1);
        p->GetTrade().ChgSelfTradeRide(rideId, 1);
        p->GetTrade().MoveMoney(2000);
        q->GetTrade().MoveMoney(500);
        // Changing the offer unlocks the partner.
        q->GetTrade().Lock();
        p->GetTrade().MoveMoney(2000);
        EXPECT_EQ(q->GetTrade().GetState(), player_trade_trading);
        const i64 before = Money(p) + Money(q);
        LockAndDecide(p, q);
        ASSERT_EQ(p->GetTrade().GetState(), player_trade_idle);
        // Taxes 10 + 100 and 10 + 25 leave the game; the difference of 1500 moves.
        EXPECT_EQ(Money(p), 5000 - 110 - 1500);
        EXPECT_EQ(Money(q), 3000 - 35 + 1500);
        EXPECT_EQ(before - (Money(p) + Money(q)), 145);
        // Every item, the pet and the ride on the other side, once.
        EXPECT_EQ(p->GetItemList().SearchID(potionId), nullptr);
        EXPECT_EQ(p->GetItemList().SearchID(elixirId), nullptr);
        ASSERT_NE(q->GetItemList().SearchID(potionId), nullptr);
        EXPECT_EQ(q->GetItemList().SearchID(potionId)->GetItemCount(), 3);
        EXPECT_NE(q->GetItemList().SearchID(elixirId), nullptr);
        EXPECT_EQ(q->GetItemList().GetRoomSize(SIR_TRADE, 2), 0);
        EXPECT_EQ(pets.SearchID(petId), nullptr);
        SCreature* got = q->GetCreatureList().SearchID(petId);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->GetUnaryAttr(creature_unary_bind), 1);
        EXPECT_EQ(got->GetUnaryAttr(creature_unary_tradelock), 0);
        EXPECT_EQ(rides.FindRideByID(rideId), nullptr);
        SRide* ride = q->GetRideList().FindRideByID(rideId);
        ASSERT_NE(ride, nullptr);
        EXPECT_EQ(ride->GetUnaryAttr(ride_unary_traded), 1);
        EXPECT_EQ(ride->GetUnaryAttr(ride_unary_tradelock), 0);
        EXPECT_EQ(ride->GetBelong(), q->GetIndex());
        // Neither may go on again.
        u32 tpl = 0, in = 0;
        EXPECT_EQ(q->GetCreatureList().AddTradeCreature(petId, tpl, in), 0u);
        EXPECT_EQ(q->GetRideList().AddTradeRide(rideId, tpl, in), 0u);

        // Equal offers move only the taxes.
        Open(p, q);
        p->GetTrade().MoveMoney(300);
        q->GetTrade().MoveMoney(300);
        const i64 p0 = Money(p), q0 = Money(q);
        LockAndDecide(p, q);
        EXPECT_EQ(Money(p), p0 - 25);
        EXPECT_EQ(Money(q), q0 - 25);
    });
    EXPECT_EQ(Calls(1, "ChgTCrt").size(), 1u);
    EXPECT_EQ(Calls(1, "ChgTRide").size(), 1u);
    EXPECT_EQ(Calls(0, "TradeDone").size(), 2u);
    Leave(p, 66);
    Leave(q, 67);
}

// The exchange's own undo branches, with purses that refuse: the partner's tax refused gives the first tax back
// and moves nothing (the trade stays confirmed until a cancel); a refused credit of the difference gives it back
// to the payer and the goods still change hands.
TEST_F(TradeDb, AnExchangeGivesBackWhatARefusingPurseWouldHaveLost) {
    SPlayer* p = EnterAt(72, "TaxRefused", 0);
    SPlayer* q = EnterAt(73, "TaxPaid", 1);
    ASSERT_TRUE(p && q);
    OnWorld([&] {
        p->GetItemList().SetRoomMoney(SIR_ITEMBOX, 5000);
        q->GetItemList().SetRoomMoney(SIR_ITEMBOX, 3000);
        SItem* potions = AddItem(p, kPotion, 3);
        ASSERT_NE(potions, nullptr);
        const u32 potionId = potions->GetID();
        Open(p, q);
        ASSERT_EQ(Offer(p, potions, 0), 1u);
        p->GetTrade().MoveMoney(2000);
        q->GetTrade().MoveMoney(500);
        {
            // q's confirmation runs the exchange: q's tax (35) first, then p's (110), which p's purse refuses.
            PurseRefusal refuse(p, -1);
            LockAndDecide(p, q);
        }
        EXPECT_EQ(Money(p), 5000);
        EXPECT_EQ(Money(q), 3000);
        EXPECT_NE(p->GetItemList().SearchID(potionId), nullptr);
        EXPECT_EQ(q->GetItemList().SearchID(potionId), nullptr);
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_confirmed);
        p->GetTrade().Cancel();
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_idle);

        Open(p, q);
        SItem* again = p->GetItemList().SearchID(potionId);
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(Offer(p, again, 0), 1u);
        p->GetTrade().MoveMoney(2000);
        q->GetTrade().MoveMoney(500);
        {
            // The taxes go; q's purse refuses the 1500 of the difference, which goes back to p.
            PurseRefusal refuse(q, 1);
            LockAndDecide(p, q);
        }
        EXPECT_EQ(Money(p), 5000 - 110);
        EXPECT_EQ(Money(q), 3000 - 35);
        EXPECT_EQ(p->GetItemList().SearchID(potionId), nullptr);
        EXPECT_NE(q->GetItemList().SearchID(potionId), nullptr);
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_idle);
    });
    Leave(p, 72);
    Leave(q, 73);
}

// A stall pet that can no longer move to the buyer (the buyer's list filled up while he paid), or whose price the
// seller's purse refuses, stays the seller's and on the stall, and the buyer gets his money back.
TEST_F(TradeDb, AStallPetThatCannotMoveStaysWithItsSellerAndThePriceGoesBack) {
    SPlayer* p = EnterAt(76, "PetKeep", 0);
    SPlayer* q = EnterAt(77, "PetShop", 1);
    ASSERT_TRUE(p && q);
    OnWorld([&] {
        p->GetItemList().SetRoomMoney(SIR_ITEMBOX, 5000);
        q->GetItemList().SetRoomMoney(SIR_ITEMBOX, 1000);
        SCreature* pet = p->GetCreatureList().Add(1, 0, -1);
        ASSERT_NE(pet, nullptr);
        p->GetCreatureList().SetCurCrtNotGuardState();
        const u32 petId = pet->GetID();
        for (SPlayer* s : {p, q}) s->ChgFlags(0x4, 1), s->GetPlayerSale().SetEnabled(1);
        SPlayerSale& stall = p->GetPlayerSale();
        stall.OpenSale(600);
        q->GetPlayerSale().OpenView(p->GetPlayerId());
        ASSERT_EQ(stall.AddCreature(petId, 300), 1u);
        const i32 pets = q->GetCreatureList().GetCreatureCnt();
        auto unchanged = [&] {
            EXPECT_EQ(Money(p), 5000);
            EXPECT_EQ(Money(q), 1000);
            SCreature* kept = p->GetCreatureList().SearchID(petId);
            ASSERT_NE(kept, nullptr);
            EXPECT_NE(kept->GetUnaryAttr(creature_unary_tradelock), 0);
            EXPECT_EQ(q->GetCreatureList().SearchID(petId), nullptr);
            EXPECT_EQ(stall.GetPets().count(petId), 1u);
        };
        {
            PurseRefusal refuse(p, 1);
            q->GetPlayerSale().ReqBuyCreature(petId);
        }
        unchanged();
        EXPECT_EQ(q->GetCreatureList().GetCreatureCnt(), pets);
        {
            PurseRefusal fill(nullptr, 0, q);
            q->GetPlayerSale().ReqBuyCreature(petId);
        }
        unchanged();
        EXPECT_EQ(q->GetCreatureList().GetCreatureCnt(), q->GetCreatureList().GetCreatureMaxCnt());
        stall.CloseSale();
    });
    Leave(p, 76);
    Leave(q, 77);
}

TEST_F(TradeDb, ThePrecheckRefusesWhatTheReceiverCouldNotTake) {
    SPlayer* p = EnterAt(68, "Rich", 0);
    SPlayer* q = EnterAt(69, "Richer", 1);
    ASSERT_TRUE(p && q);
    OnWorld([&] {
        // Money beyond the purse's limit.
        p->GetItemList().SetRoomMoney(SIR_ITEMBOX, 5000);
        q->GetItemList().SetRoomMoney(SIR_ITEMBOX, 1999999500);
        Open(p, q);
        p->GetTrade().MoveMoney(1000);
        LockAndDecide(p, q);
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_idle);
        EXPECT_EQ(Money(p), 5000);
        EXPECT_EQ(Money(q), 1999999500);
        // An item box without a free cell.
        q->GetItemList().SetRoomMoney(SIR_ITEMBOX, 0);
        SItem* potion = AddItem(p, kPotion, 1);
        ASSERT_EQ(q->GetItemList().SetRoomSize(SIR_ITEMBOX, 1), 1u);
        AddItem(q, kElixir, 1);
        ASSERT_EQ(q->GetItemList().GetRoomSize(SIR_ITEMBOX, 3), 0);
        Open(p, q);
        ASSERT_EQ(Offer(p, potion, 0), 1u);
        LockAndDecide(p, q);
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_idle);
        // The offer went back to its owner.
        SItemPos pos;
        ASSERT_EQ(p->GetItemList().GetItemPos(potion->GetID(), &pos, nullptr), 1u);
        EXPECT_EQ(pos.type, pos_room_itembox);
        EXPECT_EQ(q->GetItemList().SearchID(potion->GetID()), nullptr);
    });
    EXPECT_EQ(Calls(0, "CancelTrade"), std::vector<std::string>({"CancelTrade(0,0)", "CancelTrade(0,0)"}));
    EXPECT_TRUE(Calls(0, "TradeDone").empty());
    Leave(p, 68);
    Leave(q, 69);
}

// A pet or ride the receiver has no room for (3 pets, 4 rides with the riding skill) cancels the trade at
// the second confirmation with reason 0; the offer stays with its owner.
TEST_F(TradeDb, ThePrecheckRefusesAPetOrRideWithoutRoom) {
    SPlayer* p = EnterAt(72, "TradeBreeder", 0);
    SPlayer* q = EnterAt(73, "Stable", 1);
    ASSERT_TRUE(p && q);
    OnWorld([&] {
        SCreature* pet = nullptr;
        const u32 rideId = PetAndSpareRide(p, pet);
        ASSERT_TRUE(pet && rideId);
        SRideList& rides = p->GetRideList();
        for (int i = 0; i < 3; ++i) ASSERT_NE(q->GetCreatureList().Add(1, 0, -1), nullptr);
        for (int i = 0; i < 4; ++i) ASSERT_EQ(q->GetRideList().Create(1, 1, 1, 213), 1u);
        const struct {
            const char* what;
            std::function<void()> offer;
        } cases[] = {
            {"pet", [&] { p->GetTrade().ChgSelfTradeCrt(pet->GetID(), 1); }},
            {"ride", [&] { p->GetTrade().ChgSelfTradeRide(rideId, 1); }},
        };
        for (const auto& c : cases) {
            Open(p, q);
            c.offer();
            LockAndDecide(p, q);
            EXPECT_EQ(p->GetTrade().GetState(), player_trade_idle) << c.what;
            EXPECT_EQ(q->GetTrade().GetState(), player_trade_idle) << c.what;
        }
        EXPECT_NE(p->GetCreatureList().SearchID(pet->GetID()), nullptr);
        EXPECT_EQ(pet->GetUnaryAttr(creature_unary_tradelock), 0);
        ASSERT_NE(rides.FindRideByID(rideId), nullptr);
        EXPECT_EQ(rides.FindRideByID(rideId)->GetUnaryAttr(ride_unary_tradelock), 0);
        EXPECT_EQ(q->GetCreatureList().GetCreatureCnt(), 3);
        EXPECT_EQ(q->GetRideList().GetRideCnt(), 4);
    });
    EXPECT_EQ(Calls(0, "CancelTrade"), std::vector<std::string>({"CancelTrade(0,0)", "CancelTrade(0,0)"}));
    EXPECT_TRUE(Calls(0, "TradeDone").empty());
    Leave(p, 72);
    Leave(q, 73);
}

// A confirmation is of the offers as they stood: the partner unlocking or changing money, items, pets or
// rides sends the side that had confirmed or locked back to trading, and the exchange waits for two new
// confirmations of what is offered now.
TEST_F(TradeDb, AChangedOfferNeedsBothConfirmationsAgain) {
    SPlayer* p = EnterAt(70, "Changer", 0);
    SPlayer* q = EnterAt(71, "Confirmer", 1);
    ASSERT_TRUE(p && q);
    Forget();
    OnWorld([&] {
        p->GetItemList().SetRoomMoney(SIR_ITEMBOX, 5000);
        q->GetItemList().SetRoomMoney(SIR_ITEMBOX, 0);
        Open(p, q);
        p->GetTrade().MoveMoney(2000);
        p->GetTrade().Lock();
        q->GetTrade().Lock();
        q->GetTrade().Decide();
        ASSERT_EQ(q->GetTrade().GetState(), player_trade_confirmed);
        // The one who has not confirmed unlocks and lowers the offer.
        p->GetTrade().Unlock();
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_trading);
        EXPECT_EQ(q->GetTrade().GetState(), player_trade_trading);
        p->GetTrade().MoveMoney(500);
        p->GetTrade().Lock();
        p->GetTrade().Decide();
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_locked);
        EXPECT_EQ(Money(p), 5000);
        EXPECT_EQ(Money(q), 0);
        // Both confirm what stands now: 500 and its tax of 35.
        q->GetTrade().Lock();
        q->GetTrade().Decide();
        p->GetTrade().Decide();
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_idle);
        EXPECT_EQ(Money(p), 5000 - 500 - 35);
        EXPECT_EQ(Money(q), 500);
    });
    EXPECT_EQ(Calls(0, "TradeSelfUlk").size(), 1u);
    EXPECT_EQ(Calls(0, "TradeOpUlk").size(), 1u);
    EXPECT_EQ(Calls(1, "TradeSelfUlk").size(), 1u);
    EXPECT_EQ(Calls(1, "TradeOpUlk").size(), 1u);
    EXPECT_EQ(Calls(1, "TradeNotiMoney"), std::vector<std::string>({"TradeNotiMoney(2000)", "TradeNotiMoney(500)"}));
    EXPECT_EQ(Calls(0, "TradeDone").size(), 1u);
    Forget();
    OnWorld([&] {
        SCreature* pet = nullptr;
        const u32 rideId = PetAndSpareRide(p, pet);
        SItem* potion = AddItem(p, kPotion, 1);
        ASSERT_TRUE(pet && rideId && potion);
        Open(p, q);
        // Each change of the offer sends the locked (then confirmed) partner back; a refused one does not.
        const struct {
            const char* what;
            std::function<void()> change;
            i32 partnerAfter;
        } cases[] = {
            {"pet offered", [&] { p->GetTrade().ChgSelfTradeCrt(pet->GetID(), 1); }, player_trade_trading},
            {"unknown pet", [&] { p->GetTrade().ChgSelfTradeCrt(pet->GetID() + 1000, 1); }, player_trade_locked},
            {"pet withdrawn", [&] { p->GetTrade().ChgSelfTradeCrt(pet->GetID(), 0); }, player_trade_trading},
            {"ride offered", [&] { p->GetTrade().ChgSelfTradeRide(rideId, 1); }, player_trade_trading},
            {"ride withdrawn", [&] { p->GetTrade().ChgSelfTradeRide(rideId, 0); }, player_trade_trading},
            {"item offered", [&] { ASSERT_EQ(Offer(p, potion, 0), 1u); }, player_trade_trading},
            {"money moved", [&] { p->GetTrade().MoveMoney(100); }, player_trade_trading},
        };
        for (const auto& c : cases) {
            q->GetTrade().Lock();
            c.change();
            EXPECT_EQ(q->GetTrade().GetState(), c.partnerAfter) << c.what;
            q->GetTrade().Unlock();
        }
        // The same against a confirmation: it is dropped and the exchange does not run on it.
        p->GetTrade().Lock();
        q->GetTrade().Lock();
        p->GetTrade().Decide();
        q->GetTrade().Unlock();
        EXPECT_EQ(p->GetTrade().GetState(), player_trade_trading);
        q->GetTrade().Lock();
        q->GetTrade().Decide();
        EXPECT_EQ(q->GetTrade().GetState(), player_trade_locked);
        EXPECT_NE(p->GetItemList().SearchID(potion->GetID()), nullptr);
        p->GetTrade().Cancel();
    });
    Leave(p, 70);
    Leave(q, 71);
}

}  // namespace

// A stall sells a pet: the viewer sees it put up (185 bytes) and taken back (6 bytes), a pet on sale stays
// locked, a buyer short of money gets nothing, and a sale moves the pet once and pays the price less tax.
TEST_F(TradeDb, AStallSellsAPetOnceToItsViewer) {
    SPlayer* p = EnterAt(68, "PetSeller", 0);
    SPlayer* q = EnterAt(69, "PetBuyer", 1);
    ASSERT_TRUE(p && q);
    u32 petId = 0;
    OnWorld([&] {
        p->GetItemList().SetRoomMoney(SIR_ITEMBOX, 5000);
        q->GetItemList().SetRoomMoney(SIR_ITEMBOX, 250);
        SCreature* pet = p->GetCreatureList().Add(1, 0, -1);
        ASSERT_NE(pet, nullptr);
        p->GetCreatureList().SetCurCrtNotGuardState();
        petId = pet->GetID();
        for (SPlayer* s : {p, q}) s->ChgFlags(0x4, 1), s->GetPlayerSale().SetEnabled(1);
        SPlayerSale& stall = p->GetPlayerSale();
        stall.OpenSale(600);
        ASSERT_EQ(stall.GetState(), SPlayerSale::kSelling);
        q->GetPlayerSale().OpenView(p->GetPlayerId());
        EXPECT_EQ(stall.AddCreature(petId, 0), 0u);
        EXPECT_EQ(stall.AddCreature(petId + 1000, 300), 0u);
        ASSERT_EQ(stall.AddCreature(petId, 300), 1u);
        EXPECT_EQ(stall.AddCreature(petId, 300), 0u);
        EXPECT_NE(pet->GetUnaryAttr(creature_unary_tradelock), 0);
        ASSERT_EQ(stall.RmvCreature(petId), 1u);
        EXPECT_EQ(pet->GetUnaryAttr(creature_unary_tradelock), 0);
        ASSERT_EQ(stall.AddCreature(petId, 300), 1u);
        // 300 is more than the buyer carries.
        q->GetPlayerSale().ReqBuyCreature(petId);
        EXPECT_EQ(Money(q), 250);
        EXPECT_NE(p->GetCreatureList().SearchID(petId), nullptr);
        EXPECT_EQ(stall.GetPets().size(), 1u);
        // A seller 10 short of the purse's limit could not take the proceeds: nobody pays, the pet stays.
        q->GetItemList().SetRoomMoney(SIR_ITEMBOX, 1000);
        p->GetItemList().SetRoomMoney(SIR_ITEMBOX, SPlayerTrade::kMaxCarried - 10);
        q->GetPlayerSale().ReqBuyCreature(petId);
        EXPECT_EQ(Money(q), 1000);
        EXPECT_EQ(Money(p), SPlayerTrade::kMaxCarried - 10);
        EXPECT_NE(p->GetCreatureList().SearchID(petId), nullptr);
        EXPECT_EQ(q->GetCreatureList().SearchID(petId), nullptr);
        EXPECT_EQ(stall.GetPets().size(), 1u);
        p->GetItemList().SetRoomMoney(SIR_ITEMBOX, 5000);
        const i64 sellerBefore = Money(p);
        q->GetPlayerSale().ReqBuyCreature(petId);
        EXPECT_EQ(Money(q), 700);
        EXPECT_EQ(Money(p), sellerBefore + 300 - SPlayerTrade::CalcTradeTax(300));
        EXPECT_EQ(p->GetCreatureList().SearchID(petId), nullptr);
        SCreature* got = q->GetCreatureList().SearchID(petId);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->GetUnaryAttr(creature_unary_tradelock), 0);
        EXPECT_TRUE(stall.GetPets().empty());
        // Gone from the stall, it cannot be bought twice.
        q->GetPlayerSale().ReqBuyCreature(petId);
        EXPECT_EQ(Money(q), 700);
        stall.CloseSale();
    });
    FlushClients();
    std::vector<std::string> o;
    {
        std::lock_guard<std::mutex> g(conns[1].mu);
        for (const auto& m : conns[1].msgs)
            if (!m.empty() && m[0] == 'o') o.push_back(m);
    }
    ASSERT_EQ(o.size(), 4u);
    const size_t sizes[] = {185, 6, 185, 6};
    const int kinds[] = {2, 3, 2, 3};
    for (size_t i = 0; i < o.size(); ++i) {
        EXPECT_EQ(o[i].size(), sizes[i]) << i;
        EXPECT_EQ(o[i][1], kinds[i]) << i;
        u32 id = 0;
        std::memcpy(&id, &o[i][2], 4);
        EXPECT_EQ(id, petId) << i;
    }
    i32 price = 0;
    std::memcpy(&price, &o[0][181], 4);
    EXPECT_EQ(price, 300);
    Leave(p, 68);
    Leave(q, 69);
}
