// The process-wide NPC store (the NPC pool g_Npcs) and the NPC attack tool table. Stand-in for the NPC
// subsystem's store: a fixed pool of actor slots sized at start-up, each actor with a unique id; the attack
// tool table is empty.
#pragma once
#include "platform/base.h"

class SNpc;

class SNpcStore {
public:
    // Sizes the pool (16384 actors, or slots); 1 on success. Main thread, start-up.
    static u32 Init();
    static u32 InitSlots(i32 slots);
    // Main thread, shut-down, after every world core stopped.
    static void Unit();
    // The actor in pool slot index, or null for an index outside the pool or an empty slot.
    static SNpc* GetNpc(i32 index);
    // The live actor of that unique id, or null.
    static SNpc* FindById(u32 id);
    // Puts a new live actor into a free slot: kind 0 with owner a player's pool index makes that player's
    // avatar. The slot index, -1 when the pool is full. Any world runner (the free list is locked).
    static i32 Create(u32 kind, i32 owner);
    // Frees the slot; nothing for an empty one.
    static void Destroy(i32 index);
};

// Fills the table that maps NPC attack ids to action ids; cannot fail. Main thread, start-up.
void SNpcAtkToolInit();
