// World-side society agents: this subsystem's logic modules, registered in the cores' module managers with their
// ids and script globals. So far each module only publishes itself; its messages, tasks and tables come with the
// subsystem's own work. Each runs on the runner of its core.
#pragma once
#include "core/logic_module.h"
#include "core/world_module_mgr.h"

class SWorldChatMgr : public IWorldLogicModule {
public:
    // Publishes the module as "ChatMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SWorldChatMgr", "ChatMgr"); }
    // Sends the player a system message by string id; no chat is carried yet.
    void SysMsgIdTo(u32, u32, u32, int, int) {}
};

class SWorldGMCmd : public IWorldLogicModule {
public:
    // Publishes the module as "GM".
    u32 Init() override { return SPublishScriptGlobal(this, "SWorldGMCmd", "GM"); }
};

class SWorldTeamAgentMgr : public IWorldLogicModule {
public:
    // Publishes the module as "TeamMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SWorldTeamAgentMgr", "TeamMgr"); }
};

class SWorldFriendAgentMgr : public IWorldLogicModule {
public:
    // Publishes the module as "FrdMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SWorldFriendAgentMgr", "FrdMgr"); }
};

class SWorldMailAgentMgr : public IWorldLogicModule {
public:
    // Publishes the module as "MailMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SWorldMailAgentMgr", "MailMgr"); }
};

class SWorldAucAgentMgr : public IWorldLogicModule {
public:
    // Publishes the module as "AucMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SWorldAucAgentMgr", "AucMgr"); }
};

class SWorldRankingMgr : public IWorldLogicModule {
public:
    // Publishes the module as "WRankMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SWorldRankingMgr", "WRankMgr"); }
};

class SLeagueMgr : public IWorldLogicModule {
public:
    // Publishes the module as "LeagueMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SLeagueMgr", "LeagueMgr"); }
};

class SWorldGameMasterMgr : public IWorldLogicModule {
public:
    // Publishes the module as "GMMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SWorldGameMasterMgr", "GMMgr"); }
};

class SConstellationMgr : public IWorldLogicModule {
public:
    // Publishes the module as "ConstellaMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SConstellationMgr", "ConstellaMgr"); }
};

// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SWorldChatMgr* SGetWorldChatMgr();
SWorldGMCmd* SGetWorldGMCmd();
SWorldTeamAgentMgr* SGetWorldTeamAgentMgr();
SWorldFriendAgentMgr* SGetWorldFriendAgentMgr();
SWorldMailAgentMgr* SGetWorldMailAgentMgr();
SWorldAucAgentMgr* SGetWorldAucAgentMgr();
SWorldRankingMgr* SGetWorldRankingMgr();
SLeagueMgr* SGetLeagueMgr();
SWorldGameMasterMgr* SGetGameMasterMgr();
SConstellationMgr* SGetConstellationMgr();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
IWorldLogicModule* SMakeWorldSocietyWorldModule(u32 slot);
