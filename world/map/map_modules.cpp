#include "world/map/map_modules.h"

#include "core/center_core.h"
#include "core/world_core.h"

#include <new>

SMapSet* SGetMapSet() { return SGetWorldModuleAs<SMapSet>(SWM_MAPSET); }
SCenterMapMgr* SGetCenterMapMgr() { return SGetCenterModuleAs<SCenterMapMgr>(SCM_MAP); }

IWorldLogicModule* SMakeWorldMapWorldModule(u32 slot) {
    switch (slot) {
        case SWM_MAPSET:
            return new (std::nothrow) SMapSet;
        default:
            return nullptr;
    }
}

ICenterLogicModule* SMakeWorldMapCenterModule(u32 slot) {
    switch (slot) {
        case SCM_MAP:
            return new (std::nothrow) SCenterMapMgr;
        default:
            return nullptr;
    }
}
