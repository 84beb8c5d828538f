// The passes that clean a tile's solid heightfield before compaction. Heights are in cell heights. Builder
// thread only.
#pragma once
#include "navbuild/navraycast.h"

// Makes a non-walkable span walkable when it sits within walkableClimb above a walkable one (a step onto a low
// obstacle); the effect does not climb two obstacles in a row.
void SNBFilterLowHangingWalkableObstacles(int walkableClimb, SNBHeightfield& hf);
// Adds the ledge flag to walkable spans beside a drop deeper than walkableClimb, or whose reachable neighbours
// differ by more than walkableClimb.
void SNBFilterLedgeSpans(int walkableHeight, int walkableClimb, SNBHeightfield& hf);
// Clears the walkable flag of spans with no more than walkableHeight of head room.
void SNBFilterWalkableLowHeightSpans(int walkableHeight, SNBHeightfield& hf);
// Clears the walkable flag of spans lying wholly inside the height range [hmin, hmax] whose column centre lies
// inside the polygon (nverts points of 3 floats, x and z used).
void SNBDeleteConvexPolyArea(const float* verts, int nverts, float hmin, float hmax, SNBHeightfield& hf);
// 1 when (px, pz) lies inside the polygon by the crossing test; strict on x, so a point only touched from
// outside is out. Shared by the prism passes.
bool SNBPointInPoly2D(const float* verts, int nverts, float px, float pz);
