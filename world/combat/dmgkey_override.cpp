/*
 * Keeps changed damage-key fields in a fixed hash table addressed by key pointer, probing linearly
 * from a hashed home slot. Writers take one mutex and publish a slot by storing its key last with
 * release order, which lock-free readers pair with acquire loads. Dropping an owner's entries
 * leaves tombstones, so probe chains through those slots stay whole.
 */
#include "world/combat/dmgkey_override.h"

#include <cstdint>
#include <mutex>

namespace {

constexpr u32 kFields = sizeof kDmgKeyOverrideOffsets / sizeof kDmgKeyOverrideOffsets[0];
// Probing wraps with & (kCap - 1), which equals a modulus for a power of two only: slot 4095 is
// followed by slot 0.
constexpr u32 kCap = 4096;  // a power of two

struct Entry {
    std::atomic<const void*> key{nullptr};
    const void* owner = nullptr;  // written under the lock only
    std::atomic<u32> mask{0};
    std::atomic<i32> vals[kFields];
};

Entry g_table[kCap];
std::mutex g_write;
const void* const kTomb = reinterpret_cast<const void*>(std::uintptr_t{1});

i32 FieldOf(u32 off) {
    for (u32 i = 0; i < kFields; ++i)
        if (kDmgKeyOverrideOffsets[i] == off) return static_cast<i32>(i);
    return -1;
}

u32 Home(const void* key) {
    auto v = reinterpret_cast<std::uintptr_t>(key);
    v ^= v >> 17;
    v *= 0x9E3779B97F4A7C15ull;
    return static_cast<u32>(v >> 40) & (kCap - 1);
}

}  // namespace

u32 SFindDmgKeyOverride(const void* key, u32 off, i32* value) {
    const i32 f = FieldOf(off);
    if (f < 0 || !key) return 0;
    for (u32 i = 0, h = Home(key); i < kCap; ++i, h = (h + 1) & (kCap - 1)) {
        const void* k = g_table[h].key.load(std::memory_order_acquire);
        if (!k) return 0;
        if (k != key) continue;
        if ((g_table[h].mask.load(std::memory_order_acquire) >> f & 1) == 0) return 0;
        *value = g_table[h].vals[f].load(std::memory_order_relaxed);
        return 1;
    }
    return 0;
}

u32 SSetDmgKeyOverride(const void* owner, const void* key, u32 off, i32 value) {
    const i32 f = FieldOf(off);
    if (f < 0 || !key || key == kTomb) return 0;
    std::lock_guard<std::mutex> lock(g_write);
    Entry* found = nullptr;
    Entry* free = nullptr;
    for (u32 i = 0, h = Home(key); i < kCap; ++i, h = (h + 1) & (kCap - 1)) {
        const void* k = g_table[h].key.load(std::memory_order_relaxed);
        if (k == key) {
            found = &g_table[h];
            break;
        }
        // A tombstone is remembered for reuse, but the probe goes on to an empty slot, since the
        // key may sit further along; stopping here could store it twice.
        if (k == kTomb && !free) free = &g_table[h];
        if (!k) {
            if (!free) free = &g_table[h];
            break;
        }
    }
    if (!found) {
        if (!free) return 0;
        free->owner = owner;
        // The mask is cleared before the key is published, so a reader finding the new key sees no
        // field of the slot's earlier occupant.
        free->mask.store(0, std::memory_order_relaxed);
        free->key.store(key, std::memory_order_release);
        g_DmgKeyOverrides.fetch_add(1, std::memory_order_release);
        found = free;
    }
    found->vals[f].store(value, std::memory_order_relaxed);
    // The bit follows the value, so a reader that sees the bit also sees the value.
    found->mask.fetch_or(1u << f, std::memory_order_release);
    return 1;
}

void SDropDmgKeyOverrides(const void* owner) {
    if (g_DmgKeyOverrides.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> lock(g_write);
    for (Entry& e : g_table) {
        const void* k = e.key.load(std::memory_order_relaxed);
        if (!k || k == kTomb || e.owner != owner) continue;
        e.mask.store(0, std::memory_order_relaxed);
        e.key.store(kTomb, std::memory_order_release);
        e.owner = nullptr;
        g_DmgKeyOverrides.fetch_sub(1, std::memory_order_release);
    }
}
