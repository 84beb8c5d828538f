#include "world/combat/combat_modules.h"

#include "core/world_core.h"

#include <new>

namespace {

template <class T>
T* WorldModule(u32 slot) {
    SWorldModuleMgr* mgr = SGetWorldModuleMgr();
    return mgr ? dynamic_cast<T*>(mgr->GetModule(slot)) : nullptr;
}

}  // namespace

SSkillMgr* SGetSkillMgr() { return WorldModule<SSkillMgr>(SWM_SKILL); }
SStatusMgr* SGetStatusMgr() { return WorldModule<SStatusMgr>(SWM_STATUS); }
SMissleSet* SGetMissleSet() { return WorldModule<SMissleSet>(SWM_MISSLESET); }

IWorldLogicModule* SMakeWorldCombatWorldModule(u32 slot) {
    switch (slot) {
        case SWM_SKILL:
            return new (std::nothrow) SSkillMgr;
        case SWM_STATUS:
            return new (std::nothrow) SStatusMgr;
        case SWM_MISSLESET:
            return new (std::nothrow) SMissleSet;
        default:
            return nullptr;
    }
}
