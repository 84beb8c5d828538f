/*
 * Turns the regions of a compact heightfield into closed outlines in cell coordinates. A first
 * scan flags the span sides that face another region; a second starts a walk at a span that still
 * has flags, clears them as it goes, simplifies the raw points and stores both versions in the
 * set. Polygons with negative area are then spliced into an outline of the same region. The flags
 * link the first two stages and the raw point indices link walking to simplifying, so the order of
 * the stages is fixed. After a failure the set keeps what was built so far, and the caller still
 * has to free it.
 */
#include "navbuild/navbuildcontour.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "navbuild/navbuildlog.h"
#include "navbuild/navbuildtimes.h"

namespace {

// Upper bound on edges emitted plus spans entered in one walk, so inconsistent connections cannot
// keep it going forever. At the limit the points gathered so far are still used.
constexpr int kMaxWalkSteps = 40000;

// The connection must have been checked by the caller; the value for a missing one would give an
// index into some unrelated span.
inline int NeighbourIndex(const SNBCompactHeightfield& chf, int x, int z, const SNBCompactSpan& s, int dir) {
    return static_cast<int>(chf.cells[(x + SNBGetDirOffsetX(dir)) + (z + SNBGetDirOffsetY(dir)) * chf.width].index) +
           SNBGetCon(s, dir);
}

inline int Maxi(int a, int b) { return a > b ? a : b; }

// The height of the corner at the start of edge dir of span i: the highest floor of the up to four spans
// around it; isBorder when two of them are one border region and the other two one inner area.
int CornerHeight(int x, int z, int i, int dir, const SNBCompactHeightfield& chf, bool& isBorder) {
    const SNBCompactSpan& s = chf.spans[i];
    int h = s.y;
    // The corner lies between side dir and the next side, so the spans around it are this one, its
    // neighbours in dir and dirp, and the diagonal one. For dir 3, dirp wraps to 0.
    const int dirp = (dir + 1) & 3;
    // Area id in the high 16 bits and region in the low 16, so one comparison covers both. The
    // order runs around the corner: own span, dir, diagonal, dirp. Entries next to each other
    // therefore share a side, and a missing span stays 0.
    unsigned int regs[4] = {static_cast<unsigned int>(chf.areas[i]) << 16 | s.reg, 0, 0, 0};
    if (SNBGetCon(s, dir) != SNB_NOT_CONNECTED) {
        const int ax = x + SNBGetDirOffsetX(dir), az = z + SNBGetDirOffsetY(dir);
        const int ai = NeighbourIndex(chf, x, z, s, dir);
        const SNBCompactSpan& as = chf.spans[ai];
        h = Maxi(h, as.y);
        regs[1] = static_cast<unsigned int>(chf.areas[ai]) << 16 | as.reg;
        if (SNBGetCon(as, dirp) != SNB_NOT_CONNECTED) {
            const int a2 = NeighbourIndex(chf, ax, az, as, dirp);
            h = Maxi(h, chf.spans[a2].y);
            regs[2] = static_cast<unsigned int>(chf.areas[a2]) << 16 | chf.spans[a2].reg;
        }
    }
    // The diagonal span is looked up from this side as well, because either route may be cut by a
    // ledge. Both routes count for the height; if both exist, this one decides regs[2].
    if (SNBGetCon(s, dirp) != SNB_NOT_CONNECTED) {
        const int bx = x + SNBGetDirOffsetX(dirp), bz = z + SNBGetDirOffsetY(dirp);
        const int bi = NeighbourIndex(chf, x, z, s, dirp);
        const SNBCompactSpan& bs = chf.spans[bi];
        h = Maxi(h, bs.y);
        regs[3] = static_cast<unsigned int>(chf.areas[bi]) << 16 | bs.reg;
        if (SNBGetCon(bs, dir) != SNB_NOT_CONNECTED) {
            const int b2 = NeighbourIndex(chf, bx, bz, bs, dir);
            h = Maxi(h, chf.spans[b2].y);
            regs[2] = static_cast<unsigned int>(chf.areas[b2]) << 16 | chf.spans[b2].reg;
        }
    }
    // The four rotations try each pair of adjacent spans as the border pair. The noZeros test
    // rules out a corner with a missing span.
    for (int j = 0; j < 4; ++j) {
        const unsigned int a = regs[j], b = regs[(j + 1) & 3], c = regs[(j + 2) & 3], d = regs[(j + 3) & 3];
        const bool twoSameBorders = (a & b & SNB_BORDER_REG) != 0 && a == b;
        const bool twoInner = ((c | d) & SNB_BORDER_REG) == 0;
        const bool innerSameArea = (c >> 16) == (d >> 16);
        const bool noZeros = a != 0 && b != 0 && c != 0 && d != 0;
        if (twoSameBorders && twoInner && innerSameArea && noZeros) {
            isBorder = true;
            break;
        }
    }
    return h;
}

void WalkContour(int x, int z, int i, const SNBCompactHeightfield& chf, u8* flags, SNBIntArray& points) {
    // Needs a span with at least one of its four bits set, otherwise the search for a first edge
    // finds nothing to stop at. SNBBuildContours skips spans without bits.
    int dir = 0;
    while ((flags[i] & (1 << dir)) == 0) ++dir;
    const int startDir = dir, starti = i;
    const u16 area = chf.areas[i];
    for (int step = 1; step < kMaxWalkSteps; ++step) {
        const SNBCompactSpan& s = chf.spans[i];
        // A flagged side is an edge: emit its corner and turn to the next side of the same span.
        // An open side is crossed instead. Together these follow the region's border with the
        // outside kept on one hand.
        if (flags[i] & (1 << dir)) {
            bool isBorder = false;
            const int py = CornerHeight(x, z, i, dir, chf, isBorder);
            int px = x, pz = z;
            // The corner where side dir meets the next side, which is where this edge ends in
            // walking order. A lone span at (0, 0) would give (0, 1), (1, 1), (1, 0), (0, 0).
            switch (dir) {
                case 0: pz++; break;
                case 1: px++; pz++; break;
                case 2: px++; break;
                default: break;
            }
            // Region 0 stands for a wall, so a side without a connection keeps 0. The area mark
            // keeps a change of area visible even though the region number alone would not show
            // it.
            int r = 0;
            if (SNBGetCon(s, dir) != SNB_NOT_CONNECTED) {
                const int ai = NeighbourIndex(chf, x, z, s, dir);
                r = chf.spans[ai].reg;
                if (chf.areas[ai] != area) r |= SNB_AREA_BORDER;
            }
            if (isBorder) r |= SNB_BORDER_VERTEX;
            points.Push(px);
            points.Push(py);
            points.Push(pz);
            points.Push(r);
            // Clearing the bit stops later scans from tracing this edge again. Edges of a separate
            // loop, such as one around a hole, keep their bits and start a walk of their own.
            flags[i] = static_cast<u8>(flags[i] & ~(1 << dir));
            dir = (dir + 1) & 3;
        } else {
            // For a span with a region, a missing link was flagged as an edge, so finding it
            // unflagged means the edge is already used up. The walk ends here rather than stepping
            // to a span that does not exist.
            if (SNBGetCon(s, dir) == SNB_NOT_CONNECTED) return;
            const int ni = NeighbourIndex(chf, x, z, s, dir);
            x += SNBGetDirOffsetX(dir);
            z += SNBGetDirOffsetY(dir);
            i = ni;
            // One turn back after entering the neighbour, so the side next to the edge just
            // followed is tested first: crossing side 0 continues with side 3.
            dir = (dir + 3) & 3;
        }
        // Span and side must both match, because a strip one cell wide passes through its starting
        // span twice, once along either side.
        if (i == starti && dir == startDir) break;
    }
}

// Squared distance in the x-z plane from a point to a segment, with the projection clamped to the
// ends. For (2, 3) and the segment (0, 0) to (4, 0), t is 8 / 16 = 0.5 and the result 9. A segment
// of zero length leaves t at 0 and measures to its first point.
float DistPtSegSqr(int x, int z, int px, int pz, int qx, int qz) {
    const float pqx = static_cast<float>(qx - px), pqz = static_cast<float>(qz - pz);
    float dx = static_cast<float>(x - px), dz = static_cast<float>(z - pz);
    const float d = pqx * pqx + pqz * pqz;
    float t = pqx * dx + pqz * dz;
    if (d > 0) t /= d;
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    dx = px + t * pqx - x;
    dz = pz + t * pqz - z;
    return dx * dx + dz * dz;
}

void InsertPoint(SNBIntArray& a, int at, int x, int y, int z, int w) {
    a.Resize(a.Size() + 4);
    // Shifts from the end backwards so no value is overwritten before it has moved. When at equals
    // the old vertex count nothing moves and the point is appended, as happens for the edge that
    // closes the outline.
    for (int k = a.Size() - 1; k >= (at + 1) * 4; --k) a[k] = a[k - 4];
    a[at * 4] = x;
    a[at * 4 + 1] = y;
    a[at * 4 + 2] = z;
    a[at * 4 + 3] = w;
}

// Picks seed points, adds raw points where a wall strays too far, then splits long walls. Until
// the last loop, the fourth value of a simplified vertex is its raw index, not a region; the
// searches between two vertices depend on it.
void SimplifyContour(const SNBIntArray& points, SNBIntArray& simplified, float maxError, int maxEdgeLen) {
    const int pn = points.Size() / 4;
    bool hasConnections = false;
    for (int i = 0; i < pn && !hasConnections; ++i) hasConnections = (points[i * 4 + 3] & SNB_CONTOUR_REG_MASK) != 0;
    auto push = [&](int i) {
        simplified.Push(points[i * 4]);
        simplified.Push(points[i * 4 + 1]);
        simplified.Push(points[i * 4 + 2]);
        simplified.Push(i);
    };
    if (!hasConnections) {
        // An outline of walls alone has no natural seeds, so it starts from two opposite corners:
        // smallest x, then z, and largest x, then z.
        int ll = 0, ur = 0;
        for (int i = 1; i < pn; ++i) {
            const int x = points[i * 4], z = points[i * 4 + 2];
            if (x < points[ll * 4] || (x == points[ll * 4] && z < points[ll * 4 + 2])) ll = i;
            if (x > points[ur * 4] || (x == points[ur * 4] && z > points[ur * 4 + 2])) ur = i;
        }
        push(ll);
        push(ur);
    } else {
        for (int i = 0; i < pn; ++i) {
            const int ii = (i + 1) % pn;
            const int ri = points[i * 4 + 3], rn = points[ii * 4 + 3];
            // Keeps raw points where the region or area across the edge changes. Between two seeds
            // the neighbour is therefore the same all along, which lets the refining step judge a
            // whole edge by one raw point.
            if ((ri & SNB_CONTOUR_REG_MASK) != (rn & SNB_CONTOUR_REG_MASK) || (ri & SNB_AREA_BORDER) != (rn & SNB_AREA_BORDER))
                push(i);
        }
    }

    // Refine wall edges until the raw outline lies within maxError.
    const float maxErrSq = maxError * maxError;
    for (int i = 0; i < simplified.Size() / 4;) {
        const int ii = (i + 1) % (simplified.Size() / 4);
        const int ax = simplified[i * 4], az = simplified[i * 4 + 2], ai = simplified[i * 4 + 3];
        const int bx = simplified[ii * 4], bz = simplified[ii * 4 + 2], bi = simplified[ii * 4 + 3];
        int ci, cinc, endi;
        // Scans from the end with smaller x, then z, whichever way the outline runs. Two regions
        // sharing an area border walk it in opposite directions and so meet equally distant points
        // in the same order.
        if (ax < bx || (ax == bx && az < bz)) {
            cinc = 1;
            ci = (ai + cinc) % pn;
            endi = bi;
        } else {
            // Adding pn - 1 modulo pn steps backwards without negative values: with 10 points, 4
            // goes to 3 and 0 goes to 9.
            cinc = pn - 1;
            ci = (bi + cinc) % pn;
            endi = ai;
        }
        float maxd = 0;
        int maxi = -1;
        const int rc = points[ci * 4 + 3];
        // Walls and area borders are refined. An edge to a region of the same area stays straight
        // between its seeds.
        if ((rc & SNB_CONTOUR_REG_MASK) == 0 || (rc & SNB_AREA_BORDER) != 0) {
            while (ci != endi) {
                const float d = DistPtSegSqr(points[ci * 4], points[ci * 4 + 2], ax, az, bx, bz);
                if (d > maxd) {
                    maxd = d;
                    maxi = ci;
                }
                ci = (ci + cinc) % pn;
            }
        }
        // With maxError 1.3 the limit is 1.69, so a point 1 cell off is ignored and one 2 cells
        // off is inserted. i stays put after an insert because the new, shorter edge has to be
        // tested again.
        if (maxi != -1 && maxd > maxErrSq) {
            InsertPoint(simplified, i + 1, points[maxi * 4], points[maxi * 4 + 1], points[maxi * 4 + 2], maxi);
        } else {
            ++i;
        }
    }

    // Split long wall edges in the middle of their raw steps.
    if (maxEdgeLen > 0) {
        for (int i = 0; i < simplified.Size() / 4;) {
            const int ii = (i + 1) % (simplified.Size() / 4);
            const int ax = simplified[i * 4], az = simplified[i * 4 + 2], ai = simplified[i * 4 + 3];
            const int bx = simplified[ii * 4], bz = simplified[ii * 4 + 2], bi = simplified[ii * 4 + 3];
            const int ci = (ai + 1) % pn;
            int maxi = -1;
            // Edges towards another region stay whole. Seen from the other side, an odd number of
            // steps would round to a different middle point, and the two outlines would no longer
            // match.
            if ((points[ci * 4 + 3] & SNB_CONTOUR_REG_MASK) == 0) {
                const int dx = bx - ax, dz = bz - az;
                if (dx * dx + dz * dz > maxEdgeLen * maxEdgeLen) {
                    // Raw steps from a to b, wrapping past the end: with 20 points, 18 to 4 is 4 +
                    // 20 - 18 = 6 steps, so the split falls on (18 + 3) % 20 = 1.
                    const int k = bi < ai ? bi + pn - ai : bi - ai;
                    if (k > 1) maxi = (ai + k / 2) % pn;  // one raw step has no middle to split at
                }
            }
            if (maxi != -1) {
                InsertPoint(simplified, i + 1, points[maxi * 4], points[maxi * 4 + 1], points[maxi * 4 + 2], maxi);
            } else {
                ++i;
            }
        }
    }

    // Swaps the raw index for the final marks. A raw point holds the region across the edge that
    // ends at it, so the edge leaving this vertex is described by the next raw point. The border
    // mark belongs to the vertex itself and comes from its own point.
    for (int i = 0; i < simplified.Size() / 4; ++i) {
        const int ai = simplified[i * 4 + 3];
        const int bi = (ai + 1) % pn;
        simplified[i * 4 + 3] = (points[bi * 4 + 3] & SNB_CONTOUR_REG_MASK) | (points[ai * 4 + 3] & SNB_BORDER_VERTEX);
    }
}

// Drops a vertex whose successor has the same x and z, even if the heights differ, because the
// edge between them has no length on the plan. The successor survives with its region, and index i
// is tested again. A single remaining vertex equals itself and goes too.
void RemoveDegenerateSegments(SNBIntArray& simplified) {
    int n = simplified.Size() / 4;
    for (int i = 0; i < n && n > 0;) {
        const int ni = (i + 1) % n;
        if (simplified[i * 4] == simplified[ni * 4] && simplified[i * 4 + 2] == simplified[ni * 4 + 2]) {
            for (int k = i * 4; k < (n - 1) * 4; ++k) simplified[k] = simplified[k + 4];
            --n;
            simplified.Resize(n * 4);
        } else {
            ++i;
        }
    }
}

// Exact-size copy that the contour owns and SNBFreeContourSet releases. Empty input still gives a
// valid pointer, so null means that memory ran out.
int* CopyInts(const SNBIntArray& a) {
    int* p = new (std::nothrow) int[a.Size() > 0 ? a.Size() : 1];
    if (p && a.Size() > 0) std::memcpy(p, &a[0], static_cast<size_t>(a.Size()) * sizeof(int));
    return p;
}

void Warn(const char* fmt, int a, int b = 0) {
    if (SNBLog* log = SNBGetLog()) log->Log(SNB_LOG_WARNING, fmt, a, b);
}

// Joins hole i into outline j at their closest vertex pair.
bool MergeContours(SNBContour& ca, const SNBContour& cb, int ia, int ib) {
    // Both loops run one step past the end and repeat their first vertex, which forms a bridge
    // walked there and back. An outline of 4 and a hole of 4 give 10 vertices. If the allocation
    // fails, ca is left as it was.
    const int n = ca.nverts + cb.nverts + 2;
    int* verts = new (std::nothrow) int[static_cast<size_t>(n) * 4];
    if (!verts) return false;
    int nv = 0;
    for (int i = 0; i <= ca.nverts; ++i, ++nv) std::memcpy(&verts[nv * 4], &ca.verts[((ia + i) % ca.nverts) * 4], 4 * sizeof(int));
    for (int i = 0; i <= cb.nverts; ++i, ++nv) std::memcpy(&verts[nv * 4], &cb.verts[((ib + i) % cb.nverts) * 4], 4 * sizeof(int));
    delete[] ca.verts;
    ca.verts = verts;
    ca.nverts = nv;
    return true;
}

}  // namespace

// Adds up the cross products of neighbouring vertices, ignoring height. A unit square in the order
// WalkContour produces sums to 2 and returns (2 + 1) / 2 = 1.
int calcAreaOfPolygon2D(const int* verts, int nverts) {
    if (nverts < 1) return 0;
    int area = 0;
    for (int i = 0, j = nverts - 1; i < nverts; j = i++) {
        const int* vi = &verts[i * 4];
        const int* vj = &verts[j * 4];
        area += vi[0] * vj[2] - vj[0] * vi[2];
    }
    return (area + 1) / 2;
}

// Also handles sets left by a failed build and holes already joined: their pointers are null,
// which delete[] accepts. Pointer and count are reset, so a second call does nothing.
void SNBFreeContourSet(SNBContourSet& cset) {
    if (cset.conts) {
        for (int i = 0; i < cset.nconts; ++i) {
            delete[] cset.conts[i].verts;
            delete[] cset.conts[i].rverts;
        }
    }
    delete[] cset.conts;
    cset.conts = nullptr;
    cset.nconts = 0;
}

bool SNBBuildContours(SNBCompactHeightfield& chf, float maxError, int maxEdgeLen, SNBContourSet& cset) {
    const long long start = SNBGetPerformanceTimer();
    const int w = chf.width, h = chf.height;
    std::memcpy(cset.bmin, chf.bmin, sizeof(cset.bmin));
    std::memcpy(cset.bmax, chf.bmax, sizeof(cset.bmax));
    cset.cs = chf.cs;
    cset.ch = chf.ch;
    // The region count is a first guess, as a region with holes yields more than one contour. The
    // array is zeroed, so unused entries hold null pointers.
    int capacity = chf.maxRegions > 8 ? chf.maxRegions : 8;
    cset.conts = new (std::nothrow) SNBContour[capacity]();
    cset.nconts = 0;
    if (!cset.conts) {
        if (SNBLog* log = SNBGetLog()) log->Log(SNB_LOG_ERROR, "Contours: no memory for %d contours.", capacity);
        return false;
    }

    u8* flags = static_cast<u8*>(std::calloc(static_cast<size_t>(chf.spanCount > 0 ? chf.spanCount : 1), 1));
    if (!flags) {
        if (SNBLog* log = SNBGetLog()) log->Log(SNB_LOG_ERROR, "Contours: no memory for the edge flags.");
        return false;
    }

    const long long traceStart = SNBGetPerformanceTimer();
    for (int z = 0; z < h; ++z) {
        for (int x = 0; x < w; ++x) {
            const SNBCompactCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
                const SNBCompactSpan& s = chf.spans[i];
                // Unassigned and border spans get no outline of their own, but their region
                // numbers still show up as the neighbour of inner spans.
                if (s.reg == 0 || (s.reg & SNB_BORDER_REG)) {
                    flags[i] = 0;
                    continue;
                }
                u8 res = 0;
                for (int dir = 0; dir < 4; ++dir) {
                    // The default 0 differs from s.reg, which is not 0 here, so a side without a
                    // neighbour is flagged as an edge.
                    u16 r = 0;
                    if (SNBGetCon(s, dir) != SNB_NOT_CONNECTED) r = chf.spans[NeighbourIndex(chf, x, z, s, dir)].reg;
                    if (r != s.reg) res = static_cast<u8>(res | (1 << dir));
                }
                flags[i] = res;
            }
        }
    }
    SNBAddTime(&SNBBuildTimes::buildContoursTrace, traceStart);

    // The simplify time also covers walking the outlines and joining holes; the trace time above
    // is the flag scan alone.
    const long long simplifyStart = SNBGetPerformanceTimer();
    SNBIntArray verts(256);
    SNBIntArray simplified(64);
    bool ok = true;
    for (int z = 0; z < h && ok; ++z) {
        for (int x = 0; x < w && ok; ++x) {
            const SNBCompactCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
                // 0 means no edge is left to walk here, 0xf that no neighbour shares the region.
                // Neither starts a walk, so a region made of one lone span gets no contour.
                if (flags[i] == 0 || flags[i] == 0xf) {
                    flags[i] = 0;
                    continue;
                }
                const u16 reg = chf.spans[i].reg;
                if (reg == 0 || (reg & SNB_BORDER_REG)) continue;
                const u16 area = chf.areas[i];
                // The two arrays serve one outline after another, so leftovers would be traced
                // into the next contour.
                verts.Resize(0);
                simplified.Resize(0);
                WalkContour(x, z, i, chf, flags, verts);
                if (verts.Size() == 0) continue;
                SimplifyContour(verts, simplified, maxError, maxEdgeLen);
                RemoveDegenerateSegments(simplified);
                if (simplified.Size() / 4 < 3) continue;

                if (cset.nconts >= capacity) {
                    const int grown = capacity * 2;
                    SNBContour* more = new (std::nothrow) SNBContour[grown]();
                    if (!more) {
                        if (SNBLog* log = SNBGetLog()) log->Log(SNB_LOG_ERROR, "Contours: no memory for %d contours.", grown);
                        ok = false;
                        break;
                    }
                    // A plain copy hands the vertex arrays to the new entries; deleting the old
                    // array frees the entries but not those arrays. The reference to the current
                    // contour is taken below, after the array may have moved.
                    std::memcpy(more, cset.conts, sizeof(SNBContour) * static_cast<size_t>(cset.nconts));
                    delete[] cset.conts;
                    cset.conts = more;
                    Warn("Contours: more contours than regions; room grown from %d to %d.", capacity, grown);
                    capacity = grown;
                }
                SNBContour& cont = cset.conts[cset.nconts];
                cont.verts = CopyInts(simplified);
                cont.rverts = CopyInts(verts);
                if (!cont.verts || !cont.rverts) {
                    // One of the two copies may have succeeded. nconts has not counted this entry
                    // yet, so SNBFreeContourSet would not reach it.
                    delete[] cont.verts;
                    delete[] cont.rverts;
                    cont.verts = cont.rverts = nullptr;
                    if (SNBLog* log = SNBGetLog()) log->Log(SNB_LOG_ERROR, "Contours: no memory for contour %d.", cset.nconts);
                    ok = false;
                    break;
                }
                cont.nverts = simplified.Size() / 4;
                cont.nrverts = verts.Size() / 4;
                cont.reg = reg;
                cont.area = area;
                ++cset.nconts;
            }
        }
    }
    std::free(flags);
    if (!ok) return false;

    for (int i = 0; i < cset.nconts; ++i) {
        SNBContour& cont = cset.conts[i];
        if (calcAreaOfPolygon2D(cont.verts, cont.nverts) >= 0) continue;
        int target = -1;
        for (int j = 0; j < cset.nconts; ++j) {
            if (i == j) continue;
            const SNBContour& m = cset.conts[j];
            // Holes joined earlier have no vertices left and are passed over.
            if (m.nverts && m.reg == cont.reg && calcAreaOfPolygon2D(m.verts, m.nverts) != 0) {
                target = j;
                break;
            }
        }
        if (target == -1) {
            Warn("Contours: hole %d has no outline of its region to join.", i);
            continue;
        }
        SNBContour& mcont = cset.conts[target];
        int ia = 0, ib = 0;
        // Compares all vertex pairs by squared distance on the plan; among equally near pairs the
        // first one found is kept.
        int closest = 0xfffffff;
        for (int a = 0; a < mcont.nverts; ++a) {
            for (int b = 0; b < cont.nverts; ++b) {
                const int dx = mcont.verts[a * 4] - cont.verts[b * 4];
                const int dz = mcont.verts[a * 4 + 2] - cont.verts[b * 4 + 2];
                const int d = dx * dx + dz * dz;
                if (d < closest) {
                    closest = d;
                    ia = a;
                    ib = b;
                }
            }
        }
        if (!MergeContours(mcont, cont, ia, ib)) {
            Warn("Contours: could not join hole %d to outline %d.", i, target);
            continue;
        }
        // The joined hole stays in the set with its raw outline but no vertices, so code reading
        // the set has to cope with nverts being 0.
        delete[] cont.verts;
        cont.verts = nullptr;
        cont.nverts = 0;
    }
    SNBAddTime(&SNBBuildTimes::buildContoursSimplify, simplifyStart);
    SNBAddTime(&SNBBuildTimes::buildContours, start);
    return true;
}
