/*
 * Keeps the bar as a fixed array of slots and moves it between memory, the saved block and the
 * client message. Pack writes the one layout that Save and SyncShortcut share, and Load reads it
 * back, so a change of layout must touch both sides. SetShortCut and ClearShortcut store and mark
 * the block dirty but send nothing; the client sees their change after a SyncShortcut.
 */
#include "world/player/player_shortcut.h"

#include <cstring>

#include "world/player/player.h"

void SPlayerShortCut::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    for (auto& s : m_slots) s = SPlayerShortCutSlot();
}

void SPlayerShortCut::SetDirty() {
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->GetDBMgr().SetDirtyFlag(SPDB_SHORTCUT, 1);
}

void SPlayerShortCut::SetShortCut(int slot, unsigned int kind, unsigned int a, unsigned int b, unsigned int c,
                                  unsigned int d) {
    if (slot < 0 || slot >= static_cast<int>(kShortcutNum)) return;
    SPlayerShortCutSlot& s = m_slots[slot];
    s.kind = kind;
    s.val[0] = a, s.val[1] = b, s.val[2] = c, s.val[3] = d;
    SetDirty();
}

void SPlayerShortCut::ClearShortcut(int slot) {
    if (slot < 0 || slot >= static_cast<int>(kShortcutNum)) return;
    m_slots[slot] = SPlayerShortCutSlot();
    SetDirty();
}

const SPlayerShortCutSlot* SPlayerShortCut::GetShortCut(int slot) const {
    return slot >= 0 && slot < static_cast<int>(kShortcutNum) ? &m_slots[slot] : nullptr;
}

void SPlayerShortCut::Pack(unsigned char* at) const {
    for (const auto& s : m_slots) {
        at[0] = static_cast<u8>(s.kind);
        for (u32 v = 0; v < 4; ++v) {
            u16 x = static_cast<u16>(s.val[v]);
            std::memcpy(at + 1 + 2 * v, &x, 2);
        }
        at += 9;
    }
}

u32 SPlayerShortCut::Save(unsigned char* buf, int len) const {
    if (!buf || len < static_cast<int>(kShortcutBlobLen)) return 0;
    Pack(buf + 2);
    return 1;
}

u32 SPlayerShortCut::Load(const unsigned char* buf, int len) {
    if (!buf || len <= 0) return 1;
    // 506 bytes give 56 slots, 20 bytes give 2. The floor of 11 also keeps len 1 out: len - 2
    // would wrap to a huge unsigned count, be cut to 56 and read past the blob.
    u32 n = len >= 11 ? static_cast<u32>(len - 2) / 9 : 0;
    if (n > kShortcutNum) n = kShortcutNum;
    for (u32 i = 0; i < n; ++i) {
        const unsigned char* at = buf + 2 + 9 * i;
        SPlayerShortCutSlot& s = m_slots[i];
        s.kind = at[0];
        for (u32 v = 0; v < 4; ++v) {
            u16 x;
            std::memcpy(&x, at + 1 + 2 * v, 2);
            s.val[v] = x;
        }
    }
    SyncShortcut();
    return 1;
}

u32 SPlayerShortCut::SyncShortcut() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    u8 msg[1 + 9 * kShortcutNum];
    msg[0] = 20;
    Pack(msg + 1);
    return p->SendMsgToClient(msg, sizeof msg, 1);
}
