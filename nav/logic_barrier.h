// The process-wide store of dynamic barriers (obstacles that maps raise and lower at run time). The barriers
// come with the map subsystem; the store is sized at start-up and freed when the process ends.
#pragma once
#include "platform/base.h"

class SLogicBarrierStore {
public:
    // 1 on success. Main thread, start-up, before any world core runs.
    static u32 Init();
};
