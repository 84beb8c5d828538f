// Start and end of the navigation runtime for the whole process.
#pragma once
#include "platform/base.h"

// Navigation start-up, on the main thread before any world core runs: builds G_NavIntMath and lets the
// shape tests of platform/logic_shape.h reach the collision models of SNMNavMesh. blocks sizes the
// obstacle-node pool of the obstacle tables, which do not exist yet. 0 when the tables cannot be built.
i32 SNavInit(u32 blocks);
// Navigation shut-down, on the main thread after the world cores stopped: undoes SNavInit.
void SNavUnInit();
