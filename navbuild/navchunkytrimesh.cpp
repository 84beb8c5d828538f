/*
 * Sorts triangle boxes along their longer side and halves them by count until each run fits
 * trisPerChunk, appending nodes depth first and copying a leaf's triangles as the leaf is reached.
 * Since both arrays grow in visiting order, a leaf needs only a start and a count, and an inner
 * node only the size of its subtree. The query relies on that layout: one forward loop steps into
 * overlapping boxes and jumps over the rest. Slot 1 of a box holds the mesh's z; height is
 * ignored.
 */
#include "navbuild/navchunkytrimesh.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "navbuild/navbuildlog.h"

namespace {

// The sort moves these items, not the triangles; i remembers which input triangle a box came from.
struct BoundsItem {
    float bmin[2];
    float bmax[2];
    i32 i;
};

int compareItemX(const void* va, const void* vb) {
    const BoundsItem* a = static_cast<const BoundsItem*>(va);
    const BoundsItem* b = static_cast<const BoundsItem*>(vb);
    if (a->bmin[0] < b->bmin[0]) return -1;
    if (a->bmin[0] > b->bmin[0]) return 1;
    return 0;
}

int compareItemY(const void* va, const void* vb) {
    const BoundsItem* a = static_cast<const BoundsItem*>(va);
    const BoundsItem* b = static_cast<const BoundsItem*>(vb);
    if (a->bmin[1] < b->bmin[1]) return -1;
    if (a->bmin[1] > b->bmin[1]) return 1;
    return 0;
}

// The range must not be empty, because its first item seeds the result.
void calcExtends(const BoundsItem* items, i32 imin, i32 imax, float* bmin, float* bmax) {
    bmin[0] = items[imin].bmin[0];
    bmin[1] = items[imin].bmin[1];
    bmax[0] = items[imin].bmax[0];
    bmax[1] = items[imin].bmax[1];
    for (i32 i = imin + 1; i < imax; ++i) {
        const BoundsItem& it = items[i];
        if (it.bmin[0] < bmin[0]) bmin[0] = it.bmin[0];
        if (it.bmin[1] < bmin[1]) bmin[1] = it.bmin[1];
        if (it.bmax[0] > bmax[0]) bmax[0] = it.bmax[0];
        if (it.bmax[1] > bmax[1]) bmax[1] = it.bmax[1];
    }
}

struct Builder {
    BoundsItem* items;
    const i32* inTris;
    i32 trisPerChunk;
    i32 maxNodes;
    SNBChunkyTriMeshNode* nodes;
    i32 curNode;
    i32* outTris;
    i32 curTri;
    i32 lostNodes;
    bool ordered;  // no bound is NaN

    void subdivide(i32 imin, i32 imax) {
        if (curNode >= maxNodes) {
            ++lostNodes;
            return;
        }
        // The recursion moves curNode on, so the node's own index is kept for the write after both
        // children are done.
        const i32 icur = curNode;
        SNBChunkyTriMeshNode& node = nodes[curNode++];
        const i32 n = imax - imin;
        calcExtends(items, imin, imax, node.bmin, node.bmax);
        if (n <= trisPerChunk) {
            node.i = curTri;
            node.n = n;
            for (i32 i = imin; i < imax; ++i) {
                const i32* src = &inTris[items[i].i * 3];
                i32* dst = &outTris[curTri * 3];
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                ++curTri;
            }
            return;
        }
        // The longer side of the box picks the sort axis; a tie goes to x.
        const float xlen = node.bmax[0] - node.bmin[0];
        const float zlen = node.bmax[1] - node.bmin[1];
        // The library's qsort is a stable merge sort here, so a stable sort with the comparison inline orders
        // alike; a NaN bound has no such order and keeps the qsort of the comparators.
        if (ordered) {
            const int axis = zlen > xlen ? 1 : 0;
            std::stable_sort(items + imin, items + imax,
                             [axis](const BoundsItem& a, const BoundsItem& b) { return a.bmin[axis] < b.bmin[axis]; });
        } else {
            std::qsort(items + imin, static_cast<size_t>(n), sizeof(BoundsItem), zlen > xlen ? compareItemY : compareItemX);
        }
        // The split is by count, not position. Here n is at least 2, so both halves hold something
        // and the recursion ends even when all boxes coincide.
        const i32 isplit = imin + n / 2;
        subdivide(imin, isplit);
        subdivide(isplit, imax);
        // The subtree size is known only now. With 10 triangles and 4 per chunk the runs are 10,
        // 5, 2, 3, 5, 2, 3: the root stores -7 and node 1 stores -3, so a query that misses node 1
        // continues at node 4.
        nodes[icur].i = -(curNode - icur);
        nodes[icur].n = 0;
    }
};

// Boxes that merely touch count as overlapping, since only a strict gap on an axis separates them.
bool Overlaps(const float* amin, const float* amax, const float* bmin, const float* bmax) {
    return !(amin[0] > bmax[0] || amax[0] < bmin[0] || amin[1] > bmax[1] || amax[1] < bmin[1]);
}

}  // namespace

bool SNBCreateChunkyTriMesh(const float* verts, const i32* tris, i32 ntris, i32 trisPerChunk, SNBChunkyTriMesh* cm) {
    if (!cm || ntris < 0 || trisPerChunk < 1 || (ntris > 0 && (!verts || !tris))) return false;
    // Rounded up, in 64 bits so that the sum and the product cannot overflow: 10 triangles at 4
    // per chunk give 3 chunks and room for 12 nodes. Zero triangles give zero nodes and still
    // succeed.
    const i64 nchunks = (static_cast<i64>(ntris) + trisPerChunk - 1) / trisPerChunk;
    const i64 maxNodes = nchunks * 4;
    cm->nodes = new (std::nothrow) SNBChunkyTriMeshNode[static_cast<size_t>(maxNodes)]();
    if (!cm->nodes) return false;
    cm->tris = new (std::nothrow) i32[static_cast<size_t>(ntris) * 3];
    if (!cm->tris) return false;
    cm->ntris = ntris;
    BoundsItem* items = new (std::nothrow) BoundsItem[static_cast<size_t>(ntris)];
    if (!items) return false;
    for (i32 t = 0; t < ntris; ++t) {
        BoundsItem& it = items[t];
        it.i = t;
        const float* v = &verts[tris[t * 3] * 3];
        it.bmin[0] = it.bmax[0] = v[0];
        it.bmin[1] = it.bmax[1] = v[2];
        for (i32 k = 1; k < 3; ++k) {
            v = &verts[tris[t * 3 + k] * 3];
            if (v[0] < it.bmin[0]) it.bmin[0] = v[0];
            if (v[2] < it.bmin[1]) it.bmin[1] = v[2];
            if (v[0] > it.bmax[0]) it.bmax[0] = v[0];
            if (v[2] > it.bmax[1]) it.bmax[1] = v[2];
        }
    }
    bool ordered = true;
    // A value differs from itself only when it is NaN. The minima alone are tested because they
    // alone are sort keys.
    for (i32 t = 0; t < ntris && ordered; ++t) ordered = items[t].bmin[0] == items[t].bmin[0] && items[t].bmin[1] == items[t].bmin[1];
    Builder b{items, tris, trisPerChunk, static_cast<i32>(maxNodes), cm->nodes, 0, cm->tris, 0, 0, ordered};
    if (ntris > 0) b.subdivide(0, ntris);
    delete[] items;
    cm->nnodes = b.curNode;
    if (b.lostNodes) {
        // A median split never runs out; should it, the lost nodes' triangles are simply not indexed.
        if (SNBLog* log = SNBGetLog()) {
            log->Log(SNB_LOG_WARNING, "chunky mesh: ran out of nodes, %d subtrees left out", b.lostNodes);
        }
    }
    cm->maxTrisPerChunk = 0;
    for (i32 i = 0; i < cm->nnodes; ++i) {
        const SNBChunkyTriMeshNode& node = cm->nodes[i];
        if (node.i >= 0 && node.n > cm->maxTrisPerChunk) cm->maxTrisPerChunk = node.n;
    }
    return true;
}

i32 SNBGetChunksInRect(const SNBChunkyTriMesh* cm, const float bmin[2], const float bmax[2], i32* ids, i32 maxIds) {
    if (!cm || !cm->nodes) return 0;
    i32 i = 0;
    i32 n = 0;
    while (i < cm->nnodes) {
        const SNBChunkyTriMeshNode& node = cm->nodes[i];
        const bool overlap = Overlaps(bmin, bmax, node.bmin, node.bmax);
        const bool leaf = node.i >= 0;
        // Once ids is full the walk goes on but writes nothing more.
        if (leaf && overlap && n < maxIds) ids[n++] = i;
        // A missed leaf also advances by one: its i is a triangle index, not a jump distance.
        if (overlap || leaf) {
            ++i;
        } else {
            i += -node.i;
        }
    }
    return n;
}
