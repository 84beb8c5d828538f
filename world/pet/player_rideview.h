// Viewing another player's ride, found by the owner's id or role name. An owner on this world answers at
// once; otherwise the request goes to the center, which hands it to the owner's world, where the owner's own
// component answers. The view ('T', 121 bytes) reaches the viewer through the player set, through the center
// when the viewer is on another world; nothing answers for an owner or ride that is not found.
//
// A plain member of the world player, bound with Init(owner pool index) and released with Unit(); it runs on
// the owning world's runner.
#pragma once
#include "platform/base.h"

class SPlayerRideViewer {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }

    void ReqViewRideById(u32 ownerId, u32 rideId);
    // Always through the center, also for an owner of this world.
    void ReqViewRideByName(const char* ownerName, u32 rideId);
    // On the owner's world: this component's player sends the view of its ride; a, b and c are not used.
    void OnViewRideReq(u32 viewerId, u32 rideId, int a, int b, int c);
    // "CPlayerMgr:ViewRide" / "CPlayerMgr:ViewRideName" to the center.
    static void SendRideReqToCenter(u32 viewerId, u32 ownerId, u32 rideId);
    static void SendRideReqToCenter(u32 viewerId, const char* ownerName, u32 rideId);

private:
    i32 m_owner = -1;
};
