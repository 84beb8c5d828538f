// What an actor does toward others: its target, the distances, the searches of the surrounding zones, the
// fight state and the AI trigger values of player avatars.
#include "core/world_communication.h"
#include "world/map/map.h"
#include "world/map/zone.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"

namespace {

// The largest i64, used as a squared distance: a "less than" test against any squared radius then
// fails.
constexpr i64 kFar = 9223372036854775807LL;
constexpr u32 kFightLeaveSteps = 601;

// Squared distance, to be compared with a squared radius, which spares the root. The first operand
// is widened before each subtraction, so differences and squares are computed in 64 bits.
i64 Dist2(const SLogicVector& a, const SLogicVector& b) {
    const i64 dx = static_cast<i64>(a.x) - b.x, dy = static_cast<i64>(a.y) - b.y, dz = static_cast<i64>(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// ---- target ----

void SNpc::SetTarget(i32 index) {
    // -1 clears the target, and the id attribute 0 means "no target". An index without an actor
    // returns below and leaves the old target in place.
    if (index == -1) {
        m_targetIndex = -1;
        SetUnaryAttr(SNUA_TARGETID, 0);
        return;
    }
    SNpc* t = SNpcStore::GetNpc(index);
    if (!t) return;
    // Index and id must both match to skip the update: a slot can come to hold another actor, and
    // then the index alone would hide the change.
    if (m_targetIndex == index && static_cast<u32>(m_unary[SNUA_TARGETID]) == t->GetID()) return;
    m_targetIndex = index;
    SetUnaryAttr(SNUA_TARGETID, static_cast<i32>(t->GetID()));
}

void SNpc::ValidateTarget() {
    if (m_unary[SNUA_TARGETID] == 0) return;
    if (!SNpcValidater(static_cast<u32>(m_unary[SNUA_TARGETID]), m_targetIndex).IsValidToNpc(m_index)) SetTarget(-1);
}

// Validates first, so a stale target is cleared and comes back as null rather than as whoever now
// holds the slot.
SNpc* SNpc::GetTargetNpc() {
    ValidateTarget();
    return m_unary[SNUA_TARGETID] != 0 ? SNpcStore::GetNpc(m_targetIndex) : nullptr;
}

void SNpc::ResetSkillTarget(i32 index) {
    // Cleared before the lookup, so an index without an actor leaves the skill target empty.
    m_skillTarget.Clear();
    if (SNpc* t = SNpcStore::GetNpc(index)) m_skillTarget.Set(t);
}

// ---- distances ----

u32 SNpc::IsAttackTarget(i32 idx, u32 flags) const {
    // Returns 1 if the relation to the target is one that flags admits. Bit 1 admits relation 2;
    // bits 2 and 8 admit relation 8 for non-players and players; bits 4 and 16 do the same for
    // relation 4. Bit 32 lets dead actors pass.
    const SNpc* t = SNpcStore::GetNpc(idx);
    if (!t || t->IsRemoved() || t->m_mapIndex != m_mapIndex) return 0;
    if ((GetStateFlags() & SNSF_NOSKILL) || (t->GetStateFlags() & (SNSF_NOSKILL | SNSF_UNATTACKABLE))) return 0;
    // Between two different players' actors, with bit 8 asked for, both levels must reach the
    // protection level: with 30, levels 35 and 28 give 0. Without the hook the level is 0.
    if (t != this && IsGamerType() && t->IsGamerType() && GetRltPlayer() && t->GetRltPlayer() && (flags & 8)) {
        const SNpcPlayerOps& ops = SGetNpcPlayerOps();
        const i32 protect = ops.pkProtectLevel ? ops.pkProtectLevel() : 0;
        if (protect > GetLevel() || protect > t->GetLevel()) return 0;
    }
    if ((flags & 32) == 0 && (IsDead() || t->IsDead())) return 0;
    if (t->GetDoing() == npcdo_revive) return 0;
    // The relation is taken between owners where there are any, but the player bit comes from the
    // target itself. A creature owned by a player is thus judged by its owner's relation and needs
    // bit 2 or 4, not 8 or 16.
    const SNpc* a = GetOwner() ? GetOwner() : this;
    const SNpc* b = t->GetOwner() ? t->GetOwner() : t;
    const u32 player = t->m_type == npc_type_player;
    switch (SNpcSet::GetRelation(a->m_index, b->m_index)) {
        case 4: return (flags & (player ? 16u : 4u)) != 0 ? 1 : 0;
        case 8: return (flags & (player ? 8u : 2u)) != 0 ? 1 : 0;
        case 2: return flags & 1;
        default: return 0;
    }
}

i64 SNpc::DistanceSquareTo(i32 index) const {
    SNpc* o = SNpcStore::GetNpc(index);
    if (!o) return 0;
    // An actor on another map counts as kFar, since positions of different maps can't be compared.
    // The pointer overload doesn't check the map.
    return o->GetMapIndex() != m_mapIndex ? kFar : Dist2(m_pos, o->GetPos());
}

i64 SNpc::DistanceSquareTo(const SNpc* other) const { return other ? Dist2(m_pos, other->GetPos()) : kFar; }

u32 SNpc::IsInRange(const SNpc* other, i32 r) const {
    // The border is outside: with r = 100, a distance of exactly 100 gives 10000 < 10000, so 0.
    return other && DistanceSquareTo(other) < static_cast<i64>(r) * r ? 1 : 0;
}

// Measures on x and y alone, so height never counts, and here the border itself is already far.
u32 SNpc::IsFarFromSpawn(i32 r) const {
    const i64 dx = static_cast<i64>(m_pos.x) - m_spawnPos.x, dy = static_cast<i64>(m_pos.y) - m_spawnPos.y;
    return dx * dx + dy * dy >= static_cast<i64>(r) * r ? 1 : 0;
}

// ---- searches ----

SNpc* SNpc::FindAroundNpcGroup(const char* group, i32 radius) const {
    SMap* map = GetMap();
    if (!group || !*group || !map) return nullptr;
    SZone* zones[9];
    const i32 n = map->SearchAroundZone(m_pos, zones, 9, radius);
    const i64 r2 = static_cast<i64>(radius) * radius;
    for (i32 z = 0; z < n; ++z)
        for (i32 idx : zones[z]->GetNpcs()) {
            SNpc* o = SNpcStore::GetNpc(idx);
            if (o && Dist2(m_pos, o->GetPos()) < r2 && o->m_spawnGroup == group) return o;
        }
    return nullptr;
}

void SNpc::CreateMissleAround(u32 templateId, i32 count, i32 radius, u32 fromSelf, SNpc* target) {
    if (SMap* map = GetMap()) map->CreateMissleAround(m_pos, templateId, count, radius, fromSelf ? this : nullptr, target);
}

void SNpc::FadeMissleAround(u32 templateId, i32 radius, u32 flags) {
    if (SMap* map = GetMap()) map->FadeMissleAround(m_pos, templateId, radius, flags, this);
}

// ---- fight state ----

u32 SNpc::IsFightStateAutoChg() const {
    return m_type != npc_type_player && !(static_cast<u32>(GetSpecialFlags()) & 128) ? 1 : 0;
}

void SNpc::SetFightState(u32 on, u32 hold) {
    // Set even if the state stays the same, so each call without hold restarts the countdown. The
    // value 0xFFFFFFFF switches the countdown off.
    m_fightCounter = hold ? 0xFFFFFFFFu : 0;
    const u32 was = IsFightState();
    SetBroadcastFlag(SNSF_FIGHT, on);
    // Compares the state before and after the flag was set, so the status is told only of real
    // changes.
    if (was == IsFightState()) return;
    m_status.OnFightChged();
    if (m_type == npc_type_player) SyncUnaryAttr();
}

void SNpc::ChkFightState() {
    if (!IsFightStateAutoChg() || !IsFightState() || m_fightCounter == 0xFFFFFFFFu) return;
    // Counts calls, not time: from 0, the 601st call in a row without a restart ends the fight.
    if (++m_fightCounter >= kFightLeaveSteps) SetFightState(0, 0);
}

// ---- AI trigger values ----

i32 SNpc::GetAiTriggerVal(u32 i) const { return i < 6 && HasAiTriggers() ? m_aiTrigger[i] : 0; }

void SNpc::ModAiTriggerVal(u32 i, i32 d) {
    // Summed in 64 bits, so the addition can't wrap before SSatAttr brings it back to an i32.
    if (i < 6 && HasAiTriggers()) m_aiTrigger[i] = SSatAttr(static_cast<i64>(m_aiTrigger[i]) + d);
}

void SNpc::ModAITriggerValDec(u32 i, i32 d) {
    if (i >= 6 || !HasAiTriggers()) return;
    const i32 v = SSatAttr(static_cast<i64>(m_aiTriggerDec[i]) + d);
    // Unlike the trigger value itself, this one is held at 0 or above.
    m_aiTriggerDec[i] = v < 0 ? 0 : v;
}

u32 SNpc::ChkAiTriggerVal(u32 i, i32 add) const {
    if (i >= 6 || !HasAiTriggers()) return 0;
    const i32 line = SGetNpcPlayerOps().aiTriggerLine ? SGetNpcPlayerOps().aiTriggerLine(i) : 0;
    return static_cast<i64>(m_aiTrigger[i]) + add > line ? 1 : 0;
}

u32 SNpc::HasAiTriggers() const {
    if (m_type == npc_type_player) return 1;
    return m_type == npc_type_creature && GetRltPlayer() ? 1 : 0;
}

// ---- nearest searches ----

SNpc* SNpc::SearchNearestPlayer(u32 relationMask, i32 radius) const {
    SMap* map = GetMap();
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    if (!map || !ops.avatarOf) return nullptr;
    SZone* zones[9];
    const i32 n = map->SearchAroundZone(m_pos, zones, 9, radius);
    SNpc* best = nullptr;
    i64 bestD = 0;
    // A zone lists each of its players together with the player's avatar among its actors, in the same order,
    // so the actor list is walked: positions are read directly, and only an actor nearer than the best so far
    // is checked for being an avatar, its player, its life and its relation (the same answer, far fewer asks).
    // The zones of this actor's map hold actors of this runner alone, so the slots are read relaxed, and the
    // reads are kept out of the loop.
    const SLogicVector at = m_pos;
    std::atomic<SNpc*>* const slots = g_NpcSlots;
    const i32 slotCount = g_NpcSlotCount;
    for (i32 z = 0; z < n; ++z)
        for (i32 idx : zones[z]->GetNpcs()) {
            SNpc* avatar = idx >= 0 && idx < slotCount ? slots[idx].load(std::memory_order_relaxed) : nullptr;
            if (!avatar) continue;
            const i64 d = Dist2(at, avatar->m_pos);
            // bestD means something only once best is set, hence the first test. At equal distance
            // the actor found first stays.
            if ((best && d >= bestD) || avatar->m_type != npc_type_player || avatar->m_ownerPlayer < 0) continue;
            SPlayer* player = static_cast<SPlayer*>(SGetValidPlayer(avatar->m_ownerPlayer));
            // The player must name this very actor as the avatar, so one merely carrying the
            // player's number is passed over.
            if (!player || ops.avatarOf(player) != avatar || !avatar->IsValid()) continue;
            if (!(SNpcSet::GetRelation(m_index, idx) & relationMask)) continue;
            best = avatar, bestD = d;
        }
    return best;
}

// An ownerFilter of -1 takes any actor, 1 only those owned by this one, 0 only the others;
// templateId 0 takes any template. As in SearchNearestPlayer, radius only picks the zones.
SNpc* SNpc::SearchNearestNpc(u32 relationMask, i32 radius, i32 ownerFilter, u32 templateId) const {
    SMap* map = GetMap();
    if (!map) return nullptr;
    SZone* zones[9];
    const i32 n = map->SearchAroundZone(m_pos, zones, 9, radius);
    SNpc* best = nullptr;
    i64 bestD = 0;
    for (i32 z = 0; z < n; ++z)
        for (i32 idx : zones[z]->GetNpcs()) {
            SNpc* o = SNpcStore::GetNpc(idx);
            if (!o || o->IsRemoved() || (templateId != 0 && o->GetTemplateId() != templateId)) continue;
            const i64 d = Dist2(m_pos, o->GetPos());
            if (best && d >= bestD) continue;
            if (ownerFilter != -1 && static_cast<i32>(o->GetOwner() == this ? 1 : 0) != ownerFilter) continue;
            if (!(SNpcSet::GetRelation(m_index, idx) & relationMask)) continue;
            best = o, bestD = d;
        }
    return best;
}
