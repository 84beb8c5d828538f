#include "platform/platform.h"

#include "platform/sysinfo.h"
#include "platform/time.h"

i32 SSockInit() {
    return 1;
}

void SSockUninit() {}

i32 SPlatformInit() {
    if (!SSockInit()) return 0;
    STimeInit();
    SSysInfoInit();
    return 1;
}

void SPlatformUninit() {
    SSockUninit();
}
