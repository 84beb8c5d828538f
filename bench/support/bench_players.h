// Players of the world benchmarks: made in the player pool (which the benchmark created) with an avatar
// from the NPC store, and taken down again.
#pragma once
#include <cstdio>
#include <new>

#include "core/server_interface_imp.h"
#include "platform/logic_uuid.h"
#include "world/map/map.h"
#include "world/npc/npc_store.h"
#include "world/player/player.h"

namespace orvbench {

// Player number i (id i + 1, name prefix + i) with an avatar; null when the pool has no slot.
inline SPlayer* MakeBenchPlayer(int i, const char* prefix) {
    const i32 idx = g_Players.alloc.AllocIdx();
    void* where = SPlayerPoolObject(idx);
    if (!where) return nullptr;
    SPlayer* p = new (where) SPlayer;
    char name[16];
    std::snprintf(name, sizeof name, "%s%d", prefix, i);
    p->Init(static_cast<u32>(i + 1), name, idx, SLUUID("bench"), nullptr, nullptr);
    p->BindAvatar(SNpcStore::Create(0, idx));
    return p;
}

// Takes the player off its map and out of the pool.
inline void FreeBenchPlayer(SPlayer* p, SMap* map) {
    map->RemovePlayer(p);
    p->BindAvatar(-1);
    const i32 idx = p->GetPoolIndex();
    p->Unit();
    p->~SPlayer();
    g_Players.alloc.FreeIdx(idx);
}

}  // namespace orvbench
