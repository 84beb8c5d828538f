// The item component of a world player: thirteen rooms (inventory grids), 31 equipment parts, the money of
// each room, and an index from item id to place. Every item enters through DoAdd and leaves through DoRemove;
// the list is saved as the "ItemList", "EquipSuit" and "Figure" role-data values. A plain member of the player
// object, bound with Init(owner pool index) and released with Unit(); it runs on the owning world's runner.
#pragma once
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "platform/base.h"
#include "world/item/equip_monitor.h"
#include "world/item/inventory.h"
#include "world/item/item.h"
#include "world/item/treasure_cfg.h"

class IProcResult;
class SPlayer;
struct SItemTransferDataV2;

// The stored form of an item protection password: "$m1$", 8 hex digits of salt, "$", 18 hex digits of the
// stretched digest (31 characters, so it fits the 32-byte column with its terminating zero).
u32 SItemPasswordIsDigest(const char* stored);
// out gets the stored form of clear (an empty text for an empty password); 0 when no salt could be had.
u32 SItemPasswordMake(const char* clear, char out[32]);
// 1 when clear matches the stored form (a digest, or a legacy clear value), compared in constant time.
u32 SItemPasswordCheck(const char* stored, const char* clear);

// A group cool-down: its duration and start (milliseconds of the process clock), and what its setter keeps.
typedef void (*SItemCDCallback)(i32 player, i32 group, i32 data);
struct SItemGroupCD {
    u32 duration = 0;
    u32 start = 0;
    i32 data = 0;
    SItemCDCallback callback = nullptr;
};

// What an addition reports back: the item now holding the goods, and 1 when they were merged into a stack.
struct SItemAddFeedback {
    i32 index = -1;
    i32 stacked = 0;
};

// The wear mode of a hit (Abrade).
constexpr i32 kAbradeModeHit = 3;

// The largest amount a purse holds.
constexpr u32 kItemMaxMoney = 2000000000;

// Position types: 0 the equipment, 1..13 the rooms (room number + 1).
enum SItemPosType : i32 {
    pos_equip = 0,
    pos_room_itembox = 1,
    pos_room_store = 2,
    pos_room_trade = 3,
    pos_room_trade_opsite = 4,
    pos_room_itembox_extend = 5,
    pos_room_store_extend = 6,
    pos_room_taskbox = 7,
    pos_room_ibbox = 8,
    pos_room_sellbox = 9,
    pos_room_stone = 10,
    pos_room_ibshop_try = 11,
    pos_room_ride_bag = 12,
    pos_room_treasure_bag = 13,
    pos_room_num = 14,
};

// Room numbers (position type - 1).
enum SItemRoom : i32 {
    SIR_ITEMBOX = 0,
    SIR_STORE = 1,
    SIR_TRADE = 2,
    SIR_TRADE_OPSITE = 3,
    SIR_ITEMBOX_EXTEND = 4,
    SIR_STORE_EXTEND = 5,
    SIR_TASKBOX = 6,
    SIR_IBBOX = 7,
    SIR_SELLBOX = 8,
    SIR_STONE = 9,
    SIR_IBSHOP_TRY = 10,
    SIR_RIDE_BAG = 11,
    SIR_TREASURE_BAG = 12,
    SIR_COUNT = 13,
};

constexpr i32 itempart_num = 31;
constexpr i32 itempart_unidentified = -1;
constexpr i32 equip_detailnum = 27;
constexpr i32 kItemListMaxItems = 530;
constexpr i32 kEquipSuitMaxBytes = 2048;
constexpr u32 kEquipFigureSize = 30;

// Gain reasons an add carries (0: the loader; no gain).
enum SItemGainType : i32 {
    item_gain_type_init = 0,
    item_gain_type_normal = 1,
    item_gain_type_gain = 2,
    item_gain_type_pickup = 3,
    item_gain_type_trade = 4,
    item_gain_type_buy = 5,
    item_gain_type_mail = 6,
    item_gain_type_split = 7,
    item_gain_type_task = 8,
    item_gain_type_compound = 10,
    item_gain_type_ibshopbuy = 11,
    item_gain_type_gm = 12,
    item_gain_type_usersale = 14,
    item_gain_type_treasure = 21,
    item_gain_type_count = 22,
};

// A place: position type, x (the part for the equipment), y.
struct SItemPos {
    i32 type = -1;
    i32 x = -1;
    i32 y = -1;
};

// An index entry: where a held item is.
struct SPlayerItem {
    i32 index = -1;
    i32 type = -1;
    i32 x = -1;
    i32 y = -1;
};

// One saved suit: a pool index per equipment part, -1 when empty.
struct SSuitInfo {
    i32 parts[itempart_num];
    SSuitInfo() {
        for (i32& p : parts) p = -1;
    }
};

class SPlayerItemList {
public:
    using SIndex = std::map<u32, SPlayerItem>;

    // Creates the rooms (one row of cells each; rooms 3 and 10 have none).
    SPlayerItemList();
    ~SPlayerItemList();
    SPlayerItemList(const SPlayerItemList&) = delete;
    SPlayerItemList& operator=(const SPlayerItemList&) = delete;

    // ---- binding and life ----
    // Binds the list to its player: empty rooms of their start sizes, no money, not loaded.
    void Init(int ownerPoolIndex);
    // Destroys the items still held and unbinds.
    void Unit();
    // Destroys every item held (the player goes offline); the money stays.
    void Clear();
    // Entering the game: the one-off fix of the two timed gift items.
    void Online();
    // Once a second: sell-box items past their buy-back time are dropped.
    void Active();
    // Marks the item block (3) dirty in the player's data manager.
    void SetDirtyFlag() const { SetDirtyFlag(3); }
    void SetDirtyFlag(u32 block) const;
    i32 GetBelongPlayerIndex() const { return m_owner; }
    // The bound player while it is valid, else null.
    SPlayer* GetBelongPlayer() const;
    u32 IsLoaded() const { return m_loaded; }
    void SetLoaded(u32 on) { m_loaded = on ? 1 : 0; }

    // ---- rooms ----
    // The room, or null above 12 (rooms 3 and 10 exist but have no cells).
    SInventory* GetRoom(i32 room);
    const SInventory* GetRoom(i32 room) const;
    // kind 0 capacity, 1 valid size, 2 used cells, 3 free usable cells; 0 for a room above 12 or another kind.
    i32 GetRoomSize(i32 room, i32 kind) const;
    // The room's valid size grows or shrinks by delta (never below its start size nor above its capacity).
    u32 ModRoomSize(i32 room, i32 delta);
    // A shrink needs its last -delta cells empty; a growth must stay within the capacity.
    u32 ChkRoomModSize(i32 room, i32 delta) const;
    // Sets a room's valid size and start size at once (the mount module and tests); 0 outside the capacity.
    u32 SetRoomSize(i32 room, i32 size);
    void ClearRoom(i32 room);
    void ClearRoomItemOnly(i32 room);
    // Position type 1..13 to room 0..12, anything else 13 (invalid); room 1..12 to type 2..13, else 1.
    static i32 CorePos2coreRoom(i32 type) { return type >= 1 && type <= 13 ? type - 1 : 13; }
    static i32 CoreRoom2corePos(i32 room) { return room >= 1 && room <= 12 ? room + 1 : 1; }
    // False only for type 9 (the sell box): clients may not place there.
    static u32 IsPlaceMaualable(i32 type) { return type != pos_room_sellbox ? 1 : 0; }
    i32 GetWeight() const { return m_rooms[SIR_ITEMBOX].GetWeight(); }
    // Tells the owner that his carried weight may have changed.
    void OnBagChanged() const;
    // A room's size changed; nothing hangs on it.
    void OnBagSized(i32) const {}

    // ---- equipment parts ----
    // The default part of an equipment detail type, -1 above 26.
    static i32 DetailToEquipPart(i32 detail);
    // 1 for a valid genre-0 item whose detail type may be worn in part.
    static u32 EquipPosCheck(const SItem* item, i32 part);
    SItem* GetEquipment(i32 part) const;
    u32 IsEquipHaveItem(i32 part) const { return GetEquipment(part) ? 1 : 0; }
    u32 IsItemInEquip(u32 itemId) const;
    u32 HaveItemEquiped(i32 detail, i32 particular, i32 level) const;
    i32 GetEquipNumByColor(i32 colour, i32 orHigher) const;
    i32 CalcCateEquip(i32 category) const;
    i32 GetWeaponType() const;
    SItem* GetCurActiveStone() const { return GetEquipment(17); }
    // Puts a held genre-0 item on in part (taken from its room); 0 when not held, the part is taken or the
    // item may not be worn there.
    u32 Equip(i32 poolIndex, i32 part);
    u32 CanEquip(i32 poolIndex) const;
    // The wear test: a valid player, a live genre-0 item that fits the part and that the player may wear.
    u32 CanEquip(i32 poolIndex, i32 part) const;
    u32 CanEquip(const SItemPos& pos, i32 part) const;
    // Puts the item at a room place on (part -1: its default part, or the pair part by the colour and value
    // rule), swapping out what was worn there; 1 on success.
    u32 Equip(const SItemPos& pos, i32 part);
    // Takes the item of a part off into a room cell (putting on the item found there); 1 on success.
    u32 UnEquip(i32 part, const SItemPos& pos);
    // The part change-over: the old item's effects off, the new one's on while it is valid; raises the look
    // flags of the part. poolIndex -1 empties the part.
    void DoChgEquip(i32 part, i32 poolIndex);
    // The cells a bag adds under a room rule (4 the item box, 5 the store, others any room); 0 for a non-bag.
    static i32 BagExtend(i32 poolIndex, i32 rule);
    // The stone room: a genre-0..6 stone the player may set up goes into it / comes out of it.
    u32 CanSetup(i32 poolIndex) const;
    u32 SetupStone(const SItemPos& pos);
    u32 DesetupStone(const SItemPos& pos);
    u32 ActiveStone() { return 0; }
    void DeActiveStone() {}

    // ---- moving and splitting (client requests 13 and 14, and scripts) ----
    // Moves the item of one place to another: merge, swap, move, equip or unequip; 1 on success.
    u32 Exchange(i32 srcType, i32 srcX, i32 srcY, i32 dstType, i32 dstX, i32 dstY);
    u32 ExchangeItem(const SItemPos& src, const SItemPos& dst);
    // 1 when the move is allowed (the player, the places, the trade, the store, the bags, the equipment).
    u32 ExchangePrecheck(const SItemPos& src, const SItemPos& dst) const;
    u32 DoExchangeItem(i32 srcRoom, const SItemPos& src, i32 dstRoom, const SItemPos& dst);
    void OnExchangeDone(const SItemPos& src, const SItemPos& dst);
    // Splits count off a stack (item box and task box only); 1 on success.
    u32 Split(i32 srcType, i32 srcX, i32 srcY, i32 dstType, i32 dstX, i32 dstY, i32 count);
    u32 SplitItem(const SItemPos& src, const SItemPos& dst, i32 count);
    u32 DoSplitItem(i32 srcRoom, const SItemPos& src, i32 dstRoom, const SItemPos& dst, i32 count);
    // 'l': an item moved from one place to another.
    void SendMoveItem(const SItemPos& src, const SItemPos& dst) const;
    static u32 BuildMoveItemMsg(u8* out, const SItemPos& src, const SItemPos& dst);
    // The client's move and split messages (11 and 15 bytes); any other length is dropped.
    void ProcessMoveItem(const u8* msg, u32 len);
    void ProcessSplitItem(const u8* msg, u32 len);

    // ---- money (room 0 is what the player carries) ----
    u32 GetMoney(i32 room) const;
    u32 GetBindMoney(i32 room) const;
    i32 GetItemboxMoney() const { return m_rooms[SIR_ITEMBOX].GetMoney(); }
    i32 GetItemboxBindMoney() const { return m_rooms[SIR_ITEMBOX].GetBindMoney(); }
    // Rooms 0..12; the room must accept the change. Marks block 16 dirty and sends 'p' / 'q'.
    u32 AddMoney(i32 room, i32 delta);
    u32 AddBindMoney(i32 room, i32 delta);
    // Room 0 by n (negative n refused).
    u32 Pay(i32 n) { return n < 0 ? 0 : AddMoney(SIR_ITEMBOX, -n); }
    u32 Earn(i32 n) { return n < 0 ? 0 : AddMoney(SIR_ITEMBOX, n); }
    u32 BindPay(i32 n) { return n < 0 ? 0 : AddBindMoney(SIR_ITEMBOX, -n); }
    u32 BindEarn(i32 n) { return n < 0 ? 0 : AddBindMoney(SIR_ITEMBOX, n); }
    // Between rooms 0 and 1 only, 1 <= n <= the source's amount; 'p' / 'q' on success.
    u32 ExchangeMoney(i32 from, i32 to, i32 n);
    u32 ExchangeBindMoney(i32 from, i32 to, i32 n);
    // toStore nonzero moves n from room 0 to the store, zero back; n < 1 is ignored.
    u32 StoreMoney(i32 toStore, i32 n);
    u32 StoreBindMoney(i32 toStore, i32 n);
    // Without messages (loading, trade settlement); capped at the maximum, negative refused.
    void SetMoney(i32 box, i32 store, i32 trade);
    void SetBindMoney(i32 box, i32 store);
    u32 SetRoomMoney(i32 room, i32 n);
    u32 SetRoomBindMoney(i32 room, i32 n);
    void PrepareTrade() { m_rooms[SIR_TRADE].SetMoney(0); }
    u32 ChkItemOpMoney(i32 cost) const;
    // The player's pay with reason 153; 1 when paid.
    u32 CostItemOpMoney(i32 cost);
    void SendMoneySync() const;
    void SendBindMoneySync() const;

    // ---- the item index ----
    SIndex::const_iterator FindSame(u32 itemId) const { return m_index.find(itemId); }
    SIndex::const_iterator IndexEnd() const { return m_index.end(); }
    const SIndex& GetIndex() const { return m_index; }
    // The held live item of that id, or null.
    SItem* SearchID(u32 itemId) const;
    // False when absent; else the place and, when asked, the pool index (-1 written first).
    u32 GetItemPos(u32 itemId, SItemPos* outPos, i32* outPoolIndex) const;
    i32 GetItemPlaceByID(u32 itemId) const;
    i32 GetItemUIPosByID(u32 itemId) const;
    u32 HaveItemInAllBox(u32 itemId) const;
    i32 GetTotalCount() const { return static_cast<i32>(m_index.size()); }
    // The live item at that place: the worn item of a part, or the item in a room's cell; null otherwise.
    SItem* GetItemFromPlace(const SItemPos& pos) const;
    i32 GetDurabilityByID(u32 itemId) const;
    // The sum of the counts of held items of that template.
    i32 CountItem(const SItemTemplateId& id) const;
    u32 IsHolding(i32 poolIndex) const;

    // ---- room searches by template ----
    i32 CountItemInBox(i32 g, i32 d, i32 p, i32 l) const { return Have(SIR_ITEMBOX, g, d, p, l, 0); }
    i32 CountItemInTaskBox(i32 g, i32 d, i32 p, i32 l) const { return Have(SIR_TASKBOX, g, d, p, l, 0); }
    // The item box's unlocked items of that template.
    i32 CountUnlockedItemInBox(i32 g, i32 d, i32 p, i32 l) const { return CountUnlockedInBox(g, d, p, l); }
    // Item box and task box; with all nonzero also the store, the ride bag and the treasure bag.
    i32 CountItemInAllBox(i32 g, i32 d, i32 p, i32 l, i32 all = 1) const;
    i32 CountItemNoIBItemInAllBox(i32 g, i32 d, i32 p, i32 l, i32 all = 1) const;
    SItem* FindInItemBox(i32 g, i32 d, i32 p, i32 l) const { return FindIn(SIR_ITEMBOX, g, d, p, l); }
    // The first bag item having category c (one of a template's three category columns); the second argument
    // only selects this form.
    SItem* FindInItemBox(i32 category, u32) const;
    SItem* FindInTaskBox(i32 g, i32 d, i32 p, i32 l) const { return FindIn(SIR_TASKBOX, g, d, p, l); }
    SItem* FindInStore(i32 g, i32 d, i32 p, i32 l) const { return FindIn(SIR_STORE, g, d, p, l); }
    SItem* FindInAllbox(i32 g, i32 d, i32 p, i32 l) const;
    // The bag's unlocked item of exactly that template with the least durability (the first of equals); null
    // when the bag holds none.
    SItem* FindLeastDurabilityInItemBox(i32 g, i32 d, i32 p, i32 l) const;
    // The room's free-place checks: item box (task box for task items of level 0).
    u32 ChkEnoughFreeCnt(const SItemTemplateId& id, i32 n) const { return m_rooms[SIR_ITEMBOX].ChkEnoughFreeCnt(id, n); }
    i32 NextFreeCnt(const SItemTemplateId& id) const { return m_rooms[SIR_ITEMBOX].GetNextFreeCnt(id); }
    // Free cells of the room a template goes to; 0 for an unknown template or a count below 1.
    i32 ChkItemCanPlace(i32 g, i32 d, i32 p, i32 l, i32 count) const;
    u32 IsPlaceCanPut(i32 type, i32 x, i32 y) const;
    // More rooms by template: the ride bag and the treasure bag.
    SItem* FindInRide(i32 g, i32 d, i32 p, i32 l) const { return FindIn(SIR_RIDE_BAG, g, d, p, l); }
    SItem* FindInTreasureStore(i32 g, i32 d, i32 p, i32 l) const { return FindIn(SIR_TREASURE_BAG, g, d, p, l); }
    // Unlocked items that are not from the premium shop (-1 matches anything), one room each.
    SItem* FindNoIBInItemBox(i32 g, i32 d, i32 p, i32 l) const { return FindNoIBIn(SIR_ITEMBOX, g, d, p, l); }
    SItem* FindNoIBInTaskBox(i32 g, i32 d, i32 p, i32 l) const { return FindNoIBIn(SIR_TASKBOX, g, d, p, l); }
    SItem* FindNoIBInStore(i32 g, i32 d, i32 p, i32 l) const { return FindNoIBIn(SIR_STORE, g, d, p, l); }
    SItem* FindNoIBInRide(i32 g, i32 d, i32 p, i32 l) const { return FindNoIBIn(SIR_RIDE_BAG, g, d, p, l); }
    SItem* FindNoIBInTreasureStore(i32 g, i32 d, i32 p, i32 l) const {
        return FindNoIBIn(SIR_TREASURE_BAG, g, d, p, l);
    }
    // The task box, item box, store, ride bag and treasure bag in that order; the second form leaves the
    // treasure bag out.
    SItem* FindInAllStorage(i32 g, i32 d, i32 p, i32 l) const;
    SItem* FindNoIBInAllStorage(i32 g, i32 d, i32 p, i32 l) const;
    // The item box's unexpired matches (-1 matches anything): their durabilities; their counts with the store's.
    i32 CalcTotalNoOverdateDurabilityInBox(i32 g, i32 d, i32 p, i32 l) const {
        return m_rooms[SIR_ITEMBOX].CalcTotalNoOverdateDurability(g, d, p, l);
    }
    i32 CountNoOverdateItemInBox(i32 g, i32 d, i32 p, i32 l) const;
    // The first unlocked item-box item (-1 matches anything, the colour too), and the one of a description
    // item's template.
    SItem* FindUnlockedInItemBox(i32 g, i32 d, i32 p, i32 l, i32 colour = -1) const;
    SItem* FindUnlockedInItemBoxByDescItem(const SItem* desc) const;
    // The first item of that particular type in the item box's usable cells; itemId gets its id (0 for none),
    // pos its cell ((-1, -1) for none).
    SItem* FindPtcItemInBox(i32 g, i32 d, i32 p, u32& itemId) const;
    SItem* FindPtcItemInBox(i32 g, i32 d, i32 p, SInventoryPos& pos, u32& itemId) const;
    // The room left in item-box stacks that a new item of the template combines with.
    i32 CountFreeStackItemInBox(i32 g, i32 d, i32 p, i32 l) const {
        return m_rooms[SIR_ITEMBOX].HaveNormalFreeItem(g, d, p, l);
    }
    // Whether the item-box cell is free; whether the described item fits into room (0 for a room above 12).
    u32 CheckCanPlaceInItembox(i32 x, i32 y) const { return m_rooms[SIR_ITEMBOX].IsPosEmpty(x, y); }
    u32 IsItemCanPlace(i32 room, const SItemExtraInfo& info) const;
    // Where the described item goes in the item box (position type 1) or the task box (7); 0, outPos
    // untouched, when it does not fit. info may be null (one empty cell).
    u32 SearchInbox(SItemPos* outPos, const SItemExtraInfo* info) const { return SearchIn(SIR_ITEMBOX, outPos, info); }
    u32 SearchInTaskbox(SItemPos* outPos, const SItemExtraInfo* info) const {
        return SearchIn(SIR_TASKBOX, outPos, info);
    }
    // The stone room takes no searched placement and no item box counts its free items: always 0.
    u32 SearchInStoneBox(SItemPos*, const SItemExtraInfo*) const { return 0; }
    i32 CountAllFreeItemInBox(i32, i32, i32, i32) const { return 0; }
    // Among the item-box items with a count (-1 matches anything in the four template parts; skipLocked
    // leaves locked ones out), those of at least (atLeast) or at most the colour (-1: 0 or 5), the one of
    // lowest colour, the first of equals; null for none.
    SItem* FindColorInItemBox(i32 g, i32 d, i32 p, i32 l, i32 colour, u32 skipLocked, u32 atLeast) const;
    // The first item-box inheritance rune with a count; null for none.
    SItem* FindRundInItemBox() const;

    // ---- iteration ----
    void BeginIter() { m_iter = m_index.begin(); }
    // The next item (mask -1 all; bit 2 the equipment, bit 4 the item box), null at the end or at a stale entry.
    SItem* NextIter(i32 mask);

    // ---- adding (1 on success; on failure the caller still owns the item) ----
    u32 DoAdd(i32 poolIndex, i32 posType, i32 x, i32 y, i32 reason, SItemAddFeedback* fb);
    // Task items of level 0 into the task box, others into the item box, where the room's search puts them.
    u32 Add(i32 poolIndex, i32 reason, SItemAddFeedback* fb);
    u32 AddToRoom(i32 poolIndex, i32 reason, i32 room, SItemAddFeedback* fb);
    u32 AddToPlace(i32 poolIndex, i32 posType, i32 x, i32 y, i32 reason, SItemAddFeedback* fb);
    // A new item from a record; destroyed when the add fails.
    u32 Add(const SItemTransferDataV2& rec, i32 reason, SItemAddFeedback* fb);
    u32 AddToPlace(const SItemTransferDataV2& rec, i32 posType, i32 x, i32 y, i32 reason, SItemAddFeedback* fb);
    // count items of a template in full stacks; the stacks added before a failure stay.
    u32 Add(i32 g, i32 d, i32 p, i32 l, i32 count, i32 reason, SItemAddFeedback* fb);
    // A template drawn from group randomId (1..100) of the random item table, given to the player's task add
    // with count and the add's sub, mark, notify and random seed; its result, 0 for no group, no draw or
    // an empty template text.
    u32 RandomAdd(i32 randomId, i32 count, i32 sub, u32 mark, u32 notify, i32 randSeed);
    // The ownership-limit pre-check of a record about to be added.
    u32 AddItemPreChk(const SItemTransferDataV2& rec, i32 count) const;

    // ---- removing ----
    // Takes count from the item, or (count < 1 or all of it) the whole item out of its place; not destroyed.
    u32 DoRemove(SIndex::iterator entry, i32 count);
    // Removes a count; a used-up stack is destroyed and 'j' sent.
    u32 RemoveCount(u32 itemId, i32 count, i32 reason = 0, i32 logCode = -1, i32 logArg = 0);
    // Takes the whole item out (the caller owns it then) and sends 'j'.
    u32 Remove(u32 itemId, i32 reason);
    u32 TradeRmv(u32 itemId);
    // The diagnostic line of an item removed twice over: its name, " RecursiveDel,ID:(" and its template.
    static void RecRecusiveRmv(i32 poolIndex);

    // ---- the trade room (room 2, cells 0..4 of row 0) ----
    // Shows the item now in trade cell (x, y), or its emptiness, to the trade partner as position type 4.
    void SyncTradeOppositeItem(const SItemPos& pos) const;
    // The trade completed: every trade-room item goes to the receiver's list (gain type 4); an item the
    // receiver refuses is destroyed after a log line.
    void DoTradeTo(i32 receiverSlot);
    // The trade ended without an exchange: every trade-room item goes back into this list.
    void CancelTrade();
    // 1 when this list can take every item of the giver's trade room: room in the item box and task box,
    // the item count limit and each template's ownership limit.
    u32 ChkTradeReceive(const SPlayerItemList& giver) const;
    u32 ExchangeRmv(u32 itemId);
    u32 RmvInTaskBox(i32 g, i32 d, i32 p, i32 l, i32 n);
    u32 RmvInItemBox(i32 g, i32 d, i32 p, i32 l, i32 n, i32 lockFlag);
    // Up to n across task box, item box, store and ride bag (the second also the treasure bag); 0 always.
    u32 RmvNoIBInAllStorageBox(i32 g, i32 d, i32 p, i32 l, i32 n);
    u32 RmvNoIBInAllStorageBox(const SItemTemplateId& t, i32 n) {
        return RmvNoIBInAllStorageBox(t.genre, t.detailType, t.particular, t.level, n);
    }
    u32 RmvInAllStorageBox(i32 g, i32 d, i32 p, i32 l, i32 n);
    u32 MarkRmvItem(i32 poolIndex) const { return poolIndex != m_inUse ? 1 : 0; }
    // 1 when an item at that position type sits in the trade room of the player's open trade.
    u32 OfferedInTrade(i32 posType) const;
    void SendRemovePlace(i32 type, i32 x, i32 y) const;
    void SendRemoveItem(u32 itemId, i32 reason) const;

    // ---- sell box ----
    // True when the sell box has a free cell, else the result of dropping its oldest sale.
    u32 ChkSellSpace();
    void ChkSellOvertime();
    u32 CalcBuyBackSinglePrice(i32 poolIndex) const;
    u32 CalcBuyBackPrice(u32 itemId) const;
    u32 ChkCanBuyBack(u32 itemId, i32 n, u32* outPrice) const;

    // ---- throw and map change ----
    // Throws a held item away (item box, task box, ride bag, treasure bag); 1 when thrown.
    u32 Throw(u32 itemId);
    // Drops up to 32 held items that may not leave the map onto the avatar's spot (destroyed when no object
    // can be made there); stops at the first item that cannot be taken out.
    void ChkMapDrop();

    // ---- the saved blob ----
    // Builds and writes "ItemList", "Figure" and "EquipSuit"; 1 when "ItemList" was queued.
    u32 Save(u8* ctx, u32 ctxLen);
    // Asks for "ItemList" with the caller's context.
    u32 Load(u8* ctx, u32 ctxLen);
    // Applies the "ItemList" answer; 1 on success (an empty value is a new role).
    u32 OnLoadRet(IProcResult* result);
    // Applies a raw "ItemList" value as OnLoadRet does; 1 on success.
    u32 OnLoadData(const u8* data, u32 len);
    // Item-module answers for this list: sub-code 0 is the "EquipSuit" answer.
    void ProcessDBRet(IProcResult* result);
    // The "EquipSuit" value: 5 + 155 n bytes into out (at most cap); 0 when a suit would pass 2048 bytes.
    u32 BuildEquipSuit(u8* out, u32 cap) const;
    u32 SaveEquipSuit() const;
    void LoadEquipSuit(const u8* data, u32 len);
    // The 30-byte "Figure" value; 0 without an avatar.
    u32 BuildEquipFigure(u8* out) const;
    u32 SaveEquipFigure() const;
    u32 SaveItemCounts() const;
    i32 GetSuitCnt() const { return static_cast<i32>(m_suits.size()); }

    // ---- suits (the owner's world runner) ----
    // Stores what is worn as suit i and sends "SaveSuitSuc"; nothing for an i outside the suits.
    void ReqSaveSuit(i32 i);
    void OnSaveSuitSucess(i32 i);
    // Wears suit i again: every part in order, then parts 20 and 24 once more.
    void ReqSwitchSuit(i32 i);
    void DoSwitchSuit(i32 i, i32 part);
    // 'w' with every suit; nothing with more than 10 suits.
    void SyncEquipSuit() const;
    // The 'w' bytes into out (at least 5 + 124 x 10); their length, 0 with more than 10 suits.
    u32 BuildEquipSuitMsg(u8* out, u32 cap) const;
    u32 ChkEquipBelongSuit(u32 itemId, i32 i) const;
    u32 ChkIsSuit(u32 itemId) const;
    void ChkRemoveBySuit(u32 itemId);

    // ---- equipment effects ----
    // Every equipment change: the monitors, common event 8 on the avatar, the saved weapon look, the score stamp.
    void OnEquipChanged();
    // Once a second: worn items that became valid or invalid are switched on or off; then the score.
    void ChkEquips();
    // Within 3000 ms of the stamp, publishes the value of the worn items as ranking score 7.
    void ContributeEquipScore();
    i32 CalcTotalEquipVal() const;
    void RrefreshWeapon();
    void DlyRefreshWeapon();
    i32 GetDefUnfightWeaponRes() const { return 1; }
    // Look flags 0..5 (weapon, weapon stone, weapon soul, equipment, equipment stone, equipment soul).
    void MakeLightDirtyFlag(i32 type) {
        if (type >= 0 && type < 6) m_lightDirty[type] = 1;
    }
    u8 GetLightDirtyFlag(i32 type) const { return type >= 0 && type < 6 ? m_lightDirty[type] : 0; }
    void RefreshArmsLight();
    void RefreshArmsStoneLight();
    void RefreshArmsSoulLight();
    void RefreshArmsAllLight();
    void RefreshEquipLight();
    void RefreshEquipStoneLight();
    void RefreshEquipSoulLight();
    void RefreshEquipAllLight();
    // Runs each set look flag in order and clears it.
    void RefreshAllLight();
    u64 GetEquipScoreStamp() const { return m_equipScoreStamp; }
    void SetEquipScoreStamp(u64 ms) { m_equipScoreStamp = ms; }
    u32 GetSavedWeaponLook() const { return m_savedWeaponLook; }

    // ---- the equipment view ----
    // 's' to the target player (a pool index of this world): the header and the sections of mask that fit.
    void SendEquipViewTo(i32 targetPlayer, u32 mask, u8 a, u32 b) const;
    // The 's' bytes into out (cap at most 10781 is used); their length, 0 without an avatar or when an item's
    // view does not fit.
    u32 BuildEquipView(u8* out, u32 cap, u32 mask, u8 a, u32 b) const;
    const SSuitInfo* GetSuit(i32 i) const {
        return i >= 0 && i < GetSuitCnt() ? &m_suits[static_cast<size_t>(i)] : nullptr;
    }
    SSuitInfo* GetSuit(i32 i) { return i >= 0 && i < GetSuitCnt() ? &m_suits[static_cast<size_t>(i)] : nullptr; }
    // The header times of the blob.
    u32 GetStoneFeedTime() const { return m_stoneFeedTime; }
    void SetStoneFeedTime(u32 t) { m_stoneFeedTime = t; }
    // The item to put back on when the temporary item that displaced it is taken off; 0 none.
    u32 GetRestoreId() const { return m_restoreId; }
    u32 GetUpgradeCDStart() const { return m_upgradeCdStart; }
    u32 GetUpgradeCDLength() const { return m_upgradeCdLength; }
    void SetUpgradeCD(u32 start, u32 length) { m_upgradeCdStart = start, m_upgradeCdLength = length; }

    // ---- protection password and locks ----
    // Feature bits of the lock mask, the lock state and the pending action; a full mask is 127.
    enum SPwdLockMaskType : i32 {
        lock_store = 1,
        lock_trade = 2,
        lock_mail = 4,
        lock_auction = 8,
        lock_sale = 16,
        lock_ibtrade = 32,
        lock_throw = 64,
        lock_all = 127,
    };
    // The item protection password as stored (a tagged salted digest, or a legacy clear value).
    const char* GetPassword() const { return m_password; }
    // Takes the stored form loaded with the base row (its first 31 characters).
    void SetPwd(const char* stored);
    u32 IsProtectPwdExist() const { return m_password[0] != 0 ? 1 : 0; }
    // Stores a new password as a salted digest (an empty one clears it); 0 when no salt could be had
    // (nothing changed). Leaves the lock state alone.
    u32 SetNewPassword(const char* clear);
    // 1 when no password is set or clear matches (compared in constant time); a value kept in the clear from
    // before is replaced by its digest at the first good check.
    u32 CheckPassword(const char* clear);
    // 1 when a password is set and the bit is in both the lock mask and the lock state.
    u32 IsLocked(i32 bit) const;
    u32 GetLockMask() const { return m_lockMask; }
    u32 GetLockState() const { return m_lockState; }
    // The lock state becomes the mask (on) or 0, and "BoxPS" (2 x on + password set) is sent.
    void SwitchLock(u32 on);
    // "BoxPS" with the state as it is.
    void SendProtectState(u32 on) const;
    // A different mask becomes both the mask and the state, and "SyncLMV" is sent; an equal one changes nothing.
    void SetLockMaskVal(u32 mask);
    // Sets (on nonzero) or clears the bits of a client lock type 0..5; other types leave the mask as it is.
    void ReqChgLockUIState(i32 type, i32 on);
    // The client's password operations; a wrong password is answered with item message 12 (13 for a change),
    // and after five wrong ones in a row every try is refused for a minute, the right one too.
    void ReqResetPwd(const char* oldText, const char* newText);
    void ReqUnlock(const char* text);
    void ReqOpenProtectSetting(const char* text);
    // Asks the client for the password ("OpenUnlock").
    void OpenUnlock() const;
    // A locked feature waits for the password: it becomes the pending action (replacing an earlier one), the
    // avatar's position is its reference point, and the client is asked to unlock.
    void SetOpenStoreCallback() { Defer(lock_store, 0); }
    void SetOpenTradeCallback(u32 targetPlayerId) { Defer(lock_trade, targetPlayerId); }
    void SetOpenMailCallback() { Defer(lock_mail, 0); }
    void SetOpenAuctionCallback() { Defer(lock_auction, 0); }
    void SetOpenSaleCallback(u32 arg) { Defer(lock_sale, arg); }
    void SetOpenIBTradeCallBack(u32 arg) { Defer(lock_ibtrade, arg); }
    void SetThrowItemCallBack(u32 itemId) { Defer(lock_throw, itemId); }
    // Unlocks the pending feature until the player leaves (or the lock or mask changes) and carries it out.
    void DoLockCallback();
    // Each avatar move: a pending action is dropped once the avatar is more than 800 units from where it
    // was deferred.
    void OnMove();
    // The pending unlock action (a feature bit, -1 none) and its argument.
    i32 GetPendingAction() const { return m_pendingAction; }
    u32 GetPendingArg() const { return m_pendingArg; }
    // The clock of the password refusal window (milliseconds); tests hand in their own, null restores it.
    static void SetLockClock(u32 (*clock)());

    // ---- item uses ----
    // Uses an item of the item box or the task box on the target: after its action time as a delayed action
    // of the player, else at once. 1 when the use started; 0 when not held, elsewhere or refused by its check.
    u32 EatMecidine(u32 itemId, u32 target, i32 arg);
    // The use itself: the item's effect, its group cool-down, and the item removed when used up; 1 when used.
    u32 DirectEatMecidine(u32 itemId, u32 target, i32 arg);
    u32 DirectEatMecidineLocal(SIndex::iterator entry, u32 target, i32 arg);
    // The item's use check: -1 allowed, else an item string index (0 for an index that holds no live item).
    i32 ChkUseItem(i32 poolIndex, u32 target, i32 arg) const;
    // Marks the item in use (one at a time; it cannot be removed meanwhile) / clears the mark.
    u32 BeginUseItem(i32 poolIndex);
    void EndUseItem(i32 poolIndex);
    SItem* GetOpItem() const { return m_opItem; }

    // ---- group cool-downs (kept while online, not saved) ----
    // Starts (or restarts) the group's cool-down now and sends 'y' (0, group, duration).
    void AddGroupCoolDown(i32 group, u32 durationMs, i32 data = 0, SItemCDCallback callback = nullptr);
    // 1 while less than the group's duration has passed since its start.
    u32 IsGroupCoolDown(i32 group) const;
    // Forgets the group without a message; SyncGroupCDDel sends 'y' (1, group, 0).
    void DelGroupCoolDown(i32 group);
    // Once a second: forgets the groups whose time is up, without messages or callbacks.
    void LoopGroupCoolDown();
    void SyncGroupCDAdd(i32 group, u32 durationMs) const;
    void SyncGroupCDDel(i32 group) const;

    // Spends one use of a usable, unexpired item of the category (the first in id order; with checkUnlimited
    // nothing is spent and 1 returned when such an item has unlimited uses, else the last is spent); an item
    // used up goes. The use's result, 0 when no item fits.
    u32 CostItemCateTimes(i32 category, u32 checkUnlimited);

    // ---- script helpers ----
    // With skip 0, uses the item of that template with the least durability in the item box.
    void UseItemInCondition(i32 g, i32 d, i32 p, i32 l, u32 target, i32 skip);
    // The held item's package check and opening; 0 when not held.
    u32 ChkCanUnpackItem(u32 itemId, u32 notify) const;
    u32 UseUnpackItem(u32 itemId);
    // The client script call "OpUsItemDlg" with the seven values.
    void ShowConfirmDlg(u32 a, u32 b, u32 c, const char* text1, const char* text2, u32 d, u32 e) const;

    // ---- durability and repair ----
    // Durability + delta, held to 0..maximum; at 0 with removeAtZero the item goes whole. 0 when not held.
    u32 ModDurabilityByID(u32 itemId, i32 delta, u32 removeAtZero);
    // Type 0 the item worn in part index, type 1 the item in item-box cell index; other types nothing.
    u32 ModDurabilityByPlace(i32 posType, i32 index, i32 delta);
    // A hit the player took: every "player_abrade_hit_cnt"-th hit (3 below 1) wears a worn item, Abrade(3, 1).
    void OnDamaged();
    // Wears by amount the item worn in a random part of 17..27, when it has durability left; an empty part
    // wears nothing. Every mode wears the same way.
    void Abrade(i32 mode, i32 amount);
    u32 GetHitCount() const { return m_hitCnt; }
    // What mending the item's durability costs: missing points x ((colour + 1) x drop factor + colour x
    // factor) / 10000 with the "Abrade" settings; 0 for an item that is not live.
    i32 CalcRepairMoney(u32 itemId) const;
    i32 CalcRepaireAllMoney() const;
    static i32 RepairPrice(i32 colour, i32 missing, i32 factor, i32 dropFactor);
    // Pays the repair (bound money first) and sets the durability to its maximum; item message 10 when a
    // check or the payment fails. 1 when repaired.
    u32 Repaire(u32 itemId);

    // ---- the owners' ends of paid operations; treasures are counted until their rules land ----
    // Feeding a stone gives nothing in this system.
    void DoFeedStone(u32, int) {}
    // A paid renewal of kind 0..2: the item's expiry moves to now + "item_renew_methord_time_%d" days, or
    // goes (no expiry) when that setting is -1. 0 when the item is not held or the kind is unknown.
    u32 DoItemRenew(u32 itemId, int kind);
    // The client's renewal request goes through the premium agent; nothing happens here.
    void ReqRenew(u32, int) {}
    u32 GetPaidOps() const { return m_paidOps; }

    // ---- equipment reclaim (the owner's world runner) ----
    // Empties the reclaim set and sends "OpRec".
    void OnOpenEquipReclaim();
    void ClearReclaimSet() { m_reclaimSet.clear(); }
    // Appends the id unless the set holds it.
    void AddtoReclaimSet(u32 itemId);
    const std::vector<u32>& GetReclaimSet() const { return m_reclaimSet; }
    // 0 when the item may be reclaimed; 1 not an item-box item or no valid player, 2 player below level 15,
    // 3 not value equipment, 4 its level requirement more than 5 from the player's level.
    i32 ChkCanReclaim(u32 itemId) const;
    // item_reclaim_proportion_<colour> x the reward weight "item roll-back" of that level / 100; 0 for a
    // colour outside 0..5.
    i32 GetReclaimExpPerEquip(i32 colour, i32 level) const;
    // Pieces reclaimed so far (task value 53) and the most there may be.
    i32 GetCurEquipReclaimTimes() const;
    static i32 GetReclaimTotalNum() { return 40; }
    // Takes one of each reclaimable item of the set while the total stays within 40, gives the summed
    // experience and sends "RecRes" with it. The set stays.
    void GainReclaimRwd();

    // ---- treasure exploring ----
    // Draws the area's count of kind (0..2) into the result records and hands the cost to the premium agent;
    // 1 when handed over. Checked first, nothing charged on a refusal: valid player, room in the treasure bag
    // for every drawn item (and their restrict counts), level, balance, 500 ms since the last request (item
    // message 7 otherwise), the feature switch (shared 6673) and its minimum level.
    u32 ReqExploreTreasure(i32 area, i32 kind);
    // 0 (and item message 7) within 500 ms of the last accepted request, else 1 and the time is kept.
    u32 ChkTreasureOpTime();
    // The premium agent's end: the n first results go to the treasure bag (gain type 21), "NtyTRwd" lists
    // them, announced ones go to the center as the treasure announcement. What cannot be added after payment
    // is logged with the player and its share of the cost.
    void OnGainTreasureItems(int area, int n);
    // "TreasureItem AddToRoom Failed:" (kind 1) or "Create TreasureItem Failed, got an invalid Index:" (kind
    // 0) and the template to the running log.
    void OnAddTreasureItemFailed(const SItemTemplateId& id, i32 kind) const;
    // The area table's columns: sort flag, level window k (0 min, 1 max), count and cost of a kind, name; 0
    // or "" for an area above 3 or a kind above 2.
    i32 GetTreasureAreaIsSort(i32 area) const;
    i32 GetTreasureAreaLvLimit(i32 area, i32 k) const;
    i32 GetTreasureTimesCnt(i32 area, i32 kind) const;
    i32 GetTreasureCost(i32 area, i32 kind) const;
    const char* GetTreasureAreaNameByIdx(i32 area) const;
    // The level bracket of the player's level: the first explore_treasure_lvrange<i> above it; 0 when a
    // threshold of 0 or less comes first or none is above.
    i32 GetTreasureLvRange() const;
    const STreasureInfo* GetTreasureResults() const { return m_treasureInfo; }
    static void SetTreasureClock(u64 (*clock)());

    // ---- equipment work (the owner's world runner). Checks return an item operation code (0 success) and
    // change nothing; an operation takes its money and materials together or neither. ----
    // Upgrading equipment with n unlocked stones of a template from the item box.
    i32 ChkUpgradeExc(u32 equipId, i32 g, i32 d, i32 p, i32 l, i32 n) const;
    // 1 when the check refuses (nothing sent), else 0 after the attempt ("UpgResult").
    i32 ReqUpgradeExc(u32 equipId, i32 g, i32 d, i32 p, i32 l, i32 n);
    // Pays, takes the stones and rolls the success; 0 without an avatar or when the payment or stones fail.
    u32 DoUpgradeExc(u32 equipId, i32 g, i32 d, i32 p, i32 l, i32 n);
    // A paid premium upgrade: one level more.
    void DoUpgrade(u32 equipId, u32, u32, u32);
    void ReqUprade(u32, u32, u32, u32) {}
    // (stone level - 1) x cfg0 x level requirement + cfg1 of ItemOpCost; 0 when either is not held.
    i32 GetUpgradeCost(u32 stoneId, u32 equipId) const;
    i32 GetUpgradeProability(i32 n) const;
    i32 GetUpgradeStoneMaxCnt() const;
    void SendUpgradeResult(u32 itemId, u32 success, i32 p, i32 max, i32 lv) const;
    // Drops min(n, level) levels for their degrade gain in bound money; 1 when done.
    u32 ReqDegrade(u32 equipId, i32 n);
    // The upgrade cool-down ("UpgCD" to the client).
    void CDUpgrade(u32 restart);
    i32 CDLeftTime() const;
    u32 IsUpgradeCDing() const { return m_upgradeCdStart != 0 ? 1 : 0; }
    u32 IsEnableUpgrade() const;
    i32 GetUpgradeCDCost() const;
    i32 GetUpgradeMaxCDTime() const;
    i32 GetUpgradeOnceTime() const;
    void SendUpgradeCD() const;
    // A premium upgrade payment failed: the cool-down start goes back.
    void RolbackUpgradeCD(u32 start);
    // Once a second: the world's upgrade rate (shared integers 5124, 5125) and the end of the cool-down.
    void ChkUpgradeRefresh();
    i32 GetUpgradeRate() const { return m_upgradeRate; }
    // Slots, inlay and distil; the Req forms send the code with "InlayError".
    i32 DoCreateSlot(u32 equipId, u32 chiselId);
    i32 DoInlay(u32 equipId, u32 gemId, i32 slot);
    i32 DoDistilInlay(u32 equipId, i32 slot, u32 runeId);
    void ReqCreateSlot(u32 equipId, u32 chiselId);
    void ReqInlay(u32 equipId, u32 gemId, i32 slot);
    void ReqDistilInlay(u32 equipId, i32 slot, u32 runeId);
    void SendInlayErrorCode(i32 code) const;
    i32 GetInlayCost(u32 equipId) const;
    // The unlocked chisel of the item box fitting the equipment: of at least its colour, the lowest such colour,
    // the first on a tie; null when the equipment is not held or no chisel fits.
    SItem* GetCrtSlotChiselByEquip(u32 equipId) const;
    // Unbinding with unbind stones ("UnBindSuc"); the Req form returns the check's code, else 0.
    i32 ChkUnBind(u32 itemId) const;
    i32 ReqUnBind(u32 itemId);
    i32 GetUnbindCost(u32 itemId) const;
    i32 GetNeedUnBindStoneCnt(u32 itemId) const;
    // Passing an upgrade on with an inheritance rune ("InheritSuc"); the Req form as unbinding.
    i32 ChkInherit(u32 srcId, u32 dstId, u32 runeId) const;
    i32 ReqInherit(u32 srcId, u32 dstId, u32 runeId);
    i32 GetInheritCost(u32 srcId) const;
    // Re-rolling attributes with a reset stone, whose reset kind picks the base attributes (0), all random
    // batches (1) or one (2); the Req form as unbinding. The re-rolled values wait until ReqReplaceAttr makes
    // them current: mode 0 the batches, any other mode the base attributes.
    i32 ChkResetAttr(u32 equipId, u32 stoneId) const;
    i32 ReqResetAttr(u32 equipId, u32 stoneId);
    i32 GetResetAttrCost(u32 equipId) const;
    void ReqReplaceAttr(u32 itemId, i32 mode);
    // The stone-feed counter: feeding itself gives nothing here and costs nothing.
    void AcceptFeed(u32) {}
    void RequireFeed(u32, i32) {}
    i32 CalcStoneFeedCost(u32) const { return 0; }
    i32 CalcStoneFeedIB(u32) const { return 0; }
    u32 GetStoneFeedCnt() const { return m_stoneFeedCnt; }
    // item_stone_feed_limit_a x the player's level + 20; 0 without a valid player.
    i32 CalcStoneFeedAttrLvLimit() const;
    // Once a second: a new day (or the refresh hour) clears the count and sends "StoneBasic", once per
    // refresh.
    void ChkFeedRefresh();
    void SendStoneBasic() const;

    // ---- the client's item requests, routed by the item module ----
    // The use request (13 bytes: [12][u32 item id][u32 target][i32 parameter]); another length is dropped.
    void ProcessUseItem(const u8* msg, u32 len);
    // The throw request.
    void ProcessThrowItem(u32 itemId) { Throw(itemId); }
    // The relayed treasure announcement to this player's client as 'x' (21 + 256 k bytes); dropped unless it
    // holds 22 + 256 k bytes with k at most 50.
    void ProcessTreasureMsg(const u8* msg, i32 len);
    // Item-module answers reached so far.
    u32 GetDBRetCount() const { return m_dbRets; }

private:
    // The bound player is valid (its list is this one).
    u32 PlayerValid() const {
        const SItemOwnerOps& ops = SGetItemOwnerOpsInstalled();
        return m_owner >= 0 && ops.itemList && ops.itemList(m_owner) == this ? 1 : 0;
    }
    i32 Have(i32 room, i32 g, i32 d, i32 p, i32 l, u32 noIB) const;
    SNpc* Avatar() const;
    SItem* HeldEquip(u32 itemId) const;
    i32 CountUnlockedInBox(i32 g, i32 d, i32 p, i32 l) const;
    i32 CountUnlockedUnbindStones() const;
    u32 TakeUnbindStones(i32 n);
    i32 UpgradeCostOf(const SItem& equip, i32 quality) const;
    // Pays cost, then runs take; the money goes back (logged) when take fails. 1 when both happened.
    u32 PayThenTake(i32 cost, const std::function<u32()>& take);
    // Earns through the owner's purse rules (SItemOwnerOps::earn), or straight into the box without them.
    u32 OwnerEarn(i32 n, i32 reason, u32 bound, u32 filtered);
    SItem* FindIn(i32 room, i32 g, i32 d, i32 p, i32 l) const;
    SItem* FindNoIBIn(i32 room, i32 g, i32 d, i32 p, i32 l) const;
    u32 SearchIn(i32 room, SItemPos* outPos, const SItemExtraInfo* info) const;
    u32 RmvByTemplate(const i32* rooms, i32 roomCount, i32 g, i32 d, i32 p, i32 l, i32 n, u32 noIB);
    i32 HeldOfTemplate(const SItemTemplateId& id) const;
    u32 RemoveWhole(u32 itemId, i32 reason, u32 destroy, i32 logCode, i32 logArg);
    void OnPlaceChanged(i32 type) const;
    i32 FindInSellBox(u32 oldest) const;
    void SendGroupCD(u8 op, i32 group, u32 durationMs) const;
    void Defer(i32 bit, u32 arg);
    // The password check of the client's operations, with the refusal window; sends failMsg when refused.
    u32 PwdAccepted(const char* text, i32 failMsg);
    void SendLockCall(const char* name, const i32* value, const u32* uvalue) const;

    i32 m_owner = -1;
    i32 m_equip[itempart_num];
    SInventory m_rooms[SIR_COUNT];
    SIndex m_index;
    SIndex::iterator m_iter;
    u32 m_stoneFeedCnt = 0;
    std::vector<SSuitInfo> m_suits;
    u32 m_stoneFeedTime = 0;
    u32 m_loaded = 0;
    i32 m_inUse = -1;
    u32 m_restoreId = 0;
    u32 m_upgradeCdStart = 0;
    u32 m_upgradeCdLength = 0;
    char m_password[33] = {};
    u32 m_lockMask = lock_all;
    u32 m_lockState = lock_all;
    i32 m_pendingAction = -1;
    u32 m_pendingArg = 0;
    i32 m_lockRef[3] = {-1, -1, -1};
    u32 m_pwdFails = 0;
    u32 m_pwdRefusedAt = 0;
    u32 m_pwdRefused = 0;
    SItem* m_opItem = nullptr;
    SItem* m_removedItem = nullptr;
    u32 m_paidOps = 0;
    i32 m_upgradeRate = 0;
    u32 m_upgradeRateValue = 0;
    u32 m_dbRets = 0;
    u32 m_hitCnt = 0;
    std::map<i32, SItemGroupCD> m_groupCD;
    u8 m_lightDirty[6] = {};
    u32 m_weaponRefresh = 0;
    u64 m_equipScoreStamp = 0;
    u32 m_savedWeaponLook = 0;
    SArmorsetMonitor m_armorset;
    SEquipBasicMonitor m_basicEquip;
    std::vector<u32> m_reclaimSet;
    STreasureInfo m_treasureInfo[STreasureCfg::kMaxDraw];
    u64 m_treasureOpMs = 0;
    i32 m_treasureCost = 0;
};
