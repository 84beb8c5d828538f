// Read-only polygon queries of the mesh: polygons in a box or under a point, nearest polygons, closest points,
// heights, portals between linked polygons and off-mesh end points.
#include <algorithm>
#include <cstring>

#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"

namespace {

// Size of the stack arrays that hold candidates of a box query. Collection stops at this many, in
// tile row order, so the nearest-polygon and height searches choose among the first 128 found.
constexpr i32 kQueryMax = 128;

// The filter is an exclusion mask: one shared bit rejects the polygon. Flags 6 with filter 2 are
// rejected, flags 4 with filter 2 pass, and filter 0 lets everything through.
inline bool PassFilter(const SNMPoly& p, u32 filter) { return p.flags == 0 || (p.flags & filter) == 0; }

// The polygon's vertices gathered as nv x 3 values.
i32 GatherVerts(const SNMMeshTile* tile, const SNMPoly& poly, i32* out) {
    // A vertex is three i32 values, hence 12 bytes. The buffer must hold vertCount * 3 values;
    // callers here size it for SNM_VERTS_PER_POLYGON.
    for (i32 j = 0; j < poly.vertCount; ++j) std::memcpy(&out[j * 3], &tile->verts[poly.verts[j] * 3], 12);
    return poly.vertCount;
}

// Vertex k of detail triangle tri of a polygon: its own vertex or a detail vertex.
const i32* DetailVert(const SNMMeshTile* tile, const SNMPoly& poly, const SNMDetailMesh& dm, u8 k) {
    // Detail triangle indices count the polygon's own vertices first. With vertCount 5 and
    // vertBase 40, index 3 is the polygon's fourth vertex and index 7 is detail vertex 40 + (7 -
    // 5) = 42.
    if (k < poly.vertCount) return &tile->verts[poly.verts[k] * 3];
    return &tile->detailVerts[(dm.vertBase + (k - poly.vertCount)) * 3];
}

// Detail meshes share the polygon index. Null means that there is no surface to measure: the
// polygon is not ground, its index lies past the detail meshes, or it has no triangles.
const SNMDetailMesh* DetailOf(const SNMMeshTile* tile, u32 ip) {
    const SNMPoly& poly = tile->polys[ip];
    if (poly.GetType() != SNM_POLYTYPE_GROUND || ip >= static_cast<u32>(tile->header->detailMeshCount)) return nullptr;
    const SNMDetailMesh* dm = &tile->detailMeshes[ip];
    return dm->triCount ? dm : nullptr;
}

// The quantised query box of a tile's bounding-volume tree.
void QuantBox(const SNMTileHeader* h, i32 shift, const i64* qmin, const i64* qmax, u16* lo, u16* hi) {
    // The mask keeps the shift count within 0..31. The tile's extent shifted by it has to fit 16
    // bits, since the results are cast to u16.
    const u32 s = static_cast<u32>(shift) & 31u;
    for (int k = 0; k < 3; ++k) {
        const i64 bmin = h->bmin[k], bmax = h->bmax[k];
        // Low bounds round down to even and high bounds round up to odd, so quantising widens the
        // box and does not lose a touching polygon. With bmin 0 and shift 4, a query from 100 to
        // 112 gives 100 >> 4 = 6, so lo 6, and 112 >> 4 = 7, so hi (7 + 1) | 1 = 9. Values outside
        // the tile are clamped to its edge, so a box wholly below bmin still covers cells 0..1.
        lo[k] = qmin[k] < bmin ? 0 : static_cast<u16>(((std::min(qmin[k], bmax) - bmin) >> s) & 0xFFFE);
        hi[k] = qmax[k] < bmin ? 1 : static_cast<u16>((((std::min(qmax[k], bmax) - bmin) >> s) + 1) | 1);
    }
}

// Both ends are inclusive, so boxes that merely touch count as overlapping.
inline bool Overlap(const u16* lo, const u16* hi, const SNMBVNode& n) {
    return lo[0] <= n.bmax[0] && hi[0] >= n.bmin[0] && lo[1] <= n.bmax[1] && hi[1] >= n.bmin[1] &&
           lo[2] <= n.bmax[2] && hi[2] >= n.bmin[2];
}

}  // namespace

// Collects polygons by bounding box, not by outline, so a hit may have no surface inside the box.
// Uses the tile's tree when there is one and otherwise scans all polygons. Returns how many
// references were written, at most maxRefs; a null or empty tile gives 0.
i32 SNMNavMesh::queryPolygonsInTile(const SNMMeshTile* tile, const i32* qmin, const i32* qmax, u32 filter, u32* refs,
                                    i32 maxRefs) const {
    if (!tile || !tile->header) return 0;
    const u32 base = GetTilePolyRefBase(tile);
    i32 n = 0;
    if (tile->bvTree) {
        const i64 a[3] = {qmin[0], qmin[1], qmin[2]}, b[3] = {qmax[0], qmax[1], qmax[2]};
        u16 lo[3], hi[3];
        QuantBox(tile->header, m_params.bvShift, a, b, lo, hi);
        i64 i = 0;
        const i64 end = tile->header->bvNodeCount;
        // The tree is a flat array in depth-first order, walked without a stack. A leaf holds its
        // polygon index in i; an inner node holds the negated size of its subtree.
        while (i < end) {
            const SNMBVNode& node = tile->bvTree[i];
            const bool overlap = Overlap(lo, hi, node);
            const bool leaf = node.i >= 0;
            if (leaf && overlap && n < maxRefs && PassFilter(tile->polys[node.i], filter))
                refs[n++] = base | static_cast<u32>(node.i);
            // An overlapping inner node is entered by stepping to the next entry. A missed one is
            // skipped whole: at entry 3 with i = -5 the walk goes on at 8. As i is negative there,
            // the index still moves forward.
            if (overlap || leaf) ++i;
            else i -= node.i;
        }
        return n;
    }
    // Without a tree the bounds are built from the vertices and compared unquantised, so this scan
    // can return fewer polygons than the widened tree test would.
    for (i32 i = 0; i < tile->header->polyCount; ++i) {
        const SNMPoly& p = tile->polys[i];
        // The bounds are seeded from the first vertex, so a polygon without vertices has to be
        // passed over first.
        if (p.vertCount == 0) continue;
        i32 bmin[3], bmax[3];
        std::memcpy(bmin, &tile->verts[p.verts[0] * 3], 12);
        std::memcpy(bmax, bmin, 12);
        for (i32 j = 1; j < p.vertCount; ++j) {
            const i32* v = &tile->verts[p.verts[j] * 3];
            for (int k = 0; k < 3; ++k) {
                bmin[k] = std::min(bmin[k], v[k]);
                bmax[k] = std::max(bmax[k], v[k]);
            }
        }
        const bool overlap = qmin[0] <= bmax[0] && qmax[0] >= bmin[0] && qmin[1] <= bmax[1] && qmax[1] >= bmin[1] &&
                             qmin[2] <= bmax[2] && qmax[2] >= bmin[2];
        if (overlap && n < maxRefs && PassFilter(p, filter)) refs[n++] = base | static_cast<u32>(i);
    }
    return n;
}

i32 SNMNavMesh::QueryPolygons(const i32* centre, const i32* extents, u32 filter, u32* refs, i32 maxRefs) const {
    if (!m_initialised || maxRefs <= 0) return 0;
    i32 qmin[3], qmax[3];
    for (int k = 0; k < 3; ++k) {
        // The sums are formed in 64 bits and clamped, so a box near the edge of the i32 range is
        // cut off there instead of wrapping round to the other side.
        qmin[k] = static_cast<i32>(std::max<i64>(INT32_MIN, static_cast<i64>(centre[k]) - extents[k]));
        qmax[k] = static_cast<i32>(std::min<i64>(INT32_MAX, static_cast<i64>(centre[k]) + extents[k]));
    }
    i32 minx, miny, maxx, maxy;
    CalcTileLoc(qmin, minx, miny);
    CalcTileLoc(qmax, maxx, maxy);
    i32 n = 0;
    // The counters are 64-bit so that a last tile coordinate of INT32_MAX cannot overflow them and
    // keep the loop from ending.
    for (i64 y = miny; y <= maxy; ++y) {
        for (i64 x = minx; x <= maxx; ++x) {
            const SNMMeshTile* tile = GetTileAt(static_cast<i32>(x), static_cast<i32>(y));
            if (!tile) continue;
            // Each tile appends behind the earlier results and gets just the room that is left.
            n += queryPolygonsInTile(tile, qmin, qmax, filter, refs + n, maxRefs - n);
            if (n >= maxRefs) return n;
        }
    }
    return n;
}

// Even-odd test in the x/z plane: a ray towards larger x flips the result at every edge it
// crosses, and an odd count means inside. Height is ignored, so callers have to limit it
// themselves.
i32 SNMNavMesh::pointInPoly2(i32 nverts, const i32* verts, const i32* p) {
    if (nverts < 1) return 0;
    i32 c = 0;
    for (i32 i = 0, j = nverts - 1; i < nverts; j = i++) {
        const i32* vi = &verts[i * 3];
        const i32* vj = &verts[j * 3];
        // Comparing with > on both ends makes the edge half-open: a vertex shared by two edges is
        // not counted twice, and an edge of constant z is skipped, which keeps the divisor below
        // from being zero.
        if ((vi[2] > p[2]) != (vj[2] > p[2])) {
            // The x at which the edge crosses the point's z. From (0, 0) to (10, 20) in x/z, a
            // point at z 10 gives 10 * 10 / 20 = 5, so a point at x 3 flips the result and one at
            // x 5 does not.
            const i64 x = (static_cast<i64>(vj[0]) - vi[0]) * (static_cast<i64>(p[2]) - vi[2]) /
                              (static_cast<i64>(vj[2]) - vi[2]) +
                          vi[0];
            if (p[0] < x) c = !c;
        }
    }
    return c;
}

namespace {

// Walks a tile's tree for polygons whose outline holds the point within 100 units of height.
template <class F>
void PointWalk(const SNMNavMesh* mesh, const SNMMeshTile* tile, const i32* point, u32 filter, i32 bvShift, F&& hit) {
    // There is no linear fallback here: a tile without a tree yields no hits.
    if (!tile || !tile->header || !tile->bvTree) return;
    // Widened before the 100 is applied, so heights at the i32 limits do not overflow. This range
    // is tested against the quantised node boxes, not against the surface under the point, so the
    // height limit is a coarse one.
    const i64 a[3] = {point[0], static_cast<i64>(point[1]) - 100, point[2]};
    const i64 b[3] = {point[0], static_cast<i64>(point[1]) + 100, point[2]};
    u16 lo[3], hi[3];
    QuantBox(tile->header, bvShift, a, b, lo, hi);
    const u32 base = mesh->GetTilePolyRefBase(tile);
    i64 i = 0;
    const i64 end = tile->header->bvNodeCount;
    while (i < end) {
        const SNMBVNode& node = tile->bvTree[i];
        const bool overlap = Overlap(lo, hi, node);
        const bool leaf = node.i >= 0;
        if (leaf && overlap) {
            const SNMPoly& poly = tile->polys[node.i];
            i32 verts[SNM_VERTS_PER_POLYGON * 3];
            if (PassFilter(poly, filter) && SNMNavMesh::pointInPoly2(GatherVerts(tile, poly, verts), verts, point)) {
                // The callback decides whether to go on; false ends the walk at once.
                if (!hit(base | static_cast<u32>(node.i))) return;
            }
        }
        if (overlap || leaf) ++i;
        else i -= node.i;
    }
}

}  // namespace

// Stops at the first hit, so it writes at most one reference however large maxRefs is.
// queryPolygonsInTile2 is the variant that collects several.
i32 SNMNavMesh::queryPolygonsInTile(const SNMMeshTile* tile, const i32* point, u32 filter, u32* refs,
                                    i32 maxRefs) const {
    if (maxRefs <= 0) return 0;
    i32 n = 0;
    PointWalk(this, tile, point, filter, m_params.bvShift, [&](u32 ref) {
        refs[n++] = ref;
        return false;
    });
    return n;
}

i32 SNMNavMesh::queryPolygonsInTile2(const SNMMeshTile* tile, const i32* point, u32 filter, u32* refs,
                                     i32 maxRefs) const {
    if (maxRefs <= 0) return 0;
    i32 n = 0;
    PointWalk(this, tile, point, filter, m_params.bvShift, [&](u32 ref) {
        refs[n++] = ref;
        // The room is checked after the write, which is why maxRefs <= 0 must be turned away
        // before the walk.
        return n < maxRefs;
    });
    return n;
}

// Looks in the one tile that contains the point. Where no tile is loaded the null pointer is
// passed on, and PointWalk answers it with no hits.
i32 SNMNavMesh::QueryPolygons(const i32* point, u32 filter, u32* refs, i32 maxRefs) const {
    if (!m_initialised) return 0;
    i32 tx, ty;
    CalcTileLoc(point, tx, ty);
    return queryPolygonsInTile(GetTileAt(tx, ty), point, filter, refs, maxRefs);
}

i32 SNMNavMesh::QueryPolygons2(const i32* point, u32 filter, u32* refs, i32 maxRefs) const {
    if (!m_initialised) return 0;
    i32 tx, ty;
    CalcTileLoc(point, tx, ty);
    return queryPolygonsInTile2(GetTileAt(tx, ty), point, filter, refs, maxRefs);
}

// Returns the first hit in tree order, or 0. Heights of stacked polygons are not compared; the
// FindLowPoint overloads do that.
u32 SNMNavMesh::FindLowPoint2(const i32* point, u32 filter, i32*) const {
    u32 ref = 0;
    return QueryPolygons(point, filter, &ref, 1) ? ref : 0;
}

u32 SNMNavMesh::FindLowPoint3(const i32* point, u32 filter, i32*, u32* refs, u32& count) const {
    // count is the capacity of refs on entry and the number found on return. It is capped at
    // INT32_MAX because a larger value would turn negative in the cast and be taken for no room.
    count = static_cast<u32>(QueryPolygons2(point, filter, refs, static_cast<i32>(std::min<u32>(count, INT32_MAX))));
    return count;
}

// Tries every detail triangle and keeps the point with the smallest squared distance; on a tie the
// earlier triangle stays. Returns 0 and leaves closest untouched when the polygon has no detail
// triangles. closest may be null.
i32 SNMNavMesh::ClosestOnDetail(const SNMMeshTile* tile, u32 ip, const i32* pos, i32* closest) const {
    const SNMDetailMesh* dm = DetailOf(tile, ip);
    if (!dm) return 0;
    const SNMPoly& poly = tile->polys[ip];
    i64 best = INT64_MAX;
    for (i32 t = 0; t < dm->triCount; ++t) {
        const u8* tri = &tile->detailTris[(dm->triBase + t) * 4];
        i32 pt[3];
        IClosestPtPointTriangle(pt, pos, DetailVert(tile, poly, *dm, tri[0]), DetailVert(tile, poly, *dm, tri[1]),
                                DetailVert(tile, poly, *dm, tri[2]));
        i64 d = 0;
        for (int k = 0; k < 3; ++k) d += (static_cast<i64>(pt[k]) - pos[k]) * (static_cast<i64>(pt[k]) - pos[k]);
        if (d < best) {
            best = d;
            if (closest) std::memcpy(closest, pt, sizeof(pt));
        }
    }
    return 1;
}

// Returns 1 whether or not a point was found: without detail triangles closest keeps its old
// contents. Code that must tell the cases apart uses ClosestOnDetail, as NearestOf does.
i32 SNMNavMesh::closestPointOnPolyInTile(const SNMMeshTile* tile, u32 ip, const i32* pos, i32* closest) const {
    ClosestOnDetail(tile, ip, pos, closest);
    return 1;
}

i32 SNMNavMesh::IclosestPointOnPolyInTile(const SNMMeshTile* tile, u32 ip, const i32* pos, i32* closest) const {
    return closestPointOnPolyInTile(tile, ip, pos, closest);
}

i32 SNMNavMesh::ClosestPointOnPoly(u32 ref, const i32* pos, i32* closest) const {
    i32 ip = 0;
    const SNMMeshTile* tile = GetTileByPolyRef(ref, &ip);
    if (!tile) return 0;
    return closestPointOnPolyInTile(tile, static_cast<u32>(ip), pos, closest);
}

// Reaches the mesh's closest-point helper that reports a polygon without detail triangles.
struct SNMMeshAccess {
    static i32 Closest(const SNMNavMesh* mesh, const SNMMeshTile* tile, u32 ip, const i32* pos, i32* out) {
        return mesh->ClosestOnDetail(tile, ip, pos, out);
    }
};

namespace {

// Nearest of candidate polygons; one without detail triangles has no closest point and is passed over.
template <class TileOf>
u32 NearestOf(const SNMNavMesh* mesh, const u32* polys, i32 n, const i32* centre, i32* nearest, TileOf&& tileOf) {
    // Squared distances have to be below 2^31 - 1, so a polygon counts as near up to about 46340
    // units: 46340 squared is 2147395600, while 46341 squared is already too large.
    i64 best = 0x7FFFFFFF;
    u32 result = 0;
    // The polygon index sits in the low bits of a reference; with 10 polygon bits the mask is
    // 1023.
    const u32 mask = (1u << mesh->GetPolyBits()) - 1;
    for (i32 i = 0; i < n; ++i) {
        const SNMMeshTile* tile = tileOf(polys[i]);
        i32 pt[3];
        if (!tile || !SNMMeshAccess::Closest(mesh, tile, polys[i] & mask, centre, pt)) continue;
        i64 d = 0;
        for (int k = 0; k < 3; ++k) d += (static_cast<i64>(pt[k]) - centre[k]) * (static_cast<i64>(pt[k]) - centre[k]);
        if (d < best) {
            best = d;
            result = polys[i];
            if (nearest) std::memcpy(nearest, pt, sizeof(pt));
        }
    }
    return result;
}

}  // namespace

// The box selects candidates by their bounds, while the distance is measured in 3D from the centre
// to the detail surface. The point returned can therefore lie outside the extents. Returns 0 when
// nothing qualifies, and nearest is then not written.
u32 SNMNavMesh::FindNearestPoly(const i32* centre, const i32* extents, u32 filter, i32* nearest) const {
    u32 polys[kQueryMax];
    const i32 n = QueryPolygons(centre, extents, filter, polys, kQueryMax);
    return NearestOf(this, polys, n, centre, nearest, [this](u32 ref) { return GetTileByPolyRef(ref, nullptr); });
}

u32 SNMNavMesh::IfindNearestPolyInTile(const SNMMeshTile* tile, const i32* centre, const i32* extents, u32 filter,
                                       i32* nearest) const {
    i32 qmin[3], qmax[3];
    for (int k = 0; k < 3; ++k) {
        qmin[k] = static_cast<i32>(std::max<i64>(INT32_MIN, static_cast<i64>(centre[k]) - extents[k]));
        qmax[k] = static_cast<i32>(std::min<i64>(INT32_MAX, static_cast<i64>(centre[k]) + extents[k]));
    }
    u32 polys[kQueryMax];
    const i32 n = queryPolygonsInTile(tile, qmin, qmax, filter, polys, kQueryMax);
    // All candidates come from this tile, so the lookup hands it back without decoding the
    // reference.
    return NearestOf(this, polys, n, centre, nearest, [tile](u32) { return tile; });
}

i32 SNMNavMesh::ClosestPointOnPolyBoundary(u32 ref, const i32* pos, i32* closest) const {
    i32 ip = 0;
    const SNMMeshTile* tile = GetTileByPolyRef(ref, &ip);
    if (!tile) return 0;
    const SNMPoly& poly = tile->polys[ip];
    i32 verts[SNM_VERTS_PER_POLYGON * 3], ed[SNM_VERTS_PER_POLYGON], et[SNM_VERTS_PER_POLYGON];
    const i32 nv = GatherVerts(tile, poly, verts);
    // A non-zero result means that pos needs no moving to an edge: it is returned as it is, with
    // its own height. Otherwise ed holds the distance to each edge and et the position along it.
    if (DistancePtPolyEdgesSqr(pos, verts, nv, ed, et)) {
        if (closest) std::memcpy(closest, pos, 12);
        return 1;
    }
    i32 dmin = 0x7FFFFFFF, imin = 0;
    for (i32 i = 0; i < nv; ++i) {
        if (ed[i] < dmin) {
            dmin = ed[i];
            imin = i;
        }
    }
    const i32* va = &verts[imin * 3];
    // The last edge runs back to vertex 0.
    const i32* vb = &verts[((imin + 1) % nv) * 3];
    if (closest) {
        // et is a 16.16 fraction, so 65536 is the far end of the edge. Between 100 and 300 with et
        // 32768 the result is 100 + (200 * 32768 >> 16) = 200. Height is interpolated in the same
        // way.
        for (int k = 0; k < 3; ++k)
            closest[k] = static_cast<i32>(va[k] + (((static_cast<i64>(vb[k]) - va[k]) * et[imin]) >> 16));
    }
    return 1;
}

i32 SNMNavMesh::GetPolyHeight(u32 ref, const i32* pos, i32* height) const {
    i32 ip = 0;
    const SNMMeshTile* tile = GetTileByPolyRef(ref, &ip);
    if (!tile) return 0;
    const SNMPoly& poly = tile->polys[ip];
    if (poly.GetType() == SNM_POLYTYPE_OFFMESH_CONNECTION) {
        const i32* a = &tile->verts[poly.verts[0] * 3];
        const i32* b = &tile->verts[poly.verts[1] * 3];
        const i64 d0 = Vdist(pos, a), d1 = Vdist(pos, b);
        // A connection has no surface, so its height is weighted by the distances to its two ends.
        // With end heights 100 and 200 and distances 30 and 10 it is 100 + 30 * 100 / 40 = 175.
        // When both distances are 0 the first end's height is taken, which avoids dividing by
        // zero.
        const i32 h = d0 + d1 == 0 ? a[1] : static_cast<i32>(a[1] + d0 * (static_cast<i64>(b[1]) - a[1]) / (d0 + d1));
        if (height) *height = h;
        return 1;
    }
    const SNMDetailMesh* dm = DetailOf(tile, static_cast<u32>(ip));
    if (!dm) return 0;
    // The first triangle that covers pos gives the height. If none does, the result is 0 and
    // height is not written, which callers use to drop candidates that are merely close by.
    for (i32 t = 0; t < dm->triCount; ++t) {
        const u8* tri = &tile->detailTris[(dm->triBase + t) * 4];
        i32 h = 0;
        if (ClosestHeightPointTriangle(pos, DetailVert(tile, poly, *dm, tri[0]), DetailVert(tile, poly, *dm, tri[1]),
                                       DetailVert(tile, poly, *dm, tri[2]), h)) {
            if (height) *height = h;
            return 1;
        }
    }
    return 0;
}

u32 SNMNavMesh::FindLowPoint(const i32* centre, const i32* extents, u32 filter, i32* height) const {
    u32 polys[kQueryMax];
    const i32 n = QueryPolygons(centre, extents, filter, polys, kQueryMax);
    i64 best = 0x7FFFFFFF;
    u32 result = 0;
    i32 bestH = 0;
    for (i32 i = 0; i < n; ++i) {
        i32 h = 0;
        if (!GetPolyHeight(polys[i], centre, &h)) continue;
        const i64 d = static_cast<i64>(centre[1]) - h;
        // Takes the surface closest in height to the centre, but none more than 100 above it. For
        // centre height 1000, a surface at 1150 is rejected, and 950 (distance 50) wins over 1080
        // (distance 80).
        if (d >= -100 && (d < 0 ? -d : d) < best) {
            best = d < 0 ? -d : d;
            result = polys[i];
            bestH = h;
        }
    }
    if (result && height) *height = bestH;
    return result;
}

// Searches the whole column from the bottom of the mesh up to just above pos. For pos height 1000
// and mesh origin 0 the box is centred at 500 with half height 700, so it spans -200 to 1200.
u32 SNMNavMesh::FindLowPoint(const i32* pos, u32 filter, i32* height) const {
    const i64 below = static_cast<i64>(pos[1]) - m_orig[1];
    const i32 centre[3] = {pos[0], static_cast<i32>((static_cast<i64>(pos[1]) + m_orig[1]) / 2), pos[2]};
    const i32 ext[3] = {100, static_cast<i32>(std::min<i64>(INT32_MAX, below / 2 + 200)), 100};
    u32 polys[kQueryMax];
    const i32 n = QueryPolygons(centre, ext, filter, polys, kQueryMax);
    // The starting limit lets a surface lie up to just under 100 below the mesh origin.
    i64 best = below + 100;
    u32 result = 0;
    i32 bestH = 0;
    for (i32 i = 0; i < n; ++i) {
        i32 h = 0;
        if (!GetPolyHeight(polys[i], pos, &h)) continue;
        const i64 d = static_cast<i64>(pos[1]) - h;
        // The difference keeps its sign here, unlike in the overload with extents, so the highest
        // surface at most 100 above pos wins. At height 1000, a surface at 1050 (d = -50) beats
        // one at 990 (d = 10).
        if (d >= -100 && d < best) {
            best = d;
            result = polys[i];
            bestH = h;
        }
    }
    if (result && height) *height = bestH;
    return result;
}

// Filter 0 admits all polygons. The query compares bounds, so the candidates' detail triangles are
// then tested against the box itself.
i32 SNMNavMesh::BoxInsect(const i32* centre, const i32* extents) const {
    u32 polys[kQueryMax];
    const i32 n = QueryPolygons(centre, extents, 0, polys, kQueryMax);
    if (n == 0) return 0;
    float fc[3], fe[3];
    VcopyItoF(fc, centre);
    VcopyItoF(fe, extents);
    for (i32 i = 0; i < n; ++i) {
        i32 ip = 0;
        const SNMMeshTile* tile = GetTileByPolyRef(polys[i], &ip);
        if (!tile) return 0;
        const SNMDetailMesh* dm = DetailOf(tile, static_cast<u32>(ip));
        // Polygons without a detail surface, off-mesh connections among them, do not count as an
        // intersection.
        if (!dm) continue;
        const SNMPoly& poly = tile->polys[ip];
        for (i32 t = 0; t < dm->triCount; ++t) {
            const u8* tri = &tile->detailTris[(dm->triBase + t) * 4];
            float v[3][3];
            for (int k = 0; k < 3; ++k) VcopyItoF(v[k], DetailVert(tile, poly, *dm, tri[k]));
            if (STriBoxOverlap(fc, fe, v)) return 1;
        }
    }
    return 0;
}

i32 SNMNavMesh::GetPolyCenterPoint(u32 ref, i32* out) const {
    if (!m_tiles) return 0;
    u32 salt, slot, ip;
    DecodePolyId(ref, salt, slot, ip);
    // The slot is checked here and the polygon index in the overload below. The salt takes no part
    // in the lookup.
    if (slot >= static_cast<u32>(m_maxTiles) || !m_tiles[slot].header) return 0;
    return GetPolyCenterPoint(&m_tiles[slot], ip, out);
}

// The mean of the vertices, which is not the centre of area and need not lie on the detail
// surface. Sums are 64-bit and the division truncates: x values 0, 10 and 10 give 6.
i32 SNMNavMesh::GetPolyCenterPoint(const SNMMeshTile* tile, u32 ip, i32* out) const {
    if (!tile || !tile->data || !tile->header || ip >= static_cast<u32>(tile->header->polyCount)) return 0;
    const SNMPoly& poly = tile->polys[ip];
    if (poly.vertCount == 0) return 0;
    i64 sum[3] = {0, 0, 0};
    for (i32 j = 0; j < poly.vertCount; ++j) {
        for (int k = 0; k < 3; ++k) sum[k] += tile->verts[poly.verts[j] * 3 + k];
    }
    for (int k = 0; k < 3; ++k) out[k] = static_cast<i32>(sum[k] / poly.vertCount);
    return 1;
}

// Finds the segment through which a path passes from one polygon into a linked neighbour. Returns
// 0 if fromPoly has no link to the target. left and right follow the vertex order of fromPoly's
// edge.
i32 SNMNavMesh::getPortalPoints(u32 from, const SNMPoly* fromPoly, const SNMMeshTile* fromTile, u32 to,
                                const SNMPoly* toPoly, const SNMMeshTile* toTile, i32* left, i32* right) const {
    const SNMPolyLink* link = nullptr;
    for (u32 i = fromPoly->firstLink; i != SNM_NULL_LINK; i = fromTile->links[i].next) {
        if (fromTile->links[i].ref == to) {
            link = &fromTile->links[i];
            break;
        }
    }
    if (!link) return 0;
    // A connection is entered and left at a single vertex, so the portal shrinks to a point with
    // left equal to right. The link's edge number picks the end.
    if (fromPoly->GetType() == SNM_POLYTYPE_OFFMESH_CONNECTION) {
        const i32* v = &fromTile->verts[fromPoly->verts[link->edge % fromPoly->vertCount] * 3];
        std::memcpy(left, v, 12);
        std::memcpy(right, v, 12);
        return 1;
    }
    if (toPoly->GetType() == SNM_POLYTYPE_OFFMESH_CONNECTION) {
        // The ground polygon's link does not tell which end of the connection it meets, so the
        // connection's own link back to it is looked up. Without one there is no portal.
        for (u32 i = toPoly->firstLink; i != SNM_NULL_LINK; i = toTile->links[i].next) {
            if (toTile->links[i].ref != from) continue;
            const i32* v = &toTile->verts[toPoly->verts[toTile->links[i].edge % toPoly->vertCount] * 3];
            std::memcpy(left, v, 12);
            std::memcpy(right, v, 12);
            return 1;
        }
        return 0;
    }
    const i32 nv = fromPoly->vertCount;
    std::memcpy(left, &fromTile->verts[fromPoly->verts[link->edge % nv] * 3], 12);
    std::memcpy(right, &fromTile->verts[fromPoly->verts[(link->edge + 1) % nv] * 3], 12);
    // Side 0xFF leaves the edge whole. For other sides the link may cover just part of it, because
    // the neighbour across the border can have shorter edges.
    if (link->side != 0xFF) {
        // Sides 0 and 4 are borders running along z, 2 and 6 along x. Other sides are not clipped.
        const int ax = (link->side == 0 || link->side == 4) ? 2 : (link->side == 2 || link->side == 6) ? 0 : -1;
        if (ax >= 0) {
            const i64 lo = std::min(left[ax], right[ax]), hi = std::max(left[ax], right[ax]);
            // bmin and bmax are fractions of 255, measured from the lower coordinate. An edge from
            // 1000 to 2020 with bmin 51 and bmax 204 is cut to 1204..1816.
            const i64 lmin = lo + (hi - lo) * link->bmin / 255;
            const i64 lmax = lo + (hi - lo) * link->bmax / 255;
            // Clamping each end separately keeps left and right in order whichever way the edge
            // runs. The inner max is needed because std::clamp is undefined when its lower bound
            // exceeds the upper.
            left[ax] = static_cast<i32>(std::clamp<i64>(left[ax], lmin, std::max(lmin, lmax)));
            right[ax] = static_cast<i32>(std::clamp<i64>(right[ax], lmin, std::max(lmin, lmax)));
        }
    }
    return 1;
}

i32 SNMNavMesh::getPortalPoints(u32 from, u32 to, i32* left, i32* right, u8& fromType, u8& toType) const {
    i32 fi = 0, ti = 0;
    const SNMMeshTile* fromTile = GetTileByPolyRef(from, &fi);
    const SNMMeshTile* toTile = GetTileByPolyRef(to, &ti);
    if (!fromTile || !toTile) return 0;
    const SNMPoly* fromPoly = &fromTile->polys[fi];
    const SNMPoly* toPoly = &toTile->polys[ti];
    // The types are set before the link is looked up, so they are valid even when the call then
    // returns 0 because the polygons are not linked.
    fromType = fromPoly->GetType();
    toType = toPoly->GetType();
    return getPortalPoints(from, fromPoly, fromTile, to, toPoly, toTile, left, right);
}

i32 SNMNavMesh::getEdgeMidPoint(u32 from, u32 to, i32* mid) const {
    i32 left[3], right[3];
    u8 ft, tt;
    if (!getPortalPoints(from, to, left, right, ft, tt)) return 0;
    for (int k = 0; k < 3; ++k) mid[k] = static_cast<i32>((static_cast<i64>(left[k]) + right[k]) / 2);
    return 1;
}

i32 SNMNavMesh::getEdgeMidPoint(u32 from, const SNMPoly* fromPoly, const SNMMeshTile* fromTile, u32 to,
                                const SNMPoly* toPoly, const SNMMeshTile* toTile, i32* mid, u32* length) const {
    i32 left[3], right[3];
    if (!getPortalPoints(from, fromPoly, fromTile, to, toPoly, toTile, left, right)) return 0;
    // At an off-mesh connection both ends coincide, so the squared length is 0 and mid is the
    // vertex itself.
    i64 sq = 0;
    for (int k = 0; k < 3; ++k) {
        mid[k] = static_cast<i32>((static_cast<i64>(left[k]) + right[k]) / 2);
        sq += (static_cast<i64>(right[k]) - left[k]) * (static_cast<i64>(right[k]) - left[k]);
    }
    if (length) *length = static_cast<u32>(G_NavIntMath.Sqrt(sq));
    return 1;
}

// Gives the two ends in travel order for a path that arrives from prevRef. start and end must not
// be null; both stay unwritten when 0 is returned.
i32 SNMNavMesh::GetOffMeshConnectionPolyEndPoints(u32 prevRef, u32 ref, i32* start, i32* end) const {
    i32 ip = 0;
    const SNMMeshTile* tile = GetTileByPolyRef(ref, &ip);
    if (!tile) return 0;
    const SNMPoly& poly = tile->polys[ip];
    if (poly.GetType() != SNM_POLYTYPE_OFFMESH_CONNECTION) return 0;
    i32 idx0 = 0, idx1 = 1;
    for (u32 i = poly.firstLink; i != SNM_NULL_LINK; i = tile->links[i].next) {
        // Links with edge 0 are attached to vertex 0. If the first of them leads to prevRef, the
        // path enters there and runs from vertex 0 to 1; if it leads elsewhere, the path came in
        // at the other end and the order is swapped. With no such link the order stays 0 to 1.
        if (tile->links[i].edge != 0) continue;
        if (tile->links[i].ref != prevRef) {
            idx0 = 1;
            idx1 = 0;
        }
        break;
    }
    std::memcpy(start, &tile->verts[poly.verts[idx0] * 3], 12);
    std::memcpy(end, &tile->verts[poly.verts[idx1] * 3], 12);
    return 1;
}
