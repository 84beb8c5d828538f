// The player's titles: the owned titles, each permanent (expiry -1) or expiring at a Unix time, checked
// three a second by the 1-per-second tick. The worn titles are the avatar's eight title slots (slot = the
// title's colour). Saved as data block 7 "Title": u16 version 1, u8 count, the worn title ids of slots 0..7
// (u16 each), then (u16 id, i64 expiry) of every owned title in ascending id order. The count byte holds at
// most 255: a record of more titles writes 255 there and every title after it, and reading takes the number
// of titles from the record's length.
//
// A plain member of the player object, used on the owning world's runner; it acts only while its pool slot
// holds a live player.
#pragma once
#include <map>
#include <vector>

#include "platform/base.h"

class IProcResult;

constexpr u32 kTitleSlots = 8;

class SPlayerTitle {
public:
    // Binds the owner, the expiry check at the start. Unit: no titles, owner -1.
    void Init(int ownerPoolIndex);
    void Unit();

    u32 HaveTitle(unsigned int id) const { return m_titles.count(id) ? 1 : 0; }
    u32 GetTitleNum() const { return static_cast<u32>(m_titles.size()); }
    // The expiry of an owned title (-1 permanent); 0 for one not owned.
    i64 GetExpiry(unsigned int id) const;
    // Grants a valid title (an owned one is removed first), "AddTitle", block dirty; it is not put on.
    void AddTitle(unsigned int id);
    // Takes it off its slot, then removes it when owned ("RmvTitle", block dirty).
    void RmvTitle(unsigned int id);
    // Puts id (0: nothing) on slot 0..7 of the avatar, "SwtTitle"(slot, id).
    void SwitchTitle(int slot, unsigned int id);
    // The script's form: nothing without an avatar, when the slot holds id already, or for an id not owned.
    void ReqSwitchTitle(int slot, unsigned int id);
    // The avatar's title in the slot; 0 without an avatar or for a slot of 8 or more.
    u32 GetTitleByColor(int slot) const;
    // Looks at up to three owned titles from where the last check stopped and removes the expired ones.
    void Active();

    // ---- block 7 ----
    u32 Load(unsigned char* ctx, unsigned int len);
    // Stores the record under "Title"; 0 without an avatar (nothing stored) or when it was not queued.
    u32 Save(unsigned char* ctx, unsigned int len);
    u32 OnLoadRet(IProcResult* result);
    // Length 0: 1, nothing loaded or sent. Else takes every stored title, sends all titles, puts the stored
    // worn titles on (one "SwtTitle" per slot); 1.
    u32 LoadFromBuff(const unsigned char* buf, unsigned int len);
    // The record (empty without an avatar).
    std::vector<u8> SaveToBuff() const;
    // [18] and per owned title (u16 id, i32 seconds left, -1 permanent), at most 682 titles.
    u32 SendAllTitle();
    void SetDirty();

private:
    std::map<u32, i64> m_titles;
    u32 m_cursor = 0;  // the id the next expiry check starts at (the first title at or after it)
    i32 m_owner = -1;
};
