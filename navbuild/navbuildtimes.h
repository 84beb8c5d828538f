// The builder's stage-time record and its timer. Each stage adds its elapsed microseconds to its own counter
// while a record is installed. Builder thread only.
#pragma once
#include "platform/base.h"

// 21 counters of microseconds, in this order; each is added to by one stage.
struct SNBBuildTimes {
    i32 rasterizeTriangles;       // 1
    i32 buildCompact;             // 2
    i32 buildContours;            // 3: the whole contour build
    i32 buildContoursTrace;       // 4: the edge-flag pass
    i32 buildContoursSimplify;    // 5: outline walks, simplification, storing, hole merging
    i32 filterLedges;             // 6
    i32 filterLowHeight;          // 7
    i32 unused;                   // 8: no stage adds to it
    i32 buildPolyMesh;            // 9
    i32 erodeArea;                // 10
    i32 buildDistanceField;       // 11: the whole call
    i32 buildDistanceFieldDist;   // 12: the distance passes
    i32 buildDistanceFieldBlur;   // 13: the blur
    i32 buildRegions;             // 14: the whole call
    i32 buildRegionsWatershed;    // 15: level rounds and the final expansion
    i32 buildRegionsExpand;       // 16: expansions of the level rounds
    i32 buildRegionsFlood;        // 17: floods
    i32 buildRegionsFilter;       // 18: the small-region filter
    i32 buildDetailMesh;          // 19
    i32 mergePolyMesh;            // 20
    i32 mergePolyMeshDetail;      // 21
};

// The current record of the calling thread (null at start); the caller keeps ownership.
void SNBSetBuildTimes(SNBBuildTimes* times);
SNBBuildTimes* SNBGetBuildTimes();

// The builder's clock. It stands still: every stage time, and so every counter, stays 0.
long long SNBGetPerformanceTimer();
int SNBGetDeltaTimeUsec(long long start, long long end);

// Adds the time since start to counter `field` of the current record, when one is installed.
inline void SNBAddTime(i32 SNBBuildTimes::*field, long long start) {
    if (SNBBuildTimes* t = SNBGetBuildTimes()) t->*field += SNBGetDeltaTimeUsec(start, SNBGetPerformanceTimer());
}
