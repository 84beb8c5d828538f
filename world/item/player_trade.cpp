// Face-to-face trade between two players (world/item/player_trade.h).
#include "world/item/player_trade.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_loger.h"
#include "world/item/item_msg.h"
#include "world/item/itemlist.h"
#include "world/npc/npc.h"
#include "world/pet/creature.h"
#include "world/pet/creature_list.h"
#include "world/pet/creature_mgr.h"
#include "world/pet/ride.h"
#include "world/pet/ride_list.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/society/society_modules.h"
#include "world/statistic/world_statistic.h"

namespace {

// kStrBusy and kStrRefuse index the player strings and go through PlayerMsg; kSocietyCrossSvr
// indexes the society strings and goes through SocietyMsg. The two tables are looked up by
// different calls, so the numbers cannot be swapped between the helpers.
constexpr i32 kStrBusy = 3;
constexpr i32 kStrRefuse = 4;
constexpr i32 kSocietyCrossSvr = 124;
constexpr i32 kPayReasonTax = 25;
constexpr i32 kEarnReasonTaxBack = 178;
constexpr int kStatTradeTax = 12;
constexpr unsigned kFuncTrade = 7;

void RunLog(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 5);
}

void PlayerMsg(SPlayer* p, i32 idx) {
    if (const SStringRes* res = SGetStringRes())
        SWorldSendSysMsg(p->GetIndex(), static_cast<int>(res->PlayerResStringID(idx)), nullptr);
}

void SocietyMsg(SPlayer* p, i32 idx) {
    const SStringRes* res = SGetStringRes();
    if (!res) return;
    SWorldSendSysMsg(p->GetIndex(), static_cast<int>(res->SocietyStringID(idx)), nullptr);
}

// Turns a pool slot into a usable player, or null. Slot -1 stands for "nobody" in m_owner and
// m_partner and is stopped before the pool lookup, so callers have a single null test for unbound,
// gone and invalid players.
SPlayer* ValidAt(i32 slot) {
    SPlayer* p = slot >= 0 ? SGetPlayerByIndex(slot) : nullptr;
    return p && p->IsValid() ? p : nullptr;
}

void Call(SPlayer* p, const char* name) { SPlayerClientCall(name).SendTo(p); }

// Squared distance over all three axes, height included. The differences are widened to 64 bits
// first: 50000 units apart on one axis already squares to 2500000000, which does not fit 31 bits.
i64 Dist2(const i32* a, const SLogicVector& b) {
    const i64 dx = static_cast<i64>(a[0]) - b.x, dy = static_cast<i64>(a[1]) - b.y, dz = static_cast<i64>(a[2]) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// With a creature manager the pet is destroyed through it; without one the pet is shut down and
// handed back to its store here. The caller must have taken the pet out of its list before.
void DestroyPet(SCreature* pet) {
    if (SCreatureMgr* m = SGetCreatureMgr()) {
        m->DestoryCreature(pet);
        return;
    }
    pet->Unit();
    SCreatureStore::Abandon(pet);
}

}  // namespace

// The vectors hold plain pointers, so clearing them destroys no pet or ride. They are filled and
// emptied again within one exchange.
SPlayerTrade::~SPlayerTrade() {
    m_myPets.clear();
    m_theirPets.clear();
    m_myRides.clear();
    m_theirRides.clear();
}

void SPlayerTrade::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_state = player_trade_idle;
    m_partner = -1;
    m_start[0] = m_start[1] = m_start[2] = -1;
}

SPlayer* SPlayerTrade::Owner() const { return ValidAt(m_owner); }
SPlayer* SPlayerTrade::Partner() const { return ValidAt(m_partner); }

// ---- the tax ----

i32 SPlayerTrade::CalcTradeTax(i32 amount) { return SCalcTradeTax(amount); }

// Reads the offer from the trade room's purse, so the result follows the last accepted MoveMoney.
// Without a valid owner the tax is 0.
i32 SPlayerTrade::CalcTradeTax() const {
    SPlayer* p = Owner();
    return p ? CalcTradeTax(static_cast<i32>(p->GetItemList().GetMoney(SIR_TRADE))) : 0;
}

// Integer division drops the fraction: a rate of 250 (2.5 percent) is reported as 2.
i32 SPlayerTrade::GetTradeTaxP() { return SGetCenterComShrData(kTaxRateSlot) / 100; }

// ---- helpers ----

u32 SPlayerTrade::InReach(SPlayer* a, SPlayer* b) {
    // Both avatars must exist. Only the first map index is tested for being negative, because the
    // equality test then covers the second.
    SNpc* x = a->GetNpc();
    SNpc* y = b->GetNpc();
    if (!x || !y || x->GetMapIndex() < 0 || x->GetMapIndex() != y->GetMapIndex()) return 0;
    return x->DistanceSquareTo(y) <= kMaxDist2 ? 1 : 0;
}

// Without an avatar the old start position stays. Respons has checked both avatars before it calls
// this.
void SPlayerTrade::MarkStart(SPlayer* p) {
    SNpc* n = p->GetNpc();
    if (!n) return;
    m_start[0] = n->GetPos().x, m_start[1] = n->GetPos().y, m_start[2] = n->GetPos().z;
}

void SPlayerTrade::Spy(SPlayer* me, SPlayer* other, u32 action, i32 stringIdx) const {
    SPlayerSpyType kind = static_cast<SPlayerSpyType>(action);
    if (!me->GetSpyer().IsNeedRecordAction(kind)) return;
    const SStringRes* res = SGetStringRes();
    const char* fmt = res ? res->PlayerResString(stringIdx) : "";
    // The string resource holds one %s for the partner's name; anything else is taken as plain text.
    char text[64];
    // The text is used as a pattern only when "%s" is its first and only percent sign. "Trade with
    // %s now" and the name Ann give "Trade with Ann now"; "100% %s" falls to the other branch and
    // gets the name appended. In both branches the resource text is an argument and not the format
    // itself, and the result is cut to 63 characters.
    const char* s = std::strstr(fmt, "%s");
    if (s && !std::strchr(s + 2, '%') && std::strchr(fmt, '%') == s)
        std::snprintf(text, sizeof text, "%.*s%s%s", static_cast<int>(s - fmt), fmt, other->GetName(), s + 2);
    else
        std::snprintf(text, sizeof text, "%s %s", fmt, other->GetName());
    me->GetSpyer().RecordPlayerAction(kind, text);
}

// m_partner alone does not mean an open trade: Request sets it while the state is still idle, so
// the state decides.
SPlayer* SPlayerTrade::GetTradeTarget() const { return m_state != player_trade_idle ? Partner() : nullptr; }

// The idle test matters because an unanswered request already names a partner. A partner who is
// still trading is left alone by Reopen, so no message is sent to either side then.
void SPlayerTrade::UnlockOpsite() {
    if (m_state == player_trade_idle) return;
    if (SPlayer* other = Partner()) other->GetTrade().Reopen();
}

// The state test makes repeated calls harmless: the first one goes back to trading and tells both
// clients, the next one finds nothing to undo.
void SPlayerTrade::Reopen() {
    SPlayer* me = Owner();
    SPlayer* other = Partner();
    if (!me || !other || (m_state != player_trade_locked && m_state != player_trade_confirmed)) return;
    m_state = player_trade_trading;
    Call(me, "TradeSelfUlk");
    Call(other, "TradeOpUlk");
}

// ---- request and answer ----

void SPlayerTrade::Request(u32 targetPlayerId) {
    SPlayer* me = Owner();
    if (!me) return;
    if (SIsCurSvrDataLimit()) {
        SocietyMsg(me, kSocietyCrossSvr);
        return;
    }
    // Checked after the cross-server refusal and before the target is looked up, so a player in an
    // open trade cannot overwrite m_partner with a new target.
    if (m_state != player_trade_idle) return;
    SPlayerSet* set = SGetPlayerSet();
    const i32 slot = set ? set->FindPlayerIdx(targetPlayerId) : -1;
    SPlayer* target = ValidAt(slot);
    if (!target) return;
    if (!me->IsActionEnabled(SPAT_TRADE) || SGetCenterComShrData(kSwitchSlot) == 0 || target == me) return;
    if (!InReach(me, target)) return;
    if (target->GetTrade().GetState() != player_trade_idle) {
        PlayerMsg(me, kStrBusy);
        return;
    }
    // The pending request is just this slot, with the state left idle. Respons compares it with
    // the answering player's slot, so a newer request replaces an older one: after asking B and
    // then C, an acceptance by B is ignored.
    m_partner = slot;
    SPlayerClientCall("ReqTrade").Val(me->GetPlayerId()).SendTo(target);
    me->GetFriends().ReqAddContacter(target->GetName());
    target->GetFriends().ReqAddContacter(me->GetName());
}

void SPlayerTrade::Respons(u32 requesterPlayerId, u32 accept, u32 reason) {
    SPlayer* me = Owner();
    if (!me || m_state != player_trade_idle) return;
    SPlayerSet* set = SGetPlayerSet();
    const i32 slot = set ? set->FindPlayerIdx(requesterPlayerId) : -1;
    SPlayer* asker = ValidAt(slot);
    // The asker's partner slot must name this player; this is the proof that a request was made,
    // since the id comes from the caller.
    if (!asker || asker == me || asker->GetTrade().GetPartnerSlot() != m_owner) return;
    if (!me->GetNpc() || !asker->GetNpc()) return;
    if (!accept) {
        PlayerMsg(asker, reason ? kStrRefuse : kStrBusy);
        return;
    }
    // Checked again because either player may have moved since the request was sent.
    if (!InReach(me, asker)) return;
    m_partner = slot;
    if (!me->IsActionEnabled(SPAT_TRADE)) return;
    SPlayerTrade& theirs = asker->GetTrade();
    // Both item lists are prepared before either state becomes trading, since the offer methods
    // work only in that state.
    me->GetItemList().PrepareTrade();
    asker->GetItemList().PrepareTrade();
    m_state = player_trade_trading;
    theirs.m_state = player_trade_trading;
    // Read once, so that both clients are told the same tax figures. The exchange reads its tax
    // anew through CalcTradeTax.
    const i32 fix = SGetCenterComShrData(kTaxFixSlot), rate = SGetCenterComShrData(kTaxRateSlot);
    SPlayerClientCall("StartTrade").Val(asker->GetPlayerId()).Val(fix).Val(rate).SendTo(me);
    // Each side keeps its own start position, and OnMove measures each player against that, not
    // against the partner.
    MarkStart(me);
    SPlayerClientCall("StartTrade").Val(me->GetPlayerId()).Val(fix).Val(rate).SendTo(asker);
    theirs.MarkStart(asker);
    Spy(me, asker, SPST_TRADE_ANSWER, 15);
}

// ---- the offer ----

void SPlayerTrade::MoveMoney(i32 amount) {
    SPlayer* me = Owner();
    SPlayer* other = Partner();
    if (!me || !other || m_state != player_trade_trading) return;
    // Only the offer itself is compared with the carried money here. Whether the tax can be paid
    // on top is tested in PreCheck.
    if (amount <= 0 || amount > me->GetItemList().GetItemboxMoney()) return;
    me->GetItemList().SetRoomMoney(SIR_TRADE, amount);
    SPlayerClientCall("TradeNotiMoney").Val(amount).SendTo(other);
    // A partner who had locked or confirmed did so for the old amount and must lock again.
    UnlockOpsite();
}

// Locking freezes the own offer, because MoveMoney, ChgSelfTradeCrt and ChgSelfTradeRide accept
// changes only while trading. The partner need not have locked yet.
void SPlayerTrade::Lock() {
    SPlayer* me = Owner();
    SPlayer* other = Partner();
    if (!me || !other || m_state != player_trade_trading) return;
    m_state = player_trade_locked;
    Call(me, "TradeSelfLk");
    Call(other, "TradeOpLk");
    Spy(me, other, SPST_TRADE_LOCK, 18);
}

void SPlayerTrade::Unlock() {
    SPlayer* other = Partner();
    if (!Owner() || !other || m_state != player_trade_locked) return;
    Reopen();
    SPlayerTrade& theirs = other->GetTrade();
    // A partner who is merely locked stays locked. With this side locked and the partner
    // confirmed, both end up trading and both must lock and confirm again.
    if (theirs.m_state == player_trade_confirmed) theirs.Reopen();
}

void SPlayerTrade::ChgSelfTradeCrt(u32 petId, u32 add) {
    SPlayer* me = Owner();
    if (!me || m_state != player_trade_trading) return;
    SCreatureList& list = me->GetCreatureList();
    // The count before and after shows whether the list accepted the change. A refused pet leaves
    // the count equal, and the partner's lock then stands.
    const i32 before = list.GetTradeCreatureCnt();
    list.ChgSelfTradeCrt(m_partner, petId, add);
    if (list.GetTradeCreatureCnt() != before) UnlockOpsite();
}

void SPlayerTrade::ChgSelfTradeRide(u32 rideId, u32 add) {
    SPlayer* me = Owner();
    if (!me || m_state != player_trade_trading) return;
    SRideList& list = me->GetRideList();
    // Same rule as for pets: only a changed number of offered rides undoes the partner's lock or
    // confirmation.
    const i32 before = list.GetTradeRideCnt();
    list.ChgTradeRide(m_partner, rideId, add);
    if (list.GetTradeRideCnt() != before) UnlockOpsite();
}

// ---- confirming and the exchange ----

void SPlayerTrade::Decide() {
    SPlayer* me = Owner();
    SPlayer* other = Partner();
    if (!me || !other || m_state != player_trade_locked) return;
    SPlayerTrade& theirs = other->GetTrade();
    if (theirs.m_state == player_trade_locked) {
        Call(me, "TradeSelfOK");
        Call(other, "TradeOpOK");
        m_state = player_trade_confirmed;
        return;
    }
    if (theirs.m_state != player_trade_confirmed) return;
    if (!PreCheck(me, other)) {
        // Reason 0 tells the clients that the check ended the trade; leaving the start position
        // sends 1.
        Cancel(0);
        return;
    }
    if (!Exchange(me, other)) return;
    Call(me, "TradeDone");
    Call(other, "TradeDone");
    // Both sides are reset together. A leftover partner slot would look like a pending request to
    // Respons.
    m_state = theirs.m_state = player_trade_idle;
    m_partner = theirs.m_partner = -1;
}

u32 SPlayerTrade::PreCheck(SPlayer* me, SPlayer* other) {
    // The link must hold in both directions, or the exchange would move the offer of a player who
    // is trading with someone else.
    if (other->GetTrade().m_partner != m_owner) return 0;
    SPlayerItemList& mine = me->GetItemList();
    SPlayerItemList& theirs = other->GetItemList();
    // Sums are done in 64 bits, since offer plus tax can pass the 31-bit range. Example: A carries
    // 1000, offers 300 with tax 10, and B offers 100. A needs 310 and has it, although only 200
    // will move; A would end with 1000 - 10 - 200 = 790, which is tested against kMaxCarried.
    const i64 a = mine.GetMoney(SIR_TRADE), b = theirs.GetMoney(SIR_TRADE);
    const i64 taxA = CalcTradeTax(static_cast<i32>(a)), taxB = CalcTradeTax(static_cast<i32>(b));
    const i64 haveA = mine.GetItemboxMoney(), haveB = theirs.GetItemboxMoney();
    // Each pays its offer and tax out of what it carries, and ends within the purse's limit after the
    // difference of the two offers reached it.
    if (haveA - (a + taxA) < 0 || haveB - (b + taxB) < 0) return 0;
    if (haveA - taxA + (b - a) > kMaxCarried || haveB - taxB + (a - b) > kMaxCarried) return 0;
    // Items, pets and rides are each checked in both directions, as either side may be the one
    // that cannot receive.
    if (!mine.ChkTradeReceive(theirs) || !theirs.ChkTradeReceive(mine)) return 0;
    if (!me->GetCreatureList().ChkPreTrade(other->GetIndex())) return 0;
    if (!other->GetCreatureList().ChkPreTrade(me->GetIndex())) return 0;
    if (!me->GetRideList().ChkPreTrade(other->GetIndex())) return 0;
    if (!other->GetRideList().ChkPreTrade(me->GetIndex())) return 0;
    return 1;
}

u32 SPlayerTrade::Exchange(SPlayer* me, SPlayer* other) {
    const i32 a = static_cast<i32>(me->GetItemList().GetMoney(SIR_TRADE));
    const i32 b = static_cast<i32>(other->GetItemList().GetMoney(SIR_TRADE));
    const i32 taxA = CalcTradeTax(a), taxB = CalcTradeTax(b);
    // Taxes are taken before anything else moves. If the second tax fails, the first is given
    // back, so a return of 0 leaves the offers in place and the states as they were.
    if (taxA > 0 && !me->Pay(taxA, kPayReasonTax)) return 0;
    if (taxB > 0 && !other->Pay(taxB, kPayReasonTax)) {
        if (taxA > 0) me->Earn(taxA, kEarnReasonTaxBack, 0);
        return 0;
    }
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) {
        // Added in 64 bits and capped, because two taxes near the 31-bit limit would overflow the
        // statistic's int.
        const i64 total = static_cast<i64>(taxA) + taxB;
        s->ConcurrencyComChg(kStatTradeTax, total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total));
    }
    // Only the difference of the offers moves; the payer is charged before the receiver is credited, so that
    // a refused credit can be given back.
    if (a != b) {
        // With offers of 300 from me and 100 from the other, me pays 200 and the other receives
        // 200. Equal offers skip this block.
        SPlayer* payer = a > b ? me : other;
        SPlayer* receiver = a > b ? other : me;
        const i32 diff = a > b ? a - b : b - a;
        char line[160];
        if (!payer->Pay(diff, -1, 0)) {
            std::snprintf(line, sizeof line, "%s Trade pay failed %d", payer->GetName(), diff);
            RunLog(line);
        } else if (!receiver->Earn(diff, -1, 0)) {
            std::snprintf(line, sizeof line, "%s Trade earn failed %d", receiver->GetName(), diff);
            RunLog(line);
            payer->Earn(diff, -1, 0);
        } else if (diff >= SGetPlayerComVar(PCV_PLAYER_MONEY_CHG_LOGLINE)) {
            SLogicLogHelper::LogTradeMoneyEvent(receiver->GetIndex(), payer->GetIndex(), diff);
        }
    }
    // The items go by player index, each list handing over its own trade room. Pets and rides
    // follow through the member vectors.
    me->GetItemList().DoTradeTo(other->GetIndex());
    other->GetItemList().DoTradeTo(me->GetIndex());
    MovePets(me, other);
    MoveRides(me, other);
    Spy(me, other, SPST_TRADE, 16);
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) s->UseFunc(kFuncTrade, me->GetLevel());
    return 1;
}

namespace {

// Takes every offered pet out of its list; the offer is empty afterwards.
void TakeOffered(SCreatureList& list, std::vector<SCreature*>& out) {
    // The ids are collected first, because removing a pet during the walk would change the list
    // being walked.
    std::vector<u32> ids;
    list.BeginTradeCrtIter();
    while (SCreature* pet = list.NexttradeCrtIter()) ids.push_back(pet->GetID());
    for (u32 id : ids)
        if (SCreature* pet = list.DoRemove(id, -1)) out.push_back(pet);
    // The removed pets are no longer in the list, so this just ends the offer.
    list.CancelTrade();
}

void TakeOffered(SRideList& list, std::vector<SRide*>& out) {
    std::vector<u32> ids;
    list.BeginTradeRideIter();
    while (SRide* ride = list.NextTradeRideIter()) ids.push_back(ride->GetID());
    for (u32 id : ids) {
        // The pointer is fetched before removal, since Rmv is used only for its success. A ride
        // that could not be removed is not passed on and stays with its owner.
        SRide* ride = list.FindRideByID(id);
        if (ride && list.Rmv(id)) out.push_back(ride);
    }
    // The offered rides are gone from the list, so this only empties the trade set.
    list.CancelTrade();
}

// Each pet here belongs to no list. It is unlocked and marked bound before Add, so it enters the
// new list in its final condition; if Add refuses it, it is logged and destroyed, as nothing else
// would hold it.
void GivePets(std::vector<SCreature*>& pets, SPlayer* giver, SPlayer* receiver) {
    for (SCreature* pet : pets) {
        pet->Unlock();
        pet->SetUnaryAttr(creature_unary_bind, 1);
        if (!receiver->GetCreatureList().Add(pet, 0, -1)) {
            char line[192];
            std::snprintf(line, sizeof line, "Creature lost when trade, PlyUUID =%s TmpId=%u Lv=%d Type=%d",
                          receiver->GetUUIDStr(), pet->GetTemplateID(), pet->GetUnaryAttr(creature_unary_lv),
                          pet->GetType());
            RunLog(line);
            DestroyPet(pet);
            continue;
        }
        if (pet->CanRecordLog()) SLogicLogHelper::LogTradeCreatureEvent(giver->GetIndex(), receiver->GetIndex(), pet);
    }
    // The pets now belong to the receiver or are destroyed, so the pointers must not be kept for
    // the next trade.
    pets.clear();
}

void GiveRides(std::vector<SRide*>& rides, SPlayer* giver, SPlayer* receiver) {
    for (SRide* ride : rides) {
        // The lock is a counter, so one is taken off instead of clearing it: 1 becomes 0, and 2
        // would stay locked at 1.
        ride->SetUnaryAttr(ride_unary_tradelock, ride->GetUnaryAttr(ride_unary_tradelock) - 1);
        ride->SetUnaryAttr(ride_unary_traded, 1);
        // The new owner is set before Add, and a refused ride is shut down and returned to its
        // store below.
        ride->SetBelong(receiver->GetIndex());
        if (!receiver->GetRideList().Add(ride)) {
            char line[192];
            std::snprintf(line, sizeof line, "Ride lost when trade, PlyUUID =%s TmpId=%d Color=%d Lv=%d FeedLv=%d",
                          receiver->GetUUIDStr(), ride->GetTemplateId(), ride->GetColor(), ride->GetLevel(),
                          ride->GetFeedLv());
            RunLog(line);
            ride->Unit();
            SRideStore::Abandon(ride);
            continue;
        }
        if (ride->CanRecordLog()) SLogicLogHelper::LogTradeRideEvent(giver->GetIndex(), receiver->GetIndex(), ride);
    }
    rides.clear();
}

}  // namespace

// Both offers are taken out before either is given, so the places freed by the outgoing pets can
// serve the incoming ones. "My" means the player whose Decide ran the exchange.
void SPlayerTrade::MovePets(SPlayer* me, SPlayer* other) {
    TakeOffered(me->GetCreatureList(), m_myPets);
    TakeOffered(other->GetCreatureList(), m_theirPets);
    GivePets(m_theirPets, other, me);
    GivePets(m_myPets, me, other);
}

// Same order as for pets: empty both sides first, then hand over crosswise.
void SPlayerTrade::MoveRides(SPlayer* me, SPlayer* other) {
    TakeOffered(me->GetRideList(), m_myRides);
    TakeOffered(other->GetRideList(), m_theirRides);
    GiveRides(m_theirRides, other, me);
    GiveRides(m_myRides, me, other);
}

// ---- ending ----

void SPlayerTrade::Cancel(u32 reason) {
    // An unanswered request is idle too, so it is not withdrawn here and no client is told.
    if (m_state == player_trade_idle) return;
    SPlayer* me = Owner();
    SPlayer* other = Partner();
    if (!me) return;
    if (!other) {
        // The partner is gone without closing its side: only this side's offer goes back.
        me->GetItemList().CancelTrade();
        me->GetCreatureList().CancelTrade();
        me->GetRideList().CancelTrade();
        m_state = player_trade_idle;
        m_partner = -1;
        SPlayerClientCall("CancelTrade").Val(1u).Val(reason).SendTo(me);
        return;
    }
    SPlayerTrade& theirs = other->GetTrade();
    me->GetItemList().CancelTrade();
    other->GetItemList().CancelTrade();
    me->GetCreatureList().CancelTrade();
    other->GetCreatureList().CancelTrade();
    me->GetRideList().CancelTrade();
    other->GetRideList().CancelTrade();
    Spy(me, other, SPST_TRADE_CANCEL, 17);
    // The state and partner are cleared on both sides before the messages go out, so neither
    // component still refers to the trade.
    m_state = player_trade_idle;
    m_partner = -1;
    theirs.m_state = player_trade_idle;
    theirs.m_partner = -1;
    // The first value tells the client which side ended the trade: 1 for the player whose object
    // was cancelled, 0 for the partner.
    SPlayerClientCall("CancelTrade").Val(1u).Val(reason).SendTo(me);
    SPlayerClientCall("CancelTrade").Val(0u).Val(reason).SendTo(other);
}

void SPlayerTrade::OnMove() {
    if (m_state == player_trade_idle) return;
    SPlayer* me = Owner();
    SNpc* n = me ? me->GetNpc() : nullptr;
    // A distance of exactly 800 still passes; 801 gives 641601, above 640000, and cancels. A valid
    // owner who has lost the avatar cancels too, as no position can be compared.
    if (!n || Dist2(m_start, n->GetPos()) > kMaxDist2) Cancel(1);
}
