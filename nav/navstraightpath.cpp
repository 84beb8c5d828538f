// Walks along a corridor of polygons: the funnel to straight way points with its narrowing of wide portals,
// sliding a position along the corridor, and the ray cast over the surface.
#include <algorithm>
#include <cstring>

#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"

namespace {

// Walks polygon by polygon, judging sides in the x-z plane. FindStraightPath pulls a funnel
// through the portals of a corridor and writes its corners through SStraightOut;
// MoveAlongPathCorridor slides a position towards a target and reports how far along the corridor
// it came; Raycast needs no corridor and follows links until the ray ends or is stopped. Positions
// along edges and rays are fractions in 65536ths, which Lerp16 turns into coordinates. The walks
// keep their state in locals and the caller's buffers.
constexpr u8 kStraightStart = 1;
constexpr u8 kStraightEnd = 2;
constexpr u8 kStraightOffMesh = 4;
constexpr i32 kMaxRaySteps = 1 << 16;  // a ray along a shared edge must not bounce for ever

// Twice the signed area in x and z; y is ignored. With a at the origin and b at z 10, a point c at
// x 5 gives 50 and one at x -5 gives -50. The funnel depends on this sign.
inline i64 TriArea2D(const i32* a, const i32* b, const i32* c) {
    return (static_cast<i64>(c[0]) - a[0]) * (static_cast<i64>(b[2]) - a[2]) -
           (static_cast<i64>(b[0]) - a[0]) * (static_cast<i64>(c[2]) - a[2]);
}

inline bool Equal3(const i32* a, const i32* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// t 0 gives a and 65536 gives b; from 0 to 100, t 16384 gives 25. The shift rounds down, so from
// 10 to 0 even t 1 gives 9.
inline i32 Lerp16(i32 a, i32 b, i64 t) { return static_cast<i32>(a + (((static_cast<i64>(b) - a) * t) >> 16)); }

// The straight path being written; Append reports when it is full.
struct SStraightOut {
    i32* points;
    u8* flags;
    u32* refs;
    i32 max;
    i32 count = 0;

    // A point equal to the last one only replaces its flag and reference, so no two neighbouring
    // points are the same. A new point is written without a room check, so callers must stop once
    // this returns true.
    bool Append(const i32* p, u8 flag, u32 ref) {
        if (count > 0 && Equal3(&points[(count - 1) * 3], p)) {
            if (flags) flags[count - 1] = flag;
            if (refs) refs[count - 1] = ref;
        } else {
            std::memcpy(&points[count * 3], p, 12);
            if (flags) flags[count] = flag;
            if (refs) refs[count] = ref;
            ++count;
        }
        return count >= max;
    }
};

}  // namespace

i32 SNMNavMesh::FindStraightPath(const i32* startPos, const i32* endPos, const u32* path, i32 pathSize,
                                 i32* straightPath, u8* straightPathFlags, u32* straightPathRefs,
                                 i32 maxStraightPath) const {
    if (maxStraightPath <= 0 || pathSize <= 0 || !path || !path[0] || !straightPath) return 0;
    i32 closestStart[3];
    if (!ClosestPointOnPolyBoundary(path[0], startPos, closestStart)) return 0;
    SStraightOut out{straightPath, straightPathFlags, straightPathRefs, maxStraightPath};
    std::memcpy(straightPath, closestStart, 12);
    if (straightPathFlags) straightPathFlags[0] = kStraightStart;
    if (straightPathRefs) straightPathRefs[0] = path[0];
    out.count = 1;
    if (maxStraightPath < 2) return 1;
    i32 closestEnd[3];
    if (!ClosestPointOnPolyBoundary(path[pathSize - 1], endPos, closestEnd)) return 0;

    if (pathSize > 1) {
        i32 apex[3], left[3], right[3];
        std::memcpy(apex, closestStart, 12);
        std::memcpy(left, closestStart, 12);
        std::memcpy(right, closestStart, 12);
        i32 apexIndex = 0, leftIndex = 0, rightIndex = 0, leftCount = 0, rightCount = 0;
        u32 leftRef = path[0], rightRef = path[0];
        u8 leftType = 0, rightType = 0;
        const i32 w = m_tileWidth, half = m_tileWidth / 2;
        const bool pow2 = w > 0 && (w & (w - 1)) == 0;
        // A portal end on a tile corner stays where it is: the tiles' borders meet there.
        auto atCorner = [&](const i32* v) {
            if (!pow2) return false;
            for (int k = 0; k < 3; k += 2) {
                // Adding half a tile puts a border at the middle of the range, so points just
                // before and just after it both land near half instead of wrapping. With tiles of
                // 1024, origin 0 and v 2050, m is 514, 2 away from 512, and counts as on the
                // border. The mask needs a power of two.
                const i64 m = (static_cast<i64>(half) - m_orig[k] + v[k]) & (w - 1);
                if (std::llabs(m - half) > 10) return false;
            }
            return true;
        };
        for (i32 i = 0; i < pathSize; ++i) {
            i32 l[3], r[3];
            u32 nextRef = 0;
            u8 nextType = 0;
            if (i + 1 < pathSize) {
                u8 fromType = 0;
                if (!getPortalPoints(path[i], path[i + 1], l, r, fromType, nextType)) {
                    i32 p[3];
                    // The corridor breaks here, so the path ends at the point of this polygon
                    // nearest to endPos. No point then carries kStraightEnd, which tells the
                    // caller it fell short.
                    if (ClosestPointOnPolyBoundary(path[i], endPos, p)) out.Append(p, 0, path[i]);
                    return out.count;
                }
                nextRef = path[i + 1];
                i64 sq = 0;
                for (int k = 0; k < 3; ++k) sq += (static_cast<i64>(r[k]) - l[k]) * (static_cast<i64>(r[k]) - l[k]);
                // Portals shorter than 100 keep their full width.
                if (static_cast<i32>(static_cast<u32>(sq)) > 9999) {
                    // Way points keep off the ends of wide portals, by less after the funnel turned round the same
                    // side again and again.
                    const i32 origLeft[3] = {l[0], l[1], l[2]};
                    if (!atCorner(l)) {
                        // 16384 is a quarter of the portal. Each further turn round the same side
                        // takes off 3000, giving 13384, 10384 and 7384, then the floor of 7000; on
                        // a portal 1000 long the end moves in by 250 at first and 106 at the
                        // floor.
                        const i64 f = std::max<i64>(16384 - 3000LL * leftCount, 7000);
                        for (int k = 0; k < 3; ++k) l[k] = Lerp16(l[k], r[k], f);
                    }
                    if (!atCorner(r)) {
                        const i64 f = std::max<i64>(16384 - 3000LL * rightCount, 7000);
                        // Measured against the saved left end, because l may already have moved
                        // and would shorten the shift.
                        for (int k = 0; k < 3; ++k) r[k] = Lerp16(r[k], origLeft[k], f);
                    }
                }
                if (i == 0) {
                    i32 t = 0;
                    // A start lying on the first portal would give a funnel without an opening, so
                    // that portal is passed over.
                    if (DistancePtSegSqr2D(apex, l, r, t) == 0) continue;
                }
            } else {
                // The end acts as a last portal of no width, which makes the funnel settle its
                // remaining corners.
                std::memcpy(l, closestEnd, 12);
                std::memcpy(r, closestEnd, 12);
            }

            if (TriArea2D(apex, right, r) <= 0) {
                // The new right end narrows the funnel. It is taken if the funnel has no right
                // side yet or the end has not crossed the left side; once it has, the left corner
                // is a way point and the next apex.
                if (Equal3(apex, right) || TriArea2D(apex, left, r) > 0) {
                    std::memcpy(right, r, 12);
                    rightRef = nextRef;
                    rightType = nextType;
                    rightIndex = i;
                } else {
                    if (out.Append(left, leftType == SNM_POLYTYPE_OFFMESH_CONNECTION ? kStraightOffMesh : 0, leftRef))
                        return out.count;
                    std::memcpy(apex, left, 12);
                    std::memcpy(right, apex, 12);
                    apexIndex = rightIndex = leftIndex;
                    ++leftCount;
                    rightCount = 0;
                    // Both sides now sit on the apex, and the scan resumes at the portal after the
                    // corner's. Later portals are fetched again and narrowed by the new counts.
                    i = apexIndex;
                    continue;
                }
            }
            if (TriArea2D(apex, left, l) >= 0) {
                if (Equal3(apex, left) || TriArea2D(apex, right, l) < 0) {
                    std::memcpy(left, l, 12);
                    leftRef = nextRef;
                    leftType = nextType;
                    leftIndex = i;
                } else {
                    if (out.Append(right, rightType == SNM_POLYTYPE_OFFMESH_CONNECTION ? kStraightOffMesh : 0,
                                   rightRef))
                        return out.count;
                    std::memcpy(apex, right, 12);
                    std::memcpy(left, apex, 12);
                    apexIndex = leftIndex = rightIndex;
                    ++rightCount;
                    leftCount = 0;
                    i = apexIndex;
                    continue;
                }
            }
        }
    }
    // There is room for this point, since the funnel returns as soon as the output is full. If the
    // end equals the last point, only that point's flag and reference change.
    out.Append(closestEnd, kStraightEnd, 0);
    return out.count;
}

// Returns the index in path of the polygon where the walk stopped; result may be null. In each
// polygon the position moves to the target if that lies inside, else to the nearest edge point,
// and goes on only if that point lies on the portal to the next polygon. A bad path also gives 0.
i32 SNMNavMesh::MoveAlongPathCorridor(const i32* startPos, const i32* target, i32* result, const u32* path,
                                      i32 pathSize) const {
    if (pathSize <= 0 || !path) return 0;
    if (result) std::memcpy(result, startPos, 12);
    i32 res[3] = {startPos[0], startPos[1], startPos[2]};
    for (i32 n = 0;; ++n) {
        i32 ip = 0;
        const SNMMeshTile* tile = GetTileByPolyRef(path[n], &ip);
        if (!tile) return n;
        const SNMPoly& poly = tile->polys[ip];
        i32 left[3], right[3];
        u8 ft, tt;
        if (poly.GetType() == SNM_POLYTYPE_OFFMESH_CONNECTION) {
            // Past the connection's far end: the result is the target; the index stays inside the corridor.
            if (n + 1 >= pathSize) return n;
            if (!getPortalPoints(path[n], path[n + 1], left, right, ft, tt)) return n;
            if (result) std::memcpy(result, target, 12);
            return n + 1;
        }
        i32 verts[SNM_VERTS_PER_POLYGON * 3], ed[SNM_VERTS_PER_POLYGON], et[SNM_VERTS_PER_POLYGON];
        const i32 nv = poly.vertCount;
        for (i32 j = 0; j < nv; ++j) std::memcpy(&verts[j * 3], &tile->verts[poly.verts[j] * 3], 12);
        if (DistancePtPolyEdgesSqr(target, verts, nv, ed, et)) {
            if (result) std::memcpy(result, target, 12);
            return n;
        }
        i32 dmin = 0x7FFFFFFF, imin = 0;
        for (i32 j = 0; j < nv; ++j) {
            if (ed[j] < dmin) {
                dmin = ed[j];
                imin = j;
            }
        }
        const i32* va = &verts[imin * 3];
        const i32* vb = &verts[((imin + 1) % nv) * 3];
        for (int k = 0; k < 3; ++k) res[k] = Lerp16(va[k], vb[k], et[imin]);
        if (result) std::memcpy(result, res, 12);
        if (n + 1 >= pathSize) return n;
        if (!getPortalPoints(path[n], path[n + 1], left, right, ft, tt)) return n;
        i32 t = 0;
        // Lerp16 drops fractions, so a point on the portal may come out slightly beside it; a
        // squared distance of 1 still counts as on it.
        if (DistancePtSegSqr2D(res, left, right, t) > 1) return n;
    }
}

// Returns 0 when the ray reaches endPos and 1 when it is stopped. A bad startRef also gives 1, but
// leaves hitPos and hitNormal untouched.
i32 SNMNavMesh::Raycast(u32 startRef, const i32* startPos, const i32* endPos, u32 filter, i32* hitPos,
                        i32* hitNormal, u32* visited, i32 maxVisited) const {
    if (!startRef || !GetPolyByRef(startRef)) return 1;
    if (hitNormal) hitNormal[0] = hitNormal[1] = hitNormal[2] = 0;
    i64 t = 0;
    i32 count = 0;
    u32 cur = startRef;
    const i32* edgeA = nullptr;  // the last exit edge found
    const i32* edgeB = nullptr;
    auto at = [&](i64 tt, i32* out) {
        for (int k = 0; k < 3; ++k) out[k] = Lerp16(startPos[k], endPos[k], tt);
    };
    for (i32 step = 0; step < kMaxRaySteps; ++step) {
        i32 ip = 0;
        const SNMMeshTile* tile = GetTileByPolyRef(cur, &ip);
        if (!tile) break;
        const SNMPoly& poly = tile->polys[ip];
        i32 verts[SNM_VERTS_PER_POLYGON * 3];
        const i32 nv = poly.vertCount;
        for (i32 j = 0; j < nv; ++j) std::memcpy(&verts[j * 3], &tile->verts[poly.verts[j] * 3], 12);
        i32 tmin, tmax, segMin, segMax;
        if (poly.GetType() != SNM_POLYTYPE_GROUND ||
            !IntersectSegmentPoly2D(startPos, endPos, verts, nv, tmin, tmax, segMin, segMax))
            break;
        // Rounding may put the exit from a later polygon slightly earlier on the ray; the maximum
        // keeps the hit from moving back.
        t = std::max<i64>(t, tmax);
        if (visited && count < maxVisited) visited[count++] = cur;
        if (segMax == -1) {
            if (hitPos) at(t, hitPos);
            return 0;
        }
        edgeA = &tile->verts[poly.verts[segMax] * 3];
        edgeB = &tile->verts[poly.verts[(segMax + 1) % nv] * 3];
        u32 next = 0;
        for (u32 k = poly.firstLink; k != SNM_NULL_LINK; k = tile->links[k].next) {
            const SNMPolyLink& link = tile->links[k];
            if (link.edge != segMax) continue;
            if (link.side != 0xFF) {
                const int ax = (link.side == 0 || link.side == 4) ? 2 : (link.side == 2 || link.side == 6) ? 0 : -1;
                if (ax < 0) continue;
                const i64 c = Lerp16(startPos[ax], endPos[ax], tmax);
                const i64 lo = std::min(edgeA[ax], edgeB[ax]), hi = std::max(edgeA[ax], edgeB[ax]);
                // A link across a tile border may cover just part of the edge, from bmin to bmax
                // in 255ths. On an edge from 0 to 1000, 51 and 102 mean 200 to 400: a ray crossing
                // at 300 takes this link, one at 450 tries the next.
                const i64 lmin = lo + (hi - lo) * link.bmin / 255, lmax = lo + (hi - lo) * link.bmax / 255;
                if (c < lmin || c > lmax) continue;
            }
            next = link.ref;
            break;
        }
        if (!next) break;
        const SNMPoly* np = GetPolyByRef(next);
        if (!np || (np->flags != 0 && (np->flags & filter))) break;
        cur = next;
    }
    if (hitNormal && edgeA) {
        // Perpendicular to the last exit edge and as long as it, not scaled to a unit: an edge
        // from the origin to x 10 gives z -10. If no exit edge was found, the normal stays zero.
        hitNormal[0] = edgeB[2] - edgeA[2];
        hitNormal[1] = 0;
        hitNormal[2] = edgeA[0] - edgeB[0];
    }
    if (hitPos) at(t, hitPos);
    return 1;
}
