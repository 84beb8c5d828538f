/*
 * Holds one input geometry, one navigation mesh and the intermediate build results for the editing
 * tool, and passes its edits and queries on to the first two. Init or LoadMesh must come before
 * any edit, since both replace the geometry and whatever was added to the old one goes with it.
 * The geometry and the mesh can each be null, after UnInit or a failed allocation, so the methods
 * test the pointer before using it. Cleanup drops only the intermediate results and leaves
 * geometry and mesh alone.
 */
#include "navbuild/naveditor.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "nav/navtilemath.h"
#include "navbuild/navbuildcontour.h"
#include "navbuild/navbuildlog.h"
#include "navbuild/navbuildmesh.h"
#include "navbuild/navbuildmeshdetail.h"
#include "navbuild/navdebugdraw.h"
#include "navbuild/navinputgeom.h"
#include "navbuild/navraycast.h"

namespace {

}  // namespace

SNavEditorHelper::SNavEditorHelper() {
    ResetCommonSettings();
    ClearBoxes();
}

// The mesh is given up through Release, not deleted, while the geometry is deleted directly and
// only when it is not borrowed. The drawing sink m_dd is owned here.
SNavEditorHelper::~SNavEditorHelper() {
    Cleanup();
    if (m_navMesh) m_navMesh->Release();
    if (!m_borrowedGeom) delete m_geom;
    delete m_dd;
}

void SNavEditorHelper::ClearBoxes() {
    m_cubeBox = SNavEditorBox{0x20000000, {0, 0, 0}, {0, 0, 0}};
    m_tileBox = SNavEditorBox{0x20000000, {0, 0, 0}, {0, 0, 0}};
}

void SNavEditorHelper::ResetCommonSettings() {
    m_par.cellSize = 0.16f;
    m_par.cellHeight = 0.16f;
    m_par.agentHeight = 1.8f;
    m_par.agentRadius = 0.3f;  // Reset below puts the radius the build uses
    m_par.agentMaxClimb = 0.32f;
    m_par.agentMaxSlope = 45.0f;
    m_par.regionMinSize = 50.0f;
    m_par.regionMergeSize = 20.0f;
    m_par.edgeMaxLen = 12.0f;
    m_par.edgeMaxError = 1.3f;
    m_par.vertsPerPoly = 6.0f;
    m_par.detailSampleDist = 6.0f;
    m_par.detailSampleMaxError = 1.0f;
    m_par.tileSize = 128.0f;
    m_par.buildTiles = 1;
    m_par.brickSize = 0.32f;
    m_par.cubeBricks = 16.0f;
    m_par.extra1 = 1;
    m_par.extra2 = 1;
    for (int k = 0; k < 3; ++k) {
        m_par.navBoxMin[k] = -10000.0f;
        m_par.navBoxMax[k] = 10000.0f;
    }
    // Has to stay last: it works on the values set above and replaces the agent radius.
    m_par.Reset();
}

void SNavEditorHelper::Init() {
    if (m_navMesh) m_navMesh->Release();
    delete m_geom;
    m_navMesh = new (std::nothrow) SNMNavMesh();
    m_geom = new (std::nothrow) SInputGeom();
}

void SNavEditorHelper::UnInit() {
    if (m_navMesh) m_navMesh->Release();
    m_navMesh = nullptr;
    delete m_geom;
    m_geom = nullptr;
    Cleanup();
}

// Each SNBFree call empties a result before delete removes its holder, so the two must keep this
// order. Every pointer is nulled afterwards, which makes a second call do nothing, as when the
// destructor runs after UnInit.
void SNavEditorHelper::Cleanup() {
    delete[] m_triareas;
    m_triareas = nullptr;
    if (m_solid) SNBFreeHeightfield(*m_solid);
    delete m_solid;
    m_solid = nullptr;
    if (m_chf) SNBFreeCompactHeightfield(*m_chf);
    delete m_chf;
    m_chf = nullptr;
    if (m_cset) SNBFreeContourSet(*m_cset);
    delete m_cset;
    m_cset = nullptr;
    if (m_pmesh) SNBFreePolyMesh(*m_pmesh);
    delete m_pmesh;
    m_pmesh = nullptr;
    if (m_dmesh) SNBFreePolyMeshDetail(*m_dmesh);
    delete m_dmesh;
    m_dmesh = nullptr;
}

// The intermediate results came from the old input, so they go before the geometry is told. The
// finished navigation mesh is kept.
void SNavEditorHelper::MeshChanged() {
    Cleanup();
    if (m_geom) m_geom->MeshChanged();
}

// Puts a new mesh in place of the old but keeps the geometry object, so the loaded input need not
// be read again. Intermediate results are not touched.
void SNavEditorHelper::CleanNavAndInput() {
    if (m_navMesh) m_navMesh->Release();
    m_navMesh = new (std::nothrow) SNMNavMesh();
    if (m_geom) m_geom->CleanConAndLink();
}

i32 SNavEditorHelper::AddVertex(const float* verts, i32 nverts, const u16* inds, i32 ntris) {
    return m_geom ? m_geom->AddVertex(verts, nverts, inds, ntris) : 0;
}

i32 SNavEditorHelper::AddVertex(const float* verts, i32 nverts, const u32* inds, i32 ntris) {
    return m_geom ? m_geom->AddVertex(verts, nverts, inds, ntris) : 0;
}

i32 SNavEditorHelper::AddTriangle(const float* a, const float* b, const float* c) {
    if (m_geom) m_geom->AddTriangle(a, b, c);
    return 1;
}

// Leaves m_navMesh null, unlike Init, so CheckNavMeshDate answers 0 until a new mesh is made. The
// result is the geometry's own, or 0 when it could not be allocated.
i32 SNavEditorHelper::LoadMesh(const char* path) {
    Cleanup();
    if (m_navMesh) m_navMesh->Release();
    m_navMesh = nullptr;
    delete m_geom;
    m_geom = new (std::nothrow) SInputGeom();
    return m_geom ? m_geom->LoadMesh(path) : 0;
}

i32 SNavEditorHelper::LoadMesh(const float* verts, i32 nverts, const u32* tris, i32 ntris) {
    Cleanup();
    if (m_navMesh) m_navMesh->Release();
    m_navMesh = nullptr;
    delete m_geom;
    m_geom = new (std::nothrow) SInputGeom();
    return m_geom ? m_geom->LoadMesh(verts, nverts, tris, ntris) : 0;
}

// Sets the geometry's box only; navBoxMin and navBoxMax in m_par keep their values.
void SNavEditorHelper::SetNavBox(const float* bmin, const float* bmax) {
    if (m_geom) m_geom->SetBox(bmin, bmax);
}

// Null without geometry. Do not keep the pointer across Init, LoadMesh or UnInit, which delete the
// geometry it came from.
const float* SNavEditorHelper::GetBoundsMin() const { return m_geom ? m_geom->m_meshBMin : nullptr; }

const float* SNavEditorHelper::GetBoundsMax() const { return m_geom ? m_geom->m_meshBMax : nullptr; }

// The geometry takes the opposite sense of oneWay: 0 is passed on as 1 and any other value as 0.
// The connection radius is fixed at 1.0.
void SNavEditorHelper::CreatOffMeshLink(const float* start, const float* end, u8 area, u16 flags, u32 oneWay) {
    if (m_geom) m_geom->AddOffMeshConnection(start, end, 1.0f, oneWay == 0 ? 1 : 0, area, flags);
}

// Removes at most one connection, the one with the endpoint nearest to p in all three axes. Point
// and radius are converted first so that they compare with the stored endpoints; on equal
// distances the earlier endpoint wins.
void SNavEditorHelper::RemoveOffMeshLink(const float* p, float radius) {
    if (!m_geom) return;
    float q[3];
    TansToRealWorl(q, p);
    const float r = TansToRealWorl(radius);
    float best = FLT_MAX;
    i32 owner = -1;
    for (i32 i = 0; i < m_geom->m_offMeshConCount * 2; ++i) {
        const float* v = &m_geom->m_offMeshConVerts[i * 3];
        const float dx = v[0] - q[0], dy = v[1] - q[1], dz = v[2] - q[2];
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < best) {
            best = d;
            // Endpoints are stored two to a connection, so i = 5 is the second endpoint of
            // connection 2.
            owner = i / 2;
        }
    }
    // best is a squared distance, hence the root. The comparison is strict: with best 4, a radius
    // of 2 removes nothing and 2.5 removes the connection. owner is still -1 when there are no
    // connections.
    if (owner >= 0 && r > std::sqrt(best)) m_geom->DeleteOffMeshConnection(owner);
}

void SNavEditorHelper::AddConvexVolumes(float a, float b, u32 area, std::vector<float>& points) {
    if (m_geom) m_geom->AddConvexVerts(a, b, area, points);
}

void SNavEditorHelper::RemoveConvexVolumes(const float* p) {
    if (m_geom) m_geom->RemoveVolume(p);
}

void SNavEditorHelper::AddLinkTriangle(const float* a, const float* b, const float* c, u32 type) {
    if (m_geom) m_geom->AddLinkTriangle(a, b, c, type);
}

void SNavEditorHelper::RemoveLinkTriangle(const float* p) {
    if (m_geom) m_geom->RemoveLinkTriangle(p);
}

void SNavEditorHelper::RemoveLinkTriangle(const float* start, const float* end) {
    if (m_geom) m_geom->RemoveLinkTriangle(start, end);
}

void SNavEditorHelper::AddFindPathPoint(const float* p, u32 type) {
    if (m_geom) m_geom->AddFindPathPoint(p, type);
}

void SNavEditorHelper::RemoveFindPathPoint(const float* p) {
    if (m_geom) m_geom->RemoveFindPathPoint(p);
}

// Each corner goes to build coordinates, then to integer mesh units, and is handed on as whole
// numbers held in floats. The geometry thus gets corners on the integer grid, not the exact input
// positions.
void SNavEditorHelper::AddAccurateTri(const float* a, const float* b, const float* c, u32 flag) {
    if (!m_geom) return;
    const float* in[3] = {a, b, c};
    float out[3][3];
    for (int v = 0; v < 3; ++v) {
        float build[3];
        i32 units[3];
        TansToRealWorl(build, in[v]);
        VcopyFtoI(units, build);
        for (int k = 0; k < 3; ++k) out[v][k] = static_cast<float>(units[k]);
    }
    m_geom->AddAccurateTri(out[0], out[1], out[2], flag);
}

void SNavEditorHelper::AddIdName(u16 id, std::string name) {
    if (m_geom) m_geom->AddIdName(id, std::move(name));
}

i32 SNavEditorHelper::RayCast(const float* start, const float* end, float& t) {
    // Set before the cast so that t is defined, as 1, even without geometry.
    t = 1.0f;
    return m_geom ? m_geom->RaycastMesh(start, end, t) : 0;
}

i32 SNavEditorHelper::CheckNavMeshDate(i32& x, i32& z) { return m_navMesh ? m_navMesh->CheckNavMeshDate(x, z) : 0; }

// Answers 1 at the first flagged triangle that meets the box, otherwise 0. Without a mesh or its
// chunk index it logs an error and also answers 0.
i32 SNavEditorHelper::HaveTris(const float* bmin, const float* bmax) {
    if (!m_geom || !m_geom->m_mesh || !m_geom->m_chunkyMesh) {
        SNBLogCurrent(SNB_LOG_ERROR, "triangle query: there is no input mesh");
        return 0;
    }
    const SNBChunkyTriMesh* cm = m_geom->m_chunkyMesh;
    const SNBMeshLoaderObj* mesh = m_geom->m_mesh;
    // Chunks are looked up by x and z alone, so height is left to the triangle tests below.
    const float rmin[2] = {bmin[0], bmin[2]}, rmax[2] = {bmax[0], bmax[2]};
    i32 ids[512];
    const i32 n = SNBGetChunksInRect(cm, rmin, rmax, ids, 512);
    const float centre[3] = {(bmin[0] + bmax[0]) * 0.5f, (bmin[1] + bmax[1]) * 0.5f, (bmin[2] + bmax[2]) * 0.5f};
    // The overlap test wants centre and half extents: a side from 2 to 6 gives centre 4 and half
    // 2.
    const float half[3] = {(bmax[0] - bmin[0]) * 0.5f, (bmax[1] - bmin[1]) * 0.5f, (bmax[2] - bmin[2]) * 0.5f};
    for (i32 c = 0; c < n; ++c) {
        const SNBChunkyTriMeshNode& node = cm->nodes[ids[c]];
        // node.i counts triangles and each has three indices, so a node starting at triangle 10
        // begins at entry 30.
        const i32* tris = &cm->tris[node.i * 3];
        for (i32 t = 0; t < node.n; ++t) {
            const i32* tri = &tris[t * 3];
            // The flag is found from the first vertex index, which relies on vertices being stored
            // three to a triangle: index 12 reads flag 4. A zero flag leaves the triangle out.
            if (mesh->m_flags[tri[0] / 3] == 0) continue;
            const float* a = &mesh->m_verts[tri[0] * 3];
            const float* b = &mesh->m_verts[tri[1] * 3];
            const float* d = &mesh->m_verts[tri[2] * 3];
            const float v[3][3] = {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {d[0], d[1], d[2]}};
            // Both tests must agree; the second is skipped when the first fails.
            if (SFastTriBoxIntersect(a, b, d, bmin, bmax) && STriBoxOverlap(centre, half, v)) return 1;
        }
    }
    return 0;
}
