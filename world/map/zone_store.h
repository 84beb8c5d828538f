// The process-wide zone store: the pool of zone cells shared by every world's map instances. The zones come
// with the map subsystem; until then the store holds none.
#pragma once
#include "platform/base.h"

class SZoneStore {
public:
    // 1 on success. Main thread, start-up.
    static u32 Init();
    // Main thread, shut-down, after every world core stopped.
    static void Unit();
};
