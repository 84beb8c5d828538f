/*
 * Pets are taken from the store, set up from a template or a saved record, and handed to the
 * caller as bare pointers. Database results and fight notices carry a player id, which is looked
 * up on arrival so that the work ends in that player's own pet list. The remaining methods are
 * lookups in template rows and settings, plus one weighted draw.
 */
#include "world/pet/creature_mgr.h"

#include <cstring>
#include <new>

#include "core/server_core.h"
#include "db/db_datatable.h"
#include "world/pet/creature.h"
#include "world/pet/creature_cfg.h"
#include "world/pet/creature_template_cfg.h"
#include "world/pet/pet_cfgs.h"
#include "world/player/player.h"
#include "world/player/playerset.h"

namespace {

constexpr u8 kLastSub = 11;

// The id is tested before the cast because a negative value would turn into a huge unsigned row
// number. An id below 1 and an invalid template both give the caller's fallback.
i32 TplInt(i32 templateId, i32 col, i32 none) {
    if (templateId < 1) return none;
    SCreatureTemplateQueryer q(static_cast<u32>(templateId));
    return q.IsValid() ? q.GetInt(col) : none;
}

}  // namespace

u32 SCreatureMgr::Init() { return SPublishScriptGlobal(this, "SCreatureMgr", "CreatureMgr"); }

void SCreatureMgr::ProcessDbRet(IProcResult* result) {
    if (!result) return;
    u32 n = 0;
    const u8* ctx = result->GetParam(n);
    // Six bytes cover the module id, the sub-operation and the four-byte player id, so the length
    // test must come before ctx[1] and the copy below.
    if (!ctx || n < 6 || ctx[1] > kLastSub) return;
    u32 playerId;
    std::memcpy(&playerId, ctx + 2, 4);
    SPlayerSet* set = SGetPlayerSet();
    SPlayer* p = set ? set->FindPlayer(playerId) : nullptr;
    if (p) p->GetCreatureList().ProcessDbRet(ctx[1], result);
}

SCreature* SCreatureMgr::CreateCreature(u32 templateId, u32) {
    const SCreatureTemplateSet* set = SGetCreatureTemplateSet();
    // A negative id cast to u32 fails the upper bound. Testing before Require means a bad id takes
    // no store entry.
    if (!set || templateId < 1 || templateId > static_cast<u32>(set->GetRowNum())) return nullptr;
    u32 id = 0;
    SCreature* pet = SCreatureStore::Require(id);
    if (!pet) return nullptr;
    if (!pet->Init(id, templateId)) {
        // A pet whose setup failed goes straight back to the store, without the Unit call that
        // DestoryCreature makes.
        SCreatureStore::Abandon(pet);
        return nullptr;
    }
    return pet;
}

SCreature* SCreatureMgr::CreateCreatureFromRecord(const SCreatureTransferDataV1& record) {
    u32 id = 0;
    SCreature* pet = SCreatureStore::Require(id);
    if (!pet) return nullptr;
    if (!pet->InitFromRecord(id, record)) {
        SCreatureStore::Abandon(pet);
        return nullptr;
    }
    return pet;
}

void SCreatureMgr::DestoryCreature(SCreature* pet) {
    if (!pet) return;
    pet->Unit();
    SCreatureStore::Abandon(pet);
}

void SCreatureMgr::NotifyFight(u32 playerId, const char* fightId, i32 rank) {
    SPlayerSet* set = SGetPlayerSet();
    if (SPlayer* p = set ? set->FindPlayer(playerId) : nullptr) p->GetCreatureList().NotifyFight(fightId, rank);
}

i32 SCreatureMgr::GetGainVariationP() const { return SCreatureCfgInt(SCCS_COMMON, item_gain_var); }
i32 SCreatureMgr::GetMixVariationP() const { return SCreatureCfgInt(SCCS_COMMON, item_mix_var); }
i32 SCreatureMgr::GetUseLv(i32 t) const { return TplInt(t, creature_attr_uselv, 0); }
i32 SCreatureMgr::GetBaseExtraVal(i32 t) const { return TplInt(t, creature_attr_mons_baseextra, 0); }
i32 SCreatureMgr::GetBaseExtraFitpP(i32 t) const { return TplInt(t, creature_attr_mons_fitextra_p, 0); }

i32 SCreatureMgr::GetOptionRandBaseP(i32 t, i32 i) const {
    return t < 1 ? 0 : SCreatureTemplateQueryer(static_cast<u32>(t)).GetRandBaseVal(i);
}

i32 SCreatureMgr::GetOptionGrow(i32 t, i32 i) const {
    return t < 1 ? 0 : SCreatureTemplateQueryer(static_cast<u32>(t)).GetRandGrowVal(i);
}

// The limits are cumulative and inclusive, so they should ascend. With 100, 400, 800, 950, a roll
// of 100 gives 0, 101 gives 1, 950 gives 3 and 951 gives 4. If d is not above c, 3 is never
// returned.
i32 SCreatureMgr::GetRandomRangeIdx(i32 a, i32 b, i32 c, i32 d) const {
    const i32 r = static_cast<i32>(SLogicRand(1000));
    if (r <= a) return 0;
    if (r <= b) return 1;
    if (r <= c) return 2;
    return r > d ? 4 : 3;
}

i32 SCreatureMgr::GetCFNormalNpcTmpId(i32 t) const { return TplInt(t, creature_fight_normal_npc, -1); }
i32 SCreatureMgr::GetCFVariationNpcTmpId(i32 t) const { return TplInt(t, creature_fight_variation_npc, -1); }

const char* SCreatureMgr::GetCreatureName(i32 t) const {
    if (t < 1) return "";
    SCreatureTemplateQueryer q(static_cast<u32>(t));
    return q.IsValid() ? q.GetStr(creature_attr_name) : "";
}
