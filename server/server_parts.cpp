#include "server/server_parts.h"

#include "core/core_cfgs.h"
#include "core/logiccfg.h"
#include "world/combat/combat_stores.h"
#include "world/item/global_buysell.h"
#include "world/map/zone_store.h"
#include "world/npc/npc_store.h"
#include "world/pet/pet_stores.h"

namespace {

// Every subsystem's tables, in load order.
i32 RegAllCfgs() { return SRegServerCoreCfgs(g_CfgMgr) ? 1 : 0; }

}  // namespace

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
    return p;
}
