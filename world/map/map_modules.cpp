#include "world/map/map_modules.h"

#include <algorithm>
#include <new>

#include "core/world_core.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"

namespace {

constexpr u32 kNoMap = 4294967295u;

}  // namespace

void SMapSet::Unit() {
    for (i32 idx : std::vector<i32>(m_maps)) DestroyMap(idx);
}

i32 SMapSet::CreateMap(u32 templateId, u32 instanceId, i32 width, i32 height, u32 isInstance) {
    if (FindMapIdx(templateId, instanceId) != kNoMap) return -1;
    i32 idx = SMapPool::CreateMap(templateId, instanceId, width, height, isInstance);
    if (idx < 0) return -1;
    m_maps.push_back(idx);
    SRunningMapList::Set(templateId, instanceId, SGetCurWorldId());
    return idx;
}

void SMapSet::DestroyMap(i32 mapIndex) {
    auto it = std::find(m_maps.begin(), m_maps.end(), mapIndex);
    if (it == m_maps.end()) return;
    m_maps.erase(it);
    if (SMap* m = SMapPool::GetMap(mapIndex)) SRunningMapList::Erase(m->GetTemplateID(), m->GetInstanceId());
    SMapPool::DestroyMap(mapIndex);
}

u32 SMapSet::FindMapIdx(u32 templateId, u32 instanceId) const {
    for (i32 idx : m_maps) {
        SMap* m = SMapPool::GetMap(idx);
        if (m && m->GetTemplateID() == templateId && m->GetInstanceId() == instanceId) return static_cast<u32>(idx);
    }
    return kNoMap;
}

const SGloablInstanceReg* SMapSet::FindGlobalInstanceReg(u32 templateId, u32 channel) {
    if (channel == 0) return nullptr;
    m_reg.worldId = SRunningMapList::Find(templateId, channel, nullptr);
    return m_reg.worldId != 0 ? &m_reg : nullptr;
}

SMapSet* SGetMapSet() { return SGetWorldModuleAs<SMapSet>(SWM_MAPSET); }

IWorldLogicModule* SMakeWorldMapWorldModule(u32 slot) {
    switch (slot) {
        case SWM_MAPSET:
            return new (std::nothrow) SMapSet;
        default:
            return nullptr;
    }
}
