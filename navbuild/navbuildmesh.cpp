/*
 * Turns traced outlines into a mesh of convex polygons with shared vertices, and joins finished
 * meshes into one. SNBBuildPolyMesh cuts each outline into triangles, maps their corners to mesh
 * vertices through a hash on x and z, merges triangles into larger polygons, removes marked border
 * vertices and fills their holes, then links neighbours. SNBMergePolyMeshes shifts its parts to a
 * common origin and links them anew. A mesh polygon is 2 x nvp numbers, corners first and
 * neighbours second, 0xFFFF for none. Linking comes last because the earlier steps renumber
 * polygons.
 */
#include "navbuild/navbuildmesh.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "nav/navtilemath.h"
#include "navbuild/navbuildlog.h"
#include "navbuild/navbuildtimes.h"

namespace {

// addVertex picks a bucket by masking with kBuckets - 1, so this has to stay a power of two.
constexpr int kBuckets = 1 << 12;
// An outline index carries the ear mark in its top bit while triangulate runs; Pt and the triangle
// output mask it off.
constexpr int kIndexMask = 0x0fffffff;
constexpr int kEar = static_cast<int>(0x80000000u);


inline int Prev(int i, int n) { return i - 1 >= 0 ? i - 1 : n - 1; }
inline int Next(int i, int n) { return i + 1 < n ? i + 1 : 0; }

// Twice the signed area of a, b, c in the x-z plane; y is ignored. Negative means left here: a
// (0,0), b (1,0), c (0,1) as x and z gives 1, so c is not left of a-b.
inline int Area2(const int* a, const int* b, const int* c) { return (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]); }
inline bool Left(const int* a, const int* b, const int* c) { return Area2(a, b, c) < 0; }
inline bool LeftOn(const int* a, const int* b, const int* c) { return Area2(a, b, c) <= 0; }
inline bool Collinear(const int* a, const int* b, const int* c) { return Area2(a, b, c) == 0; }

bool Vequalrc(const int* a, const int* b) { return a[0] == b[0] && a[2] == b[2]; }

// True only for a crossing inside both segments. Touching ends and collinear points are turned
// away here and left to Between.
bool IntersectProp(const int* a, const int* b, const int* c, const int* d) {
    if (Collinear(a, b, c) || Collinear(a, b, d) || Collinear(c, d, a) || Collinear(c, d, b)) return false;
    return (Left(a, b, c) != Left(a, b, d)) && (Left(c, d, a) != Left(c, d, b));
}

// True when c lies on the closed segment a-b. The range is compared on x, unless both ends have
// the same x, where only z can tell.
bool Between(const int* a, const int* b, const int* c) {
    if (!Collinear(a, b, c)) return false;
    if (a[0] != b[0]) return (a[0] <= c[0] && c[0] <= b[0]) || (a[0] >= c[0] && c[0] >= b[0]);
    return (a[2] <= c[2] && c[2] <= b[2]) || (a[2] >= c[2] && c[2] >= b[2]);
}

bool Intersect(const int* a, const int* b, const int* c, const int* d) {
    return IntersectProp(a, b, c, d) || Between(a, b, c) || Between(a, b, d) || Between(c, d, a) || Between(c, d, b);
}

inline const int* Pt(const int* verts, const int* indices, int i) { return &verts[(indices[i] & kIndexMask) * 4]; }

// The segment i-j crosses no outline edge (edges at i or j, or sharing their points, are not tested).
bool Diagonalie(int i, int j, int n, const int* verts, const int* indices) {
    const int* d0 = Pt(verts, indices, i);
    const int* d1 = Pt(verts, indices, j);
    // An edge wholly beside the segment's box can neither cross it nor end on it.
    const int x0 = std::min(d0[0], d1[0]), x1 = std::max(d0[0], d1[0]);
    const int z0 = std::min(d0[2], d1[2]), z1 = std::max(d0[2], d1[2]);
    for (int k = 0; k < n; ++k) {
        const int k1 = Next(k, n);
        if (k == i || k1 == i || k == j || k1 == j) continue;
        const int* p0 = Pt(verts, indices, k);
        const int* p1 = Pt(verts, indices, k1);
        if ((p0[0] < x0 && p1[0] < x0) || (p0[0] > x1 && p1[0] > x1) || (p0[2] < z0 && p1[2] < z0) ||
            (p0[2] > z1 && p1[2] > z1))
            continue;
        if (Vequalrc(d0, p0) || Vequalrc(d1, p0) || Vequalrc(d0, p1) || Vequalrc(d1, p1)) continue;
        if (Intersect(d0, d1, p0, p1)) return false;
    }
    return true;
}

// Tells whether the segment i-j sets off into the inside of the outline at corner i. At a convex
// corner it has to run strictly between the two edges; at a reflex corner it only has to stay out
// of the wedge on the outer side.
bool InCone(int i, int j, int n, const int* verts, const int* indices) {
    const int* pi = Pt(verts, indices, i);
    const int* pj = Pt(verts, indices, j);
    const int* pq = Pt(verts, indices, Next(i, n));
    const int* pp = Pt(verts, indices, Prev(i, n));
    if (LeftOn(pp, pi, pq)) return Left(pi, pj, pp) && Left(pj, pi, pq);
    return !(LeftOn(pi, pj, pq) && LeftOn(pj, pi, pp));
}

// InCone looks at one corner while Diagonalie walks the whole outline, so the cheap test goes
// first. Both are needed: a segment running outside the outline may cross no edge at all.
bool diagonal(int i, int j, int n, const int* verts, const int* indices) {
    return InCone(i, j, n, verts, indices) && Diagonalie(i, j, n, verts, indices);
}

}  // namespace

// Cuts off ears until three corners remain, which gives n - 2 triangles for n corners. Needs n of
// at least 3 and indices filled with the corner numbers; indices is used up on the way. When no
// ear is left it returns minus the number of triangles written so far (0 if there were none), and
// the caller can still use those.
int triangulate(int n, const int* verts, int* indices, int* tris) {
    int ntris = 0;
    int* dst = tris;
    for (int i = 0; i < n; ++i) {
        // The mark sits on the corner that would be cut off: i1 is an ear when the segment from
        // the corner before it to the corner after it is a diagonal.
        const int i1 = Next(i, n), i2 = Next(i1, n);
        if (diagonal(i, i2, n, verts, indices)) indices[i1] |= kEar;
    }
    while (n > 3) {
        int minLen = -1, mini = -1;
        for (int i = 0; i < n; ++i) {
            const int i1 = Next(i, n);
            if (indices[i1] & kEar) {
                const int* p0 = Pt(verts, indices, i);
                const int* p2 = Pt(verts, indices, Next(i1, n));
                const int dx = p2[0] - p0[0], dz = p2[2] - p0[2];
                const int len = dx * dx + dz * dz;
                // The ear with the shortest closing side goes first; on ties the first one found
                // is kept.
                if (minLen < 0 || len < minLen) {
                    minLen = len;
                    mini = i;
                }
            }
        }
        if (mini == -1) {
            SNBLogCurrent(SNB_LOG_WARNING, "Triangulation: no ear left, the outline is cut short after %d triangles.", ntris);
            return -ntris;
        }
        int i = mini;
        int i1 = Next(i, n);
        const int i2 = Next(i1, n);
        *dst++ = indices[i] & kIndexMask;
        *dst++ = indices[i1] & kIndexMask;
        *dst++ = indices[i2] & kIndexMask;
        ++ntris;
        --n;
        // Closes the gap left by i1. With n = 5 before the cut and i1 = 4 nothing shifts and i1
        // wraps to 0; with i1 = 0 every index moves down by one. That is why i is worked out again
        // from i1 and not kept.
        for (int k = i1; k < n; ++k) indices[k] = indices[k + 1];
        if (i1 >= n) i1 = 0;
        i = Prev(i1, n);
        // Only the two corners at the cut have a new neighbour, so only their marks are tested
        // again.
        if (diagonal(Prev(i, n), i1, n, verts, indices))
            indices[i] |= kEar;
        else
            indices[i] &= ~kEar;
        if (diagonal(i, Next(i1, n), n, verts, indices))
            indices[i1] |= kEar;
        else
            indices[i1] &= ~kEar;
    }
    *dst++ = indices[0] & kIndexMask;
    *dst++ = indices[1] & kIndexMask;
    *dst++ = indices[2] & kIndexMask;
    return ntris + 1;
}

// Returns the number of a stored vertex with the same x and z and a y within 2, or appends a new
// one and raises nv. The hash leaves y out so that near heights land in the same bucket. A stored
// vertex keeps its first height: after y 10, a y of 12 joins it and a y of 13 becomes a vertex of
// its own.
int addVertex(u16 x, u16 y, u16 z, u16* verts, int* firstVert, int* nextVert, int& nv) {
    const int bucket = static_cast<int>((static_cast<u32>(x) * 0x8da6b343u + static_cast<u32>(z) * 0xcb1ab31fu) & (kBuckets - 1));
    for (int i = firstVert[bucket]; i != -1; i = nextVert[i]) {
        const u16* v = &verts[i * 3];
        const int dy = static_cast<int>(v[1]) - static_cast<int>(y);
        if (v[0] == x && v[2] == z && dy >= -2 && dy <= 2) return i;
    }
    const int i = nv++;
    verts[i * 3] = x;
    verts[i * 3 + 1] = y;
    verts[i * 3 + 2] = z;
    // New vertices go to the head of the bucket's list, so where two stored heights are both
    // within 2 the newer vertex is taken.
    nextVert[i] = firstVert[bucket];
    firstVert[bucket] = i;
    return i;
}

// Corners are packed at the front, so the first null entry ends the polygon; a full one has no
// null entry and gives nvp.
int countPolyVerts(const u16* p, int nvp) {
    for (int i = 0; i < nvp; ++i) {
        if (p[i] == SNB_MESH_NULL_IDX) return i;
    }
    return nvp;
}

namespace {

inline bool ULeft(const u16* a, const u16* b, const u16* c) {
    return (static_cast<int>(b[0]) - a[0]) * (static_cast<int>(c[2]) - a[2]) -
               (static_cast<int>(c[0]) - a[0]) * (static_cast<int>(b[2]) - a[2]) <
           0;
}

}  // namespace

// The worth of merging two polygons: the squared x-z length of their shared edge, or -1 when they
// share none, the result would have more than nvp corners, or it would not be convex. ea and eb
// receive the number of the shared edge in each polygon.
int getPolyMergeValue(const u16* pa, const u16* pb, const u16* verts, int& ea, int& eb, int nvp) {
    const int na = countPolyVerts(pa, nvp);
    const int nb = countPolyVerts(pb, nvp);
    // The two corners of the shared edge are counted in both polygons: two quads make 4 + 4 - 2 =
    // 6 and fit an nvp of 6, a quad and a pentagon make 7 and do not.
    if (na + nb - 2 > nvp) return -1;
    ea = -1;
    eb = -1;
    for (int i = 0; i < na; ++i) {
        u16 va0 = pa[i], va1 = pa[i + 1 < na ? i + 1 : 0];
        if (va0 > va1) std::swap(va0, va1);
        for (int j = 0; j < nb; ++j) {
            u16 vb0 = pb[j], vb1 = pb[j + 1 < nb ? j + 1 : 0];
            if (vb0 > vb1) std::swap(vb0, vb1);
            if (va0 == vb0 && va1 == vb1) {
                ea = i;
                eb = j;
                // Ends only the inner loop, so with several shared edges the last one along pa is
                // the one used.
                break;
            }
        }
    }
    if (ea == -1 || eb == -1) return -1;
    // Merging changes the angle only at the two ends of the shared edge, so only these are tested.
    // The test is strict, so an end that would come out straight is refused as well.
    int va = pa[(ea + na - 1) % na], vb = pa[ea], vc = pb[(eb + 2) % nb];
    if (!ULeft(&verts[va * 3], &verts[vb * 3], &verts[vc * 3])) return -1;
    va = pb[(eb + nb - 1) % nb];
    vb = pb[eb];
    vc = pa[(ea + 2) % na];
    if (!ULeft(&verts[va * 3], &verts[vb * 3], &verts[vc * 3])) return -1;
    va = pa[ea];
    vb = pa[(ea + 1) % na];
    const int dx = static_cast<int>(verts[va * 3]) - verts[vb * 3];
    const int dz = static_cast<int>(verts[va * 3 + 2]) - verts[vb * 3 + 2];
    return dx * dx + dz * dz;
}

// Each part gives its corners from the end of the shared edge onward and leaves out the edge's
// start, which the other part supplies. With pa = 1 2 3, ea = 1 and pb = 3 2 4, eb = 0 the result
// is 3 1 2 4. It is put together in tmp because pa is still being read. getPolyMergeValue must
// have accepted the pair first, or the corners may not fit nvp.
void mergePolys(u16* pa, const u16* pb, int ea, int eb, u16* tmp, int nvp) {
    const int na = countPolyVerts(pa, nvp);
    const int nb = countPolyVerts(pb, nvp);
    std::memset(tmp, 0xff, sizeof(u16) * static_cast<size_t>(nvp));
    int n = 0;
    for (int i = 0; i < na - 1; ++i) tmp[n++] = pa[(ea + 1 + i) % na];
    for (int i = 0; i < nb - 1; ++i) tmp[n++] = pb[(eb + 1 + i) % nb];
    std::memcpy(pa, tmp, sizeof(u16) * static_cast<size_t>(nvp));
}

// Fills the neighbour half of the polygons in three passes: the ascending side of an edge makes a
// record, the descending side looks it up, then both sides get each other's polygon number. This
// relies on one winding for all polygons, so that two neighbours walk their edge in opposite
// directions. Edges without a partner are not written, so the caller has to fill that half with
// 0xFFFF beforehand.
bool buildMeshAdjacency(u16* polys, int npolys, int nverts, int nvp) {
    // Edges are numbered in 16 bits with 0xFFFF ending a list.
    int edgeCount = 0;
    for (int i = 0; i < npolys; ++i) {
        const u16* t = &polys[i * nvp * 2];
        for (int j = 0; j < nvp && t[j] != SNB_MESH_NULL_IDX; ++j) {
            const u16 v1 = (j + 1 >= nvp || t[j + 1] == SNB_MESH_NULL_IDX) ? t[0] : t[j + 1];
            if (t[j] < v1) ++edgeCount;
        }
    }
    if (edgeCount > 0xffff) {
        SNBLogCurrent(SNB_LOG_ERROR, "Mesh adjacency: %d edges, more than %d can be numbered.", edgeCount, 0xffff);
        return false;
    }
    struct SEdge {
        u16 vert[2];
        u16 polyEdge[2];
        u16 poly[2];
    };
    std::vector<u16> firstEdge, nextEdge;
    std::vector<SEdge> edges;
    try {
        firstEdge.assign(static_cast<size_t>(nverts), 0xffff);
        nextEdge.assign(static_cast<size_t>(edgeCount), 0xffff);
        edges.resize(static_cast<size_t>(edgeCount));
    } catch (const std::bad_alloc&) {
        SNBLogCurrent(SNB_LOG_ERROR, "Mesh adjacency: no memory for %d edges.", edgeCount);
        return false;
    }
    int n = 0;
    for (int i = 0; i < npolys; ++i) {
        const u16* t = &polys[i * nvp * 2];
        for (int j = 0; j < nvp && t[j] != SNB_MESH_NULL_IDX; ++j) {
            const u16 v0 = t[j];
            const u16 v1 = (j + 1 >= nvp || t[j + 1] == SNB_MESH_NULL_IDX) ? t[0] : t[j + 1];
            if (v0 < v1) {
                SEdge& e = edges[n];
                e.vert[0] = v0;
                e.vert[1] = v1;
                e.poly[0] = static_cast<u16>(i);
                e.polyEdge[0] = static_cast<u16>(j);
                // The same polygon on both sides marks a record whose other side is still open.
                e.poly[1] = static_cast<u16>(i);
                e.polyEdge[1] = 0;
                // Records are chained by their lower vertex, which the descending side has as its
                // v1 and can look up directly.
                nextEdge[n] = firstEdge[v0];
                firstEdge[v0] = static_cast<u16>(n);
                ++n;
            }
        }
    }
    for (int i = 0; i < npolys; ++i) {
        const u16* t = &polys[i * nvp * 2];
        for (int j = 0; j < nvp && t[j] != SNB_MESH_NULL_IDX; ++j) {
            const u16 v0 = t[j];
            const u16 v1 = (j + 1 >= nvp || t[j + 1] == SNB_MESH_NULL_IDX) ? t[0] : t[j + 1];
            if (v0 <= v1) continue;
            for (u16 e = firstEdge[v1]; e != 0xffff; e = nextEdge[e]) {
                SEdge& edge = edges[e];
                // A record that already has its partner is passed over, so a further polygon on
                // the same edge cannot replace the first one found.
                if (edge.vert[1] == v0 && edge.poly[0] == edge.poly[1]) {
                    edge.poly[1] = static_cast<u16>(i);
                    edge.polyEdge[1] = static_cast<u16>(j);
                    break;
                }
            }
        }
    }
    for (const SEdge& e : edges) {
        if (e.poly[0] == e.poly[1]) continue;
        polys[e.poly[0] * nvp * 2 + nvp + e.polyEdge[0]] = e.poly[1];
        polys[e.poly[1] * nvp * 2 + nvp + e.polyEdge[1]] = e.poly[0];
    }
    return true;
}

namespace {

// 1 when the two polygons have an edge in common, either way round.
bool SharesEdge(const u16* pa, const u16* pb, int nvp) {
    const int na = countPolyVerts(pa, nvp), nb = countPolyVerts(pb, nvp);
    for (int i = 0; i < na; ++i) {
        const u16 a0 = pa[i], a1 = pa[i + 1 < na ? i + 1 : 0];
        for (int j = 0; j < nb; ++j) {
            const u16 b0 = pb[j], b1 = pb[j + 1 < nb ? j + 1 : 0];
            if ((a0 == b0 && a1 == b1) || (a0 == b1 && a1 == b0)) return true;
        }
    }
    return false;
}

// Merges the polygons (nvp corners each) greedily, longest shared edge first, the first pair in scan order on
// ties; regs and areas, when given, move with the polygons. Returns the polygon count left.
// Only polygons with an edge in common can merge, so each polygon keeps the list of those beside it; a merged
// polygon's neighbours were its two parts' neighbours. The candidate pairs wait in a heap ordered as a scan of
// every pair would find them; an entry counts while neither of its polygons has changed since it was valued.
int MergeAll(u16* polys, int npolys, const u16* verts, int nvp, u16* tmp, u16* regs, u16* areas) {
    if (npolys < 2) return npolys;
    const size_t n = static_cast<size_t>(npolys);
    struct SCandidate {
        int v, i, j, ea, eb;
        u32 vi, vj;
    };
    // The top is the largest value, then the smallest i, then the smallest j.
    auto later = [](const SCandidate& a, const SCandidate& b) {
        if (a.v != b.v) return a.v < b.v;
        if (a.i != b.i) return a.i > b.i;
        return a.j > b.j;
    };
    // Scratch kept from call to call on each thread: a tile merges many small outlines.
    thread_local std::vector<SCandidate> heap;
    thread_local std::vector<u32> version;
    thread_local std::vector<std::vector<int>> beside;
    thread_local std::vector<std::pair<u32, int>> edges;
    thread_local std::vector<int> around;
    heap.clear();
    edges.clear();
    version.assign(n, 0);
    // The lists are cleared but never shrunk, so their memory serves the next outline.
    if (beside.size() < n) beside.resize(n);
    for (size_t i = 0; i < n; ++i) beside[i].clear();
    auto poly = [&](int i) { return &polys[i * nvp]; };
    auto value = [&](int i, int j) {
        // The lower slot goes first, so the merged polygon stays in slot i, and ea belongs to i
        // and eb to j as mergePolys expects.
        if (i > j) std::swap(i, j);
        SCandidate c{0, i, j, -1, -1, version[static_cast<size_t>(i)], version[static_cast<size_t>(j)]};
        c.v = getPolyMergeValue(poly(i), poly(j), verts, c.ea, c.eb, nvp);
        if (c.v > 0) {
            heap.push_back(c);
            std::push_heap(heap.begin(), heap.end(), later);
        }
    };
    auto drop = [&](int from, int x) {
        std::vector<int>& l = beside[static_cast<size_t>(from)];
        l.erase(std::remove(l.begin(), l.end(), x), l.end());
    };

    // First neighbours from the edges sorted by their two vertices.
    for (int i = 0; i < npolys; ++i) {
        const u16* p = poly(i);
        const int nv = countPolyVerts(p, nvp);
        for (int k = 0; k < nv; ++k) {
            const u16 a = p[k], b = p[k + 1 < nv ? k + 1 : 0];
            // The key holds the lower vertex in its high half, so the edge 7-3 and the edge 3-7
            // both give 0x00030007 and polygons sharing an edge end up next to each other after
            // the sort.
            edges.push_back({(static_cast<u32>(std::min(a, b)) << 16) | std::max(a, b), i});
        }
    }
    std::sort(edges.begin(), edges.end());
    for (size_t s = 0; s < edges.size();) {
        size_t e = s + 1;
        while (e < edges.size() && edges[e].first == edges[s].first) ++e;
        for (size_t x = s; x < e; ++x) {
            for (size_t y = x + 1; y < e; ++y) {
                const int i = edges[x].second, j = edges[y].second;
                if (i == j) continue;
                std::vector<int>& l = beside[static_cast<size_t>(i)];
                // Two polygons can share more than one edge, but are listed beside each other
                // once, or their pair would be valued twice.
                if (std::find(l.begin(), l.end(), j) != l.end()) continue;
                l.push_back(j);
                beside[static_cast<size_t>(j)].push_back(i);
            }
        }
        s = e;
    }
    for (int i = 0; i < npolys; ++i) {
        for (int j : beside[static_cast<size_t>(i)]) {
            if (j > i) value(i, j);
        }
    }

    for (;;) {
        SCandidate best{};
        bool found = false;
        while (!heap.empty()) {
            best = heap.front();
            std::pop_heap(heap.begin(), heap.end(), later);
            heap.pop_back();
            // Outdated entries are not hunted down when a polygon changes; they are thrown away
            // here as they reach the top. Since i is below j, checking j against the count covers
            // both.
            if (best.j < npolys && best.vi == version[static_cast<size_t>(best.i)] &&
                best.vj == version[static_cast<size_t>(best.j)]) {
                found = true;
                break;
            }
        }
        if (!found) return npolys;
        const int pa = best.i, pb = best.j, last = npolys - 1;
        // Slot pa takes the merged corners and keeps its own region and area; those of pb are
        // dropped.
        mergePolys(poly(pa), poly(pb), best.ea, best.eb, tmp, nvp);

        // The merged polygon's neighbours come from its two parts'.
        around = beside[static_cast<size_t>(pa)];
        around.insert(around.end(), beside[static_cast<size_t>(pb)].begin(), beside[static_cast<size_t>(pb)].end());
        std::sort(around.begin(), around.end());
        around.erase(std::unique(around.begin(), around.end()), around.end());
        // The two are taken out of their neighbours' lists before their own lists are cleared,
        // because those say where to look. No polygon is listed beside itself, so drop never
        // changes the list being walked.
        for (int x : beside[static_cast<size_t>(pa)]) drop(x, pa);
        for (int x : beside[static_cast<size_t>(pb)]) drop(x, pb);
        beside[static_cast<size_t>(pa)].clear();
        beside[static_cast<size_t>(pb)].clear();
        for (int x : around) {
            // The edge between the two parts is gone from the outline, so a polygon that touched
            // them only there is no longer a neighbour.
            if (x == pa || x == pb || !SharesEdge(poly(pa), poly(x), nvp)) continue;
            beside[static_cast<size_t>(pa)].push_back(x);
            beside[static_cast<size_t>(x)].push_back(pa);
        }
        ++version[static_cast<size_t>(pa)];
        ++version[static_cast<size_t>(pb)];
        // The last slot is about to be given up, so waiting entries that name it must stop
        // matching.
        ++version[static_cast<size_t>(last)];

        // The last polygon moves into the freed slot and takes its neighbours along.
        if (pb != last) {
            std::memcpy(poly(pb), poly(last), sizeof(u16) * static_cast<size_t>(nvp));
            if (regs) regs[pb] = regs[last];
            if (areas) areas[pb] = areas[last];
            // The list of pb was emptied above, so the swap leaves the last slot with an empty
            // list. The neighbours then still name the old number and are corrected one by one.
            beside[static_cast<size_t>(pb)].swap(beside[static_cast<size_t>(last)]);
            for (int x : beside[static_cast<size_t>(pb)]) {
                for (int& y : beside[static_cast<size_t>(x)]) {
                    if (y == last) y = pb;
                }
            }
        }
        --npolys;
        // Only the two slots with new contents need new values. If pa and pb are neighbours their
        // pair is pushed here, so the second loop skips it. When pb was itself the last slot,
        // nothing moved into it and it is no longer in use.
        for (int x : beside[static_cast<size_t>(pa)]) value(pa, x);
        if (pb < npolys) {
            for (int x : beside[static_cast<size_t>(pb)]) {
                if (x != pa) value(pb, x);
            }
        }
    }
}

void PushFront(int v, std::vector<int>& a) { a.insert(a.begin(), v); }

// A border vertex is removed only when the polygons around it keep at least three edges to fill its hole.
bool CanRemoveVertex(const SNBPolyMesh& mesh, int v) {
    const int nvp = mesh.nvp;
    int corners = 0, atV = 0;
    for (int i = 0; i < mesh.npolys; ++i) {
        const u16* p = &mesh.polys[i * nvp * 2];
        const int nv = countPolyVerts(p, nvp);
        int here = 0;
        for (int j = 0; j < nv; ++j) here += p[j] == v;
        if (here) {
            corners += nv;
            atV += here;
        }
    }
    // Each visit to v takes up two edges of its polygon. Four triangles round an inner vertex
    // leave 12 - 8 = 4 edges, so it can go; two triangles at a side leave 6 - 4 = 2, so it stays.
    return corners - atV * 2 > 2;
}

// Takes out the polygons that use the vertex, closes up the vertex array, chains the remaining
// edges into the outline of the hole and fills it with new polygons. The hash behind addVertex is
// not updated, so no vertex may be added through it afterwards. Neighbour links are not kept
// either and have to be built later.
bool RemoveVertex(SNBPolyMesh& mesh, int rem, int maxPolys) {
    const int nvp = mesh.nvp;
    struct SEdge {
        int s, e, reg, area;
    };
    std::vector<SEdge> edges;
    for (int i = 0; i < mesh.npolys; ++i) {
        u16* p = &mesh.polys[i * nvp * 2];
        const int nv = countPolyVerts(p, nvp);
        bool has = false;
        for (int j = 0; j < nv; ++j) has = has || p[j] == rem;
        if (!has) continue;
        for (int j = 0; j < nv; ++j) {
            const int a = p[j], b = p[(j + 1) % nv];
            // The edges that do not touch the vertex make up the rim of the hole, and they carry
            // the region and area of the polygon they came from.
            if (a != rem && b != rem) edges.push_back({a, b, mesh.regs[i], mesh.areas[i]});
        }
        const int last = mesh.npolys - 1;
        u16* lp = &mesh.polys[last * nvp * 2];
        if (p != lp) std::memcpy(p, lp, sizeof(u16) * static_cast<size_t>(nvp) * 2);
        std::memset(lp, 0xff, sizeof(u16) * static_cast<size_t>(nvp) * 2);
        mesh.regs[i] = mesh.regs[last];
        mesh.areas[i] = mesh.areas[last];
        --mesh.npolys;
        // The polygon moved in from the end has not been looked at yet, so slot i is visited
        // again.
        --i;
    }

    for (int i = rem; i < mesh.nverts - 1; ++i) {
        for (int k = 0; k < 3; ++k) mesh.verts[i * 3 + k] = mesh.verts[(i + 1) * 3 + k];
    }
    --mesh.nverts;
    for (int i = 0; i < mesh.npolys; ++i) {
        u16* p = &mesh.polys[i * nvp * 2];
        const int nv = countPolyVerts(p, nvp);
        for (int j = 0; j < nv; ++j) {
            if (p[j] > rem) --p[j];
        }
    }
    // The saved edges follow the same shift as the polygons, or the hole would be built from the
    // wrong vertices.
    for (SEdge& e : edges) {
        if (e.s > rem) --e.s;
        if (e.e > rem) --e.e;
    }
    if (edges.empty()) return true;

    std::vector<int> hole, hreg, harea;
    // The chain starts with one point while its edge stays in the list. Each joined edge then adds
    // one point, so a closed rim of 4 edges gives 5 points, the first and last being the same
    // vertex. hreg and harea grow in step with hole.
    hole.push_back(edges[0].s);
    hreg.push_back(edges[0].reg);
    harea.push_back(edges[0].area);
    while (!edges.empty()) {
        bool match = false;
        for (size_t i = 0; i < edges.size(); ++i) {
            const SEdge e = edges[i];
            bool add = false;
            if (hole.front() == e.e) {
                PushFront(e.s, hole);
                PushFront(e.reg, hreg);
                PushFront(e.area, harea);
                add = true;
            } else if (hole.back() == e.s) {
                hole.push_back(e.e);
                hreg.push_back(e.reg);
                harea.push_back(e.area);
                add = true;
            }
            if (add) {
                edges[i] = edges.back();
                edges.pop_back();
                match = true;
                // The edge moved in from the end is tried next. At i = 0 the unsigned index wraps
                // round, and ++i brings it back to 0.
                --i;
            }
        }
        // A pass that joins nothing would repeat forever, so edges that do not connect to the
        // chain are left out.
        if (!match) break;
    }
    const int nhole = static_cast<int>(hole.size());
    if (nhole < 3) return true;  // nothing to fill

    std::vector<int> tverts(static_cast<size_t>(nhole) * 4), thole(static_cast<size_t>(nhole)), tris(static_cast<size_t>(nhole) * 3);
    for (int i = 0; i < nhole; ++i) {
        const u16* v = &mesh.verts[hole[i] * 3];
        // triangulate reads 4 ints per vertex while the mesh stores 3 values. It works on
        // positions in the hole, not on mesh vertex numbers, so that hreg and harea can be looked
        // up by the same position.
        tverts[i * 4] = v[0];
        tverts[i * 4 + 1] = v[1];
        tverts[i * 4 + 2] = v[2];
        tverts[i * 4 + 3] = 0;
        thole[i] = i;
    }
    int ntris = triangulate(nhole, tverts.data(), thole.data(), tris.data());
    if (ntris < 0) {
        ntris = -ntris;
        SNBLogCurrent(SNB_LOG_WARNING, "Border vertex removal: the hole of vertex %d was only partly filled.", rem);
    }
    std::vector<u16> polys(static_cast<size_t>(ntris + 1) * nvp, SNB_MESH_NULL_IDX), pregs(static_cast<size_t>(ntris + 1)),
        pareas(static_cast<size_t>(ntris + 1)), tmp(static_cast<size_t>(nvp));
    int npolys = 0;
    for (int j = 0; j < ntris; ++j) {
        const int* t = &tris[j * 3];
        // The repeated closing point can give a triangle the same mesh vertex twice; such
        // triangles have no area and are dropped.
        if (hole[t[0]] != hole[t[1]] && hole[t[0]] != hole[t[2]] && hole[t[1]] != hole[t[2]]) {
            polys[npolys * nvp] = static_cast<u16>(hole[t[0]]);
            polys[npolys * nvp + 1] = static_cast<u16>(hole[t[1]]);
            polys[npolys * nvp + 2] = static_cast<u16>(hole[t[2]]);
            // The first corner decides the region and area of the triangle, so a hole between two
            // regions is shared out between them. MergeAll does not compare regions, so a merged
            // polygon can span both and has the values of the part that kept its slot.
            pregs[npolys] = static_cast<u16>(hreg[t[0]]);
            pareas[npolys] = static_cast<u16>(harea[t[0]]);
            ++npolys;
        }
    }
    if (npolys == 0) return true;
    if (nvp > 3) npolys = MergeAll(polys.data(), npolys, mesh.verts, nvp, tmp.data(), pregs.data(), pareas.data());
    // maxPolys is the room in the mesh arrays, and filling stops there. The neighbour half starts
    // at 0xFFFF, as buildMeshAdjacency needs it.
    for (int i = 0; i < npolys && mesh.npolys < maxPolys; ++i) {
        u16* p = &mesh.polys[mesh.npolys * nvp * 2];
        std::memset(p, 0xff, sizeof(u16) * static_cast<size_t>(nvp) * 2);
        std::memcpy(p, &polys[i * nvp], sizeof(u16) * static_cast<size_t>(nvp));
        mesh.regs[mesh.npolys] = pregs[i];
        mesh.areas[mesh.npolys] = pareas[i];
        ++mesh.npolys;
    }
    return true;
}

}  // namespace

// Each pointer has to be null or own its array. They are reset to null afterwards, so calling this
// twice does no harm.
void SNBFreePolyMesh(SNBPolyMesh& mesh) {
    delete[] mesh.verts;
    delete[] mesh.polys;
    delete[] mesh.regs;
    delete[] mesh.flags;
    delete[] mesh.areas;
    mesh.verts = mesh.polys = mesh.regs = mesh.flags = mesh.areas = nullptr;
    mesh.nverts = mesh.npolys = 0;
}

// Builds the mesh of one contour set; outlines of fewer than 3 points are skipped. On failure the
// arrays made so far stay in mesh for SNBFreePolyMesh. flags is written only at the end, so the
// mesh has to come in with null pointers for that to work.
bool SNBBuildPolyMesh(SNBContourSet& cset, int nvp, SNBPolyMesh& mesh) {
    const long long start = SNBGetPerformanceTimer();
    std::memcpy(mesh.bmin, cset.bmin, sizeof(mesh.bmin));
    std::memcpy(mesh.bmax, cset.bmax, sizeof(mesh.bmax));
    mesh.cs = cset.cs;
    mesh.ch = cset.ch;

    long long maxVertices = 0;
    int maxTris = 0, maxVertsPerCont = 0;
    for (int i = 0; i < cset.nconts; ++i) {
        const int n = cset.conts[i].nverts;
        if (n < 3) continue;
        // Room for the worst case, with no vertex shared and no triangles merged. An outline of n
        // points gives at most n - 2 triangles, so one of 6 points reserves 4.
        maxVertices += n;
        maxTris += n - 2;
        if (n > maxVertsPerCont) maxVertsPerCont = n;
    }
    if (maxVertices > SNB_MAX_MESH_VERTS) {
        SNBLogCurrent(SNB_LOG_ERROR, "SNBBuildPolyMesh: Too many vertices %lld.", maxVertices);
        return false;
    }
    const int nvMax = static_cast<int>(maxVertices);

    mesh.verts = new (std::nothrow) u16[static_cast<size_t>(nvMax > 0 ? nvMax : 1) * 3]();
    mesh.polys = new (std::nothrow) u16[static_cast<size_t>(maxTris > 0 ? maxTris : 1) * nvp * 2];
    mesh.regs = new (std::nothrow) u16[static_cast<size_t>(maxTris > 0 ? maxTris : 1)]();
    mesh.areas = new (std::nothrow) u16[static_cast<size_t>(maxTris > 0 ? maxTris : 1)]();
    if (!mesh.verts || !mesh.polys || !mesh.regs || !mesh.areas) {
        SNBLogCurrent(SNB_LOG_ERROR, "Polygon mesh: no memory for %d vertices and %d polygons.", nvMax, maxTris);
        return false;
    }
    std::memset(mesh.polys, 0xff, sizeof(u16) * static_cast<size_t>(maxTris > 0 ? maxTris : 1) * nvp * 2);
    mesh.nverts = 0;
    mesh.npolys = 0;
    mesh.nvp = nvp;

    std::vector<u8> vflags(static_cast<size_t>(nvMax) + 1, 0);
    std::vector<int> nextVert(static_cast<size_t>(nvMax) + 1, 0), firstVert(kBuckets, -1);
    std::vector<int> indices(static_cast<size_t>(maxVertsPerCont) + 1), tris(static_cast<size_t>(maxVertsPerCont) * 3 + 3);
    std::vector<u16> polys(static_cast<size_t>(maxVertsPerCont + 1) * nvp), tmp(static_cast<size_t>(nvp));

    for (int i = 0; i < cset.nconts; ++i) {
        const SNBContour& cont = cset.conts[i];
        if (cont.nverts < 3) continue;
        for (int j = 0; j < cont.nverts; ++j) indices[j] = j;
        int ntris = triangulate(cont.nverts, cont.verts, indices.data(), tris.data());
        // A negative count means the outline was cut short; the triangles made up to there are
        // used.
        if (ntris < 0) ntris = -ntris;

        for (int j = 0; j < cont.nverts; ++j) {
            const int* v = &cont.verts[j * 4];
            int nv = mesh.nverts;
            // The triangles hold outline positions, so indices is free again and now maps each
            // position to its mesh vertex, overwriting the ear marks. Points shared by separate
            // outlines become one vertex here, without which their polygons could not be linked.
            indices[j] = addVertex(static_cast<u16>(v[0]), static_cast<u16>(v[1]), static_cast<u16>(v[2]), mesh.verts,
                                   firstVert.data(), nextVert.data(), nv);
            mesh.nverts = nv;
            if (v[3] & SNB_BORDER_VERTEX) vflags[indices[j]] = 1;
        }

        // countPolyVerts finds the end of a polygon by its null entries, so what the previous
        // outline left behind has to be wiped.
        std::fill(polys.begin(), polys.end(), SNB_MESH_NULL_IDX);
        int npolys = 0;
        for (int j = 0; j < ntris; ++j) {
            const int* t = &tris[j * 3];
            // Outline points with the same x and z and near heights may have become one vertex,
            // which leaves a triangle with only two corners; it is skipped.
            if (indices[t[0]] != indices[t[1]] && indices[t[0]] != indices[t[2]] && indices[t[1]] != indices[t[2]]) {
                polys[npolys * nvp] = static_cast<u16>(indices[t[0]]);
                polys[npolys * nvp + 1] = static_cast<u16>(indices[t[1]]);
                polys[npolys * nvp + 2] = static_cast<u16>(indices[t[2]]);
                ++npolys;
            }
        }
        if (!npolys) continue;
        if (nvp > 3) npolys = MergeAll(polys.data(), npolys, mesh.verts, nvp, tmp.data(), nullptr, nullptr);

        for (int j = 0; j < npolys; ++j) {
            if (mesh.npolys >= maxTris) {
                SNBLogCurrent(SNB_LOG_ERROR, "Polygon mesh: %d polygons, more than the %d the outlines allow.", mesh.npolys + 1, maxTris);
                return false;
            }
            u16* p = &mesh.polys[mesh.npolys * nvp * 2];
            // Only the corners are copied; the neighbour half keeps the 0xFFFF set above until the
            // links are built.
            std::memcpy(p, &polys[j * nvp], sizeof(u16) * static_cast<size_t>(nvp));
            mesh.regs[mesh.npolys] = cont.reg;
            mesh.areas[mesh.npolys] = cont.area;
            ++mesh.npolys;
        }
    }

    // Waits until all outlines are in: the polygons round a border vertex can come from several of
    // them, and a removal leaves the vertex hash out of date.
    for (int v = 0; v < mesh.nverts; ++v) {
        // A removal moves the next vertex into slot v, so the slot is tried again. If the removed
        // vertex was the last one its mark stays set, and CanRemoveVertex ends the loop because no
        // polygon uses that number any more.
        while (vflags[v]) {
            if (!CanRemoveVertex(mesh, v)) break;
            if (!RemoveVertex(mesh, v, maxTris)) {
                SNBLogCurrent(SNB_LOG_ERROR, "Polygon mesh: could not remove border vertex %d.", v);
                return false;
            }
            for (int j = v; j < mesh.nverts; ++j) vflags[j] = vflags[j + 1];
        }
    }

    if (!buildMeshAdjacency(mesh.polys, mesh.npolys, mesh.nverts, nvp)) {
        SNBLogCurrent(SNB_LOG_ERROR, "SNBBuildPolyMesh: Adjacency failed.");
        return false;
    }
    // Made only now that the polygon count is final; the flags start at 0.
    mesh.flags = new (std::nothrow) u16[static_cast<size_t>(mesh.npolys > 0 ? mesh.npolys : 1)]();
    if (!mesh.flags) {
        SNBLogCurrent(SNB_LOG_ERROR, "Polygon mesh: no memory for the flags of %d polygons.", mesh.npolys);
        return false;
    }
    SNBAddTime(&SNBBuildTimes::buildPolyMesh, start);
    return true;
}

// Joins n meshes into one and links polygons across their seams. The first mesh sets nvp, cs and
// ch, and the others have to match it. With no meshes it returns true and leaves mesh untouched.
// On failure, arrays already made stay in mesh for SNBFreePolyMesh.
bool SNBMergePolyMeshes(SNBPolyMesh** meshes, int n, SNBPolyMesh& mesh) {
    if (!n || !meshes) return true;
    const long long start = SNBGetPerformanceTimer();
    mesh.nvp = meshes[0]->nvp;
    mesh.cs = meshes[0]->cs;
    mesh.ch = meshes[0]->ch;
    std::memcpy(mesh.bmin, meshes[0]->bmin, sizeof(mesh.bmin));
    std::memcpy(mesh.bmax, meshes[0]->bmax, sizeof(mesh.bmax));
    long long maxVerts = 0, maxPolys = 0;
    int maxVertsPerMesh = 0;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (meshes[i]->bmin[k] < mesh.bmin[k]) mesh.bmin[k] = meshes[i]->bmin[k];
            if (meshes[i]->bmax[k] > mesh.bmax[k]) mesh.bmax[k] = meshes[i]->bmax[k];
        }
        if (meshes[i]->nverts > maxVertsPerMesh) maxVertsPerMesh = meshes[i]->nverts;
        maxVerts += meshes[i]->nverts;
        maxPolys += meshes[i]->npolys;
    }
    // Vertex and polygon numbers are 16-bit, 0xFFFF marking none.
    if (maxVerts > SNB_MAX_MESH_VERTS || maxPolys > 0xfffe) {
        SNBLogCurrent(SNB_LOG_ERROR, "Joining polygon meshes: %lld vertices and %lld polygons, more than %d and %d.", maxVerts,
            maxPolys, SNB_MAX_MESH_VERTS, 0xfffe);
        return false;
    }
    const int nvp = mesh.nvp;
    mesh.nverts = 0;
    mesh.npolys = 0;
    mesh.verts = new (std::nothrow) u16[static_cast<size_t>(maxVerts > 0 ? maxVerts : 1) * 3]();
    mesh.polys = new (std::nothrow) u16[static_cast<size_t>(maxPolys > 0 ? maxPolys : 1) * 2 * nvp];
    mesh.regs = new (std::nothrow) u16[static_cast<size_t>(maxPolys > 0 ? maxPolys : 1)]();
    mesh.areas = new (std::nothrow) u16[static_cast<size_t>(maxPolys > 0 ? maxPolys : 1)]();
    mesh.flags = new (std::nothrow) u16[static_cast<size_t>(maxPolys > 0 ? maxPolys : 1)]();
    if (!mesh.verts || !mesh.polys || !mesh.regs || !mesh.areas || !mesh.flags) {
        SNBLogCurrent(SNB_LOG_ERROR, "Joining polygon meshes: no memory for %lld vertices and %lld polygons.", maxVerts, maxPolys);
        return false;
    }
    std::memset(mesh.polys, 0xff, sizeof(u16) * static_cast<size_t>(maxPolys > 0 ? maxPolys : 1) * 2 * nvp);
    std::vector<int> nextVert(static_cast<size_t>(maxVerts) + 1, 0), firstVert(kBuckets, -1);
    std::vector<u16> vremap(static_cast<size_t>(maxVertsPerMesh) + 1, 0);

    for (int i = 0; i < n; ++i) {
        const SNBPolyMesh& pm = *meshes[i];
        // The part's offset in whole cells; adding 0.5 rounds it, so an offset of 30 at cs 0.3
        // that divides to 99.99999 still gives 100. One cell off, and the vertices along a seam
        // would not meet. Only x and z are shifted, so the heights of all parts have to count from
        // the same bmin y.
        const u16 ox = static_cast<u16>(SNavFloor((pm.bmin[0] - mesh.bmin[0]) / mesh.cs + 0.5f));
        const u16 oz = static_cast<u16>(SNavFloor((pm.bmin[2] - mesh.bmin[2]) / mesh.cs + 0.5f));
        for (int j = 0; j < pm.nverts; ++j) {
            const u16* v = &pm.verts[j * 3];
            int nv = mesh.nverts;
            // Vertices of different parts at the same place become one here, which is what lets
            // the neighbour links cross the seam.
            vremap[j] = static_cast<u16>(addVertex(static_cast<u16>(v[0] + ox), v[1], static_cast<u16>(v[2] + oz), mesh.verts,
                                                   firstVert.data(), nextVert.data(), nv));
            mesh.nverts = nv;
        }
        for (int j = 0; j < pm.npolys; ++j) {
            u16* tgt = &mesh.polys[mesh.npolys * 2 * nvp];
            const u16* src = &pm.polys[j * 2 * pm.nvp];
            mesh.regs[mesh.npolys] = pm.regs[j];
            mesh.areas[mesh.npolys] = pm.areas[j];
            mesh.flags[mesh.npolys] = pm.flags ? pm.flags[j] : 0;
            ++mesh.npolys;
            // Only the corners are carried over, renumbered through vremap. The part's neighbour
            // entries count its own polygons and would be wrong here, so that half stays 0xFFFF
            // and is built anew below.
            for (int k = 0; k < nvp; ++k) {
                if (src[k] == SNB_MESH_NULL_IDX) break;
                tgt[k] = vremap[src[k]];
            }
        }
    }
    if (!buildMeshAdjacency(mesh.polys, mesh.npolys, mesh.nverts, nvp)) {
        SNBLogCurrent(SNB_LOG_ERROR, "Joining polygon meshes: the neighbour links could not be built.");
        return false;
    }
    SNBAddTime(&SNBBuildTimes::mergePolyMesh, start);
    return true;
}
