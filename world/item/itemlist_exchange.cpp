// Moving items between places: the route of each move, its checks, merging, swapping and splitting stacks,
// the bags that enlarge the rooms, and putting equipment on and taking it off.
#include <cstring>

#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemcfg.h"
#include "world/item/item_cfgs.h"
#include "world/item/itemlist.h"
#include "world/item/itemtransfer.h"
#include "world/npc/npc.h"

namespace {

// Hooks installed from outside this class. A hook may be null, so callers test the pointer first,
// and a missing tradeState or storeOpen refuses the move.
const SItemOwnerOps& Ops() { return SGetItemOwnerOpsInstalled(); }

// The pair part of a default part that may also be worn in a second one.
i32 PairPart(i32 part) {
    // The mapping runs one way: 20 gives 26, but 26 gives -1. Callers therefore start from the
    // default part that DetailToEquipPart returns.
    switch (part) {
    case 20: return 26;
    case 24: return 25;
    case 29: return 30;
    default: return -1;
    }
}

SItemPos Pos(i32 type, i32 x, i32 y) {
    SItemPos p;
    p.type = type, p.x = x, p.y = y;
    return p;
}

// Room place types are 1 to 13. Worn equipment is not a room and has its own branches wherever
// places are handled.
u32 IsRoomType(i32 type) { return type >= 1 && type <= 13 ? 1 : 0; }

}  // namespace

// ---- wearing ----

i32 SPlayerItemList::BagExtend(i32 poolIndex, i32 rule) {
    // Returns how many cells the bag adds, taken from its quality. A missing item or a non-bag
    // gives 0, so callers can subtract two results without testing for an empty cell.
    const SItem* it = SGetItemByIndex(poolIndex);
    if (!it || it->GetGenre() != item_task || it->GetLevel() != 1) return 0;
    // Rule 4 is used for the item box and turns away bags marked 1; rule 5 is used for the store
    // and turns away bags marked 0. Rules 0 and 1 skip the mark, as they measure a bag that is
    // coming out.
    if (rule == 4 && it->GetUserDefinedVal() == 1) return 0;
    if (rule == 5 && it->GetUserDefinedVal() == 0) return 0;
    return it->GetItemQuality();
}

u32 SPlayerItemList::CanEquip(i32 poolIndex, i32 part) const {
    const SItem* it = SGetItemByIndex(poolIndex);
    // Part -1, meaning "choose for me", is refused here, so it must be resolved to a real part
    // before this is asked.
    if (!PlayerValid() || !it || it->GetGenre() != item_equip || part == -1) return 0;
    return EquipPosCheck(it, part) && it->CanBeEquip(m_owner) ? 1 : 0;
}

u32 SPlayerItemList::CanEquip(const SItemPos& pos, i32 part) const {
    const SItem* it = GetItemFromPlace(pos);
    return it && pos.type != pos_equip ? CanEquip(it->GetPoolIndex(), part) : 0;
}

// Changes only the worn slot and the items' enabled state; m_index and the rooms are left to the
// caller. A poolIndex of -1 empties the part.
void SPlayerItemList::DoChgEquip(i32 part, i32 poolIndex) {
    if (part < 0 || part >= itempart_num) return;
    // The old item is switched off while the slot still names it, before the new one is switched
    // on.
    if (SItem* old = GetEquipment(part))
        if (old->IsEnabled()) old->Enable(0);
    m_equip[part] = -1;
    if (SItem* it = SGetItemByIndex(poolIndex)) {
        m_equip[part] = poolIndex;
        it->SetOwner(m_owner);
        if (it->IsValidEquip()) it->Enable(1);
    }
    if (part == 17) {
        MakeLightDirtyFlag(0), MakeLightDirtyFlag(1), MakeLightDirtyFlag(2);
    } else if (part >= 18 && part <= 30) {
        MakeLightDirtyFlag(3), MakeLightDirtyFlag(4), MakeLightDirtyFlag(5);
    }
}

// Puts on the item at pos, and whatever was worn goes back into the same cell. Whether the owner
// may wear the item is not tested here: ExchangePrecheck asks CanEquip beforehand, and a new
// caller must do the same.
u32 SPlayerItemList::Equip(const SItemPos& pos, i32 part) {
    SItem* it = pos.type != pos_equip ? GetItemFromPlace(pos) : nullptr;
    if (!it || it->GetGenre() != item_equip || !PlayerValid()) return 0;
    // With part 20 taken and its pair 26 free, the item goes to 26. If the default part is free,
    // the pair is not considered.
    if (part == -1) {
        part = DetailToEquipPart(it->GetDetailType());
        const i32 pair = PairPart(part);
        if (pair >= 0 && GetEquipment(part)) {
            SItem* inDef = GetEquipment(part);
            SItem* inPair = GetEquipment(pair);
            // Both taken: the default part is replaced when its item is no better than the pair's.
            if (!inPair || !(inDef->GetColor() <= inPair->GetColor() && inDef->GetValue() <= inPair->GetValue()))
                part = pair;
        }
    }
    if (part < 0 || part >= itempart_num) return 0;
    const i32 idx = it->GetPoolIndex();
    // The index entry must name this same pool item before anything moves, because the entry is
    // rewritten later through this iterator.
    auto e = m_index.find(it->GetID());
    if (e == m_index.end() || e->second.index != idx) return 0;
    SInventory* room = GetRoom(CorePos2coreRoom(pos.type));
    // The new item leaves its cell first, since the displaced one needs that cell.
    if (!room || !room->PickUpItem(idx, pos.x, pos.y)) return 0;
    if (SItem* old = GetEquipment(part)) {
        if (!room->PlaceItem(pos.x, pos.y, old->GetPoolIndex(), m_owner)) {
            // If the old item cannot go back into the bag, the new one returns to its cell.
            // Neither the worn slot nor the index has changed yet, so nothing else needs undoing.
            room->PlaceItem(pos.x, pos.y, idx, m_owner);
            return 0;
        }
        // The displaced item now lives where the new one came from. Its entry must follow, or
        // ExchangePrecheck would refuse to move it later.
        auto oe = m_index.find(old->GetID());
        if (oe != m_index.end()) oe->second = {old->GetPoolIndex(), pos.type, pos.x, pos.y};
        // A temporary item remembers what it displaced, to put that back on when it goes.
        if (it->NeedEquipRestore() && m_restoreId == 0) m_restoreId = old->GetID();
    }
    if (it->IsEquipBind() && !it->IsBind()) it->ChgAutoSyncAttr(SISA_BIND, 1);
    // For worn items the entry's x holds the part number and y is 0.
    e->second = {idx, pos_equip, part, 0};
    DoChgEquip(part, idx);
    if (SNpc* avatar = Ops().avatar ? Ops().avatar(m_owner) : nullptr) {
        // Without a configuration hook the buff id stays -1, and only a positive id adds a status.
        const i32 buff = Ops().cfg ? Ops().cfg(SILC_COMMON_EQUIP_BUFFID) : -1;
        if (buff > 0) avatar->GetStatusList()->AddStatus(avatar->GetIndex(), static_cast<u32>(buff));
    }
    if (part == 17) RrefreshWeapon();
    SendMoveItem(pos, Pos(pos_equip, part, 0xFF));
    OnEquipChanged();
    OnPlaceChanged(pos.type);
    if (Ops().equipped) Ops().equipped(m_owner, idx);
    SetDirtyFlag();
    return 1;
}

// Takes a worn item off into a room cell. If the cell is taken, the call becomes an Equip of that
// cell's item onto the same part, which swaps the two.
u32 SPlayerItemList::UnEquip(i32 part, const SItemPos& pos) {
    SItem* it = GetEquipment(part);
    SInventory* room = IsRoomType(pos.type) ? GetRoom(CorePos2coreRoom(pos.type)) : nullptr;
    if (!it || !room || !room->CheckPosValid(pos.x, pos.y)) return 0;
    if (room->FindItem(pos.x, pos.y) >= 0) return Equip(pos, part);
    const i32 idx = it->GetPoolIndex();
    // The slot is cleared before the item is placed, so a failed placement has to put it back on
    // through DoChgEquip. The index is touched only after success.
    DoChgEquip(part, -1);
    if (!room->PlaceItem(pos.x, pos.y, idx, m_owner)) {
        DoChgEquip(part, idx);
        return 0;
    }
    auto e = m_index.find(it->GetID());
    if (e != m_index.end()) e->second = {idx, pos.type, pos.x, pos.y};
    SendMoveItem(Pos(pos_equip, part, 0), pos);
    OnEquipChanged();
    OnPlaceChanged(pos.type);
    SetDirtyFlag();
    return 1;
}

u32 SPlayerItemList::CanSetup(i32 poolIndex) const {
    const SItem* it = SGetItemByIndex(poolIndex);
    return it && it->GetGenre() == item_stone && it->CanBeSetup(m_owner) ? 1 : 0;
}

// The stone room is used as a single cell at 0,0. The new stone is lifted out first so that a
// stone already set can take over its cell in the source room.
u32 SPlayerItemList::SetupStone(const SItemPos& pos) {
    SItem* it = IsRoomType(pos.type) && pos.type != pos_room_stone ? GetItemFromPlace(pos) : nullptr;
    if (!it || !CanSetup(it->GetPoolIndex())) return 0;
    auto e = m_index.find(it->GetID());
    SInventory* room = GetRoom(CorePos2coreRoom(pos.type));
    SInventory& stones = m_rooms[SIR_STONE];
    if (e == m_index.end() || !room->PickUpItem(it->GetPoolIndex(), pos.x, pos.y)) return 0;
    const i32 old = stones.FindItem(0, 0);
    if (old >= 0) {
        stones.PickUpItem(old, 0, 0);
        room->PlaceItem(pos.x, pos.y, old, m_owner);
        // The replaced stone's entry must name the cell it was just moved to.
        if (SItem* o = SGetItemByIndex(old)) {
            auto oe = m_index.find(o->GetID());
            if (oe != m_index.end()) oe->second = {old, pos.type, pos.x, pos.y};
        }
    }
    if (!stones.PlaceItem(0, 0, it->GetPoolIndex(), m_owner)) {
        room->PlaceItem(pos.x, pos.y, it->GetPoolIndex(), m_owner);
        return 0;
    }
    e->second = {it->GetPoolIndex(), pos_room_stone, 0, 0};
    SendMoveItem(pos, Pos(pos_room_stone, 0, 0));
    OnPlaceChanged(pos.type);
    SetDirtyFlag();
    return 1;
}

// Mirror of SetupStone: an empty target cell receives the stone, while an occupied one hands over
// to SetupStone, which swaps the two.
u32 SPlayerItemList::DesetupStone(const SItemPos& pos) {
    SInventory& stones = m_rooms[SIR_STONE];
    const i32 idx = stones.FindItem(0, 0);
    SItem* it = SGetItemByIndex(idx);
    SInventory* room = IsRoomType(pos.type) && pos.type != pos_room_stone ? GetRoom(CorePos2coreRoom(pos.type)) : nullptr;
    if (!it || !room || !room->CheckPosValid(pos.x, pos.y)) return 0;
    if (room->FindItem(pos.x, pos.y) >= 0) return SetupStone(pos);
    if (!stones.PickUpItem(idx, 0, 0)) return 0;
    if (!room->PlaceItem(pos.x, pos.y, idx, m_owner)) {
        // The room refused the stone, so it returns to its cell; its index entry has not been
        // changed yet.
        stones.PlaceItem(0, 0, idx, m_owner);
        return 0;
    }
    auto e = m_index.find(it->GetID());
    if (e != m_index.end()) e->second = {idx, pos.type, pos.x, pos.y};
    SendMoveItem(Pos(pos_room_stone, 0, 0), pos);
    OnPlaceChanged(pos.type);
    SetDirtyFlag();
    return 1;
}

// ---- moving ----

u32 SPlayerItemList::Exchange(i32 srcType, i32 srcX, i32 srcY, i32 dstType, i32 dstX, i32 dstY) {
    return ExchangeItem(Pos(srcType, srcX, srcY), Pos(dstType, dstX, dstY));
}

// Runs a move in three stages: ExchangePrecheck judges it without changing anything, the switch
// picks a route, and OnExchangeDone adjusts room sizes and the trade once the move has succeeded.
// A pair of places with no route falls through with ok at 0.
u32 SPlayerItemList::ExchangeItem(const SItemPos& src, const SItemPos& dst) {
    // Source and target must differ, otherwise a stack could be merged with itself.
    if (src.type == dst.type && src.x == dst.x && src.y == dst.y) return 0;
    if (!ExchangePrecheck(src, dst)) return 0;
    auto move = [&](i32 from, i32 to) { return DoExchangeItem(from, src, to, dst); };
    u32 ok = 0;
    switch (src.type) {
    case pos_equip:
        // Taking off goes through UnEquip rather than DoExchangeItem, because worn items sit in
        // m_equip and not in a room.
        if (dst.type == pos_room_itembox || dst.type == pos_room_store) ok = UnEquip(src.x, dst);
        break;
    case pos_room_itembox:
        switch (dst.type) {
        case pos_room_itembox: ok = move(SIR_ITEMBOX, SIR_ITEMBOX); break;
        case pos_equip: ok = Equip(src, dst.x); break;
        case pos_room_store:
        case pos_room_trade:
        case pos_room_itembox_extend:
        case pos_room_store_extend:
        case pos_room_ride_bag: ok = move(SIR_ITEMBOX, CorePos2coreRoom(dst.type)); break;
        default: break;
        }
        break;
    case pos_room_store:
        if (dst.type == pos_room_itembox || dst.type == pos_room_store || dst.type == pos_room_store_extend)
            ok = move(SIR_STORE, CorePos2coreRoom(dst.type));
        else if (dst.type == pos_equip)
            ok = Equip(src, dst.x);
        break;
    case pos_room_trade:
        if (dst.type == pos_room_itembox || dst.type == pos_room_trade) ok = move(SIR_TRADE, CorePos2coreRoom(dst.type));
        break;
    case pos_room_itembox_extend:
        if (dst.type == pos_room_itembox || dst.type == pos_room_itembox_extend)
            ok = move(SIR_ITEMBOX_EXTEND, CorePos2coreRoom(dst.type));
        break;
    case pos_room_store_extend:
        if (dst.type == pos_room_store || dst.type == pos_room_store_extend)
            ok = move(SIR_STORE_EXTEND, CorePos2coreRoom(dst.type));
        break;
    case pos_room_taskbox:
        if (dst.type == pos_room_taskbox) ok = move(SIR_TASKBOX, SIR_TASKBOX);
        break;
    case pos_room_ride_bag:
    case pos_room_treasure_bag:
        // These bags trade only with the item box or within themselves. The reverse route from the
        // item box exists for the ride bag but not for the treasure bag.
        if (dst.type == pos_room_itembox || dst.type == src.type)
            ok = move(CorePos2coreRoom(src.type), CorePos2coreRoom(dst.type));
        break;
    default:
        break;
    }
    if (ok) OnExchangeDone(src, dst);
    return ok;
}

// Tests everything that can be known before the move and changes nothing. The size rules must be
// settled here, because OnExchangeDone resizes the rooms without asking again.
u32 SPlayerItemList::ExchangePrecheck(const SItemPos& src, const SItemPos& dst) const {
    if (!PlayerValid()) return 0;
    // The room cell and m_index both record where an item is. A move goes ahead only when they
    // agree on pool index, type and both coordinates.
    auto entryNames = [&](const SItem* it, const SItemPos& p) {
        auto e = m_index.find(it->GetID());
        return e != m_index.end() && e->second.index == it->GetPoolIndex() && e->second.type == p.type &&
               e->second.x == p.x && e->second.y == p.y;
    };
    const SItem* srcItem = nullptr;
    if (src.type != pos_equip) {
        if (!IsRoomType(src.type)) return 0;
        srcItem = GetItemFromPlace(src);
        if (!srcItem || !entryNames(srcItem, src)) return 0;
    }
    // Stays null when the target is an empty cell or an equipment part; the checks below read null
    // as "nothing comes back".
    const SItem* dstItem = nullptr;
    if (dst.type != pos_equip) {
        if (!IsRoomType(dst.type)) return 0;
        const SInventory* r = GetRoom(CorePos2coreRoom(dst.type));
        if (!r || !r->CheckPosValid(dst.x, dst.y)) return 0;
        dstItem = GetItemFromPlace(dst);
        if (dstItem && !entryNames(dstItem, dst)) return 0;
    }
    // The trade offer may only change while the trade is open, and only with items that may change hands.
    if (src.type == pos_room_trade || dst.type == pos_room_trade) {
        if (!Ops().tradeState || Ops().tradeState(m_owner) != 1) return 0;
        if (dst.type == pos_room_trade && src.type != pos_room_trade && (!srcItem || !srcItem->CurCanExchange()))
            return 0;
        // Swapping out of the offer pulls the target cell's item into it, so that item must be
        // allowed to change hands too.
        if (src.type == pos_room_trade && dst.type != pos_room_trade && dstItem && !dstItem->CurCanExchange())
            return 0;
    }
    const u32 srcStore = src.type == pos_room_store || src.type == pos_room_store_extend;
    const u32 dstStore = dst.type == pos_room_store || dst.type == pos_room_store_extend;
    if (srcStore || dstStore) {
        if (!Ops().storeOpen || !Ops().storeOpen(m_owner)) return 0;
        // The lock is tested only when an item enters the store from elsewhere; moves between the
        // store and its extension skip it.
        if (dstStore && !srcStore) {
            const SItem* moving = src.type == pos_equip ? GetEquipment(src.x) : srcItem;
            if (!moving || moving->IsLocked()) return 0;
        }
    }
    if (!(src.type == pos_equip && dstStore)) {
        const SInventory& box = m_rooms[SIR_ITEMBOX];
        const SInventory& store = m_rooms[SIR_STORE];
        const i32 srcIdx = srcItem ? srcItem->GetPoolIndex() : -1;
        const i32 dstIdx = dstItem ? dstItem->GetPoolIndex() : -1;
        if (src.type == pos_room_itembox && dst.type == pos_room_itembox_extend) {
            const i32 size = BagExtend(srcIdx, 4);
            // A size of 0 means the item is no bag for this room. Otherwise the enlarged box must
            // fit its capacity: 30 valid cells and a bag of 24 need a capacity of at least 54.
            if (size < 1 || size + box.GetValidSize() > box.GetCapacity()) return 0;
            // Replacing a bag of 20 with one of 12 gives -8, so the last 8 cells of the box must
            // be empty before they disappear.
            const i32 delta = size - BagExtend(dstIdx, 4);
            if (delta < 0 && !box.IsTailEmpty(-delta)) return 0;
        } else if (src.type == pos_room_itembox_extend && dst.type == pos_room_itembox) {
            // An occupied target cell means a swap, and only another bag may take the place of the
            // one coming out.
            if (dstItem && BagExtend(dstIdx, 0) < 1) return 0;
            const i32 delta = BagExtend(dstIdx, 0) - BagExtend(srcIdx, 0);
            // The target cell must also survive the shrinking. With width 10, 60 valid cells and a
            // delta of -20, cell x 9, y 3 is number 39 and passes, while x 0, y 4 is number 40 and
            // is refused.
            if (delta < 0 && (!box.IsTailEmpty(-delta) ||
                              dst.y * box.GetWidth() + dst.x >= box.GetValidSize() + delta))
                return 0;
        } else if (src.type == pos_room_itembox_extend) {
            // The route left from here stays inside the extension room, where shifting or swapping
            // bags keeps their total unchanged.
            return 1;
        } else if ((src.type == pos_room_store || src.type == pos_room_itembox) && dst.type == pos_room_store_extend) {
            // Same reasoning as for the item box, but with rule 5 and the store's tail.
            const i32 size = BagExtend(srcIdx, 5);
            if (size < 1) return 0;
            const i32 delta = size - BagExtend(dstIdx, 5);
            if (delta < 0 && !store.IsTailEmpty(-delta)) return 0;
        } else if (src.type == pos_room_store_extend && dst.type == pos_room_store) {
            // Taking a store bag out follows the item box case: a swap needs another bag, and both
            // the lost tail and the target cell are checked against the smaller size.
            if (dstItem && BagExtend(dstIdx, 1) < 1) return 0;
            const i32 delta = BagExtend(dstIdx, 1) - BagExtend(srcIdx, 1);
            if (delta < 0 && (!store.IsTailEmpty(-delta) ||
                              dst.y * store.GetWidth() + dst.x >= store.GetValidSize() + delta))
                return 0;
        } else if (src.type == pos_room_store_extend) {
            return 1;
        }
        if ((src.type == pos_room_itembox || src.type == pos_room_store) && dst.type == pos_equip) {
            if (srcItem->GetGenre() != item_equip) return 0;
            i32 part = dst.x;
            // A part of -1 is turned into a real one here, because CanEquip refuses -1.
            if (part == -1) {
                part = DetailToEquipPart(srcItem->GetDetailType());
                const i32 pair = PairPart(part);
                if (pair >= 0 && GetEquipment(part)) part = pair;
            }
            if (!CanEquip(srcItem->GetPoolIndex(), part)) return 0;
        }
    }
    // Taking off needs something worn on that part. An item already in the target cell would be
    // put on in exchange, so it must fit the same part.
    if (src.type == pos_equip && dst.type != pos_equip) {
        if (src.x < 0 || src.x >= itempart_num || !GetEquipment(src.x)) return 0;
        if (dstItem && !CanEquip(dstItem->GetPoolIndex(), src.x)) return 0;
    }
    // The stone cell is not reached by an ordinary exchange in either direction; SetupStone and
    // DesetupStone do that work.
    if ((src.type == pos_room_itembox || src.type == pos_room_store) && dst.type == pos_room_stone) return 0;
    if (src.type == pos_room_stone && (dst.type == pos_room_itembox || dst.type == pos_room_store)) return 0;
    return 1;
}

// Moves between two room cells in one of three ways: merge when the stacks combine, swap when they
// don't, or a plain move into an empty cell. It relies on ExchangePrecheck having approved both
// places.
u32 SPlayerItemList::DoExchangeItem(i32 srcRoom, const SItemPos& src, i32 dstRoom, const SItemPos& dst) {
    SInventory* from = GetRoom(srcRoom);
    SInventory* to = GetRoom(dstRoom);
    if (!from || !to) return 0;
    const i32 idx = from->FindItem(src.x, src.y);
    SItem* it = SGetItemByIndex(idx);
    if (!it) return 0;
    const i32 otherIdx = to->FindItem(dst.x, dst.y);
    SItem* other = SGetItemByIndex(otherIdx);
    if (other && other->CanCombine(*it)) {
        const i32 max = other->GetMaxStackCount();
        if (max < 2) return 0;
        // Added in 64 bits so that two large counts cannot overflow before the comparison with
        // max.
        const i64 sum = static_cast<i64>(other->GetItemCount()) + it->GetItemCount();
        // With a max of 20, moving 3 onto 15 leaves one stack of 18 and the source item goes away.
        if (sum <= max) {
            other->SetAttr(SISA_COUNT, static_cast<i32>(sum));
            SendMoveItem(src, dst);
            // The ID is read from the item, so its removal must come before the item is destroyed.
            ExchangeRmv(it->GetID());
            SItemMgr::DestoryItem(idx);
        } else if (other->GetItemCount() >= max) {
            // The target is already full, so the two counts change places: 5 moved onto 20 leaves
            // 20 in the source and 5 in the target, which looks like a swap to the player.
            it->SetAttr(SISA_COUNT, max);
            other->SetAttr(SISA_COUNT, static_cast<i32>(sum - max));
            SendMoveItem(src, dst);
        } else {
            // The target is filled and the rest stays behind: with a max of 20, moving 12 onto 15
            // gives 20 in the target and 7 in the source.
            other->SetAttr(SISA_COUNT, max);
            it->SetAttr(SISA_COUNT, static_cast<i32>(sum - max));
            SendMoveItem(src, dst);
        }
    } else if (other) {
        // Both items are lifted before either is placed, so each finds its new cell free.
        from->PickUpItem(idx, src.x, src.y);
        to->PickUpItem(otherIdx, dst.x, dst.y);
        if (!to->PlaceItem(dst.x, dst.y, idx, m_owner)) {
            to->PlaceItem(dst.x, dst.y, otherIdx, m_owner);
            from->PlaceItem(src.x, src.y, idx, m_owner);
            return 0;
        }
        if (!from->PlaceItem(src.x, src.y, otherIdx, m_owner)) {
            // The first item already sits in the target cell and must be lifted again before the
            // other can return there. The index is written only after both placements, so undoing
            // a swap involves the rooms alone.
            to->PickUpItem(idx, dst.x, dst.y);
            to->PlaceItem(dst.x, dst.y, otherIdx, m_owner);
            from->PlaceItem(src.x, src.y, idx, m_owner);
            return 0;
        }
        m_index[it->GetID()] = {idx, dst.type, dst.x, dst.y};
        m_index[other->GetID()] = {otherIdx, src.type, src.x, src.y};
        SendMoveItem(src, dst);
    } else {
        from->PickUpItem(idx, src.x, src.y);
        if (!to->PlaceItem(dst.x, dst.y, idx, m_owner)) {
            from->PlaceItem(src.x, src.y, idx, m_owner);
            return 0;
        }
        m_index[it->GetID()] = {idx, dst.type, dst.x, dst.y};
        SendMoveItem(src, dst);
    }
    SetDirtyFlag();
    // Shifting items within the item box or within the task box does not change what is carried,
    // so no notice is sent. A move from the item box to the store does send one, for the item box;
    // when both ends are carried rooms, the source is named.
    const auto carried = [](i32 room) { return room == SIR_ITEMBOX || room == SIR_TASKBOX; };
    if (!(srcRoom == dstRoom && carried(srcRoom)) && (carried(srcRoom) || carried(dstRoom)))
        OnPlaceChanged(carried(srcRoom) ? CoreRoom2corePos(srcRoom) : CoreRoom2corePos(dstRoom));
    return 1;
}

// Must run after the move, since it reads what the cells hold now.
void SPlayerItemList::OnExchangeDone(const SItemPos& src, const SItemPos& dst) {
    // An empty cell gives -1, which BagExtend counts as 0. If a bag of 20 replaced one of 12 in
    // the extension, the target now holds 20 and the source 12, so the room grows by 8.
    auto at = [&](const SItemPos& p) {
        const SItem* it = GetItemFromPlace(p);
        return it ? it->GetPoolIndex() : -1;
    };
    if (src.type == pos_room_trade || dst.type == pos_room_trade) {
        // The other trader sees each offer cell that changed, so a move inside the offer syncs
        // both cells.
        if (src.type == pos_room_trade) SyncTradeOppositeItem(src);
        if (dst.type == pos_room_trade) SyncTradeOppositeItem(dst);
        if (Ops().tradeChanged) Ops().tradeChanged(m_owner);
    }
    // Sizes follow what now sits in the two cells.
    if (src.type == pos_room_itembox && dst.type == pos_room_itembox_extend)
        ModRoomSize(SIR_ITEMBOX, BagExtend(at(dst), 4) - BagExtend(at(src), 4));
    else if (src.type == pos_room_itembox_extend && dst.type == pos_room_itembox)
        ModRoomSize(SIR_ITEMBOX, BagExtend(at(src), 0) - BagExtend(at(dst), 0));
    else if ((src.type == pos_room_store || src.type == pos_room_itembox) && dst.type == pos_room_store_extend)
        ModRoomSize(SIR_STORE, BagExtend(at(dst), 5) - BagExtend(at(src), 5));
    else if (src.type == pos_room_store_extend && dst.type == pos_room_store)
        ModRoomSize(SIR_STORE, BagExtend(at(src), 1) - BagExtend(at(dst), 1));
}

// ---- splitting ----

u32 SPlayerItemList::Split(i32 srcType, i32 srcX, i32 srcY, i32 dstType, i32 dstX, i32 dstY, i32 count) {
    return SplitItem(Pos(srcType, srcX, srcY), Pos(dstType, dstX, dstY), count);
}

u32 SPlayerItemList::SplitItem(const SItemPos& src, const SItemPos& dst, i32 count) {
    // Comparing coordinates alone is enough, because the two routes below stay within one room.
    if (src.x == dst.x && src.y == dst.y) return 0;
    if (src.type == pos_room_itembox && dst.type == pos_room_itembox)
        return DoSplitItem(SIR_ITEMBOX, src, SIR_ITEMBOX, dst, count);
    if (src.type == pos_room_taskbox && dst.type == pos_room_taskbox)
        return DoSplitItem(SIR_TASKBOX, src, SIR_TASKBOX, dst, count);
    return 0;
}

u32 SPlayerItemList::DoSplitItem(i32 srcRoom, const SItemPos& src, i32 dstRoom, const SItemPos& dst, i32 count) {
    SInventory* from = GetRoom(srcRoom);
    SInventory* to = GetRoom(dstRoom);
    if (!PlayerValid() || !from || !to || !to->CheckPosValid(dst.x, dst.y)) return 0;
    SItem* it = SGetItemByIndex(from->FindItem(src.x, src.y));
    // At least one piece must stay behind; moving a whole stack is ExchangeItem's job. This also
    // turns away zero and negative counts.
    if (!it || count < 1 || count >= it->GetItemCount()) return 0;
    SItem* other = SGetItemByIndex(to->FindItem(dst.x, dst.y));
    if (!other) {
        // An empty target needs a real second item. It is created from the template and then given
        // the source's transfer data, so the split pieces keep more than the template's defaults.
        const i32 idx = SItemMgr::CreateItem(it->GetTemplateId(), count, 0);
        SItem* copy = SGetItemByIndex(idx);
        if (!copy) return 0;
        SItemTransferDataV2 rec;
        it->GetItemtransfersData(rec);
        copy->SetItemtransfersData(rec);
        // Comes after the source's data has been copied in, so the new stack ends up with an ID of
        // its own. The count is set last for the same reason: the record was taken from the larger
        // stack.
        copy->RegenUUID();
        copy->SetAttr(SISA_COUNT, count);
        // The source gives up its pieces only once the copy has a place, so a refused split loses nothing.
        if (!DoAdd(idx, dst.type, dst.x, dst.y, item_gain_type_split, nullptr)) {
            // Without a place, the new item would stay in the pool with no owner's room holding
            // it.
            SItemMgr::DestoryItem(idx);
            return 0;
        }
        it->ChgItemCount(it->GetItemCount() - count);
        // With no configuration the threshold is 0. The copy's log level decides, and the amount
        // logged is the number split off.
        if (SItemCfg const* cfg = SGetItemCfg(); copy->GetLogLevel() >= (cfg ? cfg->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0))
            if (Ops().logGainItem) Ops().logGainItem(m_owner, idx, 38, count);
        OnPlaceChanged(src.type);
        return 1;
    }
    if (!other->IsSameParitcularItem(*it) || !other->CanCombine(*it)) return 0;
    const i32 max = other->GetMaxStackCount();
    i32 n = count;
    // Only what fits is moved: 5 pieces onto a stack of 18 with a max of 20 moves 2 and leaves 3
    // in the source. A full target gives 0 and the split is refused below.
    if (static_cast<i64>(count) + other->GetItemCount() > max) n = max - other->GetItemCount();
    if (n < 1) return 0;
    it->ChgItemCount(it->GetItemCount() - n);
    other->ChgItemCount(other->GetItemCount() + n);
    SetDirtyFlag();
    OnPlaceChanged(src.type);
    return 1;
}

// ---- messages ----

u32 SPlayerItemList::BuildMoveItemMsg(u8* out, const SItemPos& src, const SItemPos& dst) {
    // Writes exactly 9 bytes, so the buffer must hold that many. Each x takes two bytes in the
    // machine's byte order, while each y is cut to one, so only its low 8 bits survive.
    out[0] = 'l';
    out[1] = static_cast<u8>(src.type);
    const u16 sx = static_cast<u16>(src.x), dx = static_cast<u16>(dst.x);
    std::memcpy(out + 2, &sx, 2);
    out[4] = static_cast<u8>(src.y);
    out[5] = static_cast<u8>(dst.type);
    std::memcpy(out + 6, &dx, 2);
    out[8] = static_cast<u8>(dst.y);
    return 9;
}

void SPlayerItemList::SendMoveItem(const SItemPos& src, const SItemPos& dst) const {
    // A negative owner means there is no player to tell.
    if (m_owner < 0) return;
    u8 msg[9];
    SSendMsgToPlayer(m_owner, msg, static_cast<int>(BuildMoveItemMsg(msg, src, dst)), 0);
}

void SPlayerItemList::ProcessMoveItem(const u8* msg, u32 len) {
    // The incoming layout differs from the one BuildMoveItemMsg writes: y also takes two bytes
    // here, which makes 11 in all. The exact length check is what allows the fixed offsets below.
    if (!msg || len != 11) return;
    // Coordinates are read as signed, so 0xFFFF in the target x arrives as -1, which asks Equip to
    // choose the part. They are copied out because the offsets are not aligned.
    i16 sx, sy, dx, dy;
    std::memcpy(&sx, msg + 2, 2), std::memcpy(&sy, msg + 4, 2), std::memcpy(&dx, msg + 7, 2), std::memcpy(&dy, msg + 9, 2);
    // Both place types come from the client and must be ones a player may handle directly; the
    // coordinates are checked later, in ExchangePrecheck.
    if (!IsPlaceMaualable(msg[1]) || !IsPlaceMaualable(msg[6])) return;
    Exchange(msg[1], sx, sy, msg[6], dx, dy);
}

void SPlayerItemList::ProcessSplitItem(const u8* msg, u32 len) {
    // Same layout as a move, followed by a four-byte count at offset 11.
    if (!msg || len != 15) return;
    i16 sx, sy, dx, dy;
    std::memcpy(&sx, msg + 2, 2), std::memcpy(&sy, msg + 4, 2), std::memcpy(&dx, msg + 7, 2), std::memcpy(&dy, msg + 9, 2);
    u32 count;
    std::memcpy(&count, msg + 11, 4);
    if (!IsPlaceMaualable(msg[1]) || !IsPlaceMaualable(msg[6])) return;
    // A count above 0x7FFFFFFF turns negative in this cast, and DoSplitItem refuses it as less
    // than 1.
    Split(msg[1], sx, sy, msg[6], dx, dy, static_cast<i32>(count));
}
