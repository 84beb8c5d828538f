#include "nav/navpathtable.h"

#include <cstring>
#include <new>
#include <vector>

#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"
#include "pak/pakfile.h"

namespace {

constexpr u32 kHeaderSize = 84;

// A bounds-checked cursor over the file's bytes.
struct SReader {
    const u8* p;
    u64 left;
    bool Take(void* out, u64 n) {
        if (n > left) return false;
        if (n) std::memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    }
    template <class T>
    bool Get(T& v) {
        return Take(&v, sizeof(T));
    }
};

// An array of count records read from the file; null for count 0. False on short data or no memory.
template <class T>
bool ReadArray(SReader& r, u32 count, T*& out) {
    out = nullptr;
    if (count == 0) return true;
    if (static_cast<u64>(count) * sizeof(T) > r.left) return false;
    out = new (std::nothrow) T[count];
    return out && r.Take(out, static_cast<u64>(count) * sizeof(T));
}

// Reads one tile's table into place, each array attached only once it is read whole and its ranges checked, so
// a failed record leaves nothing half read behind.
bool ReadTileRecord(SReader& r, STilePathTable& table, u32 pairIndexCount, u32 pointCount, u32 maxTiles) {
    if (pairIndexCount > 0x7FFFFFFFu) return false;
    u16* pairIndex = nullptr;
    SLogicVectorBase* points = nullptr;
    if (!ReadArray(r, pairIndexCount * 2, pairIndex) || !ReadArray(r, pointCount, points)) {
        delete[] pairIndex;
        delete[] points;
        return false;
    }
    for (u32 e = 0; e < pairIndexCount; ++e) {
        if (pairIndex[e * 2] > pairIndex[e * 2 + 1] || pairIndex[e * 2 + 1] > pointCount) {
            delete[] pairIndex;
            delete[] points;
            return false;
        }
    }
    table.pairIndex = pairIndex;
    table.pairIndexCount = pairIndexCount;
    table.points = points;
    table.pointCount = pointCount;
    u32 counts[STILE_PATH_NEIGHBOURS * 2];
    if (!r.Take(counts, sizeof(counts))) return false;
    for (i32 n = 0; n < STILE_PATH_NEIGHBOURS; ++n) {
        STToTPair* pairs = nullptr;
        STilePath* crossings = nullptr;
        bool ok = ReadArray(r, counts[n * 2], pairs) && ReadArray(r, counts[n * 2 + 1], crossings);
        for (u32 i = 0; ok && i < counts[n * 2]; ++i) {
            ok = pairs[i].firstCrossing <= pairs[i].endCrossing && pairs[i].endCrossing <= counts[n * 2 + 1];
        }
        for (u32 i = 0; ok && i < counts[n * 2 + 1]; ++i) ok = crossings[i].tileIndex < maxTiles;
        if (!ok) {
            delete[] pairs;
            delete[] crossings;
            return false;
        }
        STileNeighbourPath& nb = table.neighbours[n];
        nb.pairs = pairs;
        nb.pairCount = counts[n * 2];
        nb.crossings = crossings;
        nb.crossingCount = counts[n * 2 + 1];
    }
    return true;
}

}  // namespace

void STilePathTable::Release() {
    delete[] pairIndex;
    delete[] points;
    pairIndex = nullptr;
    points = nullptr;
    pairIndexCount = pointCount = 0;
    for (STileNeighbourPath& n : neighbours) {
        delete[] n.pairs;
        delete[] n.crossings;
        n = STileNeighbourPath();
    }
}

i32 STilePathTable::GetTilePolyPath(u32 a, u32 b, u32 maxCount, u32& count, SLogicVectorBase*& cursor) const {
    const u64 e = PairEntry(a, b);
    if (e >= pairIndexCount || !pairIndex || !points) return 0;
    const u32 first = pairIndex[e * 2], end = pairIndex[e * 2 + 1];
    // The range runs from the higher-numbered polygon to the lower one.
    if (a > b) {
        for (u32 i = first; i < end && count < maxCount; ++i, ++count) *cursor++ = points[i];
    } else {
        for (u32 i = end; i > first && count < maxCount; --i, ++count) *cursor++ = points[i - 1];
    }
    return 1;
}

i32 STilePathTable::IsConnected(u32 a, u32 b) const {
    const u64 e = PairEntry(a, b);
    if (e >= pairIndexCount || !pairIndex) return 0;
    return pairIndex[e * 2] < pairIndex[e * 2 + 1];
}

u32 STilePathTable::GetMemUsed() const {
    u32 n = 12 * pointCount + 4 * pairIndexCount + 600;
    for (const STileNeighbourPath& e : neighbours) n += 12 * e.pairCount + 24 * e.crossingCount;
    return n;
}

void SNMNavMesh::FreePathLayers() {
    for (i32 l = 0; l < SNM_MAX_PATH_LAYERS; ++l) {
        delete[] m_pathLayers[l];
        m_pathLayers[l] = nullptr;
        m_layerMasks[l] = 0;
    }
}

const STilePathTable* SNMNavMesh::GetPathTable(i32 layer, i32 slot) const {
    if (layer < 0 || layer >= SNM_MAX_PATH_LAYERS || !m_pathLayers[layer] || slot < 0 || slot >= m_maxTiles)
        return nullptr;
    return &m_pathLayers[layer][slot];
}

i32 SNMNavMesh::LoadFindPath(const char* path) {
    if (!m_initialised || !m_tiles || !path) return 0;
    IPakfile* file = SCreatePakfile();
    if (!file) return 0;
    i32 ok = 0;
    if (file->Open(path, nullptr, SPAKFILE_OPEN_READ, 0)) {
        u32 high = 0;
        const u32 size = file->GetFileSize(&high);
        if (size != 0xFFFFFFFF && high == 0) {
            std::vector<u8> bytes(size);
            u32 got = 0;
            if (size == 0 || (file->ReadFile(bytes.data(), size, &got) && got == size))
                ok = LoadFindPath(bytes.data(), size);
        }
        file->Close();
    }
    file->Release();
    return ok;
}

i32 SNMNavMesh::LoadFindPath(const u8* data, u32 size) {
    if (!m_initialised || !m_tiles || !data) return 0;
    SReader r{data, size};
    u32 magic = 0;
    i32 version = 0, tileCount = 0;
    if (size < kHeaderSize) return 0;
    r.Get(magic);
    r.Get(version);
    r.Get(tileCount);
    r.p += kHeaderSize - 12;  // the parameter block is not read back
    r.left -= kHeaderSize - 12;
    if (magic != STILE_PATH_MAGIC || version > STILE_PATH_VERSION || tileCount < 0) return 0;

    FreePathLayers();
    u32 layerCount = 0;
    u32 masks[SNM_MAX_PATH_LAYERS];
    if (!r.Get(layerCount) || !r.Take(masks, sizeof(masks))) return 0;
    if (layerCount > static_cast<u32>(SNM_MAX_PATH_LAYERS)) return 0;
    for (u32 l = 0; l < static_cast<u32>(SNM_MAX_PATH_LAYERS); ++l) m_layerMasks[l] = l < layerCount ? masks[l] : 0;
    for (u32 l = 0; l < layerCount; ++l) {
        m_pathLayers[l] = new (std::nothrow) STilePathTable[m_maxTiles];
        if (!m_pathLayers[l]) return 0;
    }

    // Without layers the tile records are empty: a huge tile count must not spin through nothing.
    for (i32 t = 0; t < tileCount && layerCount > 0; ++t) {
        for (u32 l = 0; l < layerCount; ++l) {
            i32 tx = 0, ty = 0;
            u32 reserved = 0, pairIndexCount = 0, pointCount = 0;
            if (!r.Get(tx) || !r.Get(ty) || !r.Get(reserved) || !r.Get(pairIndexCount) || !r.Get(pointCount)) return 0;
            const SNMMeshTile* tile = GetTileAt(tx, ty);
            if (!tile) return 0;
            STilePathTable& table = m_pathLayers[l][tile - m_tiles];
            table.Release();  // a tile listed twice keeps its last record
            if (!ReadTileRecord(r, table, pairIndexCount, pointCount, static_cast<u32>(m_maxTiles))) return 0;
            table.reserved = reserved;
        }
    }
    return 1;
}

i32 SNMNavMesh::FindPath(u32 startRef, u32 endRef, u32 filter, u32 maxPoints, SLogicVectorBase* out) const {
    if (!filter || !out) return 0;
    i32 layer = -1;
    for (i32 l = 0; l < SNM_MAX_PATH_LAYERS; ++l) {
        if (m_layerMasks[l] & filter) {
            layer = l;
            break;
        }
    }
    if (layer < 0 || !m_pathLayers[layer] || !m_tiles) return 0;
    const STilePathTable* tables = m_pathLayers[layer];
    u32 salt, ss, ps, se, pe;
    DecodePolyId(startRef, salt, ss, ps);
    DecodePolyId(endRef, salt, se, pe);
    if (ss >= static_cast<u32>(m_maxTiles) || se >= static_cast<u32>(m_maxTiles)) return 0;
    const SNMTileHeader* hs = m_tiles[ss].header;
    const SNMTileHeader* he = m_tiles[se].header;
    if (!hs || !he) return 0;
    const STilePathTable& ts = tables[ss];
    const STilePathTable& te = tables[se];
    u32 count = 0;
    SLogicVectorBase* cursor = out;
    const i64 dx = static_cast<i64>(he->x) - hs->x + 2, dy = static_cast<i64>(he->y) - hs->y + 2;
    if (dx == 2 && dy == 2) {
        ts.GetTilePolyPath(ps, pe, maxPoints, count, cursor);
        return static_cast<i32>(count);
    }
    if (dx < 0 || dx > 4 || dy < 0 || dy > 4) return 0;
    const STileNeighbourPath& nb = ts.neighbours[dx * 5 + dy];
    const u32 polyMask = (1u << m_polyBits) - 1;
    const STToTPair* pair = nullptr;
    for (u32 i = 0; i < nb.pairCount; ++i) {
        const STToTPair& p = nb.pairs[i];
        if (ts.IsConnected(ps, p.fromRef & polyMask) && te.IsConnected(pe, p.toRef & polyMask)) {
            pair = &p;
            break;
        }
    }
    if (!pair) return 0;
    const u32 pa = pair->fromRef & polyMask, pb = pair->toRef & polyMask;
    // Each piece begins where the previous one ended: its last point goes before the next piece is added. A
    // full buffer ends the path there, so that no later point stands in for a corner that was cut off.
    auto dropLast = [&] {
        if (count > 0) {
            --count;
            --cursor;
        }
    };
    if (ps != pa) {
        ts.GetTilePolyPath(ps, pa, maxPoints, count, cursor);
        if (count >= maxPoints) return static_cast<i32>(count);
        dropLast();
    }
    for (u32 i = pair->firstCrossing; i < pair->endCrossing; ++i) {
        const STilePath& x = nb.crossings[i];
        if (x.tileIndex >= static_cast<u32>(m_maxTiles)) continue;
        tables[x.tileIndex].GetTilePolyPath(x.fromRef & polyMask, x.toRef & polyMask, maxPoints, count, cursor);
        if (i + 1 < pair->endCrossing && count < maxPoints) {
            *cursor++ = x.point;
            ++count;
        }
        if (count >= maxPoints) return static_cast<i32>(count);
    }
    if (pb == pe) return static_cast<i32>(count);
    dropLast();
    te.GetTilePolyPath(pb, pe, maxPoints, count, cursor);
    return static_cast<i32>(count);
}

u32 SNMNavMesh::FindNearPathPoint(const i32* centre, const i32* extents, u32 filter, SLogicVectorBase* point) const {
    i32 layer = -1;
    for (i32 l = 0; l < SNM_MAX_PATH_LAYERS; ++l) {
        if (m_layerMasks[l] & filter) {
            layer = l;
            break;
        }
    }
    if (layer < 0 || !m_pathLayers[layer]) return 0;
    u32 polys[512];
    const i32 n = QueryPolygons(centre, extents, filter, polys, 512);
    if (n == 0) return 0;
    const i32 q[3] = {centre[0] - m_orig[0], m_max[2] - centre[2], centre[1] - m_orig[1]};
    i32 best = 0x0FFFFFFF;
    u32 result = 0;
    for (i32 i = 0; i < n; ++i) {
        u32 salt, slot, ip;
        DecodePolyId(polys[i], salt, slot, ip);
        if (slot >= static_cast<u32>(m_maxTiles)) continue;
        const STilePathTable& t = m_pathLayers[layer][slot];
        if (!t.IsConnected(ip, ip)) continue;
        const SLogicVectorBase& p = t.points[t.pairIndex[STilePathTable::PairEntry(ip, ip) * 2]];
        const i32 d = Vdist(q[0], q[1], q[2], p.x, p.y, p.z);
        if (d < best) {
            best = d;
            result = polys[i];
            if (point) *point = p;
        }
    }
    return result;
}

i32 SNMNavMesh::IsSidePoly(u32 ref) const {
    if (!m_tiles) return 0;
    u32 salt, slot, ip;
    DecodePolyId(ref, salt, slot, ip);
    if (slot >= static_cast<u32>(m_maxTiles) || !m_tiles[slot].header) return 0;
    const SNMMeshTile& tile = m_tiles[slot];
    for (i32 i = 0; i < tile.header->polyCount; ++i) {
        const SNMPoly& p = tile.polys[i];
        if (p.GetType() != SNM_POLYTYPE_GROUND) continue;
        for (i32 j = 0; j < p.vertCount; ++j) {
            if (p.neis[j] & SNM_EXT_LINK) return 1;
        }
    }
    return 0;
}
