// The obstacle table of one map instance: a sparse grid of 4096-unit cells over the map's ground extent (logic x
// and y), each cell that holds an obstacle owning a node cube of three nested entry grids (32, 256 and 1024
// units). A shape is entered as one node per grid position it covers, on the grid level its size chose; an
// entry lists the nodes that cover it in up to four slots: slots 0 to 2 one category each, slot 3 the rest.
//
// A table belongs to the world core that owns its map instance; nothing here locks. The brick tests read it
// through GetCollision and GetNodeAt and write only the shapes' scan marks.
#pragma once
#include <vector>

#include "nav/navigation.h"

class SNavigation;

constexpr u16 SDNODE_NONE = 0xFFFF;
constexpr u32 SDNODE_POOL_SIZE = 32768;
constexpr u32 SDNODE_BLOCK_NODES = 128;

// A node block from the one process-wide lock-free allocator that SNavInit sized (pages are committed as
// blocks are first used); null when it is exhausted or was never made. Any thread.
void* SNavAllocNodeBlock();
void SNavFreeNodeBlock(void* block);

struct SDNodeEntry {
    u16 slots[4];  // first node of each chain, SDNODE_NONE for empty
    u8 count;      // nodes counted in the entry
};

struct SDNodeCube;

struct SDNode {
    i32 index = -1;  // own index in the pool, -1 while free
    SNavCollisionShape* shape = nullptr;
    SDNode* prev = nullptr;  // null for a chain head
    SDNode* next = nullptr;
    u16* slot = nullptr;  // the slot that holds the index while the node heads its chain
    SDNodeEntry* entry = nullptr;
    i32 cellIndex = -1;
};

// The registrations of one shape: 1040 bytes, kept by the shape (nodeBlocks) while it is registered.
struct SDNodeBlock {
    SDNode* nodes[SDNODE_BLOCK_NODES];
    u32 count;
    SDNodeBlock* next;
};

struct SDNodeCube {
    SDNodeEntry level0[128 * 128];
    SDNodeEntry level1[16 * 16];
    SDNodeEntry level2[4 * 4];
    u32 nodeCount;

    void Clear();
};

class SDObstacleTable {
public:
    // origin 0; extent.x and extent.y size the grid, extent.z anchors the rows of the 32-unit sampling.
    SDObstacleTable(const SLogicVectorBase& extent, SNavigation* owner);
    ~SDObstacleTable();
    SDObstacleTable(const SDObstacleTable&) = delete;
    SDObstacleTable& operator=(const SDObstacleTable&) = delete;

    // Three entry pointers for pos (32, 256 and 1024-unit entries of its cell), or three nulls when pos lies
    // outside the grid or its cell holds no obstacle. A null array is ignored.
    void GetCollision(const SLogicVectorBase& pos, unsigned short** entries) const;
    // The node a slot value names; null for SDNODE_NONE or a free node.
    const SDNode* GetNodeAt(u16 index) const {
        if (index >= SDNODE_POOL_SIZE || !m_nodes || m_nodes[index].index < 0) return nullptr;
        return &m_nodes[index];
    }

    // Enters the shape on its gridLevel; points that cannot be entered (pool or blocks exhausted, a full
    // entry) are skipped. 0 only for a null shape.
    i32 AddShape(SNavCollisionShape* shape);
    // Takes every node of the shape out of the table; its blocks stay with it, empty.
    void RemoveShape(SNavCollisionShape* shape);
    // Enters a registered shape again where it stands now.
    void Update(SNavCollisionShape* shape);
    // One registration at pos; 0 when no block, node or entry could take it.
    i32 AddPos(const SLogicVectorBase& pos, SNavCollisionShape* shape);
    // 0 for a null node or shape, a position outside, a bad level, no cube, or (without force) a full entry.
    i32 AddNode(SDNode* node, const SLogicVectorBase& pos, u32 level, u32 force);
    SDNode* GetNode();
    void RecycleNode(SDNode* node);
    // Frees the shape's node blocks (after it left its table).
    static void FreeNodeBlocks(SNavCollisionShape* shape);
    // Takes every shape still registered out of the table (their tableId becomes -1), so that none keeps
    // node pointers into it once it is recycled.
    void RemoveAllShapes();

    u32 GetShapeCount() const { return m_shapeCount; }
    u32 GetUsedNodes() const { return SDNODE_POOL_SIZE - m_freeCount; }

private:
    i64 CellIndex(const SLogicVectorBase& pos) const;
    // Enters the shape's nodes (AddShape without the count and the list).
    void EnterShape(SNavCollisionShape* shape);
    // Takes the shape's nodes out; a cube left empty is freed, or, while keep has room, only noted there.
    void UnlinkNodes(SNavCollisionShape* shape, i64* keep, u32 keepCap, u32& kept);
    void EnterCircle(SNavCollisionShape* shape, i32 cx, i32 cy, i32 r, i32 rowAnchor);
    void EnterBox(SNavCollisionShape* shape, i32 cx, i32 cy, i32 hx, i32 hy, i32 rowAnchor);
    void EnterBlocks(SNavCollisionShape* shape, i32 cx, i32 cy, i32 hx, i32 hy, i32 level);

    SLogicVectorBase m_origin;
    SLogicVectorBase m_extent;
    u32 m_cellCount = 0;
    u32 m_columns = 0;
    u32 m_rows = 0;
    SDNodeCube** m_cells = nullptr;
    SDNode* m_nodes = nullptr;
    u16* m_free = nullptr;
    u32 m_freeCount = 0;
    u32 m_shapeCount = 0;
    std::vector<SNavCollisionShape*> m_shapes;  // registered, in no order
};
