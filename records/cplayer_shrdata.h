// The block of integers that the center and a player's world share in place, and the world position that
// travels with the player. The center writes the first 11 slots, the world the other 26; each side only
// reads the other's. The world hands its changes to the center through the change bits of world slot 18,
// set with an atomic OR and cleared by the center with a compare-and-exchange, so no bit is ever lost.
//
// Header-only: both the center's player record and the world's player object use it.
#pragma once
#include <atomic>

#include "platform/base.h"

// Center-written slots.
enum SPlayerShrCenterWIData : i32 {
    SPSC_AUTH = 0,
    SPSC_ANTIENTHRAL_LEFT = 1,
    SPSC_BILL_ACCID = 2,
    SPSC_ROLEID = 3,
    SPSC_GBOSS_PARAM = 4,
    SPSC_FRIEND_NUM = 5,
    SPSC_CLIENT_LINE = 6,
    SPSC_APPELLATION = 7,
    SPSC_HOME_SVRID = 8,
    SPSC_DB_INDEX = 9,
    SPSC_BACK_FLAG = 10,
    SPSC_COUNT = 11,
};

// World-written slots.
enum SPlayerShrWorldWIData : i32 {
    SPSW_SEX = 0,
    SPSW_PROF = 1,
    SPSW_GM_FLAG = 2,  // the role's GM flag, which the center's chat records carry
    SPSW_APPEARANCE = 3,
    SPSW_LIFE_PCT = 4,
    SPSW_MANA_PCT = 5,
    SPSW_LEVEL = 6,
    SPSW_ALIVE = 7,
    SPSW_COMBAT = 8,
    SPSW_ACTIVITY = 9,
    SPSW_RANK_SCORE = 10,
    SPSW_MONEY = 11,
    SPSW_BIND_MONEY = 12,
    SPSW_EXP_LOW = 13,
    SPSW_EXP_HIGH = 14,
    SPSW_TALENT_STYLE = 15,
    SPSW_EXP_HISTORY = 16,
    SPSW_CONSTELL = 17,
    SPSW_CHANGE_BITS = 18,
    SPSW_CUR_CONTRIBUTE = 19,
    SPSW_ALL_CONTRIBUTE = 20,
    SPSW_RESERVED21 = 21,
    SPSW_TBOWL_COUNT = 22,
    SPSW_FRIEND_LIMIT = 23,
    SPSW_ANSWER_SCORE = 24,
    SPSW_INST_CHOOSER = 25,
    SPSW_COUNT = 26,
};

// Bits of world slot 18.
enum : i32 {
    SPSW_CHG_LEVEL = 1,
    SPSW_CHG_CUR_CONTRIBUTE = 2,
    SPSW_CHG_ALL_CONTRIBUTE = 4,
    SPSW_CHG_ANSWER_SCORE = 8,
    SPSW_CHG_ALL_CONTRIBUTE2 = 16,
};

class SCWPlayerShrData {
public:
    SCWPlayerShrData() { Init(); }
    SCWPlayerShrData(const SCWPlayerShrData&) = delete;
    SCWPlayerShrData& operator=(const SCWPlayerShrData&) = delete;

    // All 37 slots to 0. Only while no world holds the block.
    void Init() {
        for (auto& s : m_center) s.store(0, std::memory_order_relaxed);
        for (auto& s : m_world) s.store(0, std::memory_order_relaxed);
    }

    // Writers: the center for its slots, the world for its own; an index outside the side's range is ignored.
    void ChgCenterShrIData(SPlayerShrCenterWIData index, i32 value) {
        if (static_cast<u32>(index) < SPSC_COUNT) m_center[index].store(value, std::memory_order_relaxed);
    }
    void ChgWorldShrIData(SPlayerShrWorldWIData index, i32 value) {
        if (static_cast<u32>(index) < SPSW_COUNT) m_world[index].store(value, std::memory_order_relaxed);
    }
    // Readers, either side; 0 outside the range.
    i32 GetCenterShrIData(SPlayerShrCenterWIData index) const {
        return static_cast<u32>(index) < SPSC_COUNT ? m_center[index].load(std::memory_order_relaxed) : 0;
    }
    i32 GetWorldShrIData(SPlayerShrWorldWIData index) const {
        return static_cast<u32>(index) < SPSW_COUNT ? m_world[index].load(std::memory_order_relaxed) : 0;
    }

    // World side: raises change bits of slot 18 without disturbing bits the center has not taken yet.
    void SetChangeBits(i32 bits) { m_world[SPSW_CHANGE_BITS].fetch_or(bits, std::memory_order_acq_rel); }
    // Center side: clears slot 18 only if it still holds seen; bits raised meanwhile stay. 1 when cleared.
    i32 ClearChangeBits(i32 seen) {
        return m_world[SPSW_CHANGE_BITS].compare_exchange_strong(seen, 0, std::memory_order_acq_rel) ? 1 : 0;
    }

private:
    std::atomic<i32> m_center[SPSC_COUNT];
    std::atomic<i32> m_world[SPSW_COUNT];
};

static_assert(sizeof(SCWPlayerShrData) == 37 * 4, "37 plain 32-bit slots, center ones first");

// A world position: map template, map instance, x, y, z; coordinates of -1 mean unset.
struct SWorldPos {
    u32 mapId = 0;       // map template id
    u32 instanceId = 0;  // map instance id
    i32 x = -1;
    i32 y = -1;
    i32 z = -1;
};
