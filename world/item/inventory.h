// One room of a player's item list: a grid of cells holding item pool indexes, with the room's money, bound
// money and valid size (the cells from 0 that the player may use). The item list decides what goes where;
// this is the grid: placing and stacking into a cell, the free-space rules and the searches. World runner.
#pragma once
#include <memory>

#include "platform/base.h"
#include "world/item/itemtemplate.h"

class SItem;

constexpr i32 ORV_INVENTORY_MAX_MONEY = 2000000000;

// An item about to be placed: its template, the template's maximum stack, the count, and the item when one
// exists (null for a template only).
struct SItemExtraInfo {
    SItemTemplateId id;
    i32 maxStack = 0;
    i32 count = 0;
    const SItem* item = nullptr;
};

struct SInventoryPos {
    i32 x = -1;
    i32 y = -1;
};

class SInventory {
public:
    SInventory() = default;
    SInventory(const SInventory&) = delete;
    SInventory& operator=(const SInventory&) = delete;

    // Allocates width x height empty cells; 0 for a size below 1 or no memory.
    u32 Create(i32 width, i32 height);
    void Desotry();
    // Empty cells, no money, valid size := size (the capacity for -1) and base size := valid size.
    void Init(i32 size);
    void Unit() {}
    // Empty cells and no money (sizes and used count kept) / empty cells and used count 0 (money kept).
    void Clear();
    void ClearItem();

    // The valid size grows or shrinks by n; 0 beyond the capacity or below the base size.
    u32 AddSize(i32 n);
    // 0 for a negative value; above the maximum stores the maximum.
    u32 SetMoney(i32 v);
    u32 SetBindMoney(i32 v);
    // 0 when the 64-bit sum falls below 0 or passes the maximum.
    u32 AddMoney(i32 d);
    u32 AddBindMoney(i32 d);
    i32 GetMoney() const { return m_money; }
    i32 GetBindMoney() const { return m_bindMoney; }
    void ModWeight(i32 d);
    i32 GetWeight() const { return m_weight; }
    i32 GetFreeSpaceCount() const { return m_cells ? m_validSize - m_used : 0; }
    i32 GetUsedSpaceCount() const { return m_used; }
    i32 GetValidSize() const { return m_validSize; }
    i32 GetCapacity() const { return m_capacity; }
    i32 GetWidth() const { return m_width; }
    // 1 when the last n usable cells hold no live item; 0 for n below 1.
    u32 IsTailEmpty(i32 n) const;

    u32 CheckPosValid(i32 x, i32 y) const;
    // The index held in usable cell i; -1 outside.
    i32 GetItem(i32 i) const;
    // The index held in any cell i of the grid; -1 outside.
    i32 CellAt(i32 i) const { return m_cells && i >= 0 && i < m_capacity ? m_cells[i] : -1; }
    // Valid size and base size := size (at most the capacity); the cells stay.
    void ResetSize(i32 size) { m_validSize = m_baseSize = size < m_capacity ? size : m_capacity; }
    // The live item at a valid position, else -1.
    i32 FindItem(i32 x, i32 y) const;
    u32 IsPosEmpty(i32 x, i32 y) const;
    // Takes the item out of its cell: it must be live and be the cell's; 1 or 0.
    u32 PickUpItem(i32 poolIndex, i32 x, i32 y);
    // Puts a live item into a valid cell of a valid player's room, stacking it onto an equal occupant with
    // room (the placed item is then removed from the player's list and destroyed); 1 or 0.
    u32 PlaceItem(i32 x, i32 y, i32 poolIndex, i32 player);
    u32 ItemCanPlace(const SItemExtraInfo& extra) const;
    // A position for the item (a stack with room, else the k-th empty cell for k cells' worth); 0 and
    // (-1, -1) when none. extra may be null (one empty cell).
    u32 FindRoom(SInventoryPos* pos, const SItemExtraInfo* extra) const;
    u32 ChkEnoughFreeCnt(const SItemTemplateId& id, i32 count) const;
    i32 GetNextFreeCnt(const SItemTemplateId& id) const;
    // 1 when a usable cell is empty or a stack of exactly that template has room left; 0 otherwise (and
    // without usable cells).
    u32 FindSpaceFor(const SItemTemplateId& id) const;

    // Searches (-1 is a wildcard where the filter says so). Sums of counts:
    i32 HaveNormalItem(i32 g, i32 d, i32 p, i32 l) const;
    i32 HaveNoIBItem(i32 g, i32 d, i32 p, i32 l) const;
    i32 HaveNoOverdateItem(i32 g, i32 d, i32 p, i32 l) const;
    // Wildcards for all five; unlocked items only.
    i32 HaveNormalUnlockedItem(i32 g, i32 d, i32 p, i32 l, i32 colour) const;
    // Durabilities of the unexpired matches (wildcards).
    i32 CalcTotalNoOverdateDurability(i32 g, i32 d, i32 p, i32 l) const;
    // The room left in the stacks of items that combine with a new one of the template; empty cells do not
    // count. 0 for an unknown template.
    i32 HaveNormalFreeItem(i32 g, i32 d, i32 p, i32 l) const;
    // First matches: the pool index (or -1, the position then -1 too) with its position; -1 without cells or
    // without pos.
    i32 FindNormalItem(i32 g, i32 d, i32 p, i32 l, SInventoryPos* pos) const;
    i32 FindNormalItemByID(u32 id, SInventoryPos* pos) const;
    // Not premium-shop items, unlocked, wildcards.
    i32 FindNoIBNormalItem(i32 g, i32 d, i32 p, i32 l, SInventoryPos* pos) const;
    i32 FindNormalUnlockedItem(i32 g, i32 d, i32 p, i32 l, i32 colour, SInventoryPos* pos) const;
    // An item of that category; with skipExpired an unexpired one.
    i32 FindNormalItemByCate(i32 cate, u32 skipExpired, SInventoryPos* pos) const;
    // The unlocked item of exactly that template with the lowest durability (the first of equals).
    i32 FindLeastDurabilityItem(i32 g, i32 d, i32 p, i32 l, SInventoryPos* pos) const;
    // Over the usable cells only: the first item of that particular type, and the first locked one.
    i32 FindSameParticularType(i32 g, i32 d, i32 p, SInventoryPos* pos) const;
    i32 FindLockedParticularItem(i32 g, i32 d, i32 p, SInventoryPos* pos) const;
    i32 CalcSameParticularType(i32 g, i32 d, i32 p) const;

private:
    i32 Usable() const { return m_validSize < m_capacity ? m_validSize : m_capacity; }
    SItem* Live(i32 cell) const;
    // The first live item in cells 0..n-1 that pred accepts: its pool index and position, else -1 and (-1, -1).
    template <class P>
    i32 First(i32 n, SInventoryPos* pos, P&& pred) const;

    std::unique_ptr<i32[]> m_cells;
    i32 m_width = 0;
    i32 m_height = 0;
    i32 m_capacity = 0;
    i32 m_money = 0;
    i32 m_bindMoney = 0;
    i32 m_validSize = 0;
    i32 m_baseSize = 0;
    i32 m_used = 0;
    i32 m_weight = 0;
};
