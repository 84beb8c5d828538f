// A league's block of integers that the center and every world read and write in place: the center league
// object owns one per league; the worlds reach it through the league registration. Every int is an atomic of
// the plain integer's size, so any thread may touch it.
#pragma once
#include <atomic>

#include "platform/base.h"

// World ints: 0..99 the remaining sale count of league shop slots 1..100; 100 the worlds holding a copy;
// 102 members on the league-war map; 103 set by a world that starts a league activity.
enum SLeagueWorldShrInt : u32 { SLWS_SHOP_LAST = 99, SLWS_REG_WORLDS = 100, SLWS_WAR_MEMBERS = 102, SLWS_ACTIVE = 103 };
// Center/world ints: 0 change flags (1: shop limit changed, cleared by the worlds); 1 flags (2: a world
// started a league activity, cleared by the center); 2 league activities left this week.
enum SLeagueCWShrInt : u32 { SLCW_CHANGES = 0, SLCW_FLAGS = 1, SLCW_ACTIVITIES = 2 };

class SCWLeagueShrData {
public:
    static constexpr u32 kWorldInts = 104, kCWInts = 3, kShopSlots = 100;

    // Zeroes every int.
    void Init() {
        m_shopLimit.store(0);
        for (auto& v : m_world) v.store(0);
        for (auto& v : m_cw) v.store(0);
    }
    void Unit() {}

    // The shop's per-item sale limit (the restock count), written by the center.
    i32 GetCenterShrIData() const { return m_shopLimit.load(std::memory_order_relaxed); }
    // 0 for an index outside the range.
    i32 GetWorldShrIData(u32 index) const { return index < kWorldInts ? m_world[index].load(std::memory_order_relaxed) : 0; }
    i32 GetCWShrIData(u32 index) const { return index < kCWInts ? m_cw[index].load(std::memory_order_relaxed) : 0; }
    // Only center int 0 (the sale limit) exists; other indexes are ignored.
    void ChgCenterShrIData(u32 index, i32 value) {
        if (index == 0) m_shopLimit.store(value, std::memory_order_relaxed);
    }
    // Other indexes are ignored.
    void ChgWorldShrIData(u32 index, i32 value) {
        if (index < kWorldInts) m_world[index].store(value, std::memory_order_relaxed);
    }
    // An atomic add; the value after it (0 for a bad index).
    i32 ModWorldShrIData(u32 index, i32 delta) {
        return index < kWorldInts ? m_world[index].fetch_add(delta, std::memory_order_relaxed) + delta : 0;
    }
    void ChgCWShrIData(u32 index, i32 value) {
        if (index < kCWInts) m_cw[index].store(value, std::memory_order_relaxed);
    }
    // An atomic add on a center/world int; the value after it (0 for a bad index).
    i32 ModCWShrIData(u32 index, i32 delta) {
        return index < kCWInts ? m_cw[index].fetch_add(delta, std::memory_order_relaxed) + delta : 0;
    }
    // An atomic OR on a center/world int (a world's flag bits for the center); nothing for a bad index.
    void OrCWShrIData(u32 index, i32 bits) {
        if (index < kCWInts) m_cw[index].fetch_or(bits, std::memory_order_acq_rel);
    }
    // Lowers a world int by count but never below 0, in one atomic step; the value after it (0 for a bad
    // index).
    i32 CostWorldShrIData(u32 index, i32 count) {
        if (index >= kWorldInts) return 0;
        i32 cur = m_world[index].load(std::memory_order_relaxed);
        i32 next;
        do {
            next = cur > count ? cur - count : 0;
        } while (!m_world[index].compare_exchange_weak(cur, next, std::memory_order_acq_rel));
        return next;
    }
    // Sets the shop's sale limit and tells the worlds through bit 1 of center/world int 0.
    void ChgShopItemLmtCnt(i32 count) {
        m_shopLimit.store(count, std::memory_order_relaxed);
        m_cw[SLCW_CHANGES].fetch_or(1, std::memory_order_release);
    }
    // The remaining sale count of shop item 1..100 (world int item - 1); 0 for another item number.
    i32 GetShopItemCnt(i32 item) const {
        return item >= 1 && item <= static_cast<i32>(kShopSlots) ? GetWorldShrIData(static_cast<u32>(item - 1)) : 0;
    }
    // Another item number is ignored.
    void ChgShopItemCnt(i32 item, i32 count) {
        if (item >= 1 && item <= static_cast<i32>(kShopSlots)) ChgWorldShrIData(static_cast<u32>(item - 1), count);
    }
    // Every shop slot's remaining sale count := value.
    void ResumeShopItemCnt(i32 value) {
        for (u32 i = 0; i < kShopSlots; ++i) m_world[i].store(value, std::memory_order_relaxed);
    }

private:
    std::atomic<i32> m_shopLimit{0};
    std::atomic<i32> m_world[kWorldInts] = {};
    std::atomic<i32> m_cw[kCWInts] = {};
};
