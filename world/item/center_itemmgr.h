// The center's item module: relays the worlds' treasure announcements to every world and steps the
// upgrade-rate phase that every world's item lists read. Runs on the center runner.
#pragma once
#include "core/logic_module.h"
#include "platform/base.h"

class SCenterItemMgr : public ICenterLogicModule {
public:
    typedef u32 (*SClockFn)();
    // The largest relayed announcement: 22 bytes of head and 50 texts of 256 bytes.
    static constexpr i32 kMaxTreasureItems = 50;
    static constexpr i32 kMaxRelay = 22 + 256 * kMaxTreasureItems;

    // Registers the one-second task that runs Active and stamps the current second; 0 when the
    // registration fails.
    u32 Init() override;
    void Unit() override {}
    // Family 9: sub 0 (the treasure announcement) goes to every world as family 16; an announcement
    // shorter than its count says, or with more than 50 texts, is logged and dropped. Others are ignored.
    void ProcessWorldMsg(u32 worldId, const u8* msg, int len) override;
    // Once a second: after item_upgrade_refresh_interval seconds the phase (shared 5124) steps with its
    // direction (shared 5125): 1, 2, 3, 4, 3, 2, 1, 0, 1, ... from (0, 0).
    void Active();
    // Steps the phase once (what Active does when the interval has passed).
    static void StepUpgradePhase();
    // The seconds clock (null: Unix seconds); tests pass their own.
    static void SetClock(SClockFn clock);

private:
    static void OnTick(void* self) { static_cast<SCenterItemMgr*>(self)->Active(); }
    u32 m_lastStep = 0;
};
