/*
 * Holds the single block of shared slots and the free functions through which other code reaches
 * it. Plain accessors pass a slot number straight on, while the global task functions first check
 * the id and turn it into a slot. Init must run before the start values can be relied on, since
 * until then every slot is zero.
 */
#include "core/center_shrdata.h"

#include "core/server_core.h"
#include "core/server_interface_imp.h"

SCenterShrData g_CShrData;

i32 SCenterShrData::Init() {
    // Switches missing from the list below, such as SCSD_AUC_ON, start off because of this pass.
    for (std::atomic<i32>& s : m_slots) s.store(0, std::memory_order_relaxed);
    static const i32 kOn[] = {SCSD_TRADE_ON,       SCSD_MAIL_ON,       SCSD_FRIEND_ON,   SCSD_TEAM_ON,
                              SCSD_AUC_SELL_ON,    SCSD_PLAYER_STAT_SAVE, SCSD_GLOBAL_GM_ON, SCSD_RIDE_SKILL_ON,
                              SCSD_LEAGUE_WAR_ON,  SCSD_CRT_FIGHT_ON,  SCSD_NEW_DATA_ON, SCSD_IB_MARKET_ON,
                              SCSD_TREASURE_ON};
    for (i32 slot : kOn) ChgComData(slot, 1);
    ChgComData(SCSD_CHANNEL_MAP_PLAYERS, 50);
    for (i32 slot = SCSD_INST_REWARD_FIRST; slot <= SCSD_INST_REWARD_LAST; ++slot)
        ChgComData(slot, static_cast<i32>(SLogicRand(12)));
    ChgComData(SCSD_OPEN_TIME, static_cast<i32>(static_cast<u32>(SUnixTimeStamp())));
    return 1;
}

i32 SGetCenterComShrData(i32 slot) { return g_CShrData.GetComData(slot); }
u32 SGetCenterUComShrData(i32 slot) { return static_cast<u32>(g_CShrData.GetComData(slot)); }
void SChgCenterComShrData(i32 slot, i32 value) { g_CShrData.ChgComData(slot, value); }
void SChgCenterUComShrData(i32 slot, u32 value) { g_CShrData.ChgComData(slot, static_cast<i32>(value)); }
i32 SAddCenterComShrData(i32 slot, i32 value) { return g_CShrData.AddComData(slot, value); }
i32 SXchgCenterComShrData(i32 slot, i32 value) { return g_CShrData.XchgComData(slot, value); }
i32 SGetCenterDebugEnable() { return g_CShrData.GetComData(SCSD_DEBUG); }
void SChgCenterDebugEnable(i32 enable) { g_CShrData.ChgComData(SCSD_DEBUG, enable); }

namespace {
bool IsGlobalTask(u32 id) { return id >= 1 && id <= SCenterShrData::kGlobalTasks; }
// Id 1 lands on slot 11 and id 500 on slot 510, just below the change flag at 511, so an unchecked
// id of 501 would overwrite the flag.
i32 GlobalTaskSlot(u32 id) { return static_cast<i32>(id) + SCSD_GTASK_FIRST - 1; }
}  // namespace

i32 SGetGlobalTmpTaskShrData(u32 id) {
    return id >= 1 && id <= 256 ? g_CShrData.GetComData(static_cast<i32>(id) + SCSD_GTASK_TMP_FIRST - 1) : 0;
}

void SChgGlobalTmpTaskShrData(u32 id, i32 value) {
    if (id >= 1 && id <= 256) g_CShrData.ChgComData(static_cast<i32>(id) + SCSD_GTASK_TMP_FIRST - 1, value);
}

u32 SGetGlobalTaskSwitch(u32 id) {
    return id >= 1 && id <= 4096 ? static_cast<u32>(g_CShrData.GetComData(static_cast<i32>(id) + SCSD_GTASK_SWITCH_FIRST - 1))
                                 : 0;
}

i32 SGetGlobalTaskShrData(u32 id) { return IsGlobalTask(id) ? g_CShrData.GetComData(GlobalTaskSlot(id)) : 0; }

void SChgGlobalTaskShrData(u32 id, i32 value) {
    if (!IsGlobalTask(id)) return;
    g_CShrData.ChgComData(GlobalTaskSlot(id), value);
    // Slot stores are relaxed, so this fence keeps the value ahead of the flag. A reader that
    // takes the flag with XchgComData and gets 1 also sees the new value.
    std::atomic_thread_fence(std::memory_order_release);
    g_CShrData.ChgComData(SCSD_GTASK_CHANGED, 1);
}

void SModGlobalTaskShrData(u32 id, i32 delta) {
    if (!IsGlobalTask(id)) return;
    // An atomic add, so deltas from several threads at once all count.
    g_CShrData.AddComData(GlobalTaskSlot(id), delta);
    std::atomic_thread_fence(std::memory_order_release);
    g_CShrData.ChgComData(SCSD_GTASK_CHANGED, 1);
}

i32 SCalcTradeTax(i32 amount) {
    if (amount <= 0) return 0;
    // Widened to 64 bits because the product can pass 32. Amount 20000 at rate 250 with fixed part
    // 5 gives 500 + 5 = 505; amount 30 gives 7500 / 10000 = 0, leaving only the fixed part.
    i64 tax = static_cast<i64>(amount) * g_CShrData.GetComData(SCSD_TRADE_TAX_RATE) / 10000 +
              g_CShrData.GetComData(SCSD_TRADE_TAX_FIXED);
    if (tax > 2147483647) return 2147483647;
    if (tax < -2147483647 - 1) return -2147483647 - 1;
    return static_cast<i32>(tax);
}
