/*
 * Creates, places, finds and removes the world's actors and drives their frame walk. The creation
 * calls all lead to the Create that takes a pool slot and loads the template; Add then puts the
 * actor on a map and only after that enters its id in m_ids. The lookups read m_ids, so an actor
 * that was created but not placed is not found by them. Destroy goes the opposite way: off the map
 * and out of the index, then Unit, then the slot back to the pool. The functions at the end are
 * hooked into the map spawner during static initialization.
 */
#include "world/npc/npc_modules.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/server_core.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "core/world_core.h"
#include "logging/efstat.h"
#include "nav/map_geometry.h"
#include "script/scriptenv.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_modules.h"
#include "world/map/map_pool.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_store.h"
#include "world/npc/npc_template_cfg.h"

namespace {

// Columns of a map spawn table the formations read.
enum : i32 { kSpawnObjId = 2, kSpawnX = 4, kSpawnY = 5, kSpawnDir = 7, kSpawnName = 15 };
// Limits the table rows collected for a formation, not the actors made from them; with a larger
// count the rows are used again.
constexpr i32 kMaxFollowers = 64;
constexpr u32 kSpecialExactPlace = 2;
constexpr i32 kEfNpcWalk = 5;
constexpr u32 kStrHeadName = 690;

void RunLog(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 1);
}

// The player whose avatar this actor is, or null.
SPlayer* OwnerOf(const SNpc* n) {
    return n->GetKind() == 0 ? static_cast<SPlayer*>(SGetValidPlayer(n->GetOwnerIndex())) : nullptr;
}

// An angle brought into 0..65536 by one turn either way.
i32 Wrap(i32 a) { return a < 0 ? a + 65536 : a > 65536 ? a - 65536 : a; }

SMap* LiveMap(i32 idx) { return SMapPool::GetMap(idx); }

const SMapReviveCfg* ReviveTableOf(const SMap* map) { return map ? SGetMapReviveCfg(map->GetTemplateID()) : nullptr; }

// The pointer is the SNpcSet that Init handed to SRegTimeTask, so the cast back must name that
// same type.
void TaskWalk(void* self) { static_cast<SNpcSet*>(self)->FrameWalk(); }
void TaskSecond(void*) {}
void TaskAutosave(void* self) { static_cast<SNpcSet*>(self)->AutoSaveNpc(); }

// "map,x,y,z" into a world position; 0 for an empty or malformed text.
u32 ParseMapPos(const char* text, SWorldPos& out) {
    if (!text || !*text) return 0;
    int map = 0, x = 0, y = 0, z = 0, used = 0;
    // %n records how far the scan came, so text behind the fourth number is refused: "3,10,20,5;"
    // has four numbers but fails at the semicolon. out is written only after this check.
    if (std::sscanf(text, "%d,%d,%d,%d%n", &map, &x, &y, &z, &used) != 4 || text[used] != 0) return 0;
    out = SWorldPos();
    out.mapId = static_cast<u32>(map);
    out.x = x, out.y = y, out.z = z;
    return 1;
}

}  // namespace

char* SFormatHeadName(const char* fmt, const char* roleName, char* out, u32 size) {
    if (!out || size == 0) return out;
    u32 n = 0;
    bool used = false;
    auto put = [&](char c) {
        // One byte is held back for the terminator: with a size of 8 at most 7 characters are
        // stored and the rest is dropped silently.
        if (n + 1 < size) out[n++] = c;
    };
    for (const char* p = fmt ? fmt : ""; *p; ++p) {
        if (*p != '%') {
            put(*p);
            continue;
        }
        if (p[1] == '%') {
            put('%');
            ++p;
            continue;
        }
        // Skip the conversion's flags, width and length up to its letter.
        const char* q = p + 1;
        while (*q && std::strchr("-+ #0123456789.hlLqjzt", *q)) ++q;
        // Only the first %s is replaced. A second one, or a %d, is skipped without output, so a
        // format with other conversions never reads an argument that was not passed.
        if (*q == 's' && !used) {
            for (const char* r = roleName ? roleName : ""; *r; ++r) put(*r);
            used = true;
        }
        // A lone percent sign at the end of the text ends the loop here; going on would step past
        // the terminator.
        if (!*q) break;
        p = q;
    }
    out[n] = 0;
    return out;
}

// ---- lifecycle ----

SNpcSet::~SNpcSet() { Unit(); }

u32 SNpcSet::Init() {
    m_ids.Clear();
    m_walkCounter = m_saveSeq = m_deleteSeq = m_saveState = m_stepSaved = 0;
    m_shutdownTime = 0;
    // Published before the scripts load, so that they can already reach the set by its global name
    // while they run.
    if (!SPublishScriptGlobal(this, "SNpcSet", "NpcSet")) return 0;
    if (!ReloadScripts()) return 0;
    return SRegTimeTask(STTL_25MS, TaskWalk, this) && SRegTimeTask(STTL_1000MS, TaskSecond, this) &&
                   SRegTimeTask(STTL_200MS, TaskAutosave, this)
               ? 1
               : 0;
}

void SNpcSet::Unit() {
    u32& walk = m_ids.Cursor(SNpcIdIndex::kWalk);
    walk = m_ids.NextLive(0);
    while (walk != SNpcIdIndex::kEnd) {
        const u32 pos = walk;
        // The cursor moves on before the actor goes, so the loop ends even if an entry could not
        // be erased. Since this is the index's own walk cursor, it is also corrected when
        // destroying one actor removes or adds others.
        walk = m_ids.NextLive(pos + 1);
        Destroy(m_ids.At(pos).slot);
    }
    m_ids.Clear();
}

u32 SNpcSet::ReloadScripts() {
    IScriptEnv* env = SGetScriptEnv();
    // Only a failure of the preload script fails the call; the result of the AI scripts below is
    // not looked at.
    if (!env || !env->DoFile("./scripts/npc/preload.lua")) return 0;
    const SNpcTemplateSet* set = SGetNpcTemplateSet();
    i32 rows = set ? set->GetRowNum() : 0;
    char path[64];
    for (i32 r = 0; r < rows; ++r) {
        (void)set->GetInt(r, SNTC_MAPID);
        i32 ai = static_cast<i32>(set->GetInt(r, SNTC_AITYPE));
        if (ai == 0) continue;
        std::snprintf(path, sizeof path, "./scripts/npc/ai/%d.lua", ai);
        // Many templates can share an AI type, and the check runs its script once. It also means
        // that a script counted as loaded is not run again by a later call.
        if (!env->IsLoaded(path)) env->DoFile(path);
    }
    return 1;
}

// ---- creation ----

i32 SNpcSet::Create(u32 templateId, u32 level, u32 variant, u32 reserved, u32 uid, u32) {
    SNpcTemplateQueryer t(templateId);
    if (!t.IsValid()) return -1;
    u32 id = 0;
    i32 idx = SNpcStore::Require(reserved, id);
    if (idx < 0) return -1;
    // A uid from the caller replaces the id the store gave out. Whether it is already live is
    // checked later, in Add.
    if (uid != 0) id = uid;
    SNpc* npc = g_NpcSlots[idx].load(std::memory_order_relaxed);
    if (!npc->Init(idx, id) || !npc->LoadFromTemplate(templateId, level, variant)) {
        // Unit runs only if Init got far enough to make the actor valid. The slot must go back
        // with the same reserved value it was taken with.
        if (npc->IsValid()) npc->Unit();
        SNpcStore::Abandon(reserved, idx);
        return -1;
    }
    i32 type = t.Int(SNTC_TYPE);
    // Reserved slots belong with player templates and the others with the remaining types. A
    // mismatch is logged and the actor is still returned; the caller sees no error.
    if ((reserved != 0) != (type == npc_type_player)) {
        if (reserved) npc->SetPlayerOwner(npc_type_player, -1);
        char line[64];
        std::snprintf(line, sizeof line, "Invalid Template Npc%u", templateId);
        RunLog(line);
    }
    return idx;
}

void SNpcSet::FaceNew(SNpc* npc, SMap* map, SNpc* faceTarget, u32 facePoint) const {
    SLogicVector to;
    bool turn = false;
    if (faceTarget) to = faceTarget->GetPos(), turn = true;
    if (facePoint != 0) {
        const SMapReviveCfg* rev = ReviveTableOf(map);
        // A face point wins over a face target, and when the point cannot be found the actor is
        // not turned at all, even if a target was given.
        turn = rev && rev->GetPos(static_cast<i32>(facePoint), to);
    }
    if (!turn) return;
    const SLogicVector& at = npc->GetPos();
    npc->Turn(g_MathUtility.RotByZAxis(to.x - at.x, to.y - at.y), 1, 1, 1, 0);
}

i32 SNpcSet::Create(u32 templateId, u32 level, i32 mapIdx, const SLogicVector& pos, u32 reserved, u32 uid,
                    u32 doRevive, u32 unused, SNpc* faceTarget, u32 facePoint, u32 userId, SNpc* owner,
                    const char* group, i32 camp, i32 flags, i32 dir, i32 runtimeLevel) {
    SMap* map = LiveMap(mapIdx);
    if (!map) return -1;
    i32 idx = Create(templateId, level, static_cast<u32>(map->GetInstanceLv()), reserved, uid, unused);
    if (idx < 0) return -1;
    // Add fails for a position the map refuses or for an id that is already live. The slot is
    // taken by then, so Destroy has to give it back.
    if (!Add(idx, mapIdx, pos)) {
        Destroy(idx);
        return -1;
    }
    SNpc* npc = SNpcStore::GetNpc(idx);
    // Reads the position back from the actor after Add instead of using pos, so the spawn point is
    // where the actor was really put.
    npc->SetSpawnPos(npc->GetPos());
    if (group && *group) npc->SetSpawnGroup(group);
    npc->SetUserId(userId);
    FaceNew(npc, map, faceTarget, facePoint);
    if (owner) npc->SetOwner(owner);
    if (camp != 0) npc->SetUnaryAttr(SNUA_CAMP, camp);
    // Comes after FaceNew and so overrides it. 0 and negative values keep the facing chosen there,
    // which is why callers without a direction pass -1.
    if (dir > 0) npc->Turn(dir, 1, 1, 1, 0);
    if (flags & 2) SetNpcHeadName(owner, npc);
    if (runtimeLevel > 0) npc->RecalcAttr(runtimeLevel);
    // Comes last, so that owner, camp, facing and level are set before the actor revives. Bit 0 of
    // flags inverts the argument: flags 0 passes 1, flags 1 passes 0.
    if (reserved == 0 && doRevive != 0) npc->ExcRevive(1 - (static_cast<u32>(flags) & 1));
    return idx;
}

SNpc* SNpcSet::CreateMapNpc(u32 mapTemplate, u32 templateId, i32 level, i32 x, i32 y, i32 z, u32 instanceId,
                            SNpc* owner, const char* group, SNpc* faceTarget, u32 facePoint, i32 camp, i32 flags,
                            i32 runtimeLevel) {
    SMapSet* maps = SGetMapSet();
    if (!maps) return nullptr;
    i32 mapIdx = static_cast<i32>(maps->FindMapIdx(mapTemplate, instanceId));
    if (!LiveMap(mapIdx)) return nullptr;
    i32 idx = Create(templateId, static_cast<u32>(level), mapIdx, SLogicVector(x, y, z), 0, 0, 1, 0, faceTarget,
                     facePoint, 0, owner, group, camp, flags, -1, runtimeLevel);
    return SNpcStore::GetNpc(idx);
}

SNpc* SNpcSet::CreateNpcAtPos(SNpc* ref, u32 templateId, i32 level, i32 x, i32 y, i32 z, i32, SNpc* owner,
                              const char* group) {
    SMap* map = ref ? ref->GetMap() : nullptr;
    if (!map) return nullptr;
    return CreateMapNpc(map->GetTemplateID(), templateId, level, x, y, z, map->GetInstanceId(), owner, group, nullptr,
                        0, 0, 0, -1);
}

SNpc* SNpcSet::CreateNpcAtRevivePos(u32 mapTemplate, u32 templateId, i32 level, u32 revivePoint, u32 instanceId,
                                    i32 radius, SNpc* owner, const char* group, SNpc* faceTarget, u32 facePoint,
                                    i32 camp, i32 flags, i32 runtimeLevel) {
    const SMapReviveCfg* rev = SGetMapReviveCfg(mapTemplate);
    SLogicVector at;
    if (!rev || !rev->GetPos(static_cast<i32>(revivePoint), at)) return nullptr;
    if (radius >= 1) {
        SMapSet* maps = SGetMapSet();
        SMap* map = maps ? LiveMap(static_cast<i32>(maps->FindMapIdx(mapTemplate, instanceId))) : nullptr;
        SMapGeometry* geo = map ? map->GetGeometry() : nullptr;
        // Makes up to ten random tries around the point. If each of them is blocked, or the map
        // has no geometry, at keeps the revive point itself.
        for (i32 k = 0; geo && k < 10; ++k) {
            // The lower bound grows with each try while the upper end stays: try 0 draws over the
            // whole turn, try 9 starts at 58977 with a span of 6558.
            i32 angle = 6553 * k + static_cast<i32>(SLogicRand(65535 - 6553 * k));
            SLogicVector c = at;
            c.ExtendByAngle(angle, static_cast<i32>(SLogicRand(radius)));
            i32 h = c.z;
            if (geo->CheckPosBarrier(c, &h, nullptr, 0, nullptr, 3) == 0) {
                // The height comes from the barrier check, not from the random point, since the
                // ground there may be higher or lower.
                at = SLogicVector(c.x, c.y, h);
                break;
            }
        }
    }
    return CreateMapNpc(mapTemplate, templateId, level, at.x, at.y, at.z, instanceId, owner, group, faceTarget,
                        facePoint, camp, flags, runtimeLevel);
}

SNpc* SNpcSet::CreateNpcInNpcMapUseRevive(SNpc* ref, u32 templateId, i32 level, u32 revivePoint, i32 radius,
                                          SNpc* owner, const char* group, SNpc* faceTarget, u32 facePoint, i32 camp,
                                          i32 flags, i32 runtimeLevel) {
    SMap* map = ref ? ref->GetMap() : nullptr;
    if (!map) return nullptr;
    return CreateNpcAtRevivePos(map->GetTemplateID(), templateId, level, revivePoint, map->GetInstanceId(), radius,
                                owner, group, faceTarget, facePoint, camp, flags, runtimeLevel);
}

SNpc* SNpcSet::CreateNpcAroundNpc(SNpc* center, u32 templateId, i32 level, i32 radius, SNpc* owner,
                                  const char* group, SNpc* faceTarget, u32 facePoint, u32 userId) {
    SMap* map = center ? center->GetMap() : nullptr;
    SLogicVector pos;
    if (!map || !center->FindAroundBstPlace(radius, pos)) return nullptr;
    i32 idx = Create(templateId, static_cast<u32>(level), map->GetIndex(), pos, 0, 0, 1, 0, faceTarget, facePoint,
                     userId, owner, group, 0, 0, -1, -1);
    return SNpcStore::GetNpc(idx);
}

u32 SNpcSet::FindBestPlaceToPut(u32 templateId, i32 mapIdx, const SLogicVector& from, const SLogicVector& to,
                                SLogicVector& out) {
    // Set first, so out holds the wished position on the early returns too, also on those that
    // return 0.
    out = to;
    SNpcTemplateQueryer t(templateId);
    if (!t.IsValid()) return 0;
    // Templates with this bit take the target as it is, with no look at the map.
    if (static_cast<u32>(t.Int(SNTC_SPECIAL_FLAG)) & kSpecialExactPlace) return 1;
    SMap* map = LiveMap(mapIdx);
    if (!map) return 0;
    SMapGeometry* geo = map->GetGeometry();
    if (!geo) return 1;
    // Both ends are raised by 200 before the flight; the ChkBarrier call below then finds the
    // ground under the point reached.
    SLogicVectorBase start(from.x, from.y, from.z + 200), goal(to.x, to.y, to.z + 200), reached = goal;
    u32 hit = 0;
    // Mode 14 with the map's barrier-check flags and shape 4.
    geo->FlyTo(start, goal, 14, &reached, &hit, nullptr, static_cast<u32>(map->GetBarrierChkFlag()), 4, nullptr,
               nullptr);
    SLogicVector ground;
    // The flight may stop short of the goal, so the point it reached is what gets tested. When
    // that is blocked, out still holds the target and the 0 must be heeded.
    if (map->ChkBarrier(SLogicVector(reached.x, reached.y, reached.z), ground, nullptr, 0, nullptr, 3) != 0) return 0;
    out = ground;
    return 1;
}

i32 SNpcSet::CreateNpcOnGround(u32 templateId, u32 level, i32 mapIdx, const SLogicVector& target,
                               const SLogicVector& start, SNpc* owner, const char* group, i32 dir, i32 flags,
                               i32 runtimeLevel) {
    SLogicVector at;
    if (!FindBestPlaceToPut(templateId, mapIdx, start, target, at)) return -1;
    i32 idx = Create(templateId, level, mapIdx, at, 0, 0, 1, 0, nullptr, 0, 0, owner, group, 0, flags, dir, runtimeLevel);
    return SNpcStore::GetNpc(idx) ? idx : -1;
}

void SNpcSet::SchedulCreateNpcUseTemplate(SNpc* ref, u32 templateId, i32 level, u32 revivePoint, SNpc* owner,
                                          const char* group, SNpc* faceTarget, u32 facePoint, i32 count,
                                          u32 spawnMap, const char* spawnGroup, u32 lordObjId, i32 scatter,
                                          i32 spread, i32 flags, i32 runtimeLevel) {
    SMap* map = ref ? ref->GetMap() : nullptr;
    const SMapReviveCfg* rev = ReviveTableOf(map);
    SLogicVector anchor;
    char line[160];
    if (!rev || !rev->GetPos(static_cast<i32>(revivePoint), anchor)) {
        std::snprintf(line, sizeof line, "SchedulCreateNpcUseTemplate failed Wrong revivPos MapId:%uPos %u",
                      map ? map->GetTemplateID() : 0u, revivePoint);
        RunLog(line);
        return;
    }
    const SMapSpawnCfg* spawns = spawnMap >= 1 ? SGetMapSpawnCfg(spawnMap) : nullptr;
    if (!spawns) return;
    const char* wanted = spawnGroup ? spawnGroup : "";
    i32 lord = -1;
    std::vector<i32> followers;
    // Rows of the wanted group split into the lord, known by its object id, and the followers. The
    // loop ends at 64 followers, so the lord's row has to come before the last of them.
    for (i32 r = 0; r < spawns->GetRowNum() && static_cast<i32>(followers.size()) < kMaxFollowers; ++r) {
        if (std::strcmp(spawns->GetStr(r, kSpawnName), wanted) != 0) continue;
        if (spawns->GetInt(r, kSpawnObjId) == lordObjId)
            lord = r;
        else
            followers.push_back(r);
    }
    u32 mapTpl = map->GetTemplateID();
    if (lord < 0) {
        std::snprintf(line, sizeof line, "SchedulCreateNpcUseTemplate failed Wrong lord MapId:%uLord %u", mapTpl,
                      lordObjId);
        RunLog(line);
        return;
    }
    // A group with a lord but no followers creates nothing, not even the lord.
    if (followers.empty()) return;
    i32 facing = 0;
    // Here the target actor wins over the face point, the reverse of FaceNew. With neither, the
    // formation faces 0.
    if (faceTarget) {
        facing = g_MathUtility.RotByZAxis(faceTarget->GetX() - anchor.x, faceTarget->GetY() - anchor.y);
    } else if (facePoint != 0) {
        SLogicVector to;
        if (!rev->GetPos(static_cast<i32>(facePoint), to)) {
            std::snprintf(line, sizeof line, "SchedulCreateNpcUseTemplate failed Wrong FocusePos MapId:%uFocus Pos %u",
                          mapTpl, facePoint);
            RunLog(line);
            return;
        }
        facing = g_MathUtility.RotByZAxis(to.x - anchor.x, to.y - anchor.y);
    }
    if (count < 1) return;
    i32 mapIdx = map->GetIndex();
    u32 lv = static_cast<u32>(level);
    // The lord stands on the anchor and comes first; if it cannot be placed, no followers are
    // made.
    if (CreateNpcOnGround(templateId, lv, mapIdx, anchor, anchor, owner, group, facing, flags, runtimeLevel) < 0) {
        std::snprintf(line, sizeof line, "SchedulCreateNpcUseTemplate CreateLordFailed MapId:%uNpc Id:%u", mapTpl,
                      templateId);
        RunLog(line);
        return;
    }
    auto cell = [&](i32 r, i32 c) { return static_cast<i32>(spawns->GetInt(r, c)); };
    i32 x0 = cell(lord, kSpawnX), y0 = cell(lord, kSpawnY), d0 = cell(lord, kSpawnDir);
    // The rotation from the table's layout to the wanted facing: a lord drawn at 16384 that should
    // face 32768 turns the whole group by 16384.
    i32 turn = Wrap(facing - d0);
    auto draw = [](i32 n) { return n > 0 ? static_cast<i32>(SLogicRand(n)) : 0; };
    // count includes the lord. With a count of 6 and three follower rows, five followers are made
    // from rows 0, 1, 2, 0, 1.
    for (i32 k = 0; k < count - 1; ++k) {
        i32 r = followers[static_cast<size_t>(k) % followers.size()];
        // Offset from the lord in the table, plus a random shift centred on it: a scatter of 100
        // starts at -50 and adds the draw. A scatter of 0 leaves the table's offset exact.
        i32 dx = cell(r, kSpawnX) - x0 - scatter / 2 + draw(scatter);
        i32 dy = cell(r, kSpawnY) - y0 - scatter / 2 + draw(scatter);
        i32 wx = 0, wy = 0;
        g_MathUtility.TransDeltaLocalToWorld(dx, dy, turn, wx, wy);
        SLogicVector at(anchor.x + wx, anchor.y + wy, anchor.z);
        i32 dir = Wrap(facing - spread / 2 - d0 + cell(r, kSpawnDir) + draw(spread));
        // The path check starts at the anchor, so a follower whose spot lies behind a barrier is
        // placed on the lord's side of it. A follower that fails is skipped and the others still
        // come.
        CreateNpcOnGround(templateId, lv, mapIdx, at, anchor, owner, group, dir, flags, runtimeLevel);
    }
}

// ---- placing and removal ----

u32 SNpcSet::Add(i32 npc, i32 mapIndex, const SLogicVector& pos) {
    SNpc* n = SNpcStore::GetNpc(npc);
    SMap* map = LiveMap(mapIndex);
    // An actor may be on one map only, and the index's Insert requires an id that is not live yet,
    // so both are checked before the map is touched.
    if (!n || !map || n->GetMap() || m_ids.Has(n->GetID())) return 0;
    u32 ok = 0;
    if (n->GetKind() == npc_type_player) {
        SPlayer* p = OwnerOf(n);
        ok = p ? map->AddPlayer(p, pos) : 0;
    } else {
        ok = map->AddNpc(n, pos);
    }
    if (!ok) return 0;
    // Entered only after the map took the actor, so a refused one never shows up in the lookups.
    m_ids.Insert(n->GetID(), npc);
    return 1;
}

void SNpcSet::Remove(i32 npc) {
    SNpc* n = SNpcStore::GetNpc(npc);
    if (!n) return;
    // The map is read again on each try, and the loop ends as soon as the actor has none. The
    // limit of three keeps a removal that does not take effect from looping forever.
    for (i32 tries = 0; tries < 3 && n->GetMap(); ++tries) {
        SMap* map = n->GetMap();
        if (n->GetKind() == npc_type_player) {
            SPlayer* p = OwnerOf(n);
            // A player actor without its player object, or one the map could not remove as a
            // player, is taken out as a plain actor.
            if (!p || !map->RemovePlayer(p)) map->RemoveNpc(n);
        } else {
            map->RemoveNpc(n);
        }
    }
    if (n->GetKind() == npc_type_player && n->GetMap()) {
        char line[128];
        std::snprintf(line, sizeof line, "%s RemoveFailed from %d Map.\n", n->GetName(),
                      static_cast<i32>(n->GetMap()->GetTemplateID()));
        RunLog(line);
    }
    // Erases only when id and slot both match. When Add refused an actor because its id was in
    // use, Destroy also comes through here, and the entry of the actor that holds the id must
    // stay.
    m_ids.Erase(n->GetID(), npc);
}

void SNpcSet::Destroy(i32 index) {
    SNpc* n = SNpcStore::GetNpc(index);
    if (!n) return;
    // Read before Unit, which may reset the kind; Abandon needs the value the slot was taken with.
    u32 reserved = n->GetKind() == npc_type_player ? 1 : 0;
    Remove(index);
    n->Unit();
    SNpcStore::Abandon(reserved, index);
}

// ---- lookups ----

i32 SNpcSet::FindNpcIdxByID(u32 id) const {
    if (id == 0) return -1;
    return m_ids.Find(id);
}

SNpc* SNpcSet::FindNpcByID(u32 id) const { return SNpcStore::GetNpc(FindNpcIdxByID(id)); }

SNpc* SNpcSet::FindNpcByTemplateID(u32 templateId) const {
    SNpc* found = nullptr;
    m_ids.Any([&](u32, i32 idx) {
        SNpc* n = SNpcStore::GetNpc(idx);
        // The assignment doubles as the result: a non-null pointer ends the search. Ids ascend, so
        // of several actors with this template the one with the lowest id is returned.
        return n && n->GetTemplateId() == templateId && (found = n);
    });
    return found;
}

i32 SNpcSet::FindNpcIdxByName(const char* name) const {
    if (!name) return -1;
    i32 found = -1;
    m_ids.Any([&](u32, i32 idx) {
        SNpc* n = SNpcStore::GetNpc(idx);
        // The comma makes the result true whatever the slot; idx alone would count as false for
        // slot 0 and the search would run on.
        return n && std::strcmp(n->GetName(), name) == 0 && (found = idx, true);
    });
    return found;
}

SNpc* SNpcSet::FindNpcByName(const char* name) const { return SNpcStore::GetNpc(FindNpcIdxByName(name)); }

SNpc* SNpcSet::FindNpcBySpawnID(i32 spawnId) const {
    SNpc* found = nullptr;
    m_ids.Any([&](u32, i32 idx) {
        SNpc* n = SNpcStore::GetNpc(idx);
        // Players are left out, so one whose spawn id attribute happens to equal spawnId is not
        // returned.
        return n && n->GetKind() != npc_type_player && n->GetUnaryAttr(SNUA_SPAWNID) == spawnId && (found = n);
    });
    return found;
}

const char* SNpcSet::GetNpcName(u32 templateId) const {
    SNpcTemplateQueryer t(templateId);
    return t.IsValid() ? t.Str(SNTC_NAME) : "";
}

u32 SNpcSet::GetNpcDlgId(u32 templateId) const {
    SNpcTemplateQueryer t(templateId);
    i32 v = t.IsValid() ? t.Int(SNTC_DLGID) : 0;
    return v < 0 ? 0 : static_cast<u32>(v);
}

i32 SNpcSet::GetNpcReviveFrame(u32 templateId) const {
    SNpcTemplateQueryer t(templateId);
    return t.IsValid() ? t.Int(SNTC_REVIVEFRAME) : 0;
}

u32 SNpcSet::GetNpcAutoPathPos(u32 templateId, SWorldPos& out) const {
    SNpcTemplateQueryer t(templateId);
    if (!t.IsValid()) return 0;
    // The first column wins when it parses; an empty or malformed text there falls through to the
    // second.
    return ParseMapPos(t.Str(SNTC_NPC_AUTOPATH_FIX), out) || ParseMapPos(t.Str(SNTC_NPC_AUTOPATH), out) ? 1 : 0;
}

void SNpcSet::DialogToNpc(SPlayer* player, u32 templateId) {
    if (!player) return;
    SNpc* npc = FindNpcByTemplateID(templateId);
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    SNpc* avatar = ops.avatarOf ? ops.avatarOf(player) : nullptr;
    if (npc && avatar) npc->Dialog(avatar->GetOwnerIndex());
}

void SNpcSet::SetNpcHeadName(SNpc* owner, SNpc* npc) {
    if (!owner || !npc) return;
    SPlayer* player = owner->GetRltPlayer();
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    const char* pet = player && ops.guardPetName ? ops.guardPetName(player) : nullptr;
    // Without an owning player, the name hook or a pet name, the actor keeps the name it has.
    if (!pet) return;
    npc->SetAppendName(pet);
    SNpc* avatar = ops.avatarOf ? ops.avatarOf(player) : nullptr;
    char name[32];
    // The buffer holds 31 characters and the terminator; a longer result is cut.
    npc->SetName(SFormatHeadName(SIdToString(kStrHeadName), avatar ? avatar->GetName() : "", name, sizeof name));
    if (ops.guardPetColor) npc->SetUnaryAttr(SNUA_TITLECOLOR, ops.guardPetColor(player));
}

u32 SNpcSet::FormatStr2Buff(const char* text, char*& buf) {
    const char* t = text ? text : "";
    u32 n = static_cast<u32>(std::strlen(t)) + 1;
    std::memcpy(buf, t, n);
    // The caller's pointer moves past the terminator, so repeated calls pack strings one behind
    // the other. "abc" writes and returns 4, a null text 1. The caller must provide the room, as
    // no size is passed.
    buf += n;
    return n;
}

// ---- relations ----

u32 SNpcSet::GetPKCond(i32 a, i32 b) {
    SNpc* na = SNpcStore::GetNpc(a);
    SNpc* nb = SNpcStore::GetNpc(b);
    if (!na || !nb) return 1;
    // The result is a set of bits for the rule masks: 1 is set throughout, 2 for the same actor, 4
    // for two players of one team, 16 for a normal target. Two different players of one team give
    // 5, a player against a normal actor 17.
    u32 cond = a == b ? 3 : 1;
    if (na->GetType() == npc_type_player && nb->GetType() == npc_type_player) {
        i32 ta = na->GetUnaryAttr(SNUA_TEAMID), tb = nb->GetUnaryAttr(SNUA_TEAMID);
        // Team 0 means none, so two players without a team are not taken for team mates.
        if (ta != 0 && tb != 0 && ta == tb) cond = a == b ? 7 : 5;
    }
    if (nb->GetType() == npc_type_normal) cond |= 16;
    return cond;
}

// The checks run from the most specific to the general and the first that applies decides, so
// moving one changes the results. The rule table at the end is reached only by pairs nothing above
// has settled.
u32 SNpcSet::GetRelation(i32 a, i32 b) {
    SNpc* na = SNpcStore::GetNpc(a);
    SNpc* nb = SNpcStore::GetNpc(b);
    if (!na || !nb) return 1;
    if (a == b) return 2;
    if (na->GetType() == npc_type_dialoger || nb->GetType() == npc_type_dialoger) return 16;
    u32 gamerA = na->IsGamerType(), gamerB = nb->IsGamerType();
    if (gamerA && nb->GetType() == npc_type_sceneobj) return 8;
    if (gamerA && gamerB && (na->IsInSafeArea() || nb->IsInSafeArea())) return 4;
    i32 campA = na->GetUnaryAttr(SNUA_CAMP), campB = nb->GetUnaryAttr(SNUA_CAMP);
    // One camp is enough to decide: camp 0 against camp 3 gives 8, and two actors of camp 3 give
    // 4. Activities, GMs and PK modes are then no longer looked at.
    if (campA != 0 || campB != 0) return campA != campB ? 8 : 4;
    if (gamerA && gamerB && (na->IsInActivity() || nb->IsInActivity())) return 4;
    // A pet with an owner stands for its owner from here on.
    auto standIn = [](SNpc* n) {
        SNpc* o = n->GetType() == npc_type_creature ? n->GetOwner() : nullptr;
        return o ? o : n;
    };
    SNpc* sa = standIn(na);
    SNpc* sb = standIn(nb);
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    SPlayer* pa = sa->GetPlayer();
    SPlayer* pb = sb->GetPlayer();
    auto gm = [&](SPlayer* p) { return p && ops.isGM && ops.isGM(p); };
    if (gm(pa) || gm(pb)) return 4;
    // One-sided: it applies when b stands for a player and a does not, so swapping the arguments
    // can change the answer.
    if (!pa && pb && ops.isActionEnabled && !ops.isActionEnabled(pb, 6)) return 4;
    if (sa->IsDead() || sb->IsDead() || sa->IsRemoved() || sb->IsRemoved()) return 1;
    u32 cond = GetPKCond(a, b);
    i32 mode = sa->GetUnaryAttr(SNUA_PKMODE);
    const SNpcPKRelationSet* rules = SGetPKRelationSet();
    i32 n = rules ? rules->GetPKModeEntryNum(mode) : 0;
    for (i32 k = 0; k < n; ++k) {
        SNpcPKRelationEntryQueryer rule(rules, mode, k);
        i32 mask = rule.Int(SNPK_COND);
        // A negative mask ends the list with 1, whatever rules follow it.
        if (mask < 0) return 1;
        bool any = (cond & static_cast<u32>(mask)) != 0;
        // A nonzero match column fires when a bit is shared, a zero one when none is: for
        // condition 5, mask 4 with match 1 applies, and so does mask 2 with match 0.
        if (any == (rule.Int(SNPK_MATCH) != 0)) return static_cast<u32>(rule.Int(SNPK_RESULT));
    }
    return 1;
}

// ---- the frame walk ----

void SNpcSet::FrameWalk() {
    SEfStatContributer stat(kEfNpcWalk);
    WalkFrame([](SNpc* npc) { npc->TimeTrigger20FPS(); });
}

SNpcSet* SGetNpcSet() { return SGetWorldModuleAs<SNpcSet>(SWM_NPCSET); }

IWorldLogicModule* SMakeWorldNpcWorldModule(u32 slot) {
    switch (slot) {
        case SWM_NPCSET:
            // Running out of memory gives null, the same answer as an unknown slot, so the caller
            // has one failure to handle.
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

i32 SpawnCreate(u32 templateId, i32 level, i32 mapIndex, const SLogicVector& pos, i32 flags, i32 dir, i32 runtimeLevel) {
    SNpcSet* set = SGetNpcSet();
    // The sign is checked before the cast, which would turn -1 into level 4294967295.
    if (!set || level < 0) return -1;
    return set->Create(templateId, static_cast<u32>(level), mapIndex, pos, 0, 0, 1, 0, nullptr, 0, 0, nullptr, nullptr, 0,
                       flags, dir, runtimeLevel);
}

void SpawnBind(i32 npc, const SLogicVector& spawnPos, i32 spawnId, const char* group, i32 camp) {
    SNpc* n = SNpcStore::GetNpc(npc);
    if (!n) return;
    // Replaces the position that Create stored, so the actor's home is the spawner's point even
    // when it was placed somewhere else.
    n->SetSpawnPos(spawnPos);
    n->SetUnaryAttr(SNUA_SPAWNID, spawnId);
    if (group) n->SetSpawnGroup(group);
    // Written even when it is 0, unlike in Create, which leaves the camp alone for 0.
    n->SetUnaryAttr(SNUA_CAMP, camp);
}

// The initializer runs for its side effect, before the set itself exists. The hooks therefore look
// the set up on each call and have an answer ready for when there is none.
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
