#include "world/npc/npc_store.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "nav/path_finder.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"

SMiniBlockSafeAlloc g_Npcs;

namespace {

// A pool block: its own index, then the actor.
struct SNpcBlock {
    i32 index = -1;
    SNpc npc;
};

std::unique_ptr<std::atomic<SNpc*>[]> g_table;
SFreeLock g_reserved;
std::atomic<i32> g_uid{-1000};

void Teardown(bool unitActors);

// What the path finders of the AI need of a live actor.
i32 PathActor(i32 index, SPathActor& out) {
    SNpc* n = SNpcStore::GetNpc(index);
    if (!n || n->IsDead()) return 0;
    SMap* map = n->GetMap();
    out.geometry = map ? map->GetGeometry() : nullptr;
    out.barrier = n->GetBarrier();
    out.moveCollideFilter = n->GetMoveCollideFilter();
    out.collideChkFlag = n->GetCollideChkFlag();
    out.kind = n->GetKind();
    return 1;
}

// A process that ends without SNpcStore::Unit still destroys its actor objects (before the pool's own
// destructor); the other stores may be gone by then, so the actors' parts are not released through them.
struct SExitUnit {
    ~SExitUnit() { Teardown(false); }
} g_exitUnit;

// The actor of a block taken from the pool, built on its first use.
SNpc* Built(i32 idx) {
    SNpc* n = g_NpcSlots[idx].load(std::memory_order_acquire);
    if (n) return n;
    void* block = g_Npcs.GetBlock(idx);
    if (!block) return nullptr;
    SNpcBlock* b = new (block) SNpcBlock;
    b->index = idx;
    g_NpcSlots[idx].store(&b->npc, std::memory_order_release);
    return &b->npc;
}

}  // namespace

u32 SNpcStore::Init() {
    i64 players = SGetMaxPlayerNum();
    i64 slots = players * 16 + 10000;
    if (slots > 0x7FFFFFFF) slots = 0x7FFFFFFF;
    return InitSlots(static_cast<i32>(slots), static_cast<i32>(players < slots ? players : slots));
}

u32 SNpcStore::InitSlots(i32 slots, i32 reserved) {
    if (slots <= 0 || reserved < 0 || reserved > slots) return 0;
    Unit();
    if (!g_Npcs.Create(static_cast<i32>(sizeof(SNpcBlock)), slots)) return 0;
    g_table.reset(new (std::nothrow) std::atomic<SNpc*>[static_cast<size_t>(slots)]);
    if (!g_table || !g_reserved.Create(slots, 0)) {
        Unit();
        return 0;
    }
    for (i32 i = 0; i < slots; ++i) g_table[i].store(nullptr, std::memory_order_relaxed);
    g_NpcSlots = g_table.get();
    g_NpcSlotCount = slots;
    g_uid.store(-1000);
    SSetPathActorLookup(PathActor);
    for (i32 i = 0; i < reserved; ++i) {
        i32 idx = g_Npcs.AllocIdx();
        if (idx < 0 || !Built(idx) || !g_reserved.Push(idx)) {
            Unit();
            return 0;
        }
    }
    return 1;
}

namespace {

void Teardown(bool unitActors) {
    if (g_NpcSlots) {
        for (i32 i = 0; i < g_NpcSlotCount; ++i) {
            SNpc* n = g_NpcSlots[i].load(std::memory_order_relaxed);
            if (!n) continue;
            if (unitActors && n->IsValid()) n->Unit();
            reinterpret_cast<SNpcBlock*>(g_Npcs.GetBlock(i))->~SNpcBlock();
        }
    }
    g_NpcSlots = nullptr;
    g_NpcSlotCount = 0;
    g_table.reset();
    g_reserved.Clear();
    g_Npcs.Clear();
}

}  // namespace

void SNpcStore::Unit() { Teardown(true); }

u32 SNpcStore::NextUid() {
    // The counter is shared by every world; two adds per id keep the ids of one world spread (5001 apart).
    i32 was = g_uid.fetch_add(1);
    if (was == 0) {
        g_uid.fetch_add(1);
        return 1;
    }
    g_uid.fetch_add(4999);
    i32 id = g_uid.fetch_add(1);
    if (id == 0) {
        g_uid.fetch_add(1);
        return 1;
    }
    return static_cast<u32>(id);
}

i32 SNpcStore::Require(u32 reserved, u32& uid) {
    if (!g_NpcSlots) return -1;
    i32 idx;
    if (reserved) {
        idx = g_reserved.Pop();
        if (idx < 0) return -1;
    } else {
        idx = g_Npcs.AllocIdx();
        if (idx < 0) return -1;
        if (!Built(idx)) {
            g_Npcs.FreeIdx(idx);
            return -1;
        }
    }
    uid = NextUid();
    return idx;
}

void SNpcStore::Abandon(u32 reserved, i32 idx) {
    if (!g_NpcSlots || idx < 0 || idx >= g_NpcSlotCount) return;
    SNpc* n = g_NpcSlots[idx].load(std::memory_order_relaxed);
    if (!n) return;
    if (reserved) {
        g_reserved.Push(idx);
        return;
    }
    if (n->IsValid()) n->Unit();
    g_Npcs.FreeIdx(idx);
}

i32 SNpcStore::GetReservedCount() { return g_reserved.GetFreeCount(); }

i32 SNpcStore::Create(u32 kind, i32 owner) {
    u32 uid = 0;
    i32 idx = Require(0, uid);
    if (idx < 0) return -1;
    SNpc& n = *g_NpcSlots[idx].load(std::memory_order_relaxed);
    n.Init(idx, uid);
    n.SetPlayerOwner(kind, kind == 0 ? owner : -1);
    return idx;
}

void SNpcStore::Destroy(i32 index) {
    SNpc* on = GetNpc(index);
    if (!on) return;
    // An actor still on a map leaves it (and the world's index) first, so nothing keeps the freed slot.
    if (SNpcSet* set = SGetNpcSet()) set->Remove(index);
    if (SMap* map = on->GetMap()) map->RemoveNpc(on);
    Abandon(0, index);
}

SNpc* SNpcStore::FindById(u32 id) {
    if (id == 0 || !g_NpcSlots) return nullptr;
    if (SNpcSet* set = SGetNpcSet()) return set->FindNpcByID(id);
    // Without a world module (tools, tests): the built slots.
    for (i32 i = 0; i < g_NpcSlotCount; ++i) {
        SNpc* n = g_NpcSlots[i].load(std::memory_order_acquire);
        if (n && n->GetID() == id) return n;
    }
    return nullptr;
}

u32 SNpcSet::SendRemoveNpc(u32 npcId, i32 playerIndex, u32 leaveMap) {
    u8 msg[6];
    return SSendMsgToPlayer(playerIndex, msg, PackRemove(msg, npcId, leaveMap ? 1 : 0), 0) > 0 ? 1 : 0;
}
