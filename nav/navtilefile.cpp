// The tile-file status slots of the navigation: which files a region needs, their status words, and loading
// one from memory. Outside tile-file mode everything loaded with the main file counts as loaded.
#include <cstdio>
#include <cstring>

#include "nav/navigation_imp.h"
#include "nav/navtilemesh.h"

namespace {

// Keeps three status words for each navigation file and works out what still has to be loaded.
// ClassifyFile matches a name against the main file, the mesh file and the listed cubes; the
// status calls and the loading of cubes rest on it. FindNeedLoadFile and IsPointSpaceLoaded turn
// logic positions into the mesh frame and compare them with the cubes. The records live in the
// mesh's TileFiles, so without a mesh nothing is answered or changed.
constexpr size_t kPart = 256;

u32 TileCode(i32 x, i32 y, i32 z) {
    // Each index has 10 bits, so it must lie in 0 to 1023 or it would spill into its neighbour.
    // Cube 3, 2, 1 becomes 3 + 2048 + 1048576 = 1050627.
    return static_cast<u32>(x) | (static_cast<u32>(y) << 10) | (static_cast<u32>(z) << 20);
}

void CodeIndexes(u32 code, i32& x, i32& y, i32& z) {
    x = static_cast<i32>(code & 0x3FF);
    y = static_cast<i32>((code >> 10) & 0x3FF);
    z = static_cast<i32>((code >> 20) & 0x3FF);
}

bool Busy(u32 s0, u32 s2) { return s0 != 0 || s2 != 0; }

// "%s%02d%02d%02d%s" into a 256-byte slot; false when it would not fit.
bool CubeFileName(char* out, const std::string& base, i32 x, i32 y, i32 z) {
    const int n = std::snprintf(out, kPart, "%s%02d%02d%02d%s", base.c_str(), x, y, z, ".SNav");
    return n > 0 && static_cast<size_t>(n) < kPart;
}

bool NamedFile(char* out, const std::string& base, const char* tail) {
    const int n = std::snprintf(out, kPart, "%s%s", base.c_str(), tail);
    return n > 0 && static_cast<size_t>(n) < kPart;
}

}  // namespace

// Returns 1 for the main file, 2 for the mesh file, 3 for a listed cube and 0 for no match. The
// pointers lead into the live records and are set only when the result is not 0.
i32 SNavigation::ClassifyFile(const char* name, u32*& s0, u32*& loaded, u32*& s2) {
    char prefix[kPart], base[kPart], suffix[kPart];
    if (!m_navMesh || !SExtratNavName(name, prefix, base, suffix)) return 0;
    SNMTileFiles& f = m_navMesh->TileFiles();
    if (m_name == base) {
        s0 = &f.mainFile.status0;
        loaded = &f.mainFile.loaded;
        s2 = &f.mainFile.status2;
        return 1;
    }
    if (m_name != prefix) return 0;
    if (std::strcmp(suffix, "navmsh") == 0) {
        s0 = &f.meshFile.status0;
        loaded = &f.meshFile.loaded;
        s2 = &f.meshFile.status2;
        return 2;
    }
    i32 x, y, z;
    if (!SNavDeCodeTileName(suffix, x, y, z)) return 0;
    const u32 code = TileCode(x, y, z);
    for (STileFileFlag& e : f.list) {
        if (e.code != code) continue;
        s0 = &e.status0;
        loaded = &e.loaded;
        s2 = &e.status2;
        return 3;
    }
    return 0;
}

i32 SNavigation::GetFileStatus(const char* name, u32& s0, u32& loaded, u32& s2) {
    u32 *a = nullptr, *b = nullptr, *c = nullptr;
    if (!ClassifyFile(name, a, b, c)) return 0;
    s0 = *a;
    loaded = *b;
    s2 = *c;
    return 1;
}

void SNavigation::SetFileStatus(const char* name, u32 which, u32 value) {
    u32 *a = nullptr, *b = nullptr, *c = nullptr;
    if (which > 2 || !ClassifyFile(name, a, b, c)) return;
    *(which == 0 ? a : which == 1 ? b : c) = value;
}

i32 SNavigation::FindNeedLoadFile(const SLogicVectorBase& from, const SLogicVectorBase& to, u32 what,
                                  STileFileName* names, u32& count) {
    // count comes in as the room in names and goes out as the number of files needed, which may be
    // larger. Passing null for names just counts them.
    const u32 capacity = names ? count : 0;
    count = 0;
    if (!m_navMesh) return 0;
    const SNMTileFiles& f = m_navMesh->TileFiles();
    if (Busy(f.mainFile.status0, f.mainFile.status2)) return 0;
    if (!f.mainFile.loaded) {
        if (capacity) NamedFile(names[0].name, m_name, ".SNav");
        count = 1;
        return 0;
    }
    i32 result = 1;
    if ((what & 1) && f.tileFileMode) {
        if (Busy(f.meshFile.status0, f.meshFile.status2)) {
            result = 0;
        } else if (!f.meshFile.loaded) {
            if (capacity) NamedFile(names[0].name, m_name, "navmsh.SNav");
            ++count;
            result = 0;
        }
    }
    if (!(what & 2) || !f.tileFileMode) return result;
    i32 mn[3], mx[3];
    m_navMesh->GetMapBox(mn, mx);
    // Mesh frame: a from the logic minimum corner, b from the maximum; a.z is the larger mesh z.
    const i64 a[3] = {i64{from.x} + mn[0], i64{from.z} + mn[1], i64{mx[2]} - from.y};
    // Logic y runs against mesh z: with mx[2] 1000, y 100 and 300 become 900 and 700, so a holds
    // the upper z and b the lower.
    const i64 b[3] = {i64{to.x} + mn[0], i64{to.z} + mn[1], i64{mx[2]} - to.y};
    const i64 edge = f.cellSize;
    for (size_t i = 0; i < f.list.size(); ++i) {
        const STileFileFlag& e = f.list[i];
        i32 x, y, z;
        CodeIndexes(e.code, x, y, z);
        // The file name has two digits for each index, so cubes from 100 up have no name to ask
        // for.
        if (x >= 100 || y >= 100 || z >= 100) continue;
        const i64 lo[3] = {x * edge + mn[0], y * edge + mn[1], z * edge + mn[2]};
        const i64 hi[3] = {lo[0] + edge, lo[1] + edge, lo[2] + edge};
        const bool meets = b[0] >= lo[0] && a[0] <= hi[0] && b[1] >= lo[1] && a[1] <= hi[1] &&
                           !(a[2] < lo[2] || b[2] > hi[2]);
        // The first cube in the list is needed wherever the region lies.
        if (i != 0 && !meets) continue;
        // A busy file is neither named nor counted, so result 0 with count 0 means waiting, not
        // asking again.
        if (Busy(e.status0, e.status2)) {
            result = 0;
        } else if (!e.loaded) {
            if (count < capacity) CubeFileName(names[count].name, m_name, x, y, z);
            ++count;
            result = 0;
        }
    }
    return result;
}

i32 SNavigation::LoadNavFile(const char* name, u8* data, u32 size) {
    char prefix[kPart], base[kPart], suffix[kPart];
    if (!m_navMesh || !SExtratNavName(name, prefix, base, suffix)) return 0;
    if (m_name == base) return m_navMesh->Load(name, data, size, nullptr);
    if (m_name != prefix) return 0;
    if (std::strcmp(suffix, "navmsh") == 0) return m_navMesh->LoadNavMesh(name, data, size);
    u32 *a = nullptr, *b = nullptr, *c = nullptr;
    // A cube is loaded only if its code is in the list; a well-formed name alone is not enough.
    if (ClassifyFile(name, a, b, c) != 3) return 0;
    return m_navMesh->LoadCube(name, data, size);
}

i32 SNavigation::IsPointSpaceLoaded(const SLogicVectorBase& pos, u32 radius) {
    if (!m_navMesh) return 0;
    const SNMTileFiles& f = m_navMesh->TileFiles();
    if (!f.tileFileMode) return 1;
    if (!f.mainFile.loaded || !f.meshFile.loaded) return 0;
    i32 mn[3], mx[3];
    m_navMesh->GetMapBox(mn, mx);
    const i64 p[3] = {i64{pos.x} + mn[0], i64{pos.z} + mn[1], i64{mx[2]} - pos.y};
    const i64 r = radius;
    const i64 edge = f.cellSize;
    for (const STileFileFlag& e : f.list) {
        if (e.loaded) continue;
        i32 x, y, z;
        CodeIndexes(e.code, x, y, z);
        if (x >= 100 || y >= 100 || z >= 100) continue;
        const i64 lo[3] = {x * edge + mn[0], y * edge + mn[1], z * edge + mn[2]};
        bool all = true;
        // Touching counts as overlap: with a cube from 2000, a point at 1950 and radius 50 already
        // need it. Space that no listed cube covers does not hold the answer back.
        for (int k = 0; k < 3 && all; ++k) all = p[k] + r >= lo[k] && p[k] - r <= lo[k] + edge;
        if (all) return 0;
    }
    return 1;
}
