/*
 * Gives the skill, status and missile modules to the rest of the world code and makes them for a
 * registration slot. The status module runs its scripts at Init, and then turns template ids into
 * SStatus instances. Each instance comes from SStatusStore and goes back there, so CreateStatus
 * and DestroyStatus have to be paired.
 */
#include "world/combat/combat_modules.h"

#include "core/world_core.h"

#include <new>

SSkillMgr* SGetSkillMgr() { return SGetWorldModuleAs<SSkillMgr>(SWM_SKILL); }
SStatusMgr* SGetStatusMgr() { return SGetWorldModuleAs<SStatusMgr>(SWM_STATUS); }
// What SThreadMissleSet gives for the calling thread goes first; the core's module slot is only
// the fallback.
SMissleSet* SGetMissleSet() {
    if (SMissleSet* own = SThreadMissleSet()) return own;
    return SGetWorldModuleAs<SMissleSet>(SWM_MISSLESET);
}

IWorldLogicModule* SMakeWorldCombatWorldModule(u32 slot) {
    switch (slot) {
        case SWM_SKILL:
            return new (std::nothrow) SSkillMgr;
        case SWM_STATUS:
            return new (std::nothrow) SStatusMgr;
        case SWM_MISSLESET:
            return new (std::nothrow) SMissleSet;
        default:
            return nullptr;
    }
}

#include <cstdio>

#include "core/server_core.h"
#include "script/scriptenv.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcstatus.h"
#include "world/combat/skill_cfgs.h"

u32 SStatusMgr::Init() {
    if (!SGetScriptEnv()) return 0;
    // The global is set before the scripts run, so their top-level code can already use it.
    if (!SPublishScriptGlobal(this, "SStatusMgr", "StatusMgr")) return 0;
    return ReloadScripts();
}

u32 SStatusMgr::ReloadScripts() {
    IScriptEnv* env = SGetScriptEnv();
    if (!env || !env->DoFile("./scripts/status/preload.lua")) return 0;
    const SStatusTemplateSet* set = SStatusTemplates();
    i32 rows = set ? set->GetRowNum() : 0;
    char path[96];
    for (i32 n = 1; n <= rows; ++n) {
        std::snprintf(path, sizeof path, "./scripts/status/statusevent/%d.lua", n);
        env->DoFile(path);
    }
    SDropStatusEventFns(env->GetState());
    return 1;
}

u32 SStatusMgr::IsCate(u32 templateId, u32 cate) {
    SStatusAttrQueryer q(templateId);
    if (cate == 0 || !q.IsValid()) return 0;
    for (i32 c = SSC_CATEGORY0; c <= SSC_CATEGORY2; ++c)
        if (static_cast<u32>(q.Int(c)) == cate) return 1;
    return 0;
}

SStatus* SStatusMgr::CreateStatus(u32 templateId, u32 id) {
    const SStatusTemplateSet* set = SStatusTemplates();
    if (!set || templateId < 1 || templateId > static_cast<u32>(set->GetRowNum())) return nullptr;
    u32 fresh = 0;
    SStatus* s = SStatusStore::Require(fresh);
    if (!s) return nullptr;
    // A given id replaces the fresh one, which is used up all the same. When Init fails, the
    // instance goes straight back to the store, so no slot is lost.
    if (!s->Init(id ? id : fresh, templateId)) {
        SStatusStore::Abandon(s);
        return nullptr;
    }
    return s;
}

void SStatusMgr::DestroyStatus(SStatus* status) {
    if (!status) return;
    status->Unit();
    SStatusStore::Abandon(status);
}
