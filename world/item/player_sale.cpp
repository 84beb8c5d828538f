/*
 * Runs a player's stall from both sides, as keeper or as viewer, with one state field deciding
 * which. CloseSale is the common way back to idle, so OpenSale and OpenView call it first. The two
 * sides are tied by player ids, m_viewers on the stall and m_viewed on the viewer, and the ids are
 * looked up again at each use. Changes to goods, texts and chat are broadcast to m_viewers, while
 * a newcomer gets the present content from AttachViewer. Purchases run on the buyer's component,
 * which works on the seller's stall and takes finished steps back when a later one fails.
 */
#include "world/item/player_sale.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/text_filter.h"
#include "logging/logic_log_helper.h"
#include "platform/raw_bytes.h"
#include "platform/utility.h"
#include "world/item/item_modules.h"
#include "world/item/item_msg.h"
#include "world/item/itemlist.h"
#include "world/item/itemtransfer.h"
#include "world/item/player_trade.h"
#include "world/npc/npc.h"
#include "world/pet/creature.h"
#include "world/pet/creature_list.h"
#include "world/pet/creature_mgr.h"
#include "world/pet/creature_transfer.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"

namespace {

constexpr i32 kPayReason = 129, kEarnReason = 130;
constexpr u32 kStallNameString = 1573, kSoldString = 1574, kSystemSenderString = 101;
constexpr i32 kItemMsgBagFull = 2;
// The seated stall keeper.
constexpr u32 kStallAction = 233;
// Durations, fees and totals are computed in 64 bits and compared with this limit before they are
// narrowed.
constexpr i64 kMax31 = 0x7FFFFFFF;

u32 (*g_clock)() = nullptr;
u32 Now() { return g_clock ? g_clock() : static_cast<u32>(SUnixTimeStamp()); }

// Id 0 means nobody: m_viewed is 0 while no stall is being viewed, and the lookup then gives null.
SPlayer* Online(u32 playerId) {
    SPlayerSet* set = SGetPlayerSet();
    return set && playerId != 0 ? set->FindPlayer(playerId) : nullptr;
}

void Copy(char* dst, size_t room, const char* src) {
    if (room == 0) return;
    SStrPadCopy(dst, src, room - 1);
    dst[room - 1] = 0;
}

// The seller's purse can take the proceeds of a sale.
u32 CanTakeProceeds(SPlayer* seller, i32 net) {
    // The sum is made in 64 bits so that a nearly full purse cannot wrap and pass the test.
    return static_cast<i64>(seller->GetItemList().GetItemboxMoney()) + (net > 0 ? net : 0) <= ORV_INVENTORY_MAX_MONEY;
}

void RunLog(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 5);
}

// The string row with its %-directives replaced in order by the given values, so that a row's text never
// acts as a format of its own.
std::string Fill(const char* row, std::initializer_list<std::string> values) {
    std::string out;
    auto v = values.begin();
    for (const char* c = row ? row : ""; *c; ++c) {
        // A lone % at the very end of the row is kept as plain text. Example: "%s sold %d%%" with
        // the values Ann and 5 becomes "Ann sold 5%".
        if (*c != '%' || !c[1]) {
            out += *c;
            continue;
        }
        // Flags, widths and length letters are skipped up to the first s, d, u or i, so %-5d and
        // %ld each take one value just as %d does. A row that ends inside a directive stops there,
        // and a directive without a value left prints nothing.
        ++c;
        if (*c == '%') {
            out += '%';
            continue;
        }
        while (*c && !std::strchr("sdui", *c)) ++c;
        if (!*c) break;
        if (v != values.end()) out += *v++;
    }
    return out;
}

}  // namespace

// A null clock brings back the system time.
void SPlayerSale::SetClock(u32 (*clock)()) { g_clock = clock; }

// The message rings take their room with their first message: most players never have a stall, and two
// empty rings would cost each player 35 KiB.
SPlayerSale::SPlayerSale() = default;

void SPlayerSale::Init(int ownerPoolIndex) {
    m_state = kIdle;
    m_owner = ownerPoolIndex;
    m_viewed = 0;
    m_name[0] = m_intro[0] = 0;
    m_duration = 0;
    m_enabled = 0;
    ClearRings();
}

// CloseSale has to run while m_owner is still set: it needs the player to unlock the goods, end
// the seated action and tell the client.
void SPlayerSale::Unit() {
    CloseSale();
    m_owner = -1;
    m_goods.clear();
    m_pets.clear();
}

SPlayer* SPlayerSale::Owner() const { return m_owner >= 0 ? SGetPlayerByIndex(m_owner) : nullptr; }

// Positions are reset together with the vectors, because AddChatMsg relies on the write position
// matching the size while a ring is still growing.
void SPlayerSale::ClearRings() {
    m_sys.clear();
    m_talk.clear();
    m_sysPos = m_talkPos = 0;
}

// ---- time and fee ----

i32 SPlayerSale::GetSaleMinTime() { return SGetPlayerComVar(PCV_PLAYER_SALE_MIN_TIME); }
i32 SPlayerSale::GetSaleTimeCost() { return SGetPlayerComVar(PCV_PLAYER_SALE_MIN_PRICE); }

// Rounds a time up to whole units, at least one. With a unit of 60, 61 becomes 120 and 0 becomes
// 60. A configured unit below 1 gives 0 and avoids the division by zero.
i64 SPlayerSale::FixTime(i64 t) {
    const i64 u = GetSaleMinTime();
    if (u < 1) return 0;
    i64 k = (t + u - 1) / u;
    if (k < 1) k = 1;
    return k * u;
}

// Uses the same rounding as FixTime, so a raw time and its rounded form cost the same. With a unit
// of 60 at price 10, both 150 and 180 make three units and cost 30.
i64 SPlayerSale::GetTotalCost(i64 t) {
    const i64 u = GetSaleMinTime();
    if (u < 1) return 0;
    i64 k = (t + u - 1) / u;
    if (k < 1) k = 1;
    return static_cast<i64>(GetSaleTimeCost()) * k;
}

u32 SPlayerSale::CanSale() const {
    SPlayer* p = Owner();
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    if (!m_enabled || !avatar || avatar->IsDead() || avatar->IsActionBusy()) return 0;
    if (avatar->GetFigure(6) > 1 || avatar->IsCatched()) return 0;
    // The player is not tested again, since an avatar was found only through a non-null player.
    return (p->GetAttr(SPAA_FLAGS) & 0x4) != 0 ? 1 : 0;
}

// ---- opening, extending and closing ----

void SPlayerSale::OpenSale(i32 t) {
    // Comes before the checks, so a refused opening still ends an earlier stall or view.
    CloseSale();
    SPlayer* p = Owner();
    if (!p || !p->GetNpc() || !CanSale()) return;
    const i64 duration = FixTime(t), fee = GetTotalCost(duration);
    if (duration > kMax31 || fee < 0 || fee > kMax31 || fee > static_cast<i64>(p->GetMoneyInBox())) return;
    m_duration = static_cast<u32>(duration);
    m_state = kSelling;
    m_start = Now();
    m_viewed = 0;
    Copy(m_name, sizeof m_name, SIdToString(kStallNameString));
    m_intro[0] = 0;
    p->GetNpc()->StartSpecial(kStallAction, 0, 1, 1, 0, 0, -1, 1, 0, 1);
    p->GetNpc()->SetAppendName(m_name);
    // Payment comes after the state and the seated action are set, so CloseSale can undo all of it
    // when the money is not taken. Closing with the state still idle would leave the avatar
    // seated.
    if (fee > 0 && !p->Pay(static_cast<i32>(fee), kPayReason)) {
        CloseSale();
        return;
    }
    SPlayerCompCall(*p, "OpenUserSale", t);
    // The keeper is a viewer of his own stall, which is how broadcasts of goods and chat reach his
    // client too.
    m_viewers.insert(p->GetID());
    const i32 buff = SGetPlayerComVar(PCV_PLAYER_COMMON_SALE_BUFFID);
    if (buff > 0) p->AddStatus(static_cast<u32>(buff));
}

void SPlayerSale::ExtendTime(i32 t) {
    SPlayer* p = Owner();
    if (!p || m_state != kSelling) return;
    const i64 added = FixTime(t), fee = GetTotalCost(added);
    // The running total is checked as well as the added time, so repeated extensions cannot push
    // the duration past 31 bits.
    if (added > kMax31 || static_cast<i64>(m_duration) + added > kMax31) return;
    // With a time unit below 1 both the added time and the fee are 0, and the request ends here.
    if (fee <= 0 || fee > kMax31 || fee > static_cast<i64>(p->GetMoneyInBox())) return;
    if (!p->Pay(static_cast<i32>(fee), kPayReason)) return;
    m_duration += static_cast<u32>(added);
    SPlayerCompCall(*p, "SaleExtTime", static_cast<i32>(added));
}

void SPlayerSale::Active() {
    // Widened so that start plus duration cannot wrap. The end itself still counts as open: a
    // start of 1000 with a duration of 60 closes at 1061. A view has no time limit of its own.
    if (m_state == kSelling && static_cast<i64>(Now()) > static_cast<i64>(m_start) + m_duration) CloseSale();
}

// Serves the keeper, the viewer and the idle state alike. The order matters: goods are unlocked
// before their lists are cleared, and state and m_viewed are read before they are reset at the
// end.
void SPlayerSale::CloseSale() {
    SPlayer* p = Owner();
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    if (m_state == kSelling && avatar) {
        avatar->EndSpecial();
        avatar->SetAppendName("");
    }
    if (p) {
        // An item or pet that has left the player's lists meanwhile is skipped; its entry still
        // goes with the clear below.
        for (const auto& [id, sale] : m_goods)
            if (SItem* it = p->GetItemList().SearchID(id)) it->Unlock();
        for (const auto& [id, sale] : m_pets)
            if (SCreature* pet = p->GetCreatureList().SearchID(id)) pet->Unlock();
    }
    m_goods.clear();
    m_pets.clear();
    m_name[0] = m_intro[0] = 0;
    if (m_state == kViewing)
        if (SPlayer* owner = Online(m_viewed)) owner->GetPlayerSale().DettachViewer(p ? p->GetID() : 0);
    // An idle component stays silent, so the CloseSale at the start of OpenSale and OpenView sends
    // nothing to a client that had no stall window.
    if (p && m_state != kIdle) SPlayerCompCall(*p, "CloseUserSale");
    // The set is moved out first because closing a viewer calls DettachViewer back on this stall.
    // That erase then meets the emptied m_viewers and not the set being walked, whose iterator it
    // would otherwise invalidate.
    const std::set<u32> viewers = std::move(m_viewers);
    m_viewers.clear();
    for (u32 v : viewers) {
        // The keeper is in his own set; closing him from here would enter this method again and
        // tell his client twice.
        if (p && v == p->GetID()) continue;
        if (SPlayer* viewer = Online(v)) viewer->GetPlayerSale().CloseSale();
    }
    m_start = m_duration = m_viewed = 0;
    m_state = kIdle;
    ClearRings();
}

// ---- the stall's texts ----

u32 SPlayerSale::Rename(const char* name) {
    SPlayer* p = Owner();
    if (m_state != kSelling || !name) return 0;
    char text[256];
    Copy(text, sizeof text, name);
    // The filter sees up to 255 bytes before the text is cut to the size of m_name.
    SFilterText(text, '*');
    Copy(m_name, sizeof m_name, text);
    if (!p || !p->GetNpc()) return 0;
    p->GetNpc()->SetAppendName(m_name);
    NotifyViewerNameChg();
    return 1;
}

u32 SPlayerSale::EditIntro(const char* text) {
    if (m_state != kSelling || !text) return 0;
    Copy(m_intro, sizeof m_intro, text);
    SFilterText(m_intro, '*');
    NotifyViewerIntroChg();
    return 1;
}

// ---- goods and pets ----

u32 SPlayerSale::AddGoods(u32 itemId, i32 price) {
    SPlayer* p = Owner();
    if (!p || price < 1 || !m_enabled || m_goods.count(itemId)) return 0;
    const i32 most = SGetPlayerComVar(PCV_PLAYER_SALE_MAXCNT_ITEM);
    if (static_cast<i32>(m_goods.size()) >= most) return 0;
    SItem* it = p->GetItemList().SearchID(itemId);
    // An item locked for some other use is refused, since RmvGoods or CloseSale would later
    // release a lock that the stall did not set.
    if (!it || !it->CurCanExchange() || it->IsLocked()) return 0;
    m_goods[itemId].price = price;
    it->Lock();
    // Sent after the entry and the lock are in place, so viewers learn of goods that can already
    // be bought.
    NotifyViewerAdd(itemId, price);
    return 1;
}

u32 SPlayerSale::RmvGoods(u32 itemId) {
    SPlayer* p = Owner();
    const auto e = m_goods.find(itemId);
    if (!p || e == m_goods.end()) return 0;
    SItem* it = p->GetItemList().SearchID(itemId);
    if (!it) return 0;
    // The lock goes before the entry is erased. Erasing also invalidates iterators to the entry,
    // so a caller that still needs the price must have copied it.
    it->Unlock();
    m_goods.erase(e);
    NotifyViewerRmv(itemId);
    return 1;
}

u32 SPlayerSale::AddCreature(u32 petId, i32 price) {
    SPlayer* p = Owner();
    if (!p || price < 1 || !m_enabled || m_pets.count(petId)) return 0;
    SCreature* pet = p->GetCreatureList().SearchID(petId);
    // A pet with a non-zero trade lock is refused, as is one that may not be traded at all.
    if (!pet || !pet->CanBeTrade() || pet->GetUnaryAttr(creature_unary_tradelock) != 0) return 0;
    m_pets[petId].price = price;
    pet->Lock();
    NotifyViewerAddCreature(petId, price);
    return 1;
}

u32 SPlayerSale::RmvCreature(u32 petId) {
    SPlayer* p = Owner();
    const auto e = m_pets.find(petId);
    if (!p || e == m_pets.end()) return 0;
    SCreature* pet = p->GetCreatureList().SearchID(petId);
    if (!pet) return 0;
    pet->Unlock();
    m_pets.erase(e);
    NotifyViewerRmvCreature(petId);
    return 1;
}

// ---- viewing ----

void SPlayerSale::OpenView(u32 ownerId) {
    CloseSale();
    SPlayer* p = Owner();
    if (!m_enabled || !p || !p->GetNpc()) return;
    m_state = kViewing;
    m_start = Now();
    m_duration = 0;
    m_viewed = ownerId;
    // The client is told to open the view before AttachViewer sends the name, the goods and the
    // history that belong in it.
    SPlayerCompCall(*p, "OpenUserSaleView", ownerId);
    if (SPlayer* owner = Online(ownerId))
        if (owner != p) owner->GetPlayerSale().AttachViewer(p->GetID());
}

void SPlayerSale::SendHistory(SPlayer& viewer, const std::vector<SChatMsg>& ring, i32 pos) const {
    const i32 n = static_cast<i32>(ring.size());
    // A ring that has not filled up is stored oldest first and can be sent as it lies.
    if (n < kRing) {
        for (const SChatMsg& m : ring) SPlayerCompCall(viewer, "SaleMsg", m.sender, m.text);
        return;
    }
    // A full ring from the record after the write position round to the one before it: the 63 newest.
    for (i32 i = 1; i < kRing; ++i) {
        const SChatMsg& m = ring[static_cast<size_t>((pos + i) % kRing)];
        SPlayerCompCall(viewer, "SaleMsg", m.sender, m.text);
    }
}

// Registers the viewer, then sends him the stall as it stands; later changes reach him by
// broadcast. The system history goes out whole before the talk, so the two are not interleaved by
// time.
void SPlayerSale::AttachViewer(u32 viewerId) {
    SPlayer* viewer = Online(viewerId);
    if (!viewer) return;
    m_viewers.insert(viewerId);
    SPlayerCompCall(*viewer, "SaleEditName", m_name);
    SPlayerCompCall(*viewer, "SaleEditIntro", m_intro);
    u8 buf[kGoodsAddedSize];
    for (const auto& [id, sale] : m_goods)
        if (u32 n = BuildGoodsAdded(id, sale.price, buf)) viewer->SendMsgToClient(buf, n, 0);
    for (const auto& [id, sale] : m_pets)
        if (u32 n = BuildPetAdded(id, sale.price, buf)) viewer->SendMsgToClient(buf, n, 0);
    SendHistory(*viewer, m_sys, m_sysPos);
    SendHistory(*viewer, m_talk, m_talkPos);
}

void SPlayerSale::DettachViewer(u32 viewerId) { m_viewers.erase(viewerId); }

// ---- messages ----

void SPlayerSale::AddChatMsg(const char* sender, const char* text) {
    SChatMsg m{};
    // Both texts are cut here, and the broadcast uses the cut copies, so a live line and the same
    // line from the history read alike.
    std::snprintf(m.sender, sizeof m.sender, "%.16s", sender ? sender : "");
    std::snprintf(m.text, sizeof m.text, "%.255s", text ? text : "");
    // The ring is picked by comparing the sender's name, so a system line has to be passed with
    // exactly this string. Two rings keep chatter from pushing out the sale notices.
    const bool sys = sender && std::strcmp(sender, SIdToString(kSystemSenderString)) == 0;
    std::vector<SChatMsg>& ring = sys ? m_sys : m_talk;
    i32& pos = sys ? m_sysPos : m_talkPos;
    if (static_cast<i32>(ring.size()) >= kRing) {
        ring[static_cast<size_t>(pos)] = m;
    } else {
        if (ring.empty()) ring.reserve(kRing);
        ring.push_back(m);
    }
    // Works for both phases: while the ring grows this is the next free slot, and after the last
    // slot it wraps to 0, which then holds the oldest record.
    pos = (pos + 1) % kRing;
    SPlayerClientCall call("SaleMsg");
    call.Val(m.sender).Val(m.text);
    // A line too long for the packet is not broadcast, but it stays in the ring.
    if (call.Fits()) BroadcastPack(call.Bytes(), call.Size());
}

void SPlayerSale::Chat(const char* text) {
    SPlayer* p = Owner();
    if (!p) return;
    // A keeper talks on his own stall, a viewer on the one he watches. While idle m_viewed is 0,
    // so the text goes nowhere.
    if (m_state == kSelling) return AddChatMsg(p->GetName(), text);
    if (SPlayer* owner = Online(m_viewed)) owner->GetPlayerSale().AddChatMsg(p->GetName(), text);
}

void SPlayerSale::BroadcastPack(const u8* msg, u32 len) const {
    for (u32 id : m_viewers)
        if (SPlayer* v = Online(id)) v->SendMsgToClient(msg, len, 0);
}

// Builds the tag 'o', a kind byte, the id at offset 2, the item record at 6 and the price behind
// it. The kinds used here are 0 and 1 for an item added and removed, 2 and 3 for a pet. The
// caller's buffer must hold kGoodsAddedSize bytes; 0 means nothing may be sent.
u32 SPlayerSale::BuildGoodsAdded(u32 itemId, i32 price, u8* out) const {
    SPlayer* p = Owner();
    const SItem* it = p ? p->GetItemList().SearchID(itemId) : nullptr;
    if (!it) return 0;
    SItemTransferDataV2 rec;
    it->GetItemtransfersData(rec);
    out[0] = 'o';
    out[1] = 0;
    SPutRaw<u32>(out + 2, itemId);
    if (!SItemTransHelper::SaveItemTransferData(rec, out + 6, sizeof(SItemTransferDataV2))) return 0;
    SPutRaw<i32>(out + 6 + sizeof(SItemTransferDataV2), price);
    return kGoodsAddedSize;
}

// Same layout as for an item, with kind 2 and the pet record, so the price stands at a different
// offset.
u32 SPlayerSale::BuildPetAdded(u32 petId, i32 price, u8* out) const {
    SPlayer* p = Owner();
    const SCreature* pet = p ? p->GetCreatureList().SearchID(petId) : nullptr;
    if (!pet) return 0;
    SCreatureTransferDataV1 rec;
    pet->GetCreatureTransfersData(rec);
    out[0] = 'o';
    out[1] = 2;
    SPutRaw<u32>(out + 2, petId);
    if (!SCreatureTransHelper::SaveCreatureTransferData(rec, out + 6, SCreatureTransferDataV1::kSize)) return 0;
    SPutRaw<i32>(out + 6 + SCreatureTransferDataV1::kSize, price);
    return kPetAddedSize;
}

void SPlayerSale::NotifyViewerAdd(u32 itemId, i32 price) const {
    u8 buf[kGoodsAddedSize];
    if (u32 n = BuildGoodsAdded(itemId, price, buf)) BroadcastPack(buf, n);
}

void SPlayerSale::NotifyViewerAddCreature(u32 petId, i32 price) const {
    u8 buf[kPetAddedSize];
    if (u32 n = BuildPetAdded(petId, price, buf)) BroadcastPack(buf, n);
}

// Carries only the id, so it can be sent after the entry is gone from the stall.
void SPlayerSale::NotifyViewerRmv(u32 itemId) const {
    u8 buf[kRemovedSize] = {'o', 1};
    SPutRaw<u32>(buf + 2, itemId);
    BroadcastPack(buf, kRemovedSize);
}

void SPlayerSale::NotifyViewerRmvCreature(u32 petId) const {
    u8 buf[kRemovedSize] = {'o', 3};
    SPutRaw<u32>(buf + 2, petId);
    BroadcastPack(buf, kRemovedSize);
}

void SPlayerSale::NotifyItemCountChg(u32 itemId, i32 count) const {
    SPlayerClientCall call("SaleItemChg");
    call.Val(itemId).Val(count);
    if (call.Fits()) BroadcastPack(call.Bytes(), call.Size());
}

void SPlayerSale::NotifyViewerNameChg() const {
    SPlayerClientCall call("SaleEditName");
    call.Val(static_cast<const char*>(m_name));
    if (call.Fits()) BroadcastPack(call.Bytes(), call.Size());
}

void SPlayerSale::NotifyViewerIntroChg() const {
    SPlayerClientCall call("SaleEditIntro");
    call.Val(static_cast<const char*>(m_intro));
    if (call.Fits()) BroadcastPack(call.Bytes(), call.Size());
}

// ---- buying ----

void SPlayerSale::ReqBuyItem(u32 itemId, i32 count) {
    SPlayer* buyer = Owner();
    SPlayer* seller = Online(m_viewed);
    // A keeper with an open stall cannot buy, and nobody buys from himself: the code below treats
    // the two bags as different lists.
    if (!buyer || m_state == kSelling || !seller || seller == buyer || count < 1) return;
    SPlayerSale& stall = seller->GetPlayerSale();
    const auto e = stall.m_goods.find(itemId);
    if (stall.m_state != kSelling || e == stall.m_goods.end()) return;
    SPlayerItemList& from = seller->GetItemList();
    SPlayerItemList& to = buyer->GetItemList();
    SItem* it = from.SearchID(itemId);
    if (!it || it->GetItemCount() < count) return;
    // Copied because RmvGoods erases the entry that e points to, while the undo still needs the
    // price.
    const i32 price = e->second.price;
    // A price of 2000000 for 2000 pieces makes 4000000000, which is over the 31-bit limit and
    // refused, where a 32-bit product would have wrapped.
    const i64 total = static_cast<i64>(price) * count;
    if (total <= 0 || total > kMax31 || total > static_cast<i64>(buyer->GetMoneyInBox())) return;
    // The tax is borne by the seller: with a total of 1000 and a tax of 50 the buyer pays 1000 and
    // the seller gets 950.
    const i32 net = static_cast<i32>(total) - SPlayerTrade::CalcTradeTax(static_cast<i32>(total));
    // Purse and bag room are tested before anything moves, which leaves the undo paths for the
    // rarer failures.
    if (!CanTakeProceeds(seller, net)) return;
    if (!to.ChkEnoughFreeCnt(it->GetTemplateId(), count)) {
        SWorldSendItemMsg(buyer->GetPoolIndex(), kItemMsgBagFull);
        return;
    }
    // Copied now for the sold notice at the end, when the item is no longer the seller's.
    const std::string name = it->GetName();
    const SItemTemplateId tmpl = it->GetTemplateId();
    if (count == it->GetItemCount()) {
        // The whole stack changes hands: the seller's item itself moves. Until the proceeds are in, every step
        // can be undone: the item back to the seller and on the stall at its price.
        if (!stall.RmvGoods(itemId)) return;
        // Between the two lists the item can be found only by its pool index, so it is noted
        // before the removal.
        const i32 idx = it->GetPoolIndex();
        if (!from.Remove(itemId, 5)) return;
        // The flag tells where the item is: 0 when it is in neither list and is fetched by pool
        // index, 1 when it must first come out of the buyer's list.
        const auto back = [&](u32 fromBuyer) {
            SItem* held = fromBuyer ? to.SearchID(itemId) : SGetItemByIndex(idx);
            if (!held || (fromBuyer && !to.Remove(itemId, 5))) return;
            if (!from.Add(held->GetPoolIndex(), 0, nullptr)) {
                // An item the seller's list does not take back is destroyed, as no list would hold
                // it any more.
                SItemMgr::DestoryItem(held->GetPoolIndex());
                return;
            }
            // Enters the item at the old price and locks it again, since RmvGoods had unlocked it.
            stall.AddGoods(itemId, price);
        };
        if (!to.Add(idx, item_gain_type_usersale, nullptr)) {
            back(0);
            return;
        }
        if (!buyer->Pay(static_cast<i32>(total), kPayReason)) {
            back(1);
            return;
        }
        if (net > 0 && !seller->Earn(net, kEarnReason, 0)) {
            // The refund is the full total, not the net, because the tax was part of what the
            // buyer paid.
            buyer->Earn(static_cast<i32>(total), kPayReason, 0);
            back(1);
            return;
        }
    } else {
        // Part of a stack: a copy of the seller's item with its own UUID, unlocked, goes to the buyer; the
        // seller's stack shrinks only once the proceeds are in.
        const i32 idx = SItemMgr::CreateItem(tmpl, count, 0);
        SItem* copy = SGetItemByIndex(idx);
        if (!copy) return;
        SItemTransferDataV2 rec;
        it->GetItemtransfersData(rec);
        copy->SetItemtransfersData(rec);
        copy->RegenUUID();
        // Count and lock are set after the record is applied, so they win over the values of the
        // seller's stack, which is locked while it stands on the stall.
        copy->SetAttr(SISA_COUNT, count);
        copy->SetAttr(SISA_LOCK, 0);
        SItemAddFeedback fb;
        if (!to.Add(idx, item_gain_type_usersale, &fb)) {
            SItemMgr::DestoryItem(idx);
            return;
        }
        // Only the goods of this purchase go back out of the buyer's bag.
        const auto back = [&] {
            // Takes out just the bought count from the item that Add reported. If that is a stack
            // of 8 of which 3 were bought, 5 stay.
            if (SItem* got = SGetItemByIndex(fb.index)) to.RemoveCount(got->GetID(), count, 0, 14);
        };
        if (!buyer->Pay(static_cast<i32>(total), kPayReason)) {
            back();
            return;
        }
        if (net > 0 && !seller->Earn(net, kEarnReason, 0)) {
            buyer->Earn(static_cast<i32>(total), kPayReason, 0);
            back();
            return;
        }
        from.RemoveCount(itemId, count, 0, 14);
        // The rest stays on the stall under the same entry, lock and price; viewers only need the
        // new count.
        if (SItem* left = from.SearchID(itemId)) stall.NotifyItemCountChg(itemId, left->GetItemCount());
    }
    stall.AddChatMsg(SIdToString(kSystemSenderString),
                     Fill(SIdToString(kSoldString), {buyer->GetName(), std::to_string(price), std::to_string(count), name})
                         .c_str());
}

void SPlayerSale::ReqBuyCreature(u32 petId) {
    SPlayer* buyer = Owner();
    SPlayer* seller = Online(m_viewed);
    if (!buyer || m_state == kSelling || !seller || seller == buyer) return;
    SPlayerSale& stall = seller->GetPlayerSale();
    const auto e = stall.m_pets.find(petId);
    if (stall.m_state != kSelling || e == stall.m_pets.end()) return;
    SCreature* pet = seller->GetCreatureList().SearchID(petId);
    const i32 price = e->second.price;
    if (!pet || price <= 0 || price > static_cast<i32>(buyer->GetMoneyInBox())) return;
    const i32 net = price - SPlayerTrade::CalcTradeTax(price);
    if (!CanTakeProceeds(seller, net)) return;
    if (!buyer->GetCreatureList().CanAddCreature(pet)) return;
    // From here e is invalid and the pet is off the stall, so each failure below has to put it
    // back with AddCreature.
    if (!stall.RmvCreature(petId)) return;
    // Nothing was paid yet, so only the stall entry is restored; undo would hand out money that
    // was never taken.
    if (!buyer->Pay(price, kPayReason)) {
        stall.AddCreature(petId, price);
        return;
    }
    // The pet moves before the seller is credited; until the proceeds are in every step is undone whole: the
    // pet back in the seller's list and on the stall, the price back to the buyer.
    const auto undo = [&] {
        buyer->Earn(price, kPayReason, 0);
        stall.AddCreature(petId, price);
    };
    const auto toSeller = [&](SCreature* back) {
        // Null when the removal from the buyer's list gave nothing back.
        if (!back) return;
        SCreatureList& list = seller->GetCreatureList();
        if (list.Add(back, 0, -1)) {
            // It stood on the stall unsummoned; a list without a current pet summons what it takes.
            if (list.GetCurCreature() == back) list.SetCurCrtNotGuardState();
            return;
        }
        char line[256];
        std::snprintf(line, sizeof line, "Creature lost when sale, PlyUUID =%s TmpId=%u Lv=%d Type=%d",
                      seller->GetUUIDStr(), back->GetTemplateID(), back->GetUnaryAttr(creature_unary_lv),
                      back->GetType());
        RunLog(line);
        if (SCreatureMgr* mgr = SGetCreatureMgr()) mgr->DestoryCreature(back);
    };
    const std::string name = pet->GetName();
    // What ran since the first look may have filled the buyer's list.
    if (!buyer->GetCreatureList().CanAddCreature(pet)) return undo();
    pet = seller->GetCreatureList().DoRemove(petId, -1);
    // The pet has not moved at this point, so undo alone is enough.
    if (!pet) return undo();
    if (!buyer->GetCreatureList().Add(pet, 0, -1)) {
        toSeller(pet);
        return undo();
    }
    if (net > 0 && !seller->Earn(net, kEarnReason, 0)) {
        toSeller(buyer->GetCreatureList().DoRemove(petId, -1));
        return undo();
    }
    // Logged only when both the pet and the money have changed hands, so undone sales leave no
    // entry.
    if (pet->CanRecordLog()) SLogicLogHelper::LogSaleCreatureEvent(seller->GetPoolIndex(), buyer->GetPoolIndex(), pet);
    // A pet is sold singly, so the count in the notice is a fixed 1.
    stall.AddChatMsg(SIdToString(kSystemSenderString),
                     Fill(SIdToString(kSoldString), {buyer->GetName(), std::to_string(price), "1", name}).c_str());
}
