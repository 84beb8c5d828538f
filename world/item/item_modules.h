// Items, trade and shops: this subsystem's logic modules, registered in the cores' module managers with their ids
// and script globals. Each runs on the runner of its core.
#pragma once
#include <atomic>
#include <memory>
#include <vector>

#include "core/center_module_mgr.h"
#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "platform/logic_math.h"
#include "world/item/center_itemmgr.h"
#include "world/item/item.h"
#include "world/item/itemmgr.h"
#include "world/item/objset.h"
#include "world/item/world_ibshopmgr.h"

class SCenterIBShop : public ICenterLogicModule {
public:
    // Publishes the module as "CIBMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterIBShop", "CIBMgr"); }
};

// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SObjSet* SGetObjSet();
SCenterItemMgr* SGetCenterItemMgr();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
IWorldLogicModule* SMakeWorldItemWorldModule(u32 slot);
ICenterLogicModule* SMakeWorldItemCenterModule(u32 slot);
