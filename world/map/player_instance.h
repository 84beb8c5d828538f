// Stand-in for the player's instance components of the maps subsystem: no instance is entered yet.
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include "platform/base.h"

// Instance choice.
class SPlayerInstanceChoicer {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }

private:
    i32 m_owner = -1;
};

// Instance entry and records.
class SWPlayerInstance {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }
    // The player's entry conditions changed.
    void NotifyInstanceCondChged() {}
    void OnDamaged() {}

private:
    i32 m_owner = -1;
};
