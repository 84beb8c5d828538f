// The tower raid's operations on a running world: spawning a layer's groups and NPCs, and the way into a
// layer's map. Apart from the table so that the table alone needs none of the world's modules.
#include <cstdio>

#include "world/task/special_task_cfg.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_pos_cfgs.h"
#include "world/player/player_inst_choicer.h"
#include "world/player/wplayer_instance.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/player/player.h"
#include "world/player/playerset.h"
#include "world/society/wplayer_teamagent.h"

namespace {

// Rows count from 1. Callers cast a signed layer to u32, so -1 becomes 4294967295 and fails the
// upper bound without a test of its own.
bool RowOk(const STabConfigHelper* t, u32 id) { return id >= 1 && id <= static_cast<u32>(t->GetRowNum()); }

}  // namespace

void STowerRaidCfg::Spawn(SNpc* npc, i32 layer, i32 group) const {
    SMap* map = npc ? npc->GetMap() : nullptr;
    if (!map || !RowOk(this, static_cast<u32>(layer)) || group < 1 || group > tower_spawn_groups) return;
    const u32 row = static_cast<u32>(layer);
    // Each group takes eight consecutive columns, and c shifts the first group's column constants
    // to the wanted group: group 3 gives 16, so its template is read at tower_map_spawn_npc_id +
    // 16. The factor must follow any change in the columns per group.
    const i32 c = 8 * (group - 1);
    const i32 tpl = GetIntAttr(row, tower_map_spawn_npc_id + c);
    const SMapReviveCfg* revive = SGetMapReviveCfg(map->GetTemplateID());
    SNpcSet* set = SGetNpcSet();
    // A template of 0 leaves this group out of the layer.
    if (tpl == 0 || !revive || !set) return;
    char name[16];
    std::snprintf(name, sizeof name, "SGD%d", group);
    // The lookup must come before the buffer is reused: group 3 spawns at the point named "SGD3",
    // but the creation call gets the bare "3" as its name.
    const u32 point = revive->FindRevivePos(name);
    if (!point) return;
    std::snprintf(name, sizeof name, "%d", group);
    set->SchedulCreateNpcUseTemplate(npc, static_cast<u32>(tpl), GetIntAttr(row, tower_map_spawn_lv + c), point, nullptr,
                                     name, nullptr, point, GetIntAttr(row, tower_map_spawn_cnt + c),
                                     static_cast<u32>(GetIntAttr(row, tower_map_spawn_tmlt_mapid + c)),
                                     GetStrAttr(row, tower_map_spawn_tmplategroupname + c),
                                     static_cast<u32>(GetIntAttr(row, tower_map_spawn_base_npc_id + c)),
                                     GetIntAttr(row, tower_map_spawn_range + c),
                                     GetIntAttr(row, tower_map_spawn_rand_dir + c), 0, -1);
}

// Shared by the two single-NPC spawns, which differ only in the columns they pass. The point's
// name comes from the row, and the new NPC goes to the map and instance of the given one, which
// keeps parallel instances of a map apart.
void STowerRaidCfg::SpawnAtNamedPoint(SNpc* npc, i32 layer, i32 tplCol, i32 posCol) const {
    SMap* map = npc ? npc->GetMap() : nullptr;
    if (!map || !RowOk(this, static_cast<u32>(layer))) return;
    const u32 row = static_cast<u32>(layer);
    const i32 tpl = GetIntAttr(row, tplCol);
    const SMapReviveCfg* revive = SGetMapReviveCfg(map->GetTemplateID());
    SNpcSet* set = SGetNpcSet();
    if (tpl == 0 || !revive || !set) return;
    const u32 point = revive->FindRevivePos(GetStrAttr(row, posCol));
    if (!point) return;
    set->CreateNpcAtRevivePos(map->GetTemplateID(), static_cast<u32>(tpl), 1, point, map->GetInstanceId(), 0, nullptr,
                              "", nullptr, 0, 0, 0, -1);
}

void STowerRaidCfg::SpawnTranser(SNpc* npc, i32 layer) const {
    SpawnAtNamedPoint(npc, layer, tower_map_trans_npc_id, tower_map_trans_npc_pos);
}

void STowerRaidCfg::SpawnSpecail(SNpc* npc, i32 layer) const {
    SpawnAtNamedPoint(npc, layer, tower_map_special_npc_id, tower_map_special_npc_pos);
}

void STowerRaidCfg::Trans(SPlayer* player, i32 layer) const {
    if (!player || !RowOk(this, static_cast<u32>(layer))) return;
    const u32 row = static_cast<u32>(layer);
    const u32 map = static_cast<u32>(GetIntAttr(row, tower_map_id));
    const SMapReviveCfg* revive = map ? SGetMapReviveCfg(map) : nullptr;
    // A missing map or arrival point stops here, before any instance is reset. The point is only
    // checked; the entry calls below receive the map and layer.
    if (!revive || !revive->FindRevivePos(GetStrAttr(row, tower_map_player_pos))) return;
    if (const SWorldTeamRegestry* team = player->GetTeam().GetRegestry()) {
        // Whichever member calls, the reset is asked through the captain, and a team without one
        // does nothing. cur is the calling player's map, not the captain's.
        SPlayer* captain = team->FindCaptain();
        if (!captain) return;
        captain->GetTeam().ReqRstInst(map);
        SMap* cur = player->GetMap();
        team->DoEnterInstance(map, 0, 0, 1, 1, layer, 0, 0, 0, cur);
        return;
    }
    // Without a team the player resets and enters alone. The layer is the eighth argument here but
    // the sixth in DoEnterInstance.
    SWPlayerInstance& inst = player->GetInstanceAgent();
    inst.ReqResetInstance(map);
    inst.EnterInstance(map, 0, 0, 1, 1, 0, 1, layer, 0, 0, 0);
}
