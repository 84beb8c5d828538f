// The process-wide creature (pet) and ride stores. The ride store is world/pet/ride.h's; the creature store
// comes with the pets and until then holds none.
#pragma once
#include "platform/base.h"
#include "world/pet/ride.h"

class SCreatureStore {
public:
    // 1 on success. Main thread, start-up.
    static u32 Init();
    // Main thread, shut-down.
    static void Unit();
};
