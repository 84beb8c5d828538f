// The process-wide buy-and-sell data g_GBuysellMgr: for every shop row (shop 1..100, row 1..1000) the stock
// still for sale world-wide and a price fix, plus one global fix and eight level fixes (parts per 10000). All
// world cores share it; limits are not saved. Also the item log descriptions built from the item templates.
#pragma once
#include <atomic>

#include "platform/base.h"

class SGlobalBuysellMgr {
public:
    static constexpr i32 kShops = 100;
    static constexpr i32 kRows = 1000;
    static constexpr i32 kLevels = 8;

    // Every stock unlimited (-1000), every fix 10000.
    SGlobalBuysellMgr();
    // Loads each present goods table's stock column (rows 1..1000) from the process's config manager; 1. Main
    // thread, start-up, after the tables loaded; hot updates do not run it again.
    u32 Init();
    void Unit() {}

    // Any thread. The fix of price level 0..7, else 0.
    i32 GetLevelFix(i32 level) const;
    i32 GetGlobalFix() const { return m_globalFix.load(std::memory_order_relaxed); }
    // 1 when count (>= 1) of the row is still for sale; 0 out of range.
    u32 CanBuy(i32 shop, i32 row, i32 count) const;
    // 1 for a row in range whose stock is limited.
    u32 HasSaleLimit(i32 shop, i32 row) const;
    // The row's price fix; 10000 out of range.
    i32 GetFix(i32 shop, i32 row) const;
    // Takes count from the row's stock: 1 when unlimited or when at least count was left (taken in one
    // compare-and-swap, so two worlds never sell more than there is); 0 out of range or when short.
    u32 ChkBuy(i32 shop, i32 row, i32 count);
    // Puts back what a ChkBuy took when the purchase failed later; nothing for an unlimited row.
    void GiveBack(i32 shop, i32 row, i32 count);
    i32 GetLimit(i32 shop, i32 row) const;

    // Setters; nothing out of range.
    void ModifyLimit(i32 shop, i32 row, i32 value);
    void ModifyFix(i32 shop, i32 row, i32 value);
    void ModifyGFix(i32 value) { m_globalFix.store(value, std::memory_order_relaxed); }
    void ModifyLevelFix(i32 level, i32 value);

private:
    static bool InRange(i32 shop, i32 row) { return shop >= 1 && shop <= kShops && row >= 1 && row <= kRows; }
    std::atomic<i32>& Limit(i32 shop, i32 row) { return m_limit[shop - 1][row - 1]; }
    const std::atomic<i32>& Limit(i32 shop, i32 row) const { return m_limit[shop - 1][row - 1]; }

    std::atomic<i32> m_globalFix;
    std::atomic<i32> m_levelFix[kLevels];
    std::atomic<i32> m_limit[kShops][kRows];
    std::atomic<i32> m_fix[kShops][kRows];
};

extern SGlobalBuysellMgr g_GBuysellMgr;

// The item log descriptions (SGlobalBuildLogItem, SGlobalUnitBuildLogItem) are built by the templates.
#include "world/item/itemtemplate.h"
