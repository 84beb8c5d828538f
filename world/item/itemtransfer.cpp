#include "world/item/itemtransfer.h"

u32 SItemTransHelper::SaveItemTransferData(const SItemTransferDataV2& rec, u8* buf, u32 size) {
    if (!buf || size < SITEM_TRANSFER_V2_SIZE) return 0;
    std::memcpy(buf, rec.bytes, SITEM_TRANSFER_V2_SIZE);
    return SITEM_TRANSFER_V2_SIZE;
}

u32 SItemTransHelper::LoadItemTransferDataV1(const u8* buf, u32 size, SItemTransferDataV2& rec) {
    if (!buf || size < SITEM_TRANSFER_V1_SIZE) return 0;
    std::memcpy(rec.bytes, buf, SITEM_TRANSFER_V1_SIZE);
    return SITEM_TRANSFER_V1_SIZE;
}

u32 SItemTransHelper::LoadItemTransferDataV2(const u8* buf, u32 size, SItemTransferDataV2& rec) {
    if (!buf || size < SITEM_TRANSFER_V0_SIZE) return 0;
    u16 version;
    std::memcpy(&version, buf, sizeof version);
    if (version == 0) {
        rec.Put<u16>(SITO_VERSION, 0);
        return SITEM_TRANSFER_V0_SIZE;
    }
    if (version == 1) return LoadItemTransferDataV1(buf, size, rec);
    // Later versions are read as version 2.
    if (size < SITEM_TRANSFER_V2_SIZE) return 0;
    std::memcpy(rec.bytes, buf, SITEM_TRANSFER_V2_SIZE);
    return SITEM_TRANSFER_V2_SIZE;
}
