// Stand-in for the death rewards of an actor (kill credit, experience and drops): nothing is credited until the
// death rewards are built. Used on the runner of the actor's world.
#pragma once
#include "platform/base.h"

class SDeathPunisher {
public:
    void Init(int ownerIndex) { m_owner = ownerIndex; }
    void Unit() { m_owner = -1; }
    // Once a second.
    void Active() {}

private:
    int m_owner = -1;
};
