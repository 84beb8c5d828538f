/*
 * Keeps the members of a map's spawn points at their wanted number, with one record per table row:
 * record i stands for row i + 1. Init builds the records, and RefreshSpawn creates what is
 * missing, actors through the installed callbacks and missiles through SpawnMissle. The live count
 * rises there and in RebindSavable and falls in DecSpawnCounter, so a departure that is not
 * reported keeps its place occupied. The map and the table are looked up on each use, and a null
 * result ends the call early.
 */
#include "world/map/map_spawner.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "logging/logic_loger.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/npc/npc.h"
#include "nav/map_geometry.h"
#include "platform/time.h"
#include "world/map/map_pool.h"

namespace {

SMapSpawnOps g_spawnOps{};
bool g_hasSpawnOps = false;

void SpawnLog(const char* what, i32 id) {
    std::string line = std::string(what) + std::to_string(id) + " Spawn failed";
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line.c_str(), 6, 1);
}

// Missile template columns the spawner reads.
constexpr i32 kMissleMoveStyleCol = 3;
constexpr i32 kMissleHightCol = 10;
constexpr i32 kMissleExchgCol = 64;  // id, weight pairs up to 73
constexpr i32 kMissleFollowRechgCol = 75;

// An empty name matches nothing, so rows without a group name belong to no group.
bool SameName(const char* a, const char* b) { return a && b && *a && std::strcmp(a, b) == 0; }

}  // namespace

// A set counts as installed only when all five callbacks are there. The rest of the code therefore
// tests one flag and then calls any of them without a null check.
void SSetMapSpawnOps(const SMapSpawnOps& ops) {
    g_spawnOps = ops;
    g_hasSpawnOps = ops.templateInt && ops.findPlace && ops.reviveFrame && ops.create && ops.bind;
}

// Fetched on each call; the spawner stores no pointer to it. Template 0, which Unit leaves behind,
// gives null and so switches the spawner off.
const SMapSpawnCfg* SMapSpawner::Table() const {
    return m_templateId > 0 ? SGetMapSpawnCfg(m_templateId) : nullptr;
}

void SMapSpawner::Init(i32 mapIndex, u32 templateId) {
    m_records.clear();
    m_mapIndex = mapIndex;
    m_templateId = templateId;
    const SMapSpawnCfg* t = Table();
    if (!t) return;
    // Records are made here only: one allocation of the table's size (none for a map without spawns).
    m_records.reserve(static_cast<size_t>(t->GetRowNum() > 0 ? t->GetRowNum() : 0));
    for (i32 r = 1; r <= t->GetRowNum(); ++r) {
        SMapSpawnRecord rec;
        rec.rowId = static_cast<u32>(r);
        rec.target = t->GetIntAttr(r, map_spawn_count);
        // The column says disabled and the record says enabled, hence the inversion. nextTime
        // stays 0, so an enabled point is due at the first refresh.
        rec.enabled = t->GetIntAttr(r, map_spawn_initdisable) == 0 ? 1 : 0;
        m_records.push_back(rec);
    }
}

void SMapSpawner::Unit() {
    m_records.clear();
    m_templateId = 0;
}

// Precondition: t is not null and index is a valid record; neither is checked here, and the
// callers pass their own loop index.
u32 SMapSpawner::InGroup(const SMapSpawnCfg* t, i32 index, const char* group) const {
    return SameName(t->GetStrAttr(static_cast<i32>(m_records[static_cast<size_t>(index)].rowId), map_spawn_name),
                    group)
               ? 1
               : 0;
}

u32 SMapSpawner::IsSpawnSceneAF(i32 index) const {
    const SMapSpawnCfg* t = Table();
    if (!t || !GetRecord(index) || !g_hasSpawnOps) return 0;
    const i32 row = static_cast<i32>(m_records[static_cast<size_t>(index)].rowId);
    if (t->GetIntAttr(row, map_spawn_objtype) != 0) return 0;
    i32 type = -1;
    if (!g_spawnOps.templateInt(static_cast<u32>(t->GetIntAttr(row, map_spawn_objid)), kNpcTplTypeCol, type)) return 0;
    return type == 4 ? 1 : 0;
}

// Actor and missile templates report frames through different callbacks. 90 frames give 90 / 20 =
// 4 seconds, the remainder dropped; under 20 frames, a missing callback or a bad index give 1.
i32 SMapSpawner::RespawnDelay(i32 index) const {
    const SMapSpawnCfg* t = Table();
    if (!t || !GetRecord(index)) return 1;
    const i32 row = static_cast<i32>(m_records[static_cast<size_t>(index)].rowId);
    i32 frames = 0;
    const u32 objId = static_cast<u32>(t->GetIntAttr(row, map_spawn_objid));
    if (t->GetIntAttr(row, map_spawn_objtype) == 0) {
        if (g_hasSpawnOps) frames = g_spawnOps.reviveFrame(objId);
    } else if (const SMapMissleOps* m = SGetMapMissleOps(); m && m->reviveFrame) {
        frames = m->reviveFrame(objId);
    }
    return std::max(frames / 20, 1);
}

void SMapSpawner::Active() {
    SMap* map = SGetMap(m_mapIndex);
    if (!map || !Table()) return;
    // Nothing comes while the director is still reviving.
    if (const SNpc* d = map->GetDirector(); d && d->GetDoing() == npcdo_revive) return;
    for (i32 i = 0; i < GetRecordCount(); ++i)
        if (IsSpawnSceneAF(i)) RefreshSpawn(i, -1, -1);
    // Takes whatever the first pass left out: missile points, ordinary actors and actor points
    // whose template type could not be read.
    for (i32 i = 0; i < GetRecordCount(); ++i)
        if (!IsSpawnSceneAF(i)) RefreshSpawn(i, -1, -1);
}

// The tests come before nextTime is touched, so a point refused for its level, its style or for
// being disabled starts no delay.
void SMapSpawner::RefreshSpawn(i32 index, i32 runtimeLevel, i32 level) {
    SMap* map = SGetMap(m_mapIndex);
    const SMapSpawnCfg* t = Table();
    if (!map || !map->CanSpawn() || !t || !GetRecord(index)) return;
    // The reference stays valid across the creation callbacks because only Init and Unit resize
    // the vector; neither may be called from within them.
    SMapSpawnRecord& rec = m_records[static_cast<size_t>(index)];
    if (!rec.enabled) return;
    const i32 missing = rec.target - rec.live;
    if (missing <= 0) return;
    const i32 row = static_cast<i32>(rec.rowId);
    auto col = [&](i32 c) { return t->GetIntAttr(row, c); };
    // Level tests read the instance level unsigned, so a channel's -1 is above every limit.
    const u32 lv = static_cast<u32>(map->GetInstanceLv());
    const i32 lim = col(map_spawn_instance_lv_limit), limMax = col(map_spawn_instance_lv_limit_max);
    // A negative limit means no limit. With limits 2 and 5, instance levels 2 to 5 pass, and a
    // channel's -1, read as 4294967295, passes the lower test but fails the upper one.
    if (lim >= 0 && static_cast<u32>(lim) > lv) return;
    if (limMax >= 0 && static_cast<u32>(limMax) < lv) return;
    const u32 now = SUnixTimeStamp();
    if (now < rec.nextTime) return;
    const bool actor = col(map_spawn_objtype) == 0;
    if (actor && col(map_spawn_style) == 2) return;
    // Set before anything is created, so a member that fails is tried again after the delay and
    // not on the next pass.
    rec.nextTime = now + static_cast<u32>(RespawnDelay(index));
    const i32 range = col(map_spawn_range);
    const i32 objId = col(map_spawn_objid);
    const char* movieRole = t->GetStrAttr(row, map_spawn_movierolename);
    // A row with a movie role name takes its position and facing from the movie columns.
    const bool movie = movieRole && *movieRole;
    const char* group = t->GetStrAttr(row, map_spawn_name);
    for (i32 k = 0; k < missing; ++k) {
        // The offsets are drawn from r, which is itself drawn from range, so members gather near
        // the centre instead of spreading evenly. The signs are drawn separately for the two axes.
        const i32 r = static_cast<i32>(SLogicRand(range));
        i32 a = static_cast<i32>(SLogicRand(r));
        i32 b = static_cast<i32>(SLogicRand(r));
        if (SLogicRandPercent(50)) a = -a;
        if (SLogicRandPercent(50)) b = -b;
        // A level above 0 from the caller replaces the table's. Otherwise, row level 30 with
        // offset 3 on instance level 3 gives 30 + 9 / 2 = 34, and on a channel (-1) 30 + -3 / 2 =
        // 29, since the division truncates toward zero.
        i32 actorLv = level > 0 ? level : col(map_spawn_lv) + col(map_spawn_lvoffset) * map->GetInstanceLv() / 2;
        if (actorLv < 1) actorLv = 1;
        SLogicVector pos = movie ? SLogicVector(col(map_spawn_movie_x) + b, col(map_spawn_movie_y) + a, col(map_spawn_movie_z))
                                 : SLogicVector(col(map_spawn_x) + b, col(map_spawn_y) + a, col(map_spawn_z));
        if (!actor) {
            // SpawnMissle may change the z of pos, so lastPos is taken after it. A missile that
            // fails is not counted and stays missing for a later refresh.
            if (SpawnMissle(index, k, objId, pos)) {
                rec.lastPos = pos;
                ++rec.live;
            }
            continue;
        }
        i32 special = 0;
        // A missing template skips the member without a log line, unlike a failed creation below.
        if (!g_hasSpawnOps || !g_spawnOps.templateInt(static_cast<u32>(objId), kNpcTplSpecialFlagCol, special)) continue;
        // With flag bit 0x2 set, a lone member, or one of a point without range, stands exactly on
        // pos. All others go through findPlace, which starts from the row's own spawn position; if
        // it finds nothing, the member is skipped.
        if (!((special & 0x2) && (missing == 1 || range == 0))) {
            const SLogicVector from(col(map_spawn_x), col(map_spawn_y), col(map_spawn_z));
            SLogicVector place;
            if (!g_spawnOps.findPlace(static_cast<u32>(objId), m_mapIndex, from, pos, place)) continue;
            pos = place;
        }
        const i32 dir = movie ? col(map_spawn_movie_dir) : col(map_spawn_dir);
        const i32 npc = g_spawnOps.create(static_cast<u32>(objId), actorLv, m_mapIndex, pos,
                                          std::max(col(map_spawn_flag), 0), dir, runtimeLevel);
        // Index 0 is a valid actor; only negative values are failures.
        if (npc < 0) {
            SpawnLog("Npc:", objId);
            continue;
        }
        rec.lastPos = pos;
        ++rec.live;
        // The id handed over is the record index counted from 0, the form DecSpawnCounter takes,
        // and not the table's row number.
        g_spawnOps.bind(npc, pos, index, group ? group : "", col(map_spawn_camp));
    }
    // A point without auto-reborn gets one wave, even when some of it failed to appear.
    // EnableGroup or ReSpawnGroupByMaxCnt can switch it on again.
    if (col(map_spawn_autoreborn) == 0) rec.enabled = 0;
}

u32 SMapSpawner::SpawnMissle(i32 index, i32 k, i32 objId, SLogicVector& pos) {
    const SMapMissleOps* ops = SGetMapMissleOps();
    SMap* map = SGetMap(m_mapIndex);
    const SMapSpawnCfg* t = Table();
    if (!ops || !ops->templateInt || !ops->spawn || !map || !t) {
        SpawnLog("Missle:", objId);
        return 0;
    }
    const i32 row = static_cast<i32>(m_records[static_cast<size_t>(index)].rowId);
    const u32 tpl = static_cast<u32>(objId);
    auto cell = [&](i32 col) {
        // The -1 remains when the template does not supply the column.
        i32 v = -1;
        ops->templateInt(tpl, col, &v);
        return v;
    };
    i32 id = objId;
    // Up to five alternatives (id, weight) in columns 64..73, used when column 75 is set.
    i32 follow = 0;
    if (ops->templateInt(tpl, kMissleFollowRechgCol, &follow) && follow != 0) {
        i32 ids[5], total = 0, named = 0;
        for (i32 i = 0; i < 5; ++i) {
            ids[i] = cell(kMissleExchgCol + 2 * i);
            // Sums the weights of empty slots too. With ids 7, 0, 9 weighing 30, 40, 30, the total
            // is 100, but 7 owns draws 0 to 29 and 9 owns 30 to 59; from 60 up nothing is drawn.
            total += cell(kMissleExchgCol + 2 * i + 1);
        }
        const i32 r = static_cast<i32>(SLogicRand(static_cast<u32>(std::max(total, 0))));
        i32 from = 0, drawn = 0;
        for (i32 i = 0; i < 5 && !drawn; ++i) {
            if (ids[i] == 0) continue;
            ++named;
            const i32 w = cell(kMissleExchgCol + 2 * i + 1);
            if (r >= from && r < from + w) drawn = ids[i];
            from += w;
        }
        if (drawn) {
            id = drawn;
        } else if (named > 0) {
            // Reached when the draw hit no slot, so the loop ran through and named is complete.
            // The clock plus k picks one of the first named slots, which lets members made in the
            // same millisecond differ; an empty slot keeps the point's own template.
            const i32 alt = cell(kMissleExchgCol + 2 * static_cast<i32>((SGetMilliSecondes() + static_cast<u32>(k)) %
                                                                        static_cast<u32>(named)));
            if (alt != 0) id = alt;
        }
    }
    // A ground-bound template stands on the ground below its point, raised by its height.
    if (cell(kMissleMoveStyleCol) == 0) {
        if (SMapGeometry* geo = map->GetGeometry()) {
            // The probe starts 128 above the point. z begins as the point's own height, and a
            // result of -1 leaves that height in place; the template's height is added in either
            // case.
            const SLogicVectorBase raised(pos.x, pos.y, pos.z + 128);
            i32 z = pos.z;
            geo->CheckPosBarrier(raised, &z, nullptr, 0, nullptr, 3);
            if (z != -1) pos.z = z;
        }
        pos.z += cell(kMissleHightCol);
    }
    // Puts the point in bits 11 to 14 and the member in bits 5 to 8: index 18 and k 3 give (2 <<
    // 11) + (3 << 5) = 4192. Points or members 16 apart share the same bits.
    const u32 keyLow = (static_cast<u32>(index % 16) << 11) | (static_cast<u32>(k % 16) << 5);
    const auto col = [&](i32 c) { return t->GetIntAttr(row, c); };
    if (!ops->spawn(static_cast<u32>(id), m_mapIndex, pos, keyLow, col(map_spawn_dir), col(map_spawn_pitch),
                    col(map_spawn_rol), index)) {
        SpawnLog("Missle:", id);
        return 0;
    }
    return 1;
}

void SMapSpawner::DecSpawnCounter(i32 index) {
    if (!Table() || !GetRecord(index)) return;
    SMapSpawnRecord& rec = m_records[static_cast<size_t>(index)];
    --rec.live;
    // Each departure restarts the delay for the whole point: with 10 seconds, losses at 100 and
    // 105 hold the refill back until 115. The count has no lower bound, so report a member once
    // only.
    rec.nextTime = SUnixTimeStamp() + static_cast<u32>(RespawnDelay(index));
}

void SMapSpawner::EnableGroup(const char* group, u32 enable, i32 runtimeLevel, i32 level) {
    const SMapSpawnCfg* t = Table();
    if (!t || !group || !*group) return;
    for (i32 i = 0; i < GetRecordCount(); ++i) {
        if (!InGroup(t, i, group)) continue;
        SMapSpawnRecord& rec = m_records[static_cast<size_t>(i)];
        rec.enabled = enable;
        // ReSpawnGroupByMaxCnt overwrites target, so the count is read from the table again.
        // Clearing nextTime lets the refresh below act at once; with enable 0 it returns early and
        // living members stay.
        rec.target = t->GetIntAttr(static_cast<i32>(rec.rowId), map_spawn_count);
        rec.nextTime = 0;
        RefreshSpawn(i, runtimeLevel, level);
    }
}

void SMapSpawner::ReSpawnGroupByMaxCnt(const char* group, i32 maximum) {
    const SMapSpawnCfg* t = Table();
    SMap* map = SGetMap(m_mapIndex);
    if (!t || !map || !group || !*group) return;
    i32 current = map->CalcSpawnCnt(group, 1);
    std::vector<i32> picked;
    for (i32 i = 0; i < GetRecordCount(); ++i) {
        if (!InGroup(t, i, group)) continue;
        picked.push_back(i);
        // Missile points add their live counts to the number CalcSpawnCnt returned.
        if (t->GetIntAttr(static_cast<i32>(m_records[static_cast<size_t>(i)].rowId), map_spawn_objtype) == 1)
            current += m_records[static_cast<size_t>(i)].live;
    }
    if (picked.empty()) return;
    const size_t n = picked.size();
    // A random start keeps the maximum from favouring the first points of the table. With three
    // points and s = 2 the order is 2, 0, 1.
    const size_t s = SLogicRand(static_cast<i32>(n));
    for (size_t v = 0; v < n; ++v) {
        if (maximum != -1 && current >= maximum) return;
        const i32 i = picked[(s + v) % n];
        SMapSpawnRecord& rec = m_records[static_cast<size_t>(i)];
        i32 want = t->GetIntAttr(static_cast<i32>(rec.rowId), map_spawn_count) - rec.live;
        if (maximum != -1) want = std::min(maximum - current, want);
        if (want == 0) continue;
        rec.enabled = 1;
        rec.target = want;
        RefreshSpawn(i, -1, -1);
        current += want;
    }
}

u32 SMapSpawner::IsSpawnFinished(const char* group) const {
    const SMapSpawnCfg* t = Table();
    if (!t || !group || !*group) return 1;
    for (i32 i = 0; i < GetRecordCount(); ++i) {
        if (!InGroup(t, i, group)) continue;
        const SMapSpawnRecord& rec = m_records[static_cast<size_t>(i)];
        // Measured against the table's count, not target, so a disabled point that is short of
        // members also makes the group unfinished.
        if (rec.live < t->GetIntAttr(static_cast<i32>(rec.rowId), map_spawn_count)) return 0;
    }
    return 1;
}

u32 SMapSpawner::RebindSavable(i32 npc, u32 count) {
    const SMapSpawnCfg* t = Table();
    SMap* map = SGetMap(m_mapIndex);
    if (!t || !map || !g_hasSpawnOps) return 0;
    u32 tpl = 0;
    if (!map->NpcTemplateOf(npc, tpl)) return 0;
    for (i32 i = 0; i < GetRecordCount(); ++i) {
        SMapSpawnRecord& rec = m_records[static_cast<size_t>(i)];
        const i32 row = static_cast<i32>(rec.rowId);
        if (static_cast<u32>(t->GetIntAttr(row, map_spawn_objid)) != tpl) continue;
        // Counting the actor makes later refreshes see its place as filled. The first matching row
        // wins, even if that point is already full.
        if (count) ++rec.live;
        SLogicVector at(t->GetIntAttr(row, map_spawn_x), t->GetIntAttr(row, map_spawn_y), t->GetIntAttr(row, map_spawn_z));
        // Starts as the row's position, which remains if ChkBarrier writes nothing.
        SLogicVector fixed = at;
        map->ChkBarrier(at, fixed, nullptr, 0, nullptr, 3);
        const char* group = t->GetStrAttr(row, map_spawn_name);
        g_spawnOps.bind(npc, fixed, i, group ? group : "", t->GetIntAttr(row, map_spawn_camp));
        return 1;
    }
    return 0;
}
