/*
 * Binds the game's subsystems to the server core, which reaches them through the function
 * pointers, factories and sizes given out here. SInstallGameModules installs the factories and the
 * operation tables, and SGameServerParts returns a bundle of callbacks and block sizes; main calls
 * the two in that order before it starts the service. The configuration tables are registered
 * later, when the core runs the regCfgs callback, which walks one ordered list. Name, kind and
 * slot lookups share a pattern: the subsystems are asked in turn and the first that accepts ends
 * the search.
 */
#include "server/server_parts.h"

#include <cstring>

#include "center/login/login_modules.h"
#include "center/login/login_scence_cfg.h"
#include "center/map/center_map_modules.h"
#include "center/society/center_society_modules.h"
#include "center/task/center_task_modules.h"
#include "core/center_module_mgr.h"
#include "core/cfg_list.h"
#include "core/core_cfgs.h"
#include "core/logiccfg.h"
#include "core/update_mgr.h"
#include "core/world_communication.h"
#include "core/world_module_mgr.h"
#include "script/center_script_lib.h"
#include "script/world_script_lib.h"
#include "world/combat/combat_modules.h"
#include "world/combat/combat_stores.h"
#include "world/combat/missle.h"
#include "logging/logic_log_helper.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill_cfgs.h"
#include "world/item/global_buysell.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_modules.h"
#include "world/map/map_pool.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"
#include "world/pet/pet_cfgs.h"
#include "world/pet/pet_modules.h"
#include "world/pet/pet_stores.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_cfgs.h"
#include "world/player/world_player_modules.h"
#include "world/society/society_cfgs.h"
#include "world/society/society_modules.h"
#include "world/statistic/world_statistic.h"
#include "world/task/task_cfgs.h"
#include "world/task/task_modules.h"

namespace {

// Every subsystem's tables in registration order, which is the load order within each pass. A step is a
// table's name or a family of numbered tables.
struct SCfgStep {
    // Neither constructor is explicit, so a braced row of the list picks its kind by type:
    // {"Movie"} becomes a named step, {SGlobalRegShopCfg} a family step.
    constexpr SCfgStep(const char* n) : name(n), family(nullptr) {}
    constexpr SCfgStep(i32 (*f)(ILogicCfgMgr*)) : name(nullptr), family(f) {}
    // Exactly one of the two pointers is set. RegAllCfgs tests this one first and calls the family
    // without a check when it is null, so a step with both null would crash there.
    const char* name;
    i32 (*family)(ILogicCfgMgr*);
};

// Moving a row changes the load order, which is why the families stand between the names instead
// of in a list of their own. A new name also needs a subsystem that answers to it in RegCfgByName;
// otherwise registration stops at that row.
const SCfgStep kCfgSteps[] = {
    {"StringRes"}, {"scriptres"}, {"AudioCfg"}, {"PlayerCfg"}, {"BattlePredefScoreCfg"}, {"FatigueCfg"},
    {"TextFilter"}, {"LoginScence"}, {"Movie"}, {"Score"}, {"houselv"}, {"PlantTemplate"}, {"lifeskillsource"},
    {"MarrageCfg"}, {"achievement"}, {"PlayerTitle"}, {"pointrank"}, {"constellation"}, {"constellbuff"},
    {"constellstar"}, {"constellcfg"}, {"firstgift"}, {"instanlist"}, {"randomtask"}, {"answerquestion"},
    {"AnswerCommonCfg"}, {"questionreward"}, {"CoolDownCfg"},
    // maps
    {"MapArrange"}, {"MapTemplate"}, {"InstanceChoice"}, {"instrankrwd"}, {SGlobalRegMapSpawnCfg},
    {SGlobalRegMapTrapCfg}, {SGlobalRegMapReviveCfg}, {SGlobalRegMapAreaCfg},
    {"PathSet"}, {"RankList"}, {"Rankwrd"},
    // NPCs, pets and rides
    {"NpcTemplate"}, {"NpcPKRelation"}, {"NpcCfg"}, {"NpcDrop"}, {"NpcFigure"}, {"Anicfgs"}, {"NpcRes"},
    {"MotionCfg"}, {"creature"}, {"CreatureCfg"}, {"creaturelv"}, {"ride"}, {"ridefeed"}, {"rideskill"},
    {"rideskillgroup"}, {"ridecfg"}, {"CreatureSkillEffect"}, {"CreatureDamage"}, {"CreatureAward"},
    {SGlobalRegPlayerLvCfg},
    // skills
    {"SkillTemplate"}, {"ProfSeriesSkill"}, {"MainSkill"}, {"SkillLevel"}, {"NpcStatus"}, {"SkillEnhance"},
    {"MissleTemplate"}, {"Talent"}, {"TalentGroup"}, {"SkillRtCfg"}, {"SkillEffectGroup"},
    // items
    {SGlobalReqItemTemplates}, {"Abrade"}, {SGlobalRegShopCfg}, {"obj"}, {"ItemCfg"},
    {"armorset"}, {"ItemInlay"}, {"InlayEffect"}, {"ItemCompund"}, {SGlobalRegCompoundShopCfg},
    {"CompoundFlag"}, {"stonelvpay"}, {"stonerule"}, {"enhance_base"}, {"enhance_weight"},
    {SGlobalRegUpgradeMainMgr}, {SGlobalRegDropRuleCfg}, {SGlobalRegCompoundRandomCfg},
    {SGlobalRegItemInlayEffectCfg}, {SGlobalRegTaskRwdCfg}, {"enhance_rule"}, {"sign_in_rule"},
    {"random_item"}, {"TreasureCfg"}, {"TreasureAreaCfg"}, {"SmeltGoldCfg"},
    // tasks
    {"task"}, {"TaskSeries"}, {"TaskRecommend"}, {"TaskRand"}, {"taskrewardweight"}, {"taskvaldesc"},
    {"TowerRaid"}, {"taskrandrange"}, {"circletaskseries"}, {"GBoss"}, {"scheduletasks"}, {"scheduletasksrwd"},
    {"lvgift"}, {"vipcfg"}, {"app"}, {"VCard"}, {"SvrOpenTask"}, {"FestivalTask"},
    // leagues
    {"LeagueTask"}, {"LeagueCfg"}, {"LeagueBuild"}, {"LeagueBuildUpgrade"}, {"LeagueShopSell"},
    {SGlobalRegInstRwdCfg},
};

// A named table of the subsystem that declares it: RegCfg's result, or -1 when no subsystem has the name.
i32 RegCfgByName(ILogicCfgMgr* mgr, const char* name) {
    // These two tables have registration functions of their own that take no name, so they are
    // matched here before the subsystems are asked.
    if (std::strcmp(name, kPlayerCfgName) == 0) return static_cast<i32>(SRegPlayerCfg(mgr));
    if (std::strcmp(name, "LoginScence") == 0) return static_cast<i32>(SRegLoginScenceCfg(mgr));
    i32 (*const regs[])(ILogicCfgMgr*, const char*) = {
        SRegServerCoreCfg, SRegWorldPlayerCfg, SRegWorldMapCfg,  SRegWorldNpcCfg,     SRegWorldPetCfg,
        SRegWorldCombatCfg, SRegWorldItemCfg,  SRegWorldTaskCfg, SRegWorldSocietyCfg,
    };
    for (auto reg : regs) {
        i32 r = reg(mgr, name);
        // A negative result means the name is not this subsystem's, so the next one is tried. A 0
        // is an answer too: the owner knew the table but did not register it, and the search must
        // end there so that the failure reaches the caller.
        if (r >= 0) return r;
    }
    return -1;
}

// Returns 1 when every step succeeded and 0 at the first that did not. Steps done before a failure
// are not undone here. The manager is read from the global at each step, so it must exist by the
// time the core runs this callback.
i32 RegAllCfgs() {
    for (const SCfgStep& step : kCfgSteps) {
        i32 ok = step.name ? RegCfgByName(g_CfgMgr, step.name) : step.family(g_CfgMgr);
        // Only 1 counts as success. A misspelt name gives -1 from RegCfgByName and stops the run
        // just as a 0 does; a plain test for nonzero would let the -1 through.
        if (ok != 1) return 0;
    }
    return 1;
}

// The configuration lists' sub-managers, each from the subsystem that owns its class.
ICfgSubMgr* MakeCfgSubMgr(u32 kind) {
    ICfgSubMgr* (*const makers[])(u32) = {
        SMakeWorldPlayerCfgSubMgr, SMakeWorldMapCfgSubMgr, SMakeWorldItemCfgSubMgr, SMakeWorldTaskCfgSubMgr,
    };
    for (auto make : makers) {
        // Null means the kind belongs to another subsystem. Makers after the first match are not
        // called, so at most one sub-manager is created per request.
        if (ICfgSubMgr* m = make(kind)) return m;
    }
    return nullptr;
}

// Each slot's module comes from the subsystem that owns its class; a slot none of them makes stays a module
// that does nothing.
IWorldLogicModule* MakeWorldModule(u32 slot, u32) {
    // The second parameter is left unnamed because the choice depends on the slot alone; it stays
    // in the signature to fit the factory's type.
    IWorldLogicModule* (*const makers[])(u32) = {
        SMakeWorldPlayerWorldModule, SMakeWorldCombatWorldModule, SMakeWorldItemWorldModule,
        SMakeWorldNpcWorldModule,    SMakeWorldMapWorldModule,    SMakeWorldPetWorldModule,
        SMakeWorldTaskWorldModule,   SMakeWorldSocietyWorldModule, SMakeWorldStatisticWorldModule,
        SMakeCoreUpdateWorldModule,
    };
    for (auto make : makers) {
        if (IWorldLogicModule* m = make(slot)) return m;
    }
    return nullptr;
}

// The center's counterpart of MakeWorldModule, with the slot as its only argument. The first maker
// that returns a module wins, and null comes back when none knows the slot. The world's item
// subsystem is among the makers because it supplies a center module as well.
ICenterLogicModule* MakeCenterModule(u32 slot) {
    ICenterLogicModule* (*const makers[])(u32) = {
        SMakeCenterLoginCenterModule, SMakeCenterSocietyCenterModule, SMakeCenterMapCenterModule,
        SMakeWorldItemCenterModule,   SMakeCenterTaskCenterModule,   SMakeCoreUpdateCenterModule,
    };
    for (auto make : makers) {
        if (ICenterLogicModule* m = make(slot)) return m;
    }
    return nullptr;
}

}  // namespace

// Runs first in main, so the factories and operation tables are in place before the service starts
// and the core can ask for a module.
void SInstallGameModules() {
    SSetWorldModuleFactory(MakeWorldModule);
    SSetCenterModuleFactory(MakeCenterModule);
    SSetCfgSubMgrFactory(MakeCfgSubMgr);
    SSetWorldPlayerOps(SGetWorldPlayerOps());
    SSetItemOwnerOps(SGetItemOwnerOps());
    SSetLogicLogAccessors(SGetLogicLogAccessors());
    // The lambda adapts the three-value event callback to the longer log call, filling the
    // remaining arguments with zeros and a null. It captures nothing, so it holds no state that
    // could go out of scope.
    SSetSkillComEventLogger([](i32 player, i32 event, i32 value) {
        SLogicLogHelper::LogPlayerComEvent(player, event, value, 0, 0, nullptr);
    });
}

// Mostly stores addresses: the Init, Unit and script library functions named here do not run until
// the core calls them. The block sizes are the exception, since they are worked out during this
// call.
SServerParts SGameServerParts() {
    SServerParts p;
    p.regCfgs = RegAllCfgs;
    p.npcAtkToolInit = SNpcAtkToolInit;
    p.buildLogItem = SGlobalBuildLogItem;
    p.unitBuildLogItem = SGlobalUnitBuildLogItem;
    // Init and Unit are called on the global manager object, so they need a wrapper; the stores
    // below are named by class alone and can be assigned directly.
    p.buysellInit = [] { return g_GBuysellMgr.Init(); };
    p.buysellUnit = [] { g_GBuysellMgr.Unit(); };
    p.zoneStoreInit = SMapPool::Init;
    p.zoneStoreUnit = SMapPool::Unit;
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
    // The player and map sizes are asked of their pools, while the three below are the plain sizes
    // of the object types and follow any change to those classes on the next build.
    p.playerBlock = SPlayerPoolBlockSize();
    p.mapBlock = SMapPool::BlockSize();
    p.itemBlock = sizeof(SItem);
    p.objBlock = sizeof(SObj);
    p.missleBlock = sizeof(SMissle);
    p.openWorldScriptLib = tolua_orv_world_all_open;
    p.openCenterScriptLib = tolua_orv_center_all_open;
    return p;
}
