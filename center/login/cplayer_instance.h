// Stands in for the center player's instance tickets until maps and instances are built: it holds no ticket,
// so no instance is enterable. Header-only, so the center player links without the map subsystem.
#pragma once
#include "platform/base.h"

class SCPlayer;

class SCPlayerInstance {
public:
    void Init(SCPlayer*) {}
    void Unit() {}
    // The instance id of an enterable ticket of the map template; 0 when none.
    u32 FindEnterableInstance(u32) const { return 0; }
};
