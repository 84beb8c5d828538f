#include <cstring>

#include "nav/map_geometry.h"
#include "platform/logic_math.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"
#include "world/npc/npc_template_cfg.h"

u32 SNpc::GenFollowerID() {
    // Ids below 3000 belong to the callers that choose their own.
    if (++m_lastFollowerId <= 2999) m_lastFollowerId = 3000;
    return m_lastFollowerId;
}

SNpc* SNpc::FindFollower(u32 id) const {
    auto it = m_followers.find(id);
    return it != m_followers.end() ? it->second.Get() : nullptr;
}

void SNpc::ChkReserveFollower() {
    SNpc* oldest = nullptr;
    auto oldestAt = m_followers.end();
    for (auto it = m_followers.begin(); it != m_followers.end();) {
        SNpc* f = it->second.Get();
        if (!f) {
            it = m_followers.erase(it);
            continue;
        }
        if (!oldest || f->GetTick() > oldest->GetTick()) oldest = f, oldestAt = it;
        ++it;
    }
    if (!oldest) return;
    oldest->ForceImeDead();
    m_followers.erase(oldestAt);
}

u32 SNpc::HasCreature() const { return SNpcStore::GetNpc(m_creature) ? 1 : 0; }

i32 SNpc::SummonFollower(u32 templateId, i32 level, const SLogicVector& pos, u32 track, i32 lifetime,
                         i32 summonFlags, u32 followerId, i32 appearAtOnce, i32 direction) {
    u32 refused = 0;
    SNpc* f = DoSummonFollower(templateId, level, pos, track, lifetime, summonFlags, followerId, appearAtOnce,
                               direction, refused);
    return refused ? -1 : f ? f->GetIndex() : 0;
}

SNpc* SNpc::DoSummonFollower(u32 templateId, i32 level, const SLogicVector& pos, u32 track, i32 lifetime,
                             i32 summonFlags, u32 followerId, i32 appearAtOnce, i32 direction, u32& refused) {
    refused = 1;
    if (track && HasCreature()) return nullptr;
    SMap* map = GetMap();
    if (!map || m_pos.x < 0 || m_pos.y < 0 || m_pos.z < 0) return nullptr;
    refused = 0;
    SNpcSet* set = SGetNpcSet();
    if (!set) return nullptr;
    if (track) {
        SNpcTemplateQueryer t(templateId);
        const i32 most = t.IsValid() ? t.Int(SNTC_SUMMON_COUNT) : 0;
        if (most >= 1 && m_followers.size() >= static_cast<size_t>(most)) ChkReserveFollower();
    }
    const i32 idx = set->Create(templateId, static_cast<u32>(level), m_mapIndex, pos, 0, 0, 0, 0, nullptr, 0, 0, this,
                                "", 0, 0, direction, -1);
    SNpc* f = SNpcStore::GetNpc(idx);
    if (!f) return nullptr;
    if (f->GetType() != npc_type_dialoger) f->SetType(npc_type_creature);
    f->SetLifeTime(lifetime);
    f->SetSummonFlags(static_cast<u32>(summonFlags));
    std::memcpy(f->m_masterUuid, m_masterUuid, sizeof m_masterUuid);
    f->ExcRevive(appearAtOnce ? 0 : 1);
    if (track) {
        const u32 id = followerId ? followerId : GenFollowerID();
        m_followers[id].Set(f);
    }
    f->ForceSyncAround();
    return f;
}

SNpc* SNpc::SummonFollower(u32 templateId, i32 level, i32 dx, i32 dy, u32 catchIt, i32 catchParam, u32 track,
                           i32 lifetime, u32 flagOne, u32 dieWithoutOwner, u32 followerId, i32 dz, i32 turn,
                           i32 appearAtOnce) {
    SMap* map = GetMap();
    if (lifetime == 0 || !map) return nullptr;
    const i64 scale = GetCompoundAttr(SNCA_SCALE, compound_current_idx);
    i32 wx = static_cast<i32>(dx * scale / 100), wy = static_cast<i32>(dy * scale / 100);
    const i32 wz = static_cast<i32>(dz * scale / 100);
    if (wx != 0 || wy != 0 || wz != 0) g_MathUtility.TransDeltaLocalToWorld(wx, wy, static_cast<i32>(m_dir), wx, wy);
    SLogicVector spot(m_pos.x + wx, m_pos.y + wy, m_pos.z + wz);
    if (SMapGeometry* geo = map->GetGeometry()) {
        SLogicVector ground = spot;
        i32 hit = 0;
        const u32 player = m_type == npc_type_player ? 1 : 0;
        if (geo->ChkGroundPos(m_pos.x, m_pos.y, m_pos.z + wz, wx, wy, &ground.x, &ground.y, &ground.z, GetBarrier(),
                              GetMoveCollideFilter(), GetCollideChkFlag(), &hit, nullptr, player, !player))
            spot = ground;
    }
    i32 dir = static_cast<i32>(m_dir) + turn;
    if (dir < 0) dir += 65536;
    else if (dir > 65536) dir -= 65536;
    const i32 flags = (flagOne ? 1 : 0) | (dieWithoutOwner ? 2 : 0);
    u32 refused = 0;
    SNpc* f = DoSummonFollower(templateId, level, spot, track, lifetime, flags, followerId, appearAtOnce, dir, refused);
    if (f && catchIt) ForceCatched(f, static_cast<u32>(catchParam), 0);
    return f;
}
