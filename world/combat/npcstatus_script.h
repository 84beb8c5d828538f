// What the script bindings need of a status: its pool key, through which a script's box of a status is
// checked on every call (the slot must still hold the instance of the same serial, not one reused since).
#pragma once
#include "script/bind/bind_runtime.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcstatus.h"

template <>
struct SScriptPoolTraits<SStatus> {
    static u32 Key(const SStatus* s, u32& index, u32& uid) { return SStatusStore::KeyOf(s, index, uid); }
    static SStatus* Find(u32 index, u32 uid) { return SStatusStore::Find(index, uid); }
};
