#include "world/item/itemlist.h"

#include "world/item/item_modules.h"

namespace {

i32 RoomSlot(i32 room) { return room == SIR_ITEMBOX ? 0 : room == SIR_STORE ? 1 : room == SIR_TASKBOX ? 2 : -1; }

bool Matches(const SItem* it, i32 g, i32 d, i32 p, i32 l) {
    const SItemTemplateId& t = it->GetTemplateId();
    return t.genre == g && t.detailType == d && t.particular == p && t.level == l;
}

}  // namespace

void SPlayerItemList::Clear() {
    for (const SSlot& s : m_items) SItemMgr::DestoryItem(s.item);
    m_items.clear();
}

i32 SPlayerItemList::Used(i32 room) const {
    i32 n = 0;
    for (const SSlot& s : m_items) n += s.room == room ? 1 : 0;
    return n;
}

u32 SPlayerItemList::Add(i32 item, i32, SItemAddFeedback*) {
    SItem* it = SGetItemByIndex(item);
    if (!it || IsHolding(item)) return 0;
    i32 room = it->GetGenre() == 3 ? SIR_TASKBOX : SIR_ITEMBOX;
    if (GetRoomSize(room, 3) < 1) return 0;
    m_items.push_back({room, item});
    return 1;
}

u32 SPlayerItemList::Remove(u32 itemId, i32) {
    for (size_t i = 0; i < m_items.size(); ++i) {
        SItem* it = SGetItemByIndex(m_items[i].item);
        if (it && it->GetID() == itemId) {
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
            return 1;
        }
    }
    return 0;
}

u32 SPlayerItemList::RemoveCount(u32 itemId, i32 count, i32, i32, i32) {
    for (size_t i = 0; i < m_items.size(); ++i) {
        SItem* it = SGetItemByIndex(m_items[i].item);
        if (!it || it->GetID() != itemId) continue;
        if (count < 1 || it->GetItemCount() < count) return 0;
        it->ChgItemCount(it->GetItemCount() - count);
        if (it->GetItemCount() == 0) {
            i32 idx = m_items[i].item;
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
            SItemMgr::DestoryItem(idx);
        }
        return 1;
    }
    return 0;
}

i32 SPlayerItemList::Count(i32 room, i32 g, i32 d, i32 p, i32 l, u32 noIB) const {
    i64 n = 0;
    for (const SSlot& s : m_items) {
        const SItem* it = SGetItemByIndex(s.item);
        if (it && (room == -100 || s.room == room) && Matches(it, g, d, p, l) && !(noIB && it->ChkSpecialFlag(SISF_IBSHOP)))
            n += it->GetItemCount();
    }
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(n);
}

i32 SPlayerItemList::CountItemInAllBox(i32 g, i32 d, i32 p, i32 l) const { return Count(-100, g, d, p, l, 0); }

i32 SPlayerItemList::CountItemNoIBItemInAllBox(i32 g, i32 d, i32 p, i32 l) const {
    return Count(-100, g, d, p, l, 1);
}

void SPlayerItemList::RmvNoIBInAllStorageBox(const SItemTemplateId& t, i32 n) {
    for (size_t i = 0; i < m_items.size() && n > 0;) {
        SItem* it = SGetItemByIndex(m_items[i].item);
        if (!it || m_items[i].room == SIR_EQUIP || it->ChkSpecialFlag(SISF_IBSHOP) || !(it->GetTemplateId() == t)) {
            ++i;
            continue;
        }
        i32 take = it->GetItemCount() < n ? it->GetItemCount() : n;
        n -= take;
        it->ChgItemCount(it->GetItemCount() - take);
        if (it->GetItemCount() == 0) {
            i32 idx = m_items[i].item;
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
            SItemMgr::DestoryItem(idx);
        } else {
            ++i;
        }
    }
}

i32 SPlayerItemList::Find(i32 room, i32 g, i32 d, i32 p, i32 l) const {
    for (const SSlot& s : m_items) {
        const SItem* it = SGetItemByIndex(s.item);
        if (it && s.room == room && Matches(it, g, d, p, l)) return s.item;
    }
    return -1;
}

i32 SPlayerItemList::GetItemPos(i32 item) const {
    for (const SSlot& s : m_items)
        if (s.item == item) return s.room;
    return -2;
}

i32 SPlayerItemList::GetRoomSize(i32 room, i32 mode) const {
    i32 r = RoomSlot(room);
    if (r < 0) return 0;
    if (mode == 0) return m_roomSize[r];
    i32 free = m_roomSize[r] - Used(room);
    return free > 0 ? free : 0;
}

void SPlayerItemList::SetRoomSize(i32 room, i32 size) {
    i32 r = RoomSlot(room);
    if (r >= 0 && size >= 0) m_roomSize[r] = size;
}

u32 SPlayerItemList::Equip(i32 item, i32) {
    for (SSlot& s : m_items) {
        if (s.item == item && s.room != SIR_EQUIP) {
            s.room = SIR_EQUIP;
            return 1;
        }
    }
    return 0;
}

u32 SPlayerItemList::EatMecidine(u32 itemId, u32, i32) { return RemoveCount(itemId, 1, 0, 0, 0); }
