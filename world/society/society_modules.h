// World-side society agents: this subsystem's logic modules, registered in the cores' module managers with their
// ids and script globals; each handles its messages, timed tasks, tables and database results. Each runs on the
// runner of its core.
#pragma once
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "platform/logic_uuid.h"
#include "world/society/constellation_mgr.h"
#include "world/society/world_aucagent_mgr.h"
#include "world/society/world_chatmgr.h"
#include "world/society/world_gamemaster_mgr.h"
#include "world/society/world_gm_cmd.h"
#include "world/society/world_mailagent_mgr.h"
#include "world/society/wplayer_friendagentmgr.h"
#include "world/society/world_teamagent_mgr.h"
#include "world/society/leaguemgr.h"
#include "world/society/world_ranking_mgr.h"

// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SWorldMailAgentMgr* SGetWorldMailAgentMgr();
SWorldAucAgentMgr* SGetWorldAucAgentMgr();
SConstellationMgr* SGetConstellationMgr();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
IWorldLogicModule* SMakeWorldSocietyWorldModule(u32 slot);
