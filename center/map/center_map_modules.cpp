#include "center/map/center_map_modules.h"

#include <new>

#include "core/center_core.h"

SCenterMapMgr* SGetCenterMapMgr() { return SGetCenterModuleAs<SCenterMapMgr>(SCM_MAP); }

ICenterLogicModule* SMakeCenterMapCenterModule(u32 slot) {
    switch (slot) {
        case SCM_MAP:
            return new (std::nothrow) SCenterMapMgr;
        default:
            return nullptr;
    }
}
