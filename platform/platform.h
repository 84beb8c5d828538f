// Start-up and shut-down of the platform layer, and the socket layer's own set-up.
#pragma once
#include "platform/base.h"

// Initialises the socket layer: nothing to do on this platform. → 1.
i32 SSockInit();
// Undoes SSockInit: nothing on this platform.
void SSockUninit();

// SSockInit, then fixes the millisecond clock's start (STimeInit) and fills the processor and network caches
// (SSysInfoInit). → 1; 0 when the socket layer cannot start. Main thread, before any other thread exists.
i32 SPlatformInit();
// SSockUninit. Harmless without a preceding SPlatformInit.
void SPlatformUninit();
