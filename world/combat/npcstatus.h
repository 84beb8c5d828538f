// Stand-in for an actor's status list of the combat subsystem: it holds no status yet, and common events
// raised on it change nothing. Used on the runner of the actor's world.
#pragma once
#include "platform/base.h"

class SNpcStatusList {
public:
    // Raises a common status event (15, 16, 19 or 24 from the player object).
    void OnCommonEvent(int, int, int) {}
};
