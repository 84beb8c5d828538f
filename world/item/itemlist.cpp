/*
 * Holds what one player carries: a fixed set of rooms made of cells, the worn parts in m_equip,
 * and m_index, which maps an item id to its pool index and place. The add methods end in DoAdd and
 * the remove methods in DoRemove, which change the cell or part, the index entry and the owner
 * together; Equip moves a held item between the two kinds of place. After a change come the client
 * message, the dirty mark and the hooks from Ops(), which reach the rest of the player. Init must
 * run before use, and until m_loaded is set DoAdd takes only items with reason 0. RemoveCount
 * destroys a stack it uses up, while Remove, TradeRmv and ExchangeRmv leave the item in the pool
 * for the caller to place or destroy.
 */
#include "world/item/itemlist.h"

#include <cstdio>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemcfg.h"
#include "world/item/itemtransfer.h"
#include "world/item/objset.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/statistic/world_statistic.h"

namespace {

// Cells of rooms 0..12; rooms 3 and 10 have none.
constexpr i32 kRoomCaps[SIR_COUNT] = {120, 240, 5, 0, 6, 8, 60, 60, 10, 1, 0, 48, 280};
// The detail type worn in each part.
constexpr i32 kPartDetail[itempart_num] = {0,  1,  2,  3,  4,  5,  6,  6,  9,  7,  8,  10, 11, 12, 13, 14,
                                           15, 16, 17, 18, 19, 20, 21, 22, 23, 23, 19, 24, 25, 26, 26};
// The default box and store sizes apply when the cfg hook is absent or answers below zero. A
// configured 0 is kept as 0.
constexpr i32 kDefaultBoxSize = 36;
constexpr i32 kDefaultStoreSize = 48;
constexpr u32 kFixTaskVal = 1;
constexpr i32 kFixTaskBit = 21;
// Seconds: 7 days * 86400 = 604800, added to the current time to give an absolute expiry.
constexpr u32 kFixLifetime = 604800;

// A hook may be unset, so callers test the pointer before calling it; a new use needs the same
// test.
const SItemOwnerOps& Ops() { return SGetItemOwnerOpsInstalled(); }
u32 Now() { return static_cast<u32>(SUnixTimeStamp()); }

i32 LogLvMin() {
    SItemCfg* c = SGetItemCfg();
    return c ? c->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
}

// No configuration and a missing key both come back as -1, so a caller that cares tests for a
// negative value, as Init does for the suit count and FindInSellBox for the time limit.
i32 CommonVar(i32 key) {
    SItemCfg* c = SGetItemCfg();
    return c ? c->Int(SICS_COMMON, key) : -1;
}

// Level 0 is part of the test: an item_task item of level 1 is a bag (see BagCells), not a task
// item, and so goes to the item box like ordinary goods.
bool IsTaskItem(const SItem* it) { return it->GetGenre() == item_task && it->GetLevel() == 0; }

bool Matches(const SItem* it, i32 g, i32 d, i32 p, i32 l) {
    const SItemTemplateId& t = it->GetTemplateId();
    return t.genre == g && t.detailType == d && t.particular == p && t.level == l;
}

void Log(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 5);
}

// What a player gains goes into the world's statistics: equipment by colour, logged items by template, and
// for kills and pick-ups also by map.
void StatisticGain(const SItem* it, i32 reason, const SMap* map) {
    SWorldStatisticMgr* stats = SGetWorldStatistic();
    // Reason 0 must not count as a gain: DoAdd also lets it through before the list is loaded and
    // without the hold limit or the gain binding.
    if (!stats || !map || reason == 0 || reason == 4 || reason == 6 || reason == 14) return;
    const i32 n = it->GetItemCount();
    const bool byMap = reason == 13 || reason == 3;
    const u32 logMap = map->GetLogTemplateId();
    if (it->GetGenre() == item_equip) {
        stats->CommonItemColorChg(it->GetColor(), n, 0);
        if (byMap) stats->CommonMapColorChg(logMap, map->GetInstanceLv(), it->GetColor(), n, reason == 13 ? 1 : 0);
        if (reason == 8) stats->CommonItemColorChg(it->GetColor(), n, 2);
        return;
    }
    // Equipment has already returned above and is counted by colour whatever its log level; the
    // log threshold applies only to the other genres.
    if (it->GetGenre() == item_task || it->GetLogLevel() < LogLvMin()) return;
    stats->CommonItemChg(it->GetTemplateId(), n, 0);
    if (byMap) {
        stats->CommonItemChg(it->GetTemplateId(), n, 1);
        stats->CommonMapItemChg(logMap, map->GetInstanceLv(), it->GetTemplateId(), n);
    }
}

void StatisticCost(const SItem* it, i32 reason, i32 count) {
    if (reason == 12 || reason == 5 || reason == 7 || reason == 8 || it->GetLogLevel() < LogLvMin()) return;
    if (SWorldStatisticMgr* stats = SGetWorldStatistic()) stats->CommonItemCost(it->GetTemplateId(), count);
}

// Copies byte by byte because the packets put their numbers right after a one-byte code, at
// offsets such as 1 and 5, where a direct u32 store would be misaligned. The bytes go out in the
// host's order.
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// The cells a bag adds under a room rule (4 the item box, 5 the store, others any room); 0 for a non-bag.
i32 BagCells(const SItem* it, i32 rule) {
    // The item quality of a bag is its number of cells. For example, a bag of quality 12 with user
    // value 1 gives 0 under rule 4 and 12 under rule 5; with user value 0 it is the other way
    // round, and any other user value gives 12 under both.
    if (!it || it->GetGenre() != item_task || it->GetLevel() != 1) return 0;
    if (rule == 4 && it->GetUserDefinedVal() == 1) return 0;
    if (rule == 5 && it->GetUserDefinedVal() == 0) return 0;
    return it->GetItemQuality();
}

}  // namespace

// ---- binding and life ----

SPlayerItemList::SPlayerItemList() {
    for (i32& e : m_equip) e = -1;
    for (i32 r = 0; r < SIR_COUNT; ++r)
        if (kRoomCaps[r] > 0) m_rooms[r].Create(kRoomCaps[r], 1);
    // NextIter compares m_iter with end() before anything else, and a default-made iterator may
    // not be compared, so it must point into the map from the start.
    m_iter = m_index.end();
}

SPlayerItemList::~SPlayerItemList() { Clear(); }

void SPlayerItemList::Init(int ownerPoolIndex) {
    // Clearing first destroys what an earlier owner left, so the same object can be used again for
    // another player. It has to come before the suit list and the room sizes are rebuilt below.
    Clear();
    m_owner = ownerPoolIndex;
    m_iter = m_index.end();
    m_basicEquip.Init();
    m_armorset.Init();
    m_reclaimSet.clear();
    m_treasureOpMs = 0;
    m_treasureCost = 0;
    m_stoneFeedCnt = 0;
    m_lockMask = m_lockState = lock_all;
    m_pwdFails = m_pwdRefused = m_pwdRefusedAt = 0;
    for (i32& e : m_equip) e = -1;
    const i32 box = Ops().cfg ? Ops().cfg(SILC_BOX_INITSIZE) : -1;
    const i32 store = Ops().cfg ? Ops().cfg(SILC_STORE_INITSIZE) : -1;
    // A negative value gives the default and one above the room's capacity gives the capacity: for
    // the item box -1 becomes 36, and 50 stays 50.
    auto clamp = [](i32 v, i32 def, i32 cap) { return v < 0 ? def : (v > cap ? cap : v); };
    for (i32 r = 0; r < SIR_COUNT; ++r) {
        if (r == SIR_TRADE_OPSITE || r == SIR_IBSHOP_TRY) continue;
        i32 size = -1;
        if (r == SIR_ITEMBOX) size = clamp(box, kDefaultBoxSize, kRoomCaps[r]);
        if (r == SIR_STORE) size = clamp(store, kDefaultStoreSize, kRoomCaps[r]);
        if (r == SIR_RIDE_BAG) size = 0;
        m_rooms[r].Init(size);
    }
    // The number of suits is held to 0..40. A missing configuration reads as -1 and so gives no
    // suits at all.
    i32 suits = CommonVar(SICK_SHORTCUT_DRESSUP);
    if (suits < 0) suits = 0;
    if (suits > 40) suits = 40;
    m_suits.assign(static_cast<size_t>(suits), SSuitInfo());
    // While this is 0, DoAdd refuses an add whose reason is not 0, so gains cannot mix with a list
    // that is still being filled.
    m_loaded = 0;
    m_inUse = -1;
    std::memset(m_password, 0, sizeof m_password);
    m_restoreId = 0;
    m_stoneFeedTime = Now();
    m_upgradeCdStart = m_upgradeCdLength = 0;
    m_pendingAction = -1;
    m_pendingArg = 0;
    m_lockRef[0] = m_lockRef[1] = m_lockRef[2] = -1;
    m_opItem = m_removedItem = nullptr;
}

void SPlayerItemList::Unit() {
    Clear();
    m_owner = -1;
}

void SPlayerItemList::Clear() {
    // The id is compared as well as the index: a pool slot may by now hold another item, and
    // destroying by index alone would take that one. The index is emptied only after the loop, as
    // it is the list of what to destroy.
    for (auto& e : m_index) {
        SItem* it = SGetItemByIndex(e.second.index);
        if (!it || it->GetID() != e.first) continue;
        it->SetOwner(-1);
        SItemMgr::DestoryItem(e.second.index);
    }
    m_suits.clear();
    for (SInventory& r : m_rooms) r.ClearItem();
    for (i32 r : {SIR_STORE, SIR_ITEMBOX, SIR_RIDE_BAG, SIR_TREASURE_BAG}) m_rooms[r].Clear();
    for (i32& e : m_equip) e = -1;
    m_index.clear();
    m_iter = m_index.end();
    m_opItem = m_removedItem = nullptr;
}

void SPlayerItemList::Online() {
    // The two timed gift items once had no expiry: they get seven days from the first entry after the fix.
    const SItemOwnerOps& ops = Ops();
    // The bit is per player and makes the change a one-time one. Called with -1 the hook's answer
    // is read; a non-zero answer means the work is done.
    if (!ops.taskBit || m_owner < 0 || ops.taskBit(m_owner, kFixTaskVal, kFixTaskBit, -1)) return;
    for (auto& e : m_index) {
        SItem* it = SGetItemByIndex(e.second.index);
        if (!it) continue;
        const SItemTemplateId& t = it->GetTemplateId();
        if (t.genre == 1 && (t.detailType == 648 || t.detailType == 647) && t.particular == 0 && t.level == 0)
            it->ChgAutoSyncAttr(SISA_EXPIRY, static_cast<i32>(Now() + kFixLifetime));
    }
    // Set even when no such item was found, so copies gained later are not given this expiry by a
    // later entry.
    ops.taskBit(m_owner, kFixTaskVal, kFixTaskBit, 1);
}

void SPlayerItemList::Active() {
    ChkSellOvertime();
    LoopGroupCoolDown();
    ChkEquips();
    DlyRefreshWeapon();
    RefreshAllLight();
}

// Does nothing without an owner, so it can be called while the list is unbound. Money changes pass
// block 16; item changes use the default block.
void SPlayerItemList::SetDirtyFlag(u32 block) const {
    if (m_owner >= 0 && Ops().setDirty) Ops().setDirty(m_owner, block);
}

// ---- rooms ----

SInventory* SPlayerItemList::GetRoom(i32 room) { return room >= 0 && room < SIR_COUNT ? &m_rooms[room] : nullptr; }
const SInventory* SPlayerItemList::GetRoom(i32 room) const {
    return room >= 0 && room < SIR_COUNT ? &m_rooms[room] : nullptr;
}

// The kind picks the figure: 0 capacity, 1 cells now open, 2 used cells, 3 free cells, never below
// 0. An unknown room or kind gives 0, which a caller cannot tell from a full or closed room.
i32 SPlayerItemList::GetRoomSize(i32 room, i32 kind) const {
    const SInventory* r = GetRoom(room);
    if (!r) return 0;
    switch (kind) {
    case 0: return r->GetCapacity();
    case 1: return r->GetCapacity() > 0 ? r->GetValidSize() : 0;
    case 2: return r->GetUsedSpaceCount();
    case 3: return r->GetFreeSpaceCount() > 0 ? r->GetFreeSpaceCount() : 0;
    default: return 0;
    }
}

u32 SPlayerItemList::ModRoomSize(i32 room, i32 delta) {
    SInventory* r = GetRoom(room);
    return r ? r->AddSize(delta) : 0;
}

// The dry run for ModRoomSize. Shrinking needs the last -delta cells to be empty, so no item is
// left outside the open part; growing must stay within capacity. With 36 cells open of 120, +84
// passes and +85 fails. The sum is made in 64 bits so a large delta cannot wrap.
u32 SPlayerItemList::ChkRoomModSize(i32 room, i32 delta) const {
    const SInventory* r = GetRoom(room);
    if (!r) return 0;
    if (delta < 0) return r->IsTailEmpty(-delta);
    return static_cast<i64>(r->GetValidSize()) + delta <= r->GetCapacity() ? 1 : 0;
}

u32 SPlayerItemList::SetRoomSize(i32 room, i32 size) {
    SInventory* r = GetRoom(room);
    if (!r || size < 0 || size > r->GetCapacity()) return 0;
    r->ResetSize(size);
    return 1;
}

void SPlayerItemList::ClearRoom(i32 room) {
    if (SInventory* r = GetRoom(room)) r->Clear();
}
void SPlayerItemList::ClearRoomItemOnly(i32 room) {
    if (SInventory* r = GetRoom(room)) r->ClearItem();
}

// ---- equipment parts ----

i32 SPlayerItemList::DetailToEquipPart(i32 detail) {
    if (detail == 6) return 7;  // rings go to the right hand first
    // The first match wins, so another type worn in two parts gets the lower one: type 23 fits
    // parts 24 and 25 and gives 24. A type with no part gives -1, which EquipPosCheck then
    // refuses.
    for (i32 p = 0; p < itempart_num; ++p)
        if (kPartDetail[p] == detail) return p;
    return -1;
}

// Tests only whether the type belongs to the part, not whether the part is free; Equip and DoAdd
// look at GetEquipment for that. Both parts of a doubled type pass, so a ring is accepted in 6 as
// well as 7.
u32 SPlayerItemList::EquipPosCheck(const SItem* item, i32 part) {
    if (!item || item->GetID() == 0 || item->GetGenre() != item_equip || part < 0 || part >= itempart_num) return 0;
    const i32 d = item->GetDetailType();
    return d >= 0 && d < equip_detailnum && kPartDetail[part] == d ? 1 : 0;
}

// An empty part holds -1, and the methods here count on SGetItemByIndex giving null for it.
SItem* SPlayerItemList::GetEquipment(i32 part) const {
    return part >= 0 && part < itempart_num ? SGetItemByIndex(m_equip[part]) : nullptr;
}

u32 SPlayerItemList::IsItemInEquip(u32 itemId) const {
    for (i32 p = 0; p < itempart_num; ++p)
        if (SItem* it = GetEquipment(p))
            if (it->GetID() == itemId) return 1;
    return 0;
}

u32 SPlayerItemList::HaveItemEquiped(i32 detail, i32 particular, i32 level) const {
    for (i32 p = 0; p < itempart_num; ++p)
        if (SItem* it = GetEquipment(p))
            if (it->GetDetailType() == detail && it->GetParticular() == particular && it->GetLevel() == level) return 1;
    return 0;
}

i32 SPlayerItemList::GetEquipNumByColor(i32 colour, i32 orHigher) const {
    i32 n = 0;
    for (i32 p = 0; p < itempart_num; ++p)
        if (SItem* it = GetEquipment(p))
            if (orHigher ? it->GetColor() >= colour : it->GetColor() == colour) ++n;
    return n;
}

// Only parts 17 to 27 are looked at, both ends included; an item of the category worn elsewhere
// does not count.
i32 SPlayerItemList::CalcCateEquip(i32 category) const {
    i32 n = 0;
    for (i32 p = 17; p <= 27; ++p)
        if (SItem* it = GetEquipment(p))
            if (it->IsCate(category)) ++n;
    return n;
}

// The weapon's kind is carried by its template level, so -1 (nothing in part 0) has to be kept
// apart from level 0.
i32 SPlayerItemList::GetWeaponType() const {
    SItem* w = GetEquipment(0);
    return w ? w->GetLevel() : -1;
}

u32 SPlayerItemList::CanEquip(i32 poolIndex) const {
    SItem* it = SGetItemByIndex(poolIndex);
    return it && EquipPosCheck(it, DetailToEquipPart(it->GetDetailType())) ? 1 : 0;
}

// Moves an item the list already holds from a room to a free part. It never swaps: an occupied
// part is refused, so the caller has to empty it first.
u32 SPlayerItemList::Equip(i32 poolIndex, i32 part) {
    SItem* it = SGetItemByIndex(poolIndex);
    if (!it || part < 0 || part >= itempart_num || GetEquipment(part) || !EquipPosCheck(it, part)) return 0;
    auto e = m_index.find(it->GetID());
    // The entry must name this very pool index, or the item belongs to someone else; an item
    // already worn is refused too, as it has no room cell to be picked up from.
    if (e == m_index.end() || e->second.index != poolIndex || e->second.type == pos_equip) return 0;
    // A copy, because the entry is overwritten below while the old cell is still needed for the
    // client message and the place notice.
    const SPlayerItem from = e->second;
    SInventory* room = GetRoom(CorePos2coreRoom(from.type));
    // The pick-up comes before any other change, so if it fails the index and the part are as they
    // were.
    if (!room || !room->PickUpItem(poolIndex, from.x, from.y)) return 0;
    e->second = {poolIndex, pos_equip, part, 0};
    DoChgEquip(part, poolIndex);
    OnEquipChanged();
    it->SyncItem(m_owner, pos_equip, static_cast<u16>(part), 0, 0);
    SendRemovePlace(from.type, from.x, from.y);
    OnPlaceChanged(from.type);
    SetDirtyFlag();
    return 1;
}

// ---- money ----

u32 SPlayerItemList::GetMoney(i32 room) const {
    const SInventory* r = GetRoom(room);
    return r ? static_cast<u32>(r->GetMoney()) : 0;
}

u32 SPlayerItemList::GetBindMoney(i32 room) const {
    const SInventory* r = GetRoom(room);
    return r ? static_cast<u32>(r->GetBindMoney()) : 0;
}

// The delta may be negative. The room itself decides whether the new sum is allowed, and on
// refusal nothing is marked dirty or sent.
u32 SPlayerItemList::AddMoney(i32 room, i32 delta) {
    SInventory* r = GetRoom(room);
    if (!r || !r->AddMoney(delta)) return 0;
    SetDirtyFlag(16);
    SendMoneySync();
    return 1;
}

u32 SPlayerItemList::AddBindMoney(i32 room, i32 delta) {
    SInventory* r = GetRoom(room);
    if (!r || !r->AddBindMoney(delta)) return 0;
    SetDirtyFlag(16);
    SendBindMoneySync();
    return 1;
}

// Moves money only between rooms 0 and 1. For example, with 500 in the source, n = 500 passes
// while 501 and 0 are refused before anything is touched.
u32 SPlayerItemList::ExchangeMoney(i32 from, i32 to, i32 n) {
    if (from == to || from < 0 || from > 1 || to < 0 || to > 1 || n < 1 || n > m_rooms[from].GetMoney()) return 0;
    if (!m_rooms[from].AddMoney(-n)) return 0;
    // The source has already paid. If the target refuses, for instance because it would go over
    // its limit, the sum is put back so that no money is lost.
    if (!m_rooms[to].AddMoney(n)) {
        m_rooms[from].AddMoney(n);
        return 0;
    }
    SetDirtyFlag(16);
    SendMoneySync();
    return 1;
}

// Follows the same take, give and put-back order as ExchangeMoney, on the bound balance; the two
// kinds of money never mix here.
u32 SPlayerItemList::ExchangeBindMoney(i32 from, i32 to, i32 n) {
    if (from == to || from < 0 || from > 1 || to < 0 || to > 1 || n < 1 || n > m_rooms[from].GetBindMoney())
        return 0;
    if (!m_rooms[from].AddBindMoney(-n)) return 0;
    if (!m_rooms[to].AddBindMoney(n)) {
        m_rooms[from].AddBindMoney(n);
        return 0;
    }
    SetDirtyFlag(16);
    SendBindMoneySync();
    return 1;
}

u32 SPlayerItemList::StoreMoney(i32 toStore, i32 n) {
    if (n < 1) return 0;
    return toStore ? ExchangeMoney(SIR_ITEMBOX, SIR_STORE, n) : ExchangeMoney(SIR_STORE, SIR_ITEMBOX, n);
}

u32 SPlayerItemList::StoreBindMoney(i32 toStore, i32 n) {
    if (n < 1) return 0;
    return toStore ? ExchangeBindMoney(SIR_ITEMBOX, SIR_STORE, n) : ExchangeBindMoney(SIR_STORE, SIR_ITEMBOX, n);
}

// Sets the balances without a dirty mark or a client message, unlike AddMoney; a caller that needs
// either must do it itself.
void SPlayerItemList::SetMoney(i32 box, i32 store, i32 trade) {
    m_rooms[SIR_ITEMBOX].SetMoney(box);
    m_rooms[SIR_STORE].SetMoney(store);
    m_rooms[SIR_TRADE].SetMoney(trade);
}

void SPlayerItemList::SetBindMoney(i32 box, i32 store) {
    m_rooms[SIR_ITEMBOX].SetBindMoney(box);
    m_rooms[SIR_STORE].SetBindMoney(store);
}

u32 SPlayerItemList::SetRoomMoney(i32 room, i32 n) {
    SInventory* r = GetRoom(room);
    return r ? r->SetMoney(n) : 0;
}

u32 SPlayerItemList::SetRoomBindMoney(i32 room, i32 n) {
    SInventory* r = GetRoom(room);
    return r ? r->SetBindMoney(n) : 0;
}

// Only a test of the item box balance; nothing is reserved. The money is taken by CostItemOpMoney,
// whose result still has to be checked.
u32 SPlayerItemList::ChkItemOpMoney(i32 cost) const {
    return PlayerValid() && m_rooms[SIR_ITEMBOX].GetMoney() >= cost ? 1 : 0;
}

u32 SPlayerItemList::CostItemOpMoney(i32 cost) {
    // The payment itself is left to the pay hook. Without an owner or a hook the operation counts
    // as unpaid, and the statistics are touched only once the hook has agreed.
    if (m_owner < 0 || !Ops().pay || !Ops().pay(m_owner, cost, 153)) return 0;
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) s->ConcurrencyComChg(20, cost);
    return 1;
}

void SPlayerItemList::SendMoneySync() const {
    if (!PlayerValid()) return;
    // One code byte and three balances: 1 + 3 * 4 = 13, with the numbers at offsets 1, 5 and 9.
    // The size and the loop below must change together.
    u8 msg[13];
    msg[0] = 'p';
    for (i32 r = 0; r < 3; ++r) Put32(msg + 1 + 4 * r, static_cast<u32>(m_rooms[r].GetMoney()));
    SSendMsgToPlayer(m_owner, msg, sizeof msg, 0);
}

void SPlayerItemList::SendBindMoneySync() const {
    if (!PlayerValid()) return;
    // One code byte and two balances: 1 + 2 * 4 = 9. Unlike the message for plain money it carries
    // rooms 0 and 1 only.
    u8 msg[9];
    msg[0] = 'q';
    for (i32 r = 0; r < 2; ++r) Put32(msg + 1 + 4 * r, static_cast<u32>(m_rooms[r].GetBindMoney()));
    SSendMsgToPlayer(m_owner, msg, sizeof msg, 0);
}

// ---- the item index ----

SItem* SPlayerItemList::SearchID(u32 itemId) const {
    auto e = m_index.find(itemId);
    return e == m_index.end() ? nullptr : SGetItemByIndex(e->second.index);
}

// On a miss the pool index is set to -1 but outPos is left untouched, so the return value must be
// checked before the position is used. Either pointer may be null.
u32 SPlayerItemList::GetItemPos(u32 itemId, SItemPos* outPos, i32* outPoolIndex) const {
    if (outPoolIndex) *outPoolIndex = -1;
    auto e = m_index.find(itemId);
    if (e == m_index.end()) return 0;
    if (outPos) *outPos = {e->second.type, e->second.x, e->second.y};
    if (outPoolIndex) *outPoolIndex = e->second.index;
    return 1;
}

i32 SPlayerItemList::GetItemPlaceByID(u32 itemId) const {
    auto e = m_index.find(itemId);
    return e == m_index.end() ? -1 : e->second.type;
}

// Gives the x of the place alone: for a worn item that is its part number. The place type has to
// be asked for separately.
i32 SPlayerItemList::GetItemUIPosByID(u32 itemId) const {
    auto e = m_index.find(itemId);
    return e == m_index.end() ? -1 : e->second.x;
}

// Only the item box and the store count, despite the wider name; an item in the task box, in a bag
// room or worn gives 0.
u32 SPlayerItemList::HaveItemInAllBox(u32 itemId) const {
    const i32 t = GetItemPlaceByID(itemId);
    return t == pos_room_itembox || t == pos_room_store ? 1 : 0;
}

SItem* SPlayerItemList::GetItemFromPlace(const SItemPos& pos) const {
    if (pos.type == pos_equip) return GetEquipment(pos.x);
    const SInventory* r = GetRoom(CorePos2coreRoom(pos.type));
    return r ? SGetItemByIndex(r->FindItem(pos.x, pos.y)) : nullptr;
}

i32 SPlayerItemList::GetDurabilityByID(u32 itemId) const {
    SItem* it = SearchID(itemId);
    return it ? it->GetDurability() : 0;
}

// Goes over the whole index, so worn items and those in the sell box or the trade room count too,
// which HeldOfTemplate leaves out. The sum is made in 64 bits and capped at the largest i32
// instead of wrapping negative.
i32 SPlayerItemList::CountItem(const SItemTemplateId& id) const {
    i64 n = 0;
    for (const auto& e : m_index)
        if (SItem* it = SGetItemByIndex(e.second.index))
            if (it->GetTemplateId() == id) n += it->GetItemCount();
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(n);
}

// The id alone is not enough: the index entry must also name the same pool slot.
u32 SPlayerItemList::IsHolding(i32 poolIndex) const {
    SItem* it = SGetItemByIndex(poolIndex);
    if (!it) return 0;
    auto e = m_index.find(it->GetID());
    return e != m_index.end() && e->second.index == poolIndex ? 1 : 0;
}

// ---- room searches ----

i32 SPlayerItemList::Have(i32 room, i32 g, i32 d, i32 p, i32 l, u32 noIB) const {
    // The level takes part in what the callers ask for, though the room's plain sums ignore it.
    const SInventory& r = m_rooms[room];
    i64 n = 0;
    // Runs over the capacity and not the open size, so an item in a cell outside the open part
    // would still be found. FindIn scans the same way, which keeps counting and finding in step.
    for (i32 i = 0; i < r.GetCapacity(); ++i) {
        const SItem* it = SGetItemByIndex(r.CellAt(i));
        if (it && Matches(it, g, d, p, l) && !(noIB && it->ChkSpecialFlag(SISF_IBSHOP))) n += it->GetItemCount();
    }
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(n);
}

SItem* SPlayerItemList::FindIn(i32 room, i32 g, i32 d, i32 p, i32 l) const {
    const SInventory& r = m_rooms[room];
    for (i32 i = 0; i < r.GetCapacity(); ++i) {
        SItem* it = SGetItemByIndex(r.CellAt(i));
        if (it && Matches(it, g, d, p, l)) return it;
    }
    return nullptr;
}

SItem* SPlayerItemList::FindLeastDurabilityInItemBox(i32 g, i32 d, i32 p, i32 l) const {
    SInventoryPos pos;
    const i32 idx = m_rooms[SIR_ITEMBOX].FindLeastDurabilityItem(g, d, p, l, &pos);
    return idx < 0 ? nullptr : SGetItemByIndex(idx);
}

SItem* SPlayerItemList::FindInItemBox(i32 category, u32) const {
    const SInventory& r = m_rooms[SIR_ITEMBOX];
    for (i32 i = 0; i < r.GetCapacity(); ++i) {
        SItem* it = SGetItemByIndex(r.CellAt(i));
        if (it && it->IsCate(category)) return it;
    }
    return nullptr;
}

// Without the flag, only the item box and the task box count; with it the store, the ride bag and
// the treasure bag are added. Worn items, the sell box and the trade room stay out in both cases.
i32 SPlayerItemList::CountItemInAllBox(i32 g, i32 d, i32 p, i32 l, i32 all) const {
    i64 n = static_cast<i64>(Have(SIR_ITEMBOX, g, d, p, l, 0)) + Have(SIR_TASKBOX, g, d, p, l, 0);
    if (all)
        n += static_cast<i64>(Have(SIR_STORE, g, d, p, l, 0)) + Have(SIR_RIDE_BAG, g, d, p, l, 0) +
             Have(SIR_TREASURE_BAG, g, d, p, l, 0);
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(n);
}

i32 SPlayerItemList::CountItemNoIBItemInAllBox(i32 g, i32 d, i32 p, i32 l, i32 all) const {
    i64 n = static_cast<i64>(Have(SIR_ITEMBOX, g, d, p, l, 1)) + Have(SIR_TASKBOX, g, d, p, l, 1);
    if (all)
        n += static_cast<i64>(Have(SIR_STORE, g, d, p, l, 1)) + Have(SIR_RIDE_BAG, g, d, p, l, 1) +
             Have(SIR_TREASURE_BAG, g, d, p, l, 1);
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(n);
}

SItem* SPlayerItemList::FindNoIBIn(i32 room, i32 g, i32 d, i32 p, i32 l) const {
    SInventoryPos pos;
    return SGetItemByIndex(m_rooms[room].FindNoIBNormalItem(g, d, p, l, &pos));
}

// The order of the rooms decides which stack is found when several match: the task box first and
// the treasure bag last. RmvInAllStorageBox empties the rooms in the same order.
SItem* SPlayerItemList::FindInAllStorage(i32 g, i32 d, i32 p, i32 l) const {
    for (i32 room : {SIR_TASKBOX, SIR_ITEMBOX, SIR_STORE, SIR_RIDE_BAG, SIR_TREASURE_BAG})
        if (SItem* it = FindIn(room, g, d, p, l)) return it;
    return nullptr;
}

// Searches the same four rooms as RmvNoIBInAllStorageBox, in the same order; the treasure bag is
// not among them.
SItem* SPlayerItemList::FindNoIBInAllStorage(i32 g, i32 d, i32 p, i32 l) const {
    for (i32 room : {SIR_TASKBOX, SIR_ITEMBOX, SIR_STORE, SIR_RIDE_BAG})
        if (SItem* it = FindNoIBIn(room, g, d, p, l)) return it;
    return nullptr;
}

i32 SPlayerItemList::CountNoOverdateItemInBox(i32 g, i32 d, i32 p, i32 l) const {
    const i64 n = static_cast<i64>(m_rooms[SIR_ITEMBOX].HaveNoOverdateItem(g, d, p, l)) +
                  m_rooms[SIR_STORE].HaveNoOverdateItem(g, d, p, l);
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(n);
}

SItem* SPlayerItemList::FindUnlockedInItemBox(i32 g, i32 d, i32 p, i32 l, i32 colour) const {
    SInventoryPos pos;
    return SGetItemByIndex(m_rooms[SIR_ITEMBOX].FindNormalUnlockedItem(g, d, p, l, colour, &pos));
}

SItem* SPlayerItemList::FindUnlockedInItemBoxByDescItem(const SItem* desc) const {
    if (!desc) return nullptr;
    const SItemTemplateId& t = desc->GetTemplateId();
    return FindUnlockedInItemBox(t.genre, t.detailType, t.particular, t.level);
}

SItem* SPlayerItemList::FindPtcItemInBox(i32 g, i32 d, i32 p, u32& itemId) const {
    SInventoryPos pos;
    return FindPtcItemInBox(g, d, p, pos, itemId);
}

// On a miss itemId is set to 0, so an id left from an earlier call cannot be taken for a result.
SItem* SPlayerItemList::FindPtcItemInBox(i32 g, i32 d, i32 p, SInventoryPos& pos, u32& itemId) const {
    SItem* it = SGetItemByIndex(m_rooms[SIR_ITEMBOX].FindSameParticularType(g, d, p, &pos));
    itemId = it ? it->GetID() : 0;
    return it;
}

u32 SPlayerItemList::IsItemCanPlace(i32 room, const SItemExtraInfo& info) const {
    const SInventory* r = GetRoom(room);
    return r ? r->ItemCanPlace(info) : 0;
}

// The room answers in its own cell coordinates; the place type is added here so that the result
// can be used as an item position. With info given the cell may be chosen to suit that item.
u32 SPlayerItemList::SearchIn(i32 room, SItemPos* outPos, const SItemExtraInfo* info) const {
    SInventoryPos at;
    if (!outPos || !m_rooms[room].FindRoom(&at, info)) return 0;
    outPos->type = CoreRoom2corePos(room), outPos->x = at.x, outPos->y = at.y;
    return 1;
}

SItem* SPlayerItemList::FindColorInItemBox(i32 g, i32 d, i32 p, i32 l, i32 colour, u32 skipLocked,
                                           u32 atLeast) const {
    // With no colour asked for (-1) the limit is set to let everything from colour 0 up, or
    // everything up to 5, through, depending on the direction.
    const i32 limit = colour != -1 ? colour : atLeast ? 0 : 5;
    auto any = [](i32 filter, i32 v) { return filter == -1 || filter == v; };
    const SInventory& r = m_rooms[SIR_ITEMBOX];
    SItem* best = nullptr;
    for (i32 i = 0; i < r.GetCapacity(); ++i) {
        SItem* it = SGetItemByIndex(r.CellAt(i));
        if (!it || it->GetItemCount() < 1 || (skipLocked && it->GetLockCount() > 0)) continue;
        const SItemTemplateId& t = it->GetTemplateId();
        if (!any(g, t.genre) || !any(d, t.detailType) || !any(p, t.particular) || !any(l, t.level)) continue;
        const i32 c = it->GetColor();
        // The flag turns the limit round. With colour 3 and items of colours 4, 2 and 1, atLeast
        // leaves only the 4, while without it the 2 and the 1 stay.
        if (atLeast ? c < limit : c > limit) continue;
        // The lowest colour wins in both directions, so the least valuable match is given up
        // first. The strict comparison keeps the earliest cell on a tie.
        if (!best || c < best->GetColor()) best = it;
    }
    return best;
}

SItem* SPlayerItemList::FindRundInItemBox() const {
    const SInventory& r = m_rooms[SIR_ITEMBOX];
    for (i32 i = 0; i < r.GetCapacity(); ++i) {
        SItem* it = SGetItemByIndex(r.CellAt(i));
        if (it && it->GetItemCount() > 0 && it->IsInheritRund()) return it;
    }
    return nullptr;
}

SItem* SPlayerItemList::FindInAllbox(i32 g, i32 d, i32 p, i32 l) const {
    SItem* it = FindIn(SIR_TASKBOX, g, d, p, l);
    return it ? it : FindIn(SIR_ITEMBOX, g, d, p, l);
}

// Answers with the number of free cells in the room the item would go to, not with yes or no. The
// count is only tested for being positive, and space left on existing stacks is not considered, so
// a caller must compare for itself.
i32 SPlayerItemList::ChkItemCanPlace(i32 g, i32 d, i32 p, i32 l, i32 count) const {
    SItemTemplateId t;
    t.genre = g, t.detailType = d, t.particular = p, t.level = l;
    if (count < 1 || !SGetItemTemplate(t).IsValid()) return 0;
    return GetRoomSize(g == item_task && l == 0 ? SIR_TASKBOX : SIR_ITEMBOX, 3);
}

u32 SPlayerItemList::IsPlaceCanPut(i32 type, i32 x, i32 y) const {
    if (type == pos_equip) return x >= 0 && x < itempart_num && !GetEquipment(x) ? 1 : 0;
    const SInventory* r = GetRoom(CorePos2coreRoom(type));
    return r ? r->IsPosEmpty(x, y) : 0;
}

// The figure behind the hold limit in DoAdd and AddItemPreChk. It covers five storage rooms; worn
// items and those in the sell box or the trade room do not use up the limit.
i32 SPlayerItemList::HeldOfTemplate(const SItemTemplateId& id) const {
    i64 n = 0;
    for (i32 room : {SIR_ITEMBOX, SIR_TASKBOX, SIR_STORE, SIR_RIDE_BAG, SIR_TREASURE_BAG})
        n += Have(room, id.genre, id.detailType, id.particular, id.level, 0);
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(n);
}

// ---- iteration ----

SItem* SPlayerItemList::NextIter(i32 mask) {
    while (m_iter != m_index.end()) {
        const SPlayerItem e = m_iter->second;
        // Moved on before the item is handed out, so the caller may remove that item without
        // breaking the walk. The mask takes 2 for worn items and 4 for the item box, 6 for both,
        // and -1 for every place.
        ++m_iter;
        SItem* it = SGetItemByIndex(e.index);
        // An index entry without a pool item ends the walk for good instead of being skipped.
        if (!it) {
            m_iter = m_index.end();
            return nullptr;
        }
        if (mask == -1 || ((mask & 2) && e.type == pos_equip) || ((mask & 4) && e.type == pos_room_itembox)) return it;
    }
    return nullptr;
}

// ---- adding ----

u32 SPlayerItemList::DoAdd(i32 poolIndex, i32 posType, i32 x, i32 y, i32 reason, SItemAddFeedback* fb) {
    SItem* it = SGetItemByIndex(poolIndex);
    // Commit is reached only on the successful path near the end; each early return leaves the
    // helper uncommitted.
    SItemAddHelper bindOnGain(poolIndex, reason != 0 ? 1 : 0);
    if (fb) *fb = {poolIndex, 0};
    if (!PlayerValid() || !it) return 0;
    if (reason != 0 && !m_loaded) return 0;
    if (static_cast<i32>(m_index.size()) >= kItemListMaxItems) return 0;
    const SItemTemplateId tid = it->GetTemplateId();
    // A limit below 1 means none. With a limit of 5 and 3 held, adding 2 passes (5 < 5 is false)
    // and adding 3 is refused (5 < 6). Reason 0 is exempt.
    const i32 restrict = it->GetRestrictCount();
    if (reason != 0 && restrict >= 1 && static_cast<i64>(restrict) < static_cast<i64>(HeldOfTemplate(tid)) + it->GetItemCount())
        return 0;
    // Counted before the item is placed, since a merge may destroy it and its template and count
    // could no longer be read.
    if (SNpc* avatar = Ops().avatar ? Ops().avatar(m_owner) : nullptr) StatisticGain(it, reason, avatar->GetMap());

    i32 at = poolIndex;
    if (posType != pos_equip) {
        const i32 room = CorePos2coreRoom(posType);
        if (posType == pos_room_stone || room >= SIR_COUNT) return 0;
        SInventory& r = m_rooms[room];
        // Worked out before placing for the same reason: after a merge the item cannot be asked.
        // Only a bag put into one of the two extension rooms gives cells; anywhere else the figure
        // is 0.
        const i32 bag = posType == pos_room_itembox_extend ? BagCells(it, 4)
                        : posType == pos_room_store_extend ? BagCells(it, 5)
                                                           : 0;
        if (!r.PlaceItem(x, y, poolIndex, m_owner)) return 0;
        // A merge destroyed the added item: from here only the stack counts.
        at = r.FindItem(x, y);
        if (at < 0) return 0;
        if (at != poolIndex) {
            it = nullptr;
            if (fb) fb->stacked = 1;
        }
        // The box or the store grows only when the bag itself sits in the cell; after a merge
        // there is no new bag.
        if (bag > 0 && at == poolIndex) ModRoomSize(posType == pos_room_itembox_extend ? SIR_ITEMBOX : SIR_STORE, bag);
    } else {
        // The part must be free in any case, but the check of type against part is skipped for
        // reason 0.
        if (x < 0 || x >= itempart_num || GetEquipment(x)) return 0;
        if (reason != 0 && !EquipPosCheck(it, x)) return 0;
        it->SetOwner(m_owner);
        m_equip[x] = poolIndex;
        it->Enable(1);
    }
    if (fb) fb->index = at;
    SItem* held = SGetItemByIndex(at);
    const u32 id = held->GetID();
    // After a merge the id belongs to the stack that was already held, so its entry exists: the
    // owner and the kept status were set when it came in and must not be applied twice. The
    // entry's place is rewritten below in both cases.
    auto [e, added] = m_index.try_emplace(id);
    if (added) {
        held->SetOwner(m_owner);
        if (held->GetKeepStatus() > 0 && !held->IsOverdate() && Ops().keepStatus)
            Ops().keepStatus(m_owner, static_cast<u32>(held->GetKeepStatus()), 1);
    }
    e->second = {at, posType, x, y};
    held->SyncItem(m_owner, static_cast<u8>(posType), static_cast<u16>(x), static_cast<u8>(y), static_cast<u8>(reason));
    if (reason != 0 && held->IsGainBind()) held->ChgAutoSyncAttr(SISA_BIND, 1);
    bindOnGain.Commit();
    if (reason != 0) SetDirtyFlag();
    OnPlaceChanged(posType);
    return 1;
}

// Only the item box and the task box touch the carried weight, so changes in the store or on the
// body do not call the hook from here.
void SPlayerItemList::OnPlaceChanged(i32 type) const {
    if (type == pos_room_itembox || type == pos_room_taskbox) OnBagChanged();
}

void SPlayerItemList::OnBagChanged() const {
    if (m_owner >= 0 && Ops().weightChanged) Ops().weightChanged(m_owner);
}

SPlayer* SPlayerItemList::GetBelongPlayer() const {
    return PlayerValid() ? static_cast<SPlayer*>(SGetValidPlayer(m_owner)) : nullptr;
}

// Only writes a log line; the item is not removed or changed by this call.
void SPlayerItemList::RecRecusiveRmv(i32 poolIndex) {
    const SItem* it = SGetItemByIndex(poolIndex);
    if (!it) return;
    char line[160];
    std::snprintf(line, sizeof line, "%s RecursiveDel,ID:(%d%d%d%d)", it->GetName(), it->GetGenre(),
                  it->GetDetailType(), it->GetParticular(), it->GetLevel());
    Log(line);
}

u32 SPlayerItemList::Add(i32 poolIndex, i32 reason, SItemAddFeedback* fb) {
    SItem* it = SGetItemByIndex(poolIndex);
    if (fb) *fb = {poolIndex, 0};
    if (!it) return 0;
    const u32 ok = AddToRoom(poolIndex, reason, IsTaskItem(it) ? SIR_TASKBOX : SIR_ITEMBOX, fb);
    // A stack merged away is gone from the pool; only the item itself is reported.
    if (ok && reason == item_gain_type_ibshopbuy && Ops().ibShopBought && SGetItemByIndex(poolIndex) == it)
        Ops().ibShopBought(m_owner, poolIndex);
    return ok;
}

// A task item may go to the task box only; other items are not kept out of it. FindRoom gets the
// count and stack size along with the item, so it may answer with a stack to merge into, which
// DoAdd then detects.
u32 SPlayerItemList::AddToRoom(i32 poolIndex, i32 reason, i32 room, SItemAddFeedback* fb) {
    SItem* it = SGetItemByIndex(poolIndex);
    if (fb) *fb = {poolIndex, 0};
    if (!it || room < 0 || room >= SIR_COUNT || (IsTaskItem(it) && room != SIR_TASKBOX)) return 0;
    SItemExtraInfo ex;
    ex.id = it->GetTemplateId();
    ex.maxStack = it->GetMaxStackCount();
    ex.count = it->GetItemCount();
    ex.item = it;
    SInventoryPos pos;
    if (!m_rooms[room].FindRoom(&pos, &ex)) return 0;
    return DoAdd(poolIndex, CoreRoom2corePos(room), pos.x, pos.y, reason, fb);
}

// The cell must be empty, so this path never merges, unlike AddToRoom. The place type has to be
// the item's own: the task box for task items, the item box for the rest.
u32 SPlayerItemList::AddToPlace(i32 poolIndex, i32 posType, i32 x, i32 y, i32 reason, SItemAddFeedback* fb) {
    SItem* it = SGetItemByIndex(poolIndex);
    if (fb) *fb = {poolIndex, 0};
    if (!it || posType != (IsTaskItem(it) ? pos_room_taskbox : pos_room_itembox)) return 0;
    if (!m_rooms[CorePos2coreRoom(posType)].IsPosEmpty(x, y)) return 0;
    return DoAdd(poolIndex, posType, x, y, reason, fb);
}

u32 SPlayerItemList::Add(const SItemTransferDataV2& rec, i32 reason, SItemAddFeedback* fb) {
    // The new item belongs to nobody until Add succeeds, so a refusal must destroy it or its pool
    // slot would be lost. After a success it must not be touched through idx, as it may have
    // merged into another stack.
    const i32 idx = SItemMgr::CreateItem(rec);
    if (idx < 0) return 0;
    if (Add(idx, reason, fb)) return 1;
    SItemMgr::DestoryItem(idx);
    return 0;
}

u32 SPlayerItemList::AddToPlace(const SItemTransferDataV2& rec, i32 posType, i32 x, i32 y, i32 reason,
                                SItemAddFeedback* fb) {
    const i32 idx = SItemMgr::CreateItem(rec);
    if (idx < 0) return 0;
    if (AddToPlace(idx, posType, x, y, reason, fb)) return 1;
    SItemMgr::DestoryItem(idx);
    return 0;
}

u32 SPlayerItemList::Add(i32 g, i32 d, i32 p, i32 l, i32 count, i32 reason, SItemAddFeedback* fb) {
    SItemTemplateId t;
    t.genre = g, t.detailType = d, t.particular = p, t.level = l;
    const SItemTemplate tpl = SGetItemTemplate(t);
    if (!tpl.IsValid() || count < 1) return 0;
    // An absent or non-positive stack size counts as 1. For example, 25 pieces with a stack of 10
    // are made as 10, 10 and 5, each a separate item passed to Add.
    const i32 stack = tpl.Int(SITC_STATCK) > 0 ? tpl.Int(SITC_STATCK) : 1;
    for (i32 left = count; left > 0;) {
        const i32 n = left < stack ? left : stack;
        const i32 idx = SItemMgr::CreateItem(t, n, 0);
        if (idx < 0) return 0;
        // The stacks added in earlier rounds stay with the player when a later one is refused, so
        // 0 does not mean that nothing was gained. The feedback describes only the last stack
        // tried.
        if (!Add(idx, reason, fb)) {
            SItemMgr::DestoryItem(idx);
            return 0;
        }
        left -= n;
    }
    return 1;
}

u32 SPlayerItemList::RandomAdd(i32 randomId, i32 count, i32 sub, u32 mark, u32 notify, i32 randSeed) {
    const SRandomItemCfg* cfg = SGetRandomItemCfg();
    if (randomId < 1 || randomId > SRandomItemCfg::kGroups || !cfg || !Ops().taskAdd) return 0;
    // The draw gives a row id that starts at 1, with 0 for an empty group or a zero total, so the
    // table row read below is one less: id 1 is row 0.
    const i32 row = cfg->RandomItem(randomId);
    if (row < 1) return 0;
    const char* text = cfg->GetStr(row - 1, SRIC_ITEMID);
    SItemTemplateId t;
    if (!text || !*text || !SItemTemplateStr2Id(text, t)) return 0;
    return Ops().taskAdd(m_owner, t, count, sub, mark, notify, randSeed);
}

// Tests the hold limit on the raw record, before an item is made from it. The amount comes from
// the argument and not from the record. With a limit of 5 and 3 held, a count of 2 passes and 3
// does not; free space is not looked at.
u32 SPlayerItemList::AddItemPreChk(const SItemTransferDataV2& rec, i32 count) const {
    SItemTemplateId t;
    t.genre = rec.bytes[SITO_GENRE];
    t.detailType = rec.Get<u16>(SITO_DETAIL);
    t.particular = rec.Get<u16>(SITO_PARTICULAR);
    t.level = rec.Get<u16>(SITO_LEVEL);
    const SItemTemplate tpl = SGetItemTemplate(t);
    if (!tpl.IsValid()) return 0;
    const i32 restrict = tpl.Int(SITC_RESTRICTCOUNT);
    return restrict < 1 || static_cast<i64>(restrict) >= static_cast<i64>(HeldOfTemplate(t)) + count ? 1 : 0;
}

// ---- removing ----

u32 SPlayerItemList::DoRemove(SIndex::iterator entry, i32 count) {
    if (entry == m_index.end()) return 0;
    // Erasing the entry would leave the walk of NextIter on a dead iterator, so it steps past the
    // entry first.
    if (m_iter == entry) ++m_iter;
    SItem* it = SGetItemByIndex(entry->second.index);
    if (!it) return 0;
    const SPlayerItem place = entry->second;
    // A count below the stack only lowers it and keeps the entry: 3 of 10 leaves 7. A count of 0
    // or less, or one that reaches the stack, falls through and takes the whole item out.
    if (count >= 1 && it->GetItemCount() > count) {
        it->ChgItemCount(it->GetItemCount() - count);
        OnPlaceChanged(place.type);
        SetDirtyFlag();
        return 1;
    }
    // A whole bag cannot leave an extension room this way. The cells it gave to the box or the
    // store are not taken back here, so letting it go would leave them open.
    if (place.type == pos_room_itembox_extend || place.type == pos_room_store_extend) {
        Log("Item removed from extend room!");
        return 0;
    }
    if (place.type == pos_equip) {
        // The part must still hold this very item; otherwise clearing it would take off another
        // one.
        if (place.x < 0 || place.x >= itempart_num || m_equip[place.x] != place.index) return 0;
        m_equip[place.x] = -1;
        it->Enable(0);
    } else {
        SInventory* r = GetRoom(CorePos2coreRoom(place.type));
        if (!r || !r->PickUpItem(place.index, place.x, place.y)) return 0;
    }
    // Suits remember items by pool index, so the index must be wiped here, or a suit would go on
    // pointing at a slot that is no longer this player's.
    for (SSuitInfo& s : m_suits)
        for (i32& p : s.parts)
            if (p == place.index) p = -1;
    m_index.erase(entry);
    OnPlaceChanged(place.type);
    it->SetOwner(-1);
    // When such a worn item goes, the item remembered in m_restoreId returns to the same part. The
    // part and the index entry are already cleared, so the part is free for Equip, and the id is
    // reset first so that the restore happens once.
    if (place.type == pos_equip && m_restoreId != 0 && it->NeedEquipRestore()) {
        auto back = m_index.find(m_restoreId);
        if (back != m_index.end()) {
            m_restoreId = 0;
            SItemPos from;
            from.type = back->second.type, from.x = back->second.x, from.y = back->second.y;
            Equip(from, place.x);
        }
    }
    SetDirtyFlag();
    // The index no longer knows the item, so while the keepStatus hook runs it can be reached
    // through this pointer. It is reset at once, because the caller may destroy the item right
    // after.
    m_removedItem = it;
    if (it->GetKeepStatus() > 0 && Ops().keepStatus)
        Ops().keepStatus(m_owner, static_cast<u32>(it->GetKeepStatus()), 0);
    m_removedItem = nullptr;
    return 1;
}

// An item that leaves the trade room of an open trade takes the trade down with it: the partner must not
// accept an offer that has changed.
u32 SPlayerItemList::OfferedInTrade(i32 posType) const {
    return posType == pos_room_trade && Ops().tradeState && Ops().cancelTrade && Ops().tradeState(m_owner) != 0 ? 1
                                                                                                                 : 0;
}

u32 SPlayerItemList::RemoveCount(u32 itemId, i32 count, i32 reason, i32 logCode, i32 logArg) {
    // Refused here because DoRemove reads 0 as the whole stack. A negative count does pass and
    // takes everything.
    if (count == 0) return 0;
    auto e = m_index.find(itemId);
    if (e == m_index.end()) return 0;
    const i32 idx = e->second.index;
    SItem* it = SGetItemByIndex(idx);
    // The item being used at the moment must not vanish under the code that is using it; Remove
    // has the same guard.
    if (!it || idx == m_inUse) return 0;
    const i32 had = it->GetItemCount();
    // Read before the removal, since the entry and its place are gone afterwards. The trade itself
    // is cancelled last, when the item is out of the list.
    const u32 offered = OfferedInTrade(e->second.type);
    if (!DoRemove(e, count)) return 0;
    StatisticCost(it, reason, count >= 1 && count < had ? count : had);
    if (count >= 1 && count < had) return 1;
    // Log and statistics read the item, so both must come before it is destroyed. A log code of -1
    // turns the log off, as the sell box clean-up does.
    if (logCode != -1 && it->GetLogLevel() >= LogLvMin() && Ops().logRmvItem) Ops().logRmvItem(m_owner, idx, logCode, logArg);
    SItemMgr::DestoryItem(idx);
    SendRemoveItem(itemId, reason);
    if (offered) Ops().cancelTrade(m_owner);
    return 1;
}

// Takes the whole stack out and tells the client, but leaves the item alive and without an owner.
// The caller must pass it on or destroy it, as Throw and ChkMapDrop do.
u32 SPlayerItemList::Remove(u32 itemId, i32 reason) {
    auto e = m_index.find(itemId);
    SItem* it = e != m_index.end() && e->second.index != m_inUse ? SGetItemByIndex(e->second.index) : nullptr;
    if (!it) return 0;
    const i32 had = it->GetItemCount();
    const u32 offered = OfferedInTrade(e->second.type);
    if (!DoRemove(e, 0)) return 0;
    StatisticCost(it, reason, had);
    SendRemoveItem(itemId, reason);
    if (offered) Ops().cancelTrade(m_owner);
    return 1;
}

// Leaves an open trade standing and writes no cost statistics, unlike Remove. The item stays in
// the pool for the caller.
u32 SPlayerItemList::TradeRmv(u32 itemId) {
    auto e = m_index.find(itemId);
    if (e == m_index.end() || !DoRemove(e, 0)) return 0;
    SendRemoveItem(itemId, 0);
    return 1;
}

// The client gets no removal message from here, unlike in Remove and TradeRmv. The item survives,
// so it can still be read for the log after it has left the list.
u32 SPlayerItemList::ExchangeRmv(u32 itemId) {
    auto e = m_index.find(itemId);
    if (e == m_index.end()) return 0;
    const i32 idx = e->second.index;
    const u32 offered = OfferedInTrade(e->second.type);
    if (!DoRemove(e, 0)) return 0;
    if (offered) Ops().cancelTrade(m_owner);
    SItem* it = SGetItemByIndex(idx);
    if (it && it->GetLogLevel() >= LogLvMin() && Ops().logRmvItem) Ops().logRmvItem(m_owner, idx, 42, 0);
    return 1;
}

// The search starts again at the first room for each stack, so the rooms are drawn on in array
// order. Nothing is counted beforehand: if the stock runs out, the stacks already taken stay
// removed.
u32 SPlayerItemList::RmvByTemplate(const i32* rooms, i32 roomCount, i32 g, i32 d, i32 p, i32 l, i32 n, u32 noIB) {
    // Each pass removes a whole stack or ends, so the loop is bounded by the items held.
    for (i32 left = n; left > 0;) {
        SItem* it = nullptr;
        for (i32 i = 0; i < roomCount && !it; ++i) {
            const SInventory& r = m_rooms[rooms[i]];
            for (i32 c = 0; c < r.GetCapacity() && !it; ++c) {
                SItem* x = SGetItemByIndex(r.CellAt(c));
                if (x && Matches(x, g, d, p, l) && !(noIB && x->ChkSpecialFlag(SISF_IBSHOP))) it = x;
            }
        }
        if (!it) return 0;
        const i32 take = it->GetItemCount() < left ? it->GetItemCount() : left;
        if (!RemoveCount(it->GetID(), take, 6, 190, 0)) return 0;
        left -= take;
    }
    return 0;
}

u32 SPlayerItemList::RmvInTaskBox(i32 g, i32 d, i32 p, i32 l, i32 n) {
    // Counted first, so a request beyond the stock takes nothing.
    if (n < 1 || n > CountItemInTaskBox(g, d, p, l)) return 0;
    for (i32 left = n; left > 0;) {
        SItem* it = FindInTaskBox(g, d, p, l);
        if (!it) return 0;
        const i32 take = it->GetItemCount() < left ? it->GetItemCount() : left;
        if (!RemoveCount(it->GetID(), take, 10, 190, 0)) return 0;
        left -= take;
    }
    return 1;
}

u32 SPlayerItemList::RmvInItemBox(i32 g, i32 d, i32 p, i32 l, i32 n, i32) {
    // Counted and taken by the same test, so a stack that cannot go (locked, or the one being used) neither
    // counts nor is reached half-way through, after others were already taken.
    const SInventory& r = m_rooms[SIR_ITEMBOX];
    auto takeable = [&](i32 c) -> SItem* {
        SItem* x = SGetItemByIndex(r.CellAt(c));
        return x && Matches(x, g, d, p, l) && !x->IsLocked() && r.CellAt(c) != m_inUse ? x : nullptr;
    };
    i64 unlocked = 0;
    for (i32 c = 0; c < r.GetCapacity(); ++c)
        if (SItem* x = takeable(c)) unlocked += x->GetItemCount();
    if (n < 1 || n > unlocked) return 0;
    for (i32 left = n; left > 0;) {
        SItem* it = nullptr;
        for (i32 c = 0; c < r.GetCapacity() && !it; ++c) it = takeable(c);
        if (!it) return 0;
        // Stacks go in cell order and the last is split: for n = 7 with stacks of 5 and 8, the
        // first goes whole, then 2 leave the second and 6 remain.
        const i32 take = it->GetItemCount() < left ? it->GetItemCount() : left;
        if (!RemoveCount(it->GetID(), take, 6, 190, 0)) return 0;
        left -= take;
    }
    return 1;
}

u32 SPlayerItemList::RmvNoIBInAllStorageBox(i32 g, i32 d, i32 p, i32 l, i32 n) {
    static const i32 kRooms[] = {SIR_TASKBOX, SIR_ITEMBOX, SIR_STORE, SIR_RIDE_BAG};
    return RmvByTemplate(kRooms, 4, g, d, p, l, n, 1);
}

u32 SPlayerItemList::RmvInAllStorageBox(i32 g, i32 d, i32 p, i32 l, i32 n) {
    static const i32 kRooms[] = {SIR_TASKBOX, SIR_ITEMBOX, SIR_STORE, SIR_RIDE_BAG, SIR_TREASURE_BAG};
    return RmvByTemplate(kRooms, 5, g, d, p, l, n, 0);
}

void SPlayerItemList::SendRemovePlace(i32 type, i32 x, i32 y) const {
    if (!PlayerValid()) return;
    // Names a cell and not an item: Equip sends it for an item that is still held but has left
    // that cell. SendRemoveItem is for items that leave the list.
    const u8 msg[4] = {'k', static_cast<u8>(type), static_cast<u8>(x), static_cast<u8>(y)};
    SSendMsgToPlayer(m_owner, msg, sizeof msg, 1);
}

void SPlayerItemList::SendRemoveItem(u32 itemId, i32 reason) const {
    if (!PlayerValid()) return;
    // One code byte, four for the item id and one for the reason, so a reason must fit in 0..255.
    u8 msg[6];
    msg[0] = 'j';
    Put32(msg + 1, itemId);
    msg[5] = static_cast<u8>(reason);
    SSendMsgToPlayer(m_owner, msg, sizeof msg, 0);
}

// ---- sell box ----

i32 SPlayerItemList::FindInSellBox(u32 oldest) const {
    // Every cell of the sell box: a sale fills the first free one of all ten.
    const SInventory& r = m_rooms[SIR_SELLBOX];
    const u32 now = Now();
    const i32 over = CommonVar(SICK_BUYBACK_OVERTIME);
    i32 best = -1;
    u32 bestTime = 0;
    for (i32 c = 0; c < r.GetCapacity(); ++c) {
        SItem* it = SGetItemByIndex(r.CellAt(c));
        if (!it) continue;
        const u32 sold = static_cast<u32>(it->GetAttr(SISA_TIME));
        if (oldest) {
            if (best < 0 || sold < bestTime) best = r.CellAt(c), bestTime = sold;
        } else if (over >= 0 && static_cast<i64>(now) - sold > over) {
            // The age must exceed the limit: with a limit of 3600, an item sold 3600 seconds ago
            // stays and one of 3601 goes. A negative limit, as from a missing configuration, lets
            // nothing expire.
            return r.CellAt(c);
        }
    }
    return best;
}

// Makes room for one more sale: when the sell box is full, the item sold earliest is destroyed for
// good and can no longer be bought back. It returns 0 only if that removal fails.
u32 SPlayerItemList::ChkSellSpace() {
    if (m_rooms[SIR_SELLBOX].GetFreeSpaceCount() > 0) return 1;
    SItem* it = SGetItemByIndex(FindInSellBox(1));
    return it ? RemoveCount(it->GetID(), it->GetItemCount(), 0, -1, 0) : 0;
}

void SPlayerItemList::ChkSellOvertime() {
    // Bounded by the ten cells: each pass removes one item or ends.
    for (i32 n = 0; n < kRoomCaps[SIR_SELLBOX]; ++n) {
        SItem* it = SGetItemByIndex(FindInSellBox(0));
        if (!it || !RemoveCount(it->GetID(), it->GetItemCount(), 189, -1, 0)) return;
    }
}

u32 SPlayerItemList::CalcBuyBackSinglePrice(i32 poolIndex) const {
    SItem* it = SGetItemByIndex(poolIndex);
    if (!it) return 0;
    // The rate is in ten-thousandths of the sell price: 200 at a rate of 15000 gives 300. The
    // fraction is dropped for each piece, before the price is multiplied by the number bought.
    return static_cast<u32>(it->GetSellPrice()) * static_cast<u32>(CommonVar(SICK_BUYBACK_FIX)) / 10000u;
}

u32 SPlayerItemList::CalcBuyBackPrice(u32 itemId) const {
    auto e = m_index.find(itemId);
    return e == m_index.end() ? 0 : CalcBuyBackSinglePrice(e->second.index);
}

// Only a check: no money or item moves. The price goes out even on some refusals: 0 when the item
// is not in the sell box, the price of one piece when n is out of range, and the full total when
// money or space is lacking.
u32 SPlayerItemList::ChkCanBuyBack(u32 itemId, i32 n, u32* outPrice) const {
    if (outPrice) *outPrice = 0;
    auto e = m_index.find(itemId);
    if (e == m_index.end() || e->second.type != pos_room_sellbox) return 0;
    SItem* it = SGetItemByIndex(e->second.index);
    if (!it) return 0;
    const u32 unit = CalcBuyBackSinglePrice(e->second.index);
    if (outPrice) *outPrice = unit;
    if (n < 1 || n > it->GetItemCount()) return 0;
    const u32 total = unit * static_cast<u32>(n);
    if (outPrice) *outPrice = total;
    // Buying back is measured against the bound money in the item box; plain money does not help.
    if (static_cast<u32>(m_rooms[SIR_ITEMBOX].GetBindMoney()) < total) return 0;
    SItemExtraInfo ex;
    ex.id = it->GetTemplateId();
    ex.maxStack = it->GetMaxStackCount();
    ex.count = n;
    SInventoryPos pos;
    return m_rooms[IsTaskItem(it) ? SIR_TASKBOX : SIR_ITEMBOX].FindRoom(&pos, &ex);
}

// ---- throw ----

void SPlayerItemList::ChkMapDrop() {
    constexpr u32 kMaxDrops = 32;
    // The ids are gathered first because Remove erases from the index, which would break a walk
    // over it. One call handles at most 32 items; the others keep their place.
    u32 ids[kMaxDrops];
    u32 n = 0;
    for (const auto& e : m_index) {
        if (n == kMaxDrops) break;
        const SItem* it = SGetItemByIndex(e.second.index);
        if (it && it->NeedChgMapDrop()) ids[n++] = e.first;
    }
    SNpc* avatar = n && Ops().avatar ? Ops().avatar(m_owner) : nullptr;
    SObjSet* objs = SGetObjSet();
    for (u32 i = 0; i < n; ++i) {
        auto e = m_index.find(ids[i]);
        if (e == m_index.end()) return;
        const i32 idx = e->second.index;
        SItem* it = SGetItemByIndex(idx);
        if (!it || !Remove(ids[i], 4)) return;
        // DoRemove sets the owner to -1. An item that still names this player has not really been
        // let go and must not also appear on the ground.
        if (it->GetOwner() == m_owner) {
            char line[160];
            std::snprintf(line, sizeof line, "%sMap chg drop failed from %s", it->GetName(),
                          Ops().name ? Ops().name(m_owner) : "");
            Log(line);
            return;
        }
        if (it->GetLogLevel() >= LogLvMin() && Ops().logRmvItem) Ops().logRmvItem(m_owner, idx, 46, 0);
        if (Ops().spyItem) Ops().spyItem(m_owner, 19, 24, it->GetName());
        // Without an avatar or an object set, or when no object can be made, the answer is
        // negative. The item is then in no list, so it is destroyed below to give back its pool
        // slot.
        const i32 obj = avatar && objs ? objs->CreateItemObj(idx, avatar->GetMapIndex(), avatar->GetPos(),
                                                             avatar->GetID(), 0, avatar->IsDead())
                                       : -1;
        if (obj < 0) SItemMgr::DestoryItem(idx);
    }
}

u32 SPlayerItemList::Throw(u32 itemId) {
    auto e = m_index.find(itemId);
    if (e == m_index.end()) return 0;
    const i32 t = e->second.type;
    // The store counts as a place to throw from only while it is open; the item box, the task box
    // and the two bag rooms always do.
    const u32 inStore = t == pos_room_store && Ops().storeOpen && Ops().storeOpen(m_owner);
    if (t != pos_room_itembox && t != pos_room_taskbox && t != pos_room_ride_bag && t != pos_room_treasure_bag &&
        !inStore)
        return 0;
    const i32 idx = e->second.index;
    SItem* it = SGetItemByIndex(idx);
    if (!it) return 0;
    // The lock holds back only items that reach the log level; lesser ones can be thrown while it
    // is on. The return is 0 although the request is remembered.
    if (IsLocked(lock_throw) && it->GetLogLevel() >= LogLvMin()) {
        // Thrown once the player unlocks.
        SetThrowItemCallBack(itemId);
        return 0;
    }
    // The discard rule is tested before Remove, so a refused item never leaves its cell. Remove
    // keeps the item alive, which the log and the name below rely on; it is destroyed only after
    // them.
    if (!it->CurDiscardable() || !Remove(itemId, 4)) return 0;
    if (it->GetLogLevel() >= LogLvMin() && Ops().logRmvItem) Ops().logRmvItem(m_owner, idx, 44, 0);
    if (Ops().spyItem) Ops().spyItem(m_owner, 7, 13, it->GetName());
    SItemMgr::DestoryItem(idx);
    return 1;
}

