/*
 * Keeps the process-wide table of collision models, which writers change under a mutex and
 * GetDCollision reads by index without one. Models are appended to slots in chunks made on demand,
 * and an emptied slot keeps its index until ClearDCollision restarts the count. Publication runs
 * chunk, slot, count, so a reader that sees the count also sees what it covers. The registry owns
 * the models it accepts and deletes them on unload, last release or clear.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "nav/navdcollision.h"
#include "nav/navigation.h"
#include "nav/navtilemesh.h"

namespace {

// Slots live in chunks that are never moved or freed while the process runs, so a reader may index them while
// the loader appends.
constexpr u32 kChunkBits = 10;
constexpr u32 kChunkSlots = 1u << kChunkBits;
constexpr u32 kMaxChunks = 1024;

struct SDCollisionRegistry {
    std::mutex lock;  // writers only: the loader and shut-down
    std::atomic<u32> count{0};
    std::atomic<std::atomic<SDCollision*>*> chunks[kMaxChunks] = {};
    std::map<std::string, std::string> names;

    // Index 2500 gives chunk 2 (2500 >> 10) and slot 452 (2500 & 1023). A caller that has checked
    // the index against count may dereference the result without a test, as the chunk is stored
    // before the count that covers it.
    std::atomic<SDCollision*>* Slot(u32 index) const {
        std::atomic<SDCollision*>* c = chunks[index >> kChunkBits].load(std::memory_order_acquire);
        return c ? &c[index & (kChunkSlots - 1)] : nullptr;
    }
    // Models go first, since the pointers to them lie in the chunks freed next.
    ~SDCollisionRegistry() {
        SNMNavMesh::ClearDCollision();
        for (auto& c : chunks) delete[] c.load(std::memory_order_relaxed);
    }
};

SDCollisionRegistry& Registry() {
    static SDCollisionRegistry r;
    return r;
}

}  // namespace

// A model already present gives its old index, found by pointer and not by name. On -1 the caller
// still owns the model.
i32 SNMNavMesh::AddDCollision(SDCollision* model) {
    if (!model) return -1;
    SDCollisionRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    const u32 n = r.count.load(std::memory_order_relaxed);
    for (u32 i = 0; i < n; ++i) {
        if (r.Slot(i)->load(std::memory_order_relaxed) == model) return static_cast<i32>(i);
    }
    if (n >= kChunkSlots * kMaxChunks) return -1;
    std::atomic<std::atomic<SDCollision*>*>& chunk = r.chunks[n >> kChunkBits];
    if (!chunk.load(std::memory_order_relaxed)) {
        auto* fresh = new (std::nothrow) std::atomic<SDCollision*>[kChunkSlots];
        if (!fresh) return -1;
        // Nulls go in before the chunk is published, as a new array of atomics need not start out
        // zeroed.
        for (u32 i = 0; i < kChunkSlots; ++i) fresh[i].store(nullptr, std::memory_order_relaxed);
        chunk.store(fresh, std::memory_order_release);
    }
    r.Slot(n)->store(model, std::memory_order_release);
    r.count.store(n + 1, std::memory_order_release);
    return static_cast<i32>(n);
}

i32 SNMNavMesh::FindDCollision(const char* name) {
    if (!name) return -1;
    SDCollisionRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    const u32 n = r.count.load(std::memory_order_relaxed);
    for (u32 i = 0; i < n; ++i) {
        const SDCollision* m = r.Slot(i)->load(std::memory_order_relaxed);
        // The compare stops at the size of the name field, so a longer argument matches on that
        // many characters alone.
        if (m && std::strncmp(m->name, name, sizeof(m->name)) == 0) return static_cast<i32>(i);
    }
    return -1;
}

i32 SNMNavMesh::IsLoaded(const char* file) {
    if (!file) return 0;
    SDCollisionRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    const u32 n = r.count.load(std::memory_order_relaxed);
    for (u32 i = 0; i < n; ++i) {
        const SDCollision* m = r.Slot(i)->load(std::memory_order_relaxed);
        if (m && m->source == file) return 1;
    }
    return 0;
}

// The pointer carries no reference: it holds good only until the slot is unloaded, released for
// the last time or cleared. An index of -1 cast to u32 fails the range test and gives null.
SDCollision* SNMNavMesh::GetDCollision(u32 index) {
    const SDCollisionRegistry& r = Registry();
    if (index >= r.count.load(std::memory_order_acquire)) return nullptr;
    return r.Slot(index)->load(std::memory_order_acquire);
}

u32 SNMNavMesh::GetDCollisionCount() { return Registry().count.load(std::memory_order_acquire); }

u32 SNMNavMesh::GetDCollisionRealCount() {
    SDCollisionRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    const u32 n = r.count.load(std::memory_order_relaxed);
    u32 real = 0;
    for (u32 i = 0; i < n; ++i) real += r.Slot(i)->load(std::memory_order_relaxed) ? 1 : 0;
    return real;
}

// Deletes the model whatever its loadRefs. An index in range returns 1 even when the slot was
// already empty.
i32 SNMNavMesh::UnLoadDCollision(u32 index) {
    SDCollisionRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    if (index >= r.count.load(std::memory_order_relaxed)) return 0;
    delete r.Slot(index)->exchange(nullptr, std::memory_order_acq_rel);
    return 1;
}

i32 SNMNavMesh::AcquireDCollision(u32 index) {
    SDCollisionRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    if (index >= r.count.load(std::memory_order_relaxed)) return 0;
    SDCollision* m = r.Slot(index)->load(std::memory_order_relaxed);
    if (!m) return 0;
    ++m->loadRefs;
    return 1;
}

void SNMNavMesh::ReleaseDCollision(u32 index) {
    SDCollisionRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    if (index >= r.count.load(std::memory_order_relaxed)) return;
    SDCollision* m = r.Slot(index)->load(std::memory_order_relaxed);
    if (!m) return;
    // From loadRefs 2 the first release leaves 1 and the second deletes the model; a count of 0 is
    // handled like 1.
    if (m->loadRefs > 1) {
        --m->loadRefs;
        return;
    }
    delete r.Slot(index)->exchange(nullptr, std::memory_order_acq_rel);
}

void SNMNavMesh::ClearDCollision() {
    SDCollisionRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    const u32 n = r.count.load(std::memory_order_relaxed);
    // The count drops before the models are deleted, so new lookups already fail the range test.
    // The chunks stay for reuse, and the next model added gets index 0 again.
    r.count.store(0, std::memory_order_release);
    for (u32 i = 0; i < n; ++i) delete r.Slot(i)->exchange(nullptr, std::memory_order_acq_rel);
    r.names.clear();
}

void SNMNavMesh::AddDCollisionName(const char* key, const char* modelName) {
    if (!key || !modelName) return;
    SDCollisionRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    // emplace leaves an existing key alone, so the first model name given for a key stays.
    r.names.emplace(key, modelName);
}

i32 SNMNavMesh::FindDCollisionName(const char* key, std::string& modelName) {
    if (!key) return 0;
    SDCollisionRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.names.find(key);
    if (it == r.names.end()) return 0;
    modelName = it->second;
    return 1;
}

std::map<std::string, std::string> SNMNavMesh::GetDCollisionNames() {
    SDCollisionRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.names;
}

i32 SNMNavMesh::CheckDObjInesect(const SLogicVectorBase& a, const SLogicVectorBase& b,
                                 const SNavCollisionShape* shape) {
    if (!shape) return 0;
    const SDCollision* m = GetDCollision(static_cast<u32>(shape->a));
    if (!m) return 0;
    const SLogicVectorBase& p = shape->pos;
    const i64 ax = static_cast<i64>(a.x) - p.x, bx = static_cast<i64>(b.x) - p.x;
    const i64 ay = static_cast<i64>(a.y) - p.y, by = static_cast<i64>(b.y) - p.y;
    const i64 az = static_cast<i64>(a.z) - p.z, bz = static_cast<i64>(b.z) - p.z;
    // Half the sum of the two horizontal spans, used as the reach in x and y so that the shape's
    // angle need not be known. Spans of 128 and 64 give 96, above the half diagonal of about 72. A
    // result of 1 therefore means that the segment's box may touch the model, not that it does.
    const i64 r = ((static_cast<i64>(m->boundMax[0]) - m->boundMin[0]) + (static_cast<i64>(m->boundMax[2]) - m->boundMin[2])) / 2;
    const i64 x0 = std::min(ax, bx) - 32, x1 = std::max(ax, bx) + 32;
    const i64 y0 = std::min(-ay, -by) - 32, y1 = std::max(-ay, -by) + 32;
    const i64 z0 = std::min(az, bz) - 32, z1 = std::max(az, bz) + 32;
    const bool xs = -r <= x1 && x0 <= r;
    const bool ys = -r <= y1 && y0 <= r;
    const bool zs = m->boundMin[1] <= z1 && z0 <= m->boundMax[1];
    return xs && ys && zs ? 1 : 0;
}
