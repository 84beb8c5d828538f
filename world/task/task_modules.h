// Tasks, activities and events: this subsystem's logic modules, registered in the cores' module managers with their
// ids and script globals. So far each module only publishes itself; its messages, tasks and tables come with the
// subsystem's own work. Each runs on the runner of its core.
#pragma once
#include "core/center_module_mgr.h"
#include "core/logic_module.h"
#include "core/world_module_mgr.h"

class SWorldGlobalTaskAgentMgr : public IWorldLogicModule {
public:
    // Publishes the module as "GTask".
    u32 Init() override { return SPublishScriptGlobal(this, "SWorldGlobalTaskAgentMgr", "GTask"); }
};

class STaskMgr : public IWorldLogicModule {
public:
    // Publishes the module as "TaskMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "STaskMgr", "TaskMgr"); }
};

class SWorldSignupMgr : public IWorldLogicModule {
public:
    // Publishes the module as "WSignupMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SWorldSignupMgr", "WSignupMgr"); }
};

class SSignupMgr : public IWorldLogicModule {
};

class SAnswerMgr : public IWorldLogicModule {
public:
    // Publishes the module as "AnswerMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SAnswerMgr", "AnswerMgr"); }
};

class SFightMgr : public IWorldLogicModule {
public:
    // Publishes the module as "FightMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SFightMgr", "FightMgr"); }
};

class SFirstGiftMgr : public IWorldLogicModule {
public:
    // Publishes the module as "FirstGiftMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SFirstGiftMgr", "FirstGiftMgr"); }
};

class SCenterAnswerMgr : public ICenterLogicModule {
public:
    // Publishes the module as "CAnswerMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterAnswerMgr", "CAnswerMgr"); }
    // A player's new answer score; no answer activity runs yet.
    void OnPlyAnswerScoreChg(u32, i32) {}
};

class SCenterFightMgr : public ICenterLogicModule {
public:
    // Publishes the module as "CFightMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterFightMgr", "CFightMgr"); }
};

class SCenterFirstGiftMGr : public ICenterLogicModule {
public:
    // Publishes the module as "CFirstGiftMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterFirstGiftMGr", "CFirstGiftMgr"); }
};

class SCenterVerifyMgr : public ICenterLogicModule {
public:
    // Publishes the module as "CVerifyMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterVerifyMgr", "CVerifyMgr"); }
};

class SCenterCrtAtyMgr : public ICenterLogicModule {
public:
    // Publishes the module as "CCrtAtyMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterCrtAtyMgr", "CCrtAtyMgr"); }
};

// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SWorldGlobalTaskAgentMgr* SGetWorldGlobalTaskMgr();
STaskMgr* SGetTaskMgr();
SWorldSignupMgr* SGetWorldSignupMgr();
SSignupMgr* SGetSignupMgr();
SAnswerMgr* SGetAnswerMgr();
SFightMgr* SGetFightMgr();
SFirstGiftMgr* SGetFirstGiftMgr();
SCenterAnswerMgr* SGetCenterAnswerMgr();
SCenterFightMgr* SGetCenterFightMgr();
SCenterFirstGiftMGr* SGetCFirstGiftMgr();
SCenterVerifyMgr* SGetCenterVerifyMgr();
SCenterCrtAtyMgr* SGetCenterCrtAtyMgr();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
IWorldLogicModule* SMakeWorldTaskWorldModule(u32 slot);
ICenterLogicModule* SMakeWorldTaskCenterModule(u32 slot);
