#include "world/npc/npc_modules.h"

#include "core/world_core.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

#include <new>

i32 SNpcSet::Create(u32 templateId, i32 level, i32, i32, i32, i32) {
    if (templateId == 0) return -1;
    i32 idx = SNpcStore::Create(1, -1);
    if (idx < 0) return -1;
    SNpcStore::GetNpc(idx)->SetTemplate(templateId, level);
    return idx;
}

void SNpcSet::Destroy(i32 index) { SNpcStore::Destroy(index); }

SNpcSet* SGetNpcSet() { return SGetWorldModuleAs<SNpcSet>(SWM_NPCSET); }

IWorldLogicModule* SMakeWorldNpcWorldModule(u32 slot) {
    switch (slot) {
        case SWM_NPCSET:
            return new (std::nothrow) SNpcSet;
        default:
            return nullptr;
    }
}
