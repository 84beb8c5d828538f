#include "world/item/global_buysell.h"

#include <cstdio>

#include "core/logiccfg.h"
#include "world/item/buysell.h"

SGlobalBuysellMgr g_GBuysellMgr;

SGlobalBuysellMgr::SGlobalBuysellMgr() : m_globalFix(10000) {
    for (auto& f : m_levelFix) f.store(10000, std::memory_order_relaxed);
    for (i32 s = 0; s < kShops; ++s)
        for (i32 r = 0; r < kRows; ++r) {
            m_limit[s][r].store(kBuysellNoLimit, std::memory_order_relaxed);
            m_fix[s][r].store(10000, std::memory_order_relaxed);
        }
}

u32 SGlobalBuysellMgr::Init() {
    if (!g_CfgMgr) return 1;
    for (i32 shop = 1; shop <= kShops; ++shop) {
        char name[32];
        std::snprintf(name, sizeof name, "buysell%d", shop);
        ILogicCfgReader* reader = g_CfgMgr->AquireCfgReader(name);
        if (!reader) continue;
        if (const auto* t = static_cast<const SBuysellCfg*>(reader->GetCfg())) {
            const i32 rows = t->GetRowNum() < kRows ? t->GetRowNum() : kRows;
            for (i32 r = 1; r <= rows; ++r)
                Limit(shop, r).store(static_cast<i32>(t->GetInt(r - 1, SBGC_LIMIT)), std::memory_order_relaxed);
        }
        reader->Release();
    }
    return 1;
}

i32 SGlobalBuysellMgr::GetLevelFix(i32 level) const {
    return level >= 0 && level < kLevels ? m_levelFix[level].load(std::memory_order_relaxed) : 0;
}

u32 SGlobalBuysellMgr::CanBuy(i32 shop, i32 row, i32 count) const {
    if (count < 1 || !InRange(shop, row)) return 0;
    const i32 left = Limit(shop, row).load(std::memory_order_acquire);
    return left == kBuysellNoLimit || left >= count ? 1 : 0;
}

u32 SGlobalBuysellMgr::HasSaleLimit(i32 shop, i32 row) const {
    return InRange(shop, row) && Limit(shop, row).load(std::memory_order_acquire) != kBuysellNoLimit ? 1 : 0;
}

i32 SGlobalBuysellMgr::GetFix(i32 shop, i32 row) const {
    return InRange(shop, row) ? m_fix[shop - 1][row - 1].load(std::memory_order_relaxed) : 10000;
}

i32 SGlobalBuysellMgr::GetLimit(i32 shop, i32 row) const {
    return InRange(shop, row) ? Limit(shop, row).load(std::memory_order_acquire) : kBuysellNoLimit;
}

u32 SGlobalBuysellMgr::ChkBuy(i32 shop, i32 row, i32 count) {
    if (count < 1 || !InRange(shop, row)) return 0;
    std::atomic<i32>& cell = Limit(shop, row);
    i32 left = cell.load(std::memory_order_acquire);
    for (;;) {
        if (left == kBuysellNoLimit) return 1;
        if (left < count) return 0;
        if (cell.compare_exchange_weak(left, left - count, std::memory_order_acq_rel, std::memory_order_acquire))
            return 1;
    }
}

void SGlobalBuysellMgr::GiveBack(i32 shop, i32 row, i32 count) {
    if (count < 1 || !InRange(shop, row)) return;
    std::atomic<i32>& cell = Limit(shop, row);
    i32 left = cell.load(std::memory_order_acquire);
    while (left != kBuysellNoLimit &&
           !cell.compare_exchange_weak(left, left + count, std::memory_order_acq_rel, std::memory_order_acquire)) {
    }
}

void SGlobalBuysellMgr::ModifyLimit(i32 shop, i32 row, i32 value) {
    if (InRange(shop, row)) Limit(shop, row).store(value, std::memory_order_release);
}

void SGlobalBuysellMgr::ModifyFix(i32 shop, i32 row, i32 value) {
    if (InRange(shop, row)) m_fix[shop - 1][row - 1].store(value, std::memory_order_relaxed);
}

void SGlobalBuysellMgr::ModifyLevelFix(i32 level, i32 value) {
    if (level >= 0 && level < kLevels) m_levelFix[level].store(value, std::memory_order_relaxed);
}
