// The process-wide creature (pet) and ride stores. They come with the pet subsystem; until then they hold none.
#pragma once
#include "platform/base.h"

class SCreatureStore {
public:
    // 1 on success. Main thread, start-up.
    static u32 Init();
    // Main thread, shut-down.
    static void Unit();
};

class SRideStore {
public:
    static u32 Init();
    static void Unit();
};
