/*
 * Looks up this subsystem's modules in the running core and creates them by slot for the module
 * factories.
 */
#include "world/item/item_modules.h"

#include <new>

#include "core/center_core.h"
#include "core/world_core.h"

SObjSet* SGetObjSet() { return SGetWorldModuleAs<SObjSet>(SWM_OBJSET); }
SCenterItemMgr* SGetCenterItemMgr() { return SGetCenterModuleAs<SCenterItemMgr>(SCM_ITEM); }

// Null means either a slot that belongs elsewhere or a failed allocation, so the caller cannot
// tell the two apart from the result.
IWorldLogicModule* SMakeWorldItemWorldModule(u32 slot) {
    switch (slot) {
        case SWM_ITEM:
            return new (std::nothrow) SItemMgr;
        case SWM_OBJSET:
            return new (std::nothrow) SObjSet;
        case SWM_IBSHOP:
            return new (std::nothrow) SWorldIBShopMgr;
        default:
            return nullptr;
    }
}

ICenterLogicModule* SMakeWorldItemCenterModule(u32 slot) {
    switch (slot) {
        case SCM_ITEM:
            return new (std::nothrow) SCenterItemMgr;
        case SCM_IBSHOP:
            return new (std::nothrow) SCenterIBShop;
        default:
            return nullptr;
    }
}
