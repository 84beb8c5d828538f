// Center-side society services: this subsystem's logic modules, registered in the cores' module managers with their
// ids and script globals; each handles its messages, timed tasks, tables and database results. Each runs on the
// runner of its core.
#pragma once
#include <string>
#include <vector>

#include "center/society/center_auctionmgr.h"
#include "center/society/center_friendmgr.h"
#include "center/society/center_gm_cmd.h"
#include "center/society/center_leaguemgr.h"
#include "center/society/center_mailmgr.h"
#include "center/society/center_signupmgr.h"
#include "center/society/center_teammgr.h"
#include "center/society/center_chatmgr.h"
#include "center/society/center_constell_mgr.h"
#include "center/society/center_ranking_mgr.h"
#include "center/society/instance_ranking.h"
#include "center/society/center_taskvalue_mgr.h"
#include "core/center_module_mgr.h"
#include "core/logic_module.h"
#include "platform/logic_uuid.h"

class ICPlayer;

// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SRemoteCenterSignupMgr* SRemoteGetCenterSignupMgr();
SCenterSignupMgr* SGetCenterSignupMgr();
SCenterMailMgr* SGetCenterMailMgr();
SCenterAucMgr* SGetCenterAucMgr();
SCLeagueMgr* SGetCenterLeagueMgr();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
ICenterLogicModule* SMakeCenterSocietyCenterModule(u32 slot);
