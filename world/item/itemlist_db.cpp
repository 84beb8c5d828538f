// The item list's saved values: "ItemList" (built and read by SItemTransHelper), "EquipSuit", "Figure" and
// the item count rows.
#include <cstdio>
#include <map>
#include <vector>

#include "core/client_call.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "db/db_procedure.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "script/script_helper.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/item/itemtransfer.h"

namespace {

// Marks requests made for the item list: OnLoadData puts it in byte 0 of the request context.
// ProcessDBRet then looks at byte 1, which must be 0.
constexpr u8 kItemDbId = 11;
constexpr u32 kPlaceSize = 5;
constexpr u32 kSuitSize = itempart_num * kPlaceSize;
constexpr u32 kSuitHeadSize = 5;
constexpr u32 kSuitMinLoad = 160;
constexpr u32 kMaxCountRows = 530;

const SItemOwnerOps& Ops() { return SGetItemOwnerOpsInstalled(); }
u32 Now() { return static_cast<u32>(SUnixTimeStamp()); }

void Log(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 5);
}

// These three accept a negative player or an owner table without the hook, giving an empty string
// or -1, so tools and tests can run them with no players behind them.
const char* NameOf(i32 player) { return player >= 0 && Ops().name ? Ops().name(player) : ""; }
const char* AccountOf(i32 player) { return player >= 0 && Ops().account ? Ops().account(player) : ""; }
i32 DbIndexOf(i32 player) { return player >= 0 && Ops().dbIndex ? Ops().dbIndex(player) : -1; }

// The four helpers copy through memcpy because fields in a blob can lie at odd addresses. Values
// keep the byte order of the machine.
u16 Get16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}
u32 Get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
void Put16(u8* p, u16 v) { std::memcpy(p, &v, 2); }
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// The blob buffer of this core's item module; a buffer of the thread's own off a world (tools, tests).
u8* BlobBuffer() {
    if (SItemMgr* m = SGetItemMgr())
        if (u8* b = m->GetItemDataBuffer()) return b;
    // The next call on the same thread returns the same memory, so a caller must finish with the
    // bytes before another blob is built.
    static thread_local std::vector<u8> own(SItemMgr::kItemDataSize);
    return own.data();
}

// The length LoadItemTransferDataV2 takes at data (0 when the record does not fit) and the two fields the load's
// passes choose by, read in place: each pass copies only the records it takes.
u32 PeekRecord(const u8* data, u32 size, u8& genre, u16& level) {
    if (size < SITEM_TRANSFER_V0_SIZE) return 0;
    const u16 version = Get16(data);
    // Versions other than 0 and 1 are measured as version 2. The size tests before and after this
    // line keep both the version read and the later field reads inside the data.
    const u32 n = version == 0 ? SITEM_TRANSFER_V0_SIZE : version == 1 ? SITEM_TRANSFER_V1_SIZE : SITEM_TRANSFER_V2_SIZE;
    if (size < n) return 0;
    // Older, shorter records may end before these fields. They then read 0, which can never match
    // the genre 3, level 1 test of the load's first pass.
    genre = n > SITO_GENRE ? data[SITO_GENRE] : 0;
    level = n >= SITO_LEVEL + 2 ? Get16(data + SITO_LEVEL) : 0;
    return n;
}

// A record in a block: the record type is its bytes alone (alignment 1), read and written only through them.
static_assert(alignof(SItemTransferDataV2) == 1 && sizeof(SItemTransferDataV2) == SITEM_TRANSFER_V2_SIZE);
SItemTransferDataV2* RecordAt(u8* at) { return reinterpret_cast<SItemTransferDataV2*>(at); }
const SItemTransferDataV2* RecordAt(const u8* at) { return reinterpret_cast<const SItemTransferDataV2*>(at); }

void LogItemLine(const char* fmt, i32 player, const char* itemName) {
    char line[256];
    std::snprintf(line, sizeof line, fmt, AccountOf(player), NameOf(player), itemName ? itemName : "");
    Log(line);
}

}  // namespace

// ---- the "ItemList" block ----

void SPlayerItemList::SendStoneBasic() const {
    if (!PlayerValid()) return;
    SClientCall("StoneBasic").Val(static_cast<i32>(m_stoneFeedCnt)).SendToIndex(m_owner);
}

// Writes the header, then one fixed-size entry per indexed item, and returns the bytes used. It is
// all or nothing: an index entry whose item is gone, or an entry that does not fit, gives 0, so
// Save stores nothing rather than a list with items left out.
u32 SItemTransHelper::SaveAllItemData(const SPlayerItemList& list, u8* buf, u32 size) {
    SItemDBDataHeaderV0 head;
    head.stoneFeedTime = list.GetStoneFeedTime();
    head.upgradeCdStart = list.GetUpgradeCDStart();
    head.upgradeCdLength = list.GetUpgradeCDLength();
    head.count = static_cast<u16>(list.GetTotalCount());
    u32 at = SaveItemHeader(&head, buf, size);
    if (!at) return 0;
    for (const auto& e : list.GetIndex()) {
        const SItem* it = SGetItemByIndex(e.second.index);
        const u32 n = it ? SaveItemEntry(*it, e.second.type, e.second.x, e.second.y, buf + at, size - at) : 0;
        if (!n) return 0;
        at += n;
    }
    return at;
}

u32 SItemTransHelper::SaveItemEntry(const SItem& item, i32 type, i32 x, i32 y, u8* buf, u32 size) {
    if (!buf || size < SITEM_DB_ENTRY_SIZE) return 0;
    // The record is written where it is stored: it is bytes only, and every one of them is set.
    item.GetItemtransfersData(*RecordAt(buf));
    // The place follows the record in five bytes: one for the type and two each for x and y.
    // Coordinates keep their low 16 bits, so x = 7 comes back as 7 while -1 would come back as
    // 65535.
    u8* place = buf + SITEM_TRANSFER_V2_SIZE;
    place[0] = static_cast<u8>(type);
    Put16(place + 1, static_cast<u16>(x));
    Put16(place + 3, static_cast<u16>(y));
    return SITEM_DB_ENTRY_SIZE;
}

// Returns len on success and 0 on failure, which is why OnLoadData compares the result with the
// length. Records are walked by their own sizes up to len, twice: first the extension containers,
// then the other items, so the containers are in place before anything else is placed.
u32 SItemTransHelper::LoadAllItemData(SPlayerItemList& list, const u8* data, u32 len) {
    SItemDBDataHeaderV0 head;
    if (!LoadItemHearderV0(data, len, &head)) return 0;
    const u32 now = Now();
    // A saved time ahead of the clock is pulled back to now: saved 2000 with the clock at 1500
    // becomes 1500. ChkUpgradeRefresh subtracts the start from now in unsigned arithmetic, and a
    // start in the future would wrap to a huge elapsed time and end the cool-down at once.
    list.SetStoneFeedTime(head.stoneFeedTime > now ? now : head.stoneFeedTime);
    list.SetUpgradeCD(head.upgradeCdStart > now ? now : head.upgradeCdStart, head.upgradeCdLength);
    list.SendStoneBasic();
    const i32 player = list.GetBelongPlayerIndex();
    std::vector<i32> pending;
    // The items waiting for a new place belong to no list yet: a failed load must not strand them in the pool.
    auto fail = [&pending]() -> u32 {
        for (i32 idx : pending) SItemMgr::DestoryItem(idx);
        return 0;
    };
    SItemTransferDataV2 rec;
    for (u32 pass = 1; pass <= 2; ++pass) {
        // Both passes measure the whole blob, including records they skip. A record or place cut
        // short is therefore found in the first pass, before an ordinary item has been created.
        // The tests on len - at also keep that subtraction from wrapping.
        for (u32 at = SITEM_DB_HEADER_SIZE; at < len;) {
            u8 genre = 0;
            u16 level = 0;
            const u8* record = data + at;
            const u32 n = PeekRecord(record, len - at, genre, level);
            if (!n) return fail();
            at += n;
            if (len - at < kPlaceSize) return fail();
            const i32 type = data[at], x = Get16(data + at + 1), y = Get16(data + at + 3);
            at += kPlaceSize;
            const bool bag = genre == 3 && level == 1 && (type == pos_room_itembox_extend || type == pos_room_store_extend);
            // Pass 1 takes a record when bag is true, pass 2 when it is false, so a record is
            // created in exactly one of the two.
            if (bag != (pass == 1)) continue;
            // A whole version-2 record that needs no change is read where it is stored; a shorter one is
            // copied with the rest 0, one from the future with its time brought back to now.
            const SItemTransferDataV2* src = RecordAt(record);
            // The size test must come first: the time field may be read in place only when the
            // record has its full length.
            if (n < sizeof rec.bytes || src->Get<u32>(SITO_TIME) > now) {
                if (n < sizeof rec.bytes) rec.Clear();
                if (LoadItemTransferDataV2(record, n, rec) != n) return fail();
                if (rec.Get<u32>(SITO_TIME) > now) rec.Put<u32>(SITO_TIME, now);
                src = &rec;
            }
            // The record brings the UUID: none is generated for it.
            const i32 idx = SItemMgr::CreateItem(*src);
            SItem* it = SGetItemByIndex(idx);
            if (!it) return fail();
            it->ChkItemOverdataByCfg();
            // A refused place has two outcomes. If another item already sits there, this one waits
            // in pending; if nobody else holds it, the place itself is unusable and the whole load
            // fails.
            if (list.DoAdd(idx, type, x, y, 0, nullptr)) continue;
            SItemPos place;
            place.type = type, place.x = x, place.y = y;
            const SItem* other = list.GetItemFromPlace(place);
            if (!other || other == it) {
                LogItemLine("Acc:%s Role:%s Item data load failed:%s", player, it->GetName());
                SItemMgr::DestoryItem(idx);
                return fail();
            }
            pending.push_back(idx);
        }
    }
    // Displaced items are given new places after both passes, so they cannot occupy a place that a
    // later record names. One that finds no room is logged and destroyed, and the load still
    // succeeds.
    for (i32 idx : pending) {
        SItem* it = SGetItemByIndex(idx);
        if (!it) continue;
        if (list.Add(idx, 0, nullptr)) {
            char line[160];
            std::snprintf(line, sizeof line, "%s Item data load pos wrong --> replace:%s", AccountOf(player),
                          NameOf(player));
            Log(line);
            continue;
        }
        LogItemLine("Acc:%s Role:%s Item data load failed:%s", player, it->GetName());
        SItemMgr::DestoryItem(idx);
    }
    return len;
}

// ---- saving and loading the list ----

u32 SPlayerItemList::Save(u8* ctx, u32 ctxLen) {
    if (!PlayerValid()) return 0;
    u8* buf = BlobBuffer();
    const u32 n = SItemTransHelper::SaveAllItemData(*this, buf, SItemMgr::kItemDataSize);
    if (!n) {
        char line[96];
        std::snprintf(line, sizeof line, "%s Item save failed", NameOf(m_owner));
        Log(line);
        return 0;
    }
    if (!SDBSetRoleData(NameOf(m_owner), "ItemList", SBinary{buf, n}, ctx, ctxLen, DbIndexOf(m_owner))) return 0;
    SaveEquipFigure();
    SaveEquipSuit();
    return 1;
}

// This just asks for the value. The list is filled when the result is handed to OnLoadRet, and
// until then m_loaded stays 0.
u32 SPlayerItemList::Load(u8* ctx, u32 ctxLen) {
    if (!PlayerValid()) return 0;
    char key[] = "ItemList";
    return SDBGetRoleData(NameOf(m_owner), key, ctx, ctxLen, DbIndexOf(m_owner)) ? 1 : 0;
}

// A failed query and a missing row are kept apart. Failure returns 0 and leaves the list unloaded;
// no row passes a null pointer and length 0 on, which OnLoadData accepts as a role without saved
// items.
u32 SPlayerItemList::OnLoadRet(IProcResult* result) {
    if (m_loaded || !result || result->GetRetCode() == 0 || result->GetExeCode() != 0) return 0;
    const unsigned char* data = nullptr;
    const u32 len = result->GetRowCount() > 0 ? result->GetData(0, 0, data) : 0;
    return OnLoadData(data, len);
}

// m_loaded is set only on the two successful ways out, so a blob that fails to load does not mark
// the list as loaded, and a second answer after success changes nothing.
u32 SPlayerItemList::OnLoadData(const u8* data, u32 len) {
    if (m_loaded) return 0;
    if (!data || len == 0) {
        m_loaded = 1;
        return 1;
    }
    if (SItemTransHelper::LoadAllItemData(*this, data, len) != len) return 0;
    // The saved suits follow the items they name.
    if (m_owner >= 0 && Ops().playerId) {
        // The context is six bytes: the module id, a 0, and the player id in bytes 2 to 5.
        u8 ctx[6] = {kItemDbId, 0};
        Put32(ctx + 2, Ops().playerId(m_owner));
        char key[] = "EquipSuit";
        SDBGetRoleData(NameOf(m_owner), key, ctx, sizeof ctx, DbIndexOf(m_owner));
    }
    m_loaded = 1;
    return 1;
}

// Receives the answer to the "EquipSuit" request. The call is counted even when the result is null
// or refused; a failed or empty answer leaves the suits as they were.
void SPlayerItemList::ProcessDBRet(IProcResult* result) {
    ++m_dbRets;
    if (!result) return;
    u32 n = 0;
    const u8* ctx = result->GetParam(n);
    if (!ctx || n < 2 || ctx[1] != 0) return;
    if (result->GetRetCode() == 0 || result->GetExeCode() != 0 || result->GetRowCount() == 0) return;
    const unsigned char* data = nullptr;
    const u32 len = result->GetData(0, 0, data);
    LoadEquipSuit(data, len);
}

// ---- "EquipSuit" ----

u32 SPlayerItemList::BuildEquipSuit(u8* out, u32 cap) const {
    const u32 n = static_cast<u32>(m_suits.size());
    const u32 total = kSuitHeadSize + n * kSuitSize;
    if (total > kEquipSuitMaxBytes || total > cap) return 0;
    out[0] = 0;
    Put32(out + 1, n);
    u8* p = out + kSuitHeadSize;
    for (const SSuitInfo& s : m_suits) {
        for (i32 part = 0; part < itempart_num; ++part, p += kPlaceSize) {
            // A part starts as five 0xFF bytes and stays so when it names no item held here.
            std::memset(p, 0xFF, kPlaceSize);
            SItem* it = SGetItemByIndex(s.parts[part]);
            if (!it) continue;
            // A pool index can come to name a different item, so the part counts only if this
            // list's index holds the item's id under that same pool index.
            auto e = m_index.find(it->GetID());
            if (e == m_index.end() || e->second.index != s.parts[part]) continue;
            p[0] = static_cast<u8>(e->second.type);
            Put16(p + 1, static_cast<u16>(e->second.x));
            Put16(p + 3, static_cast<u16>(e->second.y));
        }
    }
    return total;
}

u32 SPlayerItemList::SaveEquipSuit() const {
    if (!PlayerValid()) return 0;
    u8 buf[kEquipSuitMaxBytes];
    const u32 n = BuildEquipSuit(buf, sizeof buf);
    if (!n) return 0;
    return SDBSetRoleData(NameOf(m_owner), "EquipSuit", SBinary{buf, n}, nullptr, 0, DbIndexOf(m_owner)) ? 1 : 0;
}

// Turns saved places back into pool indexes, so the items must already be in the list. The minimum
// length also covers the header read and the subtraction below.
void SPlayerItemList::LoadEquipSuit(const u8* data, u32 len) {
    if (!data || len < kSuitMinLoad) return;
    const u32 stored = Get32(data + 1);
    // The smaller number wins: with 4 suits stored and 3 in the list, 3 are read; with 2 stored,
    // the third keeps what it had.
    const u32 wanted = stored < m_suits.size() ? stored : static_cast<u32>(m_suits.size());
    const u8* p = data + kSuitHeadSize;
    u32 left = len - kSuitHeadSize;
    for (u32 s = 0; s < wanted; ++s) {
        if (left < kSuitSize) return;  // the value ran out of complete suits
        SSuitInfo& suit = m_suits[s];
        for (i32 part = 0; part < itempart_num; ++part, p += kPlaceSize) {
            suit.parts[part] = -1;
            SItemPos place;
            place.type = p[0], place.x = Get16(p + 1), place.y = Get16(p + 3);
            // Saved bytes are checked before the lookup: the type against the last known room, and
            // the column of a worn item against the number of parts. A place that fails leaves the
            // part at -1.
            if (place.type > pos_room_treasure_bag || (place.type == pos_equip && place.x >= itempart_num)) continue;
            if (SItem* it = GetItemFromPlace(place)) suit.parts[part] = it->GetPoolIndex();
        }
        left -= kSuitSize;
    }
}

// ---- "Figure" ----

u32 SPlayerItemList::BuildEquipFigure(u8* out) const {
    u8 parts[24] = {};
    u32 hair = 0;
    if (m_owner < 0 || !Ops().figure || !Ops().figure(m_owner, parts, &hair)) return 0;
    out[0] = 0;
    std::memcpy(out + 1, parts, sizeof parts);
    Put32(out + 25, hair);
    SItem* stone = GetCurActiveStone();
    out[29] = stone ? static_cast<u8>(stone->GetActiveElem()) : 0xFF;
    return kEquipFigureSize;
}

u32 SPlayerItemList::SaveEquipFigure() const {
    u8 buf[kEquipFigureSize];
    if (!BuildEquipFigure(buf)) return 0;
    return SDBSetRoleData(NameOf(m_owner), "Figure", SBinary{buf, sizeof buf}, nullptr, 0, DbIndexOf(m_owner)) ? 1 : 0;
}

// ---- item counts ----

u32 SPlayerItemList::SaveItemCounts() const {
    if (m_owner < 0 || !Ops().cfg || Ops().cfg(SILC_ITEMBANK_ON) <= 0) return 0;
    std::map<SItemTemplateId, i64> counts;
    for (const auto& e : m_index) {
        const SItem* it = SGetItemByIndex(e.second.index);
        if (!it) continue;
        auto c = counts.find(it->GetTemplateId());
        if (c == counts.end()) {
            // At the row limit new templates are left out, while those already in the map go on
            // adding up.
            if (counts.size() >= kMaxCountRows) continue;
            c = counts.emplace(it->GetTemplateId(), 0).first;
        }
        c->second += it->GetItemCount();
    }
    const char* role = NameOf(m_owner);
    const i32 db = DbIndexOf(m_owner);
    // Old rows go first, so a template the player no longer holds leaves no row behind. If the
    // clearing fails, nothing is written.
    if (!SDBClearItemCount(role, nullptr, 0, db)) return 0;
    // Sums below 1 get no row, and larger ones are cut to 32 bits by capping: 5000000000 is stored
    // as 4294967295.
    for (const auto& c : counts)
        if (c.second >= 1)
            SDBSetItemCount(role, c.first.genre, c.first.detailType, c.first.particular, c.first.level,
                            static_cast<u32>(c.second > 0xFFFFFFFFll ? 0xFFFFFFFFll : c.second), nullptr, 0, db);
    return 1;
}
