// What the script bindings need of the actor: its pool key, through which a script's box of an actor is
// checked on every call (the slot must still hold the actor of the same unique id).
#pragma once
#include "script/bind/bind_runtime.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

// The boxes of an actor and of its AI are held by the state in a registry table by slot, until a later actor
// of the slot reaches the state's scripts (a table of at most two boxes per slot): a monster's timer reaches
// them every second, and a box the collector took in between would be made, hashed in and finalized again on
// each call. A held box is still the one the class's box cache gives for the address, so every other push of
// the actor or its AI yields the same box, and a released actor's box stays released.

// Pushes the state's table of held boxes.
void SNpcPushHeldBoxes(lua_State* L);
// Pushes the box of an actor through the table of held boxes at the absolute index held; nil for a null or
// released actor.
void SNpcPushBoxWith(lua_State* L, int held, const SNpc* npc);
void SNpcPushBox(lua_State* L, const SNpc* npc);
// Pushes the box of the AI of self, a live actor whose box is at the absolute index selfIdx.
void SNpcPushAIBox(lua_State* L, SNpc* self, int selfIdx);

// The AI of the actor that is a method's self, as a result: pushed through the actor's held boxes.
struct SNpcAIOfSelf {
    SNpc* self;
};
inline void SBindPushObj(lua_State* L, SNpcAIOfSelf ai, const char*) { SNpcPushAIBox(L, ai.self, 1); }

template <>
struct SScriptPoolTraits<SNpc> {
    static u32 Key(const SNpc* n, u32& index, u32& uid) {
        if (!n || !n->IsValid() || n->GetIndex() < 0) return 0;
        index = static_cast<u32>(n->GetIndex());
        uid = n->GetID();
        return 1;
    }
    static SNpc* Find(u32 index, u32 uid) {
        SNpc* n = SNpcStore::GetNpc(static_cast<i32>(index));
        return n && n->GetID() == uid ? n : nullptr;
    }
    static void Push(lua_State* L, const SNpc* n) { SNpcPushBox(L, n); }
};
