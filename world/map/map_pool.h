// The process-wide map pool g_Maps (core/server_interface_imp.h): one block per running map, shared by every
// world, and the zone store every map takes its grid from. A map's block index is its map pool index; a block
// is taken and freed by the map set of the world that runs the map, and read only on that world's runner.
#pragma once
#include "platform/base.h"

class SMap;

class SMapPool {
public:
    // The start-up step: the zone store gets 1296 zones per block of g_Maps (which the core created with the
    // map block size). 1 on success. Main thread.
    static u32 Init();
    // Tests and tools without a core: g_Maps of slots maps and the zone store to match. Main thread, between
    // runs.
    static u32 InitSlots(i32 slots);
    // Main thread, shut-down, after every world core stopped.
    static void Unit();
    // The block size g_Maps must be created with.
    static u32 BlockSize();
    // The running map of that pool index, or null for an index outside the pool or a free block.
    static SMap* GetMap(i32 index);
    // Takes a free block and makes it a running map of a given size with no template row (SMap::Create) or
    // of a template row (SMap::Init); its index, -1 when the pool is full or the map refuses. Any world runner.
    static i32 CreateMap(u32 templateId, u32 instanceId, i32 width, i32 height, u32 isInstance);
    static i32 OpenMap(u32 templateId, i32 level, i32 mode);
    // Makes the block at index, which the center took from g_Maps, a running map of a template row; 1, or 0
    // with the block returned to g_Maps (an index outside the pool or a live block is left alone).
    static u32 InitMapAt(i32 index, u32 templateId, i32 level, i32 mode);
    // Closes the map and frees its block; nothing for a free one.
    static void DestroyMap(i32 index);
};

// SMapPool::GetMap.
inline SMap* SGetMap(i32 index) { return SMapPool::GetMap(index); }
