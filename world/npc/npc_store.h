// The process-wide NPC store (the NPC pool g_Npcs) and the NPC attack tool table. Both come with the NPC
// subsystem; until then the store holds no NPC and the table is empty.
#pragma once
#include "platform/base.h"

class SNpc;

class SNpcStore {
public:
    // 1 on success. Main thread, start-up.
    static u32 Init();
    // Main thread, shut-down, after every world core stopped.
    static void Unit();
    // The actor in pool slot index, or null for an index outside the pool or an empty slot. No slot holds an
    // actor yet.
    static SNpc* GetNpc(i32 index);
};

// Fills the table that maps NPC attack ids to action ids; cannot fail. Main thread, start-up.
void SNpcAtkToolInit();
