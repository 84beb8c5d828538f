// The brick line checks of a navigation mesh (SNMNavMesh::LineCheck, LineCheckFast, LineCheckNode), the dynamic
// brick flags (SNMNavMesh::GetDynamicBrickFlag) and the brick-grid walks and searches (CanVexWalk,
// LineCheck2D, FindLevelFathAccurate, FindLevelFath, FindCubeFath) are declared with the mesh in
// nav/navtilemesh.h; this header adds what their callers need beside it.
#pragma once
#include "nav/navigation.h"
#include "nav/navobstacle.h"
#include "nav/navtilemesh.h"

// One triangle group met by LineCheckNode.
struct SLineCheckNodeRes {
    char name[256];  // the group's name, zero-padded and always terminated; empty for an unnamed group
    float hit;       // where along the segment the group was first met: 0 start, 1 end
    u32 groupId;     // the lower half of the triangles' flag value
};

// Brick searches' node keys and path entries: the brick offset from the start brick on each axis, plus 512,
// in ten bits each (x in bits 20-29, height in 10-19, z in 0-9).
inline i32 SNMBrickKeyX(u32 key) { return static_cast<i32>((key >> 20) & 0x3FF) - 512; }
inline i32 SNMBrickKeyY(u32 key) { return static_cast<i32>((key >> 10) & 0x3FF) - 512; }
inline i32 SNMBrickKeyZ(u32 key) { return static_cast<i32>(key & 0x3FF) - 512; }
