// Stand-in for the player's talent list of the combat subsystem: no talent yet.
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include "platform/base.h"

// Talents.
class STalentList {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }
    // The main talent; 0 (none).
    u32 GetCurMainTalent() const { return 0; }

private:
    i32 m_owner = -1;
};
