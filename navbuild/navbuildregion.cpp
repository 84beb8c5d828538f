/*
 * Splits the walkable spans of a compact heightfield into numbered regions and writes each number
 * to the span's reg. The watershed in SNBBuildRegions needs the dist array and maxDistance that
 * SNBBuildDistanceField leaves in the heightfield; the row sweep in SNBBuildRegionsMonotone needs
 * neither. Both label a scratch array in which 0 means unlabelled and ids with SNB_BORDER_REG mark
 * the painted margin. FilterSmallRegions then drops, merges and renumbers those labels. They are
 * copied to the spans only after the filter succeeds, so a failed build leaves the old reg values
 * in place.
 */
#include "navbuild/navbuildregion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "navbuild/navbuildlog.h"
#include "navbuild/navbuildtimes.h"

namespace {

// Upper bound on the steps of one outline walk, turns included. A longer outline is cut off there,
// and its region knows only the neighbours met so far.
constexpr int kMaxWalkSteps = 40000;

// The working record of one region id while small regions are filtered.
struct SNBRegion {
    // Spans in the region; 0 once the region has been dropped or merged into another, which takes
    // it out of further merging.
    int count = 0;
    u16 id = 0;
    u16 areaType = 0;
    // True while the record still waits for its final number in the compression step.
    bool remap = false;
    SNBIntArray connections;  // ids met once round the outline (0 open edge), circular, no adjacent repeats
    SNBIntArray floors;       // ids found above or below in the same columns
};

// One run of a row in the sweep.
struct SNBSweepSpan {
    u16 rid;  // run id within the row
    u16 id;   // final region id
    u16 ns;   // spans of the run whose -z neighbour lies in nei
    u16 nei;  // the -z neighbour region, 0 none, 0xFFFF several
};

// Does nothing when no log is set; fmt must take exactly one int.
void LogError(const char* fmt, int n) {
    if (SNBLog* log = SNBGetLog()) log->Log(SNB_LOG_ERROR, fmt, n);
}

// Index of the span linked in direction dir: the first span of the neighbouring cell plus the
// link's offset in that cell. The caller must rule out SNB_NOT_CONNECTED first, since the offset
// would then be meaningless and the cell could lie outside the grid.
inline int NeighbourIndex(const SNBCompactHeightfield& chf, int x, int z, const SNBCompactSpan& s, int dir) {
    return static_cast<int>(chf.cells[(x + SNBGetDirOffsetX(dir)) + (z + SNBGetDirOffsetY(dir)) * chf.width].index) +
           SNBGetCon(s, dir);
}

// Calls f(x, z, span index) row by row along z, then along x, then up the column. The watershed's
// candidate lists rely on this order staying the same.
template <class F>
void ForEachSpan(const SNBCompactHeightfield& chf, F&& f) {
    for (int z = 0; z < chf.height; ++z) {
        for (int x = 0; x < chf.width; ++x) {
            const SNBCompactCell& c = chf.cells[x + z * chf.width];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) f(x, z, i);
        }
    }
}

// One chamfer relaxation step: candidate from `from` + step when smaller.
inline void Relax(u16* d, int s, int from, int step) {
    // The sum is an int, so a neighbour still at 0xffff gives 65537 and loses the comparison; in
    // 16 bits it would wrap to 1 and win.
    const int cand = d[from] + step;
    if (cand < d[s]) d[s] = static_cast<u16>(cand);
}

// Expects 0 on the edge spans and 0xffff elsewhere in d. The first pass brings distances in from
// the -x and -z sides, the second from +x and +z. A straight step costs 2 and a diagonal 3, so a
// span two straight steps from the nearest edge ends at 4.
void ChamferPasses(const SNBCompactHeightfield& chf, u16* d) {
    const int w = chf.width;
    for (int z = 0; z < chf.height; ++z) {
        for (int x = 0; x < w; ++x) {
            const SNBCompactCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
                const SNBCompactSpan& s = chf.spans[i];
                if (SNBGetCon(s, 0) != SNB_NOT_CONNECTED) {
                    const int a = NeighbourIndex(chf, x, z, s, 0);
                    Relax(d, i, a, 2);
                    // Spans link only to their four sides, so a diagonal is reached through the
                    // side neighbour: here -x, then -z from there.
                    const SNBCompactSpan& as = chf.spans[a];
                    if (SNBGetCon(as, 3) != SNB_NOT_CONNECTED) Relax(d, i, NeighbourIndex(chf, x - 1, z, as, 3), 3);
                }
                if (SNBGetCon(s, 3) != SNB_NOT_CONNECTED) {
                    const int a = NeighbourIndex(chf, x, z, s, 3);
                    Relax(d, i, a, 2);
                    const SNBCompactSpan& as = chf.spans[a];
                    if (SNBGetCon(as, 2) != SNB_NOT_CONNECTED) Relax(d, i, NeighbourIndex(chf, x, z - 1, as, 2), 3);
                }
            }
        }
    }
    // The scan runs backwards so that the +x and +z neighbours have been relaxed before the spans
    // that read them.
    for (int z = chf.height - 1; z >= 0; --z) {
        for (int x = w - 1; x >= 0; --x) {
            const SNBCompactCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
                const SNBCompactSpan& s = chf.spans[i];
                if (SNBGetCon(s, 2) != SNB_NOT_CONNECTED) {
                    const int a = NeighbourIndex(chf, x, z, s, 2);
                    Relax(d, i, a, 2);
                    const SNBCompactSpan& as = chf.spans[a];
                    if (SNBGetCon(as, 1) != SNB_NOT_CONNECTED) Relax(d, i, NeighbourIndex(chf, x + 1, z, as, 1), 3);
                }
                if (SNBGetCon(s, 1) != SNB_NOT_CONNECTED) {
                    const int a = NeighbourIndex(chf, x, z, s, 1);
                    Relax(d, i, a, 2);
                    const SNBCompactSpan& as = chf.spans[a];
                    if (SNBGetCon(as, 0) != SNB_NOT_CONNECTED) Relax(d, i, NeighbourIndex(chf, x, z + 1, as, 0), 3);
                }
            }
        }
    }
}

// The upper bounds are exclusive. Null-area spans keep label 0, so they never count as part of a
// border region.
void PaintRectRegion(int minx, int maxx, int minz, int maxz, u16 regId, const SNBCompactHeightfield& chf, u16* srcReg) {
    for (int z = minz; z < maxz; ++z) {
        for (int x = minx; x < maxx; ++x) {
            const SNBCompactCell& c = chf.cells[x + z * chf.width];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
                if (chf.areas[i] != SNB_NULL_AREA) srcReg[i] = regId;
            }
        }
    }
}

// Paints the four margins with the border ids 1 to 4. The z margins are painted last and so own
// the corners. Clamping the size keeps w - bw and h - bh from going negative on a grid narrower
// than the border; a size of 0 paints nothing.
void PaintBorders(int borderSize, const SNBCompactHeightfield& chf, u16* srcReg) {
    const int w = chf.width, h = chf.height;
    const int bw = borderSize < w ? borderSize : w;
    const int bh = borderSize < h ? borderSize : h;
    PaintRectRegion(0, bw, 0, h, SNB_BORDER_REG | 1, chf, srcReg);
    PaintRectRegion(w - bw, w, 0, h, SNB_BORDER_REG | 2, chf, srcReg);
    PaintRectRegion(0, w, 0, bh, SNB_BORDER_REG | 3, chf, srcReg);
    PaintRectRegion(0, w, h - bh, h, SNB_BORDER_REG | 4, chf, srcReg);
}

// Labels with r the spans reachable from the seed through links of the same area, down to one
// level below the given one. False means that even the seed lay against another region and was
// released, so the caller can use r again for the next seed.
bool FloodRegion(int x, int z, int i, u16 level, u16 r, const SNBCompactHeightfield& chf, u16* srcReg, u16* srcDist,
                 SNBIntArray& stack) {
    const u16 area = chf.areas[i];
    stack.Resize(0);
    stack.Push(x);
    stack.Push(z);
    stack.Push(i);
    srcReg[i] = r;
    srcDist[i] = 0;
    // Level 6 floods spans with distance 4 and up. Levels 0 and 1 use 0, because the subtraction
    // would wrap in 16 bits.
    const u16 lev = level >= 2 ? static_cast<u16>(level - 2) : 0;
    int count = 0;
    while (stack.Size() > 0) {
        // The values come off in the reverse of the order they were pushed: x, z, index.
        const int ci = stack.Pop();
        const int cz = stack.Pop();
        const int cx = stack.Pop();
        const SNBCompactSpan& cs = chf.spans[ci];
        u16 other = 0;
        for (int dir = 0; dir < 4; ++dir) {
            if (SNBGetCon(cs, dir) == SNB_NOT_CONNECTED) continue;
            const int ax = cx + SNBGetDirOffsetX(dir), az = cz + SNBGetDirOffsetY(dir);
            const int ai = NeighbourIndex(chf, cx, cz, cs, dir);
            if (chf.areas[ai] != area) continue;
            if (srcReg[ai] != 0 && srcReg[ai] != r) other = srcReg[ai];
            const SNBCompactSpan& as = chf.spans[ai];
            // Side dir followed by side dir + 1 gives a diagonal, so the four rounds check all
            // eight neighbours and the flood also stops where regions would meet at a corner.
            const int dir2 = (dir + 1) & 3;
            if (SNBGetCon(as, dir2) != SNB_NOT_CONNECTED) {
                const int bi = NeighbourIndex(chf, ax, az, as, dir2);
                if (chf.areas[bi] == area && srcReg[bi] != 0 && srcReg[bi] != r) other = srcReg[bi];
            }
        }
        if (other != 0) {
            srcReg[ci] = 0;  // lies between regions: left for the expansion
            continue;
        }
        ++count;
        for (int dir = 0; dir < 4; ++dir) {
            if (SNBGetCon(cs, dir) == SNB_NOT_CONNECTED) continue;
            const int ai = NeighbourIndex(chf, cx, cz, cs, dir);
            if (chf.areas[ai] != area || chf.dist[ai] < lev || srcReg[ai] != 0) continue;
            // The label is set when the span is pushed, not when it is popped, so a waiting span
            // cannot be pushed a second time.
            srcReg[ai] = r;
            srcDist[ai] = 0;
            stack.Push(cx + SNBGetDirOffsetX(dir));
            stack.Push(cz + SNBGetDirOffsetY(dir));
            stack.Push(ai);
        }
    }
    return count > 0;
}

// Every labellable span (area not null) by its place in a scan over the cells: x, z and span index.
struct SScanSpans {
    std::vector<int> x, z, i;
};

// Grows the labelled regions into the unlabelled spans at dist >= level. Each pass reads the labels as they
// stood before it: what it labels is gathered in dirty (span, region, distance) and written after the pass.
// The candidates are the spans still unlabelled with dist >= level, in scan order.
void ExpandRegions(int maxIter, u16 level, const SNBCompactHeightfield& chf, u16* srcReg, u16* srcDist,
                   const SScanSpans& spans, const std::vector<int>& candidates, SNBIntArray& stack,
                   SNBIntArray& dirty) {
    stack.Resize(0);
    for (const int p : candidates) {
        const int i = spans.i[p];
        // The label must be tested again: a flood reaches one level below its own, so a span that
        // waited for this level may already belong to a region.
        if (chf.dist[i] >= level && srcReg[i] == 0) {
            stack.Push(spans.x[p]);
            stack.Push(spans.z[p]);
            stack.Push(i);
        }
    }
    int iter = 0;
    while (stack.Size() > 0) {
        int failed = 0;
        dirty.Resize(0);
        for (int j = 0; j < stack.Size(); j += 3) {
            const int x = stack[j], z = stack[j + 1], i = stack[j + 2];
            // An entry labelled in an earlier pass. It still counts as failed, so the comparison
            // after the pass covers the whole stack.
            if (i < 0) {
                ++failed;
                continue;
            }
            u16 r = srcReg[i];
            int d2 = 0xffff;
            const u16 area = chf.areas[i];
            const SNBCompactSpan& s = chf.spans[i];
            for (int dir = 0; dir < 4; ++dir) {
                if (SNBGetCon(s, dir) == SNB_NOT_CONNECTED) continue;
                const int ai = NeighbourIndex(chf, x, z, s, dir);
                if (chf.areas[ai] != area) continue;
                // Takes the neighbour whose region centre is nearest by srcDist; on a tie the
                // lower direction wins. Border regions are passed over, so they never grow beyond
                // their painted margin.
                if (srcReg[ai] > 0 && (srcReg[ai] & SNB_BORDER_REG) == 0 && srcDist[ai] + 2 < d2) {
                    r = srcReg[ai];
                    d2 = srcDist[ai] + 2;
                }
            }
            if (r) {
                stack[j + 2] = -1;
                dirty.Push(i);
                dirty.Push(r);
                dirty.Push(d2);
            } else {
                ++failed;
            }
        }
        for (int j = 0; j < dirty.Size(); j += 3) {
            srcReg[dirty[j]] = static_cast<u16>(dirty[j + 1]);
            srcDist[dirty[j]] = static_cast<u16>(dirty[j + 2]);
        }
        // Three stack values per span: when every entry failed, the pass labelled nothing and
        // further passes would not either. This also ends the loop once all spans are done.
        if (failed * 3 == stack.Size()) break;
        // The cap keeps regions from spreading too far before new ones are seeded at this level.
        // At level 0 maxIter is ignored and the growth runs until nothing changes.
        if (level > 0 && ++iter >= maxIter) break;
    }
}

// Treats the list as a ring, so the last entry is compared with the first. The index stays put
// after a removal, which collapses longer runs too: 3 3 0 3 becomes 3 0 3, then 0 3. One entry is
// always left of a non-empty list.
void RemoveAdjacentNeighbours(SNBIntArray& a) {
    for (int i = 0; i < a.Size() && a.Size() > 1;) {
        const int ni = (i + 1) % a.Size();
        if (a[i] == a[ni]) {
            for (int j = ni; j < a.Size() - 1; ++j) a[j] = a[j + 1];
            a.Resize(a.Size() - 1);
        } else {
            ++i;
        }
    }
}

void AddUniqueFloorRegion(SNBRegion& reg, int n) {
    for (int i = 0; i < reg.floors.Size(); ++i) {
        if (reg.floors[i] == n) return;
    }
    reg.floors.Push(n);
}

// True when the other side of the edge carries a different label. A missing neighbour counts as 0,
// so the outer rim of a labelled region is solid.
bool IsSolidEdge(const SNBCompactHeightfield& chf, const u16* srcReg, int x, int z, int i, int dir) {
    const SNBCompactSpan& s = chf.spans[i];
    u16 r = 0;
    if (SNBGetCon(s, dir) != SNB_NOT_CONNECTED) r = srcReg[NeighbourIndex(chf, x, z, s, dir)];
    return r != srcReg[i];
}

// Follows the region's outline from a solid edge and appends the id found across each edge. At a
// solid edge it turns to the next direction; at an open one it steps into the neighbour and turns
// back one, which keeps the outline on the same side. It ends when both the starting span and
// direction return, since a span can be passed more than once with different directions.
void WalkContour(int x, int z, int i, int dir, const SNBCompactHeightfield& chf, const u16* srcReg, SNBIntArray& cont) {
    const int startDir = dir, starti = i;
    {
        const SNBCompactSpan& ss = chf.spans[i];
        int cur = 0;
        if (SNBGetCon(ss, dir) != SNB_NOT_CONNECTED) cur = srcReg[NeighbourIndex(chf, x, z, ss, dir)];
        cont.Push(cur);
    }
    for (int step = 1; step < kMaxWalkSteps; ++step) {
        const SNBCompactSpan& s = chf.spans[i];
        if (IsSolidEdge(chf, srcReg, x, z, i, dir)) {
            int r = 0;
            if (SNBGetCon(s, dir) != SNB_NOT_CONNECTED) r = srcReg[NeighbourIndex(chf, x, z, s, dir)];
            // Storing only changes keeps a long shared border as one entry; a later second entry
            // of the same id then means a separate contact.
            if (r != cont[cont.Size() - 1]) cont.Push(r);
            dir = (dir + 1) & 3;
        } else {
            if (SNBGetCon(s, dir) == SNB_NOT_CONNECTED) return;
            const int ni = NeighbourIndex(chf, x, z, s, dir);
            x += SNBGetDirOffsetX(dir);
            z += SNBGetDirOffsetY(dir);
            i = ni;
            dir = (dir + 3) & 3;
        }
        if (i == starti && dir == startDir) break;
    }
    // The first and last entries can be the same neighbour when the walk began in the middle of a
    // shared border.
    if (cont.Size() > 1) RemoveAdjacentNeighbours(cont);
}

// Refuses regions that touch in more than one place, because joining them would enclose whatever
// lies between the contacts, and regions that lie above one another in a column. The lists of the
// two regions can differ, so the caller asks in both directions.
bool CanMergeWithRegion(const SNBRegion& a, const SNBRegion& b) {
    if (a.areaType != b.areaType) return false;
    int n = 0;
    for (int i = 0; i < a.connections.Size(); ++i) {
        if (a.connections[i] == b.id) ++n;
    }
    if (n > 1) return false;
    for (int i = 0; i < a.floors.Size(); ++i) {
        if (a.floors[i] == b.id) return false;
    }
    return true;
}

// Moves rb into ra and empties rb. It returns false with both untouched unless each lists the
// other; the caller must then replace rb's id in the remaining records.
bool MergeRegions(SNBRegion& ra, SNBRegion& rb) {
    const int aid = ra.id, bid = rb.id;
    const int na = ra.connections.Size(), nb = rb.connections.Size();
    int insa = -1, insb = -1;
    for (int i = 0; i < na; ++i) {
        if (ra.connections[i] == bid) {
            insa = i;
            break;
        }
    }
    if (insa == -1) return false;
    for (int i = 0; i < nb; ++i) {
        if (rb.connections[i] == aid) {
            insb = i;
            break;
        }
    }
    if (insb == -1) return false;
    SNBIntArray acon(na);
    for (int i = 0; i < na; ++i) acon.Push(ra.connections[i]);
    ra.connections.Resize(0);
    // Both rings are opened at the shared contact and joined there. With region 1 holding 0 2 3
    // and region 2 holding 1 0 4, the parts 3 0 and 0 4 give 3 0 0 4, which collapses to 3 0 4.
    for (int i = 0; i < na - 1; ++i) ra.connections.Push(acon[(insa + 1 + i) % na]);
    for (int i = 0; i < nb - 1; ++i) ra.connections.Push(rb.connections[(insb + 1 + i) % nb]);
    RemoveAdjacentNeighbours(ra.connections);
    for (int i = 0; i < rb.floors.Size(); ++i) AddUniqueFloorRegion(ra, rb.floors[i]);
    ra.count += rb.count;
    rb.count = 0;
    rb.connections.Resize(0);
    return true;
}

void ReplaceNeighbour(SNBRegion& reg, int oldId, int newId) {
    bool changed = false;
    for (int i = 0; i < reg.connections.Size(); ++i) {
        if (reg.connections[i] == oldId) {
            reg.connections[i] = newId;
            changed = true;
        }
    }
    for (int i = 0; i < reg.floors.Size(); ++i) {
        if (reg.floors[i] == oldId) reg.floors[i] = newId;
    }
    // Renaming can put equal ids side by side: 6 5 0 with 6 renamed to 5 becomes 5 5 0. Left like
    // that, one contact would count as two and block merges. Repeats in floors do no harm, as that
    // list is only searched.
    if (changed) RemoveAdjacentNeighbours(reg.connections);
}

inline bool HasId(const SNBRegion& r) { return r.id != 0 && (r.id & SNB_BORDER_REG) == 0; }

// Drops small isolated regions, merges small ones into neighbours and renumbers the rest from 1
// without gaps. On entry maxRegionId must be at least the highest non-border label in srcReg; on
// success it is the highest id left.
bool FilterSmallRegions(int minRegionSize, int mergeRegionSize, u16& maxRegionId, const SNBCompactHeightfield& chf,
                        u16* srcReg) {
    // One record per id from 0 to maxRegionId, with the id as its index; record 0 stands for
    // unlabelled spans and is never merged.
    const int nreg = maxRegionId + 1;
    SNBRegion* regions = new (std::nothrow) SNBRegion[nreg];
    if (!regions) {
        LogError("Region filter: no memory for %d region records.", nreg);
        return false;
    }
    for (int i = 0; i < nreg; ++i) regions[i].id = static_cast<u16>(i);

    ForEachSpan(chf, [&](int x, int z, int i) {
        const int r = srcReg[i];
        // Border labels lie beyond the records and are skipped here along with unlabelled spans.
        if (r == 0 || r >= nreg) return;
        SNBRegion& reg = regions[r];
        ++reg.count;
        const SNBCompactCell& c = chf.cells[x + z * chf.width];
        for (int j = static_cast<int>(c.index), nj = static_cast<int>(c.index + c.count); j < nj; ++j) {
            if (j == i) continue;
            const int f = srcReg[j];
            if (f == 0 || f >= nreg || f == r) continue;
            AddUniqueFloorRegion(reg, f);
        }
        // One outline per region is enough, so later spans only add to the count and the floors.
        if (reg.connections.Size() > 0) return;
        reg.areaType = chf.areas[i];
        for (int dir = 0; dir < 4; ++dir) {
            if (IsSolidEdge(chf, srcReg, x, z, i, dir)) {
                WalkContour(x, z, i, dir, chf, srcReg, reg.connections);
                break;
            }
        }
    });

    // Ids no span carries (those the border regions skipped, floods that gave up) take no number when the ids
    // are compressed.
    for (int i = 0; i < nreg; ++i) {
        if (regions[i].count == 0) regions[i].id = 0;
    }
    for (int i = 0; i < nreg; ++i) {
        SNBRegion& reg = regions[i];
        if (!HasId(reg) || reg.count == 0) continue;
        // A ring of just one 0 means the region meets open edges only. A small region beside
        // another region or a painted border has a further entry and stays. Clearing the id turns
        // its spans into label 0 at the end.
        if (reg.connections.Size() == 1 && reg.connections[0] == 0 && reg.count < minRegionSize) {
            reg.count = 0;
            reg.id = 0;
        }
    }

    int merged;
    // Merging changes sizes and contacts, so the scan repeats until a round merges nothing. Each
    // merge leaves one region fewer with spans, so this ends.
    do {
        merged = 0;
        for (int i = 0; i < nreg; ++i) {
            SNBRegion& reg = regions[i];
            if (!HasId(reg) || reg.count == 0) continue;
            // A region above the merge size is left alone only if it has an open edge. One wholly
            // enclosed by other regions is still offered to its neighbours, whatever its size.
            if (reg.count > mergeRegionSize) {
                bool open = false;
                for (int j = 0; j < reg.connections.Size(); ++j) open = open || reg.connections[j] == 0;
                if (open) continue;
            }
            unsigned int smallest = 0xfffffff;
            int mergeId = reg.id;
            for (int j = 0; j < reg.connections.Size(); ++j) {
                const int c = reg.connections[j];
                if (c & SNB_BORDER_REG || c >= nreg) continue;
                SNBRegion& m = regions[c];
                // Also rejects the open-edge entry 0, because record 0 has no id.
                if (!HasId(m)) continue;
                if (static_cast<unsigned int>(m.count) < smallest && CanMergeWithRegion(reg, m) &&
                    CanMergeWithRegion(m, reg)) {
                    smallest = static_cast<unsigned int>(m.count);
                    mergeId = m.id;
                }
            }
            if (mergeId == reg.id) continue;
            const int oldId = reg.id;
            SNBRegion& target = regions[mergeId];
            if (!MergeRegions(target, reg)) continue;
            for (int j = 0; j < nreg; ++j) {
                SNBRegion& o = regions[j];
                if (!HasId(o)) continue;
                // Several records can share the old id. If 7 was merged into 6 and 6 now goes into
                // 5, records 6 and 7 must both end at 5, or the spans labelled 7 would keep a dead
                // id.
                if (o.id == oldId) o.id = static_cast<u16>(mergeId);
                ReplaceNeighbour(o, oldId, mergeId);
            }
            ++merged;
        }
    } while (merged > 0);

    for (int i = 0; i < nreg; ++i) regions[i].remap = HasId(regions[i]);
    u16 next = 0;
    // Records sharing an id get one new number at its first occurrence. If records 5, 6 and 7 hold
    // ids 5, 6 and 5, they become 1, 2 and 1.
    for (int i = 0; i < nreg; ++i) {
        if (!regions[i].remap) continue;
        const u16 oldId = regions[i].id;
        const u16 newId = ++next;
        for (int j = i; j < nreg; ++j) {
            if (regions[j].id == oldId) {
                regions[j].id = newId;
                regions[j].remap = false;
            }
        }
    }
    maxRegionId = next;

    // Border labels keep their values, since they have no record to look up.
    for (int i = 0; i < chf.spanCount; ++i) {
        if ((srcReg[i] & SNB_BORDER_REG) == 0) srcReg[i] = regions[srcReg[i]].id;
    }
    delete[] regions;
    return true;
}

}  // namespace

// Replaces chf.dist with the blurred distance of each span to the nearest edge of its area and
// sets maxDistance. The old array is released first, so after a failure dist is null.
bool SNBBuildDistanceField(SNBCompactHeightfield& chf) {
    const long long start = SNBGetPerformanceTimer();
    std::free(chf.dist);
    chf.dist = nullptr;
    // At least one element, because malloc may return null for size 0 and an empty heightfield
    // would then look like a failed allocation.
    const size_t n = static_cast<size_t>(chf.spanCount > 0 ? chf.spanCount : 1);
    u16* d0 = static_cast<u16*>(std::malloc(n * sizeof(u16)));
    if (!d0) {
        LogError("Distance field: no memory for the distances of %d spans.", chf.spanCount);
        return false;
    }
    u16* d1 = static_cast<u16*>(std::malloc(n * sizeof(u16)));
    if (!d1) {
        LogError("Distance field: no memory for the blurred distances of %d spans.", chf.spanCount);
        std::free(d0);
        return false;
    }
    std::memset(d0, 0xff, n * sizeof(u16));

    const long long distStart = SNBGetPerformanceTimer();
    ForEachSpan(chf, [&](int x, int z, int i) {
        const SNBCompactSpan& s = chf.spans[i];
        int nc = 0;
        for (int dir = 0; dir < 4; ++dir) {
            if (SNBGetCon(s, dir) == SNB_NOT_CONNECTED) continue;
            if (chf.areas[NeighbourIndex(chf, x, z, s, dir)] == chf.areas[i]) ++nc;
        }
        // A span without four linked neighbours of its own area is an edge and starts at 0.
        if (nc != 4) d0[i] = 0;
    });
    ChamferPasses(chf, d0);
    u16 maxDist = 0;
    for (int i = 0; i < chf.spanCount; ++i) {
        if (d0[i] > maxDist) maxDist = d0[i];
    }
    // Taken before the blur. The blur is a rounded average and cannot exceed it, so it still
    // bounds the values in chf.dist.
    chf.maxDistance = maxDist;
    SNBAddTime(&SNBBuildTimes::buildDistanceFieldDist, distStart);

    const long long blurStart = SNBGetPerformanceTimer();
    ForEachSpan(chf, [&](int x, int z, int i) {
        const int cd = d0[i];
        // Spans on or next to an edge keep their exact distance, so the blur does not shift the
        // edges.
        if (cd <= 2) {
            d1[i] = static_cast<u16>(cd);
            return;
        }
        const SNBCompactSpan& s = chf.spans[i];
        int d = cd;
        for (int dir = 0; dir < 4; ++dir) {
            if (SNBGetCon(s, dir) == SNB_NOT_CONNECTED) {
                // A missing side also hides the diagonal behind it, so the span's own value stands
                // in for both. The sum thus always has nine parts: nine values of 4 make 36, and
                // (36 + 5) / 9 gives 4 again.
                d += cd * 2;
                continue;
            }
            const int a = NeighbourIndex(chf, x, z, s, dir);
            d += d0[a];
            const SNBCompactSpan& as = chf.spans[a];
            const int dir2 = (dir + 1) & 3;
            if (SNBGetCon(as, dir2) != SNB_NOT_CONNECTED)
                d += d0[NeighbourIndex(chf, x + SNBGetDirOffsetX(dir), z + SNBGetDirOffsetY(dir), as, dir2)];
            else
                d += cd;
        }
        d1[i] = static_cast<u16>((d + 5) / 9);
    });
    SNBAddTime(&SNBBuildTimes::buildDistanceFieldBlur, blurStart);

    chf.dist = d1;
    std::free(d0);
    SNBAddTime(&SNBBuildTimes::buildDistanceField, start);
    return true;
}

// Watershed: starting from the greatest distances, each level first grows the existing regions and
// then floods new ones from spans still unlabelled. SNBBuildDistanceField must have run on the
// same spans.
bool SNBBuildRegions(SNBCompactHeightfield& chf, int borderSize, int minRegionSize, int mergeRegionSize) {
    const long long start = SNBGetPerformanceTimer();
    const size_t n = static_cast<size_t>(chf.spanCount > 0 ? chf.spanCount : 1);
    // One zeroed block holds both the labels and, from tmp + n, the distances to the region
    // centres; a single free releases both.
    u16* tmp = static_cast<u16*>(std::calloc(n * 2, sizeof(u16)));
    if (!tmp) {
        LogError("Regions: no memory for the working array of %d values.", chf.spanCount * 2);
        return false;
    }
    const long long watershedStart = SNBGetPerformanceTimer();
    SNBIntArray stack(1024), dirty(1024);
    u16* srcReg = tmp;
    u16* srcDist = tmp + n;

    u16 regionId = 1;
    // Rounded to an even number because the levels go down in twos: a maxDistance of 7 or 8 gives
    // 8, and the levels are 6, 4, 2 and 0.
    u16 level = static_cast<u16>((chf.maxDistance + 1) & ~1);
    PaintBorders(borderSize, chf, srcReg);
    // Ids 1 to 4 are skipped even when the border size is 0.
    regionId = 5;

    // The levels run top - 2, top - 4, .. 0. Rather than scanning every span at each level, each span waits in
    // the bucket of the first level that reaches its distance, and the spans a level leaves unlabelled are
    // carried on: merged by scan place, the two give the same candidates in the same order as a full scan.
    const int top = level;
    const int levels = top / 2;
    SScanSpans spans;
    std::vector<int> bucketOf, bucketStart(static_cast<size_t>(levels) + 2, 0);
    ForEachSpan(chf, [&](int x, int z, int i) {
        if (chf.areas[i] == SNB_NULL_AREA || srcReg[i] != 0) return;
        const int d = chf.dist[i] & ~1;
        // With top 8, a distance of 5 rounds down to 4 and lands in bucket 1, whose level is 4.
        // Distances of 6 and above share bucket 0. Without any levels everything goes to bucket 0.
        const int k = levels > 0 ? (top - 2 - std::min(d, top - 2)) / 2 : 0;
        spans.x.push_back(x);
        spans.z.push_back(z);
        spans.i.push_back(i);
        bucketOf.push_back(k);
        ++bucketStart[static_cast<size_t>(k) + 1];
    });
    // The running sum turns the counts into start offsets: bucket k occupies byBucket from
    // bucketStart[k] up to bucketStart[k + 1].
    for (size_t k = 1; k < bucketStart.size(); ++k) bucketStart[k] += bucketStart[k - 1];
    std::vector<int> byBucket(spans.i.size());
    {
        std::vector<int> fill(bucketStart.begin(), bucketStart.end() - 1);
        // Spans are placed in scan order, so each bucket is sorted by scan place, as std::merge
        // requires.
        for (size_t p = 0; p < bucketOf.size(); ++p) byBucket[static_cast<size_t>(fill[bucketOf[p]]++)] = static_cast<int>(p);
    }
    std::vector<int> candidates, rest;
    // A maxDistance of 0 leaves no level to flood, so all spans go straight to the final growth,
    // which labels them only if a non-border region exists.
    if (levels == 0) rest.assign(byBucket.begin(), byBucket.end());

    long long expandTime = 0, floodTime = 0;
    for (int k = 0; k < levels; ++k) {
        level = static_cast<u16>(top - 2 - 2 * k);
        candidates.clear();
        std::merge(rest.begin(), rest.end(), byBucket.begin() + bucketStart[k], byBucket.begin() + bucketStart[k + 1],
                   std::back_inserter(candidates));
        const long long e0 = SNBGetPerformanceTimer();
        ExpandRegions(8, level, chf, srcReg, srcDist, spans, candidates, stack, dirty);
        expandTime += SNBGetDeltaTimeUsec(e0, SNBGetPerformanceTimer());
        const long long f0 = SNBGetPerformanceTimer();
        rest.clear();
        for (const int p : candidates) {
            const int i = spans.i[p];
            if (srcReg[i] != 0) continue;
            if (FloodRegion(spans.x[p], spans.z[p], i, level, regionId, chf, srcReg, srcDist, stack)) ++regionId;
        }
        // Tested after all floods of the level, since a later flood can still label a candidate
        // that an earlier one released.
        for (const int p : candidates)
            if (srcReg[spans.i[p]] == 0) rest.push_back(p);
        floodTime += SNBGetDeltaTimeUsec(f0, SNBGetPerformanceTimer());
    }
    // Level 0 has no pass limit, so the remaining spans join any region they can reach through
    // their own area.
    ExpandRegions(64, 0, chf, srcReg, srcDist, spans, rest, stack, dirty);
    SNBAddTime(&SNBBuildTimes::buildRegionsWatershed, watershedStart);
    if (SNBBuildTimes* t = SNBGetBuildTimes()) {
        t->buildRegionsExpand += static_cast<i32>(expandTime);
        t->buildRegionsFlood += static_cast<i32>(floodTime);
    }

    const long long filterStart = SNBGetPerformanceTimer();
    // Set ahead of the filter, so it has already changed if the filter fails.
    chf.maxRegions = regionId;
    u16 maxId = regionId;
    if (!FilterSmallRegions(minRegionSize, mergeRegionSize, maxId, chf, srcReg)) {
        std::free(tmp);
        return false;
    }
    chf.maxRegions = maxId;
    SNBAddTime(&SNBBuildTimes::buildRegionsFilter, filterStart);

    for (int i = 0; i < chf.spanCount; ++i) chf.spans[i].reg = srcReg[i];
    std::free(tmp);
    SNBAddTime(&SNBBuildTimes::buildRegions, start);
    return true;
}

// Labels row by row: spans linked along x form runs, and a run takes over the region of the row
// before it only when the two match one to one. The result needs no distance field.
bool SNBBuildRegionsMonotone(SNBCompactHeightfield& chf, int borderSize, int minRegionSize, int mergeRegionSize) {
    const long long start = SNBGetPerformanceTimer();
    const int w = chf.width, h = chf.height;
    u16 id = 1;
    u16* srcReg = static_cast<u16*>(std::calloc(static_cast<size_t>(chf.spanCount > 0 ? chf.spanCount : 1), sizeof(u16)));
    if (!srcReg) {
        LogError("Sweep regions: no memory for the labels of %d spans.", chf.spanCount);
        return false;
    }
    // One run record per run of a row; starts at max(width, height) and grows when a row of stacked floors
    // needs more.
    int nsweeps = w > h ? w : h;
    if (nsweeps < 1) nsweeps = 1;
    SNBSweepSpan* sweeps = static_cast<SNBSweepSpan*>(std::malloc(static_cast<size_t>(nsweeps) * sizeof(SNBSweepSpan)));
    if (!sweeps) {
        LogError("Sweep regions: no memory for %d run records.", w);
        std::free(srcReg);
        return false;
    }
    if (borderSize > 0) {
        PaintBorders(borderSize, chf, srcReg);
        id = 5;
    }
    SNBIntArray prev(256);
    bool ok = true;
    for (int z = borderSize; z < h - borderSize && ok; ++z) {
        // Counts, per region id, the spans of this row that touch it on the -z side. Ids grow with
        // the rows, so the array is resized and cleared each time.
        prev.Resize(id + 1);
        for (int k = 0; k <= id; ++k) prev[k] = 0;
        int rid = 1;
        for (int x = borderSize; x < w - borderSize && ok; ++x) {
            const SNBCompactCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
                const SNBCompactSpan& s = chf.spans[i];
                if (chf.areas[i] == SNB_NULL_AREA) continue;
                int previd = 0;
                if (SNBGetCon(s, 0) != SNB_NOT_CONNECTED) {
                    const int ai = NeighbourIndex(chf, x, z, s, 0);
                    // The -x neighbour in this row still carries its run id, so copying its label
                    // continues the run. A border label is not a run id and would index far beyond
                    // the records.
                    if ((srcReg[ai] & SNB_BORDER_REG) == 0 && chf.areas[i] == chf.areas[ai]) previd = srcReg[ai];
                }
                if (!previd) {
                    previd = rid++;
                    if (rid > 0xffff) {
                        LogError("Sweep regions: a row needs more than %d runs.", 0xffff);
                        ok = false;
                        break;
                    }
                    // Run ids rise by one from 1 and nsweeps is at least 1, so one doubling always
                    // makes room. If realloc fails, the old block stays valid and is freed after
                    // the loop.
                    if (previd >= nsweeps) {
                        const int grown = nsweeps * 2;
                        SNBSweepSpan* more = static_cast<SNBSweepSpan*>(
                            std::realloc(sweeps, static_cast<size_t>(grown) * sizeof(SNBSweepSpan)));
                        if (!more) {
                            LogError("Sweep regions: no memory for %d run records.", grown);
                            ok = false;
                            break;
                        }
                        sweeps = more;
                        nsweeps = grown;
                    }
                    sweeps[previd].rid = static_cast<u16>(previd);
                    sweeps[previd].ns = 0;
                    sweeps[previd].nei = 0;
                }
                if (SNBGetCon(s, 3) != SNB_NOT_CONNECTED) {
                    const int ai = NeighbourIndex(chf, x, z, s, 3);
                    const u16 nr = srcReg[ai];
                    if (nr && (nr & SNB_BORDER_REG) == 0 && chf.areas[i] == chf.areas[ai]) {
                        SNBSweepSpan& sw = sweeps[previd];
                        if (sw.nei == 0 || sw.nei == nr) {
                            sw.nei = nr;
                            ++sw.ns;
                            ++prev[nr];
                        } else {
                            // The run touches several regions and can continue none of them.
                            // Labels with the border bit are excluded above, so no region id
                            // equals this marker.
                            sw.nei = 0xffff;
                        }
                    }
                }
                srcReg[i] = static_cast<u16>(previd);
            }
        }
        if (!ok) break;
        for (int k = 1; k < rid; ++k) {
            SNBSweepSpan& sw = sweeps[k];
            // Equal counts mean that no other run touches that region. If region 6 meets one run
            // over 5 spans, both counts are 5 and the run becomes 6; if it meets two runs over 3
            // and 2 spans, neither equals 5 and both get new ids.
            if (sw.nei != 0xffff && sw.nei != 0 && prev[sw.nei] == sw.ns)
                sw.id = sw.nei;
            else
                sw.id = id++;
        }
        // Run ids are only valid within their row, so they become region ids before the next row
        // reads them as its -z labels.
        for (int x = borderSize; x < w - borderSize; ++x) {
            const SNBCompactCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
                if (srcReg[i] > 0 && srcReg[i] < rid) srcReg[i] = sweeps[srcReg[i]].id;
            }
        }
    }
    std::free(sweeps);
    if (!ok) {
        std::free(srcReg);
        return false;
    }

    const long long filterStart = SNBGetPerformanceTimer();
    chf.maxRegions = id;
    u16 maxId = id;
    if (!FilterSmallRegions(minRegionSize, mergeRegionSize, maxId, chf, srcReg)) {
        std::free(srcReg);
        return false;
    }
    chf.maxRegions = maxId;
    SNBAddTime(&SNBBuildTimes::buildRegionsFilter, filterStart);
    for (int i = 0; i < chf.spanCount; ++i) chf.spans[i].reg = srcReg[i];
    std::free(srcReg);
    SNBAddTime(&SNBBuildTimes::buildRegions, start);
    return true;
}
