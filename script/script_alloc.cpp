#include "script/script_alloc.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
// The script library's most common object sizes (strings, tables, closures, upvalues).
const SMINIMEM_ALLOC_LEVEL kLevels[] = {
    {32, -1}, {28, -1}, {64, -1}, {25, -1}, {35, -1}, {18, -1}, {128, -1}, {256, -1}, {48, -1}, {76, -1},
};
}  // namespace

SScriptAlloc::SScriptAlloc() : m_pools(kLevels, static_cast<i32>(ORV_COUNTOF(kLevels))) {}

SScriptAlloc::~SScriptAlloc() {
    if (m_profile) {
        char name[32];
        std::snprintf(name, sizeof(name), "%x.log", static_cast<unsigned>(::getpid()));
        DumpProfile(name);
    }
    m_pools.Clear();
}

void* SScriptAlloc::Realloc(void* ud, void* block, size_t oldSize, size_t newSize) {
    if (!ud) return nullptr;
    // Sizes travel as 32 bits below: a larger request must fail, not wrap into a small block.
    if (newSize > 0x7FFFFFFFu) return nullptr;
    return static_cast<SScriptAlloc*>(ud)->Realloc(block, static_cast<u32>(oldSize), static_cast<u32>(newSize));
}

void* SScriptAlloc::Realloc(void* block, u32 oldSize, u32 newSize) {
    if (newSize == 0) {
        if (block) {
            if (m_profile) SMemAllocProfiler::Free(block);
            else m_pools.Free(block);
        }
        return nullptr;
    }
    void* fresh = m_profile ? SMemAllocProfiler::Alloc(static_cast<i32>(newSize)) : m_pools.Alloc(static_cast<i32>(newSize));
    if (!fresh) return nullptr;
    if (block && oldSize != 0) {
        std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
        if (m_profile) SMemAllocProfiler::Free(block);
        else m_pools.Free(block);
    }
    return fresh;
}

u32 SScriptAlloc::GetCurUsedMemory() {
    return m_profile ? SMemAllocProfiler::GetMemUsed() : static_cast<u32>(m_pools.GetMemUsed());
}

u32 SScriptAlloc::DumpProfile(const char* path) { return SMemAllocProfiler::DumpProfile(path) ? 1 : 0; }
