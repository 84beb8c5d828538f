/*
 * Keeps one room as a flat array of item pool indexes, row by row, with -1 for an empty cell and
 * the money, weight and size counters beside it. Occupants are looked up in the pool at each use,
 * so an index whose item is gone reads as an empty cell. Create must come before Init, which takes
 * its default size from the capacity set there. Placing, picking up and the free-space rules stay
 * within Usable, while most counts and searches walk the whole capacity. Questions about stack
 * room build a scratch item when they need the full combine rules.
 */
#include "world/item/inventory.h"

#include <new>

#include "core/world_communication.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"

namespace {

// -1 is the wildcard: Match(-1, 7) and Match(7, 7) hold, Match(7, 3) does not.
bool Match(i32 filter, i32 v) { return filter == -1 || filter == v; }

// A scratch item of a template with count 1, outside the pool.
struct STempItem {
    // Must stay declared before ok: members are initialised in declaration order, and the
    // initialiser of ok calls item.Init.
    SItem item;
    u32 ok;
    // Pool index -1 and item id 0 mean that no pool lookup can return this item. ok is 0 when Init
    // fails, as for an unknown template, so test it before reading the item.
    explicit STempItem(const SItemTemplateId& id) : ok(item.Init(-1, 0, id, 1)) {}
    ~STempItem() { item.Unit(); }
};

}  // namespace

u32 SInventory::Create(i32 width, i32 height) {
    if (width < 1 || height < 1) return 0;
    // Multiplied in 64 bits, because 65536 x 65536 would wrap to 0 in 32 bits and pass as a small
    // grid.
    const i64 n = static_cast<i64>(width) * height;
    if (n > 0x7FFFFFFF) return 0;
    m_cells.reset(new (std::nothrow) i32[static_cast<size_t>(n)]);
    if (!m_cells) return 0;
    // The new array starts uninitialised, and 0 would be a possible pool index, so each cell is
    // set to -1.
    for (i64 i = 0; i < n; ++i) m_cells[static_cast<size_t>(i)] = -1;
    // The valid size is not set here; on a fresh object it is 0, so no cell is usable until Init
    // or ResetSize runs.
    m_width = width, m_height = height, m_capacity = static_cast<i32>(n);
    return 1;
}

// Frees the grid only; the items whose indexes it held are not destroyed.
void SInventory::Desotry() {
    m_cells.reset();
    m_width = m_height = m_capacity = 0;
}

void SInventory::Init(i32 size) {
    for (i32 i = 0; i < m_capacity; ++i) m_cells[i] = -1;
    m_money = m_bindMoney = 0;
    m_validSize = size == -1 ? m_capacity : size;
    // The base size is the floor below which AddSize will not shrink the room.
    m_baseSize = m_validSize;
    m_used = m_weight = 0;
}

void SInventory::Clear() {
    for (i32 i = 0; i < m_capacity; ++i) m_cells[i] = -1;
    m_money = m_bindMoney = 0;
}

void SInventory::ClearItem() {
    for (i32 i = 0; i < m_capacity; ++i) m_cells[i] = -1;
    m_used = 0;
}

// With base 20, valid 30 and capacity 40, n = 10 gives 40, while n = 11 and n = -11 are refused
// and change nothing. The cells are not looked at, so ask IsTailEmpty first when a shrink must not
// cut off items.
u32 SInventory::AddSize(i32 n) {
    const i64 v = static_cast<i64>(m_validSize) + n;
    if (v > m_capacity || v < m_baseSize) return 0;
    m_validSize = static_cast<i32>(v);
    return 1;
}

// Clamps where AddMoney refuses: SetMoney(2100000000) stores 2000000000 and returns 1.
u32 SInventory::SetMoney(i32 v) {
    if (v < 0) return 0;
    m_money = v > ORV_INVENTORY_MAX_MONEY ? ORV_INVENTORY_MAX_MONEY : v;
    return 1;
}

u32 SInventory::SetBindMoney(i32 v) {
    if (v < 0) return 0;
    m_bindMoney = v > ORV_INVENTORY_MAX_MONEY ? ORV_INVENTORY_MAX_MONEY : v;
    return 1;
}

// d may be negative to spend. A refusal leaves the balance as it was, so the caller can stop on 0
// with nothing to undo.
u32 SInventory::AddMoney(i32 d) {
    const i64 v = static_cast<i64>(m_money) + d;
    if (v < 0 || v > ORV_INVENTORY_MAX_MONEY) return 0;
    m_money = static_cast<i32>(v);
    return 1;
}

u32 SInventory::AddBindMoney(i32 d) {
    const i64 v = static_cast<i64>(m_bindMoney) + d;
    if (v < 0 || v > ORV_INVENTORY_MAX_MONEY) return 0;
    m_bindMoney = static_cast<i32>(v);
    return 1;
}

// Saturates instead of failing: weight 5 with d = -8 becomes 0, and a sum above the i32 range
// stays at its top.
void SInventory::ModWeight(i32 d) {
    if (d == 0) return;
    const i64 v = static_cast<i64>(m_weight) + d;
    m_weight = v < 0 ? 0 : (v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(v));
}

u32 SInventory::IsTailEmpty(i32 n) const {
    if (n < 1 || !m_cells) return 0;
    // With valid size 30 and n = 5 the cells 25..29 are tested. When n exceeds the valid size the
    // start is negative, and those positions are skipped.
    for (i32 i = m_validSize - n; i < m_validSize; ++i)
        if (i >= 0 && Live(i)) return 0;
    return 1;
}

// The bound is the capacity and not the valid size, so whole-grid searches still find items lying
// beyond a smaller valid size.
SItem* SInventory::Live(i32 cell) const {
    if (!m_cells || cell < 0 || cell >= m_capacity) return nullptr;
    return SGetItemByIndex(m_cells[cell]);
}

u32 SInventory::CheckPosValid(i32 x, i32 y) const {
    // x needs its own test: in a grid 5 wide, (5, 0) would otherwise pass as cell 5, which is (0,
    // 1). A bad y shows in the cell number itself, negative or not below Usable.
    if (x < 0 || x >= m_width) return 0;
    const i64 cell = static_cast<i64>(y) * m_width + x;
    return cell >= 0 && cell < Usable() ? 1 : 0;
}

// Gives the stored index without asking the pool, so unlike FindItem it may return an index whose
// item is gone.
i32 SInventory::GetItem(i32 i) const { return m_cells && i >= 0 && i < m_validSize && i < m_capacity ? m_cells[i] : -1; }

i32 SInventory::FindItem(i32 x, i32 y) const {
    if (!m_cells || !CheckPosValid(x, y)) return -1;
    const i32 cell = y * m_width + x;
    return Live(cell) ? m_cells[cell] : -1;
}

// 0 means occupied or outside the usable cells; it does not prove that an item is there.
u32 SInventory::IsPosEmpty(i32 x, i32 y) const {
    if (!m_cells || !CheckPosValid(x, y)) return 0;
    return Live(y * m_width + x) ? 0 : 1;
}

u32 SInventory::PickUpItem(i32 poolIndex, i32 x, i32 y) {
    SItem* it = SGetItemByIndex(poolIndex);
    if (!it || !m_cells || !CheckPosValid(x, y)) return 0;
    const i32 cell = y * m_width + x;
    // The cell must hold this very index, so a request with an outdated position cannot take out
    // another item. The item stays alive and keeps its owner; only the grid, used count and weight
    // change.
    if (m_cells[cell] != poolIndex) return 0;
    m_cells[cell] = -1;
    --m_used;
    ModWeight(-it->GetItemWeight());
    return 1;
}

// Either fills an empty cell or merges the whole count into the occupant. The player's item list
// is required in both cases, though only the merge uses it.
u32 SInventory::PlaceItem(i32 x, i32 y, i32 poolIndex, i32 player) {
    const SItemOwnerOps& ops = SGetItemOwnerOpsInstalled();
    SPlayerItemList* list = player >= 0 && ops.itemList ? ops.itemList(player) : nullptr;
    if (!m_cells || !list || !CheckPosValid(x, y)) return 0;
    SItem* it = SGetItemByIndex(poolIndex);
    if (!it) return 0;
    const i32 cell = y * m_width + x;
    SItem* on = Live(cell);
    // Read now, because a merge destroys the placed item before the weight is added below.
    const i32 weight = it->GetItemWeight();
    if (!on) {
        m_cells[cell] = poolIndex;
        ++m_used;
    } else {
        const i32 max = on->GetMaxStackCount();
        const i64 sum = static_cast<i64>(on->GetItemCount()) + it->GetItemCount();
        // No partial merge: with 15 on the cell, 10 placed and a maximum of 20, the sum 25 is
        // refused and both items stay as they were.
        if (!on->IsSameParitcularItem(*it) || max < 2 || sum > max) return 0;
        on->SetAttr(SISA_COUNT, static_cast<i32>(sum));
        // The list is told while the item still has its ID, and the owner is cleared before the
        // item is destroyed. The used count stays, since no further cell is taken.
        list->Remove(it->GetID(), 9);
        it->SetOwner(-1);
        SItemMgr::DestoryItem(poolIndex);
    }
    ModWeight(weight);
    return 1;
}

// One empty cell is enough here whatever the count, unlike FindRoom, which asks for as many cells
// as the count fills. A stack must take the whole count: 15 of 20 accepts 5 but not 6.
u32 SInventory::ItemCanPlace(const SItemExtraInfo& extra) const {
    const i32 n = Usable();
    for (i32 i = 0; i < n; ++i) {
        const SItem* on = Live(i);
        if (!on) return 1;
        const i32 max = on->GetMaxStackCount();
        if (max > 0 && (!extra.item || on->CanCombine(*extra.item)) && on->GetTemplateId() == extra.id &&
            max - on->GetItemCount() - extra.count >= 0)
            return 1;
    }
    return 0;
}

u32 SInventory::FindRoom(SInventoryPos* pos, const SItemExtraInfo* extra) const {
    if (!pos) return 0;
    pos->x = pos->y = -1;
    if (!m_cells || m_width < 1) return 0;
    const i32 n = Usable();
    i32 k = 1;
    bool stacks = false;
    if (extra) {
        const i32 s = extra->maxStack, c = extra->count;
        stacks = s >= 2 && c >= 1;
        // Cells needed, rounded up: 45 items in stacks of 20 give 44 / 20 + 1 = 3, and 40 give 39
        // / 20 + 1 = 2.
        k = s >= 1 ? (c - 1) / s + 1 : 1;
    }
    // One walk: a stack with room anywhere comes first, else the k-th empty cell; a cell holding no index is
    // empty without asking the pool.
    i32 found = 0, empty = -1;
    for (i32 i = 0; i < n; ++i) {
        const i32 held = m_cells[i];
        const SItem* on = held >= 0 ? SGetItemByIndex(held) : nullptr;
        if (!on) {
            // Returns the k-th empty cell and not the first, so a found position proves that k
            // empty cells exist. Once it is set, the counting stops.
            if (empty < 0 && ++found >= k) {
                empty = i;
                // A stackable item walks on, because a later stack with room is preferred to the
                // empty cell.
                if (!stacks) break;
            }
            continue;
        }
        if (!stacks) continue;
        const i32 s = extra->maxStack, c = extra->count;
        const i32 max = on->GetMaxStackCount();
        if (max > 0 && (!extra->item || on->CanCombine(*extra->item)) && on->GetTemplateId() == extra->id &&
            max == s && on->GetItemCount() > 0 && s - on->GetItemCount() - c >= 0) {
            pos->x = i % m_width, pos->y = i / m_width;
            return 1;
        }
    }
    if (empty < 0) return 0;
    pos->x = empty % m_width, pos->y = empty / m_width;
    return 1;
}

// Takes the room of each cell off the count until nothing is left. For 50 items in stacks of 20,
// an empty cell leaves 30 and a matching stack of 15 then leaves 25. Without usable cells the
// answer is 0 whatever the count.
u32 SInventory::ChkEnoughFreeCnt(const SItemTemplateId& id, i32 count) const {
    STempItem t(id);
    if (!t.ok) return 0;
    const i32 m = t.item.GetMaxStackCount();
    const i32 n = Usable();
    i64 r = count;
    for (i32 i = 0; i < n; ++i) {
        const SItem* on = Live(i);
        if (!on) {
            // A negative stack limit counts as one item per cell; a limit of 0 makes an empty cell
            // worth nothing.
            r -= m < 0 ? 1 : m;
        } else if (on->CanCombine(t.item) && m - on->GetItemCount() >= 1) {
            r -= m - on->GetItemCount();
        }
        if (r < 1) return 1;
    }
    return 0;
}

// The first usable cell that can take the item decides: an empty one gives the whole stack limit,
// a matching stack of 15 out of 20 gives 5. Later cells are not added.
i32 SInventory::GetNextFreeCnt(const SItemTemplateId& id) const {
    STempItem t(id);
    if (!t.ok) return 0;
    i32 m = t.item.GetMaxStackCount();
    if (m < 1) m = 0;
    const i32 n = Usable();
    for (i32 i = 0; i < n; ++i) {
        const SItem* on = Live(i);
        if (!on) return m;
        const i32 max = on->GetMaxStackCount();
        if (max > 0 && on->GetItemCount() < max && on->CanCombine(t.item)) return max - on->GetItemCount();
    }
    return 0;
}

u32 SInventory::FindSpaceFor(const SItemTemplateId& id) const {
    const i32 n = Usable();
    for (i32 i = 0; i < n; ++i) {
        const SItem* on = Live(i);
        if (!on || (on->GetTemplateId() == id && on->GetMaxStackCount() - on->GetItemCount() > 0)) return 1;
    }
    return 0;
}

// The fourth argument is unnamed and plays no part, so items of different levels are summed
// together.
i32 SInventory::HaveNormalItem(i32 g, i32 d, i32 p, i32) const {
    i32 sum = 0;
    for (i32 i = 0; i < m_capacity; ++i)
        if (const SItem* it = Live(i))
            if (it->IsSameParitcularItem(g, d, p)) sum += it->GetItemCount();
    return sum;
}

i32 SInventory::HaveNoIBItem(i32 g, i32 d, i32 p, i32) const {
    i32 sum = 0;
    for (i32 i = 0; i < m_capacity; ++i)
        if (const SItem* it = Live(i))
            if (!it->ChkSpecialFlag(SISF_IBSHOP) && it->IsSameParitcularItem(g, d, p)) sum += it->GetItemCount();
    return sum;
}

// Here the level does count, and -1 in any of the four places matches everything.
i32 SInventory::HaveNoOverdateItem(i32 g, i32 d, i32 p, i32 l) const {
    i32 sum = 0;
    for (i32 i = 0; i < m_capacity; ++i)
        if (const SItem* it = Live(i))
            if (Match(g, it->GetGenre()) && Match(d, it->GetDetailType()) && Match(p, it->GetParticular()) &&
                Match(l, it->GetLevel()) && !it->IsOverdate())
                sum += it->GetItemCount();
    return sum;
}

i32 SInventory::FindNormalItem(i32 g, i32 d, i32 p, i32 l, SInventoryPos* pos) const {
    if (!m_cells || !pos) return -1;
    for (i32 i = 0; i < m_capacity; ++i)
        if (const SItem* it = Live(i))
            if (it->IsSameParitcularItem(g, d, p) && Match(l, it->GetLevel())) {
                pos->x = i % m_width, pos->y = i / m_width;
                return m_cells[i];
            }
    pos->x = pos->y = -1;
    return -1;
}

// An id of 0 finds nothing, because the pool lookup does not return items with that id.
i32 SInventory::FindNormalItemByID(u32 id, SInventoryPos* pos) const {
    if (!m_cells || !pos) return -1;
    for (i32 i = 0; i < m_capacity; ++i)
        if (const SItem* it = Live(i))
            if (it->GetID() == id) {
                pos->x = i % m_width, pos->y = i / m_width;
                return m_cells[i];
            }
    pos->x = pos->y = -1;
    return -1;
}

// pos is required even when only the index is wanted. The body is in this source file, so only
// code here can use it.
template <class P>
i32 SInventory::First(i32 n, SInventoryPos* pos, P&& pred) const {
    if (!m_cells || !pos) return -1;
    for (i32 i = 0; i < n; ++i)
        if (const SItem* it = Live(i))
            if (pred(*it)) {
                pos->x = i % m_width, pos->y = i / m_width;
                return m_cells[i];
            }
    pos->x = pos->y = -1;
    return -1;
}

namespace {

bool Wild(const SItem& it, i32 g, i32 d, i32 p, i32 l) {
    return Match(g, it.GetGenre()) && Match(d, it.GetDetailType()) && Match(p, it.GetParticular()) &&
           Match(l, it.GetLevel());
}

bool Unlocked(const SItem& it) { return it.GetLockCount() < 1; }

}  // namespace

i32 SInventory::HaveNormalUnlockedItem(i32 g, i32 d, i32 p, i32 l, i32 colour) const {
    i32 sum = 0;
    for (i32 i = 0; i < m_capacity; ++i)
        if (const SItem* it = Live(i))
            if (Wild(*it, g, d, p, l) && Match(colour, it->GetColor()) && Unlocked(*it)) sum += it->GetItemCount();
    return sum;
}

// A stack adds its durability once, whatever its count.
i32 SInventory::CalcTotalNoOverdateDurability(i32 g, i32 d, i32 p, i32 l) const {
    i32 sum = 0;
    for (i32 i = 0; i < m_capacity; ++i)
        if (const SItem* it = Live(i))
            if (Wild(*it, g, d, p, l) && !it->IsOverdate()) sum += it->GetDurability();
    return sum;
}

i32 SInventory::HaveNormalFreeItem(i32 g, i32 d, i32 p, i32 l) const {
    // The four numbers name one exact template here, so -1 is no wildcard. With a limit of 20,
    // stacks of 15 and 18 give 5 + 2 = 7.
    STempItem t(SItemTemplateId{g, d, p, l});
    if (!t.ok) return 0;
    const i32 m = t.item.GetMaxStackCount() < 1 ? 0 : t.item.GetMaxStackCount();
    i32 sum = 0;
    for (i32 i = 0; i < m_capacity; ++i)
        if (const SItem* it = Live(i))
            if (it->CanCombine(t.item) && m > it->GetItemCount()) sum += m - it->GetItemCount();
    return sum;
}

i32 SInventory::FindNoIBNormalItem(i32 g, i32 d, i32 p, i32 l, SInventoryPos* pos) const {
    return First(m_capacity, pos, [&](const SItem& it) {
        return !it.ChkSpecialFlag(SISF_IBSHOP) && Wild(it, g, d, p, l) && Unlocked(it);
    });
}

i32 SInventory::FindNormalUnlockedItem(i32 g, i32 d, i32 p, i32 l, i32 colour, SInventoryPos* pos) const {
    return First(m_capacity, pos, [&](const SItem& it) {
        return Wild(it, g, d, p, l) && Match(colour, it.GetColor()) && Unlocked(it);
    });
}

i32 SInventory::FindNormalItemByCate(i32 cate, u32 skipExpired, SInventoryPos* pos) const {
    return First(m_capacity, pos,
                 [&](const SItem& it) { return it.IsCate(cate) && !(skipExpired && it.IsOverdate()); });
}

// Compares all four numbers exactly; -1 is no wildcard here.
i32 SInventory::FindLeastDurabilityItem(i32 g, i32 d, i32 p, i32 l, SInventoryPos* pos) const {
    if (!m_cells || !pos) return -1;
    i32 best = -1;
    for (i32 i = 0; i < m_capacity; ++i) {
        const SItem* it = Live(i);
        if (!it || it->GetGenre() != g || it->GetDetailType() != d || it->GetParticular() != p ||
            it->GetLevel() != l || !Unlocked(*it))
            continue;
        // The strict comparison keeps the earlier cell on a tie: durabilities 30, 10, 10 select
        // the second cell. Live(best) cannot be null, since that cell was live earlier in this
        // same walk.
        if (best < 0 || it->GetDurability() < Live(best)->GetDurability()) best = i;
    }
    if (best < 0) {
        pos->x = pos->y = -1;
        return -1;
    }
    pos->x = best % m_width, pos->y = best / m_width;
    return m_cells[best];
}

i32 SInventory::FindSameParticularType(i32 g, i32 d, i32 p, SInventoryPos* pos) const {
    return First(Usable(), pos, [&](const SItem& it) { return it.IsSameParitcularItem(g, d, p) != 0; });
}

i32 SInventory::FindLockedParticularItem(i32 g, i32 d, i32 p, SInventoryPos* pos) const {
    return First(Usable(), pos,
                 [&](const SItem& it) { return it.IsSameParitcularItem(g, d, p) && it.GetLockCount() >= 1; });
}

i32 SInventory::CalcSameParticularType(i32 g, i32 d, i32 p) const {
    i32 sum = 0;
    for (i32 i = 0; i < Usable(); ++i)
        if (const SItem* it = Live(i))
            if (it->IsSameParitcularItem(g, d, p)) sum += it->GetItemCount();
    return sum;
}
