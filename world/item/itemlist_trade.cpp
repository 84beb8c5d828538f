// The trade room of an item list: the partner's view of it, the hand-over of its items when a trade
// completes, their return when it is cancelled, and the receiving side's check before the exchange.
#include <cstdio>
#include <vector>

#include "core/server_core.h"
#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemcfg.h"
#include "world/item/itemlist.h"

namespace {

constexpr i32 kTradeCells = 5;

const SItemOwnerOps& Ops() { return SGetItemOwnerOpsInstalled(); }

i32 LogLvMin() {
    SItemCfg* c = SGetItemCfg();
    return c ? c->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
}

// Decides which box ChkTradeReceive counts the item against: task items of level 0 go to the task
// box, other levels to the item box.
bool IsTaskItem(const SItem* it) { return it->GetGenre() == item_task && it->GetLevel() == 0; }

void Log(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 5);
}

// The trade room is a single row, so x runs from 0 to 4 and y stays 0.
SItemPos TradeCell(i32 x) {
    SItemPos p;
    p.type = pos_room_trade, p.x = x, p.y = 0;
    return p;
}

bool SameTemplate(const SItemTemplateId& a, const SItemTemplateId& b) {
    return a.genre == b.genre && a.detailType == b.detailType && a.particular == b.particular && a.level == b.level;
}

}  // namespace

void SPlayerItemList::SyncTradeOppositeItem(const SItemPos& pos) const {
    const i32 partner = Ops().tradePartner ? Ops().tradePartner(m_owner) : -1;
    if (partner < 0 || pos.type != pos_room_trade) return;
    // The partner sees the cell under the opposite room's type. A filled cell sends the item, an
    // empty one the four-byte message below that names just the cell.
    if (const SItem* it = GetItemFromPlace(pos)) {
        it->SyncItem(partner, pos_room_trade_opsite, static_cast<u16>(pos.x), static_cast<u8>(pos.y), 0);
        return;
    }
    const u8 msg[4] = {'k', static_cast<u8>(pos_room_trade_opsite), static_cast<u8>(pos.x), static_cast<u8>(pos.y)};
    SSendMsgToPlayer(partner, msg, sizeof msg, 1);
}

void SPlayerItemList::DoTradeTo(i32 receiverSlot) {
    SPlayerItemList* to = Ops().itemList ? Ops().itemList(receiverSlot) : nullptr;
    for (i32 x = 0; x < kTradeCells; ++x) {
        const SItemPos cell = TradeCell(x);
        SItem* it = GetItemFromPlace(cell);
        if (!it) continue;
        // Everything the log needs is copied before the item leaves this list, because it may be
        // destroyed or belong to the receiver by then.
        const i32 idx = it->GetPoolIndex();
        const SLUUID uuid = it->GetUUID();
        const i32 count = it->GetItemCount();
        const i32 logLv = it->GetLogLevel();
        const SItemTemplateId tid = it->GetTemplateId();
        // An item that can't be removed stays with the giver and is neither handed over nor
        // logged.
        if (!TradeRmv(it->GetID())) continue;
        // Sent after the removal, so the cell is found empty and the partner's view of it is
        // cleared.
        SyncTradeOppositeItem(cell);
        if (!to || !to->Add(idx, item_gain_type_trade, nullptr)) {
            char line[96];
            std::snprintf(line, sizeof line, "Item lost when trade:%s", uuid.Text());
            Log(line);
            // At this point neither list holds the item, so it is destroyed rather than left in
            // the pool without an owner. Running ChkTradeReceive beforehand is meant to keep a
            // full receiver from ending here.
            SItemMgr::DestoryItem(idx);
            continue;
        }
        // Reached only after the receiver accepted the item, so the trade log lists completed
        // transfers.
        if (logLv >= LogLvMin() && Ops().logTradeItem) Ops().logTradeItem(m_owner, receiverSlot, tid, uuid, count);
    }
}

void SPlayerItemList::CancelTrade() {
    for (i32 x = 0; x < kTradeCells; ++x) {
        SItem* it = GetItemFromPlace(TradeCell(x));
        if (!it) continue;
        // The pool index is kept because Add and DestoryItem need it once the item is out of the
        // list.
        const i32 idx = it->GetPoolIndex();
        TradeRmv(it->GetID());
        // The owner tells whether the removal worked; the result of TradeRmv is not used.
        if (it->GetOwner() == m_owner) {
            // Still held: adding it again would index it twice.
            Log("Rmv item failed when cancel trade");
            continue;
        }
        if (!Add(idx, item_gain_type_normal, nullptr)) {
            Log("Add item failed when cancel trade");
            // As in DoTradeTo, an item that no list takes is destroyed, so the pool keeps no stray
            // entry.
            SItemMgr::DestoryItem(idx);
        }
    }
}

// Call it on the receiver before DoTradeTo, while the items still lie in the giver's trade room.
// It changes nothing and returns 0 at the first limit that would be broken.
u32 SPlayerItemList::ChkTradeReceive(const SPlayerItemList& giver) const {
    i32 toBox = 0, toTaskBox = 0, total = 0;
    std::vector<std::pair<SItemTemplateId, i64>> counts;
    for (i32 x = 0; x < kTradeCells; ++x) {
        const SItem* it = giver.GetItemFromPlace(TradeCell(x));
        if (!it) continue;
        ++total;
        // Each item is counted as a full cell, even if it could join a stack the receiver already
        // has.
        ++(IsTaskItem(it) ? toTaskBox : toBox);
        bool found = false;
        // Stacks of one template are added up, since each could pass a holding limit alone while
        // together they break it.
        for (auto& c : counts)
            if (SameTemplate(c.first, it->GetTemplateId())) c.second += it->GetItemCount(), found = true;
        if (!found) counts.emplace_back(it->GetTemplateId(), it->GetItemCount());
    }
    if (toBox > GetRoomSize(SIR_ITEMBOX, 3) || toTaskBox > GetRoomSize(SIR_TASKBOX, 3)) return 0;
    if (GetTotalCount() + total > kItemListMaxItems) return 0;
    for (i32 x = 0; x < kTradeCells; ++x) {
        const SItem* it = giver.GetItemFromPlace(TradeCell(x));
        // An empty cell gives 0 and is skipped like an item without a limit. With a limit of 10
        // and stacks of 3 and 4, a receiver holding 3 reaches 10 and passes, while one holding 4
        // would reach 11 and is refused.
        const i32 restrict = it ? it->GetRestrictCount() : 0;
        if (restrict < 1) continue;
        for (const auto& c : counts)
            if (SameTemplate(c.first, it->GetTemplateId()) && restrict < HeldOfTemplate(c.first) + c.second) return 0;
    }
    return 1;
}
