// Items, trade and shops: this subsystem's logic modules, registered in the cores' module managers with their ids
// and script globals. So far each module only publishes itself; its messages, tasks and tables come with the
// subsystem's own work. Each runs on the runner of its core.
#pragma once
#include "core/center_module_mgr.h"
#include "core/logic_module.h"
#include "core/world_module_mgr.h"

class SItemMgr : public IWorldLogicModule {
public:
    // Publishes the module as "ItemMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SItemMgr", "ItemMgr"); }
};

class SObjSet : public IWorldLogicModule {
};

class SWorldIBShopMgr : public IWorldLogicModule {
};

class SCenterItemMgr : public ICenterLogicModule {
};

class SCenterIBShop : public ICenterLogicModule {
public:
    // Publishes the module as "CIBMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterIBShop", "CIBMgr"); }
};

// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SItemMgr* SGetItemMgr();
SObjSet* SGetObjSet();
SCenterItemMgr* SGetCenterItemMgr();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
IWorldLogicModule* SMakeWorldItemWorldModule(u32 slot);
ICenterLogicModule* SMakeWorldItemCenterModule(u32 slot);
