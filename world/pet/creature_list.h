// Stand-in for the player's pet list of the pets-and-rides subsystem: bound to its player, holding no pet yet.
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include "platform/base.h"

class SCreature;

// The player's pets.
class SCreatureList {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }
    void Online() {}
    void Offline() {}
    void OnPlayerLvUp() {}
    // The guard-type and up-mix windows; a creature's guard state.
    void OpenChgGuardType() {}
    void OpenUpMix() {}
    void SwitchGuardState(u32, u32) {}
    // Pets offered in the current trade; they count against the trade's offer limit with the rides.
    i32 GetTradeCreatureCnt() const { return 0; }

    // What a pet asks of its list: the pet that is out (null: none), sending it back, choosing another,
    // taking a pet out as guard, renewing the guard status after a level change.
    SCreature* GetCurCreature() const { return nullptr; }
    void CallBackCurCreature() {}
    void AutoActiveCreature() {}
    void SwitchToGuard(SCreature*) {}
    void RenewGuardStatus() {}
    // A database result of the pet module by its sub-operation; the center's fight notice.
    void ProcessDbRet(u8, class IProcResult*) {}
    void NotifyFight(const char*, i32) {}

private:
    i32 m_owner = -1;
};

// Viewing another player's pets; the viewer is shown nothing yet.
class SPlayerCreatureViewer {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }
    void OnViewCreatureReq(u32, u32, int, int, int) {}
    void OnViewCrtReqUUID(u32, const char*, int, int, int) {}

private:
    i32 m_owner = -1;
};
