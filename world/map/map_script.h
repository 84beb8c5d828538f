// What the script bindings need of the map classes: the running map's pool key, through which a script's box
// of a map is checked on every call (the slot must still run the same map).
#pragma once
#include <array>

#include "script/bind/bind_runtime.h"
#include "world/map/map.h"
#include "world/map/map_modules.h"
#include "world/map/map_pool.h"
#include "world/npc/npc.h"
#include "world/player/player.h"

template <>
struct SScriptPoolTraits<SMap> {
    static u32 Key(const SMap* m, u32& index, u32& uid) {
        if (!m || !m->IsValid() || m->GetIndex() < 0) return 0;
        index = static_cast<u32>(m->GetIndex());
        uid = m->GetSerial();
        return 1;
    }
    static SMap* Find(u32 index, u32 uid) {
        SMap* m = SMapPool::GetMap(static_cast<i32>(index));
        return m && m->GetSerial() == uid ? m : nullptr;
    }
};
