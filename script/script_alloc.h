// The allocator of one script state: small blocks from size-class pools, larger ones from the heap.
#pragma once
#include "platform/base.h"
#include "platform/minimem_alloc.h"

// One per script state, created before the state and destroyed after it is closed. Single-threaded:
// used only on the thread of the environment that owns it.
class SScriptAlloc : public SMemAllocProfiler {
public:
    SScriptAlloc();
    ~SScriptAlloc();
    SScriptAlloc(const SScriptAlloc&) = delete;
    SScriptAlloc& operator=(const SScriptAlloc&) = delete;

    // The script library's allocation function (lua_Alloc); ud is the SScriptAlloc. Returns null (and keeps
    // the old block) when the new block cannot be had; new size 0 frees the block and returns null.
    static void* Realloc(void* ud, void* block, size_t oldSize, size_t newSize);
    void* Realloc(void* block, u32 oldSize, u32 newSize);

    // Bytes in use: the profiler's count when profiling, else what the pools hold.
    u32 GetCurUsedMemory();
    // Must be set before the state allocates anything and never changed while blocks are live.
    void EnableProfile(u32 flag) { m_profile = flag; }
    // Writes the profiler's histogram; 1 when the file was written.
    u32 DumpProfile(const char* path);

private:
    SMiniMemAlloc m_pools;
    u32 m_profile = 0;
};
