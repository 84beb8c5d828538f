/*
 * Hands out skill records and status instances from two fixed-size pools that all threads share.
 * Init builds a pool and sets its ready flag last, Require constructs an object in a free block,
 * and Abandon destroys it and frees the block. A status slot also has a serial, which KeyOf reads
 * and Find compares, so a key kept after the instance is gone finds nothing.
 */
#include "world/combat/combat_stores.h"

#include <atomic>
#include <memory>
#include <new>

#include "core/server_interface_imp.h"
#include "platform/minimem_alloc.h"
#include "world/combat/npcstatus.h"
#include "world/combat/skill.h"

namespace {

SMiniBlockSafeAlloc g_skillPool;
std::atomic<u32> g_skillReady{0};
SMiniBlockSafeAlloc g_statusPool;
std::atomic<u32> g_statusId{0u - 1000u};
std::atomic<u32> g_statusReady{0};
// The serial of every status slot, 0 while free: script boxes name a status by slot and serial.
std::unique_ptr<std::atomic<u32>[]> g_statusSerial;
i32 g_statusSlots = 0;
std::atomic<u32> g_serialNext{0};

}  // namespace

u32 SSkillStore::Init() {
    if (g_skillReady.load()) return 1;
    // Computed in 64 bits and then capped to fit the i32 block count; 1000 players give 384000 +
    // 80000 = 464000 records.
    i64 n = static_cast<i64>(SGetMaxPlayerNum()) * 384 + 80000;
    if (n > 0x7fffffff) n = 0x7fffffff;
    if (!g_skillPool.Create(static_cast<i32>(sizeof(SSkill)), static_cast<i32>(n))) return 0;
    g_skillReady.store(1);
    return 1;
}

void SSkillStore::Unit() {
    if (!g_skillReady.exchange(0)) return;
    g_skillPool.Clear();
}

SSkill* SSkillStore::Require() {
    if (!g_skillReady.load(std::memory_order_acquire)) return nullptr;
    // The pool deals in raw memory, so the constructor runs here and Abandon calls the destructor
    // by hand.
    void* block = g_skillPool.Alloc();
    return block ? new (block) SSkill() : nullptr;
}

void SSkillStore::Abandon(SSkill* skill) {
    if (!skill) return;
    skill->~SSkill();
    g_skillPool.Free(skill);
}

u32 SStatusStore::Init() {
    if (g_statusReady.load()) return 1;
    i64 n = static_cast<i64>(SGetMaxPlayerNum()) * 320 + 200000;
    if (n > 0x7fffffff) n = 0x7fffffff;
    if (!g_statusPool.Create(static_cast<i32>(sizeof(SStatus)), static_cast<i32>(n))) return 0;
    // The trailing () zeroes the array, so every slot starts out as free.
    g_statusSerial.reset(new (std::nothrow) std::atomic<u32>[static_cast<size_t>(n)]());
    if (!g_statusSerial) {
        g_statusPool.Clear();
        return 0;
    }
    g_statusSlots = static_cast<i32>(n);
    // The first 1000 ids run from 4294966296 to 4294967295; the next one would be 0, so Require
    // skips it and gives 1.
    g_statusId.store(0u - 1000u);
    g_statusReady.store(1);
    return 1;
}

void SStatusStore::Unit() {
    if (!g_statusReady.exchange(0)) return;
    g_statusPool.Clear();
    g_statusSerial.reset();
    g_statusSlots = 0;
}

SStatus* SStatusStore::Require(u32& id) {
    if (!g_statusReady.load(std::memory_order_acquire)) return nullptr;
    const i32 slot = g_statusPool.AllocIdx();
    if (slot < 0 || slot >= g_statusSlots) return nullptr;
    u32 v = g_statusId.fetch_add(1, std::memory_order_relaxed);
    // 0 names no status: a counter that wrapped onto it takes the next value.
    if (v == 0) v = g_statusId.fetch_add(1, std::memory_order_relaxed);
    id = v;
    u32 serial = g_serialNext.fetch_add(1, std::memory_order_relaxed) + 1;
    if (serial == 0) serial = g_serialNext.fetch_add(1, std::memory_order_relaxed) + 1;
    SStatus* s = new (g_statusPool.GetBlock(slot)) SStatus();
    s->m_slot = slot;
    // Stored only after construction and m_slot are done: a thread that reads this serial in Find
    // also sees the finished instance.
    g_statusSerial[slot].store(serial, std::memory_order_release);
    return s;
}

void SStatusStore::Abandon(SStatus* status) {
    if (!status) return;
    const i32 slot = status->m_slot;
    // The serial goes to 0 before the destructor runs, so a later Find refuses the slot before the
    // block can be reused.
    if (slot >= 0 && slot < g_statusSlots) g_statusSerial[slot].store(0, std::memory_order_release);
    status->~SStatus();
    g_statusPool.Free(status);
}

u32 SStatusStore::KeyOf(const SStatus* status, u32& slot, u32& serial) {
    if (!status || status->m_slot < 0 || status->m_slot >= g_statusSlots) return 0;
    const u32 v = g_statusSerial[status->m_slot].load(std::memory_order_acquire);
    if (v == 0) return 0;
    slot = static_cast<u32>(status->m_slot);
    serial = v;
    return 1;
}

SStatus* SStatusStore::Find(u32 slot, u32 serial) {
    // Free slots hold 0, so a key with serial 0 must be refused here or it would match one.
    if (serial == 0 || slot >= static_cast<u32>(g_statusSlots)) return nullptr;
    if (g_statusSerial[slot].load(std::memory_order_acquire) != serial) return nullptr;
    return static_cast<SStatus*>(g_statusPool.GetBlock(static_cast<i32>(slot)));
}

u32 SStatusStore::PeekNextId() { return g_statusId.load(); }
