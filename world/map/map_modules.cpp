#include "world/map/map_modules.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/world_core.h"
#include "core/cfg_list.h"
#include "core/time_task.h"
#include "core/world_communication.h"
#include "core/instance_shrdata.h"
#include "script/scriptenv.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_pool.h"

namespace {

constexpr u32 kNoMap = 4294967295u;

}  // namespace

namespace {

void TickInvoker(void* self) { static_cast<SMapSet*>(self)->Tick1FPS(); }

}  // namespace

u32 SMapSet::Init() {
    if (m_flagPool.GetBlockSize() == 0) m_flagPool.Create(static_cast<i32>(sizeof(SMapFlagTracker)), -1);
    return SPublishScriptGlobal(this, "SMapSet", "MapSet") && ReloadScripts() &&
                   SRegTimeTask(STTL_1000MS, TickInvoker, this)
               ? 1
               : 0;
}

u32 SMapSet::ReloadScripts() {
    IScriptEnv* env = SGetScriptEnv();
    if (!env || !env->DoFile("./scripts/map/preload.lua")) return 0;
    const SMapTemplateSet* set = SGetMapTemplateSet();
    const i32 rows = set ? set->GetRowNum() : 0;
    char path[64];
    // Maps without a script of their own are the common case.
    for (i32 id = 1; id < rows; ++id) {
        std::snprintf(path, sizeof path, "./scripts/map/mapenvs/map%d.lua", id);
        env->DoFile(path);
    }
    return 1;
}

u32 SMapSet::StartupLoop() {
    if (m_opened) return 1;
    m_opened = 1;
    // Only a loaded arrangement names maps (a list may carry a placeholder table under its name).
    auto* arrange = dynamic_cast<SMapArrange*>(SGetCoreCfg(SWCP_MapArrange, SCCP_MapArrange));
    if (!arrange) return 1;
    const u32 world = SGetCurWorldId();
    for (i32 col = 0; col < kMapArrangeCols; ++col) {
        const i32 tpl = arrange->GetWorldMapTemplateID(static_cast<i32>(world), col);
        if (tpl < 1 || SMapTemplateQueryer(static_cast<u32>(tpl)).IsInstance()) continue;
        if (FindMapIdx(static_cast<u32>(tpl), 0) != kNoMap) continue;
        const i32 idx = SMapPool::OpenMap(static_cast<u32>(tpl), -1, 0);
        if (idx < 0) continue;
        m_maps.push_back(idx);
        SRunningMapList::Set(static_cast<u32>(tpl), 0, world);
        if (SMap* m = SMapPool::GetMap(idx)) m->OnMapOpen();
    }
    return 1;
}

void SMapSet::Tick1FPS() {
    for (i32 idx : std::vector<i32>(m_maps)) {
        SMap* m = SMapPool::GetMap(idx);
        if (!m) continue;
        m->TimeTrigger1FPS();
        if (!m->ChkClose()) continue;
        m->OnMapClose();
        DestroyMap(idx);
    }
}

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

u32 SGloablInstanceReg::IsBusy(i32 extra) const {
    if (!shr) return 0;
    SMapTemplateQueryer row(templateId);
    if (!row.IsValid()) return 1;
    const i64 players = static_cast<i64>(shr->GetComData(SISS_PLAYERS)) + extra;
    return players >= row.GetInt(SMTC_EF_PLAYERCOUNT) || shr->GetComData(SISS_RECYCLING) != 0 ? 1 : 0;
}

void SMapSet::RegGlobalInstance(u32 templateId, u32 instanceId, SCenterInstanceShrData* shr, u32 worldId) {
    if (templateId == 0 || templateId > 512 || instanceId == 0) return;
    SGloablInstanceReg& reg = m_regs[templateId][instanceId];
    reg.templateId = templateId;
    reg.shr = shr;
    reg.worldId = worldId;
}

void SMapSet::UnRegGlobalInstance(u32 templateId, u32 instanceId) {
    if (templateId != 0 && templateId <= 512) m_regs[templateId].erase(instanceId);
}

const SMapSet::SInstRegs* SMapSet::FindInstReg(u32 templateId) const {
    return templateId != 0 && templateId <= 512 ? &m_regs[templateId] : nullptr;
}

const SGloablInstanceReg* SMapSet::FindGlobalInstanceReg(u32 templateId, u32 channel) {
    if (channel == 0) return nullptr;
    if (templateId <= 512) {
        auto it = m_regs[templateId].find(channel);
        if (it != m_regs[templateId].end()) return &it->second;
    }
    m_reg.templateId = templateId;
    m_reg.worldId = SRunningMapList::Find(templateId, channel, nullptr);
    return m_reg.worldId != 0 ? &m_reg : nullptr;
}

SMapSet* SGetMapSet() { return SGetWorldModuleAs<SMapSet>(SWM_MAPSET); }

SMiniBlockAlloc* SGetMapFlagTrackerPool() {
    SMapSet* set = SGetMapSet();
    SMiniBlockAlloc* pool = set ? &set->GetFlagTrackerPool() : nullptr;
    if (!pool) {
        thread_local SMiniBlockAlloc local;
        pool = &local;
    }
    if (pool->GetBlockSize() == 0) pool->Create(static_cast<i32>(sizeof(SMapFlagTracker)), -1);
    return pool;
}

IWorldLogicModule* SMakeWorldMapWorldModule(u32 slot) {
    switch (slot) {
        case SWM_MAPSET:
            return new (std::nothrow) SMapSet;
        default:
            return nullptr;
    }
}
