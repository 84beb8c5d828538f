#include "world/npc/npc_modules.h"

#include "core/world_communication.h"
#include "core/world_core.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"
#include "world/npc/npc_template_cfg.h"

#include <new>

i32 SNpcSet::Create(u32 templateId, i32 level, i32, i32, i32, i32) {
    if (templateId == 0 || level < 0 || level > 255) return -1;
    i32 idx = SNpcStore::Create(1, -1);
    if (idx < 0) return -1;
    if (!SNpcStore::GetNpc(idx)->LoadFromTemplate(templateId, static_cast<u32>(level), static_cast<u32>(-1))) {
        SNpcStore::Destroy(idx);
        return -1;
    }
    return idx;
}

void SNpcSet::Destroy(i32 index) {
    Remove(index);
    SNpcStore::Destroy(index);
}

namespace {

// The player whose avatar this actor is, or null.
SPlayer* OwnerOf(const SNpc* n) {
    return n->GetKind() == 0 ? static_cast<SPlayer*>(SGetValidPlayer(n->GetOwnerIndex())) : nullptr;
}

}  // namespace

u32 SNpcSet::Add(i32 npc, i32 mapIndex, const SLogicVector& pos) {
    SNpc* n = SNpcStore::GetNpc(npc);
    SMap* map = SMapPool::GetMap(mapIndex);
    if (!n || !map || n->GetMap()) return 0;
    if (SPlayer* p = OwnerOf(n)) return map->AddPlayer(p, pos);
    return map->AddNpc(n, pos);
}

u32 SNpcSet::Remove(i32 npc) {
    SNpc* n = SNpcStore::GetNpc(npc);
    SMap* map = n ? n->GetMap() : nullptr;
    if (!map) return 0;
    if (SPlayer* p = OwnerOf(n)) return map->RemovePlayer(p);
    return map->RemoveNpc(n);
}

u32 SNpcSet::GetNpcAutoPathPos(u32 npcId, SWorldPos& out) const {
    SNpc* n = SNpcStore::FindById(npcId);
    if (!n || !n->GetMap()) return 0;
    out = n->GetWorldPos();
    return 1;
}

namespace {

constexpr i32 kTplSpecialFlag = 32;
constexpr i32 kTplReviveFrame = 37;

}  // namespace

u32 SNpcSet::FindBestPlaceToPut(u32 templateId, i32 mapIdx, const SLogicVector&, const SLogicVector& to,
                                SLogicVector& out) const {
    out = to;
    SNpcTemplateQueryer tpl(templateId);
    SMap* map = SMapPool::GetMap(mapIdx);
    if (!tpl.IsValid() || !map) return 0;
    if (tpl.Int(kTplSpecialFlag) & 0x2) return 1;
    SLogicVector ground;
    if (map->ChkBarrier(to, ground, nullptr, 0, nullptr, 3) != 0) return 0;
    out = ground;
    return 1;
}

i32 SNpcSet::GetNpcReviveFrame(u32 templateId) const {
    SNpcTemplateQueryer tpl(templateId);
    return tpl.IsValid() ? tpl.Int(kTplReviveFrame) : 0;
}

SNpcSet* SGetNpcSet() { return SGetWorldModuleAs<SNpcSet>(SWM_NPCSET); }

IWorldLogicModule* SMakeWorldNpcWorldModule(u32 slot) {
    switch (slot) {
        case SWM_NPCSET:
            return new (std::nothrow) SNpcSet;
        default:
            return nullptr;
    }
}

// ---- what the map spawner asks of the actors ----

namespace {

u32 SpawnTemplateInt(u32 templateId, i32 column, i32& out) {
    SNpcTemplateQueryer tpl(templateId);
    if (!tpl.IsValid()) return 0;
    out = tpl.Int(column);
    return 1;
}

u32 SpawnFindPlace(u32 templateId, i32 mapIndex, const SLogicVector& from, const SLogicVector& to, SLogicVector& out) {
    SNpcSet* set = SGetNpcSet();
    return set ? set->FindBestPlaceToPut(templateId, mapIndex, from, to, out) : 0;
}

i32 SpawnReviveFrame(u32 templateId) {
    SNpcSet* set = SGetNpcSet();
    return set ? set->GetNpcReviveFrame(templateId) : 0;
}

i32 SpawnCreate(u32 templateId, i32 level, i32 mapIndex, const SLogicVector& pos, i32, i32 dir, i32 runtimeLevel) {
    SNpcSet* set = SGetNpcSet();
    if (!set) return -1;
    const i32 idx = set->Create(templateId, level, mapIndex, 1, 0, 1);
    if (idx < 0) return -1;
    if (!set->Add(idx, mapIndex, pos)) {
        set->Destroy(idx);
        return -1;
    }
    SNpc* n = SNpcStore::GetNpc(idx);
    n->SetSpawnPos(n->GetPos());
    if (dir > 0) n->SetDir(static_cast<u32>(dir));
    if (runtimeLevel > 0) n->RecalcAttr(runtimeLevel);
    n->ForceRevive();
    return idx;
}

void SpawnBind(i32 npc, const SLogicVector& spawnPos, i32 spawnId, const char* group, i32 camp) {
    SNpc* n = SNpcStore::GetNpc(npc);
    if (!n) return;
    n->SetSpawnPos(spawnPos);
    n->SetUnaryAttr(SNUA_SPAWNID, spawnId);
    if (group) n->SetSpawnGroup(group);
    n->SetUnaryAttr(SNUA_CAMP, camp);
}

const bool g_spawnOpsSet = [] {
    SMapSpawnOps ops;
    ops.templateInt = SpawnTemplateInt;
    ops.findPlace = SpawnFindPlace;
    ops.reviveFrame = SpawnReviveFrame;
    ops.create = SpawnCreate;
    ops.bind = SpawnBind;
    SSetMapSpawnOps(ops);
    return true;
}();

}  // namespace
