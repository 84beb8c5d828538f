/*
 * Builds and destroys maps in the raw blocks of g_Maps and hands them out by index. A flag per
 * block records whether a constructed map lives there: Take and InitMapAt set it last, GetMap
 * trusts nothing without it, and DestroyMap clears it first. Init or InitSlots must size the flags
 * and the zone store before the first map is made. Init also gives the navigation its hooks for
 * reading template rows.
 */
#include "world/map/map_pool.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "nav/map_geometry.h"
#include "world/map/map.h"
#include "world/map/zone.h"

namespace {

// Which blocks hold a constructed map: the pool itself does not say, and a free block is raw memory.
std::unique_ptr<std::atomic<u8>[]> g_live;
i32 g_liveCount = 0;

// Forgets every flag, so a map still live would no longer be found or destroyed through this
// class. Destroy the maps first.
void ResetLive(i32 n) {
    g_live.reset(n > 0 ? new std::atomic<u8>[static_cast<size_t>(n)] : nullptr);
    for (i32 i = 0; i < n; ++i) g_live[i].store(0, std::memory_order_relaxed);
    g_liveCount = n;
}

template <class F>
i32 Take(F init) {
    const i32 idx = g_Maps.alloc.AllocIdx();
    if (idx < 0) return -1;
    // A block beyond the flag table could not be marked live, so it goes back at once.
    if (idx >= g_liveCount) {
        g_Maps.alloc.FreeIdx(idx);
        return -1;
    }
    SMap* m = new (g_Maps.alloc.GetBlock(idx)) SMap;
    if (!init(*m, idx)) {
        // A failed init is undone by hand, as placement new leaves both the destructor and the
        // block to this code.
        m->~SMap();
        g_Maps.alloc.FreeIdx(idx);
        return -1;
    }
    // The release store pairs with the acquire load in GetMap: a thread that reads 1 also sees the
    // finished map.
    g_live[idx].store(1, std::memory_order_release);
    return idx;
}

// The navigation reads the template rows through these: a world core through its own reader, the main thread
// (loading every world's geometry set at start-up) through a reader of its own for the call.
template <class F>
i32 WithTemplates(F f) {
    if (const SMapTemplateSet* set = SGetMapTemplateSet()) return f(*set);
    ILogicCfgReader* reader = g_CfgMgr ? g_CfgMgr->AquireCfgReader("MapTemplate") : nullptr;
    if (!reader) return 0;
    const auto* set = dynamic_cast<const SMapTemplateSet*>(reader->GetCfg());
    // A config of another type casts to null and gives 0, and the reader is still released.
    const i32 r = set ? f(*set) : 0;
    reader->Release();
    return r;
}

i32 NavTemplateRows(i32& rows) {
    return WithTemplates([&](const SMapTemplateSet& set) {
        rows = set.GetRowNum();
        return 1;
    });
}

i32 NavTemplateRow(i32 row, SNavMapTemplateRow& out) {
    return WithTemplates([&](const SMapTemplateSet& set) {
        if (row < 0 || row >= set.GetRowNum()) return 0;
        out.resName = set.GetStr(row, SMTC_RES_NAME);
        out.width = static_cast<i32>(set.GetInt(row, SMTC_WIDTH));
        out.height = static_cast<i32>(set.GetInt(row, SMTC_HIGHT));
        out.flags = set.GetInt(row, SMTC_FLAGS);
        return 1;
    });
}

// The navigation's lines end with a newline of their own; the start-up log adds one.
void NavStartupLog(const char* text) {
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    SWriteStartupLog(line.c_str());
}

// The navigation keeps this address, and Unit compares against it, so the table must outlive the
// hooks' use.
const SNavWorldHooks kNavHooks = {NavTemplateRows, NavTemplateRow, [] { return SGetGeometrySet(); }, NavStartupLog,
                                  nullptr};

}  // namespace

u32 SMapPool::BlockSize() { return static_cast<u32>(sizeof(SMap)); }

u32 SMapPool::Init() {
    // The block pool must already exist, with blocks large enough for a map.
    if (g_Maps.blocks <= 0 || g_Maps.alloc.GetBlockSize() < static_cast<i32>(sizeof(SMap))) return 0;
    ResetLive(g_Maps.blocks);
    // Before the worlds' geometry sets load (the process creates them after the pools).
    SSetNavWorldHooks(&kNavHooks);
    return g_ZoneStore.Init(static_cast<i32>(static_cast<i64>(kMaxMapZones) * g_Maps.blocks));
}

u32 SMapPool::InitSlots(i32 slots) {
    if (slots <= 0) return 0;
    g_Maps.alloc.Clear();
    if (!g_Maps.alloc.Create(static_cast<i32>(sizeof(SMap)), slots)) return 0;
    g_Maps.blocks = slots;
    ResetLive(slots);
    return g_ZoneStore.Init(kMaxMapZones * slots);
}

void SMapPool::Unit() {
    // Maps go first, while their flags and the zone store still exist. The hooks are cleared only
    // if they are still these.
    for (i32 i = 0; i < g_liveCount; ++i) DestroyMap(i);
    if (SGetNavWorldHooks() == &kNavHooks) SSetNavWorldHooks(nullptr);
    ResetLive(0);
    g_ZoneStore.Unit();
}

SMap* SMapPool::GetMap(i32 index) {
    if (index < 0 || index >= g_liveCount || !g_live[index].load(std::memory_order_acquire)) return nullptr;
    SMap* m = static_cast<SMap*>(g_Maps.alloc.GetBlock(index));
    return m && m->IsValid() ? m : nullptr;
}

i32 SMapPool::CreateMap(u32 templateId, u32 instanceId, i32 width, i32 height, u32 isInstance) {
    return Take([&](SMap& m, i32 idx) { return m.Create(idx, templateId, instanceId, width, height, isInstance) != 0; });
}

i32 SMapPool::OpenMap(u32 templateId, i32 level, i32 mode) {
    return Take([&](SMap& m, i32 idx) { return m.Init(idx, templateId, level, mode) != 0; });
}

u32 SMapPool::InitMapAt(i32 index, u32 templateId, i32 level, i32 mode) {
    // The caller has already taken the block from the pool. A live block is refused and left as it
    // is; after a failed init the block is freed here, so the caller must not free it again.
    if (index < 0 || index >= g_liveCount || g_live[index].load(std::memory_order_acquire)) return 0;
    SMap* m = new (g_Maps.alloc.GetBlock(index)) SMap;
    if (!m->Init(index, templateId, level, mode)) {
        m->~SMap();
        g_Maps.alloc.FreeIdx(index);
        return 0;
    }
    g_live[index].store(1, std::memory_order_release);
    return 1;
}

void SMapPool::DestroyMap(i32 index) {
    if (index < 0 || index >= g_liveCount || !g_live[index].load(std::memory_order_acquire)) return;
    // Cleared first, so GetMap answers null while the map is torn down and a second call returns
    // early instead of freeing the block twice. FreeIdx comes last because the block can be reused
    // from then on.
    g_live[index].store(0, std::memory_order_release);
    SMap* m = static_cast<SMap*>(g_Maps.alloc.GetBlock(index));
    m->Destroy();
    m->~SMap();
    g_Maps.alloc.FreeIdx(index);
}
