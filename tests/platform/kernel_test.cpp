#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/sysinfo.h"
#include "platform/time.h"

TEST(Kernel, InitStartsTheClockAndFillsTheCaches) {
    // Each case runs in a process of its own, so this is the first reading of the clock.
    ASSERT_EQ(SKernelInit(), 1);
    EXPECT_LT(SGetMilliSecondes(), 1000u) << "the clock starts at kernel start-up";
    const u32 tick = SKernelTick();
    EXPECT_LE(tick, SGetMilliSecondes());
    _ORV_CpuInfo cpu;
    memset(&cpu, 0, sizeof(cpu));
    EXPECT_EQ(SGetCPUInfo(cpu), 1);
    EXPECT_GE(cpu.count, 1u);
    SKernelUninit();
}

TEST(Kernel, UninitWithoutInitIsHarmless) {
    SKernelUninit();
    SPlatformUninit();
    EXPECT_EQ(SSockInit(), 1);
    SSockUninit();
}
