// Navigation units and the navigation's own math: the float helpers and the integer tables G_NavIntMath.
#pragma once
#include "platform/logic_math.h"

// The navigation's integer math tables, built by SNavInit with Init(65535, 0x10000, 0x10000) and freed by
// SNavUnInit (nav/navigation.h). Read-only in between, from any thread.
extern SLogicMath G_NavIntMath;

// Single-precision square root (the processor's; the library's where that gives no number).
float SNavSqrt(float v);
