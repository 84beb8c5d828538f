// The process-wide zone store: the pool of map instances (each with its grid of zone cells) shared by every
// world. A map's slot index is its map pool index; a slot is taken and freed by the map set of the world that
// runs the map, and read only on that world's runner.
#pragma once
#include "platform/base.h"

class SMap;

class SZoneStore {
public:
    // Sizes the map pool (1024 maps, or slots); 1 on success. Main thread, start-up (tests: between runs).
    static u32 Init();
    static u32 InitSlots(i32 slots);
    // Main thread, shut-down, after every world core stopped.
    static void Unit();
    // The running map of that pool index, or null for an index outside the pool or a free slot.
    static SMap* GetMap(i32 index);
    // Takes a free slot and makes it a running map (SMap::Create); its index, -1 when the pool is full or the
    // map refuses its size. Any world runner (the free list is locked).
    static i32 CreateMap(u32 templateId, u32 instanceId, i32 width, i32 height, u32 isInstance);
    // Closes the map and frees its slot; nothing for a free one.
    static void DestroyMap(i32 index);
};
