// Stand-in for the player's item list of the items subsystem: bound to its player, holding no items yet.
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include <cstring>

#include "platform/base.h"

// The stored form of an item protection password: "$m1$", 8 hex digits of salt, "$", 18 hex digits of the
// stretched digest (31 characters, so it fits the 32-byte column with its terminating zero).
u32 SItemPasswordIsDigest(const char* stored);
// out gets the stored form of clear (an empty text for an empty password); 0 when no salt could be had.
u32 SItemPasswordMake(const char* clear, char out[32]);
// 1 when clear matches the stored form (a digest, or a legacy clear value), compared in constant time.
u32 SItemPasswordCheck(const char* stored, const char* clear);

// The player's item rooms, equipment and purses; empty, with no money.
class SPlayerItemList {
public:
    void Init(int ownerPoolIndex) {
        *this = SPlayerItemList();
        m_owner = ownerPoolIndex;
    }
    void Unit() { m_owner = -1; }
    // Money in the bag (room 0).
    i32 GetItemboxMoney() const { return static_cast<i32>(m_money[0]); }
    // Money and bound money of room 0 (bag), 1 (store) and 2 (trade); 0 for another room.
    u32 GetMoney(u32 room) const { return room < 3 ? m_money[room] : 0; }
    u32 GetBindMoney(u32 room) const { return room < 3 ? m_bindMoney[room] : 0; }
    void SetMoney(u32 room, u32 v) { if (room < 3) m_money[room] = v; }
    void SetBindMoney(u32 room, u32 v) { if (room < 3) m_bindMoney[room] = v; }
    // The item protection password as stored (a tagged salted digest, or a legacy clear value), the lock
    // switch and the lock mask.
    const char* GetPassword() const { return m_password; }
    void SetPassword(const char* stored) {
        std::memset(m_password, 0, sizeof m_password);
        if (stored) std::memcpy(m_password, stored, strnlen(stored, sizeof m_password - 1));
    }
    // Stores a new password as a salted digest (an empty one clears it and the lock); 0 when no salt could be
    // had (nothing changed).
    u32 SetNewPassword(const char* clear);
    // 1 when no password is set or clear matches (compared in constant time); a value kept in the clear from
    // before is replaced by its digest at the first good check.
    u32 CheckPassword(const char* clear);
    u32 IsLocked() const { return m_locked; }
    void SetLock(u32 on) { m_locked = on ? 1 : 0; }
    i32 GetLockMask() const { return m_lockMask; }
    void SetLockMask(i32 mask) { m_lockMask = mask; }
    // The player entered the game / the list is emptied when the player leaves.
    void Online() {}
    void Clear() {}
    // Drops what may not leave the map; nothing to drop yet.
    void ChkMapDrop() {}
    // The active stone; 0 (none).
    u32 GetCurActiveStone() const { return 0; }
    // Tells the list that the player was damaged.
    void OnDamaged() {}

private:
    i32 m_owner = -1;
    u32 m_money[3] = {};
    u32 m_bindMoney[3] = {};
    char m_password[33] = {};
    u32 m_locked = 0;
    i32 m_lockMask = 0;
};
