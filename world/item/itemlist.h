// Stand-in for the player's item list of the items subsystem: its purses, and items kept whole in three rooms
// (0 the bag, 1 the store, 6 the task box) of fixed sizes, without stacking, weight or equipment effects.
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include <cstring>
#include <vector>

#include "platform/base.h"
#include "world/item/item.h"

// The stored form of an item protection password: "$m1$", 8 hex digits of salt, "$", 18 hex digits of the
// stretched digest (31 characters, so it fits the 32-byte column with its terminating zero).
u32 SItemPasswordIsDigest(const char* stored);
// out gets the stored form of clear (an empty text for an empty password); 0 when no salt could be had.
u32 SItemPasswordMake(const char* clear, char out[32]);
// 1 when clear matches the stored form (a digest, or a legacy clear value), compared in constant time.
u32 SItemPasswordCheck(const char* stored, const char* clear);

// What an addition reports back; the stand-in fills nothing.
struct SItemAddFeedback {};

// The largest amount a purse holds.
constexpr u32 kItemMaxMoney = 2000000000;

enum SItemRoom : i32 {
    SIR_EQUIP = -1,
    SIR_ITEMBOX = 0,
    SIR_STORE = 1,
    SIR_TASKBOX = 6,
};

// The player's item rooms, equipment and purses.
class SPlayerItemList {
public:
    // Binds the list, empty and with no money.
    void Init(int ownerPoolIndex) {
        Clear();
        *this = SPlayerItemList();
        m_owner = ownerPoolIndex;
    }
    // Destroys the items still held.
    void Unit() {
        Clear();
        m_owner = -1;
    }

    // ---- purses (room 0); 1 when done, 0 (nothing changed) for a negative amount, too little money or a
    // purse that would pass kItemMaxMoney ----
    u32 Pay(i32 amount) { return Take(m_money[0], amount); }
    u32 Earn(i32 amount) { return Give(m_money[0], amount); }
    u32 BindPay(i32 amount) { return Take(m_bindMoney[0], amount); }
    u32 BindEarn(i32 amount) { return Give(m_bindMoney[0], amount); }
    // Money in the bag (room 0).
    i32 GetItemboxMoney() const { return static_cast<i32>(m_money[0]); }
    i32 GetItemboxBindMoney() const { return static_cast<i32>(m_bindMoney[0]); }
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
    // Marks a saved block of the list as changed; the stand-in saves nothing.
    void SetDirtyFlag(u32 block) { m_dirty |= 1u << (block & 31); }
    u32 GetDirtyFlags() const { return m_dirty; }
    // The player entered the game.
    void Online() {}
    // Destroys every item held; the purses stay.
    void Clear();

    // ---- items, by pool index in g_Items ----
    // Puts the item whole into the task box (genre 3) or the bag; 0 when that room has no free place.
    u32 Add(i32 item, i32 kind, SItemAddFeedback* feedback);
    // Takes the item of that id out of its room (the caller owns it then); 0 when not held.
    u32 Remove(u32 itemId, i32 kind);
    // Removes count pieces of the item of that id, destroying it when none is left; 0 when not held or it holds
    // fewer.
    u32 RemoveCount(u32 itemId, i32 count, i32, i32 reason, i32);
    // Pieces of a template in the bag, the task box, every room, every room less those bought with premium
    // currency.
    i32 CountItemInBox(i32 g, i32 d, i32 p, i32 l) const { return Count(SIR_ITEMBOX, g, d, p, l, 0); }
    i32 CountItemInTaskBox(i32 g, i32 d, i32 p, i32 l) const { return Count(SIR_TASKBOX, g, d, p, l, 0); }
    i32 CountItemInAllBox(i32 g, i32 d, i32 p, i32 l) const;
    i32 CountItemNoIBItemInAllBox(i32 g, i32 d, i32 p, i32 l) const;
    // Removes up to n pieces of a template not bought with premium currency from every storage room.
    void RmvNoIBInAllStorageBox(const SItemTemplateId& t, i32 n);
    // The first item of a template in the bag / the task box: its pool index, or -1.
    i32 FindInItemBox(i32 g, i32 d, i32 p, i32 l) const { return Find(SIR_ITEMBOX, g, d, p, l); }
    i32 FindInTaskBox(i32 g, i32 d, i32 p, i32 l) const { return Find(SIR_TASKBOX, g, d, p, l); }
    // The room holding the item (SIR_EQUIP when worn), or -2.
    i32 GetItemPos(i32 item) const;
    // Free places of a room (mode 3), its size (mode 0); 0 for another room.
    i32 GetRoomSize(i32 room, i32 mode) const;
    void SetRoomSize(i32 room, i32 size);
    // Wears the item in a part (moved out of its room); 0 when not held.
    u32 Equip(i32 item, i32 part);
    static i32 DetailToEquipPart(i32 detail) { return detail; }
    u32 CanEquip(i32 item) const { return SGetItemByIndex(item) && SGetItemByIndex(item)->GetGenre() == 0 ? 1 : 0; }
    // Uses one piece of a medicine item on the target; 0 when not held.
    u32 EatMecidine(u32 itemId, u32 target, i32);
    // 1 or more while overweight; the stand-in carries no weight.
    i32 GetWeight() const { return 0; }
    u32 IsHolding(i32 item) const { return GetItemPos(item) != -2 ? 1 : 0; }

    // ---- the owners' ends of paid operations; the stand-in only counts them ----
    void DoFeedStone(u32, int) { ++m_paidOps; }
    void DoUpgrade(u32, u32, u32, u32) { ++m_paidOps; }
    void DoItemRenew(u32, int) { ++m_paidOps; }
    void OnGainTreasureItems(int, int) { ++m_paidOps; }
    void RolbackUpgradeCD(u32) { ++m_rollbacks; }
    u32 GetPaidOps() const { return m_paidOps; }
    u32 GetRollbacks() const { return m_rollbacks; }
    // Drops what may not leave the map; nothing to drop yet.
    void ChkMapDrop() {}

    // ---- the client's item requests, routed by the item module ----
    // False only for position type 9 (the sell box): clients may not place there.
    static u32 IsPlaceMaualable(i32 type) { return type != 9 ? 1 : 0; }
    // The use request: EatMecidine(itemId, target, argument).
    void ProcessUseItem(u32 itemId, u32 target, i32 arg) { ++m_requests[0], EatMecidine(itemId, target, arg); }
    // Moving and splitting between places; the stand-in keeps no places, so it only counts the requests.
    u32 Exchange(i32, i32, i32, i32, i32, i32) { return ++m_requests[1], 0; }
    u32 Split(i32, i32, i32, i32, i32, i32, i32) { return ++m_requests[2], 0; }
    // Throws the item of that id away; the stand-in only counts the request.
    u32 Throw(u32) { return ++m_requests[3], 0; }
    // Requests 12..15 reached so far (index first byte - 12), database answers and treasure news.
    u32 GetRequestCount(i32 i) const { return i >= 0 && i < 4 ? m_requests[i] : 0; }
    void ProcessDBRet(const u8*, u32) { ++m_dbRets; }
    u32 GetDBRetCount() const { return m_dbRets; }
    void ProcessTreasureMsg(const u8*, i32) { ++m_treasures; }
    u32 GetTreasureCount() const { return m_treasures; }
    // The active stone; 0 (none).
    u32 GetCurActiveStone() const { return 0; }
    // Tells the list that the player was damaged.
    void OnDamaged() {}
    // The item of an id, and its use at once (the delayed half of a use): items are not looked up by id yet,
    // so a delayed use finds nothing.
    const void* SearchID(u32) const { return nullptr; }
    u32 DirectEatMecidine(u32, u32, i32) { return 0; }
    // Shows the equipment reclaim window.
    void OnOpenEquipReclaim() {}

private:
    struct SSlot {
        i32 room;
        i32 item;
    };
    static u32 Take(u32& purse, i32 amount) {
        if (amount < 0 || purse < static_cast<u32>(amount)) return 0;
        purse -= static_cast<u32>(amount);
        return 1;
    }
    static u32 Give(u32& purse, i32 amount) {
        if (amount < 0 || static_cast<u64>(purse) + static_cast<u32>(amount) > kItemMaxMoney) return 0;
        purse += static_cast<u32>(amount);
        return 1;
    }
    i32 Count(i32 room, i32 g, i32 d, i32 p, i32 l, u32 noIB) const;
    i32 Find(i32 room, i32 g, i32 d, i32 p, i32 l) const;
    i32 Used(i32 room) const;

    i32 m_owner = -1;
    std::vector<SSlot> m_items;
    i32 m_roomSize[3] = {36, 48, 24};  // bag, store, task box
    u32 m_paidOps = 0;
    u32 m_rollbacks = 0;
    u32 m_money[3] = {};
    u32 m_bindMoney[3] = {};
    char m_password[33] = {};
    u32 m_locked = 0;
    i32 m_lockMask = 0;
    u32 m_dirty = 0;
    u32 m_requests[4] = {};
    u32 m_dbRets = 0;
    u32 m_treasures = 0;
};
