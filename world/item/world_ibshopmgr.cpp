#include "world/item/world_ibshopmgr.h"

#include <cstring>

#include "db/db_datatable.h"
#include "world/item/item.h"

void SWorldIBShopMgr::ProcessDbRet(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    if (!ctx || len <= 5) return;
    u32 id;
    std::memcpy(&id, ctx + 2, 4);
    // The players sit above the items: their side finds the agent.
    const SItemOwnerOps& ops = SGetItemOwnerOpsInstalled();
    if (ops.ibShopDbRet) ops.ibShopDbRet(id, result);
}
