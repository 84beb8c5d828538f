/*
 * Finds the ride list of the player behind an actor and hands the call to it, keeping no state
 * here. Calls that change something, and the summon check, need only the list and so reach it with
 * no ride summoned. The level, feed level and food queries also need a summoned ride.
 */
#include "world/pet/ride_avatar.h"

#include "world/npc/npc.h"
#include "world/pet/ride.h"
#include "world/pet/ride_list.h"
#include "world/player/player.h"

namespace {

SRideList* RidesOf(SNpc* npc) {
    if (!npc || npc->GetType() != npc_type_player) return nullptr;
    SPlayer* p = npc->GetPlayer();
    return p && p->IsValid() ? &p->GetRideList() : nullptr;
}

// An active ride is not enough, the summon status must be set as well. The result may still be
// null with the status set, so each caller tests it.
const SRide* Summoned(SNpc* npc) {
    SRideList* l = RidesOf(npc);
    return l && l->GetSummonStatus() != 0 ? l->GetCurActivatedRide() : nullptr;
}

}  // namespace

void SNpcSummonRide(SNpc* npc, u32 flag) {
    if (SRideList* l = RidesOf(npc)) l->SummonRide(flag);
}

u32 SNpcCanSummonRide(SNpc* npc) {
    SRideList* l = RidesOf(npc);
    return l ? l->CanSummon() : 0;
}

void SNpcModRideLife(SNpc* npc, i32 delta) {
    if (SRideList* l = RidesOf(npc)) l->ModRideLife(delta);
}

void SNpcModRideLifeUpLimit(SNpc* npc, i32 delta) {
    if (SRideList* l = RidesOf(npc)) l->ModRideLifeUpLimit(delta);
}

void SNpcModRideSpeedApp(SNpc* npc, i32 delta) {
    if (SRideList* l = RidesOf(npc)) l->ModRideSpeedApp(delta);
}

i32 SNpcGetCurRideLv(SNpc* npc) {
    const SRide* r = Summoned(npc);
    return r ? r->GetLevel() : 0;
}

i32 SNpcGetSummonedRideFeedLv(SNpc* npc) {
    const SRide* r = Summoned(npc);
    return r ? r->GetFeedLv() : 0;
}

u32 SNpcIsCurRideFoodType(SNpc* npc, i32 type) {
    const SRide* r = Summoned(npc);
    return r && r->GetFoodType() == type ? 1 : 0;
}
