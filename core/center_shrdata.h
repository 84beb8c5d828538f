// The process-wide block of shared 32-bit integers: feature switches, global task values, traffic counters
// and a few global numbers that the center, every world and their scripts read and change in place. One
// instance, g_CShrData; slot numbers are part of the contract between modules and scripts.
//
// Every slot is a std::atomic<i32>: switches and values are plain stores (the last store wins), counters
// change only by atomic adds. No order between different slots is promised, except that the raise of slot
// 511 follows the global task value it announces.
#pragma once
#include <atomic>

#include "platform/base.h"

// Slots with a meaning in the server's own code.
enum : i32 {
    SCSD_TASK_EXP_ADD = 0,
    SCSD_KILL_EXP_ADD = 1,
    SCSD_CHAT_CHANNEL2 = 2,
    SCSD_TRADE_ON = 3,
    SCSD_MAIL_ON = 4,
    SCSD_FRIEND_ON = 5,
    SCSD_TEAM_ON = 6,
    SCSD_AUC_SELL_ON = 7,
    SCSD_AUC_ON = 8,
    SCSD_PLAYER_STAT_SAVE = 9,
    SCSD_DEBUG = 10,
    SCSD_GTASK_FIRST = 11,        // global task id 1..500 at slot id + 10
    SCSD_GTASK_CHANGED = 511,
    SCSD_GTASK_TMP_FIRST = 512,   // temporary global task id 1..256 at slot id + 511
    SCSD_TRAFFIC_ON = 768,
    SCSD_TRAFFIC_SENT = 769,
    SCSD_TRAFFIC_BY_MSG = 770,    // 770 + first message byte
    SCSD_TRADE_TAX_FIXED = 1026,
    SCSD_TRADE_TAX_RATE = 1027,   // ten-thousandths of the amount
    SCSD_GTASK_SWITCH_FIRST = 1028,  // global task 1..4096 at slot id + 1027
    SCSD_UPGRADE_STEP = 5124,
    SCSD_UPGRADE_DIR = 5125,
    SCSD_GLOBAL_GM_ON = 5126,
    SCSD_INST_REWARD_FIRST = 5127,  // 5127 + template id x 3 + variant, template 0..511, variant 0..2
    SCSD_INST_REWARD_LAST = 6662,
    SCSD_OPEN_TIME = 6663,
    SCSD_CHANNEL_MAP_PLAYERS = 6664,
    SCSD_RANKINGS_LOADED = 6665,
    SCSD_RIDE_SKILL_ON = 6666,
    SCSD_CLIENT_LINE = 6667,
    SCSD_LEAGUE_WAR_ON = 6668,
    SCSD_CRT_FIGHT_ON = 6669,
    SCSD_NEW_DATA_ON = 6670,
    SCSD_IB_MARKET_ON = 6671,
    SCSD_GOLD_SMELT_ON = 6672,
    SCSD_TREASURE_ON = 6673,
    SCSD_ATTR_STAT_ON = 6674,
    SCSD_CONSTELLATION_ON = 6675,
};

class SCenterShrData {
public:
    static constexpr i32 kSlots = 6676;
    static constexpr u32 kGlobalTasks = 500;

    // Zero slots; start values come with Init.
    SCenterShrData() = default;
    SCenterShrData(const SCenterShrData&) = delete;
    SCenterShrData& operator=(const SCenterShrData&) = delete;

    // Zeroes every slot, then sets the start values: the switches that start on, 50 channel-map players,
    // a random reward cursor 0..11 (SLogicRand(12)) in each of 5127..6662, and the seconds clock
    // (SUnixTimeStamp) as the open time. → 1. Main thread, before any runner starts.
    i32 Init();
    // Nothing.
    void Unit() {}

    // The slot's value; 0 outside 0..6675. Any thread.
    i32 GetComData(i32 slot) const {
        return InRange(slot) ? m_slots[slot].load(std::memory_order_relaxed) : 0;
    }
    // Stores the value; nothing outside 0..6675. Any thread.
    void ChgComData(i32 slot, i32 value) {
        if (InRange(slot)) m_slots[slot].store(value, std::memory_order_relaxed);
    }
    // Atomic exchange; the previous value, or 0 outside 0..6675 (nothing changed). Any thread.
    i32 XchgComData(i32 slot, i32 value) {
        return InRange(slot) ? m_slots[slot].exchange(value, std::memory_order_acq_rel) : 0;
    }
    // Atomic add (wrapping); the previous value, or 0 outside 0..6675 (nothing changed). Any thread.
    i32 AddComData(i32 slot, i32 value) {
        return InRange(slot) ? m_slots[slot].fetch_add(value, std::memory_order_relaxed) : 0;
    }

private:
    static bool InRange(i32 slot) { return static_cast<u32>(slot) < static_cast<u32>(kSlots); }

    std::atomic<i32> m_slots[kSlots] = {};
};

static_assert(sizeof(std::atomic<i32>) == 4, "slots are plain 32-bit integers in layout");

extern SCenterShrData g_CShrData;

// Process-wide accessors on g_CShrData (any thread; the scripts of every core reach them).
i32 SGetCenterComShrData(i32 slot);
u32 SGetCenterUComShrData(i32 slot);
void SChgCenterComShrData(i32 slot, i32 value);
void SChgCenterUComShrData(i32 slot, u32 value);
// The previous value; 0 outside the block.
i32 SAddCenterComShrData(i32 slot, i32 value);
// Stores value and gives the previous one in one step; 0 outside the block.
i32 SXchgCenterComShrData(i32 slot, i32 value);
// The debug switch, slot 10.
i32 SGetCenterDebugEnable();
void SChgCenterDebugEnable(i32 enable);
// Global task values of ids 1..500 (slot id + 10); reads of other ids give 0, writes do nothing. A change
// raises slot 511 after the value is stored.
i32 SGetGlobalTaskShrData(u32 id);
void SChgGlobalTaskShrData(u32 id, i32 value);
void SModGlobalTaskShrData(u32 id, i32 delta);
// Temporary global task values of ids 1..256 (slot id + 511, no change flag) and the switches of tasks
// 1..4096 (slot id + 1027); other ids read 0 and are not written.
i32 SGetGlobalTmpTaskShrData(u32 id);
void SChgGlobalTmpTaskShrData(u32 id, i32 value);
u32 SGetGlobalTaskSwitch(u32 id);

// The trade tax of an amount: amount x rate (slot 1027) / 10000 + fixed part (slot 1026), saturated to
// 2147483647; 0 for an amount of 0 or less.
i32 SCalcTradeTax(i32 amount);
