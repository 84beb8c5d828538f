// Skills, statuses and missiles: this subsystem's logic modules, registered in the cores' module managers with
// their ids and script globals. The skill module lives in skill_mgr.h, the missile module in missleset.h. Each runs on the runner of its core.
#pragma once
#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "world/combat/missleset.h"
#include "world/combat/skill_mgr.h"

class SStatus;

// The status module: creates and destroys status instances and loads the status scripts. It keeps no state.
class SStatusMgr : public IWorldLogicModule {
public:
    // Publishes the module as "StatusMgr", then ReloadScripts; 0 without a script state, when the global
    // cannot be set or the preload script fails.
    u32 Init() override;
    // Runs "./scripts/status/preload.lua" (0 when it fails), then "./scripts/status/statusevent/%d.lua" for
    // every template row, ignoring missing or failing files; 1.
    u32 ReloadScripts();
    // 1 when cate is not 0 and one of the template's categories equals it.
    static u32 IsCate(u32 templateId, u32 cate);
    // An instance of the template from the store with a fresh id (or the given one when not 0); null for a
    // template without a row or a full pool. The caller owns it until DestroyStatus.
    static SStatus* CreateStatus(u32 templateId, u32 id);
    // Resets the instance and returns it to the store; nothing for null.
    static void DestroyStatus(SStatus* status);
};


// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SSkillMgr* SGetSkillMgr();
SStatusMgr* SGetStatusMgr();
SMissleSet* SGetMissleSet();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
IWorldLogicModule* SMakeWorldCombatWorldModule(u32 slot);
