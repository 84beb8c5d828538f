#include "world/map/map_modules.h"

#include "core/center_core.h"
#include "core/world_core.h"

#include <new>

namespace {

template <class T>
T* WorldModule(u32 slot) {
    SWorldModuleMgr* mgr = SGetWorldModuleMgr();
    return mgr ? dynamic_cast<T*>(mgr->GetModule(slot)) : nullptr;
}

template <class T>
T* CenterModule(u32 slot) {
    SCenterModuleMgr* mgr = SGetCenterModuleMgr();
    return mgr ? dynamic_cast<T*>(mgr->GetModule(slot)) : nullptr;
}

}  // namespace

SMapSet* SGetMapSet() { return WorldModule<SMapSet>(SWM_MAPSET); }
SCenterMapMgr* SGetCenterMapMgr() { return CenterModule<SCenterMapMgr>(SCM_MAP); }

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
