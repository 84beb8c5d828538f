// System V shared memory by name. A name's key is the sum of its bytes taken as signed 8-bit values; the
// management bridge at the other end computes the same key.
//
// Segments are made with mode 0600, and a segment found by key is used only when this process's user owns
// and created it and no group or other access is set; any other segment under that key counts as absent, so
// another local user can neither plant nor read the segment. Any thread.
#pragma once
#include "platform/base.h"

// The key of a name (0 for an empty name; key 0 names no segment).
i32 SShmKey(const char* name);
// Creates the segment of size bytes, or opens the existing one under that key (which must be at least that
// large). → its id, or -1 for a null name, key 0, a segment not private to this user, or any failure.
i32 SShmCreate(const char* name, u32 size);
// The id of an existing segment private to this user, or -1.
i32 SShmOpen(const char* name);
// The segment's size in bytes, or 0 when id is not a segment.
u64 SShmSize(i32 id);
// Attaches the segment; → its address, or null for id -1 or on failure. The mapping lives until SShmUnmap.
void* SShmMap(i32 id);
// → 1 when detached.
i32 SShmUnmap(void* address);
// Marks the segment for removal (it goes when the last process detaches); nothing for -1.
void SShmClose(i32 id);
