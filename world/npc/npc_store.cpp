#include "world/npc/npc_store.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "core/world_communication.h"
#include "world/map/map.h"

namespace {

std::vector<SNpc> g_pool;
std::vector<i32> g_free;
std::unordered_map<u32, i32> g_byId;
std::mutex g_mu;
u32 g_nextId = 0;

}  // namespace

u32 SNpcStore::Init() { return InitSlots(16384); }

u32 SNpcStore::InitSlots(i32 slots) {
    if (slots <= 0) return 0;
    std::lock_guard<std::mutex> g(g_mu);
    g_NpcSlots = nullptr;
    g_NpcSlotCount = 0;
    g_pool.assign(static_cast<size_t>(slots), SNpc());
    g_free.clear();
    for (i32 i = slots - 1; i >= 0; --i) g_free.push_back(i);
    g_byId.clear();
    g_NpcSlots = g_pool.data();
    g_NpcSlotCount = slots;
    return 1;
}

void SNpcStore::Unit() {
    std::lock_guard<std::mutex> g(g_mu);
    g_NpcSlots = nullptr;
    g_NpcSlotCount = 0;
    g_pool.clear();
    g_free.clear();
    g_byId.clear();
}

SNpc* SNpcStore::FindById(u32 id) {
    std::lock_guard<std::mutex> g(g_mu);
    auto it = g_byId.find(id);
    return it == g_byId.end() ? nullptr : &g_pool[static_cast<size_t>(it->second)];
}

i32 SNpcStore::Create(u32 kind, i32 owner) {
    i32 idx;
    u32 id;
    {
        std::lock_guard<std::mutex> g(g_mu);
        if (g_free.empty()) return -1;
        idx = g_free.back();
        g_free.pop_back();
        if (++g_nextId == 0) ++g_nextId;
        id = g_nextId;
        g_byId[id] = idx;
    }
    SNpc& n = g_pool[static_cast<size_t>(idx)];
    n.Init(idx, id);
    n.SetPlayerOwner(kind, kind == 0 ? owner : -1);
    return idx;
}

void SNpcStore::Destroy(i32 index) {
    SNpc* on = GetNpc(index);
    if (!on) return;
    // An actor still on a map leaves it first, so no zone keeps the freed slot.
    if (SMap* map = on->GetMap()) map->RemoveNpc(on);
    u32 id = on->GetID();
    on->Unit();
    std::lock_guard<std::mutex> g(g_mu);
    g_byId.erase(id);
    g_free.push_back(index);
}

void SNpcAtkToolInit() {}

u32 SNpcSet::SendRemoveNpc(u32 npcId, i32 playerIndex, u32 leaveMap) {
    u8 msg[6];
    return SSendMsgToPlayer(playerIndex, msg, PackRemove(msg, npcId, leaveMap ? 1 : 0), 0) > 0 ? 1 : 0;
}
