/*
 * Registers shapes in a sparse grid and takes them out again without searching it. EnterShape
 * turns a shape into sample points, AddPos takes a pool node and a place in the shape's node
 * blocks for each point, and AddNode links the node into the chain of a grid entry. Since the
 * blocks remember each node, and each node its chain, entry and cell, UnlinkNodes can undo the
 * registration even after the shape has moved. A cube is made for the first node in a cell and
 * freed with the last, except that Update holds on to some until the shape is entered again.
 */
#include "nav/navobstacle.h"

#include <cstring>
#include <new>

#include "nav/navdcollision.h"
#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"

namespace {

constexpr i32 kCellShift = 12;
// Each level divides a 4096-unit cell evenly, into 128, 16 and 4 entries a side, which are the
// array sizes of SDNodeCube.
constexpr i32 kLevelSize[3] = {32, 256, 1024};

// Rounds down to a multiple of 32, below zero too: 70 gives 64 and -1 gives -32.
inline i32 Low5Cleared(i64 v) { return static_cast<i32>(v & ~i64{31}); }

}  // namespace

// Must run on each new cube, as its arrays are not initialised by new and 0 would be a valid node
// index.
void SDNodeCube::Clear() {
    auto clear = [](SDNodeEntry* e, u32 n) {
        for (u32 i = 0; i < n; ++i) {
            for (u16& s : e[i].slots) s = SDNODE_NONE;
            e[i].count = 0;
        }
    };
    clear(level0, 128 * 128);
    clear(level1, 16 * 16);
    clear(level2, 4 * 4);
    nodeCount = 0;
}

// The owning navigation is not kept: the table never reaches back to it.
SDObstacleTable::SDObstacleTable(const SLogicVectorBase& extent, SNavigation* /*owner*/)
    : m_extent(extent) {
    // The added column covers the remainder: an extent of 10000 gives 2 + 1 = 3 columns.
    m_columns = static_cast<u32>(extent.x > 0 ? extent.x : 0) / 4096 + 1;
    m_rows = static_cast<u32>(extent.y > 0 ? extent.y : 0) / 4096 + 1;
    m_cellCount = m_columns * m_rows;
    // The trailing parentheses set the cell pointers to null, which marks a cell without a cube.
    m_cells = new (std::nothrow) SDNodeCube*[m_cellCount]();
    m_nodes = new (std::nothrow) SDNode[SDNODE_POOL_SIZE];
    m_free = new (std::nothrow) u16[SDNODE_POOL_SIZE];
    if (!m_cells || !m_nodes || !m_free) {
        // With no cells CellIndex finds none and with no free nodes GetNode returns null, so a
        // table that failed to allocate takes no registrations.
        m_cellCount = 0;
        return;
    }
    // Lowest index on top, so that nodes are handed out in order.
    for (u32 i = 0; i < SDNODE_POOL_SIZE; ++i) m_free[i] = static_cast<u16>(SDNODE_POOL_SIZE - 1 - i);
    m_freeCount = SDNODE_POOL_SIZE;
}

SDObstacleTable::~SDObstacleTable() {
    for (u32 i = 0; m_cells && i < m_cellCount; ++i) delete m_cells[i];
    delete[] m_cells;
    delete[] m_nodes;
    delete[] m_free;
}

// Cells are numbered row by row: with 3 columns and origin 0, (5000, 9000) lies in column 1 and
// row 2, which is cell 2 * 3 + 1 = 7. Differences are taken in 64 bits so that they cannot
// overflow.
i64 SDObstacleTable::CellIndex(const SLogicVectorBase& pos) const {
    const i64 rx = static_cast<i64>(pos.x) - m_origin.x;
    const i64 ry = static_cast<i64>(pos.y) - m_origin.y;
    if (rx < 0 || ry < 0) return -1;
    const i64 i = (ry >> kCellShift) * m_columns + (rx >> kCellShift);
    return i < static_cast<i64>(m_cellCount) ? i : -1;
}

namespace {

// Index of the entry within its cell, counted along y first. For (5000, 9000) the offsets in the
// cell are 904 and 808, so at size 32 the index is 28 * 128 + 25 = 3609. Writers and readers must
// both use this order.
inline u32 EntryIndex(const SLogicVectorBase& pos, const SLogicVectorBase& origin, i32 size) {
    const u32 dx = static_cast<u32>(static_cast<i64>(pos.x) - origin.x) & 4095;
    const u32 dy = static_cast<u32>(static_cast<i64>(pos.y) - origin.y) & 4095;
    return (dx / size) * (4096 / size) + dy / size;
}

inline SDNodeEntry* EntryOf(SDNodeCube* cube, u32 level, u32 index) {
    return level == 0 ? &cube->level0[index] : level == 1 ? &cube->level1[index] : &cube->level2[index];
}

}  // namespace

void SDObstacleTable::GetCollision(const SLogicVectorBase& pos, unsigned short** entries) const {
    if (!entries) return;
    entries[0] = entries[1] = entries[2] = nullptr;
    const i64 cell = CellIndex(pos);
    if (cell < 0) return;
    SDNodeCube* cube = m_cells[cell];
    if (!cube) return;
    // These point into the cube itself, so they hold only until the cube is freed.
    for (u32 l = 0; l < 3; ++l) entries[l] = EntryOf(cube, l, EntryIndex(pos, m_origin, kLevelSize[l]))->slots;
}

// Pops the free stack and resets the node, so no link of its last use survives. The caller must
// either link it with AddNode or give it back.
SDNode* SDObstacleTable::GetNode() {
    if (m_freeCount == 0) return nullptr;
    SDNode* n = &m_nodes[m_free[--m_freeCount]];
    *n = SDNode();
    n->index = static_cast<i32>(n - m_nodes);
    return n;
}

void SDObstacleTable::RecycleNode(SDNode* node) {
    // The index of -1 marks a free node, so a second recycle is ignored and cannot put the same
    // index on the stack twice.
    if (!node || node->index < 0) return;
    const u16 i = static_cast<u16>(node->index);
    node->index = -1;
    m_free[m_freeCount++] = i;
}

i32 SDObstacleTable::AddNode(SDNode* node, const SLogicVectorBase& pos, u32 level, u32 force) {
    if (!node || !node->shape || level > 2) return 0;
    const i64 cell = CellIndex(pos);
    if (cell < 0) return 0;
    bool made = false;
    if (!m_cells[cell]) {
        m_cells[cell] = new (std::nothrow) SDNodeCube;
        if (!m_cells[cell]) return 0;
        m_cells[cell]->Clear();
        made = true;
    }
    SDNodeCube* cube = m_cells[cell];
    auto undo = [&]() {
        if (made) {
            delete cube;
            m_cells[cell] = nullptr;
        }
        return 0;
    };
    SDNodeEntry* e = EntryOf(cube, level, EntryIndex(pos, m_origin, kLevelSize[level]));
    i32 chosen = -1, empty = -1;
    // All three slots are looked at before an empty one is taken, since a later slot may already
    // hold the category. The last empty slot wins, so a fresh entry fills from slot 2 down to slot
    // 0.
    for (i32 s = 0; s < 3; ++s) {
        if (e->slots[s] == SDNODE_NONE) {
            empty = s;
            continue;
        }
        if (m_nodes[e->slots[s]].shape && m_nodes[e->slots[s]].shape->category == node->shape->category) {
            chosen = s;
            break;
        }
    }
    if (chosen < 0) chosen = empty >= 0 ? empty : 3;
    if (!force && e->count >= 3) return undo();
    u16& slot = e->slots[chosen];
    SDNode* head = slot == SDNODE_NONE ? nullptr : &m_nodes[slot];
    // The new node goes in front of the chain. Only the head keeps a slot pointer, which is how
    // UnlinkNodes knows where to write the next head's index, so the old head gives its pointer
    // up.
    node->next = head;
    node->prev = nullptr;
    if (head) {
        head->prev = node;
        head->slot = nullptr;
    }
    slot = static_cast<u16>(node->index);
    node->slot = &slot;
    node->entry = e;
    ++e->count;
    ++cube->nodeCount;
    node->cellIndex = static_cast<i32>(cell);
    return 1;
}

// Finds a block with room first, then a node, then the entry. A block made here stays with the
// shape even if a later step fails; the node is recycled, and the block's count grows only after
// AddNode succeeded.
i32 SDObstacleTable::AddPos(const SLogicVectorBase& pos, SNavCollisionShape* shape) {
    SDNodeBlock* block = static_cast<SDNodeBlock*>(shape->nodeBlocks);
    while (block && block->count >= SDNODE_BLOCK_NODES) block = block->next;
    if (!block) {
        block = static_cast<SDNodeBlock*>(SNavAllocNodeBlock());
        if (!block) return 0;
        std::memset(block, 0, sizeof(*block));
        block->next = static_cast<SDNodeBlock*>(shape->nodeBlocks);
        shape->nodeBlocks = block;
    }
    SDNode* node = GetNode();
    if (!node) return 0;
    node->shape = shape;
    // An SSHAPE_DCOLLISION shape is entered with force, so an entry that already counts three
    // nodes still takes it.
    if (!AddNode(node, pos, shape->gridLevel, shape->type == SSHAPE_DCOLLISION ? 1 : 0)) {
        RecycleNode(node);
        return 0;
    }
    block->nodes[block->count++] = node;
    return 1;
}

// Samples the centres of 32-unit squares and enters those strictly inside the circle. Columns are
// aligned to 0, rows to e. With centre (112, 504), r = 40 and e = 1000, x runs over 80, 112, 144
// and y over 472, 504, 536; the corners are at squared distance 2048, beyond 1600, so five points
// remain.
void SDObstacleTable::EnterCircle(SNavCollisionShape* shape, i32 cx, i32 cy, i32 r, i32 e) {
    const i64 r2 = static_cast<i64>(r) * r;
    for (i64 x = Low5Cleared(static_cast<i64>(cx) - r) + 16; x < static_cast<i64>(cx) + r; x += 32) {
        for (i64 y = static_cast<i64>(e) - Low5Cleared(static_cast<i64>(e) - (static_cast<i64>(cy) - r)) - 16;
             y < static_cast<i64>(cy) + r; y += 32) {
            if (r2 > (x - cx) * (x - cx) + (y - cy) * (y - cy))
                AddPos(SLogicVectorBase(static_cast<i32>(x), static_cast<i32>(y), 0), shape);
        }
    }
}

// The same sampling as EnterCircle without the distance test: half sizes of 40 around (112, 504)
// with e = 1000 enter all nine points.
void SDObstacleTable::EnterBox(SNavCollisionShape* shape, i32 cx, i32 cy, i32 hx, i32 hy, i32 e) {
    for (i64 x = Low5Cleared(static_cast<i64>(cx) - hx) + 16; x < static_cast<i64>(cx) + hx; x += 32) {
        for (i64 y = static_cast<i64>(e) - Low5Cleared(static_cast<i64>(e) - (static_cast<i64>(cy) - hy)) - 16;
             y < static_cast<i64>(cy) + hy; y += 32)
            AddPos(SLogicVectorBase(static_cast<i32>(x), static_cast<i32>(y), 0), shape);
    }
}

// Enters the centre of each block the square bounds touch, both end blocks included, with rows
// aligned to 0 instead of to the extent. At level 1, cx = 112 and hx = 200 give x = -128, 128 and
// 384; AddNode refuses a point left of the origin.
void SDObstacleTable::EnterBlocks(SNavCollisionShape* shape, i32 cx, i32 cy, i32 hx, i32 hy, i32 level) {
    const i64 s = kLevelSize[level], h = s / 2, m = ~(s - 1);
    for (i64 x = ((static_cast<i64>(cx) - hx) & m) + h; x <= ((static_cast<i64>(cx) + hx) & m) + h; x += s) {
        for (i64 y = ((static_cast<i64>(cy) - hy) & m) + h; y <= ((static_cast<i64>(cy) + hy) & m) + h; y += s)
            AddPos(SLogicVectorBase(static_cast<i32>(x), static_cast<i32>(y), 0), shape);
    }
}

i32 SDObstacleTable::AddShape(SNavCollisionShape* shape) {
    if (!shape) return 0;
    EnterShape(shape);
    ++m_shapeCount;
    m_shapes.push_back(shape);
    return 1;
}

void SDObstacleTable::EnterShape(SNavCollisionShape* shape) {
    const i32 e = m_extent.z - m_origin.z;
    // The centre is moved to the middle of its 32-unit square, so a small circle or box still
    // enters at least that square: a radius of 10 gives one point.
    const i32 cx = Low5Cleared(shape->pos.x) + 16;
    const i32 cy = static_cast<i32>(static_cast<i64>(e) - Low5Cleared(static_cast<i64>(e) - shape->pos.y) - 16);
    const u32 t = shape->type;
    const bool round = t == SSHAPE_SPHERE || t == SSHAPE_CAPSULE;
    const i32 r = t == SSHAPE_SPHERE ? shape->a : shape->b;
    if (shape->gridLevel == 0) {
        if (round) {
            EnterCircle(shape, cx, cy, r, e);
        } else if (t == SSHAPE_BOX) {
            EnterBox(shape, cx, cy, shape->a, shape->b, e);
        } else if (t == SSHAPE_DCOLLISION) {
            const SDCollision* m = SNMNavMesh::GetDCollision(static_cast<u32>(shape->a));
            if (m) {
                const i32 bs = m->brickSize;
                for (const SCompressDCol& col : m->columns) {
                    // Middle of the brick column in the shape's own space: with bs = 32, a lower
                    // bound of -64 and i0 = 1 it is 16 - 64 + 32 = -16. The offset is then turned
                    // by the shape's angle and added to its unsnapped position.
                    const i32 lx = bs / 2 + m->boundMin[0] + col.i0 * bs;
                    const i32 lz = bs / 2 + m->boundMin[2] + col.i2 * bs;
                    i32 wx = 0, wy = 0;
                    G_NavIntMath.TransDeltaLocalToWorld(lx, -lz, shape->angle + 16384, wx, wy);
                    AddPos(SLogicVectorBase(shape->pos.x + wx, shape->pos.y + wy, 0), shape);
                }
            }
        }
    } else if (shape->gridLevel <= 2) {
        if (round) EnterBlocks(shape, cx, cy, r, r, static_cast<i32>(shape->gridLevel));
        if (t == SSHAPE_BOX) EnterBlocks(shape, cx, cy, shape->a, shape->b, static_cast<i32>(shape->gridLevel));
    }
}

void SDObstacleTable::UnlinkNodes(SNavCollisionShape* shape, i64* keep, u32 keepCap, u32& kept) {
    for (SDNodeBlock* b = static_cast<SDNodeBlock*>(shape->nodeBlocks); b; b = b->next) {
        for (u32 i = 0; i < b->count; ++i) {
            SDNode* n = b->nodes[i];
            if (!n) continue;
            // A node inside a chain is bridged by its neighbours. A head instead hands its slot to
            // the next node, or empties the slot if it was alone.
            if (n->prev) {
                n->prev->next = n->next;
                if (n->next) n->next->prev = n->prev;
            } else if (n->slot) {
                *n->slot = n->next ? static_cast<u16>(n->next->index) : SDNODE_NONE;
                if (n->next) {
                    n->next->slot = n->slot;
                    n->next->prev = nullptr;
                }
            }
            // Has to come before the cube may be deleted, because the entry lies inside the cube.
            if (n->entry) --n->entry->count;
            if (n->cellIndex >= 0 && static_cast<u32>(n->cellIndex) < m_cellCount && m_cells[n->cellIndex]) {
                SDNodeCube* cube = m_cells[n->cellIndex];
                if (--cube->nodeCount == 0) {
                    if (kept < keepCap) {
                        keep[kept++] = n->cellIndex;
                    } else {
                        delete cube;
                        m_cells[n->cellIndex] = nullptr;
                    }
                }
            }
            RecycleNode(n);
            b->nodes[i] = nullptr;
        }
        b->count = 0;
    }
}

void SDObstacleTable::RemoveShape(SNavCollisionShape* shape) {
    if (!shape) return;
    u32 kept = 0;
    // With no room to keep cells, each cube left empty is freed at once.
    UnlinkNodes(shape, nullptr, 0, kept);
    if (m_shapeCount) --m_shapeCount;
    for (size_t i = 0; i < m_shapes.size(); ++i) {
        if (m_shapes[i] != shape) continue;
        // The last shape fills the gap, so removal does not shift the list but changes its order.
        m_shapes[i] = m_shapes.back();
        m_shapes.pop_back();
        break;
    }
}

void SDObstacleTable::RemoveAllShapes() {
    while (!m_shapes.empty()) {
        SNavCollisionShape* shape = m_shapes.back();
        RemoveShape(shape);
        shape->tableId = -1;
    }
}

void SDObstacleTable::Update(SNavCollisionShape* shape) {
    if (!shape) return;
    // A moving shape mostly stays in the cells it was in: a cell it leaves empty keeps its cube (a large
    // block, allocated and cleared anew otherwise) until the shape has entered again, and the shape keeps
    // its place in the list.
    i64 emptied[8];
    u32 kept = 0;
    // Up to eight emptied cells are held back. Further ones are freed at once and made anew if the
    // shape enters them again.
    UnlinkNodes(shape, emptied, 8, kept);
    EnterShape(shape);
    for (u32 i = 0; i < kept; ++i) {
        SDNodeCube*& cube = m_cells[emptied[i]];
        // The shape may have come back into the cell, so only cubes that are still empty go.
        if (cube && cube->nodeCount == 0) {
            delete cube;
            cube = nullptr;
        }
    }
}

void SDObstacleTable::FreeNodeBlocks(SNavCollisionShape* shape) {
    if (!shape) return;
    for (SDNodeBlock* b = static_cast<SDNodeBlock*>(shape->nodeBlocks); b;) {
        // Read before the block is freed, as the link lies inside it.
        SDNodeBlock* next = b->next;
        SNavFreeNodeBlock(b);
        b = next;
    }
    shape->nodeBlocks = nullptr;
}
