#include "server/server_parts.h"

#include "center/login/login_modules.h"
#include "center/login/login_scence_cfg.h"
#include "center/society/center_society_modules.h"
#include "core/center_module_mgr.h"
#include "core/core_cfgs.h"
#include "core/logiccfg.h"
#include "core/update_mgr.h"
#include "core/world_communication.h"
#include "core/world_module_mgr.h"
#include "logging/world_statistic.h"
#include "script/center_script_lib.h"
#include "script/world_script_lib.h"
#include "world/combat/combat_modules.h"
#include "world/combat/combat_stores.h"
#include "world/item/global_buysell.h"
#include "world/item/item_modules.h"
#include "world/map/map_modules.h"
#include "world/map/zone_store.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"
#include "world/pet/pet_modules.h"
#include "world/pet/pet_stores.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/world_player_modules.h"
#include "world/society/society_modules.h"
#include "world/task/task_modules.h"

namespace {

// Every subsystem's tables, in load order.
i32 RegAllCfgs() {
    return SRegServerCoreCfgs(g_CfgMgr) && SRegLoginScenceCfg(g_CfgMgr) && SRegPlayerCfg(g_CfgMgr) ? 1 : 0;
}

// Each slot's module comes from the subsystem that owns its class; a slot none of them makes stays a module
// that does nothing.
IWorldLogicModule* MakeWorldModule(u32 slot, u32) {
    IWorldLogicModule* (*const makers[])(u32) = {
        SMakeWorldPlayerWorldModule, SMakeWorldCombatWorldModule, SMakeWorldItemWorldModule,
        SMakeWorldNpcWorldModule,    SMakeWorldMapWorldModule,    SMakeWorldPetWorldModule,
        SMakeWorldTaskWorldModule,   SMakeWorldSocietyWorldModule, SMakeLoggingWorldModule,
        SMakeCoreUpdateWorldModule,
    };
    for (auto make : makers) {
        if (IWorldLogicModule* m = make(slot)) return m;
    }
    return nullptr;
}

ICenterLogicModule* MakeCenterModule(u32 slot) {
    ICenterLogicModule* (*const makers[])(u32) = {
        SMakeCenterLoginCenterModule, SMakeCenterSocietyCenterModule, SMakeWorldMapCenterModule,
        SMakeWorldItemCenterModule,   SMakeWorldTaskCenterModule,   SMakeCoreUpdateCenterModule,
    };
    for (auto make : makers) {
        if (ICenterLogicModule* m = make(slot)) return m;
    }
    return nullptr;
}

}  // namespace

void SInstallGameModules() {
    SSetWorldModuleFactory(MakeWorldModule);
    SSetCenterModuleFactory(MakeCenterModule);
    SSetWorldPlayerOps(SGetWorldPlayerOps());
}

SServerParts SGameServerParts() {
    SServerParts p;
    p.regCfgs = RegAllCfgs;
    p.npcAtkToolInit = SNpcAtkToolInit;
    p.buildLogItem = SGlobalBuildLogItem;
    p.unitBuildLogItem = SGlobalUnitBuildLogItem;
    p.buysellInit = [] { return g_GBuysellMgr.Init(); };
    p.buysellUnit = [] { g_GBuysellMgr.Unit(); };
    p.zoneStoreInit = SZoneStore::Init;
    p.zoneStoreUnit = SZoneStore::Unit;
    p.npcStoreInit = SNpcStore::Init;
    p.npcStoreUnit = SNpcStore::Unit;
    p.skillStoreInit = SSkillStore::Init;
    p.skillStoreUnit = SSkillStore::Unit;
    p.statusStoreInit = SStatusStore::Init;
    p.statusStoreUnit = SStatusStore::Unit;
    p.creatureStoreInit = SCreatureStore::Init;
    p.creatureStoreUnit = SCreatureStore::Unit;
    p.rideStoreInit = SRideStore::Init;
    p.rideStoreUnit = SRideStore::Unit;
    p.playerBlock = SPlayerPoolBlockSize();
    p.openWorldScriptLib = tolua_orv_world_all_open;
    p.openCenterScriptLib = tolua_orv_center_all_open;
    return p;
}
