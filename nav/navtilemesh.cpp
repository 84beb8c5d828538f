/*
 * Holds the tiles of a navigation mesh: it checks tile blobs, lays pointers over them, links their
 * polygons within and across tiles, and resolves 32-bit references made of salt, slot and polygon
 * index. Init must succeed first, since it sizes those bit fields and the slot table. AddTile
 * moves a slot from the free list to a position hash chain and builds links; RemoveTile cuts the
 * neighbours' links and returns the slot with a new salt, so references held elsewhere stop
 * resolving. Links, flags, areas and connection end points are written into the blob itself.
 */
#include "nav/navtilemesh.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "nav/navdcollision.h"
#include "nav/navnode.h"
#include "nav/navpathtable.h"
#include "nav/navtilemath.h"

namespace {

// Neighbour tile offsets of the eight directions.
constexpr i32 kDirX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// Indexed by side together with kDirX. Opposite directions sit four places apart, which
// OppositeTile relies on: side 1 is (1, 1) and side 5 is (-1, -1).
constexpr i32 kDirY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

inline i32 OppositeTile(i32 side) { return (side + 4) & 7; }

// Gives 1 for 0 and 8 for 5, and stops at 0x80000000 for larger values, where another shift would
// reach 0 and the loop would not end.
u32 NextPow2(u32 v) {
    u32 n = 1;
    while (n < v && n < 0x80000000u) n <<= 1;
    return n;
}

u32 Log2(u32 v) {
    u32 r = 0;
    while (v > 1) {
        v >>= 1;
        ++r;
    }
    return r;
}

// The unsigned casts let negative coordinates wrap with defined results, and the mask can pick a
// bucket because Init makes the table size a power of two.
inline u32 TileHash(i32 x, i32 y, i32 mask) {
    return (static_cast<u32>(x) * 0x8DA6B343u + static_cast<u32>(y) * 0xD8163841u) & static_cast<u32>(mask);
}

// A portal fraction to its byte: 0 below 0, 255 above 1.
u8 PortalByte(float t) {
    // The negated test sends NaN to 0 as well. The cast further down truncates, so 0.5 becomes
    // 127.
    if (!(t >= 0.0f)) return 0;
    if (t > 1.0f) return 255;
    return static_cast<u8>(t * 255.0f);
}

// The edge rectangle along the border axis (z for sides 0 and 4, x for 2 and 6) and the height.
void SlabRect(const i32* va, const i32* vb, i32 side, i32 climb, i64* r) {
    const int ax = (side == 0 || side == 4) ? 2 : 0;
    // Pulling both ends in by one unit keeps edges apart that share just an end point: 0 to 100
    // becomes 1 to 99, and 100 to 200 becomes 101 to 199. The height range grows by climb at both
    // ends instead, so edges at somewhat different heights still meet.
    r[0] = static_cast<i64>(std::min(va[ax], vb[ax])) + 1;
    r[1] = static_cast<i64>(std::min(va[1], vb[1])) - climb;
    r[2] = static_cast<i64>(std::max(va[ax], vb[ax])) - 1;
    r[3] = static_cast<i64>(std::max(va[1], vb[1])) + climb;
}

inline bool InCoord(i32 v) { return v >= -SNM_MAX_COORD && v <= SNM_MAX_COORD; }

bool CoordsOk(const i32* v, i64 n) {
    for (i64 i = 0; i < n; ++i) {
        if (!InCoord(v[i])) return false;
    }
    return true;
}

// Section offsets of a blob, from its header's counts; 0 when a count is negative.
struct SBlobLayout {
    // Byte offsets from the start of the blob; end is the size that the counts call for.
    i64 verts, polys, links, dmeshes, dverts, dtris, bv, offmesh, end;
};

bool Layout(const SNMTileHeader& h, SBlobLayout& l) {
    if (h.polyCount < 0 || h.vertCount < 0 || h.maxLinkCount < 0 || h.detailMeshCount < 0 || h.detailVertCount < 0 ||
        h.detailTriCount < 0 || h.bvNodeCount < 0 || h.offMeshConCount < 0)
        return false;
    // The sections follow one another in this order without gaps, and ValidTileBlob and AddTile
    // both find them through these offsets, so the order is part of the blob format. The sums run
    // in 64 bits, so large counts cannot wrap into a small end that would pass the size check.
    l.verts = sizeof(SNMTileHeader);
    l.polys = l.verts + 12LL * h.vertCount;
    l.links = l.polys + static_cast<i64>(sizeof(SNMPoly)) * h.polyCount;
    l.dmeshes = l.links + static_cast<i64>(sizeof(SNMPolyLink)) * h.maxLinkCount;
    l.dverts = l.dmeshes + static_cast<i64>(sizeof(SNMDetailMesh)) * h.detailMeshCount;
    l.dtris = l.dverts + 12LL * h.detailVertCount;
    l.bv = l.dtris + 4LL * h.detailTriCount;
    l.offmesh = l.bv + static_cast<i64>(sizeof(SNMBVNode)) * h.bvNodeCount;
    l.end = l.offmesh + static_cast<i64>(sizeof(SNMOffMeshLink)) * h.offMeshConCount;
    return true;
}

}  // namespace

bool operator<(const SLogicVectorBase& a, const SLogicVectorBase& b) {
    // Compares x, then y, then z, so (1, 5, 0) comes before (1, 6, -3).
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
}

SNMNavMesh::SNMNavMesh() {
    for (i32& c : m_areaCost) c = 1;
}

SNMNavMesh::~SNMNavMesh() {
    for (i32 i = 0; i < m_maxTiles; ++i) {
        // A buffer is deleted when the tile owns it and it is not marked SNM_TILE_FRAME_DATA.
        // RemoveTile clears flags, so emptied slots are passed over.
        if ((m_tiles[i].flags & SNM_TILE_FREE_DATA) && !(m_tiles[i].flags & SNM_TILE_FRAME_DATA))
            delete[] m_tiles[i].data;
    }
    delete m_nodePool;
    delete m_openList;
    delete[] m_posLookup;
    delete[] m_tiles;
    FreePathLayers();
}

i32 SNMNavMesh::AddRef() { return ++m_ref; }

i32 SNMNavMesh::Release() {
    // The object deletes itself at zero, so it must come from new, and a caller that gets 0 back
    // must not touch it again.
    const i32 left = --m_ref;
    if (left == 0) delete this;
    return left;
}

i32 SNMNavMesh::GetRef() { return m_ref; }

i32 SNMNavMesh::Init(const SNMNavMeshParams* params) {
    if (!params || m_initialised || m_tiles) return 0;
    const SNMNavMeshParams& p = *params;
    if (p.maxNodes > 65535 || p.maxNodes < 0 || p.maxTiles < 1 || p.maxPolys < 1) return 0;
    // These limits fix how a reference is divided: 1000 tiles round up to 1024 and take 10 bits,
    // 2000 polygons round up to 2048 and take 11, which leaves 11 bits for the salt.
    const u32 tileBits = std::max<u32>(1, Log2(NextPow2(static_cast<u32>(p.maxTiles))));
    const u32 polyBits = std::max<u32>(1, Log2(NextPow2(static_cast<u32>(p.maxPolys))));
    if (tileBits + polyBits > 26) return 0;  // fewer than 6 salt bits
    m_params = p;
    std::memcpy(m_orig, p.mapMin, sizeof(m_orig));
    std::memcpy(m_max, p.mapMax, sizeof(m_max));
    m_tileWidth = p.tileWidth;
    m_tileHeight = p.tileHeight;
    m_maxTiles = p.maxTiles;
    // A quarter of the slot count, rounded up to a power of two: 1000 tiles give 250, so 256
    // buckets and a mask of 255.
    m_tileLutSize = static_cast<i32>(NextPow2(static_cast<u32>(p.maxTiles / 4 < 1 ? 1 : p.maxTiles / 4)));
    m_tileLutMask = m_tileLutSize - 1;
    m_tiles = new (std::nothrow) SNMMeshTile[m_maxTiles]();
    m_posLookup = new (std::nothrow) SNMMeshTile*[m_tileLutSize]();
    if (!m_tiles || !m_posLookup) {
        delete[] m_tiles;
        delete[] m_posLookup;
        m_tiles = nullptr;
        m_posLookup = nullptr;
        m_maxTiles = 0;
        return 0;
    }
    m_nextFree = nullptr;
    // Built from the back, so slot 0 is handed out first.
    for (i32 i = m_maxTiles - 1; i >= 0; --i) {
        m_tiles[i].next = m_nextFree;
        m_nextFree = &m_tiles[i];
    }
    if (!m_nodePool) m_nodePool = new (std::nothrow) SNMNodePool(p.maxNodes, SNMNodeHashSize(p.maxNodes));
    if (!m_openList) m_openList = new (std::nothrow) SNMNodeQueue(p.maxNodes);
    // A failure from here on keeps m_tiles, which makes a later Init return 0; the destructor
    // releases what was allocated.
    if (!m_nodePool || !m_openList) return 0;
    if (!InitCubes(p)) return 0;
    m_tileBits = tileBits;
    m_polyBits = polyBits;
    m_saltBits = 32 - tileBits - polyBits;
    m_initialised = 1;
    return 1;
}

i32 SNMNavMesh::Init(u8* data, i32 dataSize, i32 flags, i32 maxNodes) {
    if (!data || dataSize < static_cast<i32>(sizeof(SNMTileHeader))) return 0;
    SNMTileHeader h;
    // Copied out because the alignment of data has not been checked yet; AddTile does that through
    // ValidTileBlob.
    std::memcpy(&h, data, sizeof(h));
    if (h.magic != SNM_TILE_MAGIC || h.version > SNM_TILE_VERSION) return 0;
    if (!CoordsOk(h.bmin, 3) || !CoordsOk(h.bmax, 3)) return 0;
    SNMNavMeshParams p = {};
    const i32 w = h.bmax[0] - h.bmin[0], d = h.bmax[2] - h.bmin[2];
    // One cell for the tile at its own grid position: the map box starts that many tile edges before it.
    const i32 shift = static_cast<i32>(Log2(NextPow2(static_cast<u32>(std::max(1, std::max(w, d))))));
    const i32 cell = h.cellSize > 0 && (h.cellSize & (h.cellSize - 1)) == 0 ? static_cast<i32>(Log2(h.cellSize)) : 0;
    p.bvShift = std::min(cell, shift);
    p.tileShift = shift - p.bvShift;
    // Puts the map origin where the tile falls into its own grid cell. With extents of 3000 and
    // 2000 shift is 12, so a tile at x = 2 gets an origin 8192 units before its minimum, and
    // CalcTileLoc turns that minimum back into 8192 >> 12 = 2.
    p.mapMin[0] = static_cast<i32>(h.bmin[0] - (static_cast<i64>(h.x) << shift));
    p.mapMin[1] = h.bmin[1];
    p.mapMin[2] = static_cast<i32>(h.bmin[2] - (static_cast<i64>(h.y) << shift));
    std::memcpy(p.mapMax, h.bmax, sizeof(p.mapMax));
    p.tileWidth = w;
    p.tileHeight = d;
    p.maxTiles = 1;
    p.maxPolys = std::max(1, h.polyCount);
    p.maxNodes = maxNodes;
    if (!Init(&p)) return 0;
    return AddTile(data, dataSize, flags, 0) != 0;
}

// Checks the counts and indexes that later code uses without looking again. Sizes and counts come
// first, because no section may be read until the layout is known to fit dataSize.
i32 SNMNavMesh::ValidTileBlob(const u8* data, i32 dataSize) const {
    if (!data || dataSize < static_cast<i32>(sizeof(SNMTileHeader))) return 0;
    if (reinterpret_cast<uintptr_t>(data) % alignof(i32) != 0) return 0;
    const SNMTileHeader& h = *reinterpret_cast<const SNMTileHeader*>(data);
    if (h.magic != SNM_TILE_MAGIC || h.version > SNM_TILE_VERSION) return 0;
    SBlobLayout l;
    if (!Layout(h, l) || l.end > dataSize) return 0;
    // Polygon indexes start at 0, so a count of exactly 2 to the power m_polyBits still fits.
    if (static_cast<u32>(h.polyCount) > (1u << m_polyBits)) return 0;  // references could not name them all
    if (h.offMeshBase < 0 || h.offMeshBase > h.polyCount || h.offMeshConCount > h.polyCount - h.offMeshBase) return 0;
    if (h.detailMeshCount < h.offMeshBase) return 0;  // one detail mesh per ground polygon
    if (!CoordsOk(h.bmin, 3) || !CoordsOk(h.bmax, 3) || !InCoord(h.walkableClimb)) return 0;
    const i32* verts = reinterpret_cast<const i32*>(data + l.verts);
    const SNMPoly* polys = reinterpret_cast<const SNMPoly*>(data + l.polys);
    const SNMDetailMesh* dm = reinterpret_cast<const SNMDetailMesh*>(data + l.dmeshes);
    const u8* dtris = data + l.dtris;
    const SNMBVNode* bv = reinterpret_cast<const SNMBVNode*>(data + l.bv);
    const SNMOffMeshLink* cons = reinterpret_cast<const SNMOffMeshLink*>(data + l.offmesh);
    if (!CoordsOk(verts, 3LL * h.vertCount)) return 0;
    if (!CoordsOk(reinterpret_cast<const i32*>(data + l.dverts), 3LL * h.detailVertCount)) return 0;
    for (i32 i = 0; i < h.polyCount; ++i) {
        const SNMPoly& p = polys[i];
        const bool offMesh = i >= h.offMeshBase && i < h.offMeshBase + h.offMeshConCount;
        if (p.GetType() != (offMesh ? SNM_POLYTYPE_OFFMESH_CONNECTION : SNM_POLYTYPE_GROUND)) return 0;
        if (offMesh ? p.vertCount != 2 : (p.vertCount < 3 || p.vertCount > SNM_VERTS_PER_POLYGON)) return 0;
        for (i32 j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= h.vertCount) return 0;
            // An internal neighbour code is the polygon index plus one, with 0 for no neighbour,
            // so a code equal to polyCount is still valid.
            if (p.neis[j] != 0 && !(p.neis[j] & SNM_EXT_LINK) && p.neis[j] > h.polyCount) return 0;
        }
        if (offMesh || i >= h.detailMeshCount) continue;
        const SNMDetailMesh& d = dm[i];
        if (d.vertBase + d.vertCount > h.detailVertCount || d.triBase + d.triCount > h.detailTriCount) return 0;
        for (i32 t = 0; t < d.triCount; ++t) {
            const u8* tri = &dtris[(d.triBase + t) * 4];
            for (int k = 0; k < 3; ++k) {
                // Corner numbers below vertCount name the polygon's own vertices and the rest
                // count into its detail vertices: with 4 polygon vertices, 6 means detail vertex
                // 2.
                if (tri[k] >= p.vertCount && tri[k] - p.vertCount >= d.vertCount) return 0;
            }
        }
    }
    for (i32 i = 0; i < h.bvNodeCount; ++i) {
        const i32 ix = bv[i].i;
        // A value from 0 up is a polygon index, a negative one a forward skip. The skip may end
        // exactly behind the last node: of 10 nodes, node 7 may skip 3 but not 4.
        if (ix >= 0 ? ix >= h.polyCount : -static_cast<i64>(ix) > h.bvNodeCount - i) return 0;
    }
    for (i32 i = 0; i < h.offMeshConCount; ++i) {
        const SNMOffMeshLink& c = cons[i];
        if (c.poly < static_cast<u32>(h.offMeshBase) || c.poly >= static_cast<u32>(h.offMeshBase + h.offMeshConCount))
            return 0;
        if (!CoordsOk(c.pos, 6) || c.rad < 0 || c.rad > SNM_MAX_COORD) return 0;
    }
    return 1;
}

// Returns the tile's reference, or 0 with the mesh unchanged and the buffer still the caller's.
// After success the tile points into data, which must stay in place and writable until the tile is
// removed. A nonzero lastRef puts the tile into the slot and salt it names, so references saved
// earlier resolve again.
u32 SNMNavMesh::AddTile(u8* data, i32 dataSize, i32 flags, u32 lastRef) {
    if (!m_initialised || !ValidTileBlob(data, dataSize)) return 0;
    SNMTileHeader* header = reinterpret_cast<SNMTileHeader*>(data);
    if (GetTileAt(header->x, header->y)) return 0;

    SNMMeshTile* tile = nullptr;
    if (!lastRef) {
        if (!m_nextFree) return 0;
        tile = m_nextFree;
        m_nextFree = tile->next;
        tile->next = nullptr;
    } else {
        u32 salt, slot, ip;
        DecodePolyId(lastRef, salt, slot, ip);
        if (slot >= static_cast<u32>(m_maxTiles)) return 0;
        SNMMeshTile* target = &m_tiles[slot];
        SNMMeshTile* prev = nullptr;
        SNMMeshTile* t = m_nextFree;
        while (t && t != target) {
            prev = t;
            t = t->next;
        }
        if (t != target) return 0;  // in use
        if (prev) prev->next = target->next;
        else m_nextFree = target->next;
        tile = target;
        tile->next = nullptr;
        tile->salt = salt;
    }

    const u32 h = TileHash(header->x, header->y, m_tileLutMask);
    // next serves both the free list and the hash chain, so the slot had to leave the free list
    // before this line reuses the field.
    tile->next = m_posLookup[h];
    m_posLookup[h] = tile;

    SBlobLayout l;
    Layout(*header, l);
    tile->header = header;
    tile->verts = reinterpret_cast<i32*>(data + l.verts);
    tile->polys = reinterpret_cast<SNMPoly*>(data + l.polys);
    tile->links = reinterpret_cast<SNMPolyLink*>(data + l.links);
    tile->detailMeshes = reinterpret_cast<SNMDetailMesh*>(data + l.dmeshes);
    tile->detailVerts = reinterpret_cast<i32*>(data + l.dverts);
    tile->detailTris = data + l.dtris;
    tile->bvTree = header->bvNodeCount ? reinterpret_cast<SNMBVNode*>(data + l.bv) : nullptr;
    tile->offMeshCons = reinterpret_cast<SNMOffMeshLink*>(data + l.offmesh);
    tile->data = data;
    tile->dataSize = dataSize;
    tile->flags = flags;

    tile->linksFreeList = header->maxLinkCount ? 0 : SNM_NULL_LINK;
    // Chains the link records into a free list, 0 to 1 to 2 and so on, overwriting the next values
    // that the blob held.
    for (i32 i = 0; i < header->maxLinkCount; ++i) {
        tile->links[i].next = i + 1 < header->maxLinkCount ? static_cast<u32>(i + 1) : SNM_NULL_LINK;
    }

    tile->portalSides = 0;
    for (i32 i = 0; i < header->polyCount; ++i) {
        const SNMPoly& poly = tile->polys[i];
        for (i32 j = 0; j < poly.vertCount; ++j) {
            // Collects the sides that carry portal edges as bits, so side 2 sets 4;
            // ConnectExtLinks uses the mask to skip pairs with nothing to join.
            if (poly.neis[j] & SNM_EXT_LINK) tile->portalSides |= 1u << (poly.neis[j] & 7);
        }
    }
    // Must run before the other linking steps, because it resets firstLink on the tile's polygons
    // and would drop links already made.
    ConnectIntLinks(tile);
    BaseOffMeshLinks(tile);
    for (i32 d = 0; d < 8; ++d) {
        SNMMeshTile* nei = GetNeighbourTileAt(header->x, header->y, d);
        if (!nei) continue;
        ConnectExtLinks(tile, nei, d);
        // Off-mesh connections are joined both ways, first those of nei that end in this tile,
        // then this tile's own that end in nei, so they connect whichever tile arrives first.
        ConnectExtOffMeshLinks(tile, nei, d);
        ConnectExtOffMeshLinks(nei, tile, OppositeTile(d));
    }
    return GetTileRef(tile);
}

i32 SNMNavMesh::RemoveTile(u32 ref, u8** data, i32* dataSize, u32 release) {
    if (!ref || !m_initialised) return 0;
    u32 salt, slot, ip;
    DecodePolyId(ref, salt, slot, ip);
    if (slot >= static_cast<u32>(m_maxTiles)) return 0;
    SNMMeshTile* tile = &m_tiles[slot];
    // A different salt means that the reference belongs to another use of this slot.
    if (tile->salt != salt || !tile->header) return 0;

    const u32 h = TileHash(tile->header->x, tile->header->y, m_tileLutMask);
    SNMMeshTile* prev = nullptr;
    for (SNMMeshTile* cur = m_posLookup[h]; cur; prev = cur, cur = cur->next) {
        if (cur != tile) continue;
        if (prev) prev->next = cur->next;
        else m_posLookup[h] = cur->next;
        break;
    }
    for (i32 d = 0; d < 8; ++d) {
        // Runs while the header still gives the position. Seen from the neighbour, the leaving
        // tile lies on the opposite side, and the links stored with that side are the ones to cut.
        SNMMeshTile* nei = GetNeighbourTileAt(tile->header->x, tile->header->y, d);
        if (nei) UnconnectExtLinks(nei, OppositeTile(d));
    }

    if (tile->flags & SNM_TILE_FREE_DATA) {
        if (release && !(tile->flags & SNM_TILE_FRAME_DATA)) delete[] tile->data;
        if (data) *data = nullptr;
        if (dataSize) *dataSize = 0;
    } else {
        // Without SNM_TILE_FREE_DATA the buffer is the caller's, so it is handed back and not
        // deleted.
        if (data) *data = tile->data;
        if (dataSize) *dataSize = tile->dataSize;
    }
    tile->data = nullptr;
    tile->dataSize = 0;
    // The salt wraps within its bits and skips 0, so a reused slot never hands out an old reference again.
    // A salt whose reference would read 0 (the last slot's carry out of 32 bits) is skipped as well.
    const u32 mask = (1u << m_saltBits) - 1;
    // The changed salt makes references to the old tile fail the comparison in later lookups. With
    // 11 salt bits the mask is 2047, so 2047 steps to 0 and the loop goes on to 1.
    do {
        tile->salt = (tile->salt + 1) & mask;
    } while (tile->salt == 0 || EncodePolyId(tile->salt, static_cast<u32>(tile - m_tiles), 0) == 0);
    // A null header marks the slot as empty for GetTileAt, GetTileByPolyRef and the loops over
    // m_tiles.
    tile->header = nullptr;
    tile->flags = 0;
    tile->linksFreeList = 0;
    tile->polys = nullptr;
    tile->verts = nullptr;
    tile->links = nullptr;
    tile->detailMeshes = nullptr;
    tile->detailVerts = nullptr;
    tile->detailTris = nullptr;
    tile->bvTree = nullptr;
    tile->offMeshCons = nullptr;
    // Goes to the head of the free list, so this slot is the next one handed out.
    tile->next = m_nextFree;
    m_nextFree = tile;
    return 1;
}

u32 SNMNavMesh::AllocLink(SNMMeshTile* tile) {
    // A tile has a fixed number of link records. When they run out SNM_NULL_LINK comes back,
    // PushLink does nothing with it, and that connection is simply absent.
    if (tile->linksFreeList == SNM_NULL_LINK) return SNM_NULL_LINK;
    const u32 link = tile->linksFreeList;
    tile->linksFreeList = tile->links[link].next;
    return link;
}

void SNMNavMesh::FreeLink(SNMMeshTile* tile, u32 link) {
    tile->links[link].next = tile->linksFreeList;
    tile->linksFreeList = link;
}

namespace {

// Pushes a link at the head of a polygon's list; nothing when the tile has no free link left.
void PushLink(SNMNavMesh* mesh, SNMMeshTile* tile, SNMPoly& poly, u32 idx, u32 ref, u8 edge, u8 side, u8 bmin,
              u8 bmax) {
    (void)mesh;
    if (idx == SNM_NULL_LINK) return;
    SNMPolyLink& link = tile->links[idx];
    link.ref = ref;
    link.edge = edge;
    link.side = side;
    link.bmin = bmin;
    link.bmax = bmax;
    link.next = poly.firstLink;
    poly.firstLink = idx;
}

}  // namespace

void SNMNavMesh::ConnectIntLinks(SNMMeshTile* tile) {
    const u32 base = GetTilePolyRefBase(tile);
    for (i32 i = 0; i < tile->header->polyCount; ++i) {
        SNMPoly& poly = tile->polys[i];
        // Set before the off-mesh test because BaseOffMeshLinks pushes onto the lists of
        // connection polygons too.
        poly.firstLink = SNM_NULL_LINK;
        if (poly.GetType() == SNM_POLYTYPE_OFFMESH_CONNECTION) continue;
        // Backwards, so that each list ends up in ascending edge order.
        for (i32 j = poly.vertCount - 1; j >= 0; --j) {
            const u16 code = poly.neis[j];
            if (code == 0 || (code & SNM_EXT_LINK)) continue;
            // The polygon bits of base are zero, so OR puts the index in: code 5 links to polygon
            // 4. Side 0xFF marks a link inside the tile, which UnconnectExtLinks leaves in place
            // when it is asked for a side from 0 to 7.
            PushLink(this, tile, poly, AllocLink(tile), base | static_cast<u32>(code - 1), static_cast<u8>(j), 0xFF,
                     0, 0);
        }
    }
}

void SNMNavMesh::BaseOffMeshLinks(SNMMeshTile* tile) {
    const u32 base = GetTilePolyRefBase(tile);
    const SNMTileHeader* h = tile->header;
    for (i32 i = 0; i < h->offMeshConCount; ++i) {
        SNMOffMeshLink& con = tile->offMeshCons[i];
        SNMPoly& poly = tile->polys[con.poly];
        for (i32 j = 0; j < 2; ++j) {
            // A far end with a side other than 0xFF lies in a neighbouring tile and is left to
            // ConnectExtOffMeshLinks.
            if (j == 1 && con.side != 0xFF) continue;
            const i32 ext[3] = {con.rad, h->walkableClimb, con.rad};
            const i32* p = &con.pos[j * 3];
            i32 nearest[3];
            const u32 ref = IfindNearestPolyInTile(tile, p, ext, 0, nearest);
            if (!ref) continue;
            const i64 dx = static_cast<i64>(nearest[0]) - p[0], dz = static_cast<i64>(nearest[2]) - p[2];
            // The corners of the search box reach farther than the radius: with rad 100 an offset
            // of (80, 80) fits the box, but 12800 exceeds 10000 and is rejected.
            if (dx * dx + dz * dz > static_cast<i64>(con.rad) * con.rad) continue;
            // Moves the connection's end vertex onto the mesh, replacing the position stored in
            // the blob.
            std::memcpy(&tile->verts[poly.verts[j] * 3], nearest, sizeof(nearest));
            PushLink(this, tile, poly, AllocLink(tile), ref, static_cast<u8>(j), 0xFF, 0, 0);
            // The start gets a link back from the ground polygon so that the connection can be
            // entered there; the far end gets one only for a two-way connection.
            if (j == 0 || (con.flags & SNM_OFFMESH_CON_BIDIR)) {
                SNMPoly& landPoly = tile->polys[ref & ((1u << m_polyBits) - 1)];
                PushLink(this, tile, landPoly, AllocLink(tile), base | con.poly, 0, 0xFF, 0, 0);
            }
        }
    }
}

void SNMNavMesh::ConnectExtLinks(SNMMeshTile* tile, SNMMeshTile* nei, i32 side) {
    if (!tile || !nei) return;
    const i32 back = OppositeTile(side);
    // Neither way has an edge to link when one tile has none on the shared side.
    if (!(tile->portalSides & (1u << side)) || !(nei->portalSides & (1u << back))) return;
    // Each tile's edges on the shared side, gathered once in polygon and edge order: the order the links are
    // made in, tile's first, and the order a polygon's candidates across are taken in.
    struct SEdge {
        i32 poly, edge;
        const i32* va;
        const i32* vb;
    };
    // Kept per thread so that their capacity carries over between calls; gather clears the edge
    // lists and link refills rects, so nothing old is read.
    thread_local std::vector<SEdge> here, there;
    thread_local std::vector<std::array<i64, 4>> rects;
    auto gather = [](const SNMMeshTile* t, i32 s, std::vector<SEdge>& out) {
        out.clear();
        const u16 m = static_cast<u16>(SNM_EXT_LINK | s);
        for (i32 i = 0; i < t->header->polyCount; ++i) {
            const SNMPoly& poly = t->polys[i];
            for (i32 j = 0; j < poly.vertCount; ++j) {
                if (poly.neis[j] != m) continue;
                out.push_back({i, j, &t->verts[poly.verts[j] * 3], &t->verts[poly.verts[(j + 1) % poly.vertCount] * 3]});
            }
        }
    };
    // src's edges through side s to the polygons of dst beside them, measured with dst's climb.
    auto link = [&](SNMMeshTile* src, const std::vector<SEdge>& own, const SNMMeshTile* dst,
                    const std::vector<SEdge>& facing, i32 s) {
        const i32 climb = dst->header->walkableClimb;
        const u32 base = GetTilePolyRefBase(dst);
        const int ax = (s == 0 || s == 4) ? 2 : 0;
        rects.resize(facing.size());
        for (size_t f = 0; f < facing.size(); ++f) SlabRect(facing[f].va, facing[f].vb, s, climb, rects[f].data());
        for (const SEdge& e : own) {
            u32 con[4];
            i32 area[8];
            i32 n = 0;
            i64 r[4];
            SlabRect(e.va, e.vb, s, climb, r);
            // A polygon connects once, by its first overlapping edge; at most four connect.
            i32 last = -1;
            for (size_t f = 0; f < facing.size() && n < 4; ++f) {
                // Comparing with the last match alone is enough because gather lists a polygon's
                // edges next to one another.
                if (facing[f].poly == last) continue;
                const i64* q = rects[f].data();
                if (r[0] > q[2] || r[2] < q[0] || r[1] > q[3] || r[3] < q[1]) continue;
                area[n * 2] = static_cast<i32>(std::max(r[0], q[0]));
                area[n * 2 + 1] = static_cast<i32>(std::min(r[2], q[2]));
                con[n++] = base | static_cast<u32>(facing[f].poly);
                last = facing[f].poly;
            }
            const float lo = static_cast<float>(std::min(e.va[ax], e.vb[ax]));
            const float span = static_cast<float>(std::max(e.va[ax], e.vb[ax])) - lo;
            SNMPoly& poly = src->polys[e.poly];
            for (i32 k = 0; k < n; ++k) {
                // Fractions run from the edge's lower end, measured on its untrimmed length. An
                // edge from 0 to 100 facing one from 50 to 200 overlaps from 51 to 99 after
                // trimming, which gives 0.51 and 0.99, stored as 130 and 252.
                const float tmin = (static_cast<float>(area[k * 2]) - lo) / span;
                const float tmax = (static_cast<float>(area[k * 2 + 1]) - lo) / span;
                PushLink(this, src, poly, AllocLink(src), con[k], static_cast<u8>(e.edge), static_cast<u8>(s),
                         PortalByte(tmin), PortalByte(tmax));
            }
        }
    };
    gather(tile, side, here);
    gather(nei, back, there);
    // Each direction draws on the free links of the tile it starts from, so a neighbour already in
    // place needs spare records too.
    link(tile, here, nei, there, side);
    link(nei, there, tile, here, back);
}

// Joins the far ends of target's connections to polygons of tile, where side is the direction from
// tile to target. Search, radius test and vertex move match BaseOffMeshLinks, but the links carry
// a side from 0 to 7 instead of 0xFF, so UnconnectExtLinks can find them when either tile goes.
void SNMNavMesh::ConnectExtOffMeshLinks(SNMMeshTile* tile, SNMMeshTile* target, i32 side) {
    if (!tile || !target) return;
    const u8 oppositeSide = static_cast<u8>(OppositeTile(side));
    const u32 targetBase = GetTilePolyRefBase(target);
    for (i32 i = 0; i < target->header->offMeshConCount; ++i) {
        SNMOffMeshLink& con = target->offMeshCons[i];
        if (con.side != oppositeSide) continue;
        SNMPoly& conPoly = target->polys[con.poly];
        const i32 ext[3] = {con.rad, target->header->walkableClimb, con.rad};
        const i32* p = &con.pos[3];
        i32 nearest[3];
        const u32 ref = IfindNearestPolyInTile(tile, p, ext, 0, nearest);
        if (!ref) continue;
        const i64 dx = static_cast<i64>(nearest[0]) - p[0], dz = static_cast<i64>(nearest[2]) - p[2];
        if (dx * dx + dz * dz > static_cast<i64>(con.rad) * con.rad) continue;
        std::memcpy(&target->verts[conPoly.verts[1] * 3], nearest, sizeof(nearest));
        PushLink(this, target, conPoly, AllocLink(target), ref, 1, oppositeSide, 0, 0);
        if (con.flags & SNM_OFFMESH_CON_BIDIR) {
            SNMPoly& landPoly = tile->polys[ref & ((1u << m_polyBits) - 1)];
            PushLink(this, tile, landPoly, AllocLink(tile), targetBase | con.poly, 0, static_cast<u8>(side), 0, 0);
        }
    }
}

void SNMNavMesh::UnconnectExtLinks(SNMMeshTile* tile, i32 side) {
    if (!tile) return;
    for (i32 i = 0; i < tile->header->polyCount; ++i) {
        SNMPoly& poly = tile->polys[i];
        u32 j = poly.firstLink;
        u32 pj = SNM_NULL_LINK;
        while (j != SNM_NULL_LINK) {
            // Read before FreeLink, which overwrites next with the head of the free list.
            const u32 next = tile->links[j].next;
            if (tile->links[j].side == side) {
                if (pj == SNM_NULL_LINK) poly.firstLink = next;
                else tile->links[pj].next = next;
                FreeLink(tile, j);
            } else {
                pj = j;
            }
            j = next;
        }
    }
}

SNMMeshTile* SNMNavMesh::GetNeighbourTileAt(i32 x, i32 y, i32 side) const {
    // Unsigned addition wraps at the ends of the 32-bit range, where a signed sum would be
    // undefined.
    return GetTileAt(static_cast<i32>(static_cast<u32>(x) + static_cast<u32>(kDirX[side])),
                     static_cast<i32>(static_cast<u32>(y) + static_cast<u32>(kDirY[side])));
}

SNMMeshTile* SNMNavMesh::GetTileAt(i32 x, i32 y) const {
    if (!m_posLookup) return nullptr;
    for (SNMMeshTile* tile = m_posLookup[TileHash(x, y, m_tileLutMask)]; tile; tile = tile->next) {
        // Different positions can share a bucket, so the position itself has to match.
        if (tile->header && tile->header->x == x && tile->header->y == y) return tile;
    }
    return nullptr;
}

u32 SNMNavMesh::GetTileRefAt(i32 x, i32 y) const { return GetTileRef(GetTileAt(x, y)); }

u32 SNMNavMesh::GetTileRef(const SNMMeshTile* tile) const {
    if (!tile) return 0;
    // The slot number comes from pointer subtraction, so tile must be an element of m_tiles. With
    // polygon index 0 this is also the reference of the tile's first polygon.
    return EncodePolyId(tile->salt, static_cast<u32>(tile - m_tiles), 0);
}

const SNMMeshTile* SNMNavMesh::GetTileByRef(u32 ref) const {
    if (!ref) return nullptr;
    u32 salt, slot, ip;
    DecodePolyId(ref, salt, slot, ip);
    if (slot >= static_cast<u32>(m_maxTiles)) return nullptr;
    // Checks slot and salt; GetTileByPolyRef also asks for a header and a polygon index in range.
    if (m_tiles[slot].salt != salt) return nullptr;
    return &m_tiles[slot];
}

const SNMMeshTile* SNMNavMesh::GetTileByPolyRef(u32 ref, i32* polyIndex) const {
    if (!ref || !m_tiles) return nullptr;
    u32 salt, slot, ip;
    DecodePolyId(ref, salt, slot, ip);
    if (slot >= static_cast<u32>(m_maxTiles)) return nullptr;
    const SNMMeshTile* tile = &m_tiles[slot];
    // Turns away outdated references, empty slots and indexes past the tile's polygons, so callers
    // can use polyIndex on polys directly.
    if (tile->salt != salt || !tile->header || ip >= static_cast<u32>(tile->header->polyCount)) return nullptr;
    if (polyIndex) *polyIndex = static_cast<i32>(ip);
    return tile;
}

const SNMPoly* SNMNavMesh::GetPolyByRef(u32 ref) const {
    i32 ip = 0;
    const SNMMeshTile* tile = GetTileByPolyRef(ref, &ip);
    return tile ? &tile->polys[ip] : nullptr;
}

const SNMPolyLink* SNMNavMesh::GetPolyLinksByRef(u32 ref) const {
    const SNMMeshTile* tile = GetTileByPolyRef(ref, nullptr);
    // This is the tile's whole link array, to be entered at a polygon's firstLink.
    // GetPolyVertsByRef likewise returns the tile's whole vertex array, which the polygon's verts
    // index.
    return tile ? tile->links : nullptr;
}

const i32* SNMNavMesh::GetPolyVertsByRef(u32 ref) const {
    const SNMMeshTile* tile = GetTileByPolyRef(ref, nullptr);
    return tile ? tile->verts : nullptr;
}

u16 SNMNavMesh::GetPolyFlags(u32 ref) const {
    const SNMPoly* poly = GetPolyByRef(ref);
    // A reference that does not resolve reads as 0, the same as a polygon without flags.
    return poly ? poly->flags : 0;
}

i32 SNMNavMesh::SetPolyFlags(u32 ref, u16 flags) {
    // The flags live in the tile's blob, so a change lasts as long as that buffer unless
    // StoreTileState saves it.
    SNMPoly* poly = const_cast<SNMPoly*>(GetPolyByRef(ref));
    if (!poly) return 0;
    poly->flags = flags;
    return 1;
}

u8 SNMNavMesh::GetPolyArea(u32 ref) const {
    const SNMPoly* poly = GetPolyByRef(ref);
    return poly ? poly->GetArea() : 0;
}

i32 SNMNavMesh::SetPolyArea(u32 ref, u8 area) {
    SNMPoly* poly = const_cast<SNMPoly*>(GetPolyByRef(ref));
    if (!poly) return 0;
    poly->SetArea(area);
    return 1;
}

void SNMNavMesh::SetAreaCost(i32 area, i32 cost) {
    if (area >= 0 && area < 64) m_areaCost[area] = cost;
}

// -1 stands for an area outside 0 to 63, which SetAreaCost ignores.
i32 SNMNavMesh::GetAreaCost(i32 area) const { return area >= 0 && area < 64 ? m_areaCost[area] : -1; }

i32 SNMNavMesh::GetTileStateSize(const SNMMeshTile* tile) const {
    if (!tile || !tile->header) return 0;
    // Magic, version and reference take 12 bytes and each polygon 4, so 10 polygons need 52. An
    // empty tile gives 0, which StoreTileState and RestoreTileState treat as failure.
    return 12 + 4 * tile->header->polyCount;
}

i32 SNMNavMesh::StoreTileState(const SNMMeshTile* tile, u8* data, i32 maxDataSize) const {
    const i32 size = GetTileStateSize(tile);
    if (!size || !data || maxDataSize < size) return 0;
    const u32 magic = SNM_TILE_STATE_MAGIC, ref = GetTileRef(tile);
    const i32 version = SNM_TILE_STATE_VERSION;
    std::memcpy(data, &magic, 4);
    std::memcpy(data + 4, &version, 4);
    std::memcpy(data + 8, &ref, 4);
    for (i32 i = 0; i < tile->header->polyCount; ++i) {
        u8* rec = data + 12 + 4 * i;
        std::memcpy(rec, &tile->polys[i].flags, 2);
        rec[2] = tile->polys[i].GetArea();
        rec[3] = 0;
    }
    return 1;
}

i32 SNMNavMesh::RestoreTileState(SNMMeshTile* tile, const u8* data, i32 maxDataSize) {
    const i32 size = GetTileStateSize(tile);
    if (!size || !data || maxDataSize < size) return 0;
    u32 magic, ref;
    i32 version;
    std::memcpy(&magic, data, 4);
    std::memcpy(&version, data + 4, 4);
    std::memcpy(&ref, data + 8, 4);
    // The reference includes the salt, so a state fits the very tile it was taken from. Once that
    // tile has been removed, it must come back through AddTile with the old reference as lastRef
    // before its state can be restored.
    if (magic != SNM_TILE_STATE_MAGIC || version != SNM_TILE_STATE_VERSION || ref != GetTileRef(tile)) return 0;
    for (i32 i = 0; i < tile->header->polyCount; ++i) {
        const u8* rec = data + 12 + 4 * i;
        std::memcpy(&tile->polys[i].flags, rec, 2);
        tile->polys[i].SetArea(rec[2]);
    }
    return 1;
}

i32 SNMNavMesh::IsPointerLicit(const SNMMeshTile* tile, const void* address) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    const uintptr_t d = reinterpret_cast<uintptr_t>(tile->data);
    // The end address counts as inside, because an empty section may start there and the check of
    // a whole record passes the address just behind it.
    return a >= d && a <= d + static_cast<uintptr_t>(tile->dataSize);
}

// Returns 0 and the position of the first tile, in slot order, that has an address outside its
// data; otherwise 1, with x and y at -1. Polygons, vertices and detail triangles are checked
// first, and the links and bvTree are followed only if those passed.
i32 SNMNavMesh::CheckNavMeshDate(i32& x, i32& y) const {
    x = y = -1;
    // Addresses are compared as numbers: a bad count must not make a pointer that the language forbids.
    auto at = [](const void* base, i64 index, i64 size) {
        return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) +
                                             static_cast<uintptr_t>(index * size));
    };
    for (i32 t = 0; t < m_maxTiles; ++t) {
        const SNMMeshTile* tile = &m_tiles[t];
        const SNMTileHeader* h = tile->header;
        if (!h) continue;
        bool ok = true;
        auto in = [&](const void* p) {
            // One failure sticks: ok stays false for the rest of the tile, which ends its loops.
            if (ok && !IsPointerLicit(tile, p)) ok = false;
            return ok;
        };
        // A record whose fields are read must lie whole in the tile's data, its end as well as its start.
        auto whole = [&](const void* p, i64 size) { return in(p) && in(at(p, 1, size)); };
        for (i32 i = 0; i < h->polyCount && ok; ++i) {
            const SNMPoly* poly = static_cast<const SNMPoly*>(at(tile->polys, i, sizeof(SNMPoly)));
            if (!whole(poly, sizeof(SNMPoly))) break;
            const i32 nv = poly->vertCount;
            if (poly->GetType() == SNM_POLYTYPE_OFFMESH_CONNECTION) {
                in(at(tile->offMeshCons, i - h->offMeshBase, sizeof(SNMOffMeshLink)));
                continue;
            }
            for (i32 j = 0; j < nv && ok; ++j) {
                in(&poly->verts[j]);
                in(&poly->verts[(j + 1) % nv]);
                if (!ok) break;
                in(at(tile->verts, poly->verts[j], 12));
                in(at(tile->verts, poly->verts[(j + 1) % nv], 12));
                in(&poly->neis[j]);
            }
            const SNMDetailMesh* dm = static_cast<const SNMDetailMesh*>(at(tile->detailMeshes, i, 8));
            if (!whole(dm, 8)) break;
            for (i32 k = 0; k < dm->triCount && ok; ++k) {
                const u8* tri = static_cast<const u8*>(at(tile->detailTris, dm->triBase + k, 4));
                if (!whole(tri, 4)) break;
                for (int m = 0; m < 3 && ok; ++m) {
                    if (tri[m] < nv) {
                        if (in(&poly->verts[tri[m]])) in(at(tile->verts, poly->verts[tri[m]], 12));
                    } else {
                        in(at(tile->detailVerts, dm->vertBase + tri[m] - nv, 12));
                    }
                }
            }
        }
        for (i32 i = 0; i < h->polyCount && ok; ++i) {
            const SNMPoly* poly = &tile->polys[i];
            const i32 nv = poly->vertCount;
            for (u32 l = poly->firstLink; l != SNM_NULL_LINK && ok; l = tile->links[l].next) {
                const SNMPolyLink* link = static_cast<const SNMPolyLink*>(at(tile->links, l, sizeof(SNMPolyLink)));
                // Checked before the link's fields are read and before the loop step reads next
                // through the same index.
                if (!whole(link, sizeof(SNMPolyLink))) break;
                // A polygon without vertices would make the remainder below divide by zero.
                if (nv == 0) {
                    ok = false;
                    break;
                }
                if (poly->GetType() == SNM_POLYTYPE_OFFMESH_CONNECTION) {
                    if (in(&poly->verts[link->edge % SNM_VERTS_PER_POLYGON]))
                        in(at(tile->verts, poly->verts[link->edge % SNM_VERTS_PER_POLYGON], 12));
                    in(link);
                } else {
                    const i32 e0 = link->edge % SNM_VERTS_PER_POLYGON, e1 = (link->edge + 1) % nv;
                    in(&poly->verts[e0]);
                    in(&poly->verts[e1]);
                    if (ok) {
                        in(at(tile->verts, poly->verts[e0], 12));
                        in(at(tile->verts, poly->verts[e1], 12));
                    }
                }
            }
        }
        if (ok && tile->bvTree) {
            in(tile->bvTree);
            in(at(tile->bvTree, h->bvNodeCount, sizeof(SNMBVNode)));
            for (i32 i = 0; i < h->bvNodeCount && ok; ++i) {
                const SNMBVNode* node = &tile->bvTree[i];
                // Subtracting the negative value moves forward: node 4 holding -3 leads to node 7.
                // A skip to just behind the last node is accepted.
                if (node->i < 0) in(at(tile->bvTree, i - static_cast<i64>(node->i), sizeof(SNMBVNode)));
                else in(at(tile->polys, node->i, sizeof(SNMPoly)));
            }
        }
        if (!ok) {
            x = h->x;
            y = h->y;
            return 0;
        }
    }
    return 1;
}

i32 SNMNavMesh::GetpolysCount() const {
    i32 n = 0;
    for (i32 i = 0; i < m_maxTiles; ++i) {
        // polyCount includes the off-mesh connection polygons, so they are counted too.
        if (m_tiles[i].header) n += m_tiles[i].header->polyCount;
    }
    return n;
}

void SNMNavMesh::GetMapMin(i32* out) const { std::memcpy(out, m_orig, sizeof(m_orig)); }
void SNMNavMesh::GetMapMax(i32* out) const { std::memcpy(out, m_max, sizeof(m_max)); }
void SNMNavMesh::GetMapBox(i32* outMin, i32* outMax) const {
    GetMapMin(outMin);
    GetMapMax(outMax);
}

void SNMNavMesh::CalcTileLoc(const i32* pos, i32& tx, i32& ty) const {
    // The two shifts together give the tile edge. The right shift rounds toward minus infinity, so
    // with a sum of 12 an offset of 5000 gives tile 1 and an offset of -1 gives tile -1, not 0.
    // Nothing is clamped to the map box, so the result may name a position without a tile.
    const i32 s = m_params.tileShift + m_params.bvShift;
    const u32 sh = static_cast<u32>(s) & 31u;
    tx = static_cast<i32>((static_cast<i64>(pos[0]) - m_orig[0]) >> sh);
    ty = static_cast<i32>((static_cast<i64>(pos[2]) - m_orig[2]) >> sh);
}
