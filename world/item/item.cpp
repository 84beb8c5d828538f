#include "world/item/item.h"

#include "core/server_interface_imp.h"

SItem* SGetItemByIndex(i32 index) {
    if (index < 0 || index >= g_Items.blocks) return nullptr;
    if (g_Items.alloc.GetBlockSize() < static_cast<i32>(sizeof(SItem))) return nullptr;
    SItem* item = static_cast<SItem*>(g_Items.alloc.GetBlock(index));
    return item && item->m_itemId != 0 ? item : nullptr;
}
