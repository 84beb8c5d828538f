// The editor back end's cube grid: which cubes a scene needs, registering and removing them in the mesh, where a
// point lies in the grid and whether it is obstructed.
#include <algorithm>
#include <cmath>
#include <set>

#include "nav/navcube.h"
#include "nav/navtilemath.h"
#include "navbuild/navbuildlog.h"
#include "navbuild/naveditor.h"
#include "navbuild/navinputgeom.h"
#include "navbuild/navraycast.h"

namespace {

constexpr u32 kCubeColour = 0xFF4DCC00;

// Gives each axis 20 bits: (1, 2, 3) becomes 2^40 + 2 * 2^20 + 3. Keys are unique while y and z
// stay within 0 to 1048575. SCauleTotalCubes fills the same set that BuildAllObstruct searches
// with these keys, so both must pack alike.
unsigned long long CubeKey(i32 x, i32 y, i32 z) {
    return (static_cast<unsigned long long>(x) << 40) + (static_cast<unsigned long long>(y) << 20) +
           static_cast<unsigned long long>(z);
}

}  // namespace

// Both outputs are set even when the result is false. Callers that ignore the result rely on an
// earlier check of the same parameters.
bool SNavEditorHelper::CubeGrid(float& cubeEdge, i32& bricks) const {
    bricks = static_cast<i32>(m_par.cubeBricks);
    cubeEdge = m_par.brickSize * m_par.cubeBricks;
    return bricks >= 1 && m_par.brickSize > 0;
}

void SNavEditorHelper::CubeGridExtent(i32& cx, i32& cy, i32& cz) const {
    float edge = 0;
    i32 b = 0;
    // Zeros on failure make the callers' grid loops run no times.
    cx = cy = cz = 0;
    if (!m_geom || !CubeGrid(edge, b)) return;
    int nx = 0, ny = 0, nz = 0;
    SNBCalcGridSize(m_geom->m_meshBMin, m_geom->m_meshBMax, m_par.brickSize, &nx, &ny, &nz);
    // Rounds up to whole cubes: 33 bricks at 16 to a cube give 48 / 16 = 3.
    cx = (nx + b - 1) / b;
    cy = (ny + b - 1) / b;
    cz = (nz + b - 1) / b;
}

// Needs the input geometry, so callers test Ready first. The outputs are written only once all
// three axes have passed.
bool SNavEditorHelper::CubeOf(const float* p, i32& cx, i32& cy, i32& cz) const {
    float edge = 0;
    i32 b = 0;
    if (!CubeGrid(edge, b)) return false;
    float q[3];
    TansToRealWorl(q, p);
    i32 c[3];
    for (int k = 0; k < 3; ++k) {
        const float f = (q[k] - m_geom->m_meshBMin[k]) / edge;
        // Written as a negated range test so that NaN is refused too; converting a value outside
        // the range of i32 would be undefined.
        if (!(f > -2147483648.0f && f < 2147483647.0f)) return false;
        c[k] = static_cast<i32>(f);
    }
    cx = c[0];
    cy = c[1];
    cz = c[2];
    return true;
}

// Sets the one box shared by the cube operations, which GetDrawVertex also draws. Its colour is
// left to the caller.
void SNavEditorHelper::SetCubeBox(i32 cx, i32 cy, i32 cz) {
    float edge = 0;
    i32 b = 0;
    CubeGrid(edge, b);
    const i32 c[3] = {cx, cy, cz};
    for (int k = 0; k < 3; ++k) {
        m_cubeBox.bmin[k] = m_geom->m_meshBMin[k] + c[k] * edge;
        m_cubeBox.bmax[k] = m_geom->m_meshBMin[k] + (c[k] + 1) * edge;
    }
}

// Collects cubes from two sources, the triangles and the convex volumes; the set merges a cube
// found by both. Triangles are measured from origin, volumes from the corner of the geometry's
// box.
void SNavEditorHelper::CollectCubeKeys(const float* origin, std::set<unsigned long long>& keys) const {
    float edge = 0;
    i32 b = 0;
    if (!CubeGrid(edge, b)) return;
    const SNBMeshLoaderObj* mesh = m_geom->m_mesh;
    for (i32 t = 0; t < mesh->m_triCount; ++t) {
        const i32* tri = &mesh->m_tris[t * 3];
        // The flag is found through the first vertex, which relies on vertices being stored three
        // to a triangle: a triangle starting at vertex 12 reads flag 4. A flag of 0 leaves the
        // triangle out.
        if (mesh->m_flags[tri[0] / 3] == 0) continue;
        SCauleTotalCubes(&mesh->m_verts[tri[0] * 3], &mesh->m_verts[tri[1] * 3], &mesh->m_verts[tri[2] * 3], origin,
                         m_geom->m_meshBMax, edge, keys);
    }
    // Without volumes the walk over the whole grid is skipped.
    if (m_geom->m_volumeCount == 0) return;
    i32 nx = 0, ny = 0, nz = 0;
    CubeGridExtent(nx, ny, nz);
    const float* o = m_geom->m_meshBMin;
    for (i32 x = 0; x < nx; ++x)
        for (i32 y = 0; y < ny; ++y)
            for (i32 z = 0; z < nz; ++z) {
                const float lo[3] = {o[0] + x * edge, o[1] + y * edge, o[2] + z * edge};
                const float hi[3] = {lo[0] + edge, lo[1] + edge, lo[2] + edge};
                if (m_geom->VolInsectBox(lo, hi)) keys.insert(CubeKey(x, y, z));
            }
}

// Only counts: no cube is registered. SetTile uses the number to size the mesh, after building the
// chunky mesh that is required here.
u32 SNavEditorHelper::CaculCubeNeed() {
    if (!m_geom || !m_geom->m_mesh || !m_geom->m_chunkyMesh) {
        SNBLogCurrent(SNB_LOG_ERROR, "cube count: there is no input mesh");
        return 0;
    }
    Cleanup();
    std::set<unsigned long long> keys;
    CollectCubeKeys(m_geom->m_meshBMin, keys);
    return static_cast<u32>(keys.size());
}

i32 SNavEditorHelper::BuildAllObstruct() {
    float edge = 0;
    i32 b = 0;
    if (!Ready() || !m_geom->m_mesh || !CubeGrid(edge, b)) return 0;
    // The triangles are measured from the mesh's own corners, which the mesh rounded to whole units.
    const SNMNavMeshParams* mp = m_navMesh->GetParams();
    // Turns the mesh's whole units back into the geometry's scale: 1234 becomes 12.34.
    const float origin[3] = {mp->mapMin[0] * 0.01f, mp->mapMin[1] * 0.01f, mp->mapMin[2] * 0.01f};
    std::set<unsigned long long> keys;
    CollectCubeKeys(origin, keys);
    i32 nx = 0, ny = 0, nz = 0;
    CubeGridExtent(nx, ny, nz);
    for (i32 x = 0; x < nx; ++x) {
        for (i32 y = 0; y < ny; ++y)
            for (i32 z = 0; z < nz; ++z) {
                // Set even for cubes that are then skipped, since the centre below is read from
                // this box.
                SetCubeBox(x, y, z);
                if (!keys.count(CubeKey(x, y, z))) continue;
                float centre[3], p[3];
                for (int k = 0; k < 3; ++k) centre[k] = (m_cubeBox.bmin[k] + m_cubeBox.bmax[k]) * 0.5f;
                // BuildObstruct takes a point in outer coordinates and CubeOf converts it back.
                // The middle of the cube keeps rounding on that way from landing in a neighbour.
                TansRealWorTo(p, centre);
                BuildObstruct(p);
            }
        Notify("Obstruct", static_cast<u32>(x), static_cast<u32>(nx));
    }
    Notify("BuildObstruct", 1, 1);
    return 1;
}

i32 SNavEditorHelper::BuildObstruct(const float* p) {
    if (!Ready()) return 0;
    i32 cx = 0, cy = 0, cz = 0;
    if (!CubeOf(p, cx, cy, cz)) return 0;
    SetCubeBox(cx, cy, cz);
    m_cubeBox.colour = kCubeColour;
    if (!m_geom->m_mesh || !m_geom->m_chunkyMesh) {
        SNBLogCurrent(SNB_LOG_ERROR, "cube build: there is no input mesh");
        return 0;
    }
    Cleanup();
    const u32 b = static_cast<u32>(m_par.cubeBricks);
    // Lets through only multiples of 4 per side: 4 gives 64 bricks and passes, while 2 gives 8 and
    // 6 gives 216, which are refused.
    if ((b * b * b) % 32 != 0) return 0;
    // A cube record holds 16-bit grid positions; a point off the grid has no cube.
    if (cx < 0 || cy < 0 || cz < 0 || cx > 0xFFFF || cy > 0xFFFF || cz > 0xFFFF) return 0;
    // Removing first makes a repeated build replace the cube; finding none there is no error. The
    // new record carries just its position here, and BuildCubeForms works on it later.
    m_navMesh->RemoveCube(cx, cy, cz);
    SNMNavMeshCube cube;
    cube.x = static_cast<u16>(cx);
    cube.y = static_cast<u16>(cy);
    cube.z = static_cast<u16>(cz);
    return m_navMesh->AddCube(cube);
}

i32 SNavEditorHelper::RemoveObstruct(const float* p) {
    if (!Ready()) return 0;
    i32 cx = 0, cy = 0, cz = 0;
    if (!CubeOf(p, cx, cy, cz)) return 0;
    SetCubeBox(cx, cy, cz);
    m_cubeBox.colour = kCubeColour;
    return m_navMesh->RemoveCube(cx, cy, cz) ? 1 : 0;
}

i32 SNavEditorHelper::RemoveAllObstruct() {
    float edge = 0;
    i32 b = 0;
    if (!Ready() || !CubeGrid(edge, b)) return 0;
    i32 nx = 0, ny = 0, nz = 0;
    CubeGridExtent(nx, ny, nz);
    for (i32 x = 0; x < nx; ++x)
        for (i32 y = 0; y < ny; ++y)
            for (i32 z = 0; z < nz; ++z) {
                SetCubeBox(x, y, z);
                float centre[3], p[3];
                for (int k = 0; k < 3; ++k) centre[k] = (m_cubeBox.bmin[k] + m_cubeBox.bmax[k]) * 0.5f;
                TansRealWorTo(p, centre);
                RemoveObstruct(p);
            }
    return 1;
}

// Moves only the marked box; the mesh and the box's colour stay as they are.
i32 SNavEditorHelper::SetCurrentCube(const float* p) {
    if (!Ready()) return 0;
    i32 cx = 0, cy = 0, cz = 0;
    if (!CubeOf(p, cx, cy, cz)) return 0;
    SetCubeBox(cx, cy, cz);
    return 1;
}

i32 SNavEditorHelper::GetCubePos(const float* p, i32& cx, i32& cy, i32& cz, i32& bx, i32& by, i32& bz) {
    if (!Ready() || !CubeOf(p, cx, cy, cz)) return 0;
    float edge = 0;
    i32 b = 0;
    CubeGrid(edge, b);
    float q[3];
    TansToRealWorl(q, p);
    i32 out[3];
    // The remainder gives the brick within its cube: at 0.5 to a brick and 16 bricks, an offset of
    // 9.25 is brick 18, so brick 2 of cube 1.
    for (int k = 0; k < 3; ++k) out[k] = static_cast<i32>((q[k] - m_geom->m_meshBMin[k]) / m_par.brickSize) % b;
    bx = out[0];
    by = out[1];
    bz = out[2];
    return 1;
}

i32 SNavEditorHelper::IsInObstruct(const SLogicVectorBase& p) {
    if (!m_navMesh) return 0;
    i32 lo[3], hi[3];
    m_navMesh->GetMapBox(lo, hi);
    // The point is relative to the map box and its axes are swapped: z runs along the mesh's
    // second axis, and y counts back from the far edge of the third. With hi[2] = 1000, y = 200
    // becomes 800.
    const i64 want[3] = {static_cast<i64>(lo[0]) + p.x, static_cast<i64>(lo[1]) + p.z, static_cast<i64>(hi[2]) - p.y};
    i32 q[3];
    // A point outside the box is tested at the nearest place on its edge.
    for (int k = 0; k < 3; ++k) q[k] = static_cast<i32>(std::clamp<i64>(want[k], lo[k], hi[k]));
    i32 bricks = 0, brick = 0;
    m_navMesh->GetCubeAndBrickSize(bricks, brick);
    // One brick further along the second axis is tested before the point itself, and either hit
    // counts. The cap keeps the sum within i32.
    const i64 above = std::min<i64>(static_cast<i64>(q[1]) + brick, 0x7FFFFFFF);
    if (m_navMesh->GetCollionFlag(q[0], static_cast<i32>(above), q[2])) return 1;
    return m_navMesh->GetCollionFlag(q[0], q[1], q[2]) ? 1 : 0;
}

void SNavEditorHelper::BuildCubeForms() {
    // The order matters: the old triangles go, the input's are copied in, cubes and triangles are
    // matched, and then each cube is worked on.
    m_navMesh->ClearAccurateTri();
    m_geom->TransAccTriToNav(m_navMesh);
    m_navMesh->BuildCubeInsectTri();
    const i32 n = m_navMesh->GetCubeCount();
    for (i32 i = 0; i < n; ++i) {
        // A cube that fails is reported and the loop goes on, so one crowded cube does not stop
        // the rest.
        if (!m_navMesh->BuildBeforeBrickFormAccTri(static_cast<u32>(i))) {
            const SNMNavMeshCube* c = m_navMesh->GetCube(static_cast<u32>(i));
            SNBLogCurrent(SNB_LOG_WARNING, "cube build: cube %d, %d, %d meets too many triangles to list them",
                          c ? c->x : 0, c ? c->y : 0, c ? c->z : 0);
        }
        // The total is a tenth above n to keep the bar short of its end: with 100 cubes the last
        // report is 95 of 110.
        if (i % 5 == 0) Notify("Building Accurate triangles", static_cast<u32>(i), static_cast<u32>(n + n / 10));
    }
}

void SNavEditorHelper::BuildBrickForms() { m_navMesh->BuildBrickFormBefore(); }
