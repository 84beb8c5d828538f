/*
 * Finds the trap row under an actor's move and carries out what the row asks when the actor enters
 * or leaves it. ChkTrap only looks; DoTrap and UnDoTrap act on an NPC pool index and a 1-based row
 * of the template's trap table. For a named row the player's script event runs first, then the
 * director's AI hook, then the row's own effect. The effects go through installed operation
 * tables, whose optional entries are tested before use.
 */
#include "world/map/map_traper.h"

#include <string>

#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"

#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_pool.h"
#include "world/npc/npc.h"

u32 SMapTraper::ChkTrap(const SLogicVector& start, const SLogicVector& dest, u32 path) const {
    const SMap* map = SGetMap(m_map);
    const SMapTrapCfg* traps = map ? SGetMapTrapCfg(map->GetTemplateID()) : nullptr;
    if (!traps) return 0;
    if (path && start.x >= 0 && start.y >= 0 && start.z >= 0) {
        // Widened before subtracting, so neither the differences nor the sum of squares is
        // computed in 32 bits.
        const i64 dx = static_cast<i64>(dest.x) - start.x, dy = static_cast<i64>(dest.y) - start.y,
                  dz = static_cast<i64>(dest.z) - start.z;
        const i32 d = g_MathUtility.Sqrt(dx * dx + dy * dy + dz * dz);
        if (d > 100) {
            // A long move is sampled from its start; its last stretch is left to the next move.
            const SLogicVectorBase dir(static_cast<i32>(dx), static_cast<i32>(dy), static_cast<i32>(dz));
            // The division drops the remainder: d = 250 gives k = 0 and 1, the start and the point
            // 100 units along. The first sample that hits a trap wins.
            for (i32 k = 0; k < d / 100; ++k) {
                SLogicVector p = start;
                if (k > 0) p.Extend(dir, k * 100);
                if (const i32 row = traps->FindTrap(p.x, p.y, p.z)) return static_cast<u32>(row);
            }
            return 0;
        }
    }
    const i32 row = traps->FindTrap(dest.x, dest.y, dest.z);
    return row > 0 ? static_cast<u32>(row) : 0;
}

// ---- the map's trap effects ----

namespace {

void TrapLog(const char* step) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(step, 15, 3);
}

}  // namespace

// The installed playerOf decides alone, even when it answers null. Only without it is an actor of
// kind 0 resolved through its owner index, and then only to a valid player.
SPlayer* SMap::AvatarPlayer(SNpc* npc) {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (!npc) return nullptr;
    if (ops && ops->playerOf) return ops->playerOf(npc);
    return npc->GetKind() == 0 ? static_cast<SPlayer*>(SGetValidPlayer(npc->GetOwnerIndex())) : nullptr;
}

// The pushes are the script function's arguments in order: template id, map, player, trap name,
// row. The chain stops at the first push that fails, and the call is then not made.
void SMap::CallTrapEvent(const char* fn, SPlayer* player, const char* name, u32 row) {
    IScriptEnv* env = SGetScriptEnv();
    if (!env) return;
    SScriptCallHelper call(env, SSDataPath("MapEvent", fn), 0);
    if (!call.IsReady() || !env->PushVal(m_template) || !env->PushVal(SSCRIPTOBJARG{this, "SMap"}) ||
        !env->PushVal(SSCRIPTOBJARG{player, "SPlayer"}) || !env->PushVal(name) || !env->PushVal(row))
        return;
    call.DoCall();
}

void SMap::DirectorTrap(SNpc* npc, SPlayer* player, const char* name, u32 row, u32 enter) {
    SNpc* director = GetDirector();
    const SMapNpcOps* npcs = SGetMapNpcOps();
    if (director && npcs && npcs->aiTrap) npcs->aiTrap(director, npc, player, name, row, enter);
}

void SMap::DoTrap(i32 npcIndex, u32 row) {
    const SMapNpcOps* npcs = SGetMapNpcOps();
    SNpc* npc = npcs ? npcs->getNpc(npcIndex) : nullptr;
    const SMapTrapCfg* traps = SGetMapTrapCfg(m_template);
    if (!npc || !npc->IsValid() || npc->m_mapIndex != m_index || !traps || row < 1 ||
        row > static_cast<u32>(traps->GetRowNum()))
        return;
    ChkValidMap();
    const i32 r = static_cast<i32>(row);
    // A null attribute becomes an empty name, and an unnamed row skips both the script event and
    // the director but still has its effect below.
    const std::string name = traps->GetStrAttr(r, SMTRC_NAME) ? traps->GetStrAttr(r, SMTRC_NAME) : "";
    const i32 mapId = traps->GetIntAttr(r, SMTRC_MAP_ID), revive = traps->GetIntAttr(r, SMTRC_TOREVIVE_ID);
    const i32 status = traps->GetIntAttr(r, SMTRC_ENTER_STATUS_ID), choice = traps->GetIntAttr(r, SMTRC_INSCHOICE_ID);
    SPlayer* player = AvatarPlayer(npc);
    if (!name.empty()) {
        if (player) CallTrapEvent("OnPlayerTrap", player, name.c_str(), row);
        // The hook may have sent the actor elsewhere; the rest of the trap belongs to this map.
        if (npc->m_mapIndex != m_index) {
            TrapLog("OnPlayerTrap");
            return;
        }
        DirectorTrap(npc, player, name.c_str(), row, 1);
    }
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    // One effect at most, in this order: a status, an instance choice, a transfer. A row with
    // status 5 and map 12 only sets the status; with status 0, map 0 and choice 3 it opens choice
    // 3. The status needs no player, the other two do.
    if (status >= 1) {
        if (npcs->selfStatus) npcs->selfStatus(npc, static_cast<u32>(status));
    } else if (mapId < 1) {
        if (player && choice > 0 && ops && ops->openInstChoice) ops->openInstChoice(player, static_cast<u32>(choice));
    } else if (player && ops && ops->trapTo) {
        ops->trapTo(player, static_cast<u32>(mapId), static_cast<u32>(revive),
                    static_cast<u32>(traps->GetIntAttr(r, SMTRC_MOVIE_ID)), traps->GetIntAttr(r, SMTRC_TEAMWAIT));
    }
}

// Unlike DoTrap, this does not compare the actor's map with this one, so the leave effects also
// run for an actor that already records another map.
void SMap::UnDoTrap(i32 npcIndex, u32 row) {
    const SMapNpcOps* npcs = SGetMapNpcOps();
    SNpc* npc = npcs ? npcs->getNpc(npcIndex) : nullptr;
    const SMapTrapCfg* traps = SGetMapTrapCfg(m_template);
    if (!npc || !npc->IsValid() || !traps || row < 1 || row > static_cast<u32>(traps->GetRowNum())) return;
    const i32 r = static_cast<i32>(row);
    const std::string name = traps->GetStrAttr(r, SMTRC_NAME) ? traps->GetStrAttr(r, SMTRC_NAME) : "";
    SPlayer* player = AvatarPlayer(npc);
    if (!name.empty()) {
        if (player) CallTrapEvent("OnPlayerUnTrap", player, name.c_str(), row);
        DirectorTrap(npc, player, name.c_str(), row, 0);
    }
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    // The entry status picks the branch, as on entering: a row without one closes the choice
    // window if it names a choice, a row with one sets its leave status when that is above 0.
    if (traps->GetIntAttr(r, SMTRC_ENTER_STATUS_ID) < 1) {
        if (player && traps->GetIntAttr(r, SMTRC_INSCHOICE_ID) > 0 && ops && ops->closeSvrUI) ops->closeSvrUI(player);
    } else if (const i32 leave = traps->GetIntAttr(r, SMTRC_LEAVE_STATUS_ID); leave > 0 && npcs->selfStatus) {
        npcs->selfStatus(npc, static_cast<u32>(leave));
    }
}
