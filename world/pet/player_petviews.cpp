// Viewing another player's ride or pet (world/pet/player_rideview.h, world/pet/player_creatureview.h).
#include "world/item/player_itemview.h"
#include "world/pet/creature_list.h"
#include "world/pet/player_creatureview.h"
#include "world/pet/player_rideview.h"
#include "world/pet/ride_list.h"
#include "world/player/player.h"
#include "world/player/playerset.h"

namespace {

// The slot is -1 before Init and after Unit, so an unbound component gets null here and its
// requests end silently. A bound slot must also hold a valid player.
SPlayer* Valid(i32 slot) {
    SPlayer* p = slot >= 0 ? SGetPlayerByIndex(slot) : nullptr;
    return p && p->IsValid() ? p : nullptr;
}

// Null means the id is not in this world's player set, or that there is no set; the by-id requests
// then turn to the center.
SPlayer* Local(u32 playerId) {
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->FindPlayer(playerId) : nullptr;
}

}  // namespace

// ---- rides ----

void SPlayerRideViewer::ReqViewRideById(u32 ownerId, u32 rideId) {
    SPlayer* me = Valid(m_owner);
    if (!me) return;
    // An owner found here answers directly from its own ride list, and the viewer's id tells the
    // list where to send the view.
    if (SPlayer* owner = Local(ownerId)) {
        owner->GetRideList().SendRideViewTo(me->GetPlayerId(), rideId);
        return;
    }
    SendRideReqToCenter(me->GetPlayerId(), ownerId, rideId);
}

// No local lookup is tried, because Local finds players by id only. A null name drops the request.
void SPlayerRideViewer::ReqViewRideByName(const char* ownerName, u32 rideId) {
    SPlayer* me = Valid(m_owner);
    if (me && ownerName) SendRideReqToCenter(me->GetPlayerId(), ownerName, rideId);
}

// Here m_owner is the player being viewed, while viewerId may belong to a player of another world.
void SPlayerRideViewer::OnViewRideReq(u32 viewerId, u32 rideId, int, int, int) {
    if (SPlayer* me = Valid(m_owner)) me->GetRideList().SendRideViewTo(viewerId, rideId);
}

void SPlayerRideViewer::SendRideReqToCenter(u32 viewerId, u32 ownerId, u32 rideId) {
    SSendViewReqToCenter("CPlayerMgr:ViewRide", viewerId, ownerId, rideId, 0, 0, 0);
}

void SPlayerRideViewer::SendRideReqToCenter(u32 viewerId, const char* ownerName, u32 rideId) {
    SSendViewReqToCenter("CPlayerMgr:ViewRideName", viewerId, ownerName, rideId, 0, 0, 0);
}

// ---- pets ----

void SPlayerCreatureViewer::ReqViewCreatureById(u32 ownerId, u32 petId) {
    SPlayer* me = Valid(m_owner);
    if (!me) return;
    // Same two paths as for rides: a local owner's pet list answers at once, otherwise the center
    // is asked.
    if (SPlayer* owner = Local(ownerId)) {
        owner->GetCreatureList().SendCreatureViewTo(me->GetPlayerId(), petId);
        return;
    }
    SSendViewReqToCenter("CPlayerMgr:ViewCreature", me->GetPlayerId(), ownerId, petId, 0, 0, 0);
}

void SPlayerCreatureViewer::ReqViewCreatureByName(const char* ownerName, u32 petId) {
    SPlayer* me = Valid(m_owner);
    if (me && ownerName) SSendViewReqToCenter("CPlayerMgr:ViewCreatureName", me->GetPlayerId(), ownerName, petId, 0, 0, 0);
}

void SPlayerCreatureViewer::ReqViewCreatureByUUID(const char* ownerName, const char* petUuid) {
    SPlayer* me = Valid(m_owner);
    if (me && ownerName && petUuid)
        SSendViewReqToCenter("CPlayerMgr:ViewCreatureUUID", me->GetPlayerId(), ownerName, petUuid, 0, 0, 0);
}

void SPlayerCreatureViewer::OnViewCreatureReq(u32 viewerId, u32 petId, int, int, int) {
    if (SPlayer* me = Valid(m_owner)) me->GetCreatureList().SendCreatureViewTo(viewerId, petId);
}

// The UUID picks the text overload of SendCreatureViewTo; a null one is dropped before it gets
// there.
void SPlayerCreatureViewer::OnViewCrtReqUUID(u32 viewerId, const char* petUuid, int, int, int) {
    SPlayer* me = Valid(m_owner);
    if (me && petUuid) me->GetCreatureList().SendCreatureViewTo(viewerId, petUuid);
}
