// The process-wide actor store: the actor pool g_Npcs (a block pool shared by every world core; each block holds
// its own index and one SNpc), the reserved stack of pre-built player avatars, and the source of unique actor
// ids. An actor is addressed by its pool index; the lookup table of built actors is published in inline
// variables so that handles and pool lookups need no link to the NPC module.
//
// An actor object is built the first time its block is handed out and stays built until Unit: a freed block
// keeps a cleared actor (unique id 0), so a weak handle held on another core only ever reads a whole object.
#pragma once
#include <atomic>

#include "platform/base.h"
#include "platform/minimem_alloc.h"
#include "world/npc/npc_utility.h"

class SNpc;

// The pool; created by SNpcStore::Init, cleared by SNpcStore::Unit.
extern SMiniBlockSafeAlloc g_Npcs;
// The built actor of each pool index (null until its block was first handed out) and the pool's slot count.
inline std::atomic<SNpc*>* g_NpcSlots = nullptr;
inline i32 g_NpcSlotCount = 0;

class SNpcStore {
public:
    // The start-up step: a pool of MaxPlayers x 16 + 10000 slots and one pre-built avatar per player on the
    // reserved stack; 0 when the pool or the stack cannot be made. Main thread, before the cores run.
    static u32 Init();
    // The same with a given slot count and number of reserved avatars (tests, tools). Main thread.
    static u32 InitSlots(i32 slots, i32 reserved = 0);
    // Destroys every actor, clears the stack and the pool. Main thread, after every world core stopped.
    static void Unit();
    // The live actor in pool slot index, or null for an index outside the pool or an empty slot (inline,
    // world/npc/npc.h). Any thread may ask; only the owning world uses the actor.
    static SNpc* GetNpc(i32 index);
    // Asks for the actor of a slot to be read in, when the slot holds one.
    static void Prefetch(i32 index);
    // The same a little nearer the visit, for the lines the actor's tick reads (SNpc::PrefetchForTick).
    static void PrefetchForTick(i32 index);
    // The same for what a walk over viewers reads of an avatar (SNpc::PrefetchForView).
    static void PrefetchForView(i32 index);

    // A slot index, or -1 when none is left: with reserved non-zero a pre-built avatar from the reserved stack,
    // else a fresh pool slot. uid gets a new unique id (never 0). The actor is not initialised yet. Any world
    // runner.
    static i32 Require(u32 reserved, u32& uid);
    // Gives a slot back: reserved non-zero pushes it on the reserved stack untouched; otherwise the actor is
    // cleared (SNpc::Unit when still live) and the pool slot freed. Any world runner.
    static void Abandon(u32 reserved, i32 idx);
    // The next unique id: the counter starts at -1000 and moves by atomic adds only; 0 is never handed out.
    static u32 NextUid();
    // Reserved avatars on the stack; the pool's capacity.
    static i32 GetReservedCount();
    static i32 GetCapacity() { return g_NpcSlotCount; }

    // Conveniences over Require for callers without the NPC module: a fresh slot made a live actor
    // (SNpc::Init with a new unique id); kind 0 with owner a player's pool index makes that player's avatar.
    // The slot index, -1 when the pool is full.
    static i32 Create(u32 kind, i32 owner);
    // Takes the actor off its map, clears it and frees its slot; nothing for an empty one.
    static void Destroy(i32 index);
    // The live actor of that unique id: from the calling world's id map (SNpcSet::FindNpcByID), or, off a world
    // (tools, tests), from a walk of the built slots; null when none.
    static SNpc* FindById(u32 id);
};
