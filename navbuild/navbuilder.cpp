/*
 * Packs a polygon mesh, its detail mesh and its off-mesh connections into one contiguous tile
 * block, and converts such blocks between byte orders. SNMCreateNavMeshData counts first,
 * allocates once, then fills the sections in a fixed order, with a bounding volume tree over the
 * ground polygons near the end. SNMNavMeshDataSwapEndian walks the same order, so a change to the
 * layout must be made in both. It also reads its counts from a native header: swap the header
 * first when converting to native order, and last when converting away from it.
 */
#include "navbuild/navbuilder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "nav/navtilemath.h"
#include "navbuild/navbuildlog.h"

namespace {

// Box of one polygon in whole cells, with the polygon's index. Sorting moves the items around, so
// the index is what ties a leaf back to its polygon.
struct BVItem {
    u16 bmin[3];
    u16 bmax[3];
    int i;
};

// The three comparisons order items by the low side of their box on one axis. Ties return 0, and
// qsort does not promise any order among them.
int compareItemX(const void* va, const void* vb) {
    const BVItem* a = static_cast<const BVItem*>(va);
    const BVItem* b = static_cast<const BVItem*>(vb);
    return a->bmin[0] < b->bmin[0] ? -1 : (a->bmin[0] > b->bmin[0] ? 1 : 0);
}
int compareItemY(const void* va, const void* vb) {
    const BVItem* a = static_cast<const BVItem*>(va);
    const BVItem* b = static_cast<const BVItem*>(vb);
    return a->bmin[1] < b->bmin[1] ? -1 : (a->bmin[1] > b->bmin[1] ? 1 : 0);
}
int compareItemZ(const void* va, const void* vb) {
    const BVItem* a = static_cast<const BVItem*>(va);
    const BVItem* b = static_cast<const BVItem*>(vb);
    return a->bmin[2] < b->bmin[2] ? -1 : (a->bmin[2] > b->bmin[2] ? 1 : 0);
}

// Builds the tree over items [imin, imax), parent first, then the left and right halves, so the
// nodes form one flat array. The range must hold at least one item. n items take 2n - 1 nodes.
void subdivide(BVItem* items, int count, int imin, int imax, int& curNode, SNMBVNode* nodes) {
    const int inum = imax - imin;
    const int icur = curNode;
    SNMBVNode& node = nodes[curNode++];
    if (inum == 1) {
        std::memcpy(node.bmin, items[imin].bmin, sizeof(node.bmin));
        std::memcpy(node.bmax, items[imin].bmax, sizeof(node.bmax));
        node.i = items[imin].i;
        return;
    }
    std::memcpy(node.bmin, items[imin].bmin, sizeof(node.bmin));
    std::memcpy(node.bmax, items[imin].bmax, sizeof(node.bmax));
    for (int i = imin + 1; i < imax; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (items[i].bmin[k] < node.bmin[k]) node.bmin[k] = items[i].bmin[k];
            if (items[i].bmax[k] > node.bmax[k]) node.bmax[k] = items[i].bmax[k];
        }
    }
    // Sorts along the longest side of the box; ties go to x, then y. Sides of 4, 9 and 9 choose y.
    const int x = node.bmax[0] - node.bmin[0], y = node.bmax[1] - node.bmin[1], z = node.bmax[2] - node.bmin[2];
    int axis = 0;
    if (y > x) axis = 1;
    if (z > (x > y ? x : y)) axis = 2;
    std::qsort(items + imin, static_cast<size_t>(inum), sizeof(BVItem),
               axis == 0 ? compareItemX : (axis == 1 ? compareItemY : compareItemZ));
    // Splits by count rather than position, so both halves are non-empty whenever there are two or
    // more items, and the recursion ends.
    const int isplit = imin + inum / 2;
    subdivide(items, count, imin, isplit, curNode, nodes);
    subdivide(items, count, isplit, imax, curNode, nodes);
    // A leaf holds a polygon index, 0 or more; an inner node holds minus the size of its subtree,
    // itself included. A search that misses the box can jump that far ahead. The root over 3 items
    // gets -5.
    node.i = -(curNode - icur);
}

inline u16 ToCell(float v) { return static_cast<u16>(static_cast<int>(v)); }

// Reverses the bytes in place through a byte pointer, so the value's type and alignment do not
// matter. Applying it twice restores the value.
void Swap2(void* p) {
    u8* b = static_cast<u8*>(p);
    std::swap(b[0], b[1]);
}
void Swap4(void* p) {
    u8* b = static_cast<u8*>(p);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}

}  // namespace

// Tells on which side of the tile a point lies, from x and z alone: 0, 2, 4 and 6 for +x, +z, -x
// and -z, odd numbers for the corners, 0xff for inside. The high edge counts as outside and the
// low edge as inside, so a point on the seam of two adjoining tiles belongs to one of them. Past
// both high edges, 1 | 2 = 3 gives side 1.
unsigned char classifyOffMeshPoint(const float* pt, const float* bmin, const float* bmax) {
    const int xp = 1, zp = 2, xm = 4, zm = 8;
    int outcode = 0;
    outcode |= pt[0] >= bmax[0] ? xp : 0;
    outcode |= pt[2] >= bmax[2] ? zp : 0;
    outcode |= pt[0] < bmin[0] ? xm : 0;
    outcode |= pt[2] < bmin[2] ? zm : 0;
    switch (outcode) {
        case xp: return 0;
        case xp | zp: return 1;
        case zp: return 2;
        case xm | zp: return 3;
        case xm: return 4;
        case xm | zm: return 5;
        case zm: return 6;
        case xp | zm: return 7;
        default: return 0xff;
    }
}

// On success the caller owns the block and releases it with delete[]. On failure it returns false
// and leaves outData and outDataSize untouched.
bool SNMCreateNavMeshData(SNMNavMeshCreateParams* params, unsigned char** outData, int* outDataSize) {
    if (!params || params->nvp > SNM_VERTS_PER_POLYGON) return false;
    // Index 0xffff marks an unused polygon corner, so the vertex count has to stay below it.
    if (params->vertCount == 0 || params->vertCount >= 0xffff) return false;
    if (!params->verts || !params->polyCount || !params->polys) return false;
    if (!params->detailMeshes || !params->detailVerts || !params->detailTris) return false;
    if (!params->detailVertsCount || !params->detailTriCount) return false;
    const int nvp = params->nvp;

    // Two entries per connection: the class of its start, then of its end.
    std::vector<u8> conClass(static_cast<size_t>(params->offMeshConCount) * 2);
    int storedOffMesh = 0, offMeshLinks = 0;
    for (int i = 0; i < params->offMeshConCount; ++i) {
        const float* p = &params->offMeshConVerts[i * 6];
        conClass[i * 2] = classifyOffMeshPoint(p, params->bmin, params->bmax);
        conClass[i * 2 + 1] = classifyOffMeshPoint(p + 3, params->bmin, params->bmax);
        // The tile containing the start stores the connection, wherever it ends. The loops below
        // skip the others by this same test.
        if (conClass[i * 2] == 0xff) ++storedOffMesh;
        // Every end inside reserves a link, also the landing end of a connection stored by another tile.
        if (conClass[i * 2] == 0xff) ++offMeshLinks;
        if (conClass[i * 2 + 1] == 0xff) ++offMeshLinks;
    }

    const int ts = params->tileSize;
    // Returns the side code of an edge lying wholly on a tile border, or 0. With tileSize 64, an
    // edge from x 64 to x 64 is on side 0. Callers skip it when tileSize is 0, as edges along
    // coordinate 0 would otherwise pass for borders.
    auto portal = [&](const u16* va, const u16* vb) -> u16 {
        if (va[0] == ts && vb[0] == ts) return SNM_EXT_LINK | 0;
        if (va[2] == ts && vb[2] == ts) return SNM_EXT_LINK | 2;
        if (va[0] == 0 && vb[0] == 0) return SNM_EXT_LINK | 4;
        if (va[2] == 0 && vb[2] == 0) return SNM_EXT_LINK | 6;
        return 0;
    };
    int edgeCount = 0, portalCount = 0;
    long long uniqueDetailVerts = 0;
    for (int i = 0; i < params->polyCount; ++i) {
        const u16* p = &params->polys[i * 2 * nvp];
        int nv = 0;
        for (int j = 0; j < nvp && p[j] != 0xffff; ++j) {
            ++nv;
            ++edgeCount;
            if (ts >= 1) {
                // The last corner connects back to the first, whether the polygon fills all nvp
                // slots or ends early at 0xffff.
                const int nj = (j + 1 >= nvp || p[j + 1] == 0xffff) ? 0 : j + 1;
                if (portal(&params->verts[p[j] * 3], &params->verts[p[nj] * 3])) ++portalCount;
            }
        }
        // The first nv detail vertices repeat the polygon's own corners and are not stored again:
        // 9 detail vertices on a 6-corner polygon add 3.
        uniqueDetailVerts += params->detailMeshes[i * 4 + 1] - nv;
    }
    // Detail meshes keep their vertex and triangle bases in 16 bits, so larger totals could not be
    // addressed.
    if (uniqueDetailVerts > 0xffff || params->detailTriCount > 0xffff) {
        if (SNBLog* log = SNBGetLog())
            log->Log(SNB_LOG_ERROR, "Tile data: %lld detail vertices and %d detail triangles, more than %d.", uniqueDetailVerts,
                     params->detailTriCount, 0xffff);
        return false;
    }

    // A stored connection adds two vertices and one two-corner polygon behind the ground ones.
    const int totVertCount = params->vertCount + storedOffMesh * 2;
    const int totPolyCount = params->polyCount + storedOffMesh;
    // One link per edge, two more for an edge on the tile border and two for a connection end
    // inside: 10 edges, 2 on the border, and 1 end give 10 + 4 + 2 = 16.
    const int maxLinkCount = edgeCount + portalCount * 2 + offMeshLinks * 2;
    const int nUnique = static_cast<int>(uniqueDetailVerts);
    const int headerSize = static_cast<int>(sizeof(SNMTileHeader));
    const int vertsSize = 12 * totVertCount;
    const int polysSize = static_cast<int>(sizeof(SNMPoly)) * totPolyCount;
    const int linksSize = static_cast<int>(sizeof(SNMPolyLink)) * maxLinkCount;
    const int detailMeshesSize = static_cast<int>(sizeof(SNMDetailMesh)) * params->polyCount;
    const int detailVertsSize = 12 * nUnique;
    const int detailTrisSize = 4 * params->detailTriCount;
    // The tree needs one node fewer than two per polygon; the spare node stays zero but is
    // included in bvNodeCount.
    const int bvTreeSize = static_cast<int>(sizeof(SNMBVNode)) * params->polyCount * 2;
    const int offMeshSize = static_cast<int>(sizeof(SNMOffMeshLink)) * storedOffMesh;
    const int dataSize = headerSize + vertsSize + polysSize + linksSize + detailMeshesSize + detailVertsSize +
                         detailTrisSize + bvTreeSize + offMeshSize;

    unsigned char* data = new (std::nothrow) unsigned char[static_cast<size_t>(dataSize)];
    if (!data) return false;
    // Zeroing matters beyond tidiness: the link section, unused polygon corners and the spare tree
    // node are not written later.
    std::memset(data, 0, static_cast<size_t>(dataSize));
    unsigned char* d = data;
    SNMTileHeader* header = reinterpret_cast<SNMTileHeader*>(d);
    d += headerSize;
    i32* navVerts = reinterpret_cast<i32*>(d);
    d += vertsSize;
    SNMPoly* navPolys = reinterpret_cast<SNMPoly*>(d);
    // Steps over the links as well, leaving that section zeroed.
    d += polysSize + linksSize;
    SNMDetailMesh* navDMeshes = reinterpret_cast<SNMDetailMesh*>(d);
    d += detailMeshesSize;
    i32* navDVerts = reinterpret_cast<i32*>(d);
    d += detailVertsSize;
    u8* navDTris = d;
    d += detailTrisSize;
    SNMBVNode* navBvtree = reinterpret_cast<SNMBVNode*>(d);
    d += bvTreeSize;
    SNMOffMeshLink* offMeshCons = reinterpret_cast<SNMOffMeshLink*>(d);

    header->magic = SNM_TILE_MAGIC;
    header->version = SNM_TILE_VERSION;
    header->x = params->tileX;
    header->y = params->tileY;
    header->userId = static_cast<i32>(params->userId);
    header->polyCount = totPolyCount;
    header->vertCount = totVertCount;
    header->maxLinkCount = maxLinkCount;
    header->detailMeshCount = params->polyCount;
    header->detailVertCount = nUnique;
    header->detailTriCount = params->detailTriCount;
    header->bvNodeCount = params->polyCount * 2;
    header->offMeshConCount = storedOffMesh;
    // Polygon indices from here on are off-mesh connections; the ones below are ground polygons.
    header->offMeshBase = params->polyCount;
    header->walkableHeight = FtoI(params->walkableHeight);
    header->walkableRadius = FtoI(params->walkableRadius);
    header->walkableClimb = FtoI(params->walkableClimb);
    VcopyFtoI(header->bmin, params->bmin);
    VcopyFtoI(header->bmax, params->bmax);
    header->cellSize = FtoI(params->cs);

    const float* bmin = params->bmin;
    const float cs = params->cs, ch = params->ch;
    for (int i = 0; i < params->vertCount; ++i) {
        const u16* iv = &params->verts[i * 3];
        // Cells are turned into world positions. With bmin x at 100 and cs at 0.5, cell 10 lands
        // at 105.
        const float v[3] = {bmin[0] + iv[0] * cs, bmin[1] + iv[1] * ch, bmin[2] + iv[2] * cs};
        VcopyFtoI(&navVerts[i * 3], v);
    }
    // n counts stored connections, not input ones. The vertex, polygon and link loops skip the
    // same entries in the same order, so the same n refers to the same connection in all three.
    int n = 0;
    for (int i = 0; i < params->offMeshConCount; ++i) {
        if (conClass[i * 2] != 0xff) continue;
        const float* linkv = &params->offMeshConVerts[i * 6];
        VcopyFtoI(&navVerts[(params->vertCount + n * 2) * 3], linkv);
        VcopyFtoI(&navVerts[(params->vertCount + n * 2 + 1) * 3], linkv + 3);
        ++n;
    }

    for (int i = 0; i < params->polyCount; ++i) {
        SNMPoly& p = navPolys[i];
        const u16* src = &params->polys[i * 2 * nvp];
        p.vertCount = 0;
        p.flags = params->polyFlags ? params->polyFlags[i] : 0;
        // The area takes the low six bits and the type the top two, which stay 0 for ground
        // polygons.
        p.areaAndtype = static_cast<u8>((params->polyAreas ? params->polyAreas[i] : 0) & 0x3f);
        for (int j = 0; j < nvp; ++j) {
            if (src[j] == 0xffff) break;
            p.verts[j] = src[j];
            p.neis[j] = static_cast<u16>(src[nvp + j] + 1);  // 0xFFFF (none) becomes 0
            ++p.vertCount;
        }
        // A border edge replaces the neighbour just stored with its side code. This runs after the
        // corners are copied because it needs the final vertexCount to wrap around.
        if (ts > 0) {
            for (int j = 0; j < p.vertCount; ++j) {
                const int nj = j + 1 < p.vertCount ? j + 1 : 0;
                const u16 code = portal(&params->verts[src[j] * 3], &params->verts[src[nj] * 3]);
                if (code) p.neis[j] = code;
            }
        }
    }
    n = 0;
    for (int i = 0; i < params->offMeshConCount; ++i) {
        if (conClass[i * 2] != 0xff) continue;
        SNMPoly& p = navPolys[params->polyCount + n];
        p.vertCount = 2;
        p.verts[0] = static_cast<u16>(params->vertCount + n * 2);
        p.verts[1] = static_cast<u16>(params->vertCount + n * 2 + 1);
        p.flags = params->offMeshConFlags ? params->offMeshConFlags[i] : 0;
        p.areaAndtype = static_cast<u8>(((params->offMeshConAreas ? params->offMeshConAreas[i] : 0) & 0x3f) |
                                        (SNM_POLYTYPE_OFFMESH_CONNECTION << 6));
        ++n;
    }

    int vbase = 0;
    for (int i = 0; i < params->polyCount; ++i) {
        SNMDetailMesh& dtl = navDMeshes[i];
        const int vb = params->detailMeshes[i * 4];
        const int ndv = params->detailMeshes[i * 4 + 1];
        const int nv = navPolys[i].vertCount;
        dtl.vertBase = static_cast<u16>(vbase);
        // Counts just the vertices added beyond the polygon's corners, matching what the loop
        // below writes from position nv on.
        dtl.vertCount = static_cast<u16>(ndv - nv);
        dtl.triBase = params->detailMeshes[i * 4 + 2];
        dtl.triCount = params->detailMeshes[i * 4 + 3];
        for (int k = nv; k < ndv; ++k) {
            VcopyFtoI(&navDVerts[vbase * 3], &params->detailVerts[(vb + k) * 3]);
            ++vbase;
        }
    }
    // The triangles are copied whole and in order, so the triBase taken over from the input stays
    // valid.
    std::memcpy(navDTris, params->detailTris, 4 * static_cast<size_t>(params->detailTriCount));

    std::vector<BVItem> items(static_cast<size_t>(params->polyCount));
    for (int i = 0; i < params->polyCount; ++i) {
        BVItem& it = items[i];
        it.i = i;
        const u16* p = &params->polys[i * 2 * nvp];
        for (int k = 0; k < 3; ++k) it.bmin[k] = it.bmax[k] = params->verts[p[0] * 3 + k];
        for (int j = 1; j < nvp && p[j] != 0xffff; ++j) {
            const u16* v = &params->verts[p[j] * 3];
            for (int k = 0; k < 3; ++k) {
                if (v[k] < it.bmin[k]) it.bmin[k] = v[k];
                if (v[k] > it.bmax[k]) it.bmax[k] = v[k];
            }
        }
        // Widened by the polygon's detail vertices from its first plus nvp on (as the stored blocks have it).
        const int vb = params->detailMeshes[i * 4];
        const int ndv = params->detailMeshes[i * 4 + 1];
        for (int k = vb + nvp; k < vb + ndv; ++k) {
            const float* dv = &params->detailVerts[k * 3];
            const u16 c[3] = {ToCell((dv[0] - bmin[0]) / cs), ToCell((dv[1] - bmin[1]) / ch), ToCell((dv[2] - bmin[2]) / cs)};
            for (int a = 0; a < 3; ++a) {
                if (c[a] < it.bmin[a]) it.bmin[a] = c[a];
                if (c[a] > it.bmax[a]) it.bmax[a] = c[a];
            }
        }
        // Heights change from ch steps to cs steps so that all three axes share one scale,
        // rounding outwards to keep the box from shrinking. With ch 0.2 and cs 0.3, 4 to 8 becomes
        // 2 to 6. It must follow the widening above, which still works in ch steps.
        it.bmin[1] = static_cast<u16>(SNavFloor(it.bmin[1] * ch / cs));
        it.bmax[1] = static_cast<u16>(SNavCeil(it.bmax[1] * ch / cs));
    }
    int curNode = 0;
    subdivide(items.data(), params->polyCount, 0, params->polyCount, curNode, navBvtree);

    n = 0;
    for (int i = 0; i < params->offMeshConCount; ++i) {
        if (conClass[i * 2] != 0xff) continue;
        SNMOffMeshLink& con = offMeshCons[n];
        // The nth stored connection belongs to the nth polygon after the ground ones, as set up
        // above.
        con.poly = static_cast<u32>(params->polyCount + n);
        VcopyFtoI(&con.pos[0], &params->offMeshConVerts[i * 6]);
        VcopyFtoI(&con.pos[3], &params->offMeshConVerts[i * 6 + 3]);
        con.rad = FtoI(params->offMeshConRad ? params->offMeshConRad[i] : 0);
        con.flags = params->offMeshConDir && params->offMeshConDir[i] ? SNM_OFFMESH_CON_BIDIR : 0;
        // Side of the tile on which the end point lies, or 0xff when it ends in this tile.
        con.side = conClass[i * 2 + 1];
        ++n;
    }

    *outData = data;
    *outDataSize = dataSize;
    return true;
}

bool SNMNavMeshHeaderSwapEndian(unsigned char* data, int) {
    SNMTileHeader* header = reinterpret_cast<SNMTileHeader*>(data);
    // Accepts a header in either byte order, since swapping is its own inverse. Magic and version
    // have to match in the same order; anything else is refused before a byte is changed.
    u32 swappedMagic = SNM_TILE_MAGIC;
    i32 swappedVersion = SNM_TILE_VERSION;
    Swap4(&swappedMagic);
    Swap4(&swappedVersion);
    if ((header->magic != SNM_TILE_MAGIC || header->version != SNM_TILE_VERSION) &&
        (header->magic != swappedMagic || header->version != swappedVersion))
        return false;
    // Covers 24 four-byte values from the start of the block, which are the header fields
    // SNMCreateNavMeshData fills in.
    for (int i = 0; i < 24; ++i) Swap4(data + i * 4);
    return true;
}

bool SNMNavMeshDataSwapEndian(unsigned char* data, int) {
    SNMTileHeader* header = reinterpret_cast<SNMTileHeader*>(data);
    // The counts below are read from the header, so it must be in native order at this point, and
    // it is left unchanged.
    if (header->magic != SNM_TILE_MAGIC || header->version != SNM_TILE_VERSION) return false;
    unsigned char* d = data + sizeof(SNMTileHeader);
    i32* verts = reinterpret_cast<i32*>(d);
    d += 12 * header->vertCount;
    SNMPoly* polys = reinterpret_cast<SNMPoly*>(d);
    d += sizeof(SNMPoly) * static_cast<size_t>(header->polyCount);
    // Links are stepped over without being swapped. The detail triangles further down are single
    // bytes and have no order to change.
    d += sizeof(SNMPolyLink) * static_cast<size_t>(header->maxLinkCount);
    SNMDetailMesh* dmeshes = reinterpret_cast<SNMDetailMesh*>(d);
    d += sizeof(SNMDetailMesh) * static_cast<size_t>(header->detailMeshCount);
    i32* dverts = reinterpret_cast<i32*>(d);
    d += 12 * static_cast<size_t>(header->detailVertCount);
    d += 4 * static_cast<size_t>(header->detailTriCount);
    SNMBVNode* nodes = reinterpret_cast<SNMBVNode*>(d);
    d += sizeof(SNMBVNode) * static_cast<size_t>(header->bvNodeCount);
    SNMOffMeshLink* cons = reinterpret_cast<SNMOffMeshLink*>(d);

    for (int i = 0; i < header->vertCount * 3; ++i) Swap4(&verts[i]);
    for (int i = 0; i < header->polyCount; ++i) {
        SNMPoly& p = polys[i];
        // Goes through all corner slots rather than the used ones; unused slots hold 0, which
        // swapping does not alter.
        for (int j = 0; j < SNM_VERTS_PER_POLYGON; ++j) {
            Swap2(&p.verts[j]);
            Swap2(&p.neis[j]);
        }
        Swap2(&p.flags);
    }
    for (int i = 0; i < header->detailMeshCount; ++i) {
        Swap2(&dmeshes[i].vertBase);
        Swap2(&dmeshes[i].vertCount);
        Swap2(&dmeshes[i].triBase);
        Swap2(&dmeshes[i].triCount);
    }
    for (int i = 0; i < header->detailVertCount * 3; ++i) Swap4(&dverts[i]);
    for (int i = 0; i < header->bvNodeCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            Swap2(&nodes[i].bmin[k]);
            Swap2(&nodes[i].bmax[k]);
        }
        // The index is swapped as four bytes, so the negative skip counts of inner nodes survive
        // as well.
        Swap4(&nodes[i].i);
    }
    for (int i = 0; i < header->offMeshConCount; ++i) {
        for (int k = 0; k < 6; ++k) Swap4(&cons[i].pos[k]);
        Swap4(&cons[i].rad);
        Swap4(&cons[i].poly);
    }
    return true;
}
