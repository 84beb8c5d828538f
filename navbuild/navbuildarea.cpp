/*
 * Relabels spans of a compact heightfield by rewriting chf.areas in place; its cells and spans are
 * only read. Erosion finds how far a span lies from the edge of one area with a two-pass distance
 * sweep and gives the near ones the null area, while the marking functions stamp ids on spans
 * whose column and floor fall inside a volume. Erosion compares neighbours with a single id, so it
 * belongs before marking: once volumes have handed out different ids, the seams between them count
 * as edges and are eaten away too.
 */
#include "navbuild/navbuildarea.h"

#include <cstdlib>
#include <cstring>

#include "navbuild/navbuildfilter.h"
#include "navbuild/navbuildtimes.h"

namespace {

// The sum stays an int because 255 + 3 would wrap in a byte; it is stored only when it is below
// the old value, so the cast loses nothing.
inline void Relax(u8* dist, int s, int from, int step) {
    const int cand = dist[from] + step;
    if (cand < dist[s]) dist[s] = static_cast<u8>(cand);
}

// Adds the stored connection, an offset within the neighbour column, to that column's first span.
// Check for SNB_NOT_CONNECTED before calling, as that value is no offset.
inline int Neighbour(const SNBCompactHeightfield& chf, int x, int z, const SNBCompactSpan& s, int dir) {
    const int nx = x + SNBGetDirOffsetX(dir);
    const int nz = z + SNBGetDirOffsetY(dir);
    return static_cast<int>(chf.cells[nx + nz * chf.width].index) + SNBGetCon(s, dir);
}

// Column ranges of a box, clamped; false when it misses the grid.
bool ColumnRange(const SNBCompactHeightfield& chf, float x0, float z0, float x1, float z1, int* r) {
    // r receives the first and last x column, then the first and last z column, ends included. On
    // a grid 10 wide, columns -3 to 12 become 0 to 9.
    r[0] = static_cast<int>((x0 - chf.bmin[0]) / chf.cs);
    r[1] = static_cast<int>((x1 - chf.bmin[0]) / chf.cs);
    r[2] = static_cast<int>((z0 - chf.bmin[2]) / chf.cs);
    r[3] = static_cast<int>((z1 - chf.bmin[2]) / chf.cs);
    if (r[1] < 0 || r[0] >= chf.width || r[3] < 0 || r[2] >= chf.height) return false;
    if (r[0] < 0) r[0] = 0;
    if (r[1] >= chf.width) r[1] = chf.width - 1;
    if (r[2] < 0) r[2] = 0;
    if (r[3] >= chf.height) r[3] = chf.height - 1;
    return true;
}

}  // namespace

bool SNBErodeArea(unsigned short areaId, int radius, SNBCompactHeightfield& chf) {
    const long long start = SNBGetPerformanceTimer();
    const int w = chf.width;
    const int h = chf.height;
    // At least one byte is requested, since malloc(0) may return null and would look like a
    // failure.
    u8* dist = static_cast<u8*>(std::malloc(chf.spanCount > 0 ? static_cast<size_t>(chf.spanCount) : 1));
    if (!dist) return false;
    std::memset(dist, 0xff, static_cast<size_t>(chf.spanCount));

    for (int z = 0; z < h; ++z) {
        for (int x = 0; x < w; ++x) {
            const SNBCompactCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
                // A distance starts at 0 unless all four sides connect to spans of areaId; a
                // missing link or another id makes a boundary. Null spans keep 255, as they have
                // nothing left to lose.
                if (chf.areas[i] == SNB_NULL_AREA) continue;
                const SNBCompactSpan& s = chf.spans[i];
                int n = 0;
                for (int dir = 0; dir < 4; ++dir) {
                    if (SNBGetCon(s, dir) == SNB_NOT_CONNECTED) continue;
                    if (chf.areas[Neighbour(chf, x, z, s, dir)] == areaId) ++n;
                }
                if (n != 4) dist[i] = 0;
            }
        }
    }

    // Distances are in half cells: 2 for a straight step, 3 for a diagonal one reached through the
    // straight neighbour. This pass pulls them from the -x and -z sides, which the scan order has
    // already settled.
    for (int z = 0; z < h; ++z) {
        for (int x = 0; x < w; ++x) {
            const SNBCompactCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
                const SNBCompactSpan& s = chf.spans[i];
                if (SNBGetCon(s, 0) != SNB_NOT_CONNECTED) {
                    const int a = Neighbour(chf, x, z, s, 0);
                    Relax(dist, i, a, 2);
                    const SNBCompactSpan& as = chf.spans[a];
                    if (SNBGetCon(as, 3) != SNB_NOT_CONNECTED) Relax(dist, i, Neighbour(chf, x - 1, z, as, 3), 3);
                }
                if (SNBGetCon(s, 3) != SNB_NOT_CONNECTED) {
                    const int a = Neighbour(chf, x, z, s, 3);
                    Relax(dist, i, a, 2);
                    const SNBCompactSpan& as = chf.spans[a];
                    if (SNBGetCon(as, 2) != SNB_NOT_CONNECTED) Relax(dist, i, Neighbour(chf, x, z - 1, as, 2), 3);
                }
            }
        }
    }

    // The reverse scan brings in distances from the +x and +z sides; without it a span would
    // ignore boundaries lying ahead of it in the first pass.
    for (int z = h - 1; z >= 0; --z) {
        for (int x = w - 1; x >= 0; --x) {
            const SNBCompactCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
                const SNBCompactSpan& s = chf.spans[i];
                if (SNBGetCon(s, 2) != SNB_NOT_CONNECTED) {
                    const int a = Neighbour(chf, x, z, s, 2);
                    Relax(dist, i, a, 2);
                    const SNBCompactSpan& as = chf.spans[a];
                    if (SNBGetCon(as, 1) != SNB_NOT_CONNECTED) Relax(dist, i, Neighbour(chf, x + 1, z, as, 1), 3);
                }
                if (SNBGetCon(s, 1) != SNB_NOT_CONNECTED) {
                    const int a = Neighbour(chf, x, z, s, 1);
                    Relax(dist, i, a, 2);
                    const SNBCompactSpan& as = chf.spans[a];
                    if (SNBGetCon(as, 0) != SNB_NOT_CONNECTED) Relax(dist, i, Neighbour(chf, x, z + 1, as, 0), 3);
                }
            }
        }
    }

    // Radius 2 gives 4: distances 0, 2 and 3 are cleared, while a span two straight steps from the
    // boundary stays.
    const u8 thr = static_cast<u8>(radius * 2);
    for (int i = 0; i < chf.spanCount; ++i) {
        if (dist[i] < thr) chf.areas[i] = SNB_NULL_AREA;
    }
    std::free(dist);
    SNBAddTime(&SNBBuildTimes::erodeArea, start);
    return true;
}

void SNBMarkConvexPolyArea(const float* verts, int nverts, float hmin, float hmax, unsigned short areaId,
                           SNBCompactHeightfield& chf) {
    if (nverts < 3) return;
    float bmin[3], bmax[3];
    SNBCalcBounds(verts, nverts, bmin, bmax);
    const int miny = static_cast<int>((hmin - chf.bmin[1]) / chf.ch);
    const int maxy = static_cast<int>((hmax - chf.bmin[1]) / chf.ch);
    int r[4];
    if (!ColumnRange(chf, bmin[0], bmin[2], bmax[0], bmax[2], r)) return;
    for (int z = r[2]; z <= r[3]; ++z) {
        for (int x = r[0]; x <= r[1]; ++x) {
            const SNBCompactCell& c = chf.cells[x + z * chf.width];
            const float px = chf.bmin[0] + (x + 0.5f) * chf.cs;
            const float pz = chf.bmin[2] + (z + 0.5f) * chf.cs;
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
                const int y = chf.spans[i].y;
                if (y < miny || y > maxy) continue;
                if (!SNBPointInPoly2D(verts, nverts, px, pz)) continue;
                u16& a = chf.areas[i];
                // The walkable value is replaced so its own bits do not end up in the id.
                // Overlapping volumes then combine: id 2 followed by id 4 leaves 6.
                if (a == SNB_WALKABLE_AREA)
                    a = areaId;
                else if (a != SNB_NULL_AREA)
                    a = static_cast<u16>(a | areaId);
            }
        }
    }
}

void SNBMarkBoxArea(const float* bmin, const float* bmax, unsigned short areaId, SNBCompactHeightfield& chf) {
    const int miny = static_cast<int>((bmin[1] - chf.bmin[1]) / chf.ch);
    const int maxy = static_cast<int>((bmax[1] - chf.bmin[1]) / chf.ch);
    int r[4];
    if (!ColumnRange(chf, bmin[0], bmin[2], bmax[0], bmax[2], r)) return;
    for (int z = r[2]; z <= r[3]; ++z) {
        for (int x = r[0]; x <= r[1]; ++x) {
            const SNBCompactCell& c = chf.cells[x + z * chf.width];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
                const int y = chf.spans[i].y;
                // The smaller id wins whatever the order of the boxes: 5 over 9 gives 5, and a
                // later 7 leaves it at 5.
                if (y >= miny && y <= maxy && areaId < chf.areas[i]) chf.areas[i] = areaId;
            }
        }
    }
}
