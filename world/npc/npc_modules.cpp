#include "world/npc/npc_modules.h"

#include "core/world_core.h"

#include <new>

namespace {

template <class T>
T* WorldModule(u32 slot) {
    SWorldModuleMgr* mgr = SGetWorldModuleMgr();
    return mgr ? dynamic_cast<T*>(mgr->GetModule(slot)) : nullptr;
}

}  // namespace

SNpcSet* SGetNpcSet() { return WorldModule<SNpcSet>(SWM_NPCSET); }

IWorldLogicModule* SMakeWorldNpcWorldModule(u32 slot) {
    switch (slot) {
        case SWM_NPCSET:
            return new (std::nothrow) SNpcSet;
        default:
            return nullptr;
    }
}
