/*
 * Turns the data of each navigation mesh build stage (input triangles, heightfields, contours,
 * polygon meshes) into coloured quads, lines and points for an SDDDebugDraw. The public functions
 * keep no state between calls and only read the build data. Vertices go out in batches: Begin
 * names the primitive, the vertices follow, and End closes the batch before another opens. Grid
 * data becomes world positions by scaling x and z by cs and heights by ch, then adding bmin, while
 * the triangle and detail meshes already hold final positions. Boxes, SpanTops and ContourOutlines
 * hold the loops that the thin public functions share.
 */
#include "navbuild/navstagedraw.h"

#include "nav/navtilemath.h"

namespace {

constexpr float kPi = 3.1415927f;

inline unsigned int GreyCol(unsigned int a) { return 0xFF000000u | a | (a << 8) | (a << 16); }
// Shifts the brightness towards the third byte so steep faces stand apart from the greys: a = 200
// gives 12 in the low byte, 50 in the second and 200 in the third. It expects a to fit in 8 bits,
// or the shifted parts would run into the alpha byte.
inline unsigned int SteepCol(unsigned int a) { return 0xFF000000u | (a >> 4) | (((a >> 2) & 0x3F) << 8) | (a << 16); }

// The walkable and null areas share a faint alpha of 0x40; other area ids get a generated opaque
// colour.
inline unsigned int AreaCol(unsigned int area) {
    if (area == SNB_WALKABLE_AREA) return 0x4000C0FF;
    if (area == SNB_NULL_AREA) return 0x40000000;
    return SDDIntToCol(static_cast<int>(area), 0xFF);
}

// The three entries of t are vertex numbers, scaled by 3 to reach the floats. The caller must have
// a triangle batch open.
void SendTri(SDDDebugDraw* dd, const float* verts, const int* t, unsigned int col) {
    for (int k = 0; k < 3; ++k) dd->Vertex(&verts[t[k] * 3], col);
}

// With byFlags set, fcol must have three rows: ledge, walkable, other. Without it only row 0 is
// read, so a single row is enough.
void Boxes(SDDDebugDraw* dd, const SNBHeightfield& hf, const unsigned int (*fcol)[6], bool byFlags) {
    dd->Begin(SDD_PRIM_QUADS, 1.0f);
    for (int y = 0; y < hf.height; ++y) {
        for (int x = 0; x < hf.width; ++x) {
            const float fx = hf.bmin[0] + x * hf.cs, fz = hf.bmin[2] + y * hf.cs;
            // Each column is a linked list of spans, and an empty column is a null head that draws
            // nothing.
            for (const SNBSpan* s = hf.spans[x + y * hf.width]; s; s = s->next) {
                int set = 0;
                // The ledge flag is tested first, so a span carrying both flags is coloured as a
                // ledge.
                if (byFlags) set = (s->flags & SNB_SPAN_LEDGE) ? 0 : (s->flags & SNB_SPAN_WALKABLE) ? 1 : 2;
                SDDAppendBox(dd, fx, hf.bmin[1] + s->smin * hf.ch, fz, fx + hf.cs, hf.bmin[1] + s->smax * hf.ch,
                             fz + hf.cs, fcol[set]);
            }
        }
    }
    dd->End();
}

// Each compact span's top as a quad at the height and in the colour the callback gives.
template <class F>
void SpanTops(SDDDebugDraw* dd, const SNBCompactHeightfield& chf, F&& heightAndCol) {
    dd->Begin(SDD_PRIM_QUADS, 1.0f);
    const float cs = chf.cs;
    for (int y = 0; y < chf.height; ++y) {
        for (int x = 0; x < chf.width; ++x) {
            const float fx = chf.bmin[0] + x * cs, fz = chf.bmin[2] + y * cs;
            const SNBCompactCell& c = chf.cells[x + y * chf.width];
            // A cell owns a contiguous run of spans: index 10 with count 3 visits 10, 11 and 12,
            // and count 0 visits none.
            for (u32 i = c.index, n = c.index + c.count; i < n; ++i) {
                float fy;
                unsigned int col;
                // The callback must set both fy and col on every call, since neither has a value
                // beforehand.
                heightAndCol(i, fy, col);
                dd->Vertex(fx, fy, fz, col);
                dd->Vertex(fx, fy, fz + cs, col);
                dd->Vertex(fx + cs, fy, fz + cs, col);
                dd->Vertex(fx + cs, fy, fz, col);
            }
        }
    }
    dd->End();
}

void ContourOutlines(SDDDebugDraw* dd, const SNBContourSet& cset, float alpha, bool raw, float lineWidth,
                     float pointSize) {
    const unsigned int a = static_cast<unsigned char>(static_cast<int>(alpha * 255.0f));
    const float* orig = cset.bmin;
    const float cs = cset.cs, ch = cset.ch;
    // Hands back the vertex list and its length together, so the line and point passes both follow
    // the same choice of raw or simplified outline.
    auto vertsOf = [raw](const SNBContour& c, int& n) {
        n = raw ? c.nrverts : c.nverts;
        return raw ? c.rverts : c.verts;
    };
    dd->Begin(SDD_PRIM_LINES, lineWidth);
    for (int i = 0; i < cset.nconts; ++i) {
        const SNBContour& c = cset.conts[i];
        int n;
        const int* v = vertsOf(c, n);
        // An empty contour must be skipped here because the closing vertex below reads v[0]
        // without a check.
        if (n <= 0) continue;
        const unsigned int col = SDDIntToCol(c.reg, static_cast<int>(a));
        // Odd and even contours are raised by two and one height cells, which keeps outlines that
        // share an edge from coinciding when their indices differ in parity.
        const float lift = static_cast<float>(1 + (i & 1));
        for (int j = 0; j < n; ++j) {
            const int* p = &v[j * 4];
            const float fx = orig[0] + p[0] * cs, fy = orig[1] + (p[1] + lift) * ch, fz = orig[2] + p[2] * cs;
            dd->Vertex(fx, fy, fz, col);
            // Line primitives take vertices in pairs, so every vertex but the first both ends one
            // segment and starts the next. The vertex sent after the loop closes the ring: 4
            // vertices give 1 + 6 + 1 = 8 sent, which is 4 segments.
            if (j > 0) dd->Vertex(fx, fy, fz, col);
        }
        dd->Vertex(orig[0] + v[0] * cs, orig[1] + (v[1] + lift) * ch, orig[2] + v[2] * cs, col);
    }
    dd->End();

    dd->Begin(SDD_PRIM_POINTS, pointSize);
    for (int i = 0; i < cset.nconts; ++i) {
        const SNBContour& c = cset.conts[i];
        int n;
        const int* v = vertsOf(c, n);
        const unsigned int col = SDDDarkenCol(SDDIntToCol(c.reg, static_cast<int>(a)));
        for (int j = 0; j < n; ++j) {
            const int* p = &v[j * 4];
            float off = static_cast<float>(1 + (i & 1));
            unsigned int colv = col;
            // The fourth int of a vertex carries flags beside the region data. Border vertices are
            // drawn white and two cells higher than the rest.
            if (p[3] & SNB_BORDER_VERTEX) {
                off += 2;
                colv = (a << 24) | 0xFFFFFF;
            }
            dd->Vertex(orig[0] + p[0] * cs, orig[1] + (p[1] + off) * ch, orig[2] + p[2] * cs, colv);
        }
    }
    dd->End();
}

}  // namespace

void SDDDebugDrawTriMesh(SDDDebugDraw* dd, const float* verts, int, const int* tris, const float* normals, int ntris,
                         const unsigned char* flags) {
    dd->Begin(SDD_PRIM_TRIS, 1.0f);
    for (int i = 0; i < ntris; ++i) {
        const float* n = &normals[i * 3];
        // For a unit normal n[0] + n[1] stays within about ±1.42, so the result runs from about 21
        // to 128 and fits a byte. A face pointing straight up gives 3 * 37.5, cut to 112. The x
        // term makes slopes facing opposite ways differ in shade.
        const unsigned int a = static_cast<unsigned char>(static_cast<int>((n[0] + 2 + n[1]) * 150 * 0.25f));
        // Without a flags array every triangle is drawn grey; with one, a zero entry marks the
        // triangle as steep.
        SendTri(dd, verts, &tris[i * 3], (!flags || flags[i]) ? GreyCol(a) : SteepCol(a));
    }
    dd->End();
}

void SDDDebugDrawTriMeshSlope(SDDDebugDraw* dd, const float* verts, int, const int* tris, const float* normals,
                              int ntris, float walkableSlopeAngle) {
    // Compares cosines instead of angles: for unit normals n[1] is the cosine of the slope, so a
    // smaller value means a steeper face. A limit of 45 degrees gives a threshold of about 0.707.
    const float thr = SNavCos(walkableSlopeAngle / 180.0f * kPi);
    dd->Begin(SDD_PRIM_TRIS, 1.0f);
    for (int i = 0; i < ntris; ++i) {
        const float* n = &normals[i * 3];
        const unsigned int a = static_cast<unsigned char>(static_cast<int>((n[0] + 2 + n[1]) * 255 * 0.25f));
        SendTri(dd, verts, &tris[i * 3], n[1] < thr ? SteepCol(a) : GreyCol(a));
    }
    dd->End();
}

void SDDDebugDrawHeightfieldSolid(SDDDebugDraw* dd, const SNBHeightfield& hf) {
    unsigned int fcol[1][6];
    SDDCalcBoxColors(fcol[0], 0xFFFFFFFF, 0xFFFFFFFF);
    Boxes(dd, hf, fcol, false);
}

void SDDDebugDrawHeightfieldWalkable(SDDDebugDraw* dd, const SNBHeightfield& hf) {
    unsigned int fcol[3][6];
    SDDCalcBoxColors(fcol[0], 0xFF802666, 0xFFD9D9D9);  // ledge
    SDDCalcBoxColors(fcol[1], 0xFF4D8CA5, 0xFFD9D9D9);  // walkable
    SDDCalcBoxColors(fcol[2], 0xFF403020, 0xFFD9D9D9);
    Boxes(dd, hf, fcol, true);
}

void SDDDebugDrawCompactHeightfieldSolid(SDDDebugDraw* dd, const SNBCompactHeightfield& chf) {
    SpanTops(dd, chf, [&](u32 i, float& fy, unsigned int& col) {
        fy = chf.bmin[1] + (chf.spans[i].y + 1) * chf.ch;
        col = AreaCol(chf.areas[i]);
    });
}

void SDDDebugDrawCompactHeightfieldDistance(SDDDebugDraw* dd, const SNBCompactHeightfield& chf) {
    // Leaves before any batch is opened, so nothing is drawn when the distance field has not been
    // built.
    if (!chf.dist) return;
    // Scales the largest distance to full white: with a maximum of 20, k is 12.75 and a distance
    // of 10 becomes 127. The test avoids dividing by zero when the maximum is 0.
    const float k = chf.maxDistance >= 1 ? 255.0f / chf.maxDistance : 255.0f;
    SpanTops(dd, chf, [&](u32 i, float& fy, unsigned int& col) {
        fy = chf.bmin[1] + (chf.spans[i].y + 1) * chf.ch;
        col = GreyCol(static_cast<unsigned char>(static_cast<int>(chf.dist[i] * k)));
    });
}

void SDDDebugDrawCompactHeightfieldRegions(SDDDebugDraw* dd, const SNBCompactHeightfield& chf) {
    SpanTops(dd, chf, [&](u32 i, float& fy, unsigned int& col) {
        const SNBCompactSpan& s = chf.spans[i];
        fy = chf.bmin[1] + s.y * chf.ch;
        // Region 0 means no region and is drawn as faint black.
        col = s.reg ? SDDIntToCol(s.reg, 0xC0) : 0x40000000u;
    });
}

void SDDDebugDrawRawContours(SDDDebugDraw* dd, const SNBContourSet& cset, float alpha) {
    ContourOutlines(dd, cset, alpha, true, 2.0f, 2.0f);
}

void SDDDebugDrawContours(SDDDebugDraw* dd, const SNBContourSet& cset, float alpha) {
    ContourOutlines(dd, cset, alpha, false, 2.5f, 3.0f);
}

// Averages the simplified vertices in cell units, then converts to world space and lifts the
// result by four height cells. This is the mean of the vertices, not the centre of the area, so it
// leans towards densely cut sides. A contour without vertices yields (0, 0, 0), with bmin not
// added.
void getContourCenter(const SNBContour* cont, const float* orig, float cs, float ch, float* center) {
    center[0] = center[1] = center[2] = 0;
    if (!cont->nverts) return;
    for (int i = 0; i < cont->nverts; ++i) {
        const int* v = &cont->verts[i * 4];
        center[0] += static_cast<float>(v[0]);
        center[1] += static_cast<float>(v[1]);
        center[2] += static_cast<float>(v[2]);
    }
    const float s = 1.0f / static_cast<float>(cont->nverts);
    center[0] = orig[0] + center[0] * s * cs;
    center[1] = orig[1] + center[1] * s * ch + 4 * ch;
    center[2] = orig[2] + center[2] * s * cs;
}

void SDDDebugDrawRegionConnections(SDDDebugDraw* dd, const SNBContourSet& cset, float alpha) {
    const float* orig = cset.bmin;
    dd->Begin(SDD_PRIM_LINES, 2.0f);
    for (int i = 0; i < cset.nconts; ++i) {
        const SNBContour& a = cset.conts[i];
        float pa[3], pb[3];
        getContourCenter(&a, orig, cset.cs, cset.ch, pa);
        for (int j = 0; j < a.nverts; ++j) {
            const int r = a.verts[j * 4 + 3];
            // Zero means no neighbour. Skipping lower region ids leaves each link to be drawn from
            // the lower side: between regions 3 and 7, only contour 3 draws the arc. It is
            // repeated for each vertex of that contour naming region 7.
            if (r == 0 || (r & SNB_CONTOUR_REG_MASK) < a.reg) continue;
            for (int k = 0; k < cset.nconts; ++k) {
                const SNBContour& b = cset.conts[k];
                if (b.reg != (r & SNB_CONTOUR_REG_MASK)) continue;
                getContourCenter(&b, orig, cset.cs, cset.ch, pb);
                SDDAppendArc(dd, pa[0], pa[1], pa[2], pb[0], pb[1], pb[2], 0.25f, 0.6f, 0.6f, 0xC4000000);
                // Only the first contour found with the neighbour's region id receives the arc.
                break;
            }
        }
    }
    dd->End();

    const unsigned int al = static_cast<unsigned char>(static_cast<int>(alpha * 255.0f));
    dd->Begin(SDD_PRIM_POINTS, 7.0f);
    for (int i = 0; i < cset.nconts; ++i) {
        const SNBContour& c = cset.conts[i];
        float p[3];
        getContourCenter(&c, orig, cset.cs, cset.ch, p);
        dd->Vertex(p, SDDDarkenCol(SDDIntToCol(c.reg, static_cast<int>(al))));
    }
    dd->End();
}

void SDDDebugDrawPolyMesh(SDDDebugDraw* dd, const SNBPolyMesh& mesh) {
    const int nvp = mesh.nvp;
    const float cs = mesh.cs, ch = mesh.ch;
    const float* orig = mesh.bmin;
    auto send = [&](u16 vi, float lift, unsigned int col) {
        const u16* v = &mesh.verts[vi * 3];
        dd->Vertex(orig[0] + v[0] * cs, orig[1] + (v[1] + 1) * ch + lift, orig[2] + v[2] * cs, col);
    };

    dd->Begin(SDD_PRIM_TRIS, 1.0f);
    for (int i = 0; i < mesh.npolys; ++i) {
        // Each polygon takes 2 * nvp entries: vertex indices padded with SNB_MESH_NULL_IDX, then
        // one neighbour entry per edge.
        const u16* p = &mesh.polys[i * nvp * 2];
        const unsigned int col = AreaCol(mesh.areas[i]);
        // Splits the polygon into a fan around its first vertex, which relies on it being convex.
        // Five vertices give (0,1,2), (0,2,3) and (0,3,4).
        for (int j = 2; j < nvp && p[j] != SNB_MESH_NULL_IDX; ++j) {
            send(p[0], 0, col);
            send(p[j - 1], 0, col);
            send(p[j], 0, col);
        }
    }
    dd->End();

    // Inner edges, then boundary edges.
    for (int pass = 0; pass < 2; ++pass) {
        const bool boundary = pass == 1;
        const unsigned int col = boundary ? 0xDC003040 : 0x20003040;
        dd->Begin(SDD_PRIM_LINES, boundary ? 2.5f : 1.5f);
        for (int i = 0; i < mesh.npolys; ++i) {
            const u16* p = &mesh.polys[i * nvp * 2];
            for (int j = 0; j < nvp; ++j) {
                if (p[j] == SNB_MESH_NULL_IDX) break;
                // An edge is boundary only when its neighbour entry is exactly the null index; any
                // other value counts as inner.
                if ((p[nvp + j] == SNB_MESH_NULL_IDX) != boundary) continue;
                // Wraps from the last used vertex to the first. With nvp 6 and 4 vertices, j = 3
                // finds padding at 4 and goes to 0. The bound is tested first because p[nvp]
                // already belongs to the neighbour half.
                const int nj = (j + 1 >= nvp || p[j + 1] == SNB_MESH_NULL_IDX) ? 0 : j + 1;
                send(p[j], 0.1f, col);
                send(p[nj], 0.1f, col);
            }
        }
        dd->End();
    }

    dd->Begin(SDD_PRIM_POINTS, 3.0f);
    for (int i = 0; i < mesh.nverts; ++i) send(static_cast<u16>(i), 0.1f, 0xDC000000);
    dd->End();
}

void SDDDebugDrawPolyMeshDetail(SDDDebugDraw* dd, const SNBPolyMeshDetail& dmesh) {
    dd->Begin(SDD_PRIM_TRIS, 1.0f);
    for (int i = 0; i < dmesh.nmeshes; ++i) {
        // The four entries are first vertex, vertex count, first triangle and triangle count.
        // Triangle corners count from the submesh's own first vertex, which lets them fit in 8
        // bits.
        const u16* m = &dmesh.meshes[i * 4];
        const float* verts = &dmesh.verts[m[0] * 3];
        const u8* tris = &dmesh.tris[m[2] * 4];
        const unsigned int col = SDDIntToCol(i, 0xC0);
        for (int j = 0; j < m[3]; ++j) {
            for (int k = 0; k < 3; ++k) dd->Vertex(&verts[tris[j * 4 + k] * 3], col);
        }
    }
    dd->End();

    // Inner edges (flag 0) once, from the lower corner index; then the outline edges.
    for (int pass = 0; pass < 2; ++pass) {
        const bool outer = pass == 1;
        dd->Begin(SDD_PRIM_LINES, outer ? 2.0f : 1.0f);
        for (int i = 0; i < dmesh.nmeshes; ++i) {
            const u16* m = &dmesh.meshes[i * 4];
            const float* verts = &dmesh.verts[m[0] * 3];
            const u8* tris = &dmesh.tris[m[2] * 4];
            for (int j = 0; j < m[3]; ++j) {
                const u8* t = &tris[j * 4];
                for (int k : {2, 0, 1}) {
                    const int kn = (k + 1) % 3;
                    // The fourth byte holds two bits per edge, edge k running from corner k to the
                    // next. A value of 4 (binary 000100) marks edge 1 as outline and leaves edges
                    // 0 and 2 inner.
                    const int ef = (t[3] >> (k * 2)) & 3;
                    // Two triangles with the same winding run along a shared edge in opposite
                    // directions, so the index test lets just one of them draw it. Outline edges
                    // skip that test, as dropping the descending ones would leave gaps.
                    if (outer ? ef == 0 : (ef != 0 || t[k] >= t[kn])) continue;
                    dd->Vertex(&verts[t[k] * 3], 0x40000000);
                    dd->Vertex(&verts[t[kn] * 3], 0x40000000);
                }
            }
        }
        dd->End();
    }

    dd->Begin(SDD_PRIM_POINTS, 3.0f);
    for (int i = 0; i < dmesh.nmeshes; ++i) {
        const u16* m = &dmesh.meshes[i * 4];
        for (int j = 0; j < m[1]; ++j) dd->Vertex(&dmesh.verts[(m[0] + j) * 3], 0x40000000);
    }
    dd->End();
}
