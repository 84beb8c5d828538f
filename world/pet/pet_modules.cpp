#include "world/pet/pet_modules.h"

#include "core/world_core.h"

#include <new>

namespace {

template <class T>
T* WorldModule(u32 slot) {
    SWorldModuleMgr* mgr = SGetWorldModuleMgr();
    return mgr ? dynamic_cast<T*>(mgr->GetModule(slot)) : nullptr;
}

}  // namespace

SCreatureMgr* SGetCreatureMgr() { return WorldModule<SCreatureMgr>(SWM_CREATURE); }

IWorldLogicModule* SMakeWorldPetWorldModule(u32 slot) {
    switch (slot) {
        case SWM_CREATURE:
            return new (std::nothrow) SCreatureMgr;
        default:
            return nullptr;
    }
}
