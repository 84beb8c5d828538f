// What the script bindings need of the player classes: the player object's pool key, through which a script's
// box of a player is checked on every call (the slot must still hold the same binding of a live player).
#pragma once
#include "script/bind/bind_runtime.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/playerset.h"
#include "world/player/wplayer_trans.h"

template <>
struct SScriptPoolTraits<SPlayer> {
    static u32 Key(const SPlayer* p, u32& index, u32& uid) {
        if (!p || !p->IsValid() || p->GetPoolIndex() < 0) return 0;
        index = static_cast<u32>(p->GetPoolIndex());
        uid = p->GetSessionUid();
        return 1;
    }
    static SPlayer* Find(u32 index, u32 uid) {
        SPlayer* p = static_cast<SPlayer*>(SPlayerPoolObject(static_cast<int>(index)));
        return p && p->IsValid() && p->GetPoolIndex() == static_cast<i32>(index) && p->GetSessionUid() == uid ? p
                                                                                                              : nullptr;
    }
};
