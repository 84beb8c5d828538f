#include "world/map/map.h"

#include <algorithm>
#include <atomic>

#include "core/world_communication.h"
#include "core/world_core.h"
#include "world/map/map_cfgs.h"
#include "world/npc/npc.h"

namespace {

SMapPlayerOps g_ops{};
std::atomic<u32> g_nextRuntimeId{0};
bool g_hasOps = false;

// The player whose avatar this actor is, or null.
SPlayer* PlayerOf(const SNpc* npc) {
    if (!npc || npc->GetKind() != 0) return nullptr;
    return static_cast<SPlayer*>(SGetValidPlayer(npc->GetOwnerIndex()));
}

}  // namespace

void SSetMapPlayerOps(const SMapPlayerOps& ops) {
    g_ops = ops;
    g_hasOps = ops.avatarOf && ops.onEnterMap && ops.onLeaveMap && ops.enterSync && ops.leaveSync &&
               ops.npcInSight && ops.npcOutSight && ops.changeMapToPos;
}

const SMapPlayerOps* SGetMapPlayerOps() { return g_hasOps ? &g_ops : nullptr; }

i32 SMap::GetType() const {
    i32 type = SMapTemplateQueryer(m_template).GetInt(8);
    return type < 0 ? 0 : type;
}

u32 SGetMapRevivePos(u32 templateId, i32 row, SWorldPos& out) {
    const SMapReviveCfg* rev = SGetMapReviveCfg(templateId);
    SLogicVector p;
    if (!rev || !rev->GetPos(row, p)) return 0;
    out.mapId = templateId;
    out.instanceId = 0;
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
    return 1;
}

// ---- zones ----

void SZone::Remove(SNpc* npc) {
    auto it = std::find(m_npcs.begin(), m_npcs.end(), npc);
    if (it != m_npcs.end()) m_npcs.erase(it);
}

// ---- the map ----

u32 SMap::Create(i32 index, u32 templateId, u32 instanceId, i32 width, i32 height, u32 isInstance) {
    if (m_valid || templateId == 0 || width < 1 || height < 1) return 0;
    m_index = index;
    do {
        m_runtimeId = g_nextRuntimeId.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (m_runtimeId == 0);
    m_template = templateId;
    m_instance = instanceId;
    m_isInstance = isInstance ? 1 : 0;
    m_worldId = SGetCurWorldId();
    m_width = width;
    m_height = height;
    m_zonesX = static_cast<i32>((static_cast<i64>(width) + kZoneSize - 1) / kZoneSize);
    m_zonesY = static_cast<i32>((static_cast<i64>(height) + kZoneSize - 1) / kZoneSize);
    m_zones.assign(static_cast<size_t>(m_zonesX) * static_cast<size_t>(m_zonesY), SZone());
    m_players.clear();
    m_sentBytes = 0;
    m_flags = m_reviveMask = m_deaths = 0;
    m_reviveCostType = -1;
    m_valid = 1;
    return 1;
}

void SMap::Destroy() {
    for (SZone& z : m_zones)
        for (SNpc* n : z.GetNpcs()) n->m_mapIndex = n->m_zoneIndex = -1;
    m_zones.clear();
    m_players.clear();
    m_valid = 0;
    m_index = -1;
    m_runtimeId = 0;
    m_template = m_instance = m_isInstance = m_worldId = 0;
}

i32 SMap::ZoneOf(i32 x, i32 y) const {
    if (!m_valid || x < 0 || y < 0 || x >= m_width || y >= m_height) return -1;
    return (y / kZoneSize) * m_zonesX + x / kZoneSize;
}

bool SMap::Near(i32 za, i32 zb) const {
    if (za < 0 || zb < 0) return false;
    i32 dx = za % m_zonesX - zb % m_zonesX;
    i32 dy = za / m_zonesX - zb / m_zonesX;
    return dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
}

const SZone* SMap::GetZone(i32 x, i32 y) const {
    i32 z = ZoneOf(x, y);
    return z < 0 ? nullptr : &m_zones[static_cast<size_t>(z)];
}

SNpc* SMap::FindNearestFuncNpc(const SNpc* from, i32 function, i32 range) const {
    if (!from || from->m_mapIndex != m_index || range < 0) return nullptr;
    i32 z = ZoneOf(from->GetX(), from->GetY());
    i64 best = static_cast<i64>(range) * range;
    SNpc* found = nullptr;
    for (i32 i = 0; i < static_cast<i32>(m_zones.size()); ++i) {
        if (!Near(i, z)) continue;
        for (SNpc* n : m_zones[static_cast<size_t>(i)].GetNpcs()) {
            if (n == from || !n->IsValid() || n->IsDead() || !n->ChkFunctionType(function)) continue;
            i64 dx = static_cast<i64>(n->GetX()) - from->GetX();
            i64 dy = static_cast<i64>(n->GetY()) - from->GetY();
            if (dx * dx + dy * dy <= best) {
                best = dx * dx + dy * dy;
                found = n;
            }
        }
    }
    return found;
}

u32 SMap::CanAddPlayer(i32, const SLogicVector& pos, SLogicVector& corrected) const {
    if (ZoneOf(pos.x, pos.y) < 0 || pos.z < 0) return 0;
    corrected = pos;
    return 1;
}

u32 SMap::CanAddNpc(const SNpc*, const SLogicVector& pos, SLogicVector& corrected) const {
    return CanAddPlayer(-1, pos, corrected);
}

void SMap::TellWatchers(SNpc* npc, i32 z, i32 skipZone, bool in, u32 leaveMap) {
    if (!g_hasOps) return;
    SPlayer* own = PlayerOf(npc);
    for (i32 i = 0; i < static_cast<i32>(m_zones.size()); ++i) {
        if (!Near(i, z) || Near(i, skipZone)) continue;
        for (SNpc* other : m_zones[static_cast<size_t>(i)].GetNpcs()) {
            SPlayer* watcher = PlayerOf(other);
            if (!watcher || watcher == own || other == npc) continue;
            if (in) g_ops.npcInSight(watcher, npc->GetIndex(), 0);
            else g_ops.npcOutSight(watcher, npc->GetIndex(), leaveMap);
        }
    }
}

void SMap::TellOwnSight(SNpc* avatar, i32 z, i32 skipZone, bool in) {
    SPlayer* own = PlayerOf(avatar);
    if (!g_hasOps || !own) return;
    for (i32 i = 0; i < static_cast<i32>(m_zones.size()); ++i) {
        if (!Near(i, z) || Near(i, skipZone)) continue;
        for (SNpc* other : m_zones[static_cast<size_t>(i)].GetNpcs()) {
            if (other == avatar) continue;
            if (in) g_ops.npcInSight(own, other->GetIndex(), 0);
            else g_ops.npcOutSight(own, other->GetIndex(), 0);
        }
    }
}

u32 SMap::Place(SNpc* npc, const SLogicVector& pos) {
    i32 z = ZoneOf(pos.x, pos.y);
    if (!npc || !npc->IsValid() || npc->m_mapIndex >= 0 || z < 0 || pos.z < 0) return 0;
    npc->m_mapIndex = m_index;
    npc->m_zoneIndex = z;
    npc->m_saveMapId = m_template;
    npc->m_saveInstId = m_instance;
    npc->SetPos(pos.x, pos.y, pos.z);
    m_zones[static_cast<size_t>(z)].Add(npc);
    TellWatchers(npc, z, -1, true, 0);
    TellOwnSight(npc, z, -1, true);
    return 1;
}

u32 SMap::AddNpc(SNpc* npc, const SLogicVector& pos) { return Place(npc, pos); }

u32 SMap::RemoveNpc(SNpc* npc) {
    if (!npc || npc->m_mapIndex != m_index) return 0;
    i32 z = ZoneOf(npc->GetX(), npc->GetY());
    if (z >= 0) {
        m_zones[static_cast<size_t>(z)].Remove(npc);
        TellWatchers(npc, z, -1, false, 1);
    }
    npc->m_mapIndex = npc->m_zoneIndex = -1;
    return 1;
}

u32 SMap::AddPlayer(SPlayer* player, const SLogicVector& pos) {
    if (!player || !g_hasOps) return 0;
    SNpc* avatar = g_ops.avatarOf(player);
    if (!avatar || !Place(avatar, pos)) return 0;
    m_players.push_back(player);
    g_ops.onEnterMap(player, this);
    PlayerEnterSync(player);
    return 1;
}

u32 SMap::RemovePlayer(SPlayer* player) {
    if (!player || !g_hasOps) return 0;
    SNpc* avatar = g_ops.avatarOf(player);
    if (!avatar || avatar->m_mapIndex != m_index) return 0;
    PlayerLeaveSync(player);
    g_ops.onLeaveMap(player, this);
    auto it = std::find(m_players.begin(), m_players.end(), player);
    if (it != m_players.end()) m_players.erase(it);
    return RemoveNpc(avatar);
}

u32 SMap::MoveNpc(SNpc* npc, const SLogicVector& pos) {
    i32 to = ZoneOf(pos.x, pos.y);
    if (!npc || npc->m_mapIndex != m_index || to < 0 || pos.z < 0) return 0;
    i32 from = ZoneOf(npc->GetX(), npc->GetY());
    npc->SetPos(pos.x, pos.y, pos.z);
    npc->SetMoved();
    if (from == to) return 1;
    npc->m_zoneIndex = to;
    if (from >= 0) m_zones[static_cast<size_t>(from)].Remove(npc);
    // Who loses sight first, then who gains it, so a client never shows the actor twice.
    TellWatchers(npc, from, to, false, 0);
    TellOwnSight(npc, from, to, false);
    m_zones[static_cast<size_t>(to)].Add(npc);
    TellWatchers(npc, to, from, true, 0);
    TellOwnSight(npc, to, from, true);
    return 1;
}

void SMap::PlayerEnterSync(SPlayer* player) {
    if (g_hasOps && player) g_ops.enterSync(player);
}

void SMap::PlayerLeaveSync(SPlayer* player) {
    if (g_hasOps && player) g_ops.leaveSync(player);
}
