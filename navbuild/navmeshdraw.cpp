/*
 * Turns a navigation mesh and its collision data into primitive runs for a debug sink, reading the
 * mesh without changing it. The drawing entry points check their pointers, pick the tiles, cubes
 * or collision entries to show, and open and close the runs. Small helpers such as DrawPolyTris
 * and DrawOffMeshArc emit vertices into a run the caller has already begun, so they must be called
 * between Begin and End. DrawTile and drawPolyBoundaries open runs of their own and must not be
 * called inside one. Polygon surfaces and edges both come from the detail triangles, whose corners
 * TileVertex resolves.
 */
#include <cmath>

#include "nav/navcube.h"
#include "nav/navdcollision.h"
#include "nav/navtilemath.h"
#include "navbuild/navdebugdraw.h"
#include "navbuild/naveditor.h"

namespace {

// A detail triangle's corner number counts the polygon's own corners first and its extra detail
// vertices after them. With vertCount 4 and vertBase 10, corner 3 is the polygon's last vertex and
// corner 5 is detail vertex 11.
void TileVertex(const SNMMeshTile* tile, const SNMPoly& p, u32 pi, u8 idx, float* out) {
    if (idx < p.vertCount) {
        VcopyItoF(out, &tile->verts[p.verts[idx] * 3]);
    } else {
        const SNMDetailMesh& pd = tile->detailMeshes[pi];
        VcopyItoF(out, &tile->detailVerts[(pd.vertBase + idx - p.vertCount) * 3]);
    }
}

// The polygon's detail triangles, corner by corner, under whatever kind the caller began. Off-mesh connection
// polygons have no detail mesh and give none.
void DrawPolyTris(SDDDebugDraw* dd, const SNMMeshTile* tile, u32 pi, unsigned int col) {
    if (pi >= static_cast<u32>(tile->header->detailMeshCount)) return;
    const SNMPoly& p = tile->polys[pi];
    const SNMDetailMesh& pd = tile->detailMeshes[pi];
    for (u32 j = 0; j < pd.triCount; ++j) {
        // Four bytes per triangle: three corner numbers for TileVertex and a fourth with the edge
        // bits that drawPolyBoundaries reads.
        const u8* t = &tile->detailTris[(pd.triBase + j) * 4];
        for (int k = 0; k < 3; ++k) {
            float v[3];
            TileVertex(tile, p, pi, t[k], v);
            dd->Vertex(v, col);
        }
    }
}

// Walks the polygon's chain of links until the null link. On an off-mesh connection polygon, edge
// 0 stands for the start and edge 1 for the end, which is how DrawTile uses it.
bool LinkOnEdge(const SNMMeshTile* tile, const SNMPoly& p, u32 edge) {
    for (u32 k = p.firstLink; k != SNM_NULL_LINK; k = tile->links[k].next) {
        if (tile->links[k].edge == edge) return true;
    }
    return false;
}

void DrawOffMeshArc(SDDDebugDraw* dd, const SNMOffMeshLink& con, unsigned int col) {
    SDDAppendArc(dd, ItoF(con.pos[0]), ItoF(con.pos[1]), ItoF(con.pos[2]), ItoF(con.pos[3]), ItoF(con.pos[4]),
                 ItoF(con.pos[5]), 0.25f, (con.flags & SNM_OFFMESH_CON_BIDIR) ? 0.6f : 0.0f, 0.6f, col);
}

void DrawTile(SDDDebugDraw* dd, const SNMNavMesh* mesh, const SNMMeshTile* tile, unsigned char flags) {
    const u32 base = mesh->GetTilePolyRefBase(tile);
    const SNMTileHeader* h = tile->header;
    dd->DepthMask(0);
    dd->Begin(SDD_PRIM_TRIS, 1.0f);
    for (i32 i = 0; i < h->polyCount; ++i) {
        const SNMPoly& p = tile->polys[i];
        if (p.GetType() == SNM_POLYTYPE_OFFMESH_CONNECTION) continue;
        unsigned int col;
        if ((flags & 1) && mesh->IsInClosedList(base | static_cast<u32>(i)))
            col = 0x40FFC400;
        else
            col = p.flags ? 0x400070FF : 0x40C0C0FF;
        DrawPolyTris(dd, tile, static_cast<u32>(i), col);
    }
    dd->End();
    // The triangle run has to be closed first, as these calls begin their own. Inner edges are
    // drawn before the outer ones, so the thicker outline comes last.
    drawPolyBoundaries(dd, tile, 0x2000FF00, 1.5f, 1);
    drawPolyBoundaries(dd, tile, 0xDC0000FF, 2.5f, 0);

    if (flags & 2) {
        dd->Begin(SDD_PRIM_LINES, 2.0f);
        // Connection polygons are numbered from offMeshBase on, so the difference indexes the
        // connection table: with a base of 40, polygon 42 is connection 2.
        for (i32 i = h->offMeshBase; i < h->polyCount; ++i) {
            const SNMPoly& p = tile->polys[i];
            if (p.GetType() != SNM_POLYTYPE_OFFMESH_CONNECTION) continue;
            const SNMOffMeshLink& con = tile->offMeshCons[i - h->offMeshBase];
            unsigned int col;
            if ((flags & 1) && mesh->IsInClosedList(base | static_cast<u32>(i)))
                col = 0xDCFFC400;
            else
                col = SDDDarkenCol(SDDIntToCol(p.GetArea(), 0xDC));
            const bool startSet = LinkOnEdge(tile, p, 0), endSet = LinkOnEdge(tile, p, 1);
            const i32* s = &con.pos[0];
            const i32* e = &con.pos[3];
            // An end with a link gets a line from the polygon's vertex to the connection's stored
            // point, and a circle. An end without a link shows just its post, which makes
            // unattached connections visible.
            if (startSet) {
                float v[3];
                VcopyItoF(v, &tile->verts[p.verts[0] * 3]);
                dd->Vertex(v, col);
                dd->Vertex(s[0], s[1], s[2], col);
                SDDAppendCircle(dd, s[0], s[1] + 10, s[2], con.rad, 0xC4003040);
            }
            if (endSet) {
                float v[3];
                VcopyItoF(v, &tile->verts[p.verts[1] * 3]);
                dd->Vertex(v, col);
                dd->Vertex(e[0], e[1], e[2], col);
                SDDAppendCircle(dd, e[0], e[1], e[2], con.rad, 0xC4003040);
            }
            dd->Vertex(s[0], s[1], s[2], 0xC4003040);
            dd->Vertex(s[0], s[1] + 20, s[2], 0xC4003040);
            dd->Vertex(e[0], e[1], e[2], 0xC4003040);
            dd->Vertex(e[0], e[1] + 20, e[2], 0xC4003040);
            DrawOffMeshArc(dd, con, col);
        }
        dd->End();
    }

    dd->Begin(SDD_PRIM_POINTS, 3.0f);
    for (i32 i = 0; i < h->vertCount; ++i) {
        float v[3];
        VcopyItoF(v, &tile->verts[i * 3]);
        dd->Vertex(v[0], v[1], v[2], 0xC4000000);
    }
    dd->End();
    dd->DepthMask(1);
}

// Draws one box for each brick whose flag shares a bit with mask. The colour comes from the whole
// flag, not the masked part. With lo 100 and b 10, brick 2 spans 120 to 130 on its axis.
void DrawCube(SDDDebugDraw* dd, const SNMNavMesh* mesh, const SNMNavMeshCube& cube, i32* lo, unsigned int mask) {
    const i32 n = SNMNavMeshCube::GetCubeSize(), b = SNMNavMeshCube::GetBrickSize();
    dd->Begin(SDD_PRIM_QUADS, 1.0f);
    for (i32 x = 0; x < n; ++x) {
        for (i32 y = 0; y < n; ++y) {
            for (i32 z = 0; z < n; ++z) {
                const u32 f = cube.GetBrickFlag(static_cast<u32>(x), static_cast<u32>(y), static_cast<u32>(z), *mesh);
                if (!(f & mask)) continue;
                const unsigned int k = SDDDebugDrawGetDrawColor(f);
                unsigned int fcol[6];
                SDDCalcBoxColors(fcol, k, k);
                SDDDebugDrawBox(dd, lo[0] + b * x, lo[1] + b * y, lo[2] + b * z, lo[0] + b * (x + 1),
                                lo[1] + b * (y + 1), lo[2] + b * (z + 1), fcol);
            }
        }
    }
    dd->End();
}

}  // namespace

void SDDDebugDrawNavMesh(SDDDebugDraw* dd, const SNMNavMesh* mesh, unsigned char flags, unsigned int drawFlags,
                         unsigned int brickMask, const float* centre, float radius) {
    if (!mesh || !dd || !centre) return;
    float c[3];
    TansToRealWorl(c, centre);
    const float r = TansToRealWorl(radius);
    if (drawFlags & 2) {
        for (i32 i = 0; i < mesh->GetMaxTiles(); ++i) {
            const SNMMeshTile* tile = mesh->GetTile(i);
            if (!tile->header) continue;
            float lo[3], hi[3];
            VcopyItoF(lo, tile->header->bmin);
            VcopyItoF(hi, tile->header->bmax);
            // Tiles are chosen by the distance of their centre on the x-z plane, whatever their
            // height. A tile that reaches into the radius while its centre lies outside is not
            // drawn.
            const float dx = (lo[0] + hi[0]) * 0.5f - c[0], dz = (lo[2] + hi[2]) * 0.5f - c[2];
            if (std::sqrt(dx * dx + dz * dz) < r) DrawTile(dd, mesh, tile, flags);
        }
    }
    if (drawFlags & 4) {
        for (i32 i = 0; i < mesh->GetMaxCubes(); ++i) {
            const SNMNavMeshCube* cube = mesh->GetCube(static_cast<u32>(i));
            if (!cube || !cube->brickData) continue;
            i32 lo[3], hi[3];
            cube->GetBox(lo, hi, *mesh);
            float flo[3], fhi[3];
            VcopyItoF(flo, lo);
            VcopyItoF(fhi, hi);
            const float d[3] = {(flo[0] + fhi[0]) * 0.5f - c[0], (flo[1] + fhi[1]) * 0.5f - c[1],
                                (flo[2] + fhi[2]) * 0.5f - c[2]};
            const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // Cubes are measured in three dimensions and have a fixed limit besides the radius: at
            // r 50, a cube at distance 40 is still left out.
            if (dist < r && dist < 30.0f) DrawCube(dd, mesh, *cube, lo, brickMask);
        }
    }
}

// Squared distance on the x-z plane to the endless line through p and q; t is not clamped to the
// segment. For p (0,0), q (4,0) and pt (6,3), t is 24 / 16 = 1.5 and the result 9. When p and q
// coincide, t stays 0 and the result is the squared distance to p.
float distancePtLine2d(const float* pt, const float* p, const float* q) {
    const float pqx = q[0] - p[0], pqz = q[2] - p[2];
    const float dx = pt[0] - p[0], dz = pt[2] - p[2];
    const float d = pqx * pqx + pqz * pqz;
    float t = pqx * dx + pqz * dz;
    if (d > 0) t /= d;
    const float ex = p[0] + t * pqx - pt[0], ez = p[2] + t * pqz - pt[2];
    return ex * ex + ez * ez;
}

// Draws the polygon edges that have a neighbour when inner is set, otherwise those that have none.
// Instead of the straight edge it draws the detail triangle sides lying along it, so the line
// follows the detail heights.
void drawPolyBoundaries(SDDDebugDraw* dd, const SNMMeshTile* tile, unsigned int col, float lineWidth,
                        unsigned int inner) {
    if (!dd || !tile || !tile->header) return;
    // Squared, because distancePtLine2d returns a squared distance.
    constexpr float kThr = 0.01f * 0.01f;
    dd->Begin(SDD_PRIM_LINES, lineWidth);
    for (i32 i = 0; i < tile->header->polyCount; ++i) {
        const SNMPoly& p = tile->polys[i];
        // Connection polygons have no detail mesh, so they must be skipped before detailMeshes is
        // indexed.
        if (p.GetType() != SNM_POLYTYPE_GROUND) continue;
        const SNMDetailMesh& pd = tile->detailMeshes[i];
        for (u32 j = 0; j < p.vertCount; ++j) {
            unsigned int c = col;
            if (inner) {
                if (p.neis[j] == 0) continue;
                // An edge toward another tile is coloured by whether a link really joins it there;
                // a neighbour inside the tile needs no such check.
                if (p.neis[j] & SNM_EXT_LINK)
                    c = LinkOnEdge(tile, p, j) ? 0x40FFFFFF : 0x80000000;
                else
                    c = 0x20003040;
            } else if (p.neis[j] != 0) {
                continue;
            }
            float v0[3], v1[3];
            VcopyItoF(v0, &tile->verts[p.verts[j] * 3]);
            VcopyItoF(v1, &tile->verts[p.verts[(j + 1) % p.vertCount] * 3]);
            for (u32 k = 0; k < pd.triCount; ++k) {
                const u8* t = &tile->detailTris[(pd.triBase + k) * 4];
                float tv[3][3];
                for (int m = 0; m < 3; ++m) TileVertex(tile, p, static_cast<u32>(i), t[m], tv[m]);
                // Edges 2, 0, 1: corner 2 to 0, 0 to 1, 1 to 2.
                for (int m = 0, n = 2; m < 3; n = m++) {
                    const int edge = n;  // the edge from corner n to corner n + 1
                    // The fourth byte holds two bits per triangle side, side 0 lowest. With 0x10,
                    // sides 0 and 1 give 0 and are skipped as interior, while side 2 gives 1 and
                    // goes on.
                    if (((t[3] >> (edge * 2)) & 3) == 0) continue;
                    // Both ends must lie on the line of this polygon edge, which sorts out
                    // boundary sides belonging to the polygon's other edges.
                    if (distancePtLine2d(tv[n], v0, v1) < kThr && distancePtLine2d(tv[m], v0, v1) < kThr) {
                        dd->Vertex(tv[n], c);
                        dd->Vertex(tv[m], c);
                    }
                }
            }
        }
    }
    dd->End();
}

void SDDDebugDrawNavMeshBVTree(SDDDebugDraw* dd, const SNMNavMesh* mesh, unsigned int drawFlags) {
    if (!dd || !mesh || !(drawFlags & 16)) return;
    for (i32 i = 0; i < mesh->GetMaxTiles(); ++i) {
        const SNMMeshTile* tile = mesh->GetTile(i);
        if (!tile->header) continue;
        const SNMTileHeader* h = tile->header;
        const i32 q = h->cellSize;
        dd->Begin(SDD_PRIM_LINES, 1.0f);
        for (i32 n = 0; n < h->bvNodeCount; ++n) {
            const SNMBVNode& node = tile->bvTree[n];
            // A negative index marks an inner node of the tree, so the boxes shown are those of
            // the leaves.
            if (node.i < 0) continue;
            // Node bounds are counted in cells from the tile's corner: with bmin 1000 and a cell
            // size of 10, a bound of 3 lies at 1030.
            SDDAppendBoxWire(dd, h->bmin[0] + node.bmin[0] * q, h->bmin[1] + node.bmin[1] * q,
                             h->bmin[2] + node.bmin[2] * q, h->bmin[0] + node.bmax[0] * q,
                             h->bmin[1] + node.bmax[1] * q, h->bmin[2] + node.bmax[2] * q, 0x80FFFFFFu);
        }
        dd->End();
    }
}

void SDDDebugDrawAccTri(SDDDebugDraw* dd, const SNMNavMesh* mesh, const float* pos) {
    if (!dd || !mesh || !pos) return;
    const float* verts = mesh->GetAccurateVerts();
    const u32* tris = mesh->GetAccurateTris();
    if (!verts || !tris) return;
    const u32 nverts = mesh->GetAccurateVertCount();
    dd->Begin(SDD_PRIM_TRIS, 1.0f);
    for (u32 t = 0; t < mesh->GetAccurateTriCount(); ++t) {
        for (int k = 0; k < 3; ++k) {
            const u32 v = tris[t * 3 + k];
            if (v >= nverts) continue;
            float b[3];
            // TransAccTriToNav scales link triangles up to mesh units before handing them over;
            // this is the scaling back.
            TansToRealWorl(b, &verts[v * 3]);
            dd->Vertex(b, 0x40FFFFFF);
        }
    }
    dd->End();
}

void SDDDebugDrawPathPoly(SDDDebugDraw* dd, const SNMNavMesh* mesh, unsigned int pathFlag) {
    if (!dd || !mesh || pathFlag == 0) return;
    const unsigned int col = SDDDebugDrawGetDrawColor(pathFlag);
    for (i32 i = 0; i < mesh->GetMaxTiles(); ++i) {
        const SNMMeshTile* tile = mesh->GetTile(i);
        if (!tile->header) continue;
        const u32 base = mesh->GetTilePolyRefBase(tile);
        for (i32 p = 0; p < tile->header->polyCount; ++p) {
            const u32 ref = base | static_cast<u32>(p);
            SLogicVectorBase point;
            // A path from the polygon to itself serves as a filter: a result of 0 means the
            // polygon is not drawn for pathFlag. That is one query per polygon of every loaded
            // tile, so the cost grows with the whole mesh.
            if (mesh->FindPath(ref, ref, pathFlag, 1, &point) == 0) continue;
            dd->Begin(SDD_PRIM_TRIS, 1.0f);
            DrawPolyTris(dd, tile, static_cast<u32>(p), col);
            dd->End();
        }
    }
}

void SDDDebugDrawNavMeshPoly(SDDDebugDraw* dd, const SNMNavMesh* mesh, unsigned int ref, unsigned int col) {
    if (!dd || !mesh) return;
    i32 ip = 0;
    const SNMMeshTile* tile = mesh->GetTileByPolyRef(ref, &ip);
    if (!tile) return;
    const SNMPoly& p = tile->polys[ip];
    // The caller's alpha is replaced: 0xFF00FF00 becomes 0x4000FF00.
    const unsigned int c = (col & 0x00FFFFFFu) | 0x40000000u;
    dd->DepthMask(0);
    if (p.GetType() == SNM_POLYTYPE_OFFMESH_CONNECTION) {
        const i32 k = ip - tile->header->offMeshBase;
        if (k >= 0 && k < tile->header->offMeshConCount) {
            dd->Begin(SDD_PRIM_LINES, 2.0f);
            DrawOffMeshArc(dd, tile->offMeshCons[k], c);
            dd->End();
        }
    } else {
        dd->Begin(SDD_PRIM_TRIS, 1.0f);
        DrawPolyTris(dd, tile, static_cast<u32>(ip), c);
        dd->End();
    }
    dd->DepthMask(1);
}

void SDDDebugDrawNavDCollision(SDDDebugDraw* dd, const std::string& name, unsigned int flagMask) {
    if (!dd) return;
    for (u32 i = 0; i < SNMNavMesh::GetDCollisionCount(); ++i) {
        const SDCollision* m = SNMNavMesh::GetDCollision(i);
        if (!m || name != m->name) continue;
        const i32 cs = 1 << m->shift;
        i32 n[3];
        // The shift rounds down and the loops below include n, so a remainder still gets a cell:
        // an extent of 100 with shift 4 gives n 6, and cell 6 starts at 96.
        for (int a = 0; a < 3; ++a) n[a] = (m->boundMax[a] - m->boundMin[a]) >> m->shift;
        const i32* lo = m->boundMin;
        dd->Begin(SDD_PRIM_QUADS, 1.0f);
        for (i32 x = 0; x <= n[0]; ++x) {
            for (i32 y = 0; y <= n[1]; ++y) {
                for (i32 z = 0; z <= n[2]; ++z) {
                    // The flag is sampled at the middle of the cell. The masked value also picks
                    // the colour, unlike in DrawCube.
                    const u32 f =
                        m->GetFlag(lo[0] + cs * x + cs / 2, lo[1] + cs * y + cs / 2, lo[2] + cs * z + cs / 2) & flagMask;
                    if (!f) continue;
                    const unsigned int k = SDDDebugDrawGetDrawColor(f);
                    unsigned int fcol[6];
                    SDDCalcBoxColors(fcol, k, k);
                    SDDDebugDrawBox(dd, lo[0] + cs * x, lo[1] + cs * y, lo[2] + cs * z, lo[0] + cs * (x + 1),
                                    lo[1] + cs * (y + 1), lo[2] + cs * (z + 1), fcol);
                }
            }
        }
        dd->End();
    }
}

void SDDDebugDrawNavCollisionMesh(SDDDebugDraw* dd, SNavEditorHelper* editor, const std::string& name) {
    if (!dd || !editor || name.empty()) return;
    dd->Begin(SDD_PRIM_TRIS, 1.0f);
    for (const SNavDCollisonMesh& m : editor->GetDCollisionMeshes()) {
        if (m.name != name) continue;
        // Three numbers make a vertex, and an incomplete tail is dropped: 10 numbers give 3
        // vertices. Adding to v instead of subtracting from the unsigned size keeps an empty list
        // from wrapping around.
        for (size_t v = 0; v + 3 <= m.verts.size(); v += 3) {
            dd->AddVertexNoTrans(static_cast<float>(m.verts[v]), static_cast<float>(m.verts[v + 1]),
                                 static_cast<float>(m.verts[v + 2]), 0x40FFFFFF);
        }
    }
    dd->End();
}
