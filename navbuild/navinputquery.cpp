// Questions the editor asks of its input geometry, the hand-over of accurate and link triangles to the
// navigation mesh, and the drawing of the editing marks.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"
#include "navbuild/navdebugdraw.h"
#include "navbuild/navinputgeom.h"

namespace {

// Points within this much on every axis are one vertex of the mesh.
constexpr float kWeld = 0.02f;
// Grid cells twice the tolerance: two points that weld always lie in the same or neighbouring cells.
constexpr float kWeldCell = 2 * kWeld;

// Truncation that saturates (and takes NaN as 0) instead of being undefined.
inline i64 SatI64(double v) {
    if (!(v == v)) return 0;
    if (v <= -9.2e18) return INT64_MIN;
    if (v >= 9.2e18) return INT64_MAX;
    return static_cast<i64>(v);
}
// The clamp works on the 64-bit value, so 3e9 becomes 2147483647 and NaN becomes 0 before the
// narrowing cast.
inline i32 SatI32(float v) {
    const i64 w = SatI64(v);
    return w < INT32_MIN ? INT32_MIN : (w > INT32_MAX ? INT32_MAX : static_cast<i32>(w));
}

// Welds points by a quantised key and a look at the neighbouring cells; the first point entered wins.
class SPointWelder {
public:
    // The index of a stored point within kWeld of p on every axis, or 0xFFFFFFFF.
    u32 Find(const float* p) const {
        // Looks through the 27 cells around p and returns the lowest mesh index that matches, so
        // the order of cells and buckets does not matter. Along one axis 0.039 lies in cell 0 and
        // 0.041 in cell 1 although they are 0.002 apart; the neighbouring cells are needed for
        // such pairs.
        i64 c[3];
        Cell(p, c);
        u32 best = 0xFFFFFFFF;
        for (i64 dx = -1; dx <= 1; ++dx) {
            for (i64 dy = -1; dy <= 1; ++dy) {
                for (i64 dz = -1; dz <= 1; ++dz) {
                    const auto it = m_cells.find(Key(c[0] + dx, c[1] + dy, c[2] + dz));
                    if (it == m_cells.end()) continue;
                    for (u32 k : it->second) {
                        const float* q = &m_points[k * 3];
                        // The distance is tested here because two cells may share a key and a
                        // neighbouring cell reaches beyond the tolerance. A NaN coordinate fails
                        // the comparison and so matches nothing.
                        if (std::fabs(p[0] - q[0]) <= kWeld && std::fabs(p[1] - q[1]) <= kWeld &&
                            std::fabs(p[2] - q[2]) <= kWeld && m_index[k] < best) {
                            best = m_index[k];
                        }
                    }
                }
            }
        }
        return best;
    }
    // Files the point under its own cell alone; Find does the neighbour search. The entry number
    // is the size of m_index before the push, and m_points and m_index must grow together so that
    // k * 3 and k name the same entry.
    void Add(const float* p, u32 index) {
        i64 c[3];
        Cell(p, c);
        m_cells[Key(c[0], c[1], c[2])].push_back(static_cast<u32>(m_index.size()));
        m_points.insert(m_points.end(), {p[0], p[1], p[2]});
        m_index.push_back(index);
    }

private:
    // Floor instead of a plain cast keeps the cells evenly sized across zero: -0.01 goes to cell
    // -1, where truncation would put it into cell 0 together with 0.01.
    static void Cell(const float* p, i64* c) {
        for (int k = 0; k < 3; ++k) c[k] = SatI64(std::floor(static_cast<double>(p[k]) / kWeldCell));
    }
    static u64 Key(i64 x, i64 y, i64 z) {
        return (static_cast<u64>(x) * 0x9E3779B97F4A7C15ull) ^ (static_cast<u64>(y) * 0xC2B2AE3D27D4EB4Full) ^
               (static_cast<u64>(z) * 0x165667B19E3779F9ull);
    }
    std::unordered_map<u64, std::vector<u32>> m_cells;
    std::vector<float> m_points;  // 3 per entry
    std::vector<u32> m_index;     // the mesh's vertex index of each entry
};

// Heights are strict, so a point exactly on hmin or hmax is outside. The area is not looked at
// here; IsTriExsit skips volumes whose area is not 0 before it calls this.
inline bool InRemovalVolume(const SConvexVolume& v, const float* p) {
    return v.hmin < p[1] && p[1] < v.hmax && pointInPoly3(v.nverts, v.verts, p);
}

void Send(SDDDebugDraw* dd, const float* p, float lift, unsigned int col) { dd->Vertex(p[0], p[1] + lift, p[2], col); }

}  // namespace

// Tests the mesh triangles one after another, without the chunky index, and keeps the smallest
// fraction: hits at 0.7 and then 0.3 leave t at 0.3. t is set before the mesh check, so it is
// defined on every return; the return value tells a hit from a miss.
i32 SInputGeom::RaycastMesh(const float* src, const float* dst, float& t) const {
    t = 1.0f;
    if (!m_mesh) return 0;
    float sp[3], sq[3];
    TansToRealWorl(sp, src);
    TansToRealWorl(sq, dst);
    const float d[3] = {sq[0] - sp[0], sq[1] - sp[1], sq[2] - sp[2]};
    const float* verts = m_mesh->m_verts;
    i32 hit = 0;
    for (i32 i = 0; i < m_mesh->m_triCount; ++i) {
        const float* n = &m_mesh->m_normals[i * 3];
        if (d[0] * n[0] + d[1] * n[1] + d[2] * n[2] > 0) continue;  // seen from behind
        const i32* tri = &m_mesh->m_tris[i * 3];
        float th = 1.0f;
        if (intersectSegmentTriangle(sp, sq, &verts[tri[0] * 3], &verts[tri[1] * 3], &verts[tri[2] * 3], th)) {
            hit = 1;
            if (th < t) t = th;
        }
    }
    return hit;
}

// All three points must lie in the same removal volume. A triangle with two corners in one volume
// and the third in another is kept, and so is one that merely crosses a volume.
i32 SInputGeom::IsTriExsit(const float* a, const float* b, const float* c) const {
    float p[3][3];
    const float* in[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        const i32 q[3] = {SatI32(in[k][0]), SatI32(in[k][1]), SatI32(in[k][2])};
        VcopyItoF(p[k], q);
    }
    for (i32 v = 0; v < m_volumeCount; ++v) {
        const SConvexVolume& vol = m_volumes[v];
        if (vol.area != 0) continue;
        if (InRemovalVolume(vol, p[0]) && InRemovalVolume(vol, p[1]) && InRemovalVolume(vol, p[2])) return 0;
    }
    return 1;
}

i32 SInputGeom::VolInsectBox(const float* lo, const float* hi) const {
    if (!m_mesh || m_mesh->m_vertCount == 0 || !m_hasBox || !lo || !hi) return 1;
    const float c[3] = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f};
    const float h[3] = {(hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f};
    for (i32 v = 0; v < m_volumeCount; ++v) {
        const SConvexVolume& vol = m_volumes[v];
        if (vol.area == 0 || vol.nverts < 1) continue;
        // The height test is inclusive: a volume from 10 to 20 still counts for a box from 0 to
        // 10.
        if (lo[1] > vol.hmax || vol.hmin > hi[1]) continue;
        // Cuts the footprint into a fan around corner 0: four corners give the triangles 0-1-2 and
        // 0-2-3.
        for (i32 k = 1; k + 1 < vol.nverts; ++k) {
            const float* p[3] = {&vol.verts[0], &vol.verts[k * 3], &vol.verts[(k + 1) * 3]};
            float tri[3][3];
            for (int m = 0; m < 3; ++m) {
                tri[m][0] = p[m][0];
                // The corners are put at the box's middle height, so the 3D overlap test decides
                // on x and z alone; the heights were settled above.
                tri[m][1] = c[1];
                tri[m][2] = p[m][2];
            }
            if (STriBoxOverlap(c, h, tri)) return 1;
        }
    }
    return 0;
}

i32 SInputGeom::HaveTri(const float* lo, const float* hi) const {
    if (!m_mesh || m_mesh->m_vertCount == 0 || !m_hasBox || !lo || !hi) return 1;
    const float cy = (lo[1] + hi[1]) / 2;
    const float corners[4][3] = {{lo[0], cy, hi[2]}, {hi[0], cy, hi[2]}, {hi[0], cy, lo[2]}, {lo[0], cy, lo[2]}};
    // Table order decides where volumes overlap: the first one that holds the four corners gives
    // the answer and later ones are not asked. Deleting a volume moves the last one into its slot
    // and can thereby change the result.
    for (i32 v = 0; v < m_volumeCount; ++v) {
        const SConvexVolume& vol = m_volumes[v];
        // The middle height alone counts, so a box from 3 to 7 has cy 5 and misses a volume from 0
        // to 4 that it partly overlaps.
        if (!(vol.hmin < cy && cy < vol.hmax)) continue;
        bool all = true;
        for (int k = 0; k < 4 && all; ++k) all = pointInPoly3(vol.nverts, vol.verts, corners[k]) != 0;
        if (all) return vol.area != 0 ? 1 : 0;
    }
    return 0;
}

i32 SInputGeom::BoxInsectMesh(const float* centre, const float* halfExtents, u32) const {
    if (!m_mesh) return 0;
    const float* verts = m_mesh->m_verts;
    for (i32 i = 0; i < m_mesh->m_triCount; ++i) {
        const i32* t = &m_mesh->m_tris[i * 3];
        float tri[3][3];
        for (int k = 0; k < 3; ++k) std::memcpy(tri[k], &verts[t[k] * 3], sizeof tri[k]);
        if (STriBoxOverlap(centre, halfExtents, tri)) return 1;
    }
    return 0;
}

void SInputGeom::TransAccTriToNav(SNMNavMesh* mesh) const {
    if (!mesh) return;
    // The welder starts empty on each call, so points are joined among the triangles handed over
    // here, not with vertices the mesh held before.
    SPointWelder welder;
    auto transfer = [&](const float* a, const float* b, const float* c, u32 flag) {
        if (!IsTriExsit(a, b, c)) return;
        const float* p[3] = {a, b, c};
        u32 idx[3];
        bool missing[3];
        for (int k = 0; k < 3; ++k) {
            idx[k] = welder.Find(p[k]);
            missing[k] = idx[k] == 0xFFFFFFFF;
        }
        const u32 before = mesh->GetAccurateTriCount();
        mesh->AddTriangles(a, b, c, flag, idx[0], idx[1], idx[2]);
        if (mesh->GetAccurateTriCount() == before) return;  // no memory: nothing was stored
        for (int k = 0; k < 3; ++k) {
            // The second Find catches a triangle whose own corners weld: both were missing before
            // the call, the first is filed, and the other then finds it and is left out.
            if (missing[k] && welder.Find(p[k]) == 0xFFFFFFFF) welder.Add(p[k], idx[k]);
        }
    };
    // Accurate triangles go first, so a link corner within the tolerance of one of their points
    // takes over that vertex.
    for (size_t i = 0; i < m_accurateTris.size(); ++i) {
        const STriangles& t = m_accurateTris[i];
        const u32 flag = i < m_accurateFlags.size() ? m_accurateFlags[i] : 0;
        transfer(t.a, t.b, t.c, flag | 0x100000);
    }
    const u32 names = static_cast<u32>(m_idNames.size());
    for (const STriangles& t : m_linkTris) {
        float a[3], b[3], c[3];
        TansRealWorTo(a, t.a);
        TansRealWorTo(b, t.b);
        TansRealWorTo(c, t.c);
        // Link type 1 with 5 names gives 0x100005. The names are keyed by u16, so there are at
        // most 65536 of them and the count stays below bit 20, clear of the type.
        transfer(a, b, c, (t.type << 20) | names);
    }
    mesh->SetIdNames(m_idNames);
}

void SInputGeom::DrawConvexVolumes(SDDDebugDraw* dd, u32) const {
    if (!dd) return;
    dd->DepthMask(0);
    dd->Begin(SDD_PRIM_TRIS, 1.0f);
    for (i32 v = 0; v < m_volumeCount; ++v) {
        const SConvexVolume& vol = m_volumes[v];
        const unsigned int col = SDDDebugDrawGetDrawColor(static_cast<unsigned int>(vol.area));
        const unsigned int dark = SDDDarkenCol(col);
        // j trails i and starts at the last corner, so the closing edge is included. An edge adds
        // one triangle of the top fan and two for the wall below it; the two edges that touch
        // corner 0 give fan triangles without area.
        for (i32 i = 0, j = vol.nverts - 1; i < vol.nverts; j = i++) {
            const float *va = &vol.verts[j * 3], *vb = &vol.verts[i * 3];
            dd->Vertex(vol.verts[0], vol.hmax, vol.verts[2], col);
            dd->Vertex(vb[0], vol.hmax, vb[2], col);
            dd->Vertex(va[0], vol.hmax, va[2], col);
            dd->Vertex(va[0], vol.hmin, va[2], dark);
            dd->Vertex(va[0], vol.hmax, va[2], col);
            dd->Vertex(vb[0], vol.hmax, vb[2], col);
            dd->Vertex(va[0], vol.hmin, va[2], dark);
            dd->Vertex(vb[0], vol.hmax, vb[2], col);
            dd->Vertex(vb[0], vol.hmin, vb[2], dark);
        }
    }
    dd->End();
    dd->Begin(SDD_PRIM_LINES, 2.0f);
    for (i32 v = 0; v < m_volumeCount; ++v) {
        const SConvexVolume& vol = m_volumes[v];
        const unsigned int col = SDDIntToCol(vol.area, 220);
        const unsigned int dark = SDDDarkenCol(col);
        for (i32 i = 0, j = vol.nverts - 1; i < vol.nverts; j = i++) {
            const float *va = &vol.verts[j * 3], *vb = &vol.verts[i * 3];
            dd->Vertex(va[0], vol.hmin, va[2], dark);
            dd->Vertex(vb[0], vol.hmin, vb[2], dark);
            dd->Vertex(va[0], vol.hmax, va[2], col);
            dd->Vertex(vb[0], vol.hmax, vb[2], col);
            dd->Vertex(va[0], vol.hmin, va[2], dark);
            dd->Vertex(va[0], vol.hmax, va[2], col);
        }
    }
    dd->End();
    dd->Begin(SDD_PRIM_POINTS, 3.0f);
    for (i32 v = 0; v < m_volumeCount; ++v) {
        const SConvexVolume& vol = m_volumes[v];
        const unsigned int col = SDDDarkenCol(SDDIntToCol(vol.area, 255));
        for (i32 j = 0; j < vol.nverts; ++j) {
            const float* p = &vol.verts[j * 3];
            dd->Vertex(p[0], p[1] + 0.1f, p[2], col);
            dd->Vertex(p[0], vol.hmin, p[2], col);
            dd->Vertex(p[0], vol.hmax, p[2], col);
        }
    }
    dd->End();
    dd->DepthMask(1);
}

void SInputGeom::DrawOffMeshConnections(SDDDebugDraw* dd, u32) const {
    if (!dd) return;
    dd->DepthMask(0);
    dd->Begin(SDD_PRIM_LINES, 2.0f);
    for (i32 i = 0; i < m_offMeshConCount; ++i) {
        const float* s = &m_offMeshConVerts[i * 6];
        const float* e = s + 3;
        const float r = m_offMeshConRads[i];
        Send(dd, s, 0, 0x40000000);
        Send(dd, s, 0.2f, 0x40000000);
        Send(dd, e, 0, 0x40000000);
        Send(dd, e, 0.2f, 0x40000000);
        SDDAppendCircle(dd, s[0], s[1] + 0.1f, s[2], r, 0x40000000);
        SDDAppendCircle(dd, e[0], e[1] + 0.1f, e[2], r, 0x40000000);
        // The far end gets the size 0.6 in both cases, the start only when bit 0 of the direction
        // is set, the same rule DrawOffMeshArc applies to built connections.
        SDDAppendArc(dd, s[0], s[1], s[2], e[0], e[1], e[2], 0.25f, (m_offMeshConDirs[i] & 1) ? 0.6f : 0.0f, 0.6f,
                     0xC0C00080);
    }
    dd->End();
    dd->DepthMask(1);
}

void SInputGeom::DrawLinkTriangle(SDDDebugDraw* dd) const {
    if (!dd) return;
    dd->DepthMask(0);
    dd->Begin(SDD_PRIM_TRIS, 1.0f);
    for (const STriangles& t : m_linkTris) {
        const unsigned int col = SDDDebugDrawGetDrawColor(t.type);
        dd->Vertex(t.a, col);
        dd->Vertex(t.b, col);
        dd->Vertex(t.c, col);
    }
    dd->End();
    dd->Begin(SDD_PRIM_LINES, 2.0f);
    for (const STriangles& t : m_linkTris) {
        const unsigned int col = SDDDebugDrawGetDrawColor(t.type);
        dd->Vertex(t.a, 0xFFFFFFFF);
        dd->Vertex(t.b, 0xFFFFFFFF);
        dd->Vertex(t.b, 0xFFFFFFFF);
        dd->Vertex(t.c, 0xFFFFFFFF);
        // Two sides are white and the third, a-c, carries the type's colour, so the type can be
        // read from the outline as well as from the fill.
        dd->Vertex(t.a, col);
        dd->Vertex(t.c, col);
    }
    dd->End();
    dd->DepthMask(1);
}

void SInputGeom::DrawFindPathPoint(SDDDebugDraw* dd) const {
    if (!dd) return;
    dd->Begin(SDD_PRIM_LINES, 2.0f);
    for (const SFindPathPoint& p : m_findPathPoints) {
        float at[3] = {p.p[0], p.p[1] + 0.4f, p.p[2]};
        SDDAppendBall(dd, at, 1.0f, SDDDebugDrawGetDrawColor(p.type));
    }
    dd->End();
}
