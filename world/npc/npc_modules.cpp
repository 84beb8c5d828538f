#include "world/npc/npc_modules.h"

#include "core/world_core.h"

#include <new>

SNpcSet* SGetNpcSet() { return SGetWorldModuleAs<SNpcSet>(SWM_NPCSET); }

IWorldLogicModule* SMakeWorldNpcWorldModule(u32 slot) {
    switch (slot) {
        case SWM_NPCSET:
            return new (std::nothrow) SNpcSet;
        default:
            return nullptr;
    }
}
