#include "world/combat/combat_stores.h"

#include <atomic>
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

}  // namespace

u32 SSkillStore::Init() {
    if (g_skillReady.load()) return 1;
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
    g_statusId.store(0u - 1000u);
    g_statusReady.store(1);
    return 1;
}

void SStatusStore::Unit() {
    if (!g_statusReady.exchange(0)) return;
    g_statusPool.Clear();
}

SStatus* SStatusStore::Require(u32& id) {
    if (!g_statusReady.load(std::memory_order_acquire)) return nullptr;
    void* block = g_statusPool.Alloc();
    if (!block) return nullptr;
    u32 v = g_statusId.fetch_add(1, std::memory_order_relaxed);
    // 0 names no status: a counter that wrapped onto it takes the next value.
    if (v == 0) v = g_statusId.fetch_add(1, std::memory_order_relaxed);
    id = v;
    return new (block) SStatus();
}

void SStatusStore::Abandon(SStatus* status) {
    if (!status) return;
    status->~SStatus();
    g_statusPool.Free(status);
}

u32 SStatusStore::PeekNextId() { return g_statusId.load(); }
