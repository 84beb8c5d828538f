/*
 * Picks the channel or instance a player should enter and reports it to his world. A request first
 * looks for something enterable among the tickets, then asks the map manager, and creates an
 * instance only if both gave 0 and the request allows it. The player hooks are read on each call,
 * and a null hook just skips its step.
 */
#include "center/map/cplayer_instance.h"

#include <cstring>

#include "center/map/center_map_modules.h"
#include "core/cfg_list.h"
#include "core/map_template_cols.h"
#include "core/tab_config.h"

namespace {

STabRowQueryer Row(u32 mapId) {
    STabRowQueryer q;
    // Template ids start at 1 and rows at 0, so map 1 reads row 0; callers must test IsValid
    // before using the result.
    if (mapId >= 1 && mapId <= SCenterMapMgr::kMaxMapId)
        if (auto* t = SGetCoreCfgAs<STabConfigHelper>(SWCP_MapTemplate, SCCP_MapTemplate))
            t->GetRowQueryer(q, static_cast<i32>(mapId) - 1);
    return q;
}

}  // namespace

u32 SCPlayerInstance::CreateInstance(u32 mapId, i32 level, i32 mode, const i32* params, i32 paramCount) {
    SCenterMapMgr* mgr = SGetCenterMapMgr();
    STabRowQueryer row = Row(mapId);
    if (!mgr || !row.IsValid()) return 0;
    const SCenterMapPlayerHooks& h = SGetCenterMapPlayerHooks();
    const SLUUID* owner = nullptr;
    // Only this map type gets an owner; for others the manager receives null.
    if (static_cast<i32>(row.GetInt(SMTC_TYPE)) == map_type_gameinstance && m_owner && h.uuidOf)
        owner = h.uuidOf(m_owner);
    return mgr->CreateInstance(mapId, level, mode, owner, 0, nullptr, params, paramCount);
}

u32 SCPlayerInstance::FindEnterableInstance(u32 mapId) {
    SCenterMapMgr* mgr = SGetCenterMapMgr();
    STabRowQueryer row = Row(mapId);
    if (!mgr || !row.IsValid()) return 0;
    const SCenterMapPlayerHooks& h = SGetCenterMapPlayerHooks();
    if (m_owner && h.leagueTickets)
        if (SInstanceTicketSet* t = h.leagueTickets(m_owner))
            if (u32 id = t->GetInstanceID(mapId)) return id;
    if (m_owner && h.teamTickets)
        if (SInstanceTicketSet* t = h.teamTickets(m_owner))
            if (u32 id = t->GetInstanceID(mapId)) return id;
    if (u32 id = GetInstanceID(mapId)) {
        SCenterInstanceShrData* shr = mgr->FindInstShrData(mapId, id);
        // A stale ticket is cleared here, so the search falls through to the manager below.
        if (!shr || shr->GetComData(SISS_RECYCLING)) {
            SetInstanceID(mapId, 0);
        } else {
            if (row.GetInt(SMTC_ISINSTANCE) == 0) id = mgr->FindExchangeInst(mapId, id);
            if (id) return id;
        }
    }
    u32 id = 0;
    // The return value is a world, the id comes back through the out parameter; an instance map
    // yields 0 here, which lets ReqInstanceId create one.
    return mgr->FindEnterableInsWorld(mapId, 0, &id) > 0 ? id : 0;
}

void SCPlayerInstance::ReqInstanceId(u32 mapId, i32 level, i32 mode, u32 create, const i32* params,
                                     i32 paramCount) {
    SCenterMapMgr* mgr = SGetCenterMapMgr();
    u32 id = FindEnterableInstance(mapId);
    if (id == 0 && create) id = CreateInstance(mapId, level, mode, params, paramCount);
    if (id && mgr && mgr->IsInstanceNeedAutoReg(mapId, id)) SetInstanceID(mapId, id);
    // Sent even when id is 0, so the world also hears of a refusal.
    ResponseInstanceIdReq(mapId, id);
}

void SCPlayerInstance::ResponseInstanceIdReq(u32 mapId, u32 id) {
    const SCenterMapPlayerHooks& h = SGetCenterMapPlayerHooks();
    if (!m_owner || !h.sendToWorld || !h.playerId) return;
    // Layout: bytes 0-1 type, 2-5 player, 6-7 map, 8-11 id.
    u8 m[12] = {2, 4};
    const u32 pid = h.playerId(m_owner);
    const u16 map = static_cast<u16>(mapId);
    std::memcpy(m + 2, &pid, 4);
    std::memcpy(m + 6, &map, 2);
    std::memcpy(m + 8, &id, 4);
    h.sendToWorld(m_owner, m, sizeof m);
}
