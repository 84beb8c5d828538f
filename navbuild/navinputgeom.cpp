/*
 * Gathers the input of a navigation build: a triangle mesh with bounds and chunky index, and the
 * links, convex volumes, link triangles and find-path points laid over it. The mesh comes whole
 * through LoadMesh, or in pieces through AddTriangle and AddVertex followed by SetBox and
 * BuildChunkyTriMesh. Overlay calls convert coordinates with TansToRealWorl on entry, so both
 * saved forms hold converted values and are loaded without converting again. Links and volumes
 * fill fixed arrays from the front, and their counts mark the live slots. Loading a mesh resets
 * both counts, so the mesh has to come before them.
 */
#include "navbuild/navinputgeom.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "nav/navtilemath.h"
#include "navbuild/navbuildlog.h"
#include "navbuild/navraycast.h"
#include "platform/content_file.h"

namespace {

constexpr i32 kRowLen = 512;
// Applied when the binary block is written and again when it is read, so a block that was written
// passes the reader's count check.
constexpr i32 kMaxBlockEntries = 1023;
// Bytes per record, at four bytes a field: a link is 6 + 1 + 3 = 10 fields, a volume 36 + 2 + 2 =
// 40, a triangle 9 + 1 = 10 and a point 3 + 1 = 4. They must change together with the write and
// read loops, because the size checks rest on them.
constexpr u32 kConRecord = 40, kVolRecord = 160, kTriRecord = 40, kPointRecord = 16;

// The format must hold exactly one %s, for arg. Without a current log the message is dropped.
void LogError(const char* format, const char* arg) {
    if (SNBLog* log = SNBGetLog()) log->Log(SNB_LOG_ERROR, format, arg);
}

// The next row of [p, end): leading blanks, tabs and line feeds skipped, carriage returns dropped, ended by a
// line feed after the first kept character or when it holds len - 1 characters.
const char* parseRow(const char* p, const char* end, char* row, i32 len) {
    i32 n = 0;
    while (p < end) {
        const char c = *p++;
        if (c == '\r') continue;
        if (n == 0 && (c == ' ' || c == '\t' || c == '\n')) continue;
        if (c == '\n') break;
        row[n++] = c;
        // One place is kept for the closing zero. With a 512-byte row, a line of 600 characters
        // comes back as 511 and then, on the next call, the other 89 as a row of their own.
        if (n >= len - 1) break;
    }
    row[n] = 0;
    return p;
}

// Fewer than three points enclose nothing, and the upper limit bounds the loops that index verts
// by nverts * 3. A volume has to pass this before m_volumeCount takes it in.
bool VolumePointsOk(i32 n) { return n >= 3 && n <= SInputGeom::kMaxVolumePoints; }

// Little-endian byte writer and reader of the link and volume block.
struct Out {
    u8* p;
    // Shifts fix the byte order whatever the machine: 0x01020304 is stored as 04 03 02 01. There
    // is no bounds check, so the block must be sized for every field beforehand.
    void U32(u32 v) {
        p[0] = static_cast<u8>(v);
        p[1] = static_cast<u8>(v >> 8);
        p[2] = static_cast<u8>(v >> 16);
        p[3] = static_cast<u8>(v >> 24);
        p += 4;
    }
    void F(float v) { U32(std::bit_cast<u32>(v)); }
    void Fs(const float* v, i32 n) {
        for (i32 i = 0; i < n; ++i) F(v[i]);
    }
};

struct In {
    const u8* p;
    u32 U32() {
        // Each byte is widened to u32 before its shift; a promoted signed int could not hold 0x80
        // << 24. The caller has to check the block's length first, as nothing here does.
        const u32 v = static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
                      static_cast<u32>(p[3]) << 24;
        p += 4;
        return v;
    }
    float F() { return std::bit_cast<float>(U32()); }
    void Fs(float* v, i32 n) {
        for (i32 i = 0; i < n; ++i) v[i] = F();
    }
};

}  // namespace

void SConvexVolumeTool::Add(SInputGeom* geom, float high, float low, u32 area, std::vector<float> pts) {
    if (!geom || pts.size() < 9) return;
    // Whole points only: 10 floats make 3 points and the last float is ignored.
    const size_t n = pts.size() / 3;
    if (n > SInputGeom::kMaxVolumePoints) return;
    // The heights come in as high, low and go out as low, high. Only the low byte of area is kept,
    // so 0x1FF becomes 0xFF.
    geom->AddConvexVolume(pts.data(), static_cast<i32>(n), low, high, area & 0xFF);
}

SInputGeom::SInputGeom()
    : m_hasBox(0),
      m_chunkyMesh(nullptr),
      m_mesh(nullptr),
      m_meshBMin(),
      m_meshBMax(),
      m_offMeshConVerts(),
      m_offMeshConRads(),
      m_offMeshConDirs(),
      m_offMeshConAreas(),
      m_offMeshConFlags(),
      m_offMeshConCount(0),
      m_volumes(),
      m_volumeCount(0) {
    // Init begins by deleting both mesh pointers, so the initialiser list has to null them first.
    Init();
}

SInputGeom::~SInputGeom() { FreeMesh(); }

void SInputGeom::FreeMesh() {
    delete m_chunkyMesh;
    m_chunkyMesh = nullptr;
    delete m_mesh;
    m_mesh = nullptr;
}

// Starts an empty mesh for piecewise filling. Links, volumes, link triangles and find-path points
// stay; CleanConAndLink is what clears those. Either allocation may leave a null pointer, which
// later calls test for.
void SInputGeom::Init() {
    FreeMesh();
    m_idNames.clear();
    m_accurateTris.clear();
    m_accurateFlags.clear();
    m_hasBox = 0;
    for (i32 k = 0; k < 3; ++k) m_meshBMin[k] = m_meshBMax[k] = 0.0f;
    m_chunkyMesh = new (std::nothrow) SNBChunkyTriMesh();
    m_mesh = new (std::nothrow) SNBMeshLoaderObj();
}

// Common start of both LoadMesh forms. It leaves m_chunkyMesh null, which IndexMesh relies on when
// it stores a new index without deleting an old one. Links and volumes are dropped along with the
// old mesh, while link triangles and find-path points stay.
i32 SInputGeom::FreshMesh() {
    FreeMesh();
    m_offMeshConCount = 0;
    m_volumeCount = 0;
    m_mesh = new (std::nothrow) SNBMeshLoaderObj();
    if (!m_mesh) {
        LogError("%s: no memory for the mesh", "load mesh");
        return 0;
    }
    return 1;
}

// Needs a non-null m_mesh, which FreshMesh has provided by then. A mesh without vertices gets a
// zero box instead of bounds computed from nothing.
i32 SInputGeom::IndexMesh(const char* what) {
    if (m_mesh->m_vertCount > 0) {
        SNBCalcBounds(m_mesh->m_verts, m_mesh->m_vertCount, m_meshBMin, m_meshBMax);
    } else {
        for (i32 k = 0; k < 3; ++k) m_meshBMin[k] = m_meshBMax[k] = 0.0f;
    }
    m_chunkyMesh = new (std::nothrow) SNBChunkyTriMesh();
    if (!m_chunkyMesh ||
        !SNBCreateChunkyTriMesh(m_mesh->m_verts, m_mesh->m_tris, m_mesh->m_triCount, kChunkTris, m_chunkyMesh)) {
        LogError("%s: the chunky triangle index could not be built", what);
        return 0;
    }
    return 1;
}

i32 SInputGeom::LoadMesh(const char* path) {
    if (!FreshMesh()) return 0;
    if (!m_mesh->Load(path)) {
        LogError("load mesh: cannot read '%s'", path ? path : "");
        return 0;
    }
    return IndexMesh("load mesh");
}

i32 SInputGeom::LoadMesh(const float* points, i32 pointCount, const u32* indices, i32 triangleCount) {
    if (!FreshMesh()) return 0;
    if (!m_mesh->Load(points, pointCount, indices, triangleCount)) {
        LogError("%s: the mesh arrays could not be read", "load mesh");
        return 0;
    }
    return IndexMesh("load mesh");
}

void SInputGeom::AddTriangle(const float* a, const float* b, const float* c) {
    if (m_mesh) m_mesh->AddTriangle(a, b, c, 1, 1);
}

i32 SInputGeom::AddVertex(const float* points, i32 pointCount, const u16* indices, i32 triangleCount) {
    return m_mesh ? m_mesh->AddVertex(points, pointCount, indices, triangleCount) : 0;
}

i32 SInputGeom::AddVertex(const float* points, i32 pointCount, const u32* indices, i32 triangleCount) {
    return m_mesh ? m_mesh->AddVertex(points, pointCount, indices, triangleCount, 1) : 0;
}

// The box comes from the caller and is not derived from the vertices. BuildChunkyTriMesh refuses
// to run until it has been set, whereas LoadMesh computes its own bounds and leaves m_hasBox
// alone.
void SInputGeom::SetBox(const float* lo, const float* hi) {
    TansToRealWorl(m_meshBMin, lo);
    TansToRealWorl(m_meshBMax, hi);
    m_hasBox = 1;
}

// Last step of piecewise filling, meant to run once per mesh: the link triangles are appended to
// the mesh while m_linkTris keeps them too. They go in before the volume pass, so volumes of area
// 0 can clear their flags as well.
i32 SInputGeom::BuildChunkyTriMesh() {
    if (!m_mesh || m_mesh->m_vertCount == 0 || !m_hasBox) return 0;
    delete m_chunkyMesh;
    m_chunkyMesh = nullptr;
    for (const STriangles& t : m_linkTris) m_mesh->AddTriangle(t.a, t.b, t.c, 0, t.type);
    const float* verts = m_mesh->m_verts;
    for (i32 t = 0; t < m_mesh->m_triCount; ++t) {
        const i32* tri = &m_mesh->m_tris[t * 3];
        for (i32 v = 0; v < m_volumeCount; ++v) {
            const SConvexVolume& vol = m_volumes[v];
            // Only area 0 volumes clear flags. All three corners must lie inside the outline and
            // strictly between the heights: with hmin 0 and hmax 2, a corner at height 2 leaves
            // the triangle untouched.
            if (vol.area != 0) continue;
            bool inside = true;
            for (i32 k = 0; k < 3 && inside; ++k) {
                const float* p = &verts[tri[k] * 3];
                inside = vol.hmin < p[1] && p[1] < vol.hmax && pointInPoly3(vol.nverts, vol.verts, p);
            }
            if (inside) {
                // The flag slot is derived from the first vertex index, which relies on each
                // triangle owning three consecutive vertices: triangle 5 uses vertices 15, 16 and
                // 17, and 15 / 3 = 5.
                m_mesh->m_flags[tri[0] / 3] = 0;
                break;
            }
        }
    }
    m_chunkyMesh = new (std::nothrow) SNBChunkyTriMesh();
    if (!m_chunkyMesh ||
        !SNBCreateChunkyTriMesh(m_mesh->m_verts, m_mesh->m_tris, m_mesh->m_triCount, kChunkTris, m_chunkyMesh)) {
        LogError("%s: the chunky triangle index could not be built", "tiled build");
        return 0;
    }
    return 1;
}

void SInputGeom::AddOffMeshConnection(const float* start, const float* end, float radius, u8 direction, u8 area,
                                      u16 flags) {
    // A link beyond the array's capacity is dropped without a message, so a caller that needs to
    // know must compare the count.
    if (m_offMeshConCount >= kMaxOffMeshConnections) return;
    const i32 i = m_offMeshConCount++;
    TansToRealWorl(&m_offMeshConVerts[i * 6], start);
    TansToRealWorl(&m_offMeshConVerts[i * 6 + 3], end);
    m_offMeshConRads[i] = radius;
    m_offMeshConDirs[i] = direction;
    m_offMeshConAreas[i] = area;
    m_offMeshConFlags[i] = flags;
}

// The last link moves into the freed slot to keep the arrays without gaps. Deleting link 1 of 4
// puts link 3 in slot 1, so order is not kept and an index held for the last link no longer fits.
void SInputGeom::DeleteOffMeshConnection(i32 i) {
    if (i < 0 || i >= m_offMeshConCount) return;
    const i32 last = --m_offMeshConCount;
    std::memcpy(&m_offMeshConVerts[i * 6], &m_offMeshConVerts[last * 6], 6 * sizeof(float));
    m_offMeshConRads[i] = m_offMeshConRads[last];
    m_offMeshConDirs[i] = m_offMeshConDirs[last];
    m_offMeshConAreas[i] = m_offMeshConAreas[last];
    m_offMeshConFlags[i] = m_offMeshConFlags[last];
}

float* SInputGeom::GetConectPointFirst(i32 i) {
    // Six floats per link, start then end: link 2 starts at float 12 and ends at float 15. The
    // pointer leads into the live array, so writing through it moves the link without conversion,
    // and a deletion may put another link behind it.
    return i < 0 || i >= m_offMeshConCount ? nullptr : &m_offMeshConVerts[i * 6];
}

float* SInputGeom::getConectPointSecond(i32 i) {
    return i < 0 || i >= m_offMeshConCount ? nullptr : &m_offMeshConVerts[i * 6 + 3];
}

void SInputGeom::AddConvexVolume(const float* points, i32 pointCount, float bottom, float top, u32 area) {
    if (m_volumeCount >= kMaxVolumes || !points || !VolumePointsOk(pointCount)) return;
    SConvexVolume& vol = m_volumes[m_volumeCount++];
    // GetConAndMeshDate writes all 36 coordinates whatever nverts is, so the places beyond the
    // outline are zeroed here.
    std::memset(&vol, 0, sizeof(vol));
    for (i32 i = 0; i < pointCount * 3; ++i) vol.verts[i] = TansToRealWorl(points[i]);
    vol.hmin = TansToRealWorl(bottom);
    vol.hmax = TansToRealWorl(top);
    vol.nverts = pointCount;
    vol.area = static_cast<i32>(area);
}

void SInputGeom::AddConvexVerts(float high, float low, u32 area, std::vector<float> pts) {
    m_volumeTool.Add(this, high, low, area, pts);
}

void SInputGeom::DeleteConvexVolume(i32 i) {
    if (i < 0 || i >= m_volumeCount) return;
    // As with links, the last volume fills the gap, so volume indices are not stable across
    // deletions.
    m_volumes[i] = m_volumes[--m_volumeCount];
}

void SInputGeom::RemoveVolume(const float* p) {
    float q[3];
    TansToRealWorl(q, p);
    // Each match replaces the one before, so where volumes overlap, the one in the highest slot is
    // removed.
    i32 found = -1;
    for (i32 i = 0; i < m_volumeCount; ++i) {
        const SConvexVolume& vol = m_volumes[i];
        // Either bound is enough, so any height passes a volume whose bottom is not above its top.
        if (pointInPoly3(vol.nverts, vol.verts, q) && (q[1] >= vol.hmin || q[1] <= vol.hmax)) found = i;
    }
    if (found >= 0) DeleteConvexVolume(found);
}

void SInputGeom::AddLinkTriangle(const float* a, const float* b, const float* c, u32 type) {
    STriangles t;
    TansToRealWorl(t.a, a);
    TansToRealWorl(t.b, b);
    TansToRealWorl(t.c, c);
    t.type = type;
    m_linkTris.push_back(t);
}

void SInputGeom::RemoveLinkTriangle(const float* p, const float* q) {
    float sp[3], sq[3];
    TansToRealWorl(sp, p);
    TansToRealWorl(sq, q);
    i32 best = -1;
    float bestT = 0;
    for (size_t i = 0; i < m_linkTris.size(); ++i) {
        const STriangles& t = m_linkTris[i];
        float hit = 0;
        // The segment test sees only one side of a triangle, so the second call swaps b and c to
        // catch segments coming from behind.
        if (!intersectSegmentTriangle(sp, sq, t.a, t.b, t.c, hit) &&
            !intersectSegmentTriangle(sp, sq, t.a, t.c, t.b, hit)) {
            continue;
        }
        // A smaller hit is nearer to p, so of several triangles on the segment the first one met
        // from p goes. On a tie the earlier entry wins.
        if (best < 0 || hit < bestT) {
            best = static_cast<i32>(i);
            bestT = hit;
        }
    }
    if (best >= 0) m_linkTris.erase(m_linkTris.begin() + best);
}

void SInputGeom::RemoveLinkTriangle(const float* p) {
    float c[3];
    TansToRealWorl(c, p);
    // The half size applies after conversion, making a box 0.4 wide around the point. The first
    // triangle in list order that touches it is removed, not the nearest.
    const float half[3] = {0.2f, 0.2f, 0.2f};
    for (size_t i = 0; i < m_linkTris.size(); ++i) {
        const STriangles& t = m_linkTris[i];
        const float tri[3][3] = {{t.a[0], t.a[1], t.a[2]}, {t.b[0], t.b[1], t.b[2]}, {t.c[0], t.c[1], t.c[2]}};
        if (STriBoxOverlap(c, half, tri)) {
            m_linkTris.erase(m_linkTris.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// Unlike link triangles, these corners are copied as given, without TansToRealWorl. The two
// vectors run in parallel: the flag of triangle i is m_accurateFlags[i], so they must grow and be
// cleared together.
void SInputGeom::AddAccurateTri(const float* a, const float* b, const float* c, u32 flag) {
    STriangles t;
    std::memcpy(t.a, a, sizeof(t.a));
    std::memcpy(t.b, b, sizeof(t.b));
    std::memcpy(t.c, c, sizeof(t.c));
    t.type = 0;
    m_accurateTris.push_back(t);
    m_accurateFlags.push_back(flag);
}

void SInputGeom::AddIdName(u16 id, std::string name) { m_idNames[id] = std::move(name); }

void SInputGeom::AddFindPathPoint(const float* p, u32 type) {
    SFindPathPoint fp;
    TansToRealWorl(fp.p, p);
    fp.type = type;
    m_findPathPoints.push_back(fp);
}

void SInputGeom::RemoveFindPathPoint(const float* p) {
    float q[3];
    TansToRealWorl(q, p);
    // Walks from the back, so the most recently added point within reach goes first. The distance
    // is measured after conversion, and a point exactly 1.0 away stays.
    for (size_t i = m_findPathPoints.size(); i-- > 0;) {
        const float* f = m_findPathPoints[i].p;
        const float dx = f[0] - q[0], dy = f[1] - q[1], dz = f[2] - q[2];
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < 1.0f) {
            m_findPathPoints.erase(m_findPathPoints.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// Empties the overlay and the accurate triangles, but keeps the mesh, its index, the box and the
// id names. The fixed arrays need only their counts reset.
void SInputGeom::CleanConAndLink() {
    m_offMeshConCount = 0;
    m_volumeCount = 0;
    m_linkTris.clear();
    m_accurateTris.clear();
    m_accurateFlags.clear();
    m_findPathPoints.clear();
}

// Writes four counts, then links, volumes, link triangles and find-path points in that order,
// which LoadConAndMeshDate depends on. On success the caller owns the block and frees it with
// delete[]; on failure data and size are left untouched.
i32 SInputGeom::GetConAndMeshDate(u8*& data, u32& size) const {
    if (m_offMeshConCount > kMaxBlockEntries || m_volumeCount > kMaxBlockEntries) return 0;
    // Summed in 64 bits so the check against the 32-bit size can work. Two links, one volume and
    // three points take 16 + 80 + 160 + 48 = 304 bytes.
    const u64 bytes = 16 + static_cast<u64>(m_offMeshConCount) * kConRecord +
                      static_cast<u64>(m_volumeCount) * kVolRecord + m_linkTris.size() * u64{kTriRecord} +
                      m_findPathPoints.size() * u64{kPointRecord};
    if (bytes > 0xFFFFFFFFull) return 0;
    u8* block = new (std::nothrow) u8[bytes];
    if (!block) return 0;
    Out o{block};
    o.U32(static_cast<u32>(m_offMeshConCount));
    o.U32(static_cast<u32>(m_volumeCount));
    o.U32(static_cast<u32>(m_linkTris.size()));
    o.U32(static_cast<u32>(m_findPathPoints.size()));
    for (i32 i = 0; i < m_offMeshConCount; ++i) {
        o.Fs(&m_offMeshConVerts[i * 6], 6);
        o.F(m_offMeshConRads[i]);
        o.U32(m_offMeshConDirs[i]);
        o.U32(m_offMeshConAreas[i]);
        o.U32(m_offMeshConFlags[i]);
    }
    for (i32 i = 0; i < m_volumeCount; ++i) {
        const SConvexVolume& v = m_volumes[i];
        o.Fs(v.verts, 36);
        o.F(v.hmin);
        o.F(v.hmax);
        o.U32(static_cast<u32>(v.nverts));
        o.U32(static_cast<u32>(v.area));
    }
    for (const STriangles& t : m_linkTris) {
        o.Fs(t.a, 3);
        o.Fs(t.b, 3);
        o.Fs(t.c, 3);
        o.U32(t.type);
    }
    for (const SFindPathPoint& f : m_findPathPoints) {
        o.Fs(f.p, 3);
        o.U32(f.type);
    }
    data = block;
    size = static_cast<u32>(bytes);
    return 1;
}

// Replaces the overlay from a block and leaves the mesh alone. Before version 11 the header has no
// point count, so it is 12 bytes instead of 16, and the find-path points already held stay as they
// are.
i32 SInputGeom::LoadConAndMeshDate(const u8* data, u32 size, u32 version) {
    if (!data) return 0;
    const bool withPoints = version >= 11;
    const u32 header = withPoints ? 16 : 12;
    if (size < header) return 0;
    In in{data};
    const i32 ncon = static_cast<i32>(in.U32());
    const i32 nvol = static_cast<i32>(in.U32());
    const u32 ntri = in.U32();
    const u32 npts = withPoints ? in.U32() : 0;
    // Counts above 0x7FFFFFFF turn negative in the cast, so both ends have to be tested.
    if (ncon < 0 || nvol < 0 || ncon > kMaxBlockEntries || nvol > kMaxBlockEntries) return 0;
    // The sum must be 64-bit: 0x20000000 triangles times 40 would wrap to 0 in 32 bits and pass
    // the size test. Bytes beyond the needed size are accepted and ignored.
    const u64 need = header + static_cast<u64>(ncon) * kConRecord + static_cast<u64>(nvol) * kVolRecord +
                     static_cast<u64>(ntri) * kTriRecord + static_cast<u64>(npts) * kPointRecord;
    if (size < need) return 0;

    // Counted and checked: from here nothing can fail but the allocations, done before anything changes.
    std::vector<STriangles> tris;
    std::vector<SFindPathPoint> pts;
    try {
        tris.resize(ntri);
        pts.resize(npts);
    } catch (const std::exception&) {
        return 0;
    }
    m_offMeshConCount = ncon;
    for (i32 i = 0; i < ncon; ++i) {
        in.Fs(&m_offMeshConVerts[i * 6], 6);
        m_offMeshConRads[i] = in.F();
        m_offMeshConDirs[i] = static_cast<u8>(in.U32());
        m_offMeshConAreas[i] = static_cast<u8>(in.U32());
        m_offMeshConFlags[i] = static_cast<u16>(in.U32());
    }
    m_volumeCount = 0;
    i32 dropped = 0;
    for (i32 i = 0; i < nvol; ++i) {
        // Read into the next free slot and counted only if the point count is valid, so the
        // following record overwrites a rejected one. The record is read in full either way, to
        // keep the reader at the start of the next.
        SConvexVolume& v = m_volumes[m_volumeCount];
        in.Fs(v.verts, 36);
        v.hmin = in.F();
        v.hmax = in.F();
        v.nverts = static_cast<i32>(in.U32());
        v.area = static_cast<i32>(in.U32());
        if (VolumePointsOk(v.nverts)) {
            ++m_volumeCount;
        } else {
            ++dropped;
        }
    }
    if (dropped) {
        if (SNBLog* log = SNBGetLog()) {
            log->Log(SNB_LOG_ERROR, "link and volume block: %d convex volumes with a bad point count dropped", dropped);
        }
    }
    for (STriangles& t : tris) {
        in.Fs(t.a, 3);
        in.Fs(t.b, 3);
        in.Fs(t.c, 3);
        t.type = in.U32();
    }
    m_linkTris.swap(tris);
    if (withPoints) {
        for (SFindPathPoint& f : pts) {
            in.Fs(f.p, 3);
            f.type = in.U32();
        }
        m_findPathPoints.swap(pts);
    }
    return 1;
}

// Writes the mesh name, links and volumes as text; link triangles and find-path points go only
// into the binary block. The 'f' row has to be first, since reading it back loads the mesh and so
// resets the link and volume counts. %f keeps six decimals, whereas the block keeps floats bit for
// bit.
i32 SInputGeom::Save(const char* path) const {
    if (!m_mesh || !path) return 0;
    std::FILE* fp = std::fopen(path, "w");
    if (!fp) return 0;
    std::fprintf(fp, "f %s\n", m_mesh->m_fileName);
    for (i32 i = 0; i < m_offMeshConCount; ++i) {
        const float* v = &m_offMeshConVerts[i * 6];
        std::fprintf(fp, "c %f %f %f  %f %f %f  %f %d %d %d\n", v[0], v[1], v[2], v[3], v[4], v[5],
                     m_offMeshConRads[i], m_offMeshConDirs[i], m_offMeshConAreas[i], m_offMeshConFlags[i]);
    }
    for (i32 i = 0; i < m_volumeCount; ++i) {
        const SConvexVolume& vol = m_volumes[i];
        std::fprintf(fp, "v %d %d %f %f\n", vol.nverts, vol.area, vol.hmin, vol.hmax);
        for (i32 j = 0; j < vol.nverts; ++j) {
            std::fprintf(fp, "%f %f %f\n", vol.verts[j * 3], vol.verts[j * 3 + 1], vol.verts[j * 3 + 2]);
        }
    }
    const bool ok = std::fflush(fp) == 0 && !std::ferror(fp);
    // fclose stands before ok so that the file is closed even after an earlier error, and its own
    // result counts because closing can still fail.
    return std::fclose(fp) == 0 && ok ? 1 : 0;
}

i32 SInputGeom::Load(const char* path) {
    if (!path) return 0;
    char* text = nullptr;
    u32 size = 0;
    if (!SContentFileReadDisk(path, &text, &size)) return 0;
    // The buffer is freed after parsing whatever the result, so LoadText must not keep pointers
    // into it.
    const i32 ok = LoadText(text, size);
    delete[] text;
    return ok;
}

// Takes the first letter of a row as its kind and skips rows it does not know. Text without an 'f'
// row still returns 1 but leaves m_mesh null. A mesh that cannot be loaded ends the parse with 0,
// and the previous contents are already gone by then.
i32 SInputGeom::LoadText(const char* text, u32 size) {
    if (!text) return 0;
    m_offMeshConCount = 0;
    m_volumeCount = 0;
    delete m_mesh;
    m_mesh = nullptr;
    const char* p = text;
    const char* end = text + size;
    char row[kRowLen];
    while (p < end) {
        p = parseRow(p, end, row, kRowLen);
        if (row[0] == 'f') {
            const char* name = row + 1;
            while (*name == ' ' || *name == '\t' || *name == '\n' || *name == '\v' || *name == '\f' || *name == '\r') {
                ++name;
            }
            if (*name && !LoadMesh(name)) return 0;
        } else if (row[0] == 'c') {
            if (m_offMeshConCount >= kMaxOffMeshConnections) continue;
            const i32 i = m_offMeshConCount++;
            float* v = &m_offMeshConVerts[i * 6];
            // %d stores a whole int, so the narrow fields are read through these locals and cut
            // down afterwards.
            i32 dir = m_offMeshConDirs[i], area = m_offMeshConAreas[i], flags = m_offMeshConFlags[i];
            std::sscanf(row + 1, "%f %f %f  %f %f %f %f %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                        &m_offMeshConRads[i], &dir, &area, &flags);
            m_offMeshConDirs[i] = static_cast<u8>(dir);
            m_offMeshConAreas[i] = static_cast<u8>(area);
            m_offMeshConFlags[i] = static_cast<u16>(flags);
        } else if (row[0] == 'v') {
            // With no slot left, the volume's point rows return to the main loop, which passes
            // over them because a coordinate does not begin with 'f', 'c' or 'v'.
            if (m_volumeCount >= kMaxVolumes) continue;
            SConvexVolume& vol = m_volumes[m_volumeCount];
            i32 nverts = 0;
            std::sscanf(row + 1, "%d %d %f %f", &nverts, &vol.area, &vol.hmin, &vol.hmax);
            if (!VolumePointsOk(nverts)) {
                // A volume that cannot be stored: its point rows go with it.
                for (i32 k = 0; k < nverts && p < end; ++k) p = parseRow(p, end, row, kRowLen);
                if (SNBLog* log = SNBGetLog()) {
                    log->Log(SNB_LOG_ERROR, "geometry file: a convex volume of %d points skipped", nverts);
                }
                continue;
            }
            vol.nverts = nverts;
            for (i32 k = 0; k < nverts && p < end; ++k) {
                p = parseRow(p, end, row, kRowLen);
                std::sscanf(row, "%f %f %f", &vol.verts[k * 3], &vol.verts[k * 3 + 1], &vol.verts[k * 3 + 2]);
            }
            // Counted only after its points are read, so a volume skipped above leaves its slot
            // free for the next one.
            ++m_volumeCount;
        }
    }
    return 1;
}

// Counts, in the xz plane, the edges crossed by a ray from p towards larger x; an odd number means
// inside. For the square 0..4 and p at x 1, z 2, the edge at x = 4 toggles c and the edge at x = 0
// does not, giving 1. Height is ignored, so callers compare it themselves.
i32 pointInPoly3(i32 n, const float* verts, const float* p) {
    if (n < 1) return 0;
    i32 c = 0;
    for (i32 i = 0, j = n - 1; i < n; j = i++) {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        // The first test also shields the division: it passes only when the ends differ in z, so
        // the divisor is not zero.
        if (((vi[2] > p[2]) != (vj[2] > p[2])) &&
            (p[0] < (vj[0] - vi[0]) * (p[2] - vi[2]) / (vj[2] - vi[2]) + vi[0])) {
            c = !c;
        }
    }
    return c;
}

// Hits only when the segment runs against the normal of a, b, c; parallel and rear approaches
// return 0. On a hit t is the fraction of the way from sp to sq. On a miss it may hold an
// undivided value, so read it only after a 1.
i32 intersectSegmentTriangle(const float* sp, const float* sq, const float* a, const float* b, const float* c,
                             float& t) {
    auto sub = [](float* o, const float* x, const float* y) {
        o[0] = x[0] - y[0];
        o[1] = x[1] - y[1];
        o[2] = x[2] - y[2];
    };
    auto cross = [](float* o, const float* x, const float* y) {
        o[0] = x[1] * y[2] - x[2] * y[1];
        o[1] = x[2] * y[0] - x[0] * y[2];
        o[2] = x[0] * y[1] - x[1] * y[0];
    };
    auto dot = [](const float* x, const float* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    float ab[3], ac[3], qp[3], ap[3], norm[3], e[3];
    sub(ab, b, a);
    sub(ac, c, a);
    sub(qp, sp, sq);
    cross(norm, ab, ac);
    const float d = dot(qp, norm);
    if (!(d > 0.0f)) return 0;
    sub(ap, sp, a);
    t = dot(ap, norm);
    // All range tests compare with d, which puts off the division until a hit is certain. A
    // segment from height 3 to -1 over a flat triangle at 0 with a unit normal has d = 4 and t =
    // 3, and ends with t = 0.75.
    if (t < 0.0f || t > d) return 0;
    cross(e, qp, ap);
    const float v = dot(ac, e);
    if (v < 0.0f || v > d) return 0;
    const float w = -dot(ab, e);
    // v and w are the weights of b and c scaled by d. Both must be at least 0 and their sum at
    // most d, so points on an edge count as hits.
    if (w < 0.0f || v + w > d) return 0;
    t /= d;
    return 1;
}
