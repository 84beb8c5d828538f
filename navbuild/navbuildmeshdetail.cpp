/*
 * Gives each polygon of a navigation mesh a small triangle mesh of its own that follows the
 * heightfield's surface, and joins several such results into one. For a polygon, the builder first
 * floods a patch of cell heights from the spans under it, then samples the outline, triangulates
 * it, and keeps adding the worst-fitting interior sample until the error is small enough. The
 * patch must be filled before sampling, since the sampled heights are read from it. Work happens
 * in coordinates relative to the mesh's minimum corner, and the origin is added just before a
 * polygon's result is appended. The patch buffer, flood stack, edge table and triangle list are
 * shared scratch, reused from one polygon to the next.
 */
#include "navbuild/navbuildmeshdetail.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "nav/navtilemath.h"
#include "navbuild/navbuildlog.h"
#include "navbuild/navbuildtimes.h"

namespace {

// Vertices one polygon's detail may have. Triangle corners are stored as u8, so 256 is also the
// most they can address.
constexpr int kMaxVerts = 256;
// Segments an edge may be sampled into; the sample buffer holds one point more, as both ends are
// included.
constexpr int kMaxVertsPerEdge = 64;
// The two side markers are negative, so a test for >= 0 on an edge's side means a real face
// number. kUndef is a side still to be worked out, kHull one with no face to find.
constexpr int kUndef = -1;
constexpr int kHull = -2;
constexpr float kFltMax = 3.4028235e38f;
// Equals two 0xFF bytes, which lets GetHeightData reset a whole patch with memset.
constexpr u16 kNoHeight = 0xffff;


// Twice the signed xz area of the triangle. (0,0), (1,0), (0,1) gives +1; positive is what the
// triangulation below calls the left of p1->p2.
inline float Cross2(const float* p1, const float* p2, const float* p3) {
    return (p2[0] - p1[0]) * (p3[2] - p1[2]) - (p3[0] - p1[0]) * (p2[2] - p1[2]);
}

inline float Dist2d(const float* a, const float* b) {
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return SNavSqrt(dx * dx + dz * dz);
}

// Squared distance in 3D, so a height difference along an edge counts as deviation. When p and q
// coincide, the dot product and t are 0 and the result is the distance to p.
float DistancePtSeg(const float* pt, const float* p, const float* q) {
    const float pqx = q[0] - p[0], pqy = q[1] - p[1], pqz = q[2] - p[2];
    float dx = pt[0] - p[0], dy = pt[1] - p[1], dz = pt[2] - p[2];
    const float d = pqx * pqx + pqy * pqy + pqz * pqz;
    float t = pqx * dx + pqy * dy + pqz * dz;
    if (d > 0) t /= d;
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    dx = p[0] + t * pqx - pt[0];
    dy = p[1] + t * pqy - pt[1];
    dz = p[2] + t * pqz - pt[2];
    return dx * dx + dy * dy + dz * dz;
}

// Vertical distance from p to the surface, taking the nearest triangle that covers p in xz.
// Returns -1 when no triangle covers it, which callers must test before comparing. Triangles are
// four ints each, the last not a corner.
float DistToTriMesh(const float* p, const float* verts, const SNBIntArray& tris) {
    float dmin = kFltMax;
    for (int i = 0; i < tris.Size() / 4; ++i) {
        const float d = distPtTri(p, &verts[tris[i * 4] * 3], &verts[tris[i * 4 + 1] * 3], &verts[tris[i * 4 + 2] * 3]);
        if (d < dmin) dmin = d;
    }
    return dmin == kFltMax ? -1 : dmin;
}

// Squared distance to the outline, negative inside it.
float DistToPoly(int nvert, const float* verts, const float* p) {
    float dmin = kFltMax;
    bool c = false;
    for (int i = 0, j = nvert - 1; i < nvert; j = i++) {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        // Even-odd test: each outline edge crossed by a ray from p towards +x flips the state. The
        // first half rules out edges with equal z, so the division cannot be by zero.
        if (((vi[2] > p[2]) != (vj[2] > p[2])) && (p[0] < (vj[0] - vi[0]) * (p[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            c = !c;
        const float d = distancePtSeg2d(p, vj, vi);
        if (d < dmin) dmin = d;
    }
    return c ? -dmin : dmin;
}

// Matches the edge in either direction, because the two faces beside it walk it in opposite ways.
int FindEdge(const SNBIntArray& edges, int s, int t) {
    for (int i = 0; i < edges.Size() / 4; ++i) {
        const int e0 = edges[i * 4], e1 = edges[i * 4 + 1];
        if ((e0 == s && e1 == t) || (e0 == t && e1 == s)) return i;
    }
    return kUndef;
}

// An edge is four ints: start, end, face on the left, face on the right. Returns kUndef without
// adding when the table is full or the edge already exists in either direction.
int AddEdge(SNBIntArray& edges, int maxEdges, int s, int t, int l, int r) {
    const int nedges = edges.Size() / 4;
    if (nedges >= maxEdges) {
        SNBLogCurrent(SNB_LOG_ERROR, "Detail triangulation: the edge table is full (%d of %d).", nedges, maxEdges);
        return kUndef;
    }
    if (FindEdge(edges, s, t) != kUndef) return kUndef;
    edges.Push(s);
    edges.Push(t);
    edges.Push(l);
    edges.Push(r);
    return nedges;
}

// Puts the edge a->b of a face into its triangle t (three vertices, -1 while unset): the first edge gives
// two vertices, a later one sharing a vertex gives the third.
void AddEdgeToTri(int* t, int a, int b) {
    if (t[0] == -1) {
        t[0] = a;
        t[1] = b;
    } else if (t[0] == b) {
        t[2] = a;
    } else if (t[1] == a) {
        t[2] = b;
    }
}

// Records f as the face to the left of s->t. If the edge is stored as t->s, that same side is its
// right, so slot 3 is used. A side already settled is left alone.
void UpdateLeftFace(SNBIntArray& edges, int e, int s, int t, int f) {
    int* edge = &edges[e * 4];
    if (edge[0] == s && edge[1] == t && edge[2] == kUndef)
        edge[2] = f;
    else if (edge[1] == s && edge[0] == t && edge[3] == kUndef)
        edge[3] = f;
}

// True when the segments properly cross: c and d lie on opposite sides of ab, and a and b on
// opposite sides of cd. Touching or collinear segments give a zero product and do not count.
bool OverlapSegSeg2d(const float* a, const float* b, const float* c, const float* d) {
    const float a1 = Cross2(a, b, d);
    const float a2 = Cross2(a, b, c);
    if (a1 * a2 < 0.0f) {
        const float a3 = Cross2(c, d, a);
        // The fourth area, that of c, d, b, follows from the other three, which saves a Cross2
        // call.
        const float a4 = a3 + a2 - a1;
        if (a3 * a4 < 0.0f) return true;
    }
    return false;
}

bool OverlapEdges(const float* pts, const SNBIntArray& edges, int s1, int t1) {
    for (int i = 0; i < edges.Size() / 4; ++i) {
        const int s0 = edges[i * 4], t0 = edges[i * 4 + 1];
        // Edges with a common end meet there by design and are not a crossing.
        if (s0 == s1 || s0 == t1 || t0 == s1 || t0 == t1) continue;
        if (OverlapSegSeg2d(&pts[s0 * 3], &pts[t0 * 3], &pts[s1 * 3], &pts[t1 * 3])) return true;
    }
    return false;
}

// Finds the face on one open side of edge e. The edge is turned so that side is on the left of
// s->t; then the point wanted is one whose circle through s and t holds no other candidate. The
// face's two other edges are added, or have their open side filled when a neighbour made them
// earlier.
void CompleteFacet(const float* pts, int npts, SNBIntArray& edges, int maxEdges, int& nfaces, int e) {
    const float eps = 1e-5f;
    const int* edge = &edges[e * 4];
    int s, t;
    if (edge[2] == kUndef) {
        s = edge[0];
        t = edge[1];
    } else if (edge[3] == kUndef) {
        s = edge[1];
        t = edge[0];
    } else {
        return;
    }
    // npts stands for no point found, and a negative r for no circle yet.
    int pt = npts;
    float c[3] = {0, 0, 0};
    float r = -1;
    for (int u = 0; u < npts; ++u) {
        if (u == s || u == t) continue;
        // Keeps points strictly left of s->t. The threshold is above the one in circumCircle, so a
        // point that passes does have a circle.
        if (Cross2(&pts[s * 3], &pts[t * 3], &pts[u * 3]) <= eps) continue;
        if (r < 0) {
            pt = u;
            circumCircle(&pts[s * 3], &pts[t * 3], &pts[u * 3], c, r);
            continue;
        }
        const float d = Dist2d(c, &pts[u * 3]);
        // Points within 0.1% of the radius count as lying on the circle: with r = 10, below 9.99
        // is inside, above 10.01 is outside, and between them is a tie.
        const float tol = 0.001f;
        if (d > r * (1 + tol)) continue;
        if (d < r * (1 - tol)) {
            pt = u;
            circumCircle(&pts[s * 3], &pts[t * 3], &pts[u * 3], c, r);
            continue;
        }
        // On a tie, several triangulations are equally good, and a neighbouring face may already
        // have chosen one. Taking u without this check could lay crossing edges over the same
        // area.
        if (OverlapEdges(pts, edges, s, u) || OverlapEdges(pts, edges, t, u)) continue;
        pt = u;
        circumCircle(&pts[s * 3], &pts[t * 3], &pts[u * 3], c, r);
    }
    if (pt < npts) {
        UpdateLeftFace(edges, e, s, t, nfaces);
        // The face runs s->t->pt->s, so pt->s and t->pt both have it on their left.
        int f = FindEdge(edges, pt, s);
        if (f == kUndef)
            AddEdge(edges, maxEdges, pt, s, nfaces, kUndef);
        else
            UpdateLeftFace(edges, f, pt, s, nfaces);
        f = FindEdge(edges, t, pt);
        if (f == kUndef)
            AddEdge(edges, maxEdges, t, pt, nfaces, kUndef);
        else
            UpdateLeftFace(edges, f, t, pt, nfaces);
        ++nfaces;
    } else {
        // Nothing lies to the left, so the side is closed as hull; left open, it would still look
        // like work to do.
        UpdateLeftFace(edges, e, s, t, kHull);
    }
}

// Fills hp with span heights under one polygon in two floods over span connections. The first
// walks from the corners to the polygon's centre, the second spreads from there and writes
// heights. Following connections keeps the patch on one walkable surface where floors lie above
// each other. The patch must lie inside the heightfield.
void GetHeightData(const SNBCompactHeightfield& chf, const u16* poly, int npoly, const u16* verts, SNBHeightPatch& hp,
                   SNBIntArray& stack) {
    std::memset(hp.data, 0, sizeof(u16) * static_cast<size_t>(hp.width) * static_cast<size_t>(hp.height));
    stack.Resize(0);
    // The corner's own cell comes first and only a strictly smaller height difference replaces a
    // find, so on a tie the corner's own cell wins. The neighbours help where a corner has no span
    // of its own at a fitting height.
    static const int offset[9 * 2] = {0, 0, -1, -1, 0, -1, 1, -1, 1, 0, 1, 1, 0, 1, -1, 1, -1, 0};
    for (int j = 0; j < npoly; ++j) {
        int cx = 0, cz = 0, ci = -1;
        int dmin = 0xffff;
        for (int k = 0; k < 9; ++k) {
            const int ax = verts[poly[j] * 3] + offset[k * 2];
            const int ay = verts[poly[j] * 3 + 1];
            const int az = verts[poly[j] * 3 + 2] + offset[k * 2 + 1];
            if (ax < hp.xmin || ax >= hp.xmin + hp.width || az < hp.ymin || az >= hp.ymin + hp.height) continue;
            const SNBCompactCell& c = chf.cells[ax + az * chf.width];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i) {
                const int d = std::abs(ay - static_cast<int>(chf.spans[i].y));
                if (d < dmin) {
                    cx = ax;
                    cz = az;
                    ci = i;
                    dmin = d;
                }
            }
        }
        if (ci != -1) {
            // Stack entries are three ints, x, z and span index, and are popped in reverse order.
            stack.Push(cx);
            stack.Push(cz);
            stack.Push(ci);
        }
    }

    int pcx = 0, pcz = 0;
    for (int j = 0; j < npoly; ++j) {
        pcx += verts[poly[j] * 3];
        pcz += verts[poly[j] * 3 + 2];
    }
    pcx /= npoly;
    pcz /= npoly;

    // During the first flood the patch only holds visited marks, 0 or 1, not heights.
    for (int i = 0; i < stack.Size(); i += 3) {
        const int idx = (stack[i] - hp.xmin) + (stack[i + 1] - hp.ymin) * hp.width;
        hp.data[idx] = 1;
    }
    while (stack.Size() > 0) {
        const int ci = stack.Pop();
        const int cy = stack.Pop();
        const int cx = stack.Pop();
        // Within one cell of the centre is near enough. The stack is cut down to this one span,
        // the seed of the second flood. If no such span is reached, the stack runs empty and the
        // patch stays without heights.
        if (std::abs(cx - pcx) <= 1 && std::abs(cy - pcz) <= 1) {
            stack.Resize(0);
            stack.Push(cx);
            stack.Push(cy);
            stack.Push(ci);
            break;
        }
        const SNBCompactSpan& cs = chf.spans[ci];
        for (int dir = 0; dir < 4; ++dir) {
            if (SNBGetCon(cs, dir) == SNB_NOT_CONNECTED) continue;
            const int ax = cx + SNBGetDirOffsetX(dir);
            const int ay = cy + SNBGetDirOffsetY(dir);
            if (ax < hp.xmin || ax >= hp.xmin + hp.width || ay < hp.ymin || ay >= hp.ymin + hp.height) continue;
            const int idx = (ax - hp.xmin) + (ay - hp.ymin) * hp.width;
            if (hp.data[idx] != 0) continue;
            hp.data[idx] = 1;
            stack.Push(ax);
            stack.Push(ay);
            // A connection is a span's offset within the neighbour cell, so the cell's first index
            // is added to get the span itself.
            stack.Push(static_cast<int>(chf.cells[ax + ay * chf.width].index) + SNBGetCon(cs, dir));
        }
    }

    // From here on the patch holds heights, and 0xFFFF means not reached yet.
    std::memset(hp.data, 0xff, sizeof(u16) * static_cast<size_t>(hp.width) * static_cast<size_t>(hp.height));
    for (int i = 0; i < stack.Size(); i += 3) {
        const int idx = (stack[i] - hp.xmin) + (stack[i + 1] - hp.ymin) * hp.width;
        hp.data[idx] = chf.spans[stack[i + 2]].y;
    }
    while (stack.Size() > 0) {
        const int ci = stack.Pop();
        const int cy = stack.Pop();
        const int cx = stack.Pop();
        const SNBCompactSpan& cs = chf.spans[ci];
        for (int dir = 0; dir < 4; ++dir) {
            if (SNBGetCon(cs, dir) == SNB_NOT_CONNECTED) continue;
            const int ax = cx + SNBGetDirOffsetX(dir);
            const int ay = cy + SNBGetDirOffsetY(dir);
            if (ax < hp.xmin || ax >= hp.xmin + hp.width || ay < hp.ymin || ay >= hp.ymin + hp.height) continue;
            const int idx = (ax - hp.xmin) + (ay - hp.ymin) * hp.width;
            // The first span to reach a cell keeps it, so a cell holds one height even where the
            // flood could arrive on a second level.
            if (hp.data[idx] != kNoHeight) continue;
            const int ai = static_cast<int>(chf.cells[ax + ay * chf.width].index) + SNBGetCon(cs, dir);
            hp.data[idx] = chf.spans[ai].y;
            stack.Push(ax);
            stack.Push(ay);
            stack.Push(ai);
        }
    }
}

// 1 when both ends lie within 0.001 of the same polygon edge in xz, which makes va-vb part of the
// outline; heights are ignored.
u8 GetEdgeFlags(const float* va, const float* vb, const float* vpoly, int npoly) {
    const float thrSqr = 0.001f * 0.001f;
    for (int i = 0, j = npoly - 1; i < npoly; j = i++) {
        if (distancePtSeg2d(va, &vpoly[j * 3], &vpoly[i * 3]) < thrSqr &&
            distancePtSeg2d(vb, &vpoly[j * 3], &vpoly[i * 3]) < thrSqr)
            return 1;
    }
    return 0;
}

// Two bits per triangle edge, in the order ab, bc, ca. With ab and ca on the outline the result is
// 1 | 16 = 17.
u8 GetTriFlags(const float* va, const float* vb, const float* vc, const float* vpoly, int npoly) {
    return static_cast<u8>(GetEdgeFlags(va, vb, vpoly, npoly) | (GetEdgeFlags(vb, vc, vpoly, npoly) << 2) |
                           (GetEdgeFlags(vc, va, vpoly, npoly) << 4));
}

// One polygon's detail: in holds its nin corners (polygon-local build coordinates); verts gets up to 256
// vertices and tris the triangles.
void BuildPolyDetail(const float* in, int nin, float sampleDist, float sampleMaxError, const SNBCompactHeightfield& chf,
                     const SNBHeightPatch& hp, float* verts, int& nverts, SNBIntArray& tris, SNBIntArray& edges,
                     SNBIntArray& samples) {
    float edge[(kMaxVertsPerEdge + 1) * 3];
    int hull[kMaxVerts];
    int nhull = 0;
    nverts = nin;
    std::memcpy(verts, in, sizeof(float) * 3 * static_cast<size_t>(nin));
    edges.Resize(0);
    tris.Resize(0);
    const float cs = chf.cs;
    const float ics = 1.0f / cs;

    // With sampleDist at zero or below, no hull is built, so delaunayHull returns no triangles and
    // the fan below is used.
    if (sampleDist > 0) {
        bool room = true;
        for (int i = 0, j = nin - 1; i < nin; j = i++) {
            const float* vj = &in[j * 3];
            const float* vi = &in[i * 3];
            bool swapped = false;
            // Sample every edge in one order, so both polygons beside it get the same points.
            if (std::fabs(vj[0] - vi[0]) < 1e-6f) {
                if (vj[2] > vi[2]) {
                    std::swap(vj, vi);
                    swapped = true;
                }
            } else if (vj[0] > vi[0]) {
                std::swap(vj, vi);
                swapped = true;
            }
            // The corner goes in before its edge's samples, even when no room is left, so the hull
            // remains a closed loop in polygon order.
            hull[nhull++] = j;
            if (!room) continue;
            const float dx = vi[0] - vj[0], dy = vi[1] - vj[1], dz = vi[2] - vj[2];
            const float d = SNavSqrt(dx * dx + dz * dz);
            // Steps are no longer than sampleDist: a 10 unit edge with sampleDist 3 gets 1 + 3 = 4
            // segments of 2.5.
            int nn = 1 + static_cast<int>(SNavFloor(d / sampleDist));
            if (nn > kMaxVertsPerEdge) nn = kMaxVertsPerEdge;
            // Only points between the ends are stored, at most nn - 1. With 250 vertices so far
            // and nn = 8, nn drops to 5, which adds at most 4 and ends at 254.
            if (nverts + nn > kMaxVerts - 1) nn = kMaxVerts - 1 - nverts;
            if (nn < 1) {
                room = false;  // no vertex left for the remaining edges
                continue;
            }
            for (int k = 0; k <= nn; ++k) {
                const float u = static_cast<float>(k) / static_cast<float>(nn);
                float* pos = &edge[k * 3];
                pos[0] = vj[0] + dx * u;
                pos[1] = vj[1] + dy * u;
                pos[2] = vj[2] + dz * u;
                // The point between the corners only guides the choice among neighbour cells; the
                // height kept is the one from the patch.
                pos[1] = getHeight(pos[0], pos[1], pos[2], cs, ics, chf.ch, hp) * chf.ch;
            }
            // Indices of the samples kept so far, at first just the two ends. The farthest sample
            // from a kept segment is inserted if it is off by more than sampleMaxError, and k
            // stays put so the shorter segment is tested again. Both sides are squared, as
            // DistancePtSeg returns a square.
            int idx[kMaxVertsPerEdge + 2] = {0, nn};
            int nidx = 2;
            for (int k = 0; k < nidx - 1;) {
                const int a = idx[k], b = idx[k + 1];
                const float* va = &edge[a * 3];
                const float* vb = &edge[b * 3];
                float maxd = 0;
                int maxi = -1;
                for (int m = a + 1; m < b; ++m) {
                    const float dev = DistancePtSeg(&edge[m * 3], va, vb);
                    if (dev > maxd) {
                        maxd = dev;
                        maxi = m;
                    }
                }
                if (maxi != -1 && maxd > sampleMaxError * sampleMaxError) {
                    for (int m = nidx; m > k; --m) idx[m] = idx[m - 1];
                    idx[k + 1] = maxi;
                    ++nidx;
                } else {
                    ++k;
                }
            }
            // The ends are skipped because they are polygon corners already in verts. Samples
            // taken against the polygon's direction are stored backwards, so the hull still runs
            // from corner j to corner i.
            if (swapped) {
                for (int k = nidx - 2; k > 0; --k) {
                    std::memcpy(&verts[nverts * 3], &edge[idx[k] * 3], sizeof(float) * 3);
                    hull[nhull++] = nverts++;
                }
            } else {
                for (int k = 1; k < nidx - 1; ++k) {
                    std::memcpy(&verts[nverts * 3], &edge[idx[k] * 3], sizeof(float) * 3);
                    hull[nhull++] = nverts++;
                }
            }
        }
    }

    delaunayHull(nverts, verts, nhull, hull, tris, edges);
    if (tris.Size() == 0) {
        SNBLogCurrent(SNB_LOG_WARNING, "Detail mesh: a polygon of %d corners could not be triangulated; its corners are fanned.", nin);
        for (int i = 2; i < nverts; ++i) {
            tris.Push(0);
            tris.Push(i - 1);
            tris.Push(i);
            tris.Push(0);
        }
        return;
    }

    if (sampleDist > 0) {
        float bmin[3], bmax[3];
        std::memcpy(bmin, in, sizeof(bmin));
        std::memcpy(bmax, in, sizeof(bmax));
        for (int i = 1; i < nin; ++i) {
            for (int k = 0; k < 3; ++k) {
                bmin[k] = std::min(bmin[k], in[i * 3 + k]);
                bmax[k] = std::max(bmax[k], in[i * 3 + k]);
            }
        }
        // The grid is made of multiples of sampleDist, not steps from the polygon's own corner.
        // With sampleDist 2 and x from 3 to 9, x runs from 1 to 4, giving points at 2, 4, 6 and 8.
        const int x0 = static_cast<int>(SNavFloor(bmin[0] / sampleDist));
        const int x1 = static_cast<int>(SNavCeil(bmax[0] / sampleDist));
        const int z0 = static_cast<int>(SNavFloor(bmin[2] / sampleDist));
        const int z1 = static_cast<int>(SNavCeil(bmax[2] / sampleDist));
        samples.Resize(0);
        for (int z = z0; z < z1; ++z) {
            for (int x = x0; x < x1; ++x) {
                const float pt[3] = {x * sampleDist, (bmax[1] + bmin[1]) * 0.5f, z * sampleDist};
                // DistToPoly is negative inside, so points outside the outline fail here, and so
                // do those just inside it, which would make sliver triangles along the edge.
                if (DistToPoly(nin, in, pt) > -sampleDist / 2) continue;
                samples.Push(x);
                samples.Push(getHeight(pt[0], pt[1], pt[2], cs, ics, chf.ch, hp));
                samples.Push(z);
                // The fourth value is a used flag, set once the sample has become a vertex.
                samples.Push(0);
            }
        }
        const int nsamples = samples.Size() / 4;
        // Each pass adds the sample farthest above or below the current surface and triangulates
        // again, since one new vertex can change the fit of the others.
        for (int iter = 0; iter < nsamples; ++iter) {
            if (nverts >= kMaxVerts) break;
            float bestpt[3] = {0, 0, 0};
            float bestd = 0;
            int besti = -1;
            for (int i = 0; i < nsamples; ++i) {
                const int* s = &samples[i * 4];
                if (s[3]) continue;
                const float pt[3] = {s[0] * sampleDist, s[1] * chf.ch, s[2] * sampleDist};
                const float d = DistToTriMesh(pt, verts, tris);
                // Not covered by any triangle, so there is no error to compare.
                if (d < 0) continue;
                if (d > bestd) {
                    bestd = d;
                    besti = i;
                    std::memcpy(bestpt, pt, sizeof(bestpt));
                }
            }
            // This distance is a plain height difference, so sampleMaxError is not squared here as
            // it is for the edges.
            if (bestd <= sampleMaxError || besti == -1) break;
            samples[besti * 4 + 3] = 1;
            std::memcpy(&verts[nverts * 3], bestpt, sizeof(bestpt));
            ++nverts;
            edges.Resize(0);
            tris.Resize(0);
            delaunayHull(nverts, verts, nhull, hull, tris, edges);
        }
    }
}

// Makes arr hold at least need elements of per values, growing in whole steps: from 300 to fit 700
// with step 256 gives 812. On failure arr and cap are unchanged, so the caller still owns the old
// array.
template <class T>
bool Grow(T*& arr, int& cap, int need, int per, int step) {
    if (need <= cap) return true;
    int ncap = cap;
    while (ncap < need) ncap += step;
    T* n = new (std::nothrow) T[static_cast<size_t>(ncap) * per];
    if (!n) return false;
    if (arr && cap) std::memcpy(n, arr, sizeof(T) * static_cast<size_t>(cap) * per);
    delete[] arr;
    arr = n;
    cap = ncap;
    return true;
}

}  // namespace

// The xz counterpart of DistancePtSeg, also squared. Coinciding ends give the distance to p.
float distancePtSeg2d(const float* pt, const float* p, const float* q) {
    const float pqx = q[0] - p[0], pqz = q[2] - p[2];
    float dx = pt[0] - p[0], dz = pt[2] - p[2];
    const float d = pqx * pqx + pqz * pqz;
    float t = pqx * dx + pqz * dz;
    if (d > 0) t /= d;
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    dx = p[0] + t * pqx - pt[0];
    dz = p[2] + t * pqz - pt[2];
    return dx * dx + dz * dz;
}

// Height difference between p and the triangle at p's xz position, or kFltMax when p is outside
// it. For a = (0,0,0), b = (4,2,0), c = (0,0,4) and p = (2,3,0): u = 0, v = 0.5, the surface is at
// 1 and the result is 2.
float distPtTri(const float* p, const float* a, const float* b, const float* c) {
    const float v0[3] = {c[0] - a[0], 0, c[2] - a[2]};
    const float v1[3] = {b[0] - a[0], 0, b[2] - a[2]};
    const float v2[3] = {p[0] - a[0], 0, p[2] - a[2]};
    const float dot00 = v0[0] * v0[0] + v0[2] * v0[2];
    const float dot01 = v0[0] * v1[0] + v0[2] * v1[2];
    const float dot02 = v0[0] * v2[0] + v0[2] * v2[2];
    const float dot11 = v1[0] * v1[0] + v1[2] * v1[2];
    const float dot12 = v1[0] * v2[0] + v1[2] * v2[2];
    const float den = dot00 * dot11 - dot01 * dot01;
    if (den == 0) return kFltMax;  // a degenerate triangle covers nothing
    const float inv = 1.0f / den;
    const float u = (dot11 * dot02 - dot01 * dot12) * inv;
    const float v = (dot00 * dot12 - dot01 * dot02) * inv;
    // A little slack lets a point on an edge shared by two triangles count as covered despite
    // rounding.
    const float eps = 1e-4f;
    if (u >= -eps && v >= -eps && (u + v) <= 1 + eps) {
        const float y = a[1] + (c[1] - a[1]) * u + (b[1] - a[1]) * v;
        return std::fabs(y - p[1]);
    }
    return kFltMax;
}

// Circle through three points in xz; c[1] is not written. (0,0), (2,0), (0,2) gives centre (1,1)
// and radius about 1.414. For points nearly in line it returns false with a zero circle at p1.
bool circumCircle(const float* p1, const float* p2, const float* p3, float* c, float& r) {
    const float eps = 1e-6f;
    const float cp = (p2[0] - p1[0]) * (p3[2] - p1[2]) - (p2[2] - p1[2]) * (p3[0] - p1[0]);
    if (std::fabs(cp) > eps) {
        const float p1Sq = p1[0] * p1[0] + p1[2] * p1[2];
        const float p2Sq = p2[0] * p2[0] + p2[2] * p2[2];
        const float p3Sq = p3[0] * p3[0] + p3[2] * p3[2];
        c[0] = (p1Sq * (p2[2] - p3[2]) + p2Sq * (p3[2] - p1[2]) + p3Sq * (p1[2] - p2[2])) / (2 * cp);
        c[2] = (p1Sq * (p3[0] - p2[0]) + p2Sq * (p1[0] - p3[0]) + p3Sq * (p2[0] - p1[0])) / (2 * cp);
        r = Dist2d(c, p1);
        return true;
    }
    c[0] = p1[0];
    c[2] = p1[2];
    r = 0;
    return false;
}

// Triangulates pts inside the closed loop hull, with points not on the loop becoming inner
// vertices. Hull edges start with their left side closed and their right side open, so the loop
// must be listed with the inside on its right. Both arrays are reset here.
void delaunayHull(int npts, const float* pts, int nhull, const int* hull, SNBIntArray& tris, SNBIntArray& edges) {
    int nfaces = 0;
    const int maxEdges = npts * 10;
    edges.Resize(0);
    for (int i = 0, j = nhull - 1; i < nhull; j = i++) AddEdge(edges, maxEdges, hull[j], hull[i], kHull, kUndef);
    // The table grows while it is walked: edges added by CompleteFacet are reached later, and the
    // loop ends when no side is open.
    for (int e = 0; e < edges.Size() / 4; ++e) {
        if (edges[e * 4 + 2] == kUndef) CompleteFacet(pts, npts, edges, maxEdges, nfaces, e);
        if (edges[e * 4 + 3] == kUndef) CompleteFacet(pts, npts, edges, maxEdges, nfaces, e);
    }
    tris.Resize(nfaces * 4);
    for (int i = 0; i < nfaces * 4; i += 4) {
        // -1 marks a corner not yet known, which AddEdgeToTri relies on.
        tris[i] = tris[i + 1] = tris[i + 2] = -1;
        tris[i + 3] = 0;
    }
    for (int i = 0; i < edges.Size() / 4; ++i) {
        const int* e = &edges[i * 4];
        if (e[3] >= 0) AddEdgeToTri(&tris[e[3] * 4], e[0], e[1]);
        // The left face gets the edge reversed, the right face as stored, so triangles come out
        // wound the same way as the hull.
        if (e[2] >= 0) AddEdgeToTri(&tris[e[2] * 4], e[1], e[0]);
    }
    for (int i = 0; i < tris.Size() / 4; ++i) {
        int* t = &tris[i * 4];
        if (t[0] == -1 || t[1] == -1 || t[2] == -1) {
            SNBLogCurrent(SNB_LOG_WARNING, "Detail triangulation: dropping unfinished face %d (%d, %d, %d).", i, t[0], t[1], t[2]);
            // The last triangle takes the freed slot, and i steps back so that it is checked too.
            // A face can lack a corner when its edges did not fit the table.
            const int last = tris.Size() / 4 - 1;
            for (int k = 0; k < 4; ++k) t[k] = tris[last * 4 + k];
            tris.Resize(last * 4);
            --i;
        }
    }
}

// Patch height in cell units at a position; callers multiply by ch. An empty cell falls back to
// the neighbour whose height is closest to fy, and 0xFFFF is returned if all of those are empty
// too.
u16 getHeight(float fx, float fy, float fz, float, float ics, float ch, const SNBHeightPatch& hp) {
    // The small addition keeps a position on a cell border from rounding into the cell before:
    // 2.9999 becomes 3, not 2.
    int ix = static_cast<int>(SNavFloor(fx * ics + 0.01f));
    int iz = static_cast<int>(SNavFloor(fz * ics + 0.01f));
    ix = std::min(std::max(ix - hp.xmin, 0), hp.width - 1);
    iz = std::min(std::max(iz - hp.ymin, 0), hp.height - 1);
    u16 h = hp.data[ix + iz * hp.width];
    if (h != kNoHeight) return h;
    static const int off[8 * 2] = {-1, 0, -1, -1, 0, -1, 1, -1, 1, 0, 1, 1, 0, 1, -1, 1};
    float dmin = kFltMax;
    for (int i = 0; i < 8; ++i) {
        const int nx = ix + off[i * 2], nz = iz + off[i * 2 + 1];
        if (nx < 0 || nz < 0 || nx >= hp.width || nz >= hp.height) continue;
        const u16 nh = hp.data[nx + nz * hp.width];
        if (nh == kNoHeight) continue;
        const float d = std::fabs(nh * ch - fy);
        if (d < dmin) {
            h = nh;
            dmin = d;
        }
    }
    return h;
}

// The counts and pointers are cleared too, so a second call has nothing to free. It also fits a
// dmesh left partly filled by a failed build, as unallocated pointers are null there.
void SNBFreePolyMeshDetail(SNBPolyMeshDetail& dmesh) {
    delete[] dmesh.meshes;
    delete[] dmesh.verts;
    delete[] dmesh.tris;
    dmesh.meshes = nullptr;
    dmesh.verts = nullptr;
    dmesh.tris = nullptr;
    dmesh.nmeshes = dmesh.nverts = dmesh.ntris = 0;
}

// Makes one submesh per polygon, in polygon order. An empty mesh returns true with dmesh
// untouched. On failure, what was allocated remains in dmesh for the owner to free, and arrays it
// held before the call are not freed here.
bool SNBBuildPolyMeshDetail(const SNBPolyMesh& mesh, const SNBCompactHeightfield& chf, float sampleDist,
                            float sampleMaxError, SNBPolyMeshDetail& dmesh) {
    if (mesh.nverts == 0 || mesh.npolys == 0) return true;
    const long long start = SNBGetPerformanceTimer();
    const int nvp = mesh.nvp;
    const float cs = mesh.cs, ch = mesh.ch;
    const float* orig = mesh.bmin;

    SNBIntArray edges(64), tris(512), stack(512), samples(512);
    float verts[kMaxVerts * 3];
    std::vector<int> bounds(static_cast<size_t>(mesh.npolys) * 4);
    std::vector<float> poly(static_cast<size_t>(nvp) * 3);

    int nPolyVerts = 0, maxhw = 0, maxhh = 0;
    for (int i = 0; i < mesh.npolys; ++i) {
        const u16* p = &mesh.polys[i * nvp * 2];
        int& xmin = bounds[i * 4];
        int& xmax = bounds[i * 4 + 1];
        int& zmin = bounds[i * 4 + 2];
        int& zmax = bounds[i * 4 + 3];
        xmin = chf.width;
        xmax = 0;
        zmin = chf.height;
        zmax = 0;
        for (int j = 0; j < nvp && p[j] != SNB_MESH_NULL_IDX; ++j) {
            const u16* v = &mesh.verts[p[j] * 3];
            xmin = std::min(xmin, static_cast<int>(v[0]));
            xmax = std::max(xmax, static_cast<int>(v[0]));
            zmin = std::min(zmin, static_cast<int>(v[2]));
            zmax = std::max(zmax, static_cast<int>(v[2]));
            ++nPolyVerts;
        }
        // One cell of margin, clamped to the heightfield, with the upper bound exclusive: corners
        // from x = 10 to 14 give 9 to 15, a patch 6 cells wide. A polygon wholly outside ends with
        // an empty range.
        xmin = std::max(0, xmin - 1);
        xmax = std::min(chf.width, xmax + 1);
        zmin = std::max(0, zmin - 1);
        zmax = std::min(chf.height, zmax + 1);
        if (xmin >= xmax || zmin >= zmax) continue;
        maxhw = std::max(maxhw, xmax - xmin);
        maxhh = std::max(maxhh, zmax - zmin);
    }
    // One buffer for all polygons, sized by the greatest width and the greatest height, which may
    // come from different polygons.
    std::vector<u16> hpData(static_cast<size_t>(maxhw > 0 ? maxhw : 1) * static_cast<size_t>(maxhh > 0 ? maxhh : 1));
    SNBHeightPatch hp{hpData.data(), 0, 0, 0, 0};

    dmesh.nmeshes = mesh.npolys;
    dmesh.nverts = 0;
    dmesh.ntris = 0;
    dmesh.meshes = new (std::nothrow) u16[static_cast<size_t>(dmesh.nmeshes) * 4];
    // A first guess of one and a half vertices per polygon corner; Grow extends both arrays when
    // it falls short.
    int vcap = nPolyVerts + nPolyVerts / 2;
    int tcap = vcap * 2;
    dmesh.verts = new (std::nothrow) float[static_cast<size_t>(vcap) * 3];
    dmesh.tris = new (std::nothrow) u8[static_cast<size_t>(tcap) * 4];
    if (!dmesh.meshes || !dmesh.verts || !dmesh.tris) {
        SNBLogCurrent(SNB_LOG_ERROR, "Detail mesh: no memory for %d polygons.", mesh.npolys);
        return false;
    }

    for (int i = 0; i < mesh.npolys; ++i) {
        const u16* p = &mesh.polys[i * nvp * 2];
        int npoly = 0;
        for (int j = 0; j < nvp && p[j] != SNB_MESH_NULL_IDX; ++j) {
            const u16* v = &mesh.verts[p[j] * 3];
            poly[j * 3] = v[0] * cs;
            poly[j * 3 + 1] = v[1] * ch;
            poly[j * 3 + 2] = v[2] * cs;
            ++npoly;
        }
        hp.xmin = bounds[i * 4];
        hp.ymin = bounds[i * 4 + 2];
        hp.width = bounds[i * 4 + 1] - bounds[i * 4];
        hp.height = bounds[i * 4 + 3] - bounds[i * 4 + 2];
        int nverts = 0;
        if (hp.width > 0 && hp.height > 0) {
            GetHeightData(chf, p, npoly, mesh.verts, hp, stack);
            BuildPolyDetail(poly.data(), npoly, sampleDist, sampleMaxError, chf, hp, verts, nverts, tris, edges, samples);
        } else {
            // No heightfield under the polygon: its corners fanned.
            nverts = npoly;
            std::memcpy(verts, poly.data(), sizeof(float) * 3 * static_cast<size_t>(npoly));
            tris.Resize(0);
            for (int k = 2; k < npoly; ++k) {
                tris.Push(0);
                tris.Push(k - 1);
                tris.Push(k);
                tris.Push(0);
            }
        }
        // Moves the result to world coordinates and lifts it by one cell height. The lift does not
        // disturb the outline flags below, as their test looks at xz only.
        for (int j = 0; j < nverts; ++j) {
            verts[j * 3] += orig[0];
            verts[j * 3 + 1] += orig[1] + chf.ch;
            verts[j * 3 + 2] += orig[2];
        }
        // The corners must move as well, because GetTriFlags compares them with the vertices just
        // moved.
        for (int j = 0; j < npoly; ++j) {
            for (int k = 0; k < 3; ++k) poly[j * 3 + k] += orig[k];
        }
        const int ntris = tris.Size() / 4;
        // The submesh table is 16-bit.
        if (dmesh.nverts + nverts > 0xffff || dmesh.ntris + ntris > 0xffff) {
            SNBLogCurrent(SNB_LOG_ERROR, "Detail mesh: more than %d vertices or triangles in one tile (at polygon %d).", 0xffff, i);
            return false;
        }
        // First vertex, vertex count, first triangle, triangle count. After 10 vertices and 8
        // triangles, a polygon with 6 and 4 gets 10, 6, 8, 4. This has to be written before the
        // totals advance.
        dmesh.meshes[i * 4] = static_cast<u16>(dmesh.nverts);
        dmesh.meshes[i * 4 + 1] = static_cast<u16>(nverts);
        dmesh.meshes[i * 4 + 2] = static_cast<u16>(dmesh.ntris);
        dmesh.meshes[i * 4 + 3] = static_cast<u16>(ntris);
        if (!Grow(dmesh.verts, vcap, dmesh.nverts + nverts, 3, 256)) {
            SNBLogCurrent(SNB_LOG_ERROR, "Detail mesh: no memory for %d vertices.", vcap + 256);
            return false;
        }
        std::memcpy(&dmesh.verts[dmesh.nverts * 3], verts, sizeof(float) * 3 * static_cast<size_t>(nverts));
        dmesh.nverts += nverts;
        if (!Grow(dmesh.tris, tcap, dmesh.ntris + ntris, 4, 256)) {
            SNBLogCurrent(SNB_LOG_ERROR, "Detail mesh: no memory for %d triangles.", tcap + 256);
            return false;
        }
        for (int j = 0; j < ntris; ++j) {
            const int* t = &tris[j * 4];
            u8* d = &dmesh.tris[dmesh.ntris * 4];
            // Corners count from the submesh's own first vertex, which is why one byte each is
            // enough.
            d[0] = static_cast<u8>(t[0]);
            d[1] = static_cast<u8>(t[1]);
            d[2] = static_cast<u8>(t[2]);
            d[3] = GetTriFlags(&verts[t[0] * 3], &verts[t[1] * 3], &verts[t[2] * 3], poly.data(), npoly);
            ++dmesh.ntris;
        }
    }
    SNBAddTime(&SNBBuildTimes::buildDetailMesh, start);
    return true;
}

// Concatenates the submeshes of n meshes, skipping null entries; vertices are not welded. The
// sources are only read and stay with their owner. dmesh gets fresh arrays, and its earlier
// pointers are overwritten without being freed.
bool SNBMergePolyMeshDetails(SNBPolyMeshDetail** meshes, int n, SNBPolyMeshDetail& dmesh) {
    const long long start = SNBGetPerformanceTimer();
    // Summed in 64 bits and checked before anything is allocated, because the shifted start
    // positions below must fit 16 bits.
    long long maxVerts = 0, maxTris = 0, maxMeshes = 0;
    for (int i = 0; i < n; ++i) {
        if (!meshes[i]) continue;
        maxVerts += meshes[i]->nverts;
        maxTris += meshes[i]->ntris;
        maxMeshes += meshes[i]->nmeshes;
    }
    if (maxVerts > 0xffff || maxTris > 0xffff) {
        SNBLogCurrent(SNB_LOG_ERROR, "Joining detail meshes: %lld vertices and %lld triangles, more than %d.", maxVerts, maxTris, 0xffff);
        return false;
    }
    dmesh.nmeshes = 0;
    dmesh.nverts = 0;
    dmesh.ntris = 0;
    dmesh.meshes = new (std::nothrow) u16[static_cast<size_t>(maxMeshes > 0 ? maxMeshes : 1) * 4];
    dmesh.verts = new (std::nothrow) float[static_cast<size_t>(maxVerts > 0 ? maxVerts : 1) * 3];
    dmesh.tris = new (std::nothrow) u8[static_cast<size_t>(maxTris > 0 ? maxTris : 1) * 4];
    if (!dmesh.meshes || !dmesh.verts || !dmesh.tris) {
        SNBLogCurrent(SNB_LOG_ERROR, "Joining detail meshes: no memory for %lld submeshes.", maxMeshes);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        const SNBPolyMeshDetail* dm = meshes[i];
        if (!dm) continue;
        for (int j = 0; j < dm->nmeshes; ++j) {
            u16* dst = &dmesh.meshes[dmesh.nmeshes * 4];
            const u16* src = &dm->meshes[j * 4];
            // Only the two start positions shift: with 100 vertices already joined, a submesh
            // starting at 20 now starts at 120. Totals advance after the whole source mesh is
            // done, so its submeshes share one base.
            dst[0] = static_cast<u16>(dmesh.nverts + src[0]);
            dst[1] = src[1];
            dst[2] = static_cast<u16>(dmesh.ntris + src[2]);
            dst[3] = src[3];
            ++dmesh.nmeshes;
        }
        std::memcpy(&dmesh.verts[dmesh.nverts * 3], dm->verts, sizeof(float) * 3 * static_cast<size_t>(dm->nverts));
        dmesh.nverts += dm->nverts;
        // Triangle corners are relative to their submesh, so they are copied as they are.
        std::memcpy(&dmesh.tris[dmesh.ntris * 4], dm->tris, 4 * static_cast<size_t>(dm->ntris));
        dmesh.ntris += dm->ntris;
    }
    SNBAddTime(&SNBBuildTimes::mergePolyMeshDetail, start);
    return true;
}
