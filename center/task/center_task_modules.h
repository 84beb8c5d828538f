// Tasks, activities and events: the center's logic modules of this subsystem, registered in the center's module
// manager with their ids and script globals: the quiz (center_answermgr.h), the server-opening rank awards
// (center_firstgiftmgr.h), the pet fight ladder (center_crtactivity_mgr.h), duels (center_fightmgr.h) and the
// verification interval (center_verifymgr.h). Each runs on the center runner.
#pragma once
#include "center/task/center_answermgr.h"
#include "center/task/center_crtactivity_mgr.h"
#include "center/task/center_fightmgr.h"
#include "center/task/center_firstgiftmgr.h"
#include "center/task/center_verifymgr.h"
#include "core/center_module_mgr.h"
#include "core/logic_module.h"

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains this into the module factory of the center core.
ICenterLogicModule* SMakeCenterTaskCenterModule(u32 slot);
