// Maps and instances: this subsystem's logic modules, registered in the cores' module managers with their ids and
// script globals. So far each module only publishes itself; its messages, tasks and tables come with the
// subsystem's own work. Each runs on the runner of its core.
#pragma once
#include "core/center_module_mgr.h"
#include "core/logic_module.h"
#include "core/world_module_mgr.h"

class SMapSet : public IWorldLogicModule {
public:
    // Publishes the module as "MapSet".
    u32 Init() override { return SPublishScriptGlobal(this, "SMapSet", "MapSet"); }
};

class SCenterMapMgr : public ICenterLogicModule {
public:
    // Publishes the module as "CMapMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterMapMgr", "CMapMgr"); }
    // The world that holds an enterable instance of the template (the instance found goes to instanceOut);
    // 0 or less when none. No instance is held yet.
    i32 FindEnterableInsWorld(u32, u32, u32*) { return 0; }
};

// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SMapSet* SGetMapSet();
SCenterMapMgr* SGetCenterMapMgr();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
IWorldLogicModule* SMakeWorldMapWorldModule(u32 slot);
ICenterLogicModule* SMakeWorldMapCenterModule(u32 slot);
