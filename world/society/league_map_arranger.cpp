// Loading, placing and unloading a league map's stored houses (the plot lookups live with the actor, in
// world/npc/npc_league.cpp).
#include "world/society/league_map_arranger.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/server_core.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "world/combat/npcstatuslist.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_pool.h"
#include "world/map/map_spawn_cfg.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"
#include "world/society/leagueobj.h"
#include "world/society/playerhouse.h"

namespace {

constexpr u32 kColStatus = 7, kColPlot = 16;
constexpr i32 kDbgEventNpc = 7;

// A map can be in the pool and still not be valid; both failures come back as null, so callers
// need one test.
SMap* ValidMap(i32 mapIdx) {
    SMap* map = SMapPool::GetMap(mapIdx);
    return map && map->IsValid() ? map : nullptr;
}

}  // namespace

// A map without an owner league returns 0 and stays open; closing is kept for a load the league
// refused.
u32 SLeagueMapArranger::LoadNpcs(i32 mapIdx, const char* owner) {
    SMap* map = ValidMap(mapIdx);
    SLeagueObj* league = map ? map->GetOwnerLeague() : nullptr;
    if (!league) return 0;
    if (league->LoadMembNpcs(mapIdx, owner, map->GetTemplateID(), map->GetInstanceId())) return 1;
    map->ToClose();
    return 0;
}

// The map is looked up and checked again here, since it may have become invalid between the queued
// load and its answer.
void SLeagueMapArranger::OnNpcsLoaded(IProcResult* result, i32 mapIdx) {
    SMap* map = ValidMap(mapIdx);
    const SMapSpawnCfg* spawns = map ? SGetMapSpawnCfg(map->GetTemplateID()) : nullptr;
    SNpcSet* set = SGetNpcSet();
    if (!result || !spawns || !set) return;
    for (u32 row = 0; row < result->GetRowCount(); ++row) {
        i32 plot = 0;
        result->GetData(row, kColPlot, plot);
        char group[16];
        // Plot 12 looks for the spawn group "l12".
        std::snprintf(group, sizeof group, "l%d", plot);
        const i32 spawn = static_cast<i32>(spawns->FindGroupSpawnId(group));
        if (spawn <= 0) continue;
        SLogicVector at;
        at.x = spawns->GetIntAttr(spawn, map_spawn_x);
        at.y = spawns->GetIntAttr(spawn, map_spawn_y);
        at.z = spawns->GetIntAttr(spawn, map_spawn_z);
        SNpc* npc = set->OnLoadedSingle(result, static_cast<i32>(row), mapIdx, &at, 0, 0, 0);
        if (!npc) continue;
        npc->Turn(spawns->GetIntAttr(spawn, map_spawn_dir), 1, 1, 1, 0);
        npc->SetSpawnPos(at);
        // The attribute holds the spawn id counted from 0, while the spawn table's lookups here
        // use ids from 1.
        npc->SetUnaryAttr(SNUA_SPAWNID, spawn - 1);
        npc->SetSpawnGroup(spawns->GetStrAttr(spawn, map_spawn_name));
        const u8* status = nullptr;
        // A length that does not fit an i32 is passed as 0, so the cast cannot turn it negative. A
        // status that fails to load is logged, and the actor stays on the map and still gets its
        // revive action.
        const u32 len = result->GetData(row, kColStatus, status);
        if (!npc->GetStatusList()->LoadFromBuff(status, static_cast<i32>(len > 0x7FFFFFFFu ? 0 : len))) {
            char line[96];
            std::snprintf(line, sizeof line, "Npc status load errer:%s", npc->GetUUIDStr());
            if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, kDbgEventNpc, 1);
        }
        npc->OnReviveAction();
    }
}

u32 SLeagueMapArranger::UnloadNpcs(i32 mapIdx, const char* owner) {
    SMap* map = ValidMap(mapIdx);
    if (!map || !owner || !*owner) return 0;
    // Collected first: killing an actor changes the zone lists the walk runs over.
    std::vector<i32> owned;
    map->RestartIterNpc();
    while (SNpc* n = map->IterNpc())
        if (std::strncmp(n->GetMasterUUIDStr(), owner, SLUUID::kSize) == 0 && !n->IsRemoved())
            owned.push_back(n->GetIndex());
    // Pool indexes are kept instead of pointers, and each actor is fetched and checked again,
    // because handling an earlier one may already have removed it.
    for (i32 idx : owned) {
        SNpc* n = SNpcStore::GetNpc(idx);
        if (!n || n->IsRemoved()) continue;
        if (n->GetTemplateId() != SPlayerHouse::GetHouseTemplateId()) {
            n->KillSelf(nullptr);
            continue;
        }
        // The licence is searched for around the house, so this has to happen while the house is
        // still a live actor, before the removal below.
        if (SNpc* licence = SNpcStore::GetNpc(FindLicense(idx))) n->SendInterActEvent(licence, 0, -1, 0, 0, 0);
        // Saved before it is marked as removed, so the house is stored as it stood on the map.
        n->Save();
        n->SetRemoved(1);
    }
    return 1;
}
