// Center login, players and links: this subsystem's logic modules, registered in the cores' module managers with
// their ids and script globals. So far each module only publishes itself; its messages, tasks and tables come with
// the subsystem's own work. Each runs on the runner of its core.
#pragma once
#include "core/center_module_mgr.h"
#include "core/logic_module.h"
#include "center/login/cross_svr.h"
#include "center/login/center_loginmgr.h"

class SCenterPlayerMgr : public ICenterLogicModule {
public:
    // Publishes the module as "CPlayerMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterPlayerMgr", "CPlayerMgr"); }
};

class SCenterPlayerTransport : public ICenterLogicModule {
public:
    // Publishes the module as "Trans".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterPlayerTransport", "Trans"); }
};

// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SCenterPlayerMgr* SGetCenterPlayerMgr();
SCenterPlayerTransport* SGetCenterPlayerTransport();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
ICenterLogicModule* SMakeCenterLoginCenterModule(u32 slot);
