/*
 * Keeps a fixed pool of map slots and hands them out by index. A free list holds the unused
 * indices: creating a map pops one and destroying a map pushes it back. InitSlots must run first,
 * since until then the list is empty and creation returns -1.
 */
#include "world/map/zone_store.h"

#include <memory>
#include <mutex>
#include <vector>

#include "world/map/map.h"

namespace {

std::unique_ptr<SMap[]> g_Maps;
i32 g_slots = 0;
std::vector<i32> g_free;
std::mutex g_mu;

}  // namespace

u32 SZoneStore::Init() { return InitSlots(1024); }

u32 SZoneStore::InitSlots(i32 slots) {
    if (slots <= 0) return 0;
    std::lock_guard<std::mutex> g(g_mu);
    g_Maps.reset(new SMap[static_cast<size_t>(slots)]);
    g_slots = slots;
    g_free.clear();
    // Pushed from high to low, so pop_back hands out slot 0 first.
    for (i32 i = slots - 1; i >= 0; --i) g_free.push_back(i);
    return 1;
}

void SZoneStore::Unit() {
    std::lock_guard<std::mutex> g(g_mu);
    g_Maps.reset();
    g_slots = 0;
    g_free.clear();
}

SMap* SZoneStore::GetMap(i32 index) {
    if (index < 0 || index >= g_slots) return nullptr;
    SMap* m = &g_Maps[static_cast<size_t>(index)];
    // A slot within range still yields null while it holds no valid map.
    return m->IsValid() ? m : nullptr;
}

i32 SZoneStore::CreateMap(u32 templateId, u32 instanceId, i32 width, i32 height, u32 isInstance) {
    i32 idx;
    {
        std::lock_guard<std::mutex> g(g_mu);
        if (g_free.empty()) return -1;
        idx = g_free.back();
        g_free.pop_back();
    }
    if (g_Maps[static_cast<size_t>(idx)].Create(idx, templateId, instanceId, width, height, isInstance)) return idx;
    std::lock_guard<std::mutex> g(g_mu);
    // Create failed, so the slot goes back on the list.
    g_free.push_back(idx);
    return -1;
}

void SZoneStore::DestroyMap(i32 index) {
    SMap* m = GetMap(index);
    if (!m) return;
    m->Destroy();
    std::lock_guard<std::mutex> g(g_mu);
    g_free.push_back(index);
}
