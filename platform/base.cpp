#include "platform/base.h"

static_assert(sizeof(std::atomic<i32>) == sizeof(i32), "shared counters keep the plain integer's layout");
static_assert(sizeof(std::atomic<i64>) == sizeof(i64), "shared counters keep the plain integer's layout");
