/*
 * Forwards start-up, shut-down and the millisecond clock to the platform layer.
 */
#include "platform/kernel.h"

#include "platform/platform.h"
#include "platform/time.h"

i32 SKernelInit() {
    return SPlatformInit();
}

void SKernelUninit() {
    SPlatformUninit();
}

u32 SKernelTick() {
    return SGetMilliSecondes();
}
