#include "world/item/center_itemmgr.h"

#include <cstdio>
#include <cstring>

#include "core/center_communication.h"
#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/time_task.h"
#include "world/item/item_cfgs.h"

namespace {

SCenterItemMgr::SClockFn g_clock = nullptr;

u32 Now() { return g_clock ? g_clock() : static_cast<u32>(SUnixTimeStamp()); }

void Drop(const char* why, int len, int n) {
    char line[128];
    std::snprintf(line, sizeof line, "Treasure announcement dropped (%s): length %d, %d items", why, len, n);
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 5);
}

}  // namespace

void SCenterItemMgr::SetClock(SClockFn clock) { g_clock = clock; }

u32 SCenterItemMgr::Init() {
    if (!SRegTimeTask(STTL_1000MS, &SCenterItemMgr::OnTick, this)) return 0;
    m_lastStep = Now();
    return 1;
}

void SCenterItemMgr::ProcessWorldMsg(u32, const u8* msg, int len) {
    if (!msg || len < 2 || msg[1] != 0) return;
    if (len < 22) return Drop("short head", len, -1);
    const i32 n = msg[20];
    if (n > kMaxTreasureItems) return Drop("too many items", len, n);
    const i32 size = 22 + 256 * n;
    if (len < size) return Drop("short body", len, n);
    static u8 out[kMaxRelay];
    std::memcpy(out, msg, static_cast<size_t>(size));
    out[0] = 16;
    out[1] = 0;
    out[18] = 0;
    SSendMsgToWorld(0xFFFFFFFEu, out, size);
}

void SCenterItemMgr::StepUpgradePhase() {
    i32 phase = SGetCenterComShrData(SCSD_UPGRADE_STEP);
    if (SGetCenterComShrData(SCSD_UPGRADE_DIR) != 0) {
        if (++phase > 4) {
            SChgCenterComShrData(SCSD_UPGRADE_DIR, 0);
            phase = 3;
        }
    } else if (--phase < 0) {
        SChgCenterComShrData(SCSD_UPGRADE_DIR, 1);
        phase = 1;
    }
    SChgCenterComShrData(SCSD_UPGRADE_STEP, phase);
}

void SCenterItemMgr::Active() {
    const SItemCfg* cfg = SGetItemCfg();
    const i64 interval = cfg ? cfg->Int(SICS_COMMON, SICK_UPGRADE_REFRESH_INTERVAL) : 0;
    const u32 now = Now();
    if (static_cast<i64>(now) - static_cast<i64>(m_lastStep) < interval) return;
    m_lastStep = now;
    StepUpgradePhase();
}
