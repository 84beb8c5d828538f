#include "world/combat/combat_modules.h"

#include "core/world_core.h"

#include <new>

SSkillMgr* SGetSkillMgr() { return SGetWorldModuleAs<SSkillMgr>(SWM_SKILL); }
SStatusMgr* SGetStatusMgr() { return SGetWorldModuleAs<SStatusMgr>(SWM_STATUS); }
SMissleSet* SGetMissleSet() { return SGetWorldModuleAs<SMissleSet>(SWM_MISSLESET); }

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
