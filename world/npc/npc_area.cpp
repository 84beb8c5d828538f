// What an actor does to those around it: statuses and experience over an area, pulls toward a point or an
// actor, and threat passed to the friendly AIs near it.
#include <cstdlib>

#include "world/map/map.h"
#include "world/map/zone.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"

namespace {

constexpr u32 kPeaceful = 4;

// Squared distance with height, for the area effects; the threat broadcast uses the flat one
// below.
i64 Dist2(const SLogicVectorBase& a, const SLogicVectorBase& b) {
    const i64 dx = static_cast<i64>(a.x) - b.x, dy = static_cast<i64>(a.y) - b.y, dz = static_cast<i64>(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

i64 FlatDist2(const SLogicVectorBase& a, const SLogicVectorBase& b) {
    const i64 dx = static_cast<i64>(a.x) - b.x, dy = static_cast<i64>(a.y) - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

// ---- statuses around ----

void SNpc::AroundStatusByTplId(u32 templateId, i32 radius, u32 flags, u32 add) {
    // Bit 0 of flags limits the change to this actor itself; radius and the other bits are then
    // ignored.
    if (flags & 1) {
        if (add) m_status.AddStatus(m_index, templateId);
        else m_status.RmvStatusByTemplateID(templateId);
        return;
    }
    SMap* map = GetMap();
    if (!map) return;
    SZone* zones[8];
    const i32 n = map->SearchAroundZone(m_pos, zones, 8, radius);
    const i64 r2 = static_cast<i64>(radius) * radius;
    for (i32 z = 0; z < n; ++z) {
        // A status may move or remove actors of the list.
        const std::vector<i32> members = zones[z]->GetNpcs();
        for (i32 idx : members) {
            SNpc* o = SNpcStore::GetNpc(idx);
            // An actor exactly at the radius is included. This actor is not left out either, so it
            // can meet its own area effect.
            if (!o || o->IsRemoved() || Dist2(m_pos, o->GetPos()) > r2) continue;
            // Bits 1 and 2 each demand their own target check; with both set an actor must pass
            // both.
            if ((flags & 2) && !IsAttackTarget(idx, 20)) continue;
            if ((flags & 4) && !IsAttackTarget(idx, 10)) continue;
            if (add) o->GetStatusList()->AddStatus(m_index, templateId);
            else o->GetStatusList()->RmvStatusByTemplateID(templateId);
        }
    }
}

void SNpc::AddExpAround(i32 radius, i32 exp, u32 kind) {
    SMap* map = GetMap();
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    if (!map || !ops.addExp) return;
    SZone* zones[9];
    const i32 n = map->SearchAroundZone(m_pos, zones, 9, radius);
    const i64 r2 = static_cast<i64>(radius) * radius;
    for (i32 z = 0; z < n; ++z) {
        const std::vector<i32> members = zones[z]->GetNpcs();
        for (i32 idx : members) {
            SNpc* o = SNpcStore::GetNpc(idx);
            // Only player avatars strictly inside the radius count: at radius 100 one at distance
            // 100 gets nothing.
            if (!o || o->m_type != npc_type_player || Dist2(m_pos, o->GetPos()) >= r2) continue;
            // Each player gets the full exp; it is not shared out among them.
            if (SPlayer* p = o->GetPlayer()) ops.addExp(p, exp, kind);
        }
    }
}

// ---- pulls ----

void SNpc::ForceCombatSuck(const SLogicVector& to, i32 dist, i32 time) {
    // The velocity below is divided by time.
    if (time == 0) return;
    // The heading lies in the ground plane; height is handled apart through dz.
    const i32 a = g_MathUtility.RotByZAxis(to.x - m_pos.x, to.y - m_pos.y);
    const i64 dz = static_cast<i64>(to.z) - m_pos.z;
    // The cosine and sine are scaled by 65536. Along the x axis, with dist 200 and time 10, x
    // becomes 200 * 50 / 10 = 1000. The vertical part uses the whole height difference, not dist:
    // a dz of 40 gives 200.
    const SLogicVectorBase v{static_cast<i32>(static_cast<i64>(g_MathUtility.AngleCos(a)) * dist * 50 / 65536 / time),
                             static_cast<i32>(static_cast<i64>(g_MathUtility.AngleSin(a)) * dist * 50 / 65536 / time),
                             static_cast<i32>(dz * 50 / time)};
    // A negative dist turns the flat part of the velocity around, while the length given to the
    // motion stays positive.
    if (SNpcMotionCtrl* m = GetMotionCtrl()) m->Append(v, SLogicVectorBase{0, 0, 0}, std::abs(dist), 0);
}

void SNpc::ForceCombatSuck(SNpc* to, i32 dist, i32 time) {
    if (to) ForceCombatSuck(to->GetPos(), dist, time);
}

void SNpc::AreaCombatSuck(i32 maxDist, i32 time, i32 radius) {
    SMap* map = GetMap();
    if (!map) return;
    SZone* zones[9];
    const i32 n = map->SearchAroundZone(m_pos, zones, 9, radius);
    const i64 r2 = static_cast<i64>(radius) * radius, own2 = static_cast<i64>(GetR()) * GetR();
    // A monster only pulls players and their creatures.
    const u32 playersOnly = m_type == npc_type_normal;
    for (i32 z = 0; z < n; ++z) {
        if (playersOnly && zones[z]->GetPlayers().empty()) continue;
        const std::vector<i32> members = zones[z]->GetNpcs();
        for (i32 idx : members) {
            SNpc* o = SNpcStore::GetNpc(idx);
            if (!o || o == this || o->IsRemoved() || o->m_type == npc_type_sceneobj) continue;
            if (playersOnly && o->m_type != npc_type_player && o->m_type != npc_type_creature) continue;
            const i64 d2 = Dist2(m_pos, o->GetPos());
            // Actors nearer than this actor's own radius are not pulled. The target check comes
            // last, after the distance has ruled out the rest.
            if (d2 < own2 || d2 > r2 || !IsAttackTarget(idx, 10)) continue;
            if (static_cast<u32>(o->GetSpecialFlags()) & 8) continue;
            const i32 d = g_MathUtility.Sqrt(d2);
            // The pull is no longer than the way to this actor: with maxDist 300, one at distance
            // 120 is pulled by 120 and one at 500 by 300.
            o->ForceCombatSuck(this, d < maxDist ? d : maxDist, time);
        }
    }
}

// ---- threat ----

void SNpc::BroadcastThreat(SNpc* target, i32 radius, u32 excludeSelf) {
    if (!target) return;
    // Read once before the walk, so all receivers hear the same value even if an event changes the
    // table meanwhile. A value of -1 ends the broadcast.
    const i32 threat = m_ai.GetNpcThreat(target);
    SMap* map = GetMap();
    if (threat == -1 || !map || !GetZone()) return;
    SZone* zones[9];
    // The own zone and all eight neighbours, whatever the radius.
    const i32 n = map->SearchAroundZone(m_pos, zones, 9, kZoneSize + 1);
    const i64 r2 = static_cast<i64>(radius) * radius;
    for (i32 z = 0; z < n; ++z) {
        const std::vector<i32> members = zones[z]->GetNpcs();
        for (i32 idx : members) {
            SNpc* o = SNpcStore::GetNpc(idx);
            if (!o || !o->m_ai.IsEnabled() || (excludeSelf && o == this)) continue;
            // A radius of 0 or less means no distance check: friendly AIs in all the zones found
            // are told.
            if (radius > 0 && FlatDist2(m_pos, o->GetPos()) > r2) continue;
            if (SNpcSet::GetRelation(m_index, idx) != kPeaceful) continue;
            o->m_ai.OnRecvThreat(this, target, threat);
        }
    }
}

void SNpc::SendInterActEvent(SNpc* target, i32 a, i32 b, i32 c, i32 d, i32 e) {
    // Without a target, or with its AI disabled, the event is dropped silently.
    if (target && target->m_ai.IsEnabled()) target->m_ai.RecvInterActEvent(this, a, b, c, d, e);
}
