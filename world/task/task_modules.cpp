/*
 * Creates this subsystem's world modules, finds them again for the calling core and hands center
 * answers to the players concerned. SMakeWorldTaskWorldModule fills a slot with a class, and the
 * accessors look the module up by the same slot, so both must agree on the pairing. The relay
 * methods go through Find and do nothing for a player who is not on this world.
 */
#include "world/task/task_modules.h"

#include "core/world_core.h"

#include <new>

#include "core/server_core.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "world/player/player.h"
#include "world/player/playerset.h"

SWorldGlobalTaskAgentMgr* SGetWorldGlobalTaskMgr() { return SGetWorldModuleAs<SWorldGlobalTaskAgentMgr>(SWM_GLOBALTASKAGENT); }
STaskMgr* SGetTaskMgr() { return SGetWorldModuleAs<STaskMgr>(SWM_TASK); }
SWorldSignupMgr* SGetWorldSignupMgr() { return SGetWorldModuleAs<SWorldSignupMgr>(SWM_SIGNUP); }
SSignupMgr* SGetSignupMgr() { return SGetWorldModuleAs<SSignupMgr>(SWM_SIGNUPMGR); }
SFightMgr* SGetFightMgr() { return SGetWorldModuleAs<SFightMgr>(SWM_FIGHT); }

namespace {

// Null both when the core has no player set and when the player is not in it, so callers need one
// check.
SPlayer* Find(u32 playerId) {
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->FindPlayer(playerId) : nullptr;
}

}  // namespace

void SWorldSignupMgr::RspSig(u32 playerId, u32 activityId) {
    if (SPlayer* p = Find(playerId)) p->GetSignuper().OnRspSig(activityId);
}

void SWorldSignupMgr::RspQuit(u32 playerId, u32 ok, i32 reason) {
    if (SPlayer* p = Find(playerId)) p->GetSignuper().OnRspQuit(ok, reason);
}

void SFightMgr::ProcClearState(u32 playerId, u32 requesterId) {
    if (SPlayer* p = Find(playerId)) p->GetFight().ClearBy(requesterId);
}

// Makes the object only; calling Init and deleting it are left to the caller. A null result can
// also mean that the allocation failed, not just a foreign slot.
IWorldLogicModule* SMakeWorldTaskWorldModule(u32 slot) {
    switch (slot) {
        case SWM_GLOBALTASKAGENT:
            return new (std::nothrow) SWorldGlobalTaskAgentMgr;
        case SWM_TASK:
            return new (std::nothrow) STaskMgr;
        case SWM_SIGNUP:
            return new (std::nothrow) SWorldSignupMgr;
        case SWM_SIGNUPMGR:
            return new (std::nothrow) SSignupMgr;
        case SWM_ANSWER:
            return new (std::nothrow) SAnswerMgr;
        case SWM_FIGHT:
            return new (std::nothrow) SFightMgr;
        case SWM_FIRSTGIFT:
            return new (std::nothrow) SFirstGiftMgr;
        default:
            return nullptr;
    }
}
