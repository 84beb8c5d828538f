// The process-wide buy-and-sell data g_GBuysellMgr (the shops' global stock and prices) and the item log
// descriptions built from the item template tables. The buy-and-sell data comes with the shops; until then
// it is empty.
#pragma once
#include "platform/base.h"

class SGlobalBuysellMgr {
public:
    // 1 on success. Main thread, start-up.
    u32 Init();
    // Main thread, shut-down.
    void Unit();
};

extern SGlobalBuysellMgr g_GBuysellMgr;

// The item log descriptions (SGlobalBuildLogItem, SGlobalUnitBuildLogItem) are built by the templates.
#include "world/item/itemtemplate.h"
