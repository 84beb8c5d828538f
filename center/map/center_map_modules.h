// The center's map manager, the center side of maps and instances: registered in the center's module manager
// with its id and script global. Stand-in until the worlds report their maps: it knows which world runs which
// map from the process-wide list that the worlds' map sets keep. Runs on the center runner.
#pragma once
#include "core/center_module_mgr.h"
#include "core/logic_module.h"
#include "core/running_map_list.h"

class SCenterMapMgr : public ICenterLogicModule {
public:
    // Publishes the module as "CMapMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterMapMgr", "CMapMgr"); }
    // The world that runs the template's instance (instance 0: its lowest-numbered running instance, whose
    // id goes to instanceOut); 0 when no world runs one.
    i32 FindEnterableInsWorld(u32 templateId, u32 instanceId, u32* instanceOut) {
        return static_cast<i32>(SRunningMapList::Find(templateId, instanceId, instanceOut));
    }
};

// The center core's module; null when the core does not carry this class in its slot.
SCenterMapMgr* SGetCenterMapMgr();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains this into the module factory of the center core.
ICenterLogicModule* SMakeCenterMapCenterModule(u32 slot);
