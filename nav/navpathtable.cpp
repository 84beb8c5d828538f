/*
 * Keeps precomputed paths between polygons of a navigation mesh and answers path queries from
 * them. A layer, found by its filter mask, holds one table per tile slot: point runs for polygon
 * pairs inside the tile, plus border pairs and crossings towards the tiles up to two away.
 * LoadFindPath fills the layers from a file and BuildPathTable computes one by searching the mesh;
 * both need an initialised mesh with its tiles in place. FindPath then only joins stored pieces:
 * start tile, crossed tiles, end tile. Builder and readers share the same slot formulas and
 * half-open ranges, so a change to one must be made in the other.
 */
#include "nav/navpathtable.h"

#include <cstring>
#include <new>
#include <vector>

#include "nav/navigation.h"
#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"
#include "pak/pakfile.h"

namespace {

constexpr u32 kHeaderSize = 84;

// A bounds-checked cursor over the file's bytes.
struct SReader {
    const u8* p;
    u64 left;
    // A failed Take moves nothing: the cursor and the output keep their old values. Comparing n
    // with left, not pointers, means a huge n cannot wrap.
    bool Take(void* out, u64 n) {
        if (n > left) return false;
        if (n) std::memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    }
    // Copies the raw bytes, so T has to be trivially copyable and laid out in memory just as in
    // the file.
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
    // The size is tested against the remaining bytes before allocating, so a corrupt count cannot
    // ask for more memory than the file could fill. The product is taken in 64 bits, since count *
    // sizeof(T) can exceed 32.
    if (static_cast<u64>(count) * sizeof(T) > r.left) return false;
    out = new (std::nothrow) T[count];
    return out && r.Take(out, static_cast<u64>(count) * sizeof(T));
}

// Reads one tile's table into place, each array attached only once it is read whole and its ranges checked, so
// a failed record leaves nothing half read behind.
bool ReadTileRecord(SReader& r, STilePathTable& table, u32 pairIndexCount, u32 pointCount, u32 maxTiles) {
    // Each entry is two u16 values, and pairIndexCount * 2 below is a u32 product: 0x80000000
    // entries would wrap to 0 and read as an empty array.
    if (pairIndexCount > 0x7FFFFFFFu) return false;
    u16* pairIndex = nullptr;
    SLogicVectorBase* points = nullptr;
    if (!ReadArray(r, pairIndexCount * 2, pairIndex) || !ReadArray(r, pointCount, points)) {
        delete[] pairIndex;
        delete[] points;
        return false;
    }
    // Every range must satisfy first <= end <= pointCount. AppendRange relies on this and indexes
    // points with no check of its own.
    for (u32 e = 0; e < pairIndexCount; ++e) {
        if (pairIndex[e * 2] > pairIndex[e * 2 + 1] || pairIndex[e * 2 + 1] > pointCount) {
            delete[] pairIndex;
            delete[] points;
            return false;
        }
    }
    // From here the table owns both arrays. If a neighbour record fails later they stay attached,
    // and Release frees them.
    table.pairIndex = pairIndex;
    table.pairIndexCount = pairIndexCount;
    table.points = points;
    table.pointCount = pointCount;
    // The counts of all neighbours come first, as pairs then crossings for each, and the arrays
    // follow in the same order: counts[6] and counts[7] belong to neighbour 3.
    u32 counts[STILE_PATH_NEIGHBOURS * 2];
    if (!r.Take(counts, sizeof(counts))) return false;
    for (i32 n = 0; n < STILE_PATH_NEIGHBOURS; ++n) {
        STToTPair* pairs = nullptr;
        STilePath* crossings = nullptr;
        bool ok = ReadArray(r, counts[n * 2], pairs) && ReadArray(r, counts[n * 2 + 1], crossings);
        // The loop stops at the first bad range, and ok being false also skips the crossing check,
        // so neither loop touches an array that failed to load.
        for (u32 i = 0; ok && i < counts[n * 2]; ++i) {
            ok = pairs[i].firstCrossing <= pairs[i].endCrossing && pairs[i].endCrossing <= counts[n * 2 + 1];
        }
        // FindPath uses tileIndex to pick a table in the layer, so it has to be a valid tile slot.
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

// Pointers and counts are reset along with the memory, so a second call does nothing and the table
// can be filled again. The reserved value is left alone.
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

namespace {

// GetTilePolyPath's body, inlined into the quick path. The count and cursor are worked on in registers and
// stored once: a written point may alias the caller's count, which otherwise went through memory at every point.
[[gnu::always_inline]] inline i32 AppendRange(const STilePathTable& t, u32 a, u32 b, u32 maxCount, u32& count,
                                              SLogicVectorBase*& cursor) {
    const u64 e = STilePathTable::PairEntry(a, b);
    // 0 means there is no entry to look at. An entry with an empty range still returns 1 and adds
    // nothing, so callers that need to know whether a path exists use Connected.
    if (e >= t.pairIndexCount || !t.pairIndex || !t.points) return 0;
    const u32 first = t.pairIndex[e * 2], end = t.pairIndex[e * 2 + 1];
    const SLogicVectorBase* const points = t.points;
    u32 n = count;
    SLogicVectorBase* at = cursor;
    // The range runs from the higher-numbered polygon to the lower one.
    if (a > b) {
        for (u32 i = first; i < end && n < maxCount; ++i, ++n) *at++ = points[i];
    } else {
        // Reads the run backwards. With a = 2, b = 5 and the range 10 to 13 it writes points 12,
        // 11, 10. Counting i down from end and reading i - 1 keeps the unsigned index from passing
        // below zero when first is 0.
        for (u32 i = end; i > first && n < maxCount; --i, ++n) *at++ = points[i - 1];
    }
    count = n;
    cursor = at;
    return 1;
}

// An empty range (first == end) stands for no path. With a == b this asks whether the polygon has
// a point of its own, which BuildPathTable stores only if its line check succeeds.
[[gnu::always_inline]] inline i32 Connected(const STilePathTable& t, u32 a, u32 b) {
    const u64 e = STilePathTable::PairEntry(a, b);
    if (e >= t.pairIndexCount || !t.pairIndex) return 0;
    return t.pairIndex[e * 2] < t.pairIndex[e * 2 + 1];
}

}  // namespace

i32 STilePathTable::GetTilePolyPath(u32 a, u32 b, u32 maxCount, u32& count, SLogicVectorBase*& cursor) const {
    return AppendRange(*this, a, b, maxCount, count, cursor);
}

i32 STilePathTable::IsConnected(u32 a, u32 b) const { return Connected(*this, a, b); }

// Adds up fixed sizes per element, not sizeof, so a changed struct layout does not show here by
// itself. 10 points and 3 pair entries give 120 + 12 + 600 = 732 before the neighbours are added.
u32 STilePathTable::GetMemUsed() const {
    u32 n = 12 * pointCount + 4 * pairIndexCount + 600;
    for (const STileNeighbourPath& e : neighbours) n += 12 * e.pairCount + 24 * e.crossingCount;
    return n;
}

// The masks are cleared with the tables: a mask of 0 matches no filter in the queries and marks
// the layer as free for BuildPathTable.
void SNMNavMesh::FreePathLayers() {
    for (i32 l = 0; l < SNM_MAX_PATH_LAYERS; ++l) {
        delete[] m_pathLayers[l];
        m_pathLayers[l] = nullptr;
        m_layerMasks[l] = 0;
    }
}

// The slot is the tile's index in m_tiles. The mesh keeps ownership, and the pointer dies when the
// layer is freed, reloaded or rebuilt.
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
        // The size has to fit in 32 bits, so a file with a nonzero high part is not read, nor is
        // one whose size comes back as 0xFFFFFFFF.
        if (size != 0xFFFFFFFF && high == 0) {
            std::vector<u8> bytes(size);
            u32 got = 0;
            // An empty file skips the read, and the overload below then turns it down for being
            // shorter than the header.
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
    // Checked up front so that the three reads and the skip over the other 72 header bytes cannot
    // run past the end; that is why their results are not tested.
    if (size < kHeaderSize) return 0;
    r.Get(magic);
    r.Get(version);
    r.Get(tileCount);
    r.p += kHeaderSize - 12;  // the parameter block is not read back
    r.left -= kHeaderSize - 12;
    // Older versions are accepted, newer ones are not. All header checks come before
    // FreePathLayers, so a file refused here leaves the current layers untouched.
    if (magic != STILE_PATH_MAGIC || version > STILE_PATH_VERSION || tileCount < 0) return 0;

    // The old layers are gone from this point on: a later failure returns 0 without bringing them
    // back, and tables read before the failure stay in place.
    FreePathLayers();
    u32 layerCount = 0;
    u32 masks[SNM_MAX_PATH_LAYERS];
    // The file holds a mask for each of the SNM_MAX_PATH_LAYERS layers whatever layerCount says,
    // so the whole array is read to keep the cursor aligned. Masks past layerCount are dropped
    // below.
    if (!r.Get(layerCount) || !r.Take(masks, sizeof(masks))) return 0;
    if (layerCount > static_cast<u32>(SNM_MAX_PATH_LAYERS)) return 0;
    for (u32 l = 0; l < static_cast<u32>(SNM_MAX_PATH_LAYERS); ++l) m_layerMasks[l] = l < layerCount ? masks[l] : 0;
    for (u32 l = 0; l < layerCount; ++l) {
        m_pathLayers[l] = new (std::nothrow) STilePathTable[m_maxTiles];
        if (!m_pathLayers[l]) return 0;
    }

    // Without layers the tile records are empty: a huge tile count must not spin through nothing.
    for (i32 t = 0; t < tileCount && layerCount > 0; ++t) {
        // Records run tile by tile, and within a tile layer by layer. With two layers the order is
        // tile 0 layer 0, tile 0 layer 1, tile 1 layer 0.
        for (u32 l = 0; l < layerCount; ++l) {
            i32 tx = 0, ty = 0;
            u32 reserved = 0, pairIndexCount = 0, pointCount = 0;
            if (!r.Get(tx) || !r.Get(ty) || !r.Get(reserved) || !r.Get(pairIndexCount) || !r.Get(pointCount)) return 0;
            // The record names its tile by grid position, and one position without a tile fails
            // the whole load. Crossings, however, store slots that are used as they are, so the
            // tiles must sit in the slots the file was written for.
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

// Returns the number of points written to out, at most maxPoints, or 0 if no stored path joins the
// two polygons. The first layer whose mask shares a bit with filter is used, and later layers are
// not tried.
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
    // Tile offsets of -2 to 2 become 0 to 4, and dx * 5 + dy picks the neighbour. A tile one step
    // up in x has dx = 3, dy = 2 and so entry 17. The subtraction is done in 64 bits so that
    // distant coordinates cannot overflow.
    const i64 dx = static_cast<i64>(he->x) - hs->x + 2, dy = static_cast<i64>(he->y) - hs->y + 2;
    // Within one tile only the stored run counts: polygons joined only by a way through other
    // tiles give 0.
    if (dx == 2 && dy == 2) {
        AppendRange(ts, ps, pe, maxPoints, count, cursor);
        return static_cast<i32>(count);
    }
    if (dx < 0 || dx > 4 || dy < 0 || dy > 4) return 0;
    const STileNeighbourPath& nb = ts.neighbours[dx * 5 + dy];
    // The crossings are read right after the scan of the pairs: their fetch runs beside it.
    __builtin_prefetch(nb.crossings);
    // The low m_polyBits bits of a reference are the polygon's index in its tile. A masked index
    // cannot equal ~0u, so that value works below as "nothing looked up yet".
    const u32 polyMask = (1u << m_polyBits) - 1;
    const STToTPair* pair = nullptr;
    // The builder lists a border polygon's pairs one after another, so the start side of a run is looked
    // up once.
    u32 lastFrom = ~0u;
    bool fromConnected = false;
    for (u32 i = 0; i < nb.pairCount; ++i) {
        const STToTPair& p = nb.pairs[i];
        const u32 from = p.fromRef & polyMask;
        if (from != lastFrom) {
            lastFrom = from;
            fromConnected = Connected(ts, ps, from) != 0;
        }
        // The first pair that connects at both ends wins, so the result depends on the builder's
        // order and need not be the shortest path.
        if (fromConnected && Connected(te, pe, p.toRef & polyMask)) {
            pair = &p;
            break;
        }
    }
    if (!pair) return 0;
    const u32 pa = pair->fromRef & polyMask, pb = pair->toRef & polyMask;
    // The tables of the tiles crossed are fetched together, not one after the other's points.
    for (u32 i = pair->firstCrossing; i < pair->endCrossing && i < nb.crossingCount; ++i) {
        const u32 tile = nb.crossings[i].tileIndex;
        if (tile < static_cast<u32>(m_maxTiles)) __builtin_prefetch(&tables[tile]);
    }
    // Each piece begins where the previous one ended: its last point goes before the next piece is added. A
    // full buffer ends the path there, so that no later point stands in for a corner that was cut off.
    auto dropLast = [&] {
        if (count > 0) {
            --count;
            --cursor;
        }
    };
    // If the start is the border polygon itself there is no run to add, and the first crossing
    // supplies its point.
    if (ps != pa) {
        AppendRange(ts, ps, pa, maxPoints, count, cursor);
        if (count >= maxPoints) return static_cast<i32>(count);
        dropLast();
    }
    // Read once: the points written could alias them.
    const STilePath* const crossings = nb.crossings;
    const u32 endCrossing = pair->endCrossing, maxTiles = static_cast<u32>(m_maxTiles);
    for (u32 i = pair->firstCrossing; i < endCrossing; ++i) {
        const STilePath& x = crossings[i];
        if (x.tileIndex >= maxTiles) continue;
        AppendRange(tables[x.tileIndex], x.fromRef & polyMask, x.toRef & polyMask, maxPoints, count, cursor);
        // The point joins this tile to the next, so the last crossing adds none. It is written
        // without AppendRange and therefore needs its own check against maxPoints.
        if (i + 1 < endCrossing && count < maxPoints) {
            *cursor++ = x.point;
            ++count;
        }
        if (count >= maxPoints) return static_cast<i32>(count);
    }
    // The last crossing already ended at the target polygon. Otherwise its final point is replaced
    // by the run from there to the target.
    if (pb == pe) return static_cast<i32>(count);
    dropLast();
    AppendRange(te, pb, pe, maxPoints, count, cursor);
    return static_cast<i32>(count);
}

// Returns the reference of the polygon whose own stored point lies nearest to centre, or 0 if
// there is none; point is written only when one is found. At most 512 polygons from the query are
// compared.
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
    // Uses the same change of axes as the stored points (see logic in BuildPathTable), since
    // distances between the two spaces would mean nothing.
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
        // On a tie the earlier polygon stays. A distance of 0x0FFFFFFF or more is never picked.
        if (d < best) {
            best = d;
            result = polys[i];
            if (point) *point = p;
        }
    }
    return result;
}

// Tells whether a ground polygon has at least one edge flagged SNM_EXT_LINK. BuildPathTable uses
// it to choose the polygons through which paths may leave a tile.
i32 SNMNavMesh::IsSidePoly(u32 ref) const {
    i32 ip = 0;
    const SNMMeshTile* tile = ref ? GetTileByPolyRef(ref, &ip) : nullptr;
    if (!tile) return 0;
    const SNMPoly& p = tile->polys[ip];
    if (p.GetType() != SNM_POLYTYPE_GROUND) return 0;
    for (i32 j = 0; j < p.vertCount; ++j) {
        if (p.neis[j] & SNM_EXT_LINK) return 1;
    }
    return 0;
}

namespace {

constexpr i32 kReachExtents[3] = {10, 128, 10};
constexpr i32 kReachRadius = 100000;
constexpr i32 kMaxReach = 10000;
// Limits both the polygons and the corner points of one path, as the two buffers in BuildPathTable
// are sized by it.
constexpr i32 kMaxTablePath = 64;
constexpr i32 kLineCheckReach = 128;
constexpr u32 kMaxListEntries = 65535;  // slots and pairs address points and crossings in 16 bits

// Per tile slot, per polygon: 0 not reached, 1 reached, 2 reached and on the tile's border.
enum : u8 { REACH_NONE = 0, REACH_YES = 1, REACH_SIDE = 2 };

// Null means either an empty vector or no memory, so the caller has to look at the vector to tell
// them apart. The caller owns the array and frees it with delete[].
template <class T>
T* CopyOut(const std::vector<T>& v) {
    if (v.empty()) return nullptr;
    T* out = new (std::nothrow) T[v.size()];
    if (out) std::memcpy(out, v.data(), v.size() * sizeof(T));
    return out;
}

}  // namespace

// Fills one layer for flags from the polygons reachable from the seeds, given as three coordinates
// each. Returns 0 if it cannot start, and 1 otherwise, even when no seed reaches anything and the
// tables stay empty. cutTiles receives the number of tiles whose lists hit the 16-bit limit.
i32 SNMNavMesh::BuildPathTable(const i32* seeds, u32 nseeds, u32 flags, u32* cutTiles) {
    if (cutTiles) *cutTiles = 0;
    if (!flags || !m_initialised || !m_tiles) return 0;
    i32 layer = -1;
    for (i32 l = 0; l < SNM_MAX_PATH_LAYERS; ++l) {
        // Takes the first layer that is free or already has exactly these flags. With masks 1, 0
        // the flags 1 rebuild layer 0, while flags 2 go to layer 1.
        if (m_layerMasks[l] == 0 || m_layerMasks[l] == flags) {
            layer = l;
            break;
        }
    }
    if (layer < 0) return 0;
    delete[] m_pathLayers[layer];
    m_pathLayers[layer] = new (std::nothrow) STilePathTable[m_maxTiles];
    if (!m_pathLayers[layer]) {
        m_layerMasks[layer] = 0;
        return 0;
    }
    m_layerMasks[layer] = flags;
    STilePathTable* tables = m_pathLayers[layer];

    // Which polygons the seeds reach.
    std::vector<std::vector<u8>> reach(static_cast<size_t>(m_maxTiles));
    std::vector<u8> tileReached(static_cast<size_t>(m_maxTiles), 0);
    std::vector<u32> found(kMaxReach);
    bool any = false;
    for (u32 s = 0; seeds && s < nseeds; ++s) {
        i32 nearest[3] = {0, 0, 0};
        const u32 start = FindNearestPoly(&seeds[s * 3], kReachExtents, flags, nearest);
        if (!start) continue;
        const i32 n = FindPolysAround(start, nearest, kReachRadius, flags, found.data(), nullptr, nullptr, kMaxReach);
        for (i32 i = 0; i < n; ++i) {
            i32 ip = 0;
            const SNMMeshTile* tile = GetTileByPolyRef(found[i], &ip);
            if (!tile) continue;
            const size_t slot = static_cast<size_t>(tile - m_tiles);
            std::vector<u8>& marks = reach[slot];
            // Marks are allocated on the first hit, so an empty vector means that no seed reached
            // the tile.
            if (marks.empty()) marks.assign(static_cast<size_t>(tile->header->polyCount), REACH_NONE);
            marks[static_cast<size_t>(ip)] = REACH_YES;
            tileReached[slot] = 1;
            any = true;
        }
    }
    if (!any) return 1;

    for (i32 t = 0; t < m_maxTiles; ++t) {
        const SNMMeshTile& tile = m_tiles[t];
        if (!tile.header || reach[t].empty()) continue;
        const u32 base = GetTilePolyRefBase(&tile);
        for (i32 p = 0; p < tile.header->polyCount; ++p) {
            // Border marks are set only after all seeds are done, because the loop above writes
            // REACH_YES again for each seed and would undo them.
            if (reach[t][p] && IsSidePoly(base | static_cast<u32>(p))) reach[t][p] = REACH_SIDE;
        }
    }

    // Mesh coordinates have the height second; the stored ones have it third, with mesh z mirrored
    // from the upper bound. With origin (100, 0) for x and height and a maximum z of 500, the
    // point (120, 8, 450) becomes (20, 50, 8).
    auto logic = [this](const i32* p) { return SLogicVectorBase(p[0] - m_orig[0], m_max[2] - p[2], p[1] - m_orig[1]); };
    u32 path[kMaxTablePath];
    i32 straight[kMaxTablePath * 3];
    std::vector<u8> cut(static_cast<size_t>(m_maxTiles), 0);

    // Paths between every two polygons of a reached tile.
    std::vector<i32> centres;
    std::vector<u8> usable;
    std::vector<SLogicVectorBase> points;
    for (i32 t = 0; t < m_maxTiles; ++t) {
        const SNMMeshTile& tile = m_tiles[t];
        if (!tile.header || !tileReached[t] || tile.header->polyCount <= 0) continue;
        const u32 n = static_cast<u32>(tile.header->polyCount);
        const u32 base = GetTilePolyRefBase(&tile);
        STilePathTable& table = tables[t];
        // A triangular table holds each unordered pair once, diagonal included: 4 polygons need 10
        // slots, and pair (3, 1) sits at 3 * 4 / 2 + 1 = 7.
        const u64 slotCount = static_cast<u64>(n) * (n + 1) / 2;
        // The trailing () zeroes the entries. Pairs skipped below keep the range 0 to 0, which
        // Connected reads as no path.
        table.pairIndex = new (std::nothrow) u16[slotCount * 2]();
        if (!table.pairIndex) continue;
        table.pairIndexCount = static_cast<u32>(slotCount);
        centres.assign(static_cast<size_t>(n) * 3, 0);
        usable.assign(n, 0);
        for (u32 i = 0; i < n; ++i) {
            if (!reach[t][i]) continue;
            i32* c = &centres[i * 3];
            i32 h = 0;
            if (!GetPolyCenterPoint(&tile, i, c) || !GetPolyHeight(base | i, c, &h)) continue;
            c[1] = h;
            usable[i] = 1;
        }
        points.clear();
        bool full = false;
        for (u32 i = 0; i < n && !full; ++i) {
            if (!usable[i]) continue;
            const i32* ci = &centres[i * 3];
            for (u32 j = 0; j <= i && !full; ++j) {
                if (!usable[j]) continue;
                const i32* cj = &centres[j * 3];
                const u64 e = static_cast<u64>(i) * (i + 1) / 2 + j;
                // The diagonal entry holds a single point, the polygon's centre at surface height,
                // and is stored only if a vertical line check from 128 above to 128 below
                // succeeds.
                if (j == i) {
                    const i32 top[3] = {ci[0], ci[1] + kLineCheckReach, ci[2]};
                    const i32 bottom[3] = {ci[0], ci[1] - kLineCheckReach, ci[2]};
                    SDCollisionPar par;
                    SCollisionOutPar out;
                    if (!LineCheck(top, bottom, par, out, flags | 1, 1, nullptr)) continue;
                    if (points.size() + 1 > kMaxListEntries) {
                        full = true;
                        break;
                    }
                    table.pairIndex[e * 2] = static_cast<u16>(points.size());
                    points.push_back(logic(ci));
                    table.pairIndex[e * 2 + 1] = static_cast<u16>(points.size());
                    continue;
                }
                const i32 np = FindPathForTable(base | i, base | j, ci, cj, flags, path, kMaxTablePath);
                // A search that ends in some other polygon is dropped, not stored as a partial
                // path.
                if (np <= 0 || path[np - 1] != (base | j)) continue;
                i32 a[3] = {ci[0], ci[1], ci[2]}, b[3] = {cj[0], cj[1], cj[2]};
                ClosestPointOnPoly(base | i, ci, a);
                ClosestPointOnPoly(base | j, cj, b);
                const i32 ns = FindStraightPath(a, b, path, np, straight, nullptr, nullptr, kMaxTablePath);
                if (ns <= 0) continue;
                // A run is stored whole or not at all. Once the list is full the tile's remaining
                // pairs stay unconnected, while those already stored remain usable.
                if (points.size() + static_cast<size_t>(ns) > kMaxListEntries) {
                    full = true;
                    break;
                }
                table.pairIndex[e * 2] = static_cast<u16>(points.size());
                for (i32 k = 0; k < ns; ++k) points.push_back(logic(&straight[k * 3]));
                table.pairIndex[e * 2 + 1] = static_cast<u16>(points.size());
            }
        }
        if (full) cut[t] = 1;
        table.points = CopyOut(points);
        table.pointCount = table.points ? static_cast<u32>(points.size()) : 0;
    }

    // Pairs of border polygons through which paths cross into the tiles up to two away.
    std::vector<STToTPair> pairs;
    std::vector<STilePath> crossings, walk;
    for (i32 t = 0; t < m_maxTiles; ++t) {
        const SNMMeshTile& tile = m_tiles[t];
        if (!tile.header || !tileReached[t]) continue;
        const u32 base = GetTilePolyRefBase(&tile);
        bool tileCut = false;
        for (i32 dx = -2; dx <= 2; ++dx) {
            for (i32 dy = -2; dy <= 2; ++dy) {
                if (dx == 0 && dy == 0) continue;
                const SNMMeshTile* nb = GetTileAt(tile.header->x + dx, tile.header->y + dy);
                if (!nb || !nb->header || !tileReached[nb - m_tiles]) continue;
                const size_t ns = static_cast<size_t>(nb - m_tiles);
                const u32 nbase = GetTilePolyRefBase(nb);
                // Both lists start afresh for each neighbour, so the ranges are relative to that
                // neighbour's own crossings and the limit applies to each neighbour separately.
                pairs.clear();
                crossings.clear();
                bool full = false;
                for (i32 a = 0; a < tile.header->polyCount && !full; ++a) {
                    if (reach[t][a] != REACH_SIDE) continue;
                    i32 ca[3];
                    if (!GetPolyCenterPoint(&tile, static_cast<u32>(a), ca)) continue;
                    for (i32 b = 0; b < nb->header->polyCount; ++b) {
                        if (reach[ns][b] != REACH_SIDE) continue;
                        i32 cb[3];
                        if (!GetPolyCenterPoint(nb, static_cast<u32>(b), cb)) continue;
                        const u32 ra = base | static_cast<u32>(a), rb = nbase | static_cast<u32>(b);
                        const i32 np = FindPathForTable(ra, rb, ca, cb, flags, path, kMaxTablePath);
                        if (np < 2 || path[np - 1] != rb) continue;
                        // The path must leave the tile at once and enter the neighbour only at its end.
                        bool ok = true;
                        const SNMMeshTile* on[kMaxTablePath];
                        for (i32 k = 0; k < np && ok; ++k) {
                            on[k] = GetTileByPolyRef(path[k], nullptr);
                            ok = on[k] != nullptr && (k == 0 || k == np - 1 || (on[k] != &tile && on[k] != nb));
                        }
                        if (!ok) continue;
                        // Splits the path into one entry per tile. For A in this tile, B and C in
                        // a middle one and D in the neighbour, walk becomes {A to A, midpoint AB},
                        // {B to C, midpoint CD}, {D to D, midpoint CD}. The last point only fills
                        // the field, as FindPath does not output it.
                        walk.clear();
                        u32 runStart = path[0];
                        for (i32 k = 1; k < np && ok; ++k) {
                            if (on[k] == on[k - 1]) continue;
                            i32 mid[3];
                            ok = getEdgeMidPoint(path[k - 1], path[k], mid) != 0;
                            walk.push_back(STilePath{static_cast<u32>(on[k - 1] - m_tiles), runStart, path[k - 1],
                                                     logic(mid)});
                            runStart = path[k];
                        }
                        if (!ok || walk.empty()) continue;
                        walk.push_back(STilePath{static_cast<u32>(on[np - 1] - m_tiles), runStart, path[np - 1],
                                                 walk.back().point});
                        // Tested before anything is added, so a pair never refers to half a walk,
                        // and both ends of its range fit in 16 bits.
                        if (crossings.size() + walk.size() > kMaxListEntries) {
                            full = true;
                            break;
                        }
                        const u16 first = static_cast<u16>(crossings.size());
                        crossings.insert(crossings.end(), walk.begin(), walk.end());
                        pairs.push_back(STToTPair{ra, rb, first, static_cast<u16>(crossings.size())});
                    }
                }
                tileCut = tileCut || full;
                STileNeighbourPath& entry = tables[t].neighbours[(dx + 2) * 5 + (dy + 2)];
                entry.pairs = CopyOut(pairs);
                entry.crossings = CopyOut(crossings);
                // Either both arrays are kept or neither: pairs without their crossings would send
                // FindPath into a null array.
                if ((pairs.empty() || entry.pairs) && (crossings.empty() || entry.crossings)) {
                    entry.pairCount = static_cast<u32>(pairs.size());
                    entry.crossingCount = static_cast<u32>(crossings.size());
                } else {
                    delete[] entry.pairs;
                    delete[] entry.crossings;
                    entry = STileNeighbourPath();
                }
            }
        }
        if (tileCut) cut[t] = 1;
    }
    if (cutTiles) {
        for (u8 c : cut) *cutTiles += c;
    }
    return 1;
}
