// Splitting a tile's walkable spans into regions: the boundary distance field, the watershed partition (the
// tile build's) and the row-sweep partition. Builder thread only.
#pragma once
#include "navbuild/navraycast.h"

// Replaces chf.dist with each span's blurred distance (half-cells) to the nearest boundary and sets
// chf.maxDistance to the unblurred maximum. False (logged) when an array cannot be allocated.
bool SNBBuildDistanceField(SNBCompactHeightfield& chf);

// Watershed partition over chf.dist: border regions 0x8001-0x8004 along the tile edges (borderSize columns
// deep), regions grown from the spans farthest from any boundary, regions touching only open space and smaller
// than minRegionSize spans dropped, regions up to mergeRegionSize spans merged into a neighbour, ids renumbered
// 1..n. Writes every span's reg and sets chf.maxRegions to n. False (logged) on an allocation failure.
bool SNBBuildRegions(SNBCompactHeightfield& chf, int borderSize, int minRegionSize, int mergeRegionSize);

// The same outputs from a row-by-row sweep (longer, thinner regions; no distance field needed).
bool SNBBuildRegionsMonotone(SNBCompactHeightfield& chf, int borderSize, int minRegionSize, int mergeRegionSize);
