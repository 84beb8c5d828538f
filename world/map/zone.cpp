/*
 * Keeps the membership lists of one grid cell and uses them to search, walk, show, hide, message
 * and clear what stands in it. The lists hold pool indexes, not pointers, so an entry can outlive
 * its object and is resolved again before the object is used. Effects on players, actors, objects
 * and missiles go through installed operation tables, and calls into them may change the very list
 * being walked. The walks allow for that with member cursors that Erase corrects, with an index
 * that is rechecked after the call, or with a copy. The store at the end supplies the zones from a
 * shared pool.
 */
#include "world/map/zone.h"

#include <cstring>
#include <new>
#include <string>

#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "world/map/map.h"
#include "core/server_core.h"
#include "world/map/map_pool.h"
#include "world/npc/npc.h"

SZoneStore g_ZoneStore;

namespace {

SPlayer* LivePlayer(i32 index) { return static_cast<SPlayer*>(SGetValidPlayer(index)); }

SNpc* NpcAt(i32 index) { return g_MapNpcAt ? g_MapNpcAt(index) : nullptr; }

SNpc* LiveNpc(i32 index) {
    SNpc* n = NpcAt(index);
    return n && n->IsValid() ? n : nullptr;
}

bool Sensitive(const SNpc* n) { return n->GetKind() == 0 || n->GetKind() == 3; }

// No group means every actor here, whereas CalcSpawnCnt and FetchSpawns answer nothing for an
// empty group.
bool InGroup(const SNpc* n, const char* group) {
    return !group || !*group || std::strcmp(n->GetSpawnGroupName(), group) == 0;
}

// The player whose avatar this actor is, or -1.
i32 OwnPlayer(const SNpc* n) { return n && n->GetKind() == 0 ? n->GetOwnerIndex() : -1; }

}  // namespace

void SZone::Init(i32 mapIndex, SZonePos pos, i32 zoneIndex) {
    m_mapIndex = mapIndex;
    m_pos = pos;
    m_index = zoneIndex;
    for (i32& l : m_links) l = -1;
    // A cursor at the end makes a walk that was not restarted answer nothing until entries are
    // appended.
    m_cKick = m_cPlayer = m_cSkillPlayer = static_cast<u32>(m_players.size());
    m_cUnit = m_cNpc = m_cMissleNpc = m_cSkillNpc = static_cast<u32>(m_npcs.size());
}

void SZone::ConnectTo(u32 dir, i32 zoneIndex) {
    if (dir < SZD_COUNT) m_links[dir] = zoneIndex;
}

SZonePos SZone::GetConenctZonePos(u32 dir) const {
    if (dir >= SZD_COUNT) return m_pos;
    return SZonePos{m_pos.x + gZonePosDirOffset[dir].x, m_pos.y + gZonePosDirOffset[dir].y};
}

// Removing entry 0 of 7, 8, 9 with a cursor at 2 moves the cursor to 1, so 9 is still next. A
// cursor at 0 stays and now stands on 8. Every cursor of the list has to be passed in, or its walk
// would skip an entry.
void SZone::Erase(std::vector<i32>& list, size_t at, u32* const* cursors, u32 n) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    // A cursor past the entry slides back with the list; one on it now stands on the next entry.
    for (u32 i = 0; i < n; ++i)
        if (*cursors[i] > at) --*cursors[i];
}

// Duplicates are not looked for: an index added twice is listed twice, and each RemovePlayer takes
// out one of them.
u32 SZone::AddPlayer(i32 player) {
    if (!LivePlayer(player)) return 0;
    m_players.push_back(player);
    return 1;
}

u32 SZone::AddNpc(i32 npc) {
    SNpc* n = LiveNpc(npc);
    if (!n) return 0;
    m_npcs.push_back(npc);
    // Appended together with the main list, which keeps both lists in the same order.
    if (Sensitive(n)) m_sensitiveNpcs.push_back(npc);
    return 1;
}

u32 SZone::RemovePlayer(i32 player) {
    for (size_t i = 0; i < m_players.size(); ++i) {
        if (m_players[i] != player) continue;
        u32* const cursors[] = {&m_cKick, &m_cPlayer, &m_cSkillPlayer};
        Erase(m_players, i, cursors, 3);
        return 1;
    }
    return 0;
}

// Compares indexes only, so an entry can be removed after its actor has stopped being valid.
u32 SZone::RemoveNpc(i32 npc) {
    for (size_t i = 0; i < m_npcs.size(); ++i) {
        if (m_npcs[i] != npc) continue;
        u32* const cursors[] = {&m_cUnit, &m_cNpc, &m_cMissleNpc, &m_cSkillNpc};
        Erase(m_npcs, i, cursors, 4);
        // Whatever its type now: the entry may stem from an earlier one.
        for (auto it = m_sensitiveNpcs.begin(); it != m_sensitiveNpcs.end(); ++it)
            if (*it == npc) {
                m_sensitiveNpcs.erase(it);
                break;
            }
        return 1;
    }
    return 0;
}

// A full rebuild rather than an edit of one entry: it needs no word of which actor changed and
// restores the actor list's order.
void SZone::OnNpcRetyped() {
    m_sensitiveNpcs.clear();
    for (i32 i : m_npcs)
        if (SNpc* n = NpcAt(i); n && Sensitive(n)) m_sensitiveNpcs.push_back(i);
}

u32 SZone::AddObj(i32 obj) {
    const SMapObjOps* ops = SGetMapObjOps();
    if (!ops || !ops->live(obj)) return 0;
    m_objs.push_back(obj);
    return 1;
}

u32 SZone::RemoveObj(i32 obj) {
    for (size_t i = 0; i < m_objs.size(); ++i) {
        if (m_objs[i] != obj) continue;
        u32* const cursors[] = {&m_cObj};
        Erase(m_objs, i, cursors, 1);
        return 1;
    }
    return 0;
}

u32 SZone::IsObjIn(i32 obj) const {
    for (i32 o : m_objs)
        if (o == obj) return 1;
    return 0;
}

i32 SZone::FindObj(u32 objId) const {
    const SMapObjOps* ops = SGetMapObjOps();
    if (!ops) return -1;
    // Liveness is tested first, so the id of a slot no longer in use is not compared.
    for (i32 o : m_objs)
        if (ops->live(o) && ops->id(o) == objId) return o;
    return -1;
}

i32 SZone::IterObj() {
    const SMapObjOps* ops = SGetMapObjOps();
    while (ops && m_cObj < m_objs.size()) {
        // The cursor steps on before the slot is answered. If the caller then removes that object,
        // RemoveObj slides the cursor back by one and the walk continues with the next entry.
        const i32 o = m_objs[m_cObj++];
        if (ops->live(o)) return o;
    }
    return -1;
}

void SZone::SyncObjsTo(i32 player) const {
    const SMapObjOps* ops = SGetMapObjOps();
    const SMapPlayerOps* pops = SGetMapPlayerOps();
    SPlayer* p = LivePlayer(player);
    if (!ops || !p) return;
    for (i32 o : m_objs) {
        if (!ops->live(o)) continue;
        const u32 task = ops->taskId(o);
        // An object without a task is shown to everyone. One with a task needs a positive answer
        // from taskProc, so it stays hidden when that operation is not installed.
        if (task != 0 && !(pops && pops->taskProc && pops->taskProc(p, task))) continue;
        ops->syncAdd(o, player);
    }
}

// The task is not tested here, so an object shown while its task was in progress is also hidden
// after the task has ended.
void SZone::SyncRmvObjTo(i32 player) const {
    const SMapObjOps* ops = SGetMapObjOps();
    if (!ops || !LivePlayer(player)) return;
    for (i32 o : m_objs)
        if (ops->live(o)) ops->syncRemove(o, player);
}

void SZone::SyncMisslesTo(i32 player) const {
    const SMapMissleOps* ops = SGetMapMissleOps();
    if (!ops || !ops->syncTo || !LivePlayer(player)) return;
    for (i32 m : m_missles)
        if (ops->live(m)) ops->syncTo(m, player);
}

void SZone::SyncRmvMissleTo(i32 player) const {
    const SMapMissleOps* ops = SGetMapMissleOps();
    if (!ops || !ops->syncRmvTo || !LivePlayer(player)) return;
    for (i32 m : m_missles)
        if (ops->live(m)) ops->syncRmvTo(m, player);
}

void SZone::DestroyObjs() {
    const SMapObjOps* ops = SGetMapObjOps();
    // Each destroy takes its object out of the list.
    const std::vector<i32> objs = m_objs;
    if (ops)
        for (i32 o : objs) ops->destroy(o);
    // Also drops entries that no destroy took out, such as all of them when no object operations
    // are installed.
    m_objs.clear();
    m_cObj = 0;
}

u32 SZone::IsPlayerIn(i32 player) const {
    for (i32 p : m_players)
        if (p == player) return 1;
    return 0;
}

u32 SZone::IsNpcIn(i32 npc) const {
    for (i32 n : m_npcs)
        if (n == npc) return 1;
    return 0;
}

i32 SZone::FindPlayer(u32 playerId) const {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (!ops || !ops->playerId) return -1;
    for (i32 p : m_players)
        if (SPlayer* pl = LivePlayer(p); pl && ops->playerId(pl) == playerId) return p;
    return -1;
}

i32 SZone::FindNpc(u32 uniqueId) const {
    for (i32 i : m_npcs)
        if (SNpc* n = LiveNpc(i); n && n->GetID() == uniqueId) return i;
    return -1;
}

// The cursor has passed the answered actor on return, so the caller may remove that actor without
// upsetting the walk.
SNpc* SZone::WalkNpc(u32& cursor, const char* group) {
    if (!group || !*group) return WalkAnyNpc(cursor);
    while (cursor < m_npcs.size()) {
        SNpc* n = LiveNpc(m_npcs[cursor++]);
        if (n && InGroup(n, group)) return n;
    }
    return nullptr;
}

void SZone::PlayerCallback(void (*fn)(i32, void*), void* arg) {
    if (!fn || !arg) return;
    for (size_t i = 0; i < m_players.size();) {
        const i32 p = m_players[i];
        // With 4, 5, 6 listed and i = 1, a call that removes 5 leaves 6 at index 1, so i stays. A
        // call that removes nothing finds 5 still there and i moves on.
        fn(p, arg);
        // The call may have removed the entry; then the next one moved into its place.
        if (i < m_players.size() && m_players[i] == p) ++i;
    }
}

void SZone::GroupNpcCallback(const char* group, void (*fn)(i32, void*), void* arg) {
    if (!fn || !arg) return;
    for (size_t i = 0; i < m_npcs.size();) {
        const i32 idx = m_npcs[i];
        SNpc* n = LiveNpc(idx);
        // A null group is compared as an empty name and so selects the actors without a group,
        // unlike InGroup, which would accept every actor.
        if (n && n->GetKind() != 0 && std::strcmp(n->GetSpawnGroupName(), group ? group : "") == 0) fn(idx, arg);
        if (i < m_npcs.size() && m_npcs[i] == idx) ++i;
    }
}

i32 SZone::FindNpcByTemplateID(u32 templateId, const char* group) const {
    for (i32 i : m_npcs)
        if (SNpc* n = LiveNpc(i); n && n->GetTemplateId() == templateId && InGroup(n, group)) return i;
    return -1;
}

i32 SZone::CalcSpawnCnt(const char* group, u32 excludeScene) const {
    if (!group || !*group) return 0;
    i32 count = 0;
    for (i32 i : m_npcs) {
        SNpc* n = LiveNpc(i);
        if (!n || n->IsDead() || std::strcmp(n->GetSpawnGroupName(), group) != 0) continue;
        if (excludeScene && n->GetKind() == 4) continue;
        ++count;
    }
    return count;
}

void SZone::FetchSpawns(const char* group, std::vector<i32>& out) const {
    if (!group || !*group) return;
    for (i32 i : m_npcs)
        if (SNpc* n = LiveNpc(i); n && std::strcmp(n->GetSpawnGroupName(), group) == 0) out.push_back(i);
}

// Only live actors are shown, while SyncRmvNpcTo hides every listed index, so an entry whose actor
// has since become invalid is hidden too.
void SZone::SyncNpcTo(i32 player) const {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    SPlayer* p = LivePlayer(player);
    if (!ops || !p) return;
    for (i32 i : m_npcs)
        if (LiveNpc(i)) ops->npcInSight(p, i, 0);
}

void SZone::SyncRmvNpcTo(i32 player) const {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    SPlayer* p = LivePlayer(player);
    if (!ops || !p) return;
    for (i32 i : m_npcs) ops->npcOutSight(p, i, 0);
}

void SZone::NpcEnterZoneSync(i32 npc) const {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (!ops) return;
    // For an actor that is no avatar this is -1, which matches no player's pool index, so nobody
    // is left out.
    const i32 own = OwnPlayer(NpcAt(npc));
    for (i32 p : m_players)
        if (SPlayer* pl = LivePlayer(p); pl && p != own) ops->npcInSight(pl, npc, 0);
}

void SZone::NpcLeaveZoneSync(i32 npc) const {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (!ops) return;
    const i32 own = OwnPlayer(NpcAt(npc));
    for (i32 p : m_players)
        if (SPlayer* pl = LivePlayer(p); pl && p != own) ops->npcOutSight(pl, npc, 0);
}

// Differs from NpcLeaveZoneSync only in the last argument of npcOutSight: 1 for leaving the map, 0
// for leaving the zone's sight.
void SZone::NotiNpcRmv(i32 npc) const {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (!ops) return;
    const i32 own = OwnPlayer(NpcAt(npc));
    for (i32 p : m_players)
        if (SPlayer* pl = LivePlayer(p); pl && p != own) ops->npcOutSight(pl, npc, 1);
}

void SZone::SendMsgToZonePlayer(const void* msg, u32 len, i32 except, i32 filter, u32 taskId) const {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (!ops || !ops->sendMsg) return;
    for (i32 p : m_players) {
        SPlayer* pl = LivePlayer(p);
        if (!pl || p == except) continue;
        // The filter is a set of bits, so 3 applies both tests. A test whose operation is not
        // installed lets the player through, the opposite of SyncObjsTo.
        if ((filter & 1) && ops->chatRecv && !ops->chatRecv(pl)) continue;
        if ((filter & 2) && taskId != 0 && ops->taskProc && !ops->taskProc(pl, taskId)) continue;
        ops->sendMsg(pl, static_cast<const u8*>(msg), len);
    }
}

// Neighbours are sent to directly and do not pass the message on, so it reaches at most this zone
// and the eight around it.
void SZone::BroadCast(const void* msg, u32 len, i32 except, i32 filter, u32 taskId) const {
    SMap* map = SGetMap(m_mapIndex);
    if (!map) return;
    SendMsgToZonePlayer(msg, len, except, filter, taskId);
    for (u32 d = 0; d < SZD_COUNT; ++d)
        if (const SZone* z = map->GetConnectedZone(this, d)) z->SendMsgToZonePlayer(msg, len, except, filter, taskId);
}

void SZone::KickAllPlayer() {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (!ops || !ops->kickOut) return;
    // A member cursor, because RemovePlayer corrects it when a kick takes the entry out. With 4
    // and 5 listed, kicking 4 runs with the cursor at 1; the removal sets it back to 0, where 5
    // now stands. If the entry stays, the cursor has already passed it and the loop still ends.
    for (m_cKick = 0; m_cKick < m_players.size();) {
        SPlayer* p = LivePlayer(m_players[m_cKick++]);
        if (p) ops->kickOut(p);
    }
}

void SZone::TransAllPlayerToPos(const SLogicVector& pos) {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    const SMapNpcOps* npcs = SGetMapNpcOps();
    if (!ops || !npcs || !npcs->transTo) return;
    for (size_t i = 0; i < m_players.size();) {
        const i32 p = m_players[i];
        if (SPlayer* pl = LivePlayer(p))
            if (SNpc* avatar = ops->avatarOf(pl)) npcs->transTo(avatar, pos);
        // A teleport may take the player out of this list; the index then stays, as in
        // PlayerCallback.
        if (i < m_players.size() && m_players[i] == p) ++i;
    }
}

u32 SZone::RemoveMissle(i32 missle) {
    for (size_t i = 0; i < m_missles.size(); ++i)
        if (m_missles[i] == missle) {
            // The last entry fills the gap, so removal does not keep the order. No cursor runs
            // over this list, but a loop that destroys missiles while walking it directly would
            // miss the entry moved forward.
            m_missles[i] = m_missles.back();
            m_missles.pop_back();
            return 1;
        }
    return 0;
}

// The order is actors, ground objects, missiles. Actors are walked with m_cUnit, which RemoveNpc
// corrects, so a destroy that removes its actor from the zone skips none.
void SZone::Unit() {
    SMap* map = SGetMap(m_mapIndex);
    for (m_cUnit = 0; m_cUnit < m_npcs.size();) {
        const i32 idx = m_npcs[m_cUnit++];
        SNpc* n = LiveNpc(idx);
        if (!n) continue;
        // A mismatch is only reported; the actor is destroyed all the same. When the map is no
        // longer found, its template is logged as 0.
        if (n->GetMap() != map) {
            std::string line = "NpcIndex massy Map:" + std::to_string(map ? map->GetTemplateID() : 0) +
                               " Npc:" + std::to_string(n->GetTemplateId());
            if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line.c_str(), 6, 1);
        }
        if (const SMapNpcOps* ops = SGetMapNpcOps(); ops && ops->destroyNpc) ops->destroyNpc(idx);
    }
    DestroyObjs();
    // Destroying a missile takes it off this list: walk a copy.
    if (const SMapMissleOps* mops = SGetMapMissleOps()) {
        const std::vector<i32> missles = m_missles;
        for (i32 m : missles) mops->destroy(m);
    }
    m_missles.clear();
    // The map index, grid index, links and player cursors keep their values; Init sets them again.
    m_pos = SZonePos();
    m_npcs.clear();
    m_sensitiveNpcs.clear();
    m_cUnit = m_cNpc = m_cMissleNpc = m_cSkillNpc = 0;
}

// ---- the store ----

u32 SZoneStore::Init(i32 zones) {
    // Clearing first lets Init be called again with another size.
    m_pool.Clear();
    return m_pool.Create(static_cast<i32>(sizeof(SZone)), zones) ? 1 : 0;
}

// The pool deals in raw blocks and runs no zone destructor, so zones have to be handed back
// through Abandon before this.
void SZoneStore::Unit() { m_pool.Clear(); }

SZone* SZoneStore::Require() {
    void* b = m_pool.Alloc();
    // Constructed anew in its block, so nothing of an earlier zone remains: empty lists and links
    // of -1. It belongs to no map until Init.
    return b ? new (b) SZone : nullptr;
}

void SZoneStore::Abandon(SZone* zone) {
    if (!zone) return;
    // The destructor has to run before the block goes back, since it frees the lists' memory and
    // another world's runner may receive the block as soon as it is free.
    zone->~SZone();
    m_pool.Free(zone);
}

SMap* SZoneStore::GetMap(i32 index) { return SGetMap(index); }
