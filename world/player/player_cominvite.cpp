/*
 * Keeps one player's open invitations in a map by id and carries out the offer once the invitee
 * answers. Each Add method fills a record, after a condition check where the kind has one, and
 * Make stamps it, stores it and calls the invitee's client. The answer arrives at the answering
 * player's own component, whose ReqRespons passes it to OnRespons of the component that holds the
 * record. There the revive, transfer and ride conditions are tested again, since players may have
 * moved, died or changed team meanwhile. The owner is held as a pool index and looked up at each
 * use, so Init must come first.
 */
#include "world/player/player_cominvite.h"

#include <atomic>
#include <vector>

#include "world/item/item.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/player_parts_clock.h"
#include "world/player/playerset.h"
#include "world/society/wplayer_teamagent.h"

namespace {

// One counter for all players' components. It is atomic because different world runners may draw
// ids at the same moment.
std::atomic<u32> g_InviteId{0};

constexpr i32 kTargetRefuseString = 4;  // player_string_target_refuse
constexpr u32 kRideTimeout = 10000;
constexpr u32 kMountFigurePart = 6;  // the avatar's mount figure part

SPlayer* FindById(u32 playerId) {
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->FindPlayer(playerId) : nullptr;
}

// Compares map pointers. Two players who both have no map do not count as being on the same one.
u32 SameMap(const SPlayer& a, const SPlayer& b) {
    SMap* m = a.GetMap();
    return m && m == b.GetMap() ? 1 : 0;
}

}  // namespace

void SPlayerComInvite::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_records.clear();
}

// Drops the records silently: unlike RemoveInvite, it sends no "RmvInvite" to the invitees.
void SPlayerComInvite::Unit() {
    m_records.clear();
    m_owner = -1;
}

u32 SPlayerComInvite::GenId() {
    u32 id;
    do {
        // fetch_add returns the old value, so the first id is 1. When the counter stands at
        // 4294967295 the sum wraps to 0, which means "refused" to callers, and the loop draws once
        // more and gets 1. Relaxed order is enough because only uniqueness matters.
        id = g_InviteId.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (id == 0);
    return id;
}

// Takes the record by value, with kind, time-out and kind-specific fields already set by the Add
// method. The result of the client call is not looked at: the id is returned and the record stays
// until it is answered, withdrawn or timed out.
u32 SPlayerComInvite::Make(SPlayerInviteRec rec, i32 inviteeIndex) {
    SPlayer* owner = SGetPlayerByIndex(m_owner);
    SPlayer* invitee = SGetPlayerByIndex(inviteeIndex);
    if (!owner || !invitee) return 0;
    u32 id = GenId();
    rec.createTime = SPlayerPartNow();
    // The invitee is kept by player id, not by pool index, so another player who later takes the
    // same slot cannot answer for him.
    rec.invitee = invitee->GetID();
    m_records[id] = rec;
    switch (rec.kind) {
        case SPIK_REVIVE:
            SPlayerClientCall("RevInvite").Val(owner->GetName()).Val(rec.timeout).Val(owner->GetID()).Val(id).SendTo(invitee);
            break;
        case SPIK_TEAMTRANS:
            SPlayerClientCall("TTransInvite").Val(rec.timeout).Val(id).SendTo(invitee);
            break;
        case SPIK_TEAMRECREATEINST:
            SPlayerClientCall("TReInst").Val(rec.timeout).Val(id).SendTo(invitee);
            break;
        case SPIK_RIDE:
            SPlayerClientCall("ReqRide").Val(owner->GetName()).Val(rec.timeout).Val(owner->GetID()).Val(id).SendTo(invitee);
            break;
        default:
            break;
    }
    return id;
}

u32 SPlayerComInvite::AddReviveInvite(i32 target, u32 timeout) {
    if (!SGetPlayerByIndex(target) || !ChkReviveInvite(target)) return 0;
    SPlayerInviteRec rec;
    rec.kind = SPIK_REVIVE;
    rec.timeout = timeout;
    return Make(rec, target);
}

u32 SPlayerComInvite::AddTeamTransInvite(u32 teamId, const SWorldPos& pos, u32 timeout) {
    if (!SGetPlayerByIndex(m_owner) || !ChkTeamInvite(teamId)) return 0;
    SPlayerInviteRec rec;
    rec.kind = SPIK_TEAMTRANS;
    rec.pos = pos;
    rec.teamId = teamId;
    rec.timeout = timeout;
    // The owner is his own invitee here, so he answers with his own id as inviterId and ReqRespons
    // leads back to this same component.
    return Make(rec, m_owner);
}

u32 SPlayerComInvite::AddTeamRecreateInst(u32 timeout) {
    SPlayerInviteRec rec;
    rec.kind = SPIK_TEAMRECREATEINST;
    rec.timeout = timeout;
    return Make(rec, m_owner);
}

u32 SPlayerComInvite::AddRideInvite(i32 target, u32 timeout) {
    if (!SGetPlayerByIndex(target) || !ChkRideInvite(target)) return 0;
    SPlayerInviteRec rec;
    rec.kind = SPIK_RIDE;
    rec.timeout = timeout;
    return Make(rec, target);
}

void SPlayerComInvite::ReqRide(u32 playerId) {
    if (SPlayer* t = FindById(playerId)) AddRideInvite(t->GetIndex(), kRideTimeout);
}

// m_owner is the responder here. The record lies in the component of the player named by
// inviterId, which is why the owner's index is handed over as the responder.
void SPlayerComInvite::ReqRespons(u32 inviterId, u32 inviteId, u32 accept) {
    if (!SGetPlayerByIndex(m_owner)) return;
    if (SPlayer* keeper = FindById(inviterId)) keeper->GetComInviter().OnRespons(m_owner, inviteId, accept);
}

void SPlayerComInvite::OnRespons(i32 responder, u32 inviteId, u32 accept) {
    SPlayer* r = SGetPlayerByIndex(responder);
    auto it = m_records.find(inviteId);
    // An answer from anyone but the named invitee leaves the record in place for the right player.
    if (!r || it == m_records.end() || it->second.invitee != r->GetID()) return;
    // An answer that comes after the time-out, before the once-a-second sweep saw it, finds it expired.
    if (SPlayerPartNow() - it->second.createTime > it->second.timeout) {
        RemoveInvite(inviteId);
        return;
    }
    // Copied first because the erase makes the iterator invalid. Erasing before acting means a
    // second answer to the same id finds nothing and cannot repeat the action.
    const SPlayerInviteRec rec = it->second;
    m_records.erase(it);
    SPlayer* owner = SGetPlayerByIndex(m_owner);
    if (!owner) return;
    switch (rec.kind) {
        case SPIK_REVIVE:
            if (!accept) {
                SWorldSendPlayerMsg(owner->GetID(), kTargetRefuseString);
            } else if (ChkReviveInvite(responder) && r->GetNpc()) {
                // The item's own use revives the teammate (and spends it).
                if (const SItem* item = owner->FindReviveItem())
                    owner->GetItemList().EatMecidine(item->GetID(), r->GetNpc()->GetID(), -1);
            }
            break;
        case SPIK_TEAMTRANS:
            // The team is compared with the one stored at the offer, so a member who has changed
            // team since is not moved. A refusal sends nothing.
            if (accept && ChkTeamInvite(rec.teamId))
                owner->ChangeMap(rec.pos.mapId, rec.pos.x, rec.pos.y, rec.pos.z, rec.pos.instanceId, 0);
            break;
        case SPIK_TEAMRECREATEINST:
            owner->GetTeam().SetVoteValue(accept ? 1 : 2);
            break;
        case SPIK_RIDE:
            if (!accept) SWorldSendPlayerMsg(owner->GetID(), kTargetRefuseString);
            else if (ChkRideInvite(responder) && r->GetNpc()) owner->GetRideList().Seet(r->GetNpc());
            break;
        default:
            break;
    }
}

void SPlayerComInvite::RemoveInvite(u32 inviteId) {
    auto it = m_records.find(inviteId);
    if (it == m_records.end()) return;
    // Read out before the erase, which ends the record's life. If the invitee is not found in this
    // world, SendTo gets a null player and sends nothing.
    u32 invitee = it->second.invitee;
    m_records.erase(it);
    SPlayerClientCall("RmvInvite").Val(inviteId).SendTo(FindById(invitee));
}

void SPlayerComInvite::OnTime() {
    u32 now = SPlayerPartNow();
    // Ids are gathered first because RemoveInvite erases from the map the loop is walking.
    std::vector<u32> due;
    // The unsigned difference stays right when the clock wraps: made at 4294967290 and checked at
    // 10 gives an age of 16 ms. The test is strict, so a 10000 ms offer still stands at 10000 and
    // goes at 10001.
    for (const auto& [id, rec] : m_records)
        if (now - rec.createTime > rec.timeout) due.push_back(id);
    for (u32 id : due) RemoveInvite(id);
}

u32 SPlayerComInvite::ChkTeamInvite(u32 teamId) const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && p->GetTeamId() == teamId ? 1 : 0;
}

u32 SPlayerComInvite::ChkReviveInvite(i32 target) const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SPlayer* t = SGetPlayerByIndex(target);
    if (!p || !t || !SameMap(*p, *t)) return 0;
    u32 team = p->GetTeamId();
    // Team 0 counts as no team, so two players without one are not teammates.
    if (team == 0 || t->GetTeamId() != team) return 0;
    if (!t->GetNpc() || t->IsAlive()) return 0;
    if (!p->CanUserRevive() || !t->CanUserRevive()) return 0;
    return p->HasReviveItem();
}

u32 SPlayerComInvite::ChkRideInvite(i32 target) const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SPlayer* t = SGetPlayerByIndex(target);
    if (!p || !t || !SameMap(*p, *t) || !t->IsAlive()) return 0;
    const SNpc* avatar = t->GetNpc();
    return avatar && !avatar->IsCatched() && avatar->GetFigure(kMountFigurePart) < 2 ? 1 : 0;
}

// The pointer leads into the map and holds only until that record is erased. A record past its
// time-out is still found until the sweep or a late answer removes it.
const SPlayerComInvite::SPlayerInviteRec* SPlayerComInvite::FindInvite(u32 inviteId) const {
    auto it = m_records.find(inviteId);
    return it == m_records.end() ? nullptr : &it->second;
}
