/*
 * Makes the pet module for its own slot, and gives null for other slots or when allocation fails.
 */
#include "world/pet/pet_modules.h"

#include "core/world_core.h"

#include <new>

SCreatureMgr* SGetCreatureMgr() { return SGetWorldModuleAs<SCreatureMgr>(SWM_CREATURE); }

IWorldLogicModule* SMakeWorldPetWorldModule(u32 slot) {
    switch (slot) {
        case SWM_CREATURE:
            return new (std::nothrow) SCreatureMgr;
        default:
            return nullptr;
    }
}
