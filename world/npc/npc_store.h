// The process-wide actor store (the actor pool g_Npcs) and the NPC attack tool table. Stand-in for the NPC
// module's store: a fixed pool of actor slots sized at start-up, each live actor with a process-wide unique id;
// the attack tool table is empty. The slot array is published in inline variables so that handles and pool
// lookups need no link to the NPC module.
#pragma once
#include "platform/base.h"

class SNpc;

// The pool's slots and their number, set by Init and cleared by Unit.
inline SNpc* g_NpcSlots = nullptr;
inline i32 g_NpcSlotCount = 0;

class SNpcStore {
public:
    // Sizes the pool (16384 actors, or slots); 1 on success. Main thread, start-up.
    static u32 Init();
    static u32 InitSlots(i32 slots);
    // Main thread, shut-down, after every world core stopped.
    static void Unit();
    // The live actor in pool slot index, or null for an index outside the pool or an empty slot (inline,
    // world/npc/npc.h).
    static SNpc* GetNpc(i32 index);
    // The live actor of that unique id, or null.
    static SNpc* FindById(u32 id);
    // Takes a free slot and makes a live actor of it (SNpc::Init with a new unique id); kind 0 with owner a
    // player's pool index makes that player's avatar. The slot index, -1 when the pool is full. Any world
    // runner (the free list is locked).
    static i32 Create(u32 kind, i32 owner);
    // Releases the actor (SNpc::Unit) and frees its slot; nothing for an empty one.
    static void Destroy(i32 index);
};

// Fills the table that maps NPC attack ids to action ids; cannot fail. Main thread, start-up.
void SNpcAtkToolInit();

#include "world/npc/npc.h"
