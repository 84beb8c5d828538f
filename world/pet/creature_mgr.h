// The world module of the pets ("CreatureMgr", database results of id 7): it makes pets from their template
// and destroys them, routes its database results to the owner's pet list, and answers the scripts' questions
// about pet templates and settings. It holds no game state; it runs on its world's runner.
#pragma once
#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "platform/base.h"

class SCreature;
struct SCreatureTransferDataV1;

class SCreatureMgr : public IWorldLogicModule {
public:
    static constexpr u8 kDbId = 7;

    // Publishes the module as "CreatureMgr"; 0 when that fails.
    u32 Init() override;
    void Unit() override {}
    // A result whose context is [7][sub][u32 player id]... goes to the player's pet list; one for a player
    // who has left, a sub-operation above 11 or a short context is dropped.
    void ProcessDbRet(IProcResult* result) override;
    u32 ReloadScripts() { return 1; }

    // A fresh pet of a template 1..rows, owned by the caller until it is added to a list or destroyed; null
    // for another id (the pool is not touched), a full pool or a failed roll.
    SCreature* CreateCreature(u32 templateId, u32 ignored = 0);
    SCreature* CreateCreatureByMix(u32 templateId) { return CreateCreature(templateId, 0); }
    // A stored pet made from its record as the block loader reads it; null for an invalid template or a full
    // pool (the id is spent).
    SCreature* CreateCreatureFromRecord(const SCreatureTransferDataV1& record);
    // Runs the pet's Unit and returns it to the pool; null is ignored.
    void DestoryCreature(SCreature* pet);
    // The center's fight notice for a player online on this world.
    void NotifyFight(u32 playerId, const char* fightId, i32 rank);

    // ---- script queries (0 for an id below 1 or an invalid template unless said) ----
    i32 GetGainVariationP() const;
    i32 GetMixVariationP() const;
    i32 GetUseLv(i32 templateId) const;
    i32 GetBaseExtraVal(i32 templateId) const;
    i32 GetBaseExtraFitpP(i32 templateId) const;
    i32 GetOptionRandBaseP(i32 templateId, i32 i) const;
    i32 GetOptionGrow(i32 templateId, i32 i) const;
    // r = rand(1000): 0 when r <= a, 1 when <= b, 2 when <= c, 4 when r > d, else 3.
    i32 GetRandomRangeIdx(i32 a, i32 b, i32 c, i32 d) const;
    // -1 for an invalid template.
    i32 GetCFNormalNpcTmpId(i32 templateId) const;
    i32 GetCFVariationNpcTmpId(i32 templateId) const;
    // "" for an invalid template.
    const char* GetCreatureName(i32 templateId) const;
};

// The calling core's module; null off a world runner.
SCreatureMgr* SGetCreatureMgr();
