// Tasks, activities and events: the world's logic modules of this subsystem, registered in the world cores' module
// managers with their ids and script globals. So far each module only publishes itself; its messages, tasks and
// tables come with the subsystem's own work. Each runs on the runner of its world core.
#pragma once
#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "world/task/answermgr.h"
#include "world/task/firstgift_mgr.h"
#include "world/task/task_mgr.h"
#include "world/task/world_globaltaskagent.h"

class SWorldSignupMgr : public IWorldLogicModule {
public:
    // Publishes the module as "WSignupMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SWorldSignupMgr", "WSignupMgr"); }
};

// The daily sign-in's database results (id 8): sub-operation 0 the Sign result, 1 a month's sign-ins, each
// handed to its online player; a Sign result whose player has gone mails the rule gift it earned.
class SSignupMgr : public IWorldLogicModule {
public:
    void ProcessDbRet(IProcResult* result) override;
    static void ProcessDbBusySignup(IProcResult* result);
};

class SFightMgr : public IWorldLogicModule {
public:
    // Publishes the module as "FightMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SFightMgr", "FightMgr"); }
};

// The calling world core's module; null when the core does not carry this class in its slot.
SWorldSignupMgr* SGetWorldSignupMgr();
SSignupMgr* SGetSignupMgr();
SFightMgr* SGetFightMgr();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains this into the module factory of the world cores.
IWorldLogicModule* SMakeWorldTaskWorldModule(u32 slot);
