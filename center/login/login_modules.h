// Center login, players and links: this subsystem's logic modules, registered in the cores' module managers with
// their ids and script globals. Each runs on the runner of its core.
#pragma once
#include "core/center_module_mgr.h"
#include "core/logic_module.h"
#include "center/login/cross_svr.h"
#include "center/login/center_loginmgr.h"
#include "center/login/center_playermgr.h"
#include "center/login/center_player_transport.h"

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
ICenterLogicModule* SMakeCenterLoginCenterModule(u32 slot);
