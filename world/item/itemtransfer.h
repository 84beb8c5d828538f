// The record form of an item (the one form in which it leaves its pool slot: the item list blob, mail,
// auction, stalls, buy-back) and the helper that copies records to and from byte buffers by version.
// All fields little-endian and unaligned, no padding.
#pragma once
#include <cstring>

#include "platform/base.h"

// Offsets of the version-2 record.
enum SITEM_TRANSFER_OFFSET : u32 {
    SITO_VERSION = 0,
    SITO_GENRE = 2,
    SITO_DETAIL = 3,
    SITO_PARTICULAR = 5,
    SITO_LEVEL = 7,
    SITO_COLOR = 9,
    SITO_EXPIRY = 10,
    SITO_BASE_P = 14,
    SITO_BATCH_P = 16,
    SITO_BATCH_ID = 26,
    SITO_UUID = 46,
    SITO_DURABILITY = 96,
    SITO_MAX_DURABILITY = 100,
    SITO_COUNT = 104,
    SITO_BIND = 106,
    SITO_FLAGS = 107,
    SITO_BREAKAGE = 111,
    SITO_USE_TIMES = 115,
    SITO_POTENCY = 119,
    SITO_UPGRADE = 123,
    SITO_COMPOUND_FLAG = 124,
    SITO_TIME = 126,
    SITO_PRICE = 130,
    SITO_ACTIVE_SKILL = 134,
    SITO_PACK_TEXT = 134,
    SITO_ACTIVE_ELEM = 135,
    SITO_SLOT_COUNT = 136,
    SITO_INLAY_0 = 137,
    SITO_UPGRADE_P = 357,
    SITO_INLAY_5 = 381,
    SITO_UNBIND_CNT = 469,
};

constexpr u32 SITEM_INLAY_ENTRY_SIZE = 44;
constexpr u32 SITEM_BATCH_BLOCK_SIZE = 30;
constexpr u32 SITEM_TRANSFER_V2_SIZE = 473;
constexpr u32 SITEM_TRANSFER_V1_SIZE = 381;
constexpr u32 SITEM_TRANSFER_V0_SIZE = 2;

// One record of version 2; a version-1 record reads as its first 381 bytes with the rest zero.
struct SItemTransferDataV2 {
    u8 bytes[SITEM_TRANSFER_V2_SIZE];

    void Clear() { std::memset(bytes, 0, sizeof bytes); }
    template <class V>
    V Get(u32 at) const {
        V v;
        std::memcpy(&v, bytes + at, sizeof v);
        return v;
    }
    template <class V>
    void Put(u32 at, V v) {
        std::memcpy(bytes + at, &v, sizeof v);
    }
    u16 GetVersion() const { return Get<u16>(SITO_VERSION); }
};
static_assert(sizeof(SItemTransferDataV2) == 473, "the record is 473 bytes");

// The 22-byte header of a player's "ItemList" block.
struct SItemDBDataHeaderV0 {
    u32 zero = 0;
    u32 mark = 0xFFFFFFFFu;
    u32 stoneFeedTime = 0;
    u32 upgradeCdStart = 0;
    u32 upgradeCdLength = 0;
    u16 count = 0;
};
constexpr u32 SITEM_DB_HEADER_SIZE = 22;
// An entry of the block: the record and its place (u8 type, u16 x, u16 y).
constexpr u32 SITEM_DB_ENTRY_SIZE = SITEM_TRANSFER_V2_SIZE + 5;

class SItem;
class SPlayerItemList;

// Stateless copies of item records and of the item block's header (any thread), and the "ItemList" block of
// a player's item list: the header, then per held item in ascending item id its record and place (the
// world runner of the list's player).
class SItemTransHelper {
public:
    // The block into buf: its length, or 0 (nothing usable) for a stale index entry or a buffer too small.
    static u32 SaveAllItemData(const SPlayerItemList& list, u8* buf, u32 size);
    // Reads a block into a freshly initialised list: bags of the extension rooms first, then the rest; items
    // whose place is taken go wherever they fit afterwards. len on success, 0 on failure (the items read so
    // far stay in the list).
    static u32 LoadAllItemData(SPlayerItemList& list, const u8* data, u32 len);

    // One entry of the block: the item's record and its place (type, x, y); 478, or 0 when size is short.
    static u32 SaveItemEntry(const SItem& item, i32 type, i32 x, i32 y, u8* buf, u32 size);
    // Writes the header: 22, or 0 for a null header or fewer than 22 bytes.
    static u32 SaveItemHeader(const SItemDBDataHeaderV0* head, u8* buf, u32 size);
    // Reads the header: 22, or 0 for a null target or fewer than 22 bytes.
    static u32 LoadItemHearderV0(const u8* buf, u32 size, SItemDBDataHeaderV0* head);
    // The version-0 record: its 2-byte version; 0 when size is below 2.
    static u32 LoadItemTransferDataV0(const u8* buf, u32 size, SItemTransferDataV2& rec);
    // Copies the record into buf: 473, or 0 when size is below 473.
    static u32 SaveItemTransferData(const SItemTransferDataV2& rec, u8* buf, u32 size);
    // Reads one record of any version from buf into rec (which the caller cleared): the bytes used, or 0
    // when buf is null, shorter than 2 bytes or shorter than its version's size. Version 0 uses 2 bytes
    // and yields an empty record; 1 uses 381; 2 and above use 473.
    static u32 LoadItemTransferDataV2(const u8* buf, u32 size, SItemTransferDataV2& rec);
    // The version-1 branch: 381 bytes over the first 381 of rec; 0 when size is short.
    static u32 LoadItemTransferDataV1(const u8* buf, u32 size, SItemTransferDataV2& rec);
};
