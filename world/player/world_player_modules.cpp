/*
 * Builds the player-side world modules by registration slot and looks up the verification module
 * by its own.
 */
#include "world/player/world_player_modules.h"

#include "core/world_core.h"

#include <new>


SWorldVerifyMgr* SGetWorldVerifyMgr() { return SGetWorldModuleAs<SWorldVerifyMgr>(SWM_VERIFY); }

// Null means either a slot this subsystem does not make or a failed allocation; the result does
// not tell which.
IWorldLogicModule* SMakeWorldPlayerWorldModule(u32 slot) {
    switch (slot) {
        case SWM_DIALOGUE:
            return new (std::nothrow) SWorldDialogueMgr;
        case SWM_PLAYERSET:
            return new (std::nothrow) SPlayerSet;
        case SWM_PLAYERTRANSPORT:
            return new (std::nothrow) SWorldPlayerTransport;
        case SWM_VERIFY:
            return new (std::nothrow) SWorldVerifyMgr;
        default:
            return nullptr;
    }
}
