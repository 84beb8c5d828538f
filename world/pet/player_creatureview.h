// Viewing another player's pet, found by the owner's id or role name and the pet's id, or by the pet's UUID.
// An owner on this world answers at once for a request by id; every other request goes to the center, which
// hands it to the owner's world, where the owner's own component answers. The view (134/5, 185 bytes) reaches
// the viewer through the player set, through the center when the viewer is on another world; nothing answers
// for an owner or pet that is not found.
//
// A plain member of the world player, bound with Init(owner pool index) and released with Unit(); it runs on
// the owning world's runner.
#pragma once
#include "platform/base.h"

class SPlayerCreatureViewer {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }

    void ReqViewCreatureById(u32 ownerId, u32 petId);
    // Always through the center.
    void ReqViewCreatureByName(const char* ownerName, u32 petId);
    void ReqViewCreatureByUUID(const char* ownerName, const char* petUuid);
    // On the owner's world, for this component's player.
    void OnViewCreatureReq(u32 viewerId, u32 petId, int a, int b, int c);
    void OnViewCrtReqUUID(u32 viewerId, const char* petUuid, int a, int b, int c);

private:
    i32 m_owner = -1;
};
