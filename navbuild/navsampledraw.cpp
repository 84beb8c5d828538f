/*
 * Collects the editor's debug geometry in one sink, m_dd, and copies it out as points, lines and
 * triangle chunks. The sink is made on first use and kept between calls. The drawing methods add
 * to what it already holds, so BeginDraw has to run before a new picture, or the earlier geometry
 * is returned again. Flag bits choose the optional layers, and those that need a navigation mesh
 * are skipped without one.
 */
#include <new>
#include <utility>

#include "navbuild/navbuildmeshloaderobj.h"
#include "navbuild/navdebugdraw.h"
#include "navbuild/naveditor.h"
#include "navbuild/navinputgeom.h"
#include "navbuild/navstagedraw.h"

SDDDebugDraw* SNavEditorHelper::Sink() {
    // Null when memory runs out, which is why callers test the result before using m_dd.
    if (!m_dd) m_dd = new (std::nothrow) SDDDebugDraw();
    return m_dd;
}

void SNavEditorHelper::BeginDraw() {
    if (!m_dd) return;
    m_dd->m_points.clear();
    m_dd->m_lines.clear();
    // The swap gives the chunks' memory back, whereas clear keeps the capacity of points and lines
    // for the next picture.
    std::vector<std::vector<SNavDBVertex>>().swap(m_dd->m_triChunks);
}

void SNavEditorHelper::DrawNavmeshPoly(u32 ref, u32 colour) {
    if (!m_navMesh || !Sink()) return;
    SDDDebugDrawNavMeshPoly(m_dd, m_navMesh, ref, colour);
}

void SNavEditorHelper::GetDrawVertex(std::vector<SNavDBVertex>& points, std::vector<SNavDBVertex>& lines,
                                     std::vector<std::vector<SNavDBVertex>>& chunks, u32 flags, u32 mask,
                                     const float* centre, float radius) {
    if (!m_geom || !m_geom->m_mesh || !Sink()) return;
    SDDDebugDraw* dd = m_dd;
    const SNBMeshLoaderObj* mesh = m_geom->m_mesh;
    if (flags & 0x1)
        SDDDebugDrawTriMesh(dd, mesh->m_verts, mesh->m_vertCount, mesh->m_tris, mesh->m_normals, mesh->m_triCount,
                            nullptr);
    m_geom->DrawOffMeshConnections(dd, 0);
    m_geom->DrawFindPathPoint(dd);

    const float* lo = m_geom->m_meshBMin;
    const float* hi = m_geom->m_meshBMax;
    if (flags & 0x8) {
        i32 tw = 0, th = 0;
        TileGrid(tw, th);
        SDDDebugDrawGridXZ(dd, lo[0], lo[1], lo[2], tw, th, m_par.tileSize * m_par.cellSize, 0x4000FFFF, 1.0f);
    }
    for (const SNavEditorBox* b : {&m_tileBox, &m_cubeBox}) {
        SDDDebugDrawBoxWire(dd, b->bmin[0], b->bmin[1], b->bmin[2], b->bmax[0], b->bmax[1], b->bmax[2], b->colour,
                            2.0f);
    }
    SDDDebugDrawBoxWire(dd, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], 0x80FFFFFF, 1.0f);

    // The triangles are drawn around the centre of the current cube box, so the last cube
    // operation decides where they appear.
    if ((flags & 0x80) && m_navMesh) {
        const float c[3] = {(m_cubeBox.bmin[0] + m_cubeBox.bmax[0]) * 0.5f, (m_cubeBox.bmin[1] + m_cubeBox.bmax[1]) * 0.5f,
                            (m_cubeBox.bmin[2] + m_cubeBox.bmax[2]) * 0.5f};
        SDDDebugDrawAccTri(dd, m_navMesh, c);
    }
    if (m_navMesh) {
        SDDDebugDrawNavMesh(dd, m_navMesh, m_navMeshDrawFlags, flags, mask, centre, radius);
        SDDDebugDrawNavMeshBVTree(dd, m_navMesh, flags);
    }
    if (flags & 0x20) m_geom->DrawConvexVolumes(dd, 0);
    if (flags & 0x40) m_geom->DrawLinkTriangle(dd);
    if ((flags & 0x100) && m_navMesh) SDDDebugDrawPathPoly(dd, m_navMesh, mask);

    points = dd->m_points;
    lines = dd->m_lines;
    chunks = dd->m_triChunks;
}

void SNavEditorHelper::GetDCollisionDrawVerts(const std::string& name, std::vector<SNavDBVertex>& out, u32 flag) {
    if (!Sink()) return;
    SDDDebugDrawNavDCollision(m_dd, name, flag);
    // Hands on only the first chunk; out stays unchanged when nothing was drawn.
    if (!m_dd->m_triChunks.empty()) out = m_dd->m_triChunks.front();
}
