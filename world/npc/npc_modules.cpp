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
