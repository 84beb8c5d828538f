// Script changes of motion damage keys (the skill module's ModifySkillDmgParam and ModifyActHurtawayParam).
// The motion table is read by every world core without locks, so a change is not written into its keys:
// it lives in this one process-wide table, which the key readers consult first. Entries belong to the motion
// table version whose key they change and are dropped with it, so a hot update of "MotionCfg" starts
// without them. Readers on any thread, lock-free; writers (rare script calls) take a lock.
#pragma once
#include <atomic>

#include "platform/base.h"

// The key fields a change may touch, by byte offset in the key.
constexpr u32 kDmgKeyOverrideOffsets[] = {0, 4, 58, 62, 66, 82, 550};

inline std::atomic<u32> g_DmgKeyOverrides{0};

// 1 with *value set when the key's field at off was changed.
u32 SFindDmgKeyOverride(const void* key, u32 off, i32* value);
// Sets the field of key (of table version owner); 0 when off is not a changeable field or the table is full.
u32 SSetDmgKeyOverride(const void* owner, const void* key, u32 off, i32 value);
// Forgets every change of keys of that table version (its destructor).
void SDropDmgKeyOverrides(const void* owner);

// The fast path of the key readers: nothing to look up while no key was changed.
inline u32 SDmgKeyOverridden(const void* key, u32 off, i32* value) {
    return g_DmgKeyOverrides.load(std::memory_order_acquire) != 0 && SFindDmgKeyOverride(key, off, value);
}
