// The world-less set-up of the benchmarks around one actor in a 3 x 3 block of zones: a pool of live player
// heads, the actor and map pools, one map of 3 x 3 zones, the actor on it and the players' avatars as the
// benchmark places them. Everything is given back when the block goes.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "world/player/player.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/map/zone.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

namespace orvbench {

class ZoneBlock {
public:
    ZoneBlock() = default;
    ZoneBlock(const ZoneBlock&) = delete;
    ZoneBlock& operator=(const ZoneBlock&) = delete;
    ~ZoneBlock() {
        SMapPool::Unit();
        SNpcStore::Unit();
        for (i32 idx : players) static_cast<SPlayer*>(SPlayerPoolObject(idx))->~SPlayer();
        g_Players.alloc.Clear();
        g_Players.blocks = 0;
        AvatarTable().clear();
    }

    // count players and the map with a monster at actorAt; false (the failing step printed) when it fails.
    bool Build(int count, const SLogicVector& actorAt) {
        SSetUnixTimeStamp(1000000);
        g_Players.alloc.Create(static_cast<i32>(SPlayerPoolBlockSize()), count + 8);
        for (int i = 0; i < count; ++i) players.push_back(g_Players.alloc.AllocIdx());
        g_Players.blocks = *std::max_element(players.begin(), players.end()) + 1;
        AvatarTable().assign(static_cast<size_t>(g_Players.blocks), nullptr);
        for (i32 idx : players) {
            struct {
                i32 index;
                u32 id;
            } head{idx, static_cast<u32>(idx + 1)};
            std::memcpy(static_cast<void*>(new (SPlayerPoolObject(idx)) SPlayer), &head, sizeof head);
        }
        SNpcStore::InitSlots(count + 16);
        SMapPool::InitSlots(1);
        SMapNpcOps npcs;
        npcs.getNpc = SNpcStore::GetNpc;
        SSetMapNpcOps(npcs);
        map = SMapPool::GetMap(SMapPool::CreateMap(1, 0, 3 * kZoneSize, 3 * kZoneSize, 0));
        actor = SNpcStore::GetNpc(SNpcStore::Create(1, -1));
        if (!map || !actor || !map->AddNpc(actor, actorAt)) {
            std::fprintf(stderr, "bench set-up failed: map %p actor %p\n", static_cast<void*>(map), static_cast<void*>(actor));
            return false;
        }
        return true;
    }
    // The avatar of player i placed at `at`; null (printed) when it cannot be placed.
    SNpc* AddAvatar(int i, const SLogicVector& at) {
        SNpc* a = SNpcStore::GetNpc(SNpcStore::Create(0, players[static_cast<size_t>(i)]));
        if (!a || !map->AddNpc(a, at)) {
            std::fprintf(stderr, "avatar %d failed\n", i);
            return nullptr;
        }
        AvatarTable()[static_cast<size_t>(players[static_cast<size_t>(i)])] = a;
        return a;
    }

    // A pool player's index, and its avatar (for SNpcPlayerOps::avatarOf).
    static i32 IndexOf(SPlayer* p) {
        i32 idx;
        std::memcpy(&idx, p, 4);
        return idx;
    }
    static SNpc* AvatarOf(SPlayer* p) { return AvatarTable()[static_cast<size_t>(IndexOf(p))]; }

    std::vector<i32> players;
    SMap* map = nullptr;
    SNpc* actor = nullptr;

private:
    static std::vector<SNpc*>& AvatarTable() {
        static std::vector<SNpc*> table;
        return table;
    }
};

}  // namespace orvbench
