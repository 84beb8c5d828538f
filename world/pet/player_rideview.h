// Stand-in for viewing another player's rides of the pets-and-rides subsystem: bound to its player, it answers
// no view request yet. A plain component of the world player, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include "platform/base.h"

class SPlayerRideViewer {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }
    void OnViewRideReq(u32, u32, int, int, int) {}

private:
    i32 m_owner = -1;
};
