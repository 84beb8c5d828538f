// The NPC subsystem's tables of the world list: the template table (world/npc/npc_template_cfg.h), the
// settings (world/npc/npc_cfg.h), the PK relations (world/npc/npc_pkrelation_cfg.h), the drops
// (world/npc/npc_drop_cfg.h), the figures and their resources (world/npc/npc_figure_cfg.h), the motions
// (world/npc/npc_motion_cfg.h) and the animation tables (world/npc/npc_anicfg.h).
#pragma once
#include "core/cfg_list.h"
#include "core/cfg_standin.h"
#include "world/npc/npc_anicfg.h"
#include "world/npc/npc_cfg.h"
#include "world/npc/npc_drop_cfg.h"
#include "world/npc/npc_figure_cfg.h"
#include "world/npc/npc_motion_cfg.h"
#include "world/npc/npc_pkrelation_cfg.h"
#include "world/npc/npc_template_cfg.h"

// Registers this subsystem's table named name: RegCfg's result (0 for a name already taken or no manager);
// -1 for a name that is not one of its tables. Main thread, start-up.
i32 SRegWorldNpcCfg(ILogicCfgMgr* mgr, const char* name);

// The calling core's versions: a world's from its list, and for those marked "both" the center's from the
// center list on the center runner; null elsewhere (core/cfg_list.h).
SNpcTemplateSet* SGetNpcTemplateSet();
SNpcPKRelationSet* SGetPKRelationSet();
SNpcCfg* SGetNpcCfg();
SNpcDropSet* SGetNpcDropSet();
SNpcFigureSet* SGetNpcFigureSet();

// The tables with loaders of their own.
SNpcMotionSet* GetNpcMotionSet();
SNpcAniCfgSet* SGetAniCfgSet();
SNpcResSet* SGetNpcResSet();
// The animation-name set of the calling world's "Anicfgs" version; null off a world.
const SNpcAnimationNameSet* SGetNpcAnimationNameSet();

