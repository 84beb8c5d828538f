// Stand-in for the player's mounts of the pets-and-rides subsystem: bound to its player, holding no mount yet.
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include "platform/base.h"

// The player's mounts.
class SRideList {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }

private:
    i32 m_owner = -1;
};

// Viewing another player's mounts; the viewer is shown nothing yet.
class SPlayerRideViewer {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }
    void OnViewRideReq(u32, u32, int, int, int) {}

private:
    i32 m_owner = -1;
};
