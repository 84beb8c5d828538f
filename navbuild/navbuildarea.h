// Narrowing and labelling the walkable space of a compact heightfield: erosion by the agent radius and the
// area ids of convex volumes (bit sets, ORed where volumes overlap). Builder thread only.
#pragma once
#include "navbuild/navraycast.h"

// Sets to the null area every span nearer than radius cells to the boundary of the spans of area areaId.
// False (nothing changed) when the working array cannot be allocated.
bool SNBErodeArea(unsigned short areaId, int radius, SNBCompactHeightfield& chf);
// Stamps areaId onto the spans with floors in [hmin, hmax] whose column centre lies inside the outline
// (nverts points of 3 floats, x and z used): the walkable area becomes areaId, the null area stays, another id
// is ORed with areaId.
void SNBMarkConvexPolyArea(const float* verts, int nverts, float hmin, float hmax, unsigned short areaId,
                           SNBCompactHeightfield& chf);
// For the spans in the box, replaces the area by areaId where areaId is smaller.
void SNBMarkBoxArea(const float* bmin, const float* bmax, unsigned short areaId, SNBCompactHeightfield& chf);
