// Tasks, activities and events: the world's logic modules of this subsystem, registered in the world cores' module
// managers with their ids and script globals. Each runs on the runner of its world core.
#pragma once
#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "world/task/answermgr.h"
#include "world/task/firstgift_mgr.h"
#include "world/task/task_mgr.h"
#include "world/task/world_globaltaskagent.h"

// The center's answers to the players' activity sign-ups ("WSignupMgr"), each handed to its player's sign-up
// agent; an answer for a player not on this world is dropped.
class SWorldSignupMgr : public IWorldLogicModule {
public:
    // Publishes the module as "WSignupMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SWorldSignupMgr", "WSignupMgr"); }
    // The activity the player is now signed up for (0: refused or none).
    void RspSig(u32 playerId, u32 activityId);
    void RspQuit(u32 playerId, u32 ok, i32 reason);
};

// The daily sign-in's database results (id 8): sub-operation 0 the Sign result, 1 a month's sign-ins, each
// handed to its online player; a Sign result whose player has gone mails the rule gift it earned.
class SSignupMgr : public IWorldLogicModule {
public:
    void ProcessDbRet(IProcResult* result) override;
    static void ProcessDbBusySignup(IProcResult* result);
};

// The center's clear requests of duel invitations ("FightMgr").
class SFightMgr : public IWorldLogicModule {
public:
    // Publishes the module as "FightMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SFightMgr", "FightMgr"); }
    // Clears the invitation of the player on this world whose partner is the requester.
    void ProcClearState(u32 playerId, u32 requesterId);
};

// The calling world core's module; null when the core does not carry this class in its slot.
SWorldSignupMgr* SGetWorldSignupMgr();
SSignupMgr* SGetSignupMgr();
SFightMgr* SGetFightMgr();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains this into the module factory of the world cores.
IWorldLogicModule* SMakeWorldTaskWorldModule(u32 slot);
