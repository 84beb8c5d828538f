// The kernel services: the platform layer's start-up, run first by the process start-up, and its clock.
#pragma once
#include "platform/base.h"

// SPlatformInit. → 1; 0 when the socket layer cannot start (the start is then abandoned). Main thread, first,
// before any other thread exists.
i32 SKernelInit();
// SPlatformUninit; the last step of shut-down. Harmless without a preceding SKernelInit.
void SKernelUninit();
// SGetMilliSecondes. Any thread.
u32 SKernelTick();
