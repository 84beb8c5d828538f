/*
 * Hands out search nodes from arrays allocated once and keeps the open ones in a binary heap
 * ordered by total. A key is hashed to a bucket, and a chain of 16-bit indexes through m_next
 * leads from there to its node. The heap stores only node pointers and owns none of them. A search
 * clears both, takes nodes with GetNode and pushes them; after lowering the total of a queued node
 * it must call modify, or the heap order breaks.
 */
#include "nav/navnode.h"

#include <cstring>
#include <new>

namespace {

constexpr u16 kNull = 0xFFFF;

inline u32 HashId(u32 a) {
    a += ~(a << 15);
    a ^= (a >> 10);
    a += (a << 3);
    a ^= (a >> 6);
    a += ~(a << 11);
    a ^= (a >> 16);
    return a;
}

// Rounds up, 25 to 32 for instance. Callers pass at least 1: a negative v would become a huge
// unsigned value and give 2^30, where the doubling stops.
i32 NextPow2(i32 v) {
    u32 n = 1;
    while (n < static_cast<u32>(v) && n < 0x40000000u) n <<= 1;
    return static_cast<i32>(n);
}

}  // namespace

i32 SNMNodeHashSize(i32 maxNodes) { return maxNodes / 4 < 1 ? 1 : NextPow2(maxNodes / 4); }

SNMNodePool::SNMNodePool(i32 maxNodes, i32 hashSize) {
    // The cap leaves 65534 as the highest index, so no node shares its index with kNull.
    if (maxNodes > 65535) maxNodes = 65535;
    if (maxNodes < 0) maxNodes = 0;
    hashSize = NextPow2(hashSize < 1 ? 1 : hashSize);
    m_nodes = new (std::nothrow) SNMNode[maxNodes > 0 ? maxNodes : 1];
    m_first = new (std::nothrow) u16[hashSize];
    m_next = new (std::nothrow) u16[maxNodes > 0 ? maxNodes : 1];
    if (!m_nodes || !m_first || !m_next) {
        delete[] m_nodes;
        delete[] m_first;
        delete[] m_next;
        m_nodes = nullptr;
        m_first = m_next = nullptr;
        return;
    }
    m_maxNodes = maxNodes;
    m_hashSize = hashSize;
    std::memset(m_first, 0xFF, sizeof(u16) * hashSize);
    std::memset(m_next, 0xFF, sizeof(u16) * (maxNodes > 0 ? maxNodes : 1));
}

SNMNodePool::~SNMNodePool() {
    delete[] m_nodes;
    delete[] m_first;
    delete[] m_next;
}

void SNMNodePool::Clear() {
    // Old m_next links may stay, because GetNode rewrites a node's link before a bucket leads to
    // it.
    if (m_first) std::memset(m_first, 0xFF, sizeof(u16) * m_hashSize);
    m_nodeCount = 0;
}

SNMNode* SNMNodePool::FindNode(u32 id) const {
    if (!m_first) return nullptr;
    for (u16 i = m_first[HashId(id) & static_cast<u32>(m_hashSize - 1)]; i != kNull; i = m_next[i]) {
        if (m_nodes[i].id == id) return &m_nodes[i];
    }
    return nullptr;
}

SNMNode* SNMNodePool::GetNode(u32 id) {
    if (!m_first) return nullptr;
    // The bucket count is a power of two, so the mask picks the bucket: with 512 buckets it keeps
    // the low 9 bits of the hash.
    const u32 bucket = HashId(id) & static_cast<u32>(m_hashSize - 1);
    for (u16 i = m_first[bucket]; i != kNull; i = m_next[i]) {
        if (m_nodes[i].id == id) return &m_nodes[i];
    }
    // Checked after the chain, so a full pool still returns the nodes it already holds.
    if (m_nodeCount >= m_maxNodes) return nullptr;
    const u16 i = static_cast<u16>(m_nodeCount++);
    SNMNode* node = &m_nodes[i];
    node->cost = 0;
    node->total = 0;
    node->pidx = 0;
    node->flags = 0;
    node->id = id;
    m_next[i] = m_first[bucket];
    m_first[bucket] = i;
    return node;
}

SNMNodeQueue::SNMNodeQueue(i32 capacity) {
    if (capacity < 0) capacity = 0;
    m_heap = new (std::nothrow) SNMNode*[static_cast<size_t>(capacity) + 1];
    // With capacity 0 push refuses each node, so a null heap is not written to.
    m_capacity = m_heap ? capacity : 0;
}

SNMNodeQueue::~SNMNodeQueue() { delete[] m_heap; }

void SNMNodeQueue::bubbleUp(i32 i, SNMNode* node) {
    i32 parent = (i - 1) / 2;
    while (i > 0 && m_heap[parent]->total > node->total) {
        m_heap[i] = m_heap[parent];
        i = parent;
        parent = (i - 1) / 2;
    }
    m_heap[i] = node;
}

void SNMNodeQueue::trickleDown(i32 i, SNMNode* node) {
    i32 child = i * 2 + 1;
    while (child < m_size) {
        if (child + 1 < m_size && m_heap[child + 1]->total < m_heap[child]->total) ++child;
        m_heap[i] = m_heap[child];
        i = child;
        child = i * 2 + 1;
    }
    bubbleUp(i, node);
}
