/*
 * Gathers triangles from Wavefront OBJ text, indexed arrays or single calls into one mesh of
 * positions, vertex indices, normals and flags. Everything appends: loading twice adds the second
 * mesh after the first, with its indices shifted or resolved to match. Positions and flags grow
 * together, as do indices and normals, so one capacity describes each pair. One flag covers three
 * consecutive vertices, grouped by vertex number divided by three. Normals are computed from
 * stored positions, so a triangle's vertices must be in place before its normal is.
 */
#include "navbuild/navbuildmeshloaderobj.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "nav/navtilemath.h"
#include "navbuild/navbuildlog.h"
#include "platform/content_file.h"

namespace {

constexpr i32 kRowLen = 512;    // a row keeps at most 511 characters
// Numbers past the 32nd on a face row are ignored, so one row yields at most 30 triangles.
constexpr i32 kMaxFaceNums = 32;
constexpr i64 kMaxEntries = 0x10000000;  // far beyond any scene; keeps every byte count inside 32 bits

// Room for `needed` entries: 8 from nothing, twice that when 8 is short, else double, else double the sum.
i64 NextCap(i64 cap, i64 needed, i64 adding) {
    // With cap 8, adding 1 gives 16; adding 22 needs 30, more than 16, so the result is (8 + 22) *
    // 2 = 60.
    if (cap >= needed) return cap;
    if (cap == 0) return needed <= 8 ? 8 : needed * 2;
    if (cap * 2 >= needed) return cap * 2;
    return (cap + adding) * 2;
}

// One flag per started group of three vertices: 8 vertices need 3 flags, 0 need none.
i32 FlagCap(i32 vertCap) { return (vertCap + 2) / 3; }

// The trailing parentheses zero the new array, so entries past the copied ones start at 0. The old
// array is left for the caller to free, and memcpy limits T to plain data.
template <class T>
T* Regrow(T* old, i64 oldCount, i64 newCount) {
    T* grown = new (std::nothrow) T[static_cast<size_t>(newCount)]();
    if (!grown) return nullptr;
    if (old && oldCount > 0) std::memcpy(grown, old, static_cast<size_t>(oldCount) * sizeof(T));
    return grown;
}

// Regrows two arrays together: both are replaced, or neither (0) when either could not be made.
template <class T, class U>
i32 RegrowBoth(T*& a, i64 aOld, i64 aNew, U*& b, i64 bOld, i64 bNew) {
    T* ga = Regrow(a, aOld, aNew);
    U* gb = Regrow(b, bOld, bNew);
    // One allocation may have succeeded, so both are released; delete[] accepts null. The old
    // arrays are still untouched here, which keeps the mesh usable after a failure.
    if (!ga || !gb) {
        delete[] ga;
        delete[] gb;
        return 0;
    }
    delete[] a;
    delete[] b;
    a = ga;
    b = gb;
    return 1;
}

// Copies the next row of [p, end) into row: leading blanks, tabs and line feeds skipped, carriage returns and
// backslashes dropped, a line feed after the first kept character or a full row ends it.
const char* NextRow(const char* p, const char* end, char* row) {
    i32 n = 0;
    while (p < end) {
        const char c = *p++;
        if (c == '\\' || c == '\r') continue;
        if (n == 0 && (c == ' ' || c == '\t' || c == '\n')) continue;
        if (c == '\n') break;
        row[n++] = c;
        // The rest of an overlong line is not discarded: the next call returns it as a row of its
        // own.
        if (n >= kRowLen - 1) break;
    }
    row[n] = 0;
    return p;
}

}  // namespace

SNBMeshLoaderObj::SNBMeshLoaderObj()
    : m_verts(nullptr),
      m_tris(nullptr),
      m_normals(nullptr),
      m_flags(nullptr),
      m_vertCount(0),
      m_triCount(0),
      m_vertCap(0),
      m_triCap(0) {
    m_fileName[0] = 0;
}

SNBMeshLoaderObj::~SNBMeshLoaderObj() {
    delete[] m_verts;
    delete[] m_tris;
    delete[] m_normals;
    delete[] m_flags;
    m_verts = nullptr;
    m_tris = nullptr;
    m_normals = nullptr;
    m_flags = nullptr;
    m_vertCount = m_triCount = m_vertCap = m_triCap = 0;
}

// Makes room without changing the vertex count. Returns 0 with the mesh unchanged if the amount is
// negative, the limit is passed or memory runs out.
i32 SNBMeshLoaderObj::GrowVerts(i32 adding) {
    const i64 needed = static_cast<i64>(m_vertCount) + adding;
    if (adding < 0 || needed > kMaxEntries) return 0;
    const i64 cap = NextCap(m_vertCap, needed, adding);
    if (cap == m_vertCap) return 1;
    // The rounded-up capacity can pass the limit even when the needed count does not, so it is
    // checked separately. At the limit, three 4-byte floats per vertex take 0xC0000000 bytes.
    if (cap > kMaxEntries) return 0;
    // Flags are copied for the whole old capacity, not just the vertices in use, because LoadText
    // also sets flags beyond the last vertex.
    if (!RegrowBoth(m_verts, static_cast<i64>(m_vertCount) * 3, cap * 3, m_flags, FlagCap(m_vertCap),
                    FlagCap(static_cast<i32>(cap))))
        return 0;
    m_vertCap = static_cast<i32>(cap);
    return 1;
}

i32 SNBMeshLoaderObj::GrowTris(i32 adding) {
    const i64 needed = static_cast<i64>(m_triCount) + adding;
    if (adding < 0 || needed > kMaxEntries) return 0;
    const i64 cap = NextCap(m_triCap, needed, adding);
    if (cap == m_triCap) return 1;
    if (cap > kMaxEntries) return 0;
    const i64 kept = static_cast<i64>(m_triCount) * 3;
    if (!RegrowBoth(m_tris, kept, cap * 3, m_normals, kept, cap * 3)) return 0;
    m_triCap = static_cast<i32>(cap);
    return 1;
}

// The cross product of the edges from the first corner, scaled to unit length, so winding decides
// the side. Corners (0,0,0), (0,0,1), (1,0,0) give (0,1,0). The indices are not checked here and
// must name stored vertices.
void SNBMeshLoaderObj::CalcNormal(i32 t) {
    const float* a = &m_verts[m_tris[t * 3] * 3];
    const float* b = &m_verts[m_tris[t * 3 + 1] * 3];
    const float* c = &m_verts[m_tris[t * 3 + 2] * 3];
    const float e0[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float* n = &m_normals[t * 3];
    n[0] = e0[1] * e1[2] - e0[2] * e1[1];
    n[1] = e0[2] * e1[0] - e0[0] * e1[2];
    n[2] = e0[0] * e1[1] - e0[1] * e1[0];
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area keeps a zero normal instead of dividing by zero.
    if (len > 0) {
        const float inv = 1.0f / len;
        n[0] *= inv;
        n[1] *= inv;
        n[2] *= inv;
    }
}

void SNBMeshLoaderObj::addVer(float x, float y, float z) {
    if (!GrowVerts(1)) return;
    float* v = &m_verts[m_vertCount * 3];
    v[0] = x;
    v[1] = y;
    v[2] = z;
    ++m_vertCount;
}

// Stores the indices unchecked and leaves the normal unset; callers follow up with CalcNormal.
void SNBMeshLoaderObj::addTri(i32 a, i32 b, i32 c) {
    if (!GrowTris(1)) return;
    i32* t = &m_tris[m_triCount * 3];
    t[0] = a;
    t[1] = b;
    t[2] = c;
    ++m_triCount;
}

void SNBMeshLoaderObj::AddIndex(i32 a, i32 b, i32 c) {
    const i32 before = m_triCount;
    addTri(a, b, c);
    // addTri returns nothing, so a raised count is the sign that the triangle was stored and has a
    // normal slot to fill.
    if (m_triCount > before) CalcNormal(before);
}

void SNBMeshLoaderObj::AddTriangle(const float* a, const float* b, const float* c, u32 scale, u32 flag) {
    // Reserving all the room first means the adds below cannot fail halfway and leave vertices
    // without their triangle.
    if (!GrowVerts(3) || !GrowTris(1)) return;
    const i32 n = m_vertCount;
    const float* pts[3] = {a, b, c};
    for (const float* p : pts) {
        float v[3] = {p[0], p[1], p[2]};
        if (scale) TansToRealWorl(v, p);
        addVer(v[0], v[1], v[2]);
    }
    // The flag goes to the group holding the first new vertex: with 6 vertices stored before, that
    // is group 2.
    m_flags[n / 3] = flag;
    AddIndex(n, n + 1, n + 2);
}

// Shared by the 16-bit and 32-bit index versions. Batch indices count from the batch's own first
// point and are shifted by the vertices already stored.
template <class Index>
i32 SNBMeshLoaderObj::AppendBatch(const float* points, i32 pointCount, const Index* indices, i32 triangleCount,
                                  u32 scale) {
    if (!points || !indices || pointCount < 0 || triangleCount < 0) return 0;
    // All indices are checked before anything grows, so a refused batch leaves the mesh as it was.
    // Comparing as i64 keeps large u32 values from turning negative.
    for (i64 i = 0; i < static_cast<i64>(triangleCount) * 3; ++i) {
        if (static_cast<i64>(indices[i]) >= pointCount) {
            if (SNBLog* log = SNBGetLog()) {
                log->Log(SNB_LOG_ERROR, "mesh batch refused: triangle %d names vertex %lld of %d",
                         static_cast<i32>(i / 3), static_cast<long long>(indices[i]), pointCount);
            }
            return 0;
        }
    }
    if (!GrowVerts(pointCount) || !GrowTris(triangleCount)) return 0;
    const i32 base = m_vertCount;
    for (i32 i = 0; i < pointCount; ++i) {
        float v[3] = {points[i * 3], points[i * 3 + 1], points[i * 3 + 2]};
        if (scale) TansToRealWorl(v, &points[i * 3]);
        addVer(v[0], v[1], v[2]);
    }
    // Every group the batch reaches, its last one too when the batch ends inside it: a triangle whose first
    // vertex sits there would otherwise read flag 0 and drop out of the build.
    if (pointCount > 0) {
        // With 4 vertices stored and 4 added, vertices 4 to 7 touch groups 1 and 2. Group 1 also
        // holds vertex 3 from before.
        for (i32 g = base / 3; g <= (base + pointCount - 1) / 3; ++g) m_flags[g] = 1;
    }
    const i32 firstTri = m_triCount;
    for (i32 t = 0; t < triangleCount; ++t) {
        addTri(base + static_cast<i32>(indices[t * 3]), base + static_cast<i32>(indices[t * 3 + 1]),
               base + static_cast<i32>(indices[t * 3 + 2]));
    }
    for (i32 t = firstTri; t < m_triCount; ++t) CalcNormal(t);
    return 1;
}

i32 SNBMeshLoaderObj::Load(const float* points, i32 pointCount, const u32* indices, i32 triangleCount) {
    if (!AppendBatch(points, pointCount, indices, triangleCount, 0)) return 0;
    // Unlike AddVertex, this sets the flag of every group in the mesh, including those from
    // earlier calls.
    for (i32 g = 0; g < FlagCap(m_vertCount); ++g) m_flags[g] = 1;
    return 1;
}

i32 SNBMeshLoaderObj::AddVertex(const float* points, i32 pointCount, const u32* indices, i32 triangleCount,
                                u32 scale) {
    return AppendBatch(points, pointCount, indices, triangleCount, scale);
}

i32 SNBMeshLoaderObj::AddVertex(const float* points, i32 pointCount, const u16* indices, i32 triangleCount) {
    return AppendBatch(points, pointCount, indices, triangleCount, 0);
}

// Reads vertex and face rows and skips other kinds. Faces can only use vertices read before them,
// since numbers are resolved against the current count.
i32 SNBMeshLoaderObj::LoadText(const char* text, u32 size) {
    if (!text) return 0;
    const char* p = text;
    const char* end = text + size;
    char row[kRowLen];
    while (p < end) {
        p = NextRow(p, end, row);
        if (row[0] == 'v') {
            if (row[1] == 'n' || row[1] == 't') continue;
            float x = 0, y = 0, z = 0;
            // Coordinates missing from the row stay 0.
            std::sscanf(row + 1, "%f %f %f", &x, &y, &z);
            addVer(x, y, z);
        } else if (row[0] == 'f') {
            // Only the vertex number before a '/' counts; numbers start at 1, negative ones count back from the
            // vertices read so far.
            i64 face[kMaxFaceNums];
            i32 nface = 0;
            char* s = row + 1;
            while (*s && nface < kMaxFaceNums) {
                while (*s == ' ' || *s == '\t') ++s;
                // Trailing blanks end the row here, without adding an empty word as a face number.
                if (!*s) break;
                char* word = s;
                while (*s && *s != ' ' && *s != '\t') ++s;
                const char keep = *s;
                *s = 0;
                if (char* slash = std::strchr(word, '/')) *slash = 0;
                const long long k = std::strtoll(word, nullptr, 10);
                // Results are zero-based: 1 becomes 0, and -1 with 8 vertices read becomes 7. Zero
                // or a word without a number becomes -1, which the check below skips.
                face[nface++] = k > 0 ? k - 1 : (k < 0 ? m_vertCount + k : -1);
                *s = keep;
            }
            // Splits the polygon into a fan around its first corner: four corners give 0,1,2 and
            // 0,2,3. A bad number drops only the triangles using it, though a bad first corner
            // drops them all.
            for (i32 i = 2; i < nface; ++i) {
                const i64 a = face[0], b = face[i - 1], c = face[i];
                if (a < 0 || b < 0 || c < 0 || a >= m_vertCount || b >= m_vertCount || c >= m_vertCount) continue;
                addTri(static_cast<i32>(a), static_cast<i32>(b), static_cast<i32>(c));
            }
        }
    }
    for (i32 t = 0; t < m_triCount; ++t) CalcNormal(t);
    // Covers the full capacity, so vertices added later into the spare room already have flag 1.
    for (i32 g = 0; g < FlagCap(m_vertCap); ++g) m_flags[g] = 1;
    return 1;
}

i32 SNBMeshLoaderObj::Load(const char* path) {
    if (!path) return 0;
    char* text = nullptr;
    u32 size = 0;
    if (!SContentFileReadDisk(path, &text, &size)) return 0;
    const i32 ok = LoadText(text, size);
    // The text buffer belongs to this function once read, and is freed before the result is tested
    // so that both outcomes release it.
    delete[] text;
    if (!ok) return 0;
    // The name is recorded only after a successful load and is cut to fit the buffer.
    std::snprintf(m_fileName, sizeof(m_fileName), "%s", path);
    return 1;
}
