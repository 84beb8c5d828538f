// Threat, targets, anger and the spawn-group commands of the AI.
#include "world/npc/npc.h"

#include <cmath>
#include <vector>

#include "core/world_communication.h"
#include "platform/logic_math.h"
#include "world/combat/skill.h"
#include "world/map/map.h"
#include "world/map/zone.h"
#include "world/npc/npc_ai.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"

namespace {

// The walk up the owners takes at most this many steps, so a chain buffer needs kOwnerLinks + 1
// entries: the asking AI itself and eight owners.
constexpr i32 kOwnerLinks = 8;
constexpr u32 kFriendly = 4;

// Height is left out. The result stays squared, so callers compare it with range * range and need
// no root.
i64 FlatDist2(const SNpc* a, const SNpc* b) {
    const i64 dx = static_cast<i64>(a->GetX()) - b->GetX(), dy = static_cast<i64>(a->GetY()) - b->GetY();
    return dx * dx + dy * dy;
}

u32 Friendly(const SNpc* a, const SNpc* b) {
    // Only the exact relation 4 counts. It is asked from a toward b, and the callers here pass the
    // other actor first.
    return SNpcSet::GetRelation(a->GetIndex(), b->GetIndex()) == kFriendly ? 1 : 0;
}

// The zones around the actor within range, at most nine.
i32 ZonesAround(const SNpc* n, i32 range, SZone** out) {
    SMap* map = n->GetMap();
    // Without a map the count is 0 and the callers' loops do nothing. The out array must have room
    // for nine entries.
    return map ? map->SearchAroundZone(n->GetPos(), out, 9, range) : 0;
}

}  // namespace

// ---- threat ----

SNpcAI* SNpcAI::ThreatOwner() const {
    // The next link of the chain: only a creature with bit 0 of its summon flags set hands its
    // threat questions to its owner. Null ends the walk.
    SNpc* n = Owner();
    if (!n || n->GetKind() != npc_type_creature || !(n->GetSummonFlags() & 0x1)) return nullptr;
    SNpc* o = n->GetOwner();
    return o ? o->GetAICtrl() : nullptr;
}

// Fills chain from this AI outward and returns the count, which is at least 1. For a creature A
// owned by B the result is 2 with B last; if B is in turn owned by A, the walk still ends at 2,
// because A is already on the chain.
i32 SNpcAI::ThreatChain(SNpcAI** chain) {
    // Creatures may own each other: the walk stops after a few links or at an AI already on the chain.
    i32 n = 0;
    chain[n++] = this;
    // With n at 8 one more link may be written, to chain[8], the last entry of a caller's buffer.
    while (n <= kOwnerLinks) {
        SNpcAI* next = chain[n - 1]->ThreatOwner();
        if (!next) break;
        bool seen = false;
        for (i32 i = 0; i < n; ++i) seen = seen || chain[i] == next;
        if (seen) break;
        chain[n++] = next;
    }
    return n;
}

// Shared search of the three public queries: kind 0 asks for the greatest threat, kind 1 for the
// given rank, any other kind for a random entry. The chain is walked backwards, so the farthest
// owner is asked first and this AI last.
SNpc* SNpcAI::ThreatQuery(i32 kind, i32 rank) {
    SNpcAI* chain[kOwnerLinks + 1];
    // The owner answers first; each AI's own table is its fallback.
    for (i32 i = ThreatChain(chain) - 1; i >= 0; --i) {
        SNpcAI* ai = chain[i];
        // Each table is asked with the actor of its own AI, not with the actor that started the
        // query.
        SNpc* found = kind == 0   ? ai->m_threat.FindThreatestToNpc(ai->m_owner)
                      : kind == 1 ? ai->m_threat.FindThreatNpcRank(ai->m_owner, rank)
                                  : ai->m_threat.FindThreatNpcRand(ai->m_owner);
        if (found) return found;
    }
    return nullptr;
}

SNpc* SNpcAI::GetMostThreat() { return ThreatQuery(0, 0); }
// Rank 0 takes the greatest-threat search instead of the rank search.
SNpc* SNpcAI::GetThreatNpcRank(i32 rank) { return rank == 0 ? GetMostThreat() : ThreatQuery(1, rank); }
SNpc* SNpcAI::GetThreatNpcRand() { return ThreatQuery(2, 0); }

// Reads only the table of the chain's last AI; unlike ThreatQuery there is no fallback to the
// nearer ones. A null npc gives -1.
i32 SNpcAI::GetNpcThreat(SNpc* npc) {
    if (!npc) return -1;
    SNpcAI* chain[kOwnerLinks + 1];
    SNpcAI* last = chain[ThreatChain(chain) - 1];
    return last->m_threat.GetNpcThreat(last->m_owner, npc->GetIndex());
}

// Adds to this AI's own table and never walks the owner chain. A zero value, the actor itself as
// attacker and an AI of type 0 are ignored.
void SNpcAI::ContriThreat(SNpc* attacker, i32 value) {
    SNpc* n = Owner();
    if (!attacker || value == 0 || !n || attacker == n || m_type == 0) return;
    // The attacker's statuses filter the value first, and the receiver's statuses then work on
    // that result, so the order of the two calls matters.
    value = attacker->GetStatusList()->OnCommonFilter(1, value, 0);
    value = n->GetStatusList()->OnCommonFilter(0, value, 0);
    m_threat.Contribute(attacker->GetIndex(), value);
}

void SNpcAI::ClearNpcThreat(SNpc* npc) {
    if (npc && m_type != 0) m_threat.ClearNpcThreat(npc->GetIndex());
}

void SNpcAI::ClearAllThreat() {
    if (m_type != 0) m_threat.ClearAll();
}

// m_autoThreat decides only whether the table changes; the event is raised either way, with the
// threat as it was sent and not as filtered by ContriThreat.
void SNpcAI::OnRecvThreat(SNpc* sender, SNpc* target, i32 threat) {
    if (!sender || !target) return;
    if (m_autoThreat) ContriThreat(target, threat);
    RaiseRecvThreat(sender, target, threat);
}

// Tells one chosen receiver. Neither distance nor relation is checked here, unlike in
// BrdcstNpcThreat.
void SNpcAI::BrdNpcThreat(SNpc* receiver, SNpc* target, i32 threat) {
    SNpc* n = Owner();
    if (!n || !receiver || !target || !receiver->GetAICtrl()->IsEnabled()) return;
    // A threat of -1 stands for this actor's own value for the target, read through the owner
    // chain.
    if (threat == -1) threat = GetNpcThreat(target);
    receiver->GetAICtrl()->OnRecvThreat(n, target, threat);
}

// Passes the threat to each friendly actor with an enabled AI within flat range, leaving out this
// actor.
void SNpcAI::BrdcstNpcThreat(SNpc* target, i32 threat, i32 range) {
    SNpc* n = Owner();
    // Only threat about an actor with an AI is passed on.
    if (!n || !target || !target->GetAICtrl()->IsEnabled()) return;
    SZone* zones[9];
    const i32 count = ZonesAround(n, range, zones);
    const i64 r2 = static_cast<i64>(range) * range;
    std::vector<i32> members;
    for (i32 z = 0; z < count; ++z) {
        // The list is copied before the walk, because the event raised by OnRecvThreat may change
        // who is in the zone. The vector outlives the zone loop so that its storage can be reused.
        members = zones[z]->GetNpcs();
        for (i32 idx : members) {
            SNpc* other = SNpcStore::GetNpc(idx);
            // An actor exactly at the range is still told: at range 100 and distance 100, 10000 >
            // 10000 is false.
            if (!other || other == n || !other->GetAICtrl()->IsEnabled() || FlatDist2(n, other) > r2 ||
                !Friendly(other, n))
                continue;
            // The value for -1 is looked up again for each receiver, so a change made during an
            // earlier event shows in the later ones.
            other->GetAICtrl()->OnRecvThreat(n, target, threat == -1 ? GetNpcThreat(target) : threat);
        }
    }
}

// ---- targets ----

SNpc* SNpcAI::FindAtkable(i32 range, u32 excludeScene, u32 nearest) {
    // With nearest set, every zone found is searched and the closest target wins; without it, the
    // first actor that passes ends the search. Null means no map or no target.
    SNpc* n = Owner();
    SMap* map = n ? n->GetMap() : nullptr;
    if (!map) return nullptr;
    // On a map whose AILimit is not 0, an actor that is not of gamer type looks only through the
    // zones' player lists.
    const bool playersOnly = !n->IsGamerType() && map->AILimit() != 0;
    const bool normal = n->GetKind() == npc_type_normal;
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    SZone* zones[9];
    const i32 count = ZonesAround(n, range, zones);
    const i64 r2 = static_cast<i64>(range) * range;
    SNpc* best = nullptr;
    i64 bestD = 0;
    // Returns true only when the search may stop. The tests on kind and distance come first, so
    // the relation is asked only for candidates that could still win.
    auto consider = [&](SNpc* c) {
        if (!c || c == n) return false;
        if (normal && !c->IsNormalAiSensitive()) return false;
        if (excludeScene && c->GetKind() == npc_type_sceneobj) return false;
        const i64 d = FlatDist2(n, c);
        if (d > r2) return false;
        // One no nearer than the best so far could not replace it: its relation is not asked.
        if (nearest && best && d >= bestD) return false;
        if (!n->IsAttackTarget(c->GetIndex(), 10)) return false;
        // At equal distance the earlier candidate stays. Without nearest, best is still null here,
        // so the first one to pass is taken.
        if (!best || d < bestD) best = c, bestD = d;
        return !nearest;
    };
    for (i32 z = 0; z < count; ++z) {
        const SZone* zone = zones[z];
        // A zone without sensitive actors can be skipped whole, since consider would refuse each
        // of its members for a normal actor.
        if (normal && zone->GetSensitiveCnt() == 0) continue;
        if (playersOnly) {
            const std::vector<i32>& players = zone->GetPlayers();
            // A crowded zone's players and their avatars are asked for a few visits ahead.
            constexpr size_t kHeadAhead = 9, kPlayerAhead = 6, kAvatarAhead = 3;
            for (size_t k = 0; k < players.size(); ++k) {
                // The hook is optional and only prepares later visits. In a list of five players
                // just the visits k = 0 and k = 1 ask for anything, stage 2 of players 3 and 4, as
                // the larger steps run past the end.
                if (ops.prefetchViewer) {
                    if (k + kHeadAhead < players.size()) ops.prefetchViewer(players[k + kHeadAhead], 0);
                    if (k + kPlayerAhead < players.size()) ops.prefetchViewer(players[k + kPlayerAhead], 1);
                    if (k + kAvatarAhead < players.size()) ops.prefetchViewer(players[k + kAvatarAhead], 2);
                }
                SPlayer* player = static_cast<SPlayer*>(SGetValidPlayer(players[k]));
                if (player && ops.avatarOf && consider(ops.avatarOf(player))) return best;
            }
        } else {
            // A normal actor only reacts to the zone's avatars and creatures, listed apart in the same order.
            for (i32 idx : normal ? zone->GetSensitiveNpcs() : zone->GetNpcs())
                if (consider(SNpcStore::GetNpc(idx))) return best;
        }
    }
    return best;
}

SNpc* SNpcAI::FindHelper(i32 range, i32 threat) {
    // Looks for a friendly actor with an enabled AI that is not fighting and is less threatened
    // than the caller. The first match in zone order is returned, not the nearest one.
    SNpc* n = Owner();
    if (!n || range < 1) return nullptr;
    // For -1 the bar is the caller's own greatest threat, or 0 when it has no such target.
    if (threat == -1) {
        SNpc* most = GetMostThreat();
        threat = most ? GetNpcThreat(most) : 0;
    }
    SZone* zones[9];
    const i32 count = ZonesAround(n, range, zones);
    const i64 r2 = static_cast<i64>(range) * range;
    for (i32 z = 0; z < count; ++z) {
        for (i32 idx : zones[z]->GetNpcs()) {
            SNpc* other = SNpcStore::GetNpc(idx);
            if (!other || other == n || !other->GetAICtrl()->IsEnabled() || other->IsFightState() ||
                FlatDist2(n, other) > r2 || !Friendly(other, n))
                continue;
            SNpcAI* ai = other->GetAICtrl();
            SNpc* its = ai->GetMostThreat();
            // An AI without a threat target qualifies whatever the bar is. With a bar of 50, one
            // whose greatest threat is 30 is taken and one with 70 is passed over.
            if (!its || ai->GetNpcThreat(its) < threat) return other;
        }
    }
    return nullptr;
}

void SNpcAI::AddStatusToMapPlayers(u32 statusTemplate, i32 p2, i32 p3, i32 range, i32 p5) {
    SNpc* n = Owner();
    SMap* map = n ? n->GetMap() : nullptr;
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    // Avatars are reachable only through the player hooks, so without avatarOf nobody gets the
    // status.
    if (!map || !ops.avatarOf) return;
    const i64 r2 = static_cast<i64>(range) * range;
    // A status may move or remove a player; the walk runs over a copy.
    for (SPlayer* p : std::vector<SPlayer*>(map->GetPlayers())) {
        SNpc* avatar = p ? ops.avatarOf(p) : nullptr;
        if (!avatar) continue;
        // A range of -1 means all player avatars on the map, with no distance check.
        if (range != -1) {
            const i64 dx = avatar->GetX() - n->GetX(), dy = avatar->GetY() - n->GetY(),
                      dz = avatar->GetZ() - n->GetZ();
            // Height counts here, and an avatar exactly at the range is left out: at range 100 and
            // distance 100, 10000 >= 10000 skips it.
            if (dx * dx + dy * dy + dz * dz >= r2) continue;
        }
        avatar->GetStatusList()->AddStatus(n->GetIndex(), statusTemplate, 0, 0, static_cast<u32>(p2),
                                           static_cast<u32>(p3), nullptr, static_cast<u32>(p5), 0, -2);
    }
}

// ---- anger and damage ----

void SNpcAI::ModAngerByP(i32 p) {
    // Adds p percent of the current limit. With p 20, a limit of 500 and anger 30 this gives 20 *
    // 500 / 100 + 30 = 130. The sum is made in 64 bits and narrowed by SSatAttr; a negative p
    // lowers the anger.
    const i64 v = static_cast<i64>(p) * m_angerLimit.Get(compound_current_idx) / 100 + m_anger;
    SetAnger(SSatAttr(v));
}

i32 SNpcAI::GetAngerPercent() const {
    const i32 limit = m_angerLimit.Get(compound_current_idx);
    // A limit below 1 would make the division below fail or change sign, so it counts as 0
    // percent.
    if (limit < 1) return 0;
    const i64 p = static_cast<i64>(m_anger) * 100 / limit;
    // Kept within 0 to 100 even when anger lies outside its limit; 130 of 500 gives 26.
    return p < 0 ? 0 : p > 100 ? 100 : static_cast<i32>(p);
}

// First step of both damage handlers. The result says whether they go on; attacker is set from the
// index even when the result is 0, and may then be null.
u32 SNpcAI::TakeDamageThreat(i32 attackerIndex, i32 mana, i32 life, SSkill* skill, SNpc*& attacker) {
    attacker = SNpcStore::GetNpc(attackerIndex);
    if (m_type == 0 || (mana < 1 && life < 1) || !attacker) return 0;
    // A skill hit's threat comes from the skill's own threat step; only other damage is counted here.
    if (m_autoThreat && !skill) ContriThreat(attacker, life);
    // Also reached when no threat was added, so skill damage still leads to the anger and the
    // event of the callers.
    return 1;
}

void SNpcAI::OnReciveDamage(i32 attackerIndex, i32 mana, i32 life, SSkill* skill) {
    SNpc* attacker = nullptr;
    if (!TakeDamageThreat(attackerIndex, mana, life, skill, attacker)) return;
    // The flag holds back only the anger, not the event. With anger 10, 5 per hit, 2 per damage
    // and 20 life lost the new value is 10 + 5 + 40 = 55; mana loss counts only through the part
    // per hit.
    if (!(m_flags & SNAF_NO_ANGER_CONTR))
        SetAnger(SSatAttr(static_cast<i64>(m_anger) + m_angerPerHit + static_cast<i64>(life) * m_angerPerDamage));
    RaiseReciveDamage(attacker, mana, life);
}

// Damage to the owner brings threat on the same terms as own damage, but leaves this AI's anger as
// it is and raises a different event.
void SNpcAI::OnOwnerRecvDamage(i32 attackerIndex, i32 mana, i32 life, SSkill* skill) {
    SNpc* attacker = nullptr;
    if (!TakeDamageThreat(attackerIndex, mana, life, skill, attacker)) return;
    RaiseOwnerRecvDamage(attacker, mana, life);
}

// ---- spawn groups and map players ----

namespace {

// The members of the group on the actor's map, dead or alive, in the map's order.
std::vector<i32> GroupOf(const SNpc* n, const char* group) {
    // A null actor, an actor without a map and a null or empty group name all give an empty list,
    // so the callers need no checks of their own.
    std::vector<i32> out;
    SMap* map = n ? n->GetMap() : nullptr;
    if (map && group && *group) map->FetchSpawns(group, out);
    return out;
}

}  // namespace

void SNpcAI::KillGrpNpc(const char* group) {
    SNpc* n = Owner();
    // The indices are a separate list and each is looked up again at its turn, so a death that
    // removes another member does not upset the walk.
    for (i32 idx : GroupOf(n, group))
        if (SNpc* m = SNpcStore::GetNpc(idx))
            if (!m->IsDead()) m->KillSelf(n);
}

// Dead members and those with a disabled AI are included, and a null owner is handed on as it is.
void SNpcAI::SetGrpNpcOwner(const char* group, SNpc* owner) {
    for (i32 idx : GroupOf(Owner(), group))
        if (SNpc* m = SNpcStore::GetNpc(idx)) m->SetOwner(owner);
}

void SNpcAI::SendEventToSpawnGrp(const char* group, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5) {
    SNpc* n = Owner();
    // Set before the first event and asked again before each one, because a member's reaction may
    // affect the sender that is passed to the next.
    SNpcValidater self;
    self.Set(n);
    for (i32 idx : GroupOf(n, group)) {
        SNpc* m = SNpcStore::GetNpc(idx);
        if (m && m->GetAICtrl()->IsEnabled() && self.IsValidToNpc(idx))
            m->GetAICtrl()->RecvInterActEvent(n, p1, p2, p3, p4, p5);
    }
}

// Sends each ready member its place in the formation as an event with direction and distance. The
// result is 1 once the group has finished spawning, even if no member could take the event.
u32 SNpcAI::FormationGrp(const char* group, i32 event, i32 perRow, i32 baseDistance, i32 lateral, i32 rowSpacing) {
    SNpc* n = Owner();
    SMap* map = n ? n->GetMap() : nullptr;
    // A perRow below 1 must stop here, because FormationSlot divides by it.
    if (!map || perRow < 1 || !map->IsSpawnFinished(group)) return 0;
    SNpcValidater self;
    self.Set(n);
    i32 counter = 0;
    for (i32 idx : GroupOf(n, group)) {
        SNpc* m = SNpcStore::GetNpc(idx);
        if (!m || !m->GetAICtrl()->IsEnabled() || !self.IsValidToNpc(idx)) continue;
        i32 dir = 0, dist = 0;
        FormationSlot(counter, perRow, baseDistance, lateral, rowSpacing, dir, dist);
        m->GetAICtrl()->RecvInterActEvent(n, event, 0, dir, dist, 0);
        // Only members that got the event use up a slot, so those passed over leave no gap in the
        // rows.
        ++counter;
    }
    return 1;
}

// Turns a running number into a direction in degrees and a distance. With perRow 3, base 100,
// lateral 40 and row spacing 50, counter 3 is row 1, column 0: forward 150, side -40, distance
// 155.
void SNpcAI::FormationSlot(i32 counter, i32 perRow, i32 baseDistance, i32 lateral, i32 rowSpacing, i32& dir,
                           i32& dist) {
    const i32 row = counter / perRow, column = counter % perRow;
    const i32 forward = row * rowSpacing + baseDistance;
    // Columns are centred on the middle of the row: with perRow 4 and lateral 100 the sides are
    // -150, -50, 50 and 150.
    const i32 side = static_cast<i32>((static_cast<float>(column) - static_cast<float>(perRow - 1) * 0.5f) *
                                      static_cast<float>(lateral));
    const i32 a = side < 0 ? -side : side;
    // The angle comes with 65536 units to a full turn, so 16384 becomes 90 degrees. A column in
    // the exact middle skips the call and gets 0.
    const i32 angle = a == 0 ? 0 : static_cast<i32>(g_MathUtility.AngleAtan(forward, a)) * 360 / 65536;
    // The first half of the columns gets negative directions and the rest positive ones: an angle
    // of 75 gives -105 or 105. The middle column ends at 180.
    dir = column < perRow / 2 ? angle - 180 : 180 - angle;
    dist = static_cast<i32>(g_MathUtility.Sqrt(static_cast<i64>(a) * a + static_cast<i64>(forward) * forward));
}
