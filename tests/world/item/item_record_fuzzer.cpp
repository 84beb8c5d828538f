// libFuzzer entry over the readers of an item's outside forms: the record of any version copied from a buffer
// and loaded into an item, and the view data read into an item. Without tables or a pool nothing resolves, so
// only the byte checks run; nothing may read past the input whatever its version and presence bits say.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "world/item/item.h"
#include "world/item/itemtransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const u32 n = static_cast<u32>(size > 4096 ? 4096 : size);
    // An exact-size copy, so that a read past the end is caught.
    std::vector<u8> buf(data, data + n);
    SItemTransferDataV2 rec;
    rec.Clear();
    const u32 used = SItemTransHelper::LoadItemTransferDataV2(buf.data(), n, rec);
    if (used > n) __builtin_trap();
    SItem item;
    if (used) item.SetItemtransfersData(rec);
    u8 out[SITEM_TRANSFER_V2_SIZE];
    if (SItemTransHelper::SaveItemTransferData(rec, out, sizeof out) != SITEM_TRANSFER_V2_SIZE) __builtin_trap();
    SItem view;
    const u32 read = view.SetItemViewData(buf.data(), n);
    if (read > n) __builtin_trap();
    item.Unit();
    view.Unit();
    return 0;
}
