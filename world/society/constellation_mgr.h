// The world's constellation module "ConstellaMgr": the birthday writes' answers (database id 9, context
// [9, kind, player id, ...]) and the center's speed match (family 13 kind 0, 90 bytes), each handed to the
// player's constellation; and the sign of a date. World runner.
#pragma once
#include "core/logic_module.h"
#include "platform/base.h"

class SConstellationMgr : public IWorldLogicModule {
public:
    // Publishes the module as "ConstellaMgr"; 0 when that fails.
    u32 Init() override;
    void ProcessCenterMsg(const u8* msg, int len) override;
    void ProcessDbRet(IProcResult* r) override;
    // The zodiac sign 0..11 of a month and day; -1 for a date the calendar does not have.
    static i32 GetConstellByDataTime(i32 month, i32 day);
};
