/*
 * Keeps an actor's ties to others: the followers it summoned, its master, its team's statuses, its
 * pet body and the actors it carries. Other actors are remembered by handle, or by pool index with
 * or without a unique id, and looked up again at each use, because they can disappear in between;
 * several methods drop stale entries as they meet them. Summoning goes through DoSummonFollower,
 * which enters tracked followers in m_followers. Carrying is recorded on both sides, m_binded on
 * the carrier and m_binder on the carried actor, and a carried actor is moved only while the two
 * agree.
 */
#include <cstring>

#include "core/world_communication.h"
#include "nav/map_geometry.h"
#include "platform/logic_math.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"
#include "world/npc/npc_template_cfg.h"

namespace {

constexpr u32 kCarriedAct = 151;

}  // namespace

// A counter starting at 0 gives 3000 first, then 3001.
u32 SNpc::GenFollowerID() {
    // Ids below 3000 belong to the callers that choose their own.
    if (++m_lastFollowerId <= 2999) m_lastFollowerId = 3000;
    return m_lastFollowerId;
}

// Gives null both for an unknown id and for a handle whose actor is gone; the stale entry stays
// until one of the cleaning methods runs.
SNpc* SNpc::FindFollower(u32 id) const {
    auto it = m_followers.find(id);
    return it != m_followers.end() ? it->second.Get() : nullptr;
}

// Makes room for a new follower: stale handles are erased on the way, then the live follower with
// the largest GetTick() is killed and its entry erased. On equal ticks the one with the lowest
// follower id goes, since the map is walked in id order.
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

// Only forgets the entries whose handle is no longer valid for this actor; the followers
// themselves are not killed.
void SNpc::ChkFollowers() {
    for (auto it = m_followers.begin(); it != m_followers.end();)
        it = it->second.IsValidToNpc(m_index) ? std::next(it) : m_followers.erase(it);
}

void SNpc::DissmissAllFollower() {
    // Taken out first: a dying follower may reach back into this actor.
    std::map<u32, SNpcValidater> followers;
    followers.swap(m_followers);
    for (auto& e : followers)
        if (SNpc* f = e.second.Get(); f && !f->IsRemoved() && !f->IsDead()) f->ForceDead(-1);
    m_followerCursor = 0;
}

void SNpc::RestartFollower() { m_followerCursor = 0; }

// Walks the followers in id order, one per call, skipping handles that are not valid for this
// actor. The cursor holds the next id to look for and not an iterator, so entries may be added or
// erased between calls. With ids 3000 and 3005 the cursor goes from 0 to 3001 to 3006; the next
// call finds nothing and returns null, as do later calls until RestartFollower.
SNpc* SNpc::NextFollower() {
    while (m_followerCursor <= 0xFFFFFFFFull) {
        auto it = m_followers.lower_bound(static_cast<u32>(m_followerCursor));
        if (it == m_followers.end()) break;
        // Widened to 64 bits so that the step past id 0xFFFFFFFF becomes 0x100000000, which ends
        // the walk, and does not wrap to 0 and start it again.
        m_followerCursor = static_cast<u64>(it->first) + 1;
        if (it->second.IsValidToNpc(m_index)) return it->second.Get();
    }
    m_followerCursor = 0x100000000ull;
    return nullptr;
}

// ---- owner and master ----

void SNpc::SetMasterUUIDStr(const char* text) {
    // The whole buffer is cleared because IsMaster compares all of its bytes, including those
    // behind the terminator.
    std::memset(m_masterUuid, 0, sizeof m_masterUuid);
    if (text) std::strncpy(m_masterUuid, text, sizeof m_masterUuid - 1);
}

// Leaves the present master alone when npc is null or has no player. A missing role operation
// stores an empty text.
void SNpc::SetMaster(SNpc* npc) {
    SPlayer* p = npc ? npc->GetPlayer() : nullptr;
    if (!p) return;
    SetMasterUUIDStr(SGetNpcPlayerOps().roleUUID ? SGetNpcPlayerOps().roleUUID(p) : "");
    SetMasterName(SGetNpcPlayerOps().roleName ? SGetNpcPlayerOps().roleName(p) : "");
}

u32 SNpc::IsMaster(SNpc* npc) const {
    SPlayer* p = npc ? npc->GetPlayer() : nullptr;
    const char* uuid = p && SGetNpcPlayerOps().roleUUID ? SGetNpcPlayerOps().roleUUID(p) : nullptr;
    if (!uuid) return 0;
    // Padded with zeros and cut to the same length as in SetMasterUUIDStr, so that a memcmp over
    // the full size is a fair comparison.
    char full[sizeof m_masterUuid] = {};
    std::strncpy(full, uuid, sizeof full - 1);
    return std::memcmp(full, m_masterUuid, sizeof full) == 0 ? 1 : 0;
}

SPlayer* SNpc::GetMasterPlayer() const {
    return m_masterPlayer >= 0 ? static_cast<SPlayer*>(SGetValidPlayer(m_masterPlayer)) : nullptr;
}

u32 SNpc::IsTeammate(const SNpc* npc) const {
    if (!npc || m_type != npc_type_player || npc->m_type != npc_type_player) return 0;
    const i32 team = m_unary[SNUA_TEAMID];
    // Team id 0 means no team, so two players without a team are not teammates.
    return team != 0 && team == npc->m_unary[SNUA_TEAMID] ? 1 : 0;
}

// ---- team statuses ----

namespace {

// The actor is its own source of the status. The argument order differs from AddStatus, where c
// comes before persist.
void GiveOwnStatus(SNpc* n, u32 templateId, i32 a, i32 b, i32 persist, i32 c) {
    n->GetStatusList()->AddStatus(n->GetIndex(), templateId, 0, 0, static_cast<u32>(a), static_cast<u32>(b), nullptr,
                                  static_cast<u32>(c), 0, persist);
}

}  // namespace

// A player in a team goes through his team agent, which reaches nobody while his team has no registry here.
void SNpc::ShareStatus(u32 templateId, i32 a, i32 b, i32 persist, i32 c, u32 share, i32 radius) {
    SPlayer* p = GetRltPlayer();
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    // The team is read from the avatar of the related player, as this actor need not be that
    // avatar. When the status is not shared, it goes to this actor and not to the avatar.
    SNpc* avatar = p && ops.avatarOf ? ops.avatarOf(p) : nullptr;
    if (share && avatar && avatar->m_unary[SNUA_TEAMID] != 0 && ops.teamAddStatus) {
        ops.teamAddStatus(p, templateId, radius, a, b, persist, c);
        return;
    }
    GiveOwnStatus(this, templateId, a, b, persist, c);
}

// Does nothing for an actor that is not a player. alone matters only without a team: it decides
// whether the player then gets the status himself.
void SNpc::AddTeamStatusByTplId(u32 templateId, i32 radius, u32 alone) {
    SPlayer* p = m_type == npc_type_player ? GetPlayer() : nullptr;
    if (!p) return;
    if (m_unary[SNUA_TEAMID] == 0) {
        if (alone) GiveOwnStatus(this, templateId, 0, 0, -2, 0);
    } else if (SGetNpcPlayerOps().teamAddStatus) {
        SGetNpcPlayerOps().teamAddStatus(p, templateId, radius, 0, 0, -2, 0);
    }
}

// value is a category when byCate is set and a template id otherwise. As in AddTeamStatusByTplId,
// alone only decides what happens to a player without a team.
void SNpc::RmvTeamStatus(u32 value, i32 radius, u32 alone, u32 byCate) {
    SPlayer* p = m_type == npc_type_player ? GetPlayer() : nullptr;
    if (!p) return;
    if (m_unary[SNUA_TEAMID] == 0) {
        if (!alone) return;
        if (byCate)
            m_status.RmvStatusByCate(value);
        else
            m_status.RmvStatusByTemplateID(value);
    } else if (SGetNpcPlayerOps().teamRmvStatus) {
        SGetNpcPlayerOps().teamRmvStatus(p, value, radius, byCate);
    }
}

void SNpc::RmvTeamStatusByTplId(u32 templateId, i32 radius, u32 alone) { RmvTeamStatus(templateId, radius, alone, 0); }

void SNpc::RmvTeamStatusByCate(u32 cate, i32 radius, u32 alone) { RmvTeamStatus(cate, radius, alone, 1); }

void SNpc::AvgTeamBlood(i32 radius, u32 effect, u32 id, i32 kind) {
    SPlayer* p = m_type == npc_type_player ? GetPlayer() : nullptr;
    if (p && SGetNpcPlayerOps().teamAvgBlood) SGetNpcPlayerOps().teamAvgBlood(p, radius, effect, id, kind);
}

// ---- the pet body ----

u32 SNpc::HasCreature() const { return GetCreature() ? 1 : 0; }

// A dead body still counts until it is removed, so HasCreature can hold for a while after the
// pet's death.
SNpc* SNpc::GetCreature() const {
    SNpc* body = SNpcStore::GetNpc(m_creature);
    return body && !body->IsRemoved() ? body : nullptr;
}

u32 SNpc::CanBeCDCreatureSkill() const {
    SPlayer* p = GetPlayer();
    return p && SGetNpcPlayerOps().canCDCreatureSkill ? SGetNpcPlayerOps().canCDCreatureSkill(p) : 0;
}

void SNpc::DismissCreature() {
    SNpc* body = GetCreature();
    if (!body) return;
    // Cleared before the kill, so that code reached from the body's death already finds no
    // creature here.
    m_creature = -1;
    if (!body->IsDead()) body->ForceDead(m_index);
}

// ---- carried actors ----

u32 SNpc::BindNpc(i32 index) {
    SNpc* n = SNpcStore::GetNpc(index);
    if (!n || n == this || FindBinded(0, n->GetID())) return 0;
    // The unique id is stored beside the index so that a pool slot taken by another actor is not
    // mistaken for the one carried.
    m_binded.push_back({0, index, n->GetID()});
    if (n->GetActData(kCarriedAct)) n->GetAction()->ForceSpecial(kCarriedAct, 0, 1, 1, static_cast<u32>(-1), 0, 1, 100, 1, 0);
    return 1;
}

void SNpc::UnBindNpc(i32 index) {
    SNpc* n = SNpcStore::GetNpc(index);
    if (!n || n == this) return;
    for (auto it = m_binded.begin(); it != m_binded.end(); ++it)
        if (it->type == 0 && it->id == n->GetID()) {
            // The erase invalidates the iterator, so the search ends here; BindNpc allows one
            // entry per actor, so there is no second one to find.
            m_binded.erase(it);
            return;
        }
}

const SNpcBindedData* SNpc::FindBinded(u32 type, u32 uniqueId) const {
    for (const SNpcBindedData& b : m_binded)
        if (b.type == type && b.id == uniqueId) return &b;
    return nullptr;
}

// Tells the carrier only while the handle is still valid, but clears this side in either case.
void SNpc::RmvBinder() {
    if (m_binder.IsValidToNpc(m_index))
        if (SNpc* b = m_binder.Get()) b->UnBindNpc(m_index);
    m_binder.Clear();
}

// Changes the carrier: the old one is released first, and -1 stops there. A new carrier that does
// not exist or is on another map also leaves the actor uncarried.
void SNpc::RefreshBinder(i32 index) {
    if (index == m_binder.GetIndex()) return;
    RmvBinder();
    if (index == -1 || !IsValid()) return;
    SNpc* b = SNpcStore::GetNpc(index);
    if (!b || b->GetMapIndex() != m_mapIndex) return;
    // Both sides are written together, as CarryBy moves an actor only when the carrier's entry and
    // the actor's m_binder name each other.
    b->BindNpc(m_index);
    m_binder.Set(b);
}

// Clears a stale handle before answering, so the query itself can change the actor.
i32 SNpc::GetBinder() {
    if (!m_binder.IsValidToNpc(m_index)) m_binder.Clear();
    return m_binder.GetIndex();
}

namespace {

// Carriers carrying carriers: a ring of them must not recurse without end.
thread_local i32 t_carryDepth = 0;
constexpr i32 kMaxCarryDepth = 8;

// A carried actor goes where the move takes it, stopping where its own barrier meets something.
void CarryTo(SNpc* n, const SLogicVector& delta) {
    // The depth counts nested calls on this thread, so eight can be open at once and a ninth
    // returns without moving its actor.
    if (t_carryDepth >= kMaxCarryDepth) return;
    ++t_carryDepth;
    SLogicVector to(n->GetX() + delta.x, n->GetY() + delta.y, n->GetZ() + delta.z);
    SMap* map = n->GetMap();
    // Without geometry, or when the check returns 0, the actor gets the full move; otherwise it
    // goes to the point the check reached.
    if (SMapGeometry* geo = map ? map->GetGeometry() : nullptr) {
        i32 kind = 0, hit = 0;
        SLogicVector reached;
        if (geo->ChkSpacePos(n->GetX(), n->GetY(), n->GetZ(), delta.x, delta.y, delta.z, &reached.x, &reached.y,
                             &reached.z, &kind, n->GetBarrier(), n->GetMoveCollideFilter(), n->GetCollideChkFlag(),
                             &hit, nullptr))
            to = reached;
    }
    n->MoveTo(to, 2, 1);
    --t_carryDepth;
}

}  // namespace

void SNpc::CarryBy(const SLogicVector& delta) {
    for (auto it = m_binded.begin(); it != m_binded.end();) {
        if (it->type != 0) {
            ++it;
            continue;
        }
        SNpc* n = SNpcStore::GetNpc(it->index);
        // The slot must still hold the same actor, and that actor must still name this one as its
        // carrier. Otherwise the entry is stale and is dropped.
        if (!n || n->GetID() != it->id || n->m_binder.GetID() != m_id) {
            it = m_binded.erase(it);
            continue;
        }
        CarryTo(n, delta);
        ++it;
    }
}

// Turns the carried actors about this actor's position. Each one's offset from the carrier is
// rotated, and the difference between the new and old offset becomes its move: an offset of (100,
// 0, 0) turned into (0, 100, 0) gives a move of (-100, 100, 0). The move goes through CarryTo, so
// obstacles count here too.
void SNpc::TurnCarried(i32 angle) {
    for (auto it = m_binded.begin(); it != m_binded.end();) {
        if (it->type != 0) {
            ++it;
            continue;
        }
        SNpc* n = SNpcStore::GetNpc(it->index);
        if (!n || n->GetID() != it->id || n->m_binder.GetID() != m_id) {
            it = m_binded.erase(it);
            continue;
        }
        const SLogicVector off(n->GetX() - m_pos.x, n->GetY() - m_pos.y, n->GetZ() - m_pos.z);
        SLogicVector turned = off;
        g_MathUtility.RotVectorByZAxis(off, angle, turned);
        CarryTo(n, SLogicVector(turned.x - off.x, turned.y - off.y, turned.z - off.z));
        ++it;
    }
}

i32 SNpc::SummonFollower(u32 templateId, i32 level, const SLogicVector& pos, u32 track, i32 lifetime,
                         i32 summonFlags, u32 followerId, i32 appearAtOnce, i32 direction) {
    u32 refused = 0;
    SNpc* f = DoSummonFollower(templateId, level, pos, track, lifetime, summonFlags, followerId, appearAtOnce,
                               direction, refused);
    // -1 means the summon was refused by the opening checks of DoSummonFollower; 0 means they
    // passed but no actor came of it.
    return refused ? -1 : f ? f->GetIndex() : 0;
}

SNpc* SNpc::DoSummonFollower(u32 templateId, i32 level, const SLogicVector& pos, u32 track, i32 lifetime,
                             i32 summonFlags, u32 followerId, i32 appearAtOnce, i32 direction, u32& refused) {
    // Set before the checks and cleared once they pass, so the caller can tell a refusal from a
    // failed creation, both of which return null.
    refused = 1;
    // A tracked follower is refused while the actor has a pet body; untracked ones are not
    // affected.
    if (track && HasCreature()) return nullptr;
    SMap* map = GetMap();
    if (!map || m_pos.x < 0 || m_pos.y < 0 || m_pos.z < 0) return nullptr;
    refused = 0;
    SNpcSet* set = SGetNpcSet();
    if (!set) return nullptr;
    if (track) {
        SNpcTemplateQueryer t(templateId);
        const i32 most = t.IsValid() ? t.Int(SNTC_SUMMON_COUNT) : 0;
        // The limit comes from the new follower's template but is compared with all tracked
        // followers, whatever their template. With a limit of 3 and three entries,
        // ChkReserveFollower runs before the new one is created. A limit of 0 or an invalid
        // template means no limit.
        if (most >= 1 && m_followers.size() >= static_cast<size_t>(most)) ChkReserveFollower();
    }
    const i32 idx = set->Create(templateId, static_cast<u32>(level), m_mapIndex, pos, 0, 0, 0, 0, nullptr, 0, 0, this,
                                "", 0, 0, direction, -1);
    SNpc* f = SNpcStore::GetNpc(idx);
    if (!f) return nullptr;
    // A dialoger keeps its type, which ChkDialog requires for talking to it.
    if (f->GetType() != npc_type_dialoger) f->SetType(npc_type_creature);
    f->SetLifeTime(lifetime);
    f->SetSummonFlags(static_cast<u32>(summonFlags));
    // Hands on the master's id, so IsMaster gives the same answer for the follower as for its
    // summoner.
    std::memcpy(f->m_masterUuid, m_masterUuid, sizeof m_masterUuid);
    f->ExcRevive(appearAtOnce ? 0 : 1);
    if (track) {
        const u32 id = followerId ? followerId : GenFollowerID();
        // An id already in the map has its handle replaced by the new follower's. Untracked
        // followers never get here, so DissmissAllFollower and NextFollower do not reach them.
        m_followers[id].Set(f);
    }
    // Comes last, when type, lifetime, flags and master are already set.
    f->ForceSyncAround();
    return f;
}

SNpc* SNpc::SummonFollower(u32 templateId, i32 level, i32 dx, i32 dy, u32 catchIt, i32 catchParam, u32 track,
                           i32 lifetime, u32 flagOne, u32 dieWithoutOwner, u32 followerId, i32 dz, i32 turn,
                           i32 appearAtOnce) {
    SMap* map = GetMap();
    if (lifetime == 0 || !map) return nullptr;
    // Held in 64 bits so that the products below do not overflow. The scale is a percentage: at
    // 150 an offset of 200 becomes 300.
    const i64 scale = GetCompoundAttr(SNCA_SCALE, compound_current_idx);
    i32 wx = static_cast<i32>(dx * scale / 100), wy = static_cast<i32>(dy * scale / 100);
    const i32 wz = static_cast<i32>(dz * scale / 100);
    // The offset is given relative to the actor's facing; only x and y are turned into world
    // directions, while the height is added as it is.
    if (wx != 0 || wy != 0 || wz != 0) g_MathUtility.TransDeltaLocalToWorld(wx, wy, static_cast<i32>(m_dir), wx, wy);
    SLogicVector spot(m_pos.x + wx, m_pos.y + wy, m_pos.z + wz);
    // The ground check runs from the actor towards the spot. When it returns 0, the computed spot
    // is used unchanged.
    if (SMapGeometry* geo = map->GetGeometry()) {
        SLogicVector ground = spot;
        i32 hit = 0;
        const u32 player = m_type == npc_type_player ? 1 : 0;
        if (geo->ChkGroundPos(m_pos.x, m_pos.y, m_pos.z + wz, wx, wy, &ground.x, &ground.y, &ground.z, GetBarrier(),
                              GetMoveCollideFilter(), GetCollideChkFlag(), &hit, nullptr, player, !player))
            spot = ground;
    }
    // A full circle is 65536, so 60000 + 10000 becomes 4464. Only one circle is added or taken
    // away, so turn has to stay within one full turn either way.
    i32 dir = static_cast<i32>(m_dir) + turn;
    if (dir < 0) dir += 65536;
    else if (dir > 65536) dir -= 65536;
    // Bit 1 carries flagOne and bit 2 dieWithoutOwner, so both together give 3.
    const i32 flags = (flagOne ? 1 : 0) | (dieWithoutOwner ? 2 : 0);
    u32 refused = 0;
    SNpc* f = DoSummonFollower(templateId, level, spot, track, lifetime, flags, followerId, appearAtOnce, dir, refused);
    if (f && catchIt) ForceCatched(f, static_cast<u32>(catchParam), 0);
    return f;
}
