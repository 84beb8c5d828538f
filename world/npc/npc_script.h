// What the script bindings need of the actor: its pool key, through which a script's box of an actor is
// checked on every call (the slot must still hold the actor of the same unique id).
#pragma once
#include "script/bind/bind_runtime.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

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
};
