/*
 * Keeps one record pointer per thread, so an installed record is seen only by its own thread.
 */
#include "navbuild/navbuildtimes.h"

namespace {
thread_local SNBBuildTimes* g_times = nullptr;
}

void SNBSetBuildTimes(SNBBuildTimes* times) { g_times = times; }
SNBBuildTimes* SNBGetBuildTimes() { return g_times; }

long long SNBGetPerformanceTimer() { return 0; }
int SNBGetDeltaTimeUsec(long long, long long) { return 0; }
