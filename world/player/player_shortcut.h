// The player's shortcut bar: 56 client slots of a kind and four values each, opaque to the server, kept,
// sent after login and changed by scripts. Saved as data block 12 "CommonList", exactly 506 bytes: two
// reserved bytes, then slot i at 2 + 9i as its kind (low 8 bits) and four values (low 16 bits each). Changes
// mark the block dirty.
//
// A plain member of the player object, used on the owning world's runner.
#pragma once
#include "platform/base.h"

constexpr u32 kShortcutNum = 56;
constexpr u32 kShortcutBlobLen = 2 + 9 * kShortcutNum;

struct SPlayerShortCutSlot {
    u32 kind = 0;
    u32 val[4] = {};
};

class SPlayerShortCut {
public:
    // Binds the owner and empties every slot. Unit does nothing.
    void Init(int ownerPoolIndex);
    void Unit() {}
    // Sets / empties slot 0..55; another slot is ignored.
    void SetShortCut(int slot, unsigned int kind, unsigned int a, unsigned int b, unsigned int c, unsigned int d);
    void ClearShortcut(int slot);
    // The slot record, or null for a slot outside 0..55.
    const SPlayerShortCutSlot* GetShortCut(int slot) const;
    // Writes the slots from offset 2 of buf (len of at least 506, zeroed by the caller); 1, 0 for a short
    // buffer.
    u32 Save(unsigned char* buf, int len) const;
    // No blob or length 0: nothing changes, nothing is sent. Else (len - 2) / 9 slots (at most 56; none
    // below 11 bytes) are read, the others keep their values, and the bar is sent. Always 1.
    u32 Load(const unsigned char* buf, int len);
    // [20] and the 56 slots in the stored form (505 bytes); 1 when the messager took it.
    u32 SyncShortcut();

private:
    void SetDirty();
    void Pack(unsigned char* at) const;

    SPlayerShortCutSlot m_slots[kShortcutNum];
    i32 m_owner = -1;
};
