// The world's GM question box module ("GMMgr"): takes the question box's database results (id 6) to the
// player the context names. Each world's runner.
#pragma once
#include "core/logic_module.h"
#include "core/world_module_mgr.h"

class SWorldGameMasterMgr : public IWorldLogicModule {
public:
    // Publishes the module as "GMMgr".
    u32 Init() override;
    // Context [6][op][u32 player id]...: to that online player's GM agent; others dropped.
    void ProcessDbRet(IProcResult* result) override;
};

// The calling world core's module; null when the core does not carry it.
SWorldGameMasterMgr* SGetGameMasterMgr();
