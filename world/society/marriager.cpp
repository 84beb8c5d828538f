/*
 * Carries a couple on this world from proposal to engagement, wedding, gifts and divorce. The
 * checks and payments are made here, while each change of the marriage itself is asked of the
 * center by name through STaskCallCenter. A wedding first takes its price, then asks the center,
 * and the answer in OnWeddingRet decides whether the price is kept or given back. What was taken
 * is therefore held in m_weddingPaid until the center is asked and in m_weddingAsked until it
 * answers. SPlayerMarriageCooper runs the choice window that the two partners share before the
 * wedding, with one of them leading.
 */
#include "world/society/marriager.h"

#include <cstring>
#include <string>

#include "core/center_shrdata.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "platform/utility.h"
#include "records/cplayer_shrdata.h"
#include "records/owed_store.h"
#include "world/combat/npcstatuslist.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_msg.h"
#include "world/item/itemcfg.h"
#include "world/item/itemlist.h"
#include "world/item/itemmgr.h"
#include "world/item/itemtransfer.h"
#include "world/map/zone.h"
#include "world/npc/npc.h"
#include "world/npc/npc_ai.h"
#include "world/npc/npc_store.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/player/wplayer_ibagent.h"
#include "world/player/wplayer_svruistate.h"
#include "world/society/society_cfgs.h"
#include "world/society/society_modules.h"
#include "world/society/society_msg.h"
#include "world/society/world_mailagent_mgr.h"
#include "world/society/wplayer_friendagentmgr.h"
#include "world/society/wteam_registry.h"
#include "world/task/task_center_call.h"

namespace {

SPlayerMarriager::SClockFn g_clock = nullptr;
// SetClock replaces the time source for the proposal timeout and the divorce time; a null clock
// means system time.
u32 Now() { return g_clock ? g_clock() : static_cast<u32>(SUnixTimeStamp()); }

constexpr i32 kFriendMsgNotAround = 20, kSocietyMsgNoRoom = 123, kItemMsgPayFailed = 7, kPlayerMsgRefused = 4;
constexpr i32 kPayWedding = 82, kPayGift = 245, kLogGiftItem = 246;
constexpr i32 kLuxuryTaskVal = 1, kLuxuryBit = 24;
constexpr i32 kWeddingRange = 10;
constexpr u32 kDivorceMailText = 2971, kCancelMailText = 2972, kMarriageMailTitle = 20;
constexpr i32 kGiftTextMax = 511, kGiftMoneyMax = 100000000;

u32 SwitchOn() { return SGetCenterComShrData(SCSD_NEW_DATA_ON) != 0 ? 1 : 0; }
SPlayer* Valid(i32 index) {
    SPlayer* p = SGetPlayerByIndex(index);
    return p && p->IsValid() ? p : nullptr;
}
// Id 0 stands for nobody and is not looked up.
SPlayer* ById(u32 id) {
    SPlayerSet* set = SGetPlayerSet();
    return set && id ? set->FindPlayer(id) : nullptr;
}
SPlayer* ByName(const char* name) {
    SPlayerSet* set = SGetPlayerSet();
    return set && name && name[0] ? set->FindPlayerByName(name) : nullptr;
}
const char* Couple(SPlayer* p) { return p->GetFriends().GetCoupleName(); }
// Null both for a player without a couple and for one whose partner is not on this world, so
// callers cannot tell the two apart by it.
SPlayer* CoupleHere(SPlayer* p) { return Couple(p)[0] ? ByName(Couple(p)) : nullptr; }
// Without a config the result is -1, the same as for a missing key, so a price must be tested for
// being negative before it is charged.
i32 Cfg(i32 section, i32 key) {
    const SMarriageCfg* cfg = SGetMarriageCfg();
    return cfg ? cfg->Get(section, key) : -1;
}
// The other member of a team of exactly two, when it is on this world.
SPlayer* TeamPartner(SPlayer* p) {
    SWorldTeamRegestry* reg = p->GetTeam().GetRegestry();
    if (!reg || p->GetTeam().GetMembNum() != 2) return nullptr;
    for (SPlayer* m = reg->BeginIter(); m; m = reg->NextIter())
        if (m != p) return m;
    return nullptr;
}
// Also 0 when the player has no NPC; a caller that takes 0 as leave to go on has to check the NPC
// itself, as ReqDivorce does.
u32 HasStatus(SPlayer* p, u32 tpl) {
    SNpc* npc = p->GetNpc();
    return npc && npc->GetStatusList()->IsHaveStatusByTemplateID(tpl) ? 1 : 0;
}
// The content's text with its first "%s" replaced by name; the rest is copied as it stands.
std::string WithName(const char* text, const char* name) {
    std::string out = text ? text : "";
    const size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, name);
    return out;
}
const char* Str(u32 id) {
    SStringRes* res = SGetStringRes();
    const char* s = res ? res->Id2String(static_cast<int>(id)) : nullptr;
    return s ? s : "";
}
const char* MailTitle() {
    SStringRes* res = SGetStringRes();
    const char* s = res ? res->MailResString(kMarriageMailTitle) : nullptr;
    return s ? s : "";
}
// The items in bag room 1 that can still change hands.
SItem* Giftable(SPlayerItemList& list, u32 id) {
    // The item is looked up again by id on each call, so one that was moved out of the room or
    // became bound to its owner since it was picked is refused.
    SItemPos pos;
    i32 idx = -1;
    if (!list.GetItemPos(id, &pos, &idx) || pos.type != pos_room_itembox) return nullptr;
    SItem* it = SGetItemByIndex(idx);
    return it && it->CurCanExchange() ? it : nullptr;
}
void RunLog(const char* line) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 4);
}

}  // namespace

void SPlayerMarriager::SetClock(SClockFn clock) { g_clock = clock; }

SPlayer* SPlayerMarriager::Owner() const { return Valid(m_owner); }

void SPlayerMarriager::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_state = 0;
    m_askTime = m_recvTime = 0;
    m_proposerId = 0;
    m_proposer[0] = 0;
    m_giftNpc = 0;
    // Money passes from the paid record to the asked one in DoChoiceWedding; m_asked says that the
    // second is waiting for the center's answer.
    m_weddingPaid = SWeddingPay();
    m_weddingAsked = SWeddingPay();
    m_asked = 0;
}

void SPlayerMarriager::StoreWeddingOwed(const SPlayer* p, const SWeddingPay& w, u32 money) const {
    const u32 role = p->GetAccountWord();
    const i32 db = p->GetDBIndex();
    // Money and premium become separate rows because they are returned in different ways. The
    // money argument leaves out the first row when the purse has already been dealt with, and
    // premium without an order text gets no row, since a refund names its order.
    if (money && w.money > 0) SStoreOwed(role, p->GetName(), OWED_MONEY, w.money, kPayWedding, nullptr, nullptr, 0, db);
    if (w.premium > 0 && w.order.Text()[0])
        SStoreOwed(role, p->GetName(), OWED_IBREFUND, w.premium, kPayWedding, w.order.Text(), nullptr, 0, db);
}

void SPlayerMarriager::Unit() {
    // The answer may still marry the couple: the store pays these rows only to a role found unmarried.
    if (m_asked)
        if (const SPlayer* p = Owner()) StoreWeddingOwed(p, m_weddingAsked, 1);
    m_asked = 0;
    m_weddingAsked = SWeddingPay();
    // Cleared last: Owner() finds the player through this index, and the owed rows above need the
    // player's name and account.
    m_owner = -1;
}

// ---- queries ----

u32 SPlayerMarriager::HasCouple() const {
    SPlayer* p = Owner();
    return p && Couple(p)[0] ? 1 : 0;
}

i32 SPlayerMarriager::GetMarriageState() const {
    SPlayer* p = Owner();
    // -1 means that the state is unknown, either for want of the player or of its shared data.
    return p && p->GetShrData() ? p->GetShrData()->GetCenterShrIData(SPSC_APPELLATION) : -1;
}

u32 SPlayerMarriager::IsCoupleAround() const {
    SPlayer* p = Owner();
    SPlayer* partner = p ? CoupleHere(p) : nullptr;
    return partner && p->GetMap() && partner->GetMap() == p->GetMap() ? 1 : 0;
}

SPlayer* SPlayerMarriager::FindCoupleFromTeam() const {
    SPlayer* p = Owner();
    SWorldTeamRegestry* reg = p && Couple(p)[0] ? p->GetTeam().GetRegestry() : nullptr;
    if (!reg) return nullptr;
    // Works for a team of any size, unlike TeamPartner, and matches by name because the couple is
    // known by name only.
    for (SPlayer* m = reg->BeginIter(); m; m = reg->NextIter())
        if (m != p && std::strcmp(m->GetName(), Couple(p)) == 0) return m;
    return nullptr;
}

u32 SPlayerMarriager::CanReqMarriage(u32 targetId) const {
    SPlayer* p = Owner();
    SPlayer* t = p ? ById(targetId) : nullptr;
    // Sex is derived from the profession. The test for t == p only spares the work, as a player
    // would fail the sex test against itself anyway.
    if (!t || t == p || SProf2Sex(t->GetProf()) == SProf2Sex(p->GetProf())) return 0;
    return !Couple(p)[0] && !Couple(t)[0] ? 1 : 0;
}

u32 SPlayerMarriager::CanWedding() const {
    SPlayer* p = Owner();
    // The couple must be engaged but not yet married, and the two must be alone together in a
    // team: a third member makes TeamPartner return null.
    if (!p || !p->GetFriends().HasUnmarriagedCouple()) return 0;
    SPlayer* m = TeamPartner(p);
    return m && std::strcmp(m->GetName(), Couple(p)) == 0 ? 1 : 0;
}

i32 SPlayerMarriager::GetReqCostMoney(i32 type) const {
    // An unknown type costs the largest i32 instead of 0, so that it does not pass for a free
    // proposal.
    return type >= 0 && type < 4 ? Cfg(SMCS_REQ, 2 * type) : 2147483647;
}
i32 SPlayerMarriager::GetReqCostIB(i32 type) const {
    return type >= 0 && type < 4 ? Cfg(SMCS_REQ, 2 * type + 1) : 2147483647;
}

u32 SPlayerMarriager::ChkIsLuxuryWedding() const {
    SPlayer* p = Owner();
    // DoChoiceWedding stores the wedding type in this bit, 0 ordinary and 1 luxury, so the choice
    // can still be read after the wedding.
    return p ? p->GetTask().GetTaskValBit(kLuxuryTaskVal, kLuxuryBit) : 0;
}

u32 SPlayerMarriager::ChkExtraInstanceExp() const {
    SPlayer* p = Owner();
    // An engaged couple does not qualify yet; past that stage the bonus still depends on the
    // status being present.
    if (!p || !Couple(p)[0] || p->GetFriends().HasUnmarriagedCouple()) return 0;
    return HasStatus(p, kStatusInstanceBonus);
}

i32 SPlayerMarriager::GetInstanceExpBonus(i32 exp) const {
    if (exp <= 0 || !ChkExtraInstanceExp()) return 0;
    const i64 b = Cfg(SMCS_WEDDING, ChkIsLuxuryWedding() ? SMWK_INSTANCE_EXP_1 : SMWK_INSTANCE_EXP_0);
    // Computed in 64 bits, since exp * b can exceed an i32. With 15 percent, 1000 gives 150 and 6
    // gives 90 / 100 = 0. A missing key (-1) gives a result below 1, and one above the i32 range
    // is dropped too; both return 0.
    const i64 bonus = static_cast<i64>(exp) * b / 100;
    return bonus >= 1 && bonus <= 2147483647 ? static_cast<i32>(bonus) : 0;
}

// ---- engagement and wedding ----

void SPlayerMarriager::ReqEngage() {
    SPlayer* p = Owner();
    if (!SwitchOn() || !p) return;
    SPlayer* partner = TeamPartner(p);
    if (!partner || !CanReqMarriage(partner->GetID())) return;
    // Nothing changes on this world yet; the center is only asked to make its own check of the two
    // names.
    STaskCallCenter("CFrdMgr:EngagePreChk", p->GetName(), partner->GetName());
}

void SPlayerMarriager::ReqStartWedding(i32 type) {
    if (type < 0 || type >= 2) return;
    SPlayer* p = Owner();
    // One wedding at a time: the one the center is still answering holds what it took.
    if (!p || !SwitchOn() || !CanWedding() || m_asked) return;
    if (!p->GetSvrUIState().IsCurUI(SPSUI_WEDDINGCHOOSE)) return;
    // From here on the checks that cost nothing come before the payment, so that a refusal has
    // nothing to give back.
    if (!IsCoupleAround()) return SWorldSendFriendMsg(m_owner, kFriendMsgNotAround);
    SPlayer* partner = CoupleHere(p);
    if (!partner) return;
    if (p->GetItemList().GetRoomSize(0, 3) <= 1 || partner->GetItemList().GetRoomSize(0, 3) <= 1)
        return SWorldSendSocietyMsg(m_owner, kSocietyMsgNoRoom, 0);
    SNpc* mine = p->GetNpc();
    SNpc* theirs = partner->GetNpc();
    if (!mine || !theirs || mine->IsInRange(theirs, kWeddingRange)) return;
    p->GetSvrUIState().Close(SPSUI_NONE);
    // Type 0 reads keys 9 and 10, type 1 keys 11 and 12. A missing price comes back as -1 and ends
    // the request below instead of making the wedding free.
    const i32 money = Cfg(SMCS_WEDDING, SMWK_COST_MONEY_0 + 2 * type);
    const i32 ib = Cfg(SMCS_WEDDING, SMWK_COST_IB_0 + 2 * type);
    if (money < 0 || ib < 0) return;
    // Both kinds of premium currency count together; the sum is 64-bit because two large i32
    // balances could overflow.
    const i64 premium = static_cast<i64>(p->GetAttr(SPAA_IB)) + p->GetAttr(SPAA_BINDIB);
    if (static_cast<i64>(p->GetMoneyInBox()) < money || premium < ib) return;
    if (money > 0 && !p->Pay(money, kPayWedding, 0)) return;
    // Recorded only once the money has really been paid, so the record does not promise back
    // anything that was not taken.
    m_weddingPaid = SWeddingPay();
    m_weddingPaid.money = money;
    m_weddingPaid.premium = ib;
    SUltraPayResult pay;
    pay.money = static_cast<u32>(money);
    // Without a premium part there is no payment to wait for, and the wedding goes on at once.
    if (ib == 0) {
        SWPlayerIBAgent::CommonMoneyStat(pay, 32, 33, 34, 35);
        return DoChoiceWedding(type);
    }
    pay.premium = static_cast<u32>(ib);
    // On success the premium payment is under way and m_weddingPaid stays filled for
    // DoChoiceWedding, which continues the wedding once it is paid.
    if (p->GetIBAgent().ReqWeddingOp(ib, type, pay)) return;
    // The record is emptied because the rollback gets the amounts through pay; keeping both would
    // leave the same price on record twice.
    m_weddingPaid = SWeddingPay();
    p->GetIBAgent().CommonIBFailedRollback(pay, 15, 74, 94);
    SWorldSendItemMsg(m_owner, kItemMsgPayFailed);
}

void SPlayerMarriager::DoChoiceWedding(i32 type) {
    SPlayer* p = Owner();
    if (!p) return;
    // The center may still refuse the marriage (partner gone, record changed); its answer settles what the
    // wedding took. Called when the premium part was paid, so the agent's order is the wedding's own.
    m_weddingAsked = m_weddingPaid;
    m_weddingPaid = SWeddingPay();
    // The order text is copied now because a later refund has to name this order, and the agent
    // may hold another one by then.
    if (m_weddingAsked.premium > 0) m_weddingAsked.order = p->GetIBAgent().GetOrder();
    m_asked = 1;
    p->GetTask().ChgTaskValBit(kLuxuryTaskVal, kLuxuryBit, type);
    // If the question cannot be sent no answer will come, so the wedding is settled here as
    // refused and the price goes back.
    if (!Couple(p)[0] || !STaskCallCenter("CFrdMgr:ChgAppellation", Couple(p), p->GetName(), 5u))
        return SettleWedding(0);
    SPlayerMarriageCooper& cooper = p->GetMarriageCooperate();
    SNpc* npc = SNpcStore::FindById(cooper.GetMarriageNPCId());
    // Cleared as soon as it is read, so the chosen NPC serves one wedding only.
    cooper.ClearMarriageNPCId();
    SPlayer* partner = CoupleHere(p);
    // The center has been asked already, so returning here or below skips just the ceremony; the
    // price is still settled by the answer.
    if (!npc || !partner) return;
    partner->GetTask().ChgTaskValBit(kLuxuryTaskVal, kLuxuryBit, type);
    SNpc* mine = p->GetNpc();
    SNpc* theirs = partner->GetNpc();
    if (!mine || !theirs) return;
    Movie(p, partner, type);
    SNpcAI* ai = npc->GetAICtrl();
    // Both partners are handed to the NPC's AI before the event is raised, so that they are in
    // place when it is handled.
    ai->SetAINpcData(0, mine);
    ai->SetAINpcData(1, theirs);
    ai->RecvInterActEvent(npc, 0, type, 0, 0, 0);
}

void SPlayerMarriager::OnWeddingRet(u32 married) {
    // Only the center may report the outcome: a result of 0 pays the price back, so a call made on
    // behalf of a client is ignored.
    if (SIsInClientCall()) return;
    SettleWedding(married);
}

void SPlayerMarriager::SettleWedding(u32 married) {
    SPlayer* p = Owner();
    if (!p || !m_asked) return;
    // The record is copied and cleared before anything is paid back, so a second answer finds
    // m_asked at 0 and cannot refund twice.
    const SWeddingPay w = m_weddingAsked;
    m_asked = 0;
    m_weddingAsked = SWeddingPay();
    if (married) return;
    // A player whose last save is already on its way keeps nothing put in its purse now: it waits in the owed
    // store, as does whatever the purse or the account cannot take back now.
    if (p->IsFinalSaveQueued()) return StoreWeddingOwed(p, w, 1);
    // The two parts are returned independently. With 1000 money and 50 premium and a purse that
    // refuses the money, a row for 1000 alone is stored and the 50 still go through the refund
    // below.
    if (w.money > 0 && !p->Earn(w.money, kPayWedding, 0)) StoreWeddingOwed(p, SWeddingPay{w.money, 0, {}}, 1);
    if (w.premium > 0 && w.order.Text()[0]) {
        if (SDBIBRefund(p->GetAccountId(), w.order.Text(), static_cast<u32>(w.premium), nullptr, 0, p->GetDBIndex()))
            p->GetIBAgent().UpdateIB();
        else
            StoreWeddingOwed(p, w, 0);
    }
    SWorldSendFriendMsg(m_owner, kFriendMsgNotAround);
}

void SPlayerMarriager::Movie(SPlayer* p, SPlayer* partner, i32 type) const {
    SNpc* npc = p->GetNpc();
    const SZone* zone = npc ? npc->GetZone() : nullptr;
    if (!zone) return;
    // Two header bytes, then type, this player's id and the partner's id as u32 at offsets 2, 6
    // and 10: 2 + 3 * 4 = 14. They are copied with memcpy because offset 2 is not aligned for a
    // u32.
    u8 m[14] = {0x7F, 5};
    const u32 vals[3] = {static_cast<u32>(type), p->GetID(), partner->GetID()};
    std::memcpy(m + 2, vals, sizeof vals);
    zone->BroadCast(m, sizeof m, -1, 1, 0);
}

void SPlayerMarriager::PlayMovieTest(i32 type) {
    SPlayer* p = Owner();
    if (SPlayer* partner = p ? CoupleHere(p) : nullptr) Movie(p, partner, type);
}

// ---- gifts ----

u32 SPlayerMarriager::OpenWeddingGiftChoice() {
    SPlayer* p = Owner();
    if (!p || !SwitchOn()) return 0;
    SNpc* npc = p->GetDialoguer().GetCurDialogueNpc();
    if (!npc) return 0;
    p->GetSvrUIState().OpenWeddingGift();
    // The id is kept, not the pointer: the NPC may be gone when the gift is sent, and RspSendGift
    // then finds nothing and stops.
    m_giftNpc = npc->GetID();
    return 1;
}

void SPlayerMarriager::PushItem(u32 itemId) {
    SPlayer* p = Owner();
    // m_gifts holds two ids. A repeated id is ignored, because RspSendGift would otherwise write
    // two mail records for one item.
    if (!p || m_giftN >= 2) return;
    for (u32 i = 0; i < m_giftN; ++i)
        if (m_gifts[i] == itemId) return;
    if (Giftable(p->GetItemList(), itemId)) m_gifts[m_giftN++] = itemId;
}

void SPlayerMarriager::RspSendGift(const char* text, i32 money) {
    SPlayer* p = Owner();
    if (!p || !SwitchOn() || money < 0 || static_cast<i64>(p->GetMoneyInBox()) < money) return;
    SNpc* npc = SNpcStore::FindById(m_giftNpc);
    if (!npc) return;
    SNpcAI* ai = npc->GetAICtrl();
    const i32 n = ai->GetAIIntData(0);
    // The lowest bit of the NPC's counter picks one of its two stored names, so successive gifts
    // alternate between them: 4 gives name 0, 5 gives name 1. Counting in u32 avoids signed
    // overflow and keeps the alternation when the value wraps.
    const std::string to = ai->GetAIStrData(static_cast<i32>(static_cast<u32>(n) & 1u));
    if (to.empty()) return;
    ai->SetAIIntData(0, static_cast<i32>(static_cast<u32>(n) + 1u));
    if ((text && std::strlen(text) > static_cast<size_t>(kGiftTextMax)) || money > kGiftMoneyMax) return;
    SPlayerItemList& list = p->GetItemList();
    SItemTransferDataV2 recs[2];
    SItem* items[2] = {};
    // Every item is checked and copied into its record before any money is taken; a single unfit
    // item ends the whole gift with nothing to undo.
    for (u32 i = 0; i < m_giftN; ++i) {
        if (!(items[i] = Giftable(list, m_gifts[i]))) return;
        items[i]->GetItemtransfersData(recs[i]);
    }
    SWorldMailAgentMgr* mail = SGetWorldMailAgentMgr();
    if (!mail || (money > 0 && !p->Pay(money, kPayGift, 0))) return;
    // The mail goes first: while it cannot be queued the items stay and the money comes back.
    if (!mail->SysSendMailTransPlus(to.c_str(), MailTitle(), text ? text : "", 3, money, 0, static_cast<i32>(m_giftN),
                                    recs, nullptr)) {
        if (money > 0) p->Earn(money, kPayGift, 0);
        return;
    }
    const SItemCfg* cfg = SGetItemCfg();
    // Without the item config the threshold is 0.
    const i32 logMin = cfg ? cfg->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
    for (u32 i = 0; i < m_giftN; ++i) {
        SItem* it = items[i];
        // Logged while the item still exists, as the entry needs its pool index.
        if (it->GetLogLevel() >= logMin) SLogicLogHelper::LogPlayerRmvItem(m_owner, it->GetPoolIndex(), kLogGiftItem, 0, to.c_str());
        if (!list.Remove(m_gifts[i], kLogGiftItem)) {
            RunLog(("Wedding gift: an item mailed to " + to + " could not be taken from " + p->GetName()).c_str());
            // An item that the list would not release must not be destroyed, since the list still
            // refers to it.
            continue;
        }
        SItemMgr::DestoryItem(it->GetPoolIndex());
    }
}

// ---- divorce ----

void SPlayerMarriager::MailPartner(SPlayer* p, u32 stringId) const {
    SWorldMailAgentMgr* mail = SGetWorldMailAgentMgr();
    // The partner is addressed by name and not looked up on this world. The mail text gets the
    // name of the player who acts, not the partner's.
    if (mail) mail->SysSendMail(Couple(p), MailTitle(), WithName(Str(stringId), p->GetName()).c_str());
}

void SPlayerMarriager::ReqDivorce() {
    SPlayer* p = Owner();
    if (!SwitchOn() || !p || !Couple(p)[0] || !p->GetNpc() || HasStatus(p, kStatusDivorceAsked)) return;
    // The status blocks a second request while it lasts, so the partner is not mailed again and
    // the time sent below is not restarted.
    p->AddStatus(kStatusDivorceAsked);
    MailPartner(p, kDivorceMailText);
    STaskCallCenter("CFrdMgr:ChgDivorceTime", p->GetName(), Couple(p), Now());
}

void SPlayerMarriager::ReqCancelDivorce() {
    SPlayer* p = Owner();
    if (!SwitchOn() || !p || !Couple(p)[0]) return;
    const i32 state = GetMarriageState();
    // Only these two states admit a cancellation; -1, the unknown state, is refused with the rest.
    if (state != 2 && state != 5) return;
    MailPartner(p, kCancelMailText);
    // Time 0 takes the place of the moment that ReqDivorce sent.
    STaskCallCenter("CFrdMgr:ChgDivorceTime", p->GetName(), Couple(p), 0u);
}

void SPlayerMarriager::Divorce() {
    SPlayer* p = Owner();
    // Content and the center's delay only, never a client's script call.
    if (p && Couple(p)[0] && !SIsInClientCall()) STaskCallCenter("CFrdMgr:ChgAppellation", Couple(p), p->GetName(), 1u);
}

// ---- the paid proposal ----

void SPlayerMarriager::DoReqMarriage(u32 targetId, i32 type) {
    SPlayer* p = Owner();
    // m_state is 0 when idle, 1 after asking and 2 after being asked, so a player takes part in
    // one proposal at a time.
    if (!p || m_state != 0) return;
    m_state = 1;
    m_askTime = Now();
    SPlayer* t = ById(targetId);
    if (!t || t == p) return;
    SPlayerMarriager& other = t->GetMarriage();
    // A target who is already asking or being asked keeps that proposal; the new one does not
    // overwrite it.
    if (other.m_state != 0) return;
    other.m_state = 2;
    other.m_proposerId = p->GetID();
    // The buffer is zeroed and its last byte left out of the copy, so the name stays terminated
    // even at full length. It is kept beside the id because the center is called by name.
    std::memset(other.m_proposer, 0, sizeof other.m_proposer);
    SStrPadCopy(other.m_proposer, p->GetName(), sizeof other.m_proposer - 1);
    other.m_recvTime = Now();
    SPlayerCompCall(*p, "OnReqMar", p->GetID(), targetId, type);
    SPlayerCompCall(*t, "OnReqMar", p->GetID(), targetId, type);
}

void SPlayerMarriager::ReqAcceptMarrage(u32 accept) {
    SPlayer* p = Owner();
    // State 2 is required, so an answer that arrives after Active has ended the proposal does
    // nothing.
    if (!p || m_state != 2) return;
    if (accept) STaskCallCenter("CFrdMgr:ChgAppellation", static_cast<const char*>(m_proposer), p->GetName(), 4u);
    else if (ById(m_proposerId)) SWorldSendPlayerMsg(m_proposerId, kPlayerMsgRefused);
    m_state = 0;
}

void SPlayerMarriager::Active() {
    const u32 now = Now();
    // The unsigned difference stays right when the clock wraps: started at 4294967290 and now 4,
    // it gives 10. Each side runs on its own start time.
    if ((m_state == 1 && now - m_askTime >= kProposalSeconds) || (m_state == 2 && now - m_recvTime >= kProposalSeconds))
        m_state = 0;
}

// ---- the wedding choice ----

SPlayer* SPlayerMarriageCooper::Owner() const { return Valid(m_owner); }

void SPlayerMarriageCooper::ReqOpenWeddingChoose(SNpc* npc) {
    SPlayer* p = Owner();
    if (!p) return;
    if (!npc) npc = p->GetDialoguer().GetCurDialogueNpc();
    if (!npc) return;
    // Remembered before the checks below, because DoChoiceWedding takes the NPC for the ceremony
    // from here.
    m_npc = npc->GetID();
    SPlayer* partner = CoupleHere(p);
    if (!partner || p->GetSvrUIState().IsCurUI(SPSUI_WEDDINGCHOOSE)) return;
    // Whoever opens the choice first leads. If the partner leads already, this player only joins
    // as the follower, so the two do not both lead.
    if (partner->GetMarriageCooperate().m_lead) {
        m_lead = 0;
        p->GetSvrUIState().OpenWeddingChoose(0);
        return;
    }
    m_lead = 1;
    p->GetSvrUIState().OpenWeddingChoose(1);
    partner->GetSvrUIState().OpenWeddingChoose(0);
}

void SPlayerMarriageCooper::RspSwitchWeddingType(i32 type) {
    SPlayer* p = Owner();
    // Only the leader may switch the type; the partner's client is told so that both windows show
    // the same choice.
    if (!p || !m_lead || !p->GetSvrUIState().IsCurUI(SPSUI_WEDDINGCHOOSE)) return;
    if (SPlayer* partner = CoupleHere(p)) SPlayerCompCall(*partner, "WedSetSuc", type);
}

void SPlayerMarriageCooper::ReqCloseWeddingChoose(u32 fromPartner) {
    SPlayer* p = Owner();
    if (!p) return;
    // The call made for the partner ends here without calling back, which keeps the two sides from
    // closing each other endlessly.
    if (fromPartner) {
        SPlayerClientCall("CloseWed").Nil().SendTo(p);
        return;
    }
    SPlayer* partner = CoupleHere(p);
    if (!partner) return;
    // A leader closes both windows and gives up the lead, so either partner can open the choice
    // anew; a follower closes just its own.
    if (m_lead) {
        partner->GetMarriageCooperate().ReqCloseWeddingChoose(1);
        m_lead = 0;
    }
    SPlayerClientCall("CloseWed").Nil().SendTo(p);
}

u32 SPlayerMarriageCooper::HasDifferentSex() const {
    SPlayer* p = Owner();
    // 0 as well when there is no team of two or the other member is on another world.
    SPlayer* m = p ? TeamPartner(p) : nullptr;
    return m && SProf2Sex(m->GetProf()) != SProf2Sex(p->GetProf()) ? 1 : 0;
}

void SPlayerMarriageCooper::DoOpenWeddingChoose(u32 lead) {
    if (SPlayer* p = Owner()) SPlayerCompCall(*p, "OpWed", lead);
}
