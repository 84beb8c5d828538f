// Searches over the polygon graph: A* corridors (with the caller's pool, the mesh's own, and the path-table
// builder's window), the distance to the nearest wall and the polygons around a point.
#include <algorithm>
#include <cstring>

#include "nav/navnode.h"
#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"

namespace {

// Searches the polygon graph with two kinds of walk that share SNMNodePool and SNMNodeQueue. AStar
// serves both FindPath forms and FindPathForTable, while FindDistanceToWall and FindPolysAround
// spread out from a centre through ExpandAround. A search that passes its checks begins in
// OpenStart, which empties pool and queue, so a pool can carry just one search at a time. Nodes go
// from open to closed, may be opened again by Requeue, and lead back to the start through pidx.
// Searches on the mesh's own pool leave their nodes behind for IsInClosedList to read.
constexpr i32 kLimitedExpansions = 40;

// The filter is a mask of refused flags: a polygon with flags 6 is shut to filter 4 and open to
// filter 1. Without flags it passes whatever the filter.
inline bool PassFilter(const SNMPoly& p, u32 filter) { return p.flags == 0 || (p.flags & filter) == 0; }

// Sums are made in 64 bits and clamped here, so a very long route sticks at INT32_MAX instead of
// wrapping to a negative, seemingly cheap total.
inline i32 Sat(i64 v) { return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<i32>(v)); }

struct SPolyAt {
    const SNMMeshTile* tile = nullptr;
    const SNMPoly* poly = nullptr;
};

SPolyAt PolyAt(const SNMNavMesh* mesh, u32 ref) {
    SPolyAt r;
    i32 ip = 0;
    r.tile = mesh->GetTileByPolyRef(ref, &ip);
    if (r.tile) r.poly = &r.tile->polys[ip];
    return r;
}

// Where a node stands while it is expanded: the midpoint of its entry portal, or the search's start.
void NodePos(const SNMNavMesh* mesh, const SNMNodePool* pool, const SNMNode* node, const i32* start, i32* out) {
    // The start has pidx 0 and no parent to measure from, so it takes the copy of start below; so
    // does a node whose portal midpoint cannot be found.
    const SNMNode* parent = pool->GetNodeAtIdx(node->pidx);
    if (parent && parent->id && mesh->getEdgeMidPoint(parent->id, node->id, out)) return;
    std::memcpy(out, start, 12);
}

// Empties the pool and the queue and opens the search's first node at total; null when the pool has no room.
SNMNode* OpenStart(SNMNodePool* pool, SNMNodeQueue* queue, u32 ref, i32 total) {
    pool->Clear();
    queue->clear();
    SNMNode* start = pool->GetNode(ref);
    if (!start) return nullptr;
    start->pidx = 0;
    start->cost = 0;
    start->total = total;
    start->flags = SNM_NODE_OPEN;
    queue->push(start);
    return start;
}

// Puts a node whose total was just lowered back in the queue; 1 when it was not open before.
i32 Requeue(SNMNodeQueue* queue, SNMNode* n) {
    // The caller must store the new total first, since the queue places the node by it. An open
    // node is only moved, as a second push would queue it twice; a closed one is pushed afresh and
    // also returns 1.
    n->flags &= ~SNM_NODE_CLOSED;
    if (n->flags & SNM_NODE_OPEN) {
        queue->modify(n);
        return 0;
    }
    n->flags |= SNM_NODE_OPEN;
    queue->push(n);
    return 1;
}

enum SSearchKind { SEARCH_RUNTIME, SEARCH_TABLE };

i32 AStar(const SNMNavMesh* mesh, SSearchKind kind, u32 startRef, u32 endRef, const i32* startPos, const i32* endPos,
          u32 filter, u32* path, i32 maxPath, SNMNodePool* pool, SNMNodeQueue* queue, u32 limited) {
    if (!startRef || !endRef || maxPath <= 0 || !path) return 0;
    if (!mesh->GetPolyByRef(startRef) || !mesh->GetPolyByRef(endRef)) return 0;
    // Settled before the pool is looked at, so a path within one polygon works even without a pool
    // or queue.
    if (startRef == endRef) {
        path[0] = startRef;
        return 1;
    }
    if (!pool || !queue) return 0;
    const SNMTileHeader* startTile = mesh->GetTileByPolyRef(startRef, nullptr)->header;
    SNMNode* startNode = OpenStart(pool, queue, startRef, Vdist(startPos, endPos));
    if (!startNode) return 0;
    SNMNode* best = startNode;
    // best is the node with the smallest straight distance to endPos so far. If the end is not
    // reached, or limited stops the search after 40 pops, the corridor leads there, so a returned
    // path need not finish at endRef.
    i32 bestH = startNode->total;
    i32 taken = 0;
    while (!queue->empty()) {
        if (limited && taken >= kLimitedExpansions) break;
        SNMNode* node = queue->pop();
        ++taken;
        node->flags = SNM_NODE_CLOSED;
        if (node->id == endRef) {
            best = node;
            break;
        }
        const SPolyAt cur = PolyAt(mesh, node->id);
        if (!cur.poly) continue;
        const SNMNode* parent = pool->GetNodeAtIdx(node->pidx);
        const u32 parentRef = parent ? parent->id : 0;
        i32 prev[3];
        NodePos(mesh, pool, node, startPos, prev);
        for (u32 i = cur.poly->firstLink; i != SNM_NULL_LINK; i = cur.tile->links[i].next) {
            const u32 nei = cur.tile->links[i].ref;
            if (!nei || nei == node->id || nei == parentRef) continue;
            const SPolyAt next = PolyAt(mesh, nei);
            if (!next.poly || !PassFilter(*next.poly, filter)) continue;
            // The table search stays within 2 tiles of the start's tile on both axes, a window of
            // 5 by 5: from tile x 10 it enters 8 to 12.
            if (kind == SEARCH_TABLE &&
                (std::llabs(static_cast<i64>(next.tile->header->x) - startTile->x) > 2 ||
                 std::llabs(static_cast<i64>(next.tile->header->y) - startTile->y) > 2))
                continue;
            i32 mid[3];
            u32 width = 0;
            if (!mesh->getEdgeMidPoint(node->id, cur.poly, cur.tile, nei, next.poly, next.tile, mid, &width)) continue;
            // Each crossed portal costs 1000 less half its width, favouring fewer and wider portals; a step never
            // costs less than nothing, so wide portals cannot make a cycle that lowers its own cost for ever.
            i64 step = Vdist(prev, mid);
            // A portal 600 wide adds 700 to the step. One 3000 wide takes 500 off, so a step of
            // 200 ends at 0. The table search keeps the plain distance.
            if (kind == SEARCH_RUNTIME) step = std::max<i64>(0, step + 1000 - static_cast<i64>(width / 2));
            i64 cost = static_cast<i64>(node->cost) + step;
            i64 h = 0;
            // For the end polygon the last leg to endPos is a real cost, not an estimate, so h
            // stays 0, the lowest value best can be judged by.
            if (nei == endRef) cost += Vdist(mid, endPos);
            else h = Vdist(mid, endPos);
            const i32 total = Sat(cost + h);
            SNMNode* n = pool->GetNode(nei);
            if (!n) continue;
            // With neither flag the node is new to this search and its total means nothing yet. An
            // equal total is refused, so equal routes cannot keep reopening each other.
            if ((n->flags & (SNM_NODE_OPEN | SNM_NODE_CLOSED)) && total >= n->total) continue;
            n->pidx = pool->GetNodeIdx(node);
            n->cost = Sat(cost);
            n->total = total;
            if (h < bestH) {
                bestH = static_cast<i32>(h);
                best = n;
            }
            Requeue(queue, n);
        }
    }
    // The corridor from the start: count the chain, then write each node at its place from the start.
    const i32 guard = pool->GetNodeCount();
    i32 n = 0;
    for (const SNMNode* p = best; p && n <= guard; p = pool->GetNodeAtIdx(p->pidx)) ++n;
    i32 at = n;
    for (const SNMNode* p = best; p && at > 0; p = pool->GetNodeAtIdx(p->pidx)) {
        // The chain runs from the far end back to the start, so at counts down. With 5 nodes and
        // maxPath 3, places 4 and 3 are skipped and 2, 1 and 0 written: a corridor that is too
        // long keeps its start side.
        if (--at < maxPath) path[at] = p->id;
    }
    return std::min(n, maxPath);
}

// Bound on the expansions of the Dijkstra walks: a node reached again at an equal total is opened again, so a
// ring of zero-length steps must not keep them going.
inline i32 ExpansionGuard(const SNMNodePool* pool) { return 16 * std::max(1, pool->GetMaxNodes()); }

// One expansion of the Dijkstra walks around centre: each neighbour other than the parent behind a portal
// that within(va, vb) accepts is offered at the node's total plus the step to the portal's midpoint;
// opened(neighbour, total) is called for each neighbour opened for the first time.
template <class Within, class Opened>
void ExpandAround(const SNMNavMesh* mesh, SNMNodePool* pool, SNMNodeQueue* queue, SNMNode* node, const SPolyAt& cur,
                  const i32* centre, u32 filter, Within&& within, Opened&& opened) {
    const SNMNode* parent = pool->GetNodeAtIdx(node->pidx);
    const u32 parentRef = parent ? parent->id : 0;
    const i32 nv = cur.poly->vertCount;
    i32 prev[3];
    NodePos(mesh, pool, node, centre, prev);
    for (u32 k = cur.poly->firstLink; k != SNM_NULL_LINK; k = cur.tile->links[k].next) {
        const SNMPolyLink& l = cur.tile->links[k];
        if (!l.ref || l.ref == parentRef) continue;
        const i32* va = &cur.tile->verts[cur.poly->verts[l.edge % nv] * 3];
        const i32* vb = &cur.tile->verts[cur.poly->verts[(l.edge + 1) % nv] * 3];
        if (!within(va, vb)) continue;
        const SPolyAt next = PolyAt(mesh, l.ref);
        if (!next.poly || !PassFilter(*next.poly, filter)) continue;
        i32 mid[3];
        if (!mesh->getEdgeMidPoint(node->id, cur.poly, cur.tile, l.ref, next.poly, next.tile, mid, nullptr)) continue;
        const i32 total = Sat(static_cast<i64>(node->total) + Vdist(prev, mid));
        SNMNode* n = pool->GetNode(l.ref);
        if (!n) continue;
        // Unlike in AStar, an equal total gets through and gives the node its new parent;
        // ExpansionGuard bounds the repeats.
        if ((n->flags & (SNM_NODE_OPEN | SNM_NODE_CLOSED)) && total > n->total) continue;
        n->pidx = pool->GetNodeIdx(node);
        n->total = total;
        if (Requeue(queue, n)) opened(n, total);
    }
}

}  // namespace

i32 SNMNavMesh::FindPath(u32 startRef, u32 endRef, const i32* startPos, const i32* endPos, u32 filter, u32* path,
                         i32 maxPath, SNMNodePool* pool, SNMNodeQueue* queue, u32 limited, SDObstacleTable*) const {
    return AStar(this, SEARCH_RUNTIME, startRef, endRef, startPos, endPos, filter, path, maxPath, pool, queue,
                 limited);
}

i32 SNMNavMesh::FindPath(u32 startRef, u32 endRef, const i32* startPos, const i32* endPos, u32 filter, u32* path,
                         i32 maxPath) {
    return AStar(this, SEARCH_RUNTIME, startRef, endRef, startPos, endPos, filter, path, maxPath, m_nodePool,
                 m_openList, 0);
}

i32 SNMNavMesh::FindPathForTable(u32 startRef, u32 endRef, const i32* startPos, const i32* endPos, u32 filter,
                                 u32* path, i32 maxPath) {
    // Checked before AStar, so without a pool or list even a start equal to the end gives 0, where
    // FindPath would give 1.
    if (!m_nodePool || !m_openList) return 0;
    return AStar(this, SEARCH_TABLE, startRef, endRef, startPos, endPos, filter, path, maxPath, m_nodePool,
                 m_openList, 0);
}

// Tests the walls of each polygon taken from the queue and lowers r2 to the nearest one, crossing
// only portals within r2, so the search closes in as walls turn up. Returns the root of r2, which
// is still maxRadius when no wall was near enough. A bad reference or a missing pool gives 0, the
// same as standing on a wall.
i32 SNMNavMesh::FindDistanceToWall(u32 centreRef, const i32* centre, i32 maxRadius, u32 filter, i32* hitPos,
                                   i32* hitNormal) {
    if (!centreRef || !GetPolyByRef(centreRef) || !m_nodePool || !m_openList) return 0;
    SNMNodePool* pool = m_nodePool;
    SNMNodeQueue* queue = m_openList;
    if (!OpenStart(pool, queue, centreRef, 0)) return 0;
    i64 r2 = static_cast<i64>(maxRadius) * maxRadius;
    i32 hit[3];
    bool found = false;
    for (i32 guard = ExpansionGuard(pool); !queue->empty() && guard > 0; --guard) {
        SNMNode* node = queue->pop();
        node->flags = SNM_NODE_CLOSED;
        const SPolyAt cur = PolyAt(this, node->id);
        if (!cur.poly) continue;
        const i32 nv = cur.poly->vertCount;
        for (i32 i = 0, j = nv - 1; i < nv; j = i++) {
            // neis[j] describes the edge from vertex j to vertex i. 0 has nothing behind it; a
            // value without SNM_EXT_LINK is a polygon of this tile, stored one higher, so 4 means
            // polys[3]; one with it is settled by the first link on that edge.
            const u16 code = cur.poly->neis[j];
            bool wall = code == 0;
            if (!wall && !(code & SNM_EXT_LINK)) {
                wall = !PassFilter(cur.tile->polys[code - 1], filter);
            } else if (!wall) {
                wall = true;
                for (u32 k = cur.poly->firstLink; k != SNM_NULL_LINK; k = cur.tile->links[k].next) {
                    const SNMPolyLink& l = cur.tile->links[k];
                    if (l.edge != j) continue;
                    const SNMPoly* target = l.ref ? GetPolyByRef(l.ref) : nullptr;
                    wall = !target || !PassFilter(*target, filter);
                    break;
                }
            }
            if (!wall) continue;
            const i32* vj = &cur.tile->verts[cur.poly->verts[j] * 3];
            const i32* vi = &cur.tile->verts[cur.poly->verts[i] * 3];
            i32 t = 0;
            const i64 d = DistancePtSegSqr2D(centre, vj, vi, t);
            if (d > r2) continue;
            r2 = d;
            found = true;
            // t counts 65536ths of the edge: with vj at 100, vi at 300 and t 32768, the hit lies
            // at 200.
            for (int k = 0; k < 3; ++k) hit[k] = static_cast<i32>(vj[k] + (((static_cast<i64>(vi[k]) - vj[k]) * t) >> 16));
        }
        ExpandAround(
            this, pool, queue, node, cur, centre, filter,
            [&](const i32* va, const i32* vb) {
                i32 t = 0;
                // r2 is captured by reference, so walls just found on this polygon already rule
                // out the portals beyond them.
                return DistancePtSegSqr2D(centre, va, vb, t) <= r2;
            },
            [](SNMNode*, i32) {});
    }
    if (found) {
        if (hitPos) std::memcpy(hitPos, hit, sizeof(hit));
        if (hitNormal) {
            for (int k = 0; k < 3; ++k) hitNormal[k] = centre[k] - hit[k];
        }
    } else if (hitNormal && hitPos) {
        // With no wall found, hitPos is read and not written, so the caller must have filled it
        // beforehand.
        for (int k = 0; k < 3; ++k) hitNormal[k] = centre[k] - hitPos[k];
    }
    return G_NavIntMath.Sqrt(r2);
}

i32 SNMNavMesh::FindPolysAround(u32 centreRef, const i32* centre, i32 radius, u32 filter, u32* resultRef,
                                u32* resultParent, i32* resultCost, i32 maxResult) {
    if (!centreRef || !GetPolyByRef(centreRef) || !m_nodePool || !m_openList) return 0;
    SNMNodePool* pool = m_nodePool;
    SNMNodeQueue* queue = m_openList;
    if (!OpenStart(pool, queue, centreRef, 0)) return 0;
    i32 n = 0;
    if (maxResult > 0) {
        if (resultRef) resultRef[0] = centreRef;
        if (resultParent) resultParent[0] = 0;
        if (resultCost) resultCost[0] = 0;
        n = 1;
    }
    for (i32 guard = ExpansionGuard(pool); !queue->empty() && guard > 0; --guard) {
        SNMNode* node = queue->pop();
        node->flags = SNM_NODE_CLOSED;
        const SPolyAt cur = PolyAt(this, node->id);
        if (!cur.poly) continue;
        ExpandAround(
            this, pool, queue, node, cur, centre, filter,
            [&](const i32* va, const i32* vb) {
                i32 t = 0;
                // Only the portal has to come within radius: the polygon behind it may reach
                // farther, and the walked distance in resultCost may be larger than radius.
                return G_NavIntMath.Sqrt(DistancePtSegSqr2D(centre, va, vb, t)) <= radius;
            },
            [&](SNMNode* opened, i32 total) {
                // A full result stops the recording but not the walk, so polygons beyond maxResult
                // still get their closed flags.
                if (n >= maxResult) return;
                if (resultRef) resultRef[n] = opened->id;
                if (resultParent) resultParent[n] = node->id;
                if (resultCost) resultCost[n] = total;
                ++n;
            });
    }
    return n;
}

// Answers from the last search that ran on the mesh's own pool. A node that was reopened and not
// taken from the queue since reads 0, as does one not reached.
i32 SNMNavMesh::IsInClosedList(u32 ref) const {
    if (!m_nodePool) return 0;
    const SNMNode* node = m_nodePool->FindNode(ref);
    return node && (node->flags & SNM_NODE_CLOSED) ? 1 : 0;
}
