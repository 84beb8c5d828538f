/*
 * Copies item records and the item block's header to and from byte buffers, checking lengths
 * first, so a call that returns 0 has written nothing. Loading a record starts in
 * LoadItemTransferDataV2, which picks the reader by the version in the first two bytes. The result
 * is the byte count to advance by.
 */
#include "world/item/itemtransfer.h"

// Copied field by field because the struct is padded to 24 bytes in memory, while the stored
// header has 22.
u32 SItemTransHelper::SaveItemHeader(const SItemDBDataHeaderV0* head, u8* buf, u32 size) {
    if (!head || !buf || size < SITEM_DB_HEADER_SIZE) return 0;
    std::memcpy(buf, &head->zero, 4);
    std::memcpy(buf + 4, &head->mark, 4);
    std::memcpy(buf + 8, &head->stoneFeedTime, 4);
    std::memcpy(buf + 12, &head->upgradeCdStart, 4);
    std::memcpy(buf + 16, &head->upgradeCdLength, 4);
    std::memcpy(buf + 20, &head->count, 2);
    return SITEM_DB_HEADER_SIZE;
}

u32 SItemTransHelper::LoadItemHearderV0(const u8* buf, u32 size, SItemDBDataHeaderV0* head) {
    if (!head || !buf || size < SITEM_DB_HEADER_SIZE) return 0;
    std::memcpy(&head->zero, buf, 4);
    std::memcpy(&head->mark, buf + 4, 4);
    std::memcpy(&head->stoneFeedTime, buf + 8, 4);
    std::memcpy(&head->upgradeCdStart, buf + 12, 4);
    std::memcpy(&head->upgradeCdLength, buf + 16, 4);
    std::memcpy(&head->count, buf + 20, 2);
    return SITEM_DB_HEADER_SIZE;
}

u32 SItemTransHelper::LoadItemTransferDataV0(const u8* buf, u32 size, SItemTransferDataV2& rec) {
    if (!buf || size < SITEM_TRANSFER_V0_SIZE) return 0;
    std::memcpy(rec.bytes, buf, SITEM_TRANSFER_V0_SIZE);
    return SITEM_TRANSFER_V0_SIZE;
}

u32 SItemTransHelper::SaveItemTransferData(const SItemTransferDataV2& rec, u8* buf, u32 size) {
    if (!buf || size < SITEM_TRANSFER_V2_SIZE) return 0;
    // The version goes out as it stands and later decides the size read: a record still marked 1
    // fills 473 bytes here but loads as 381.
    std::memcpy(buf, rec.bytes, SITEM_TRANSFER_V2_SIZE);
    return SITEM_TRANSFER_V2_SIZE;
}

u32 SItemTransHelper::LoadItemTransferDataV1(const u8* buf, u32 size, SItemTransferDataV2& rec) {
    if (!buf || size < SITEM_TRANSFER_V1_SIZE) return 0;
    // Bytes from 381 on, where SITO_INLAY_5 starts, keep what the caller left there.
    std::memcpy(rec.bytes, buf, SITEM_TRANSFER_V1_SIZE);
    return SITEM_TRANSFER_V1_SIZE;
}

u32 SItemTransHelper::LoadItemTransferDataV2(const u8* buf, u32 size, SItemTransferDataV2& rec) {
    if (!buf || size < SITEM_TRANSFER_V0_SIZE) return 0;
    u16 version;
    std::memcpy(&version, buf, sizeof version);
    if (version == 0) return LoadItemTransferDataV0(buf, size, rec);
    if (version == 1) return LoadItemTransferDataV1(buf, size, rec);
    // Later versions are read as version 2.
    if (size < SITEM_TRANSFER_V2_SIZE) return 0;
    std::memcpy(rec.bytes, buf, SITEM_TRANSFER_V2_SIZE);
    return SITEM_TRANSFER_V2_SIZE;
}
