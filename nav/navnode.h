// Search nodes: the fixed node pool with its hash on the node key and the binary min-heap of open nodes that
// every graph search of the navigation (polygon A*, brick searches, the path-table builder) runs on.
//
// Both are sized at construction and never grow; a search clears them before it starts and never frees single
// nodes. A pool and its queue belong to one search at a time on their owner's thread; they take no lock.
#pragma once
#include "platform/base.h"

struct SNMNode {
    i32 cost;             // from the start to this node
    i32 total;            // cost plus the heuristic; the queue orders by it
    u32 id;               // the key: a polygon reference or a packed brick code
    u32 pidx : 30;        // index + 1 of the parent node in its pool, 0 for none
    u32 flags : 2;        // SNM_NODE_OPEN, SNM_NODE_CLOSED
    u32 extra;            // untouched by the pool; the brick searches keep the brick height here
};

enum SNMNodeFlags : u32 {
    SNM_NODE_OPEN = 1,
    SNM_NODE_CLOSED = 2,
};

class SNMNodePool {
public:
    // maxNodes is capped at 65535 (node indexes are 16-bit); hashSize is rounded up to a power of two (at least
    // 1). A failed allocation leaves a pool that hands out no node.
    SNMNodePool(i32 maxNodes, i32 hashSize);
    ~SNMNodePool();
    SNMNodePool(const SNMNodePool&) = delete;
    SNMNodePool& operator=(const SNMNodePool&) = delete;

    // Forgets every node handed out.
    void Clear();
    // The node of id, or null.
    SNMNode* FindNode(u32 id) const;
    // The node of id; a new one (cost, total, parent and flags 0) when there is none; null when the pool is full.
    SNMNode* GetNode(u32 id);

    u32 GetNodeIdx(const SNMNode* node) const {
        return node ? static_cast<u32>(node - m_nodes) + 1 : 0;
    }
    // The node of an index + 1 as a parent field holds it; null for 0 or one beyond those handed out.
    SNMNode* GetNodeAtIdx(u32 idx) const {
        return idx && idx <= static_cast<u32>(m_nodeCount) ? m_nodes + idx - 1 : nullptr;
    }
    i32 GetMaxNodes() const { return m_maxNodes; }
    i32 GetHashSize() const { return m_hashSize; }
    i32 GetNodeCount() const { return m_nodeCount; }

private:
    SNMNode* m_nodes = nullptr;
    u16* m_first = nullptr;  // bucket heads, 0xFFFF for empty
    u16* m_next = nullptr;   // chains, 0xFFFF ends one
    i32 m_maxNodes = 0;
    i32 m_hashSize = 0;
    i32 m_nodeCount = 0;
};

class SNMNodeQueue {
public:
    // A failed allocation leaves a queue of capacity 0.
    explicit SNMNodeQueue(i32 capacity);
    ~SNMNodeQueue();
    SNMNodeQueue(const SNMNodeQueue&) = delete;
    SNMNodeQueue& operator=(const SNMNodeQueue&) = delete;

    void clear() { m_size = 0; }
    bool empty() const { return m_size == 0; }
    SNMNode* top() const { return m_heap[0]; }
    // The smallest total; the queue must not be empty.
    SNMNode* pop() {
        SNMNode* result = m_heap[0];
        --m_size;
        trickleDown(0, m_heap[m_size]);
        return result;
    }
    // 0 when the queue is full (the node is then not queued).
    i32 push(SNMNode* node) {
        if (m_size >= m_capacity) return 0;
        ++m_size;
        bubbleUp(m_size - 1, node);
        return 1;
    }
    // Re-sorts a node whose total dropped; nothing when it is not queued.
    void modify(SNMNode* node) {
        for (i32 i = 0; i < m_size; ++i) {
            if (m_heap[i] == node) {
                bubbleUp(i, node);
                return;
            }
        }
    }

    // Places node at index i and moves it towards the root while its parent's total is greater.
    void bubbleUp(i32 i, SNMNode* node);
    // Places node at index i: moves the smaller child up until i has no child, then bubbles node up from there.
    void trickleDown(i32 i, SNMNode* node);

    i32 GetCapacity() const { return m_capacity; }
    i32 GetSize() const { return m_size; }
    void SetSize(i32 size) { m_size = size; }

private:
    SNMNode** m_heap = nullptr;
    i32 m_capacity = 0;
    i32 m_size = 0;
};

// The hash size the system gives a pool of maxNodes: the next power of two of maxNodes / 4, at least 1.
i32 SNMNodeHashSize(i32 maxNodes);
