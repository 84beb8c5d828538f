// The player's achievements: the state of achievements 1 to 512 (0 none, 1 gained, 2 rewarded), moving only
// forward. Gaining grants the row's experience, money, bound money and status at once; rewarding gives up to
// four items. The sum of the point values of every achievement not in state 0 is the role's ranking score 3.
// Saved as data block 6 "Achievement": u16 version 1, u8 count, then (u16 id, u8 state) in ascending id
// order for every state not 0. The count byte holds at most 255: a blob of more entries writes 255 there and
// every entry after it, and reading takes the number of entries from the blob's length.
//
// A plain member of the player object, used on the owning world's runner; it acts only while its pool slot
// holds a live player.
#pragma once
#include "platform/base.h"

class IProcResult;

constexpr u32 kAchievementNum = 512;
// The largest block 6: header and every achievement.
constexpr u32 kAchievementBlobMax = 3 + 3 * kAchievementNum;

class SPlayerAchievement {
public:
    // Binds the owner; every state 0. Unit: owner -1.
    void Init(int ownerPoolIndex);
    void Unit();

    // 1 for an id of 1..512 whose state is not 0 / is 2.
    u32 IsGained(unsigned int id) const;
    u32 IsRwded(unsigned int id) const;
    // The state of id (0 outside 1..512).
    u32 GetState(unsigned int id) const { return id >= 1 && id <= kAchievementNum ? m_states[id - 1] : 0; }
    // Gains a valid achievement still in state 0 (rewards, "GainAch", score, block dirty); else nothing.
    void GainAchievement(unsigned int id);
    // Gives the row's items when the bag has room for them, then "RwdAch", block dirty, state 2; nothing
    // for an id outside 1..512 or one already rewarded.
    void RwdAchievement(unsigned int id);
    // Column 5 of the row (-1 for a missing row).
    i32 GetAchVal(unsigned int id) const;
    // The sum (modulo 2^32) of GetAchVal over every achievement not in state 0.
    u32 CalcTotalAchievement() const;

    // ---- block 6 ----
    // Asks for the stored block with the data manager's context; the answer comes to OnLoadRet. 1 when
    // queued.
    u32 Load(unsigned char* ctx, unsigned int len);
    // Stores the block under "Achievement"; 1 when queued, 0 without a live owner.
    u32 Save(unsigned char* ctx, unsigned int len);
    // 0 for a missing or failed answer; else LoadFromBuff of row 0, column 0.
    u32 OnLoadRet(IProcResult* result);
    // Length 0: 1, nothing changes. Length 1 or 2: 0 (the role's load fails). Else takes the entries of ids
    // 1..512 (others are skipped), sets the ranking score and sends every state; the send result.
    u32 LoadFromBuff(const unsigned char* buf, unsigned int len);
    // Writes the block into buf (room for kAchievementBlobMax); its length.
    u32 SaveToBuff(unsigned char* buf) const;
    // [17] and the 512 states; 1 when the messager took it.
    u32 SendAllAchievement();
    void SetDirty();

private:
    i32 m_owner = -1;
    u8 m_states[kAchievementNum] = {};
};
