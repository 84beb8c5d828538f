// The process-wide buy-and-sell data g_GBuysellMgr (the shops' global stock and prices) and the item log
// descriptions built from the item template tables. They come with the item subsystem; until then the data
// is empty and the descriptions are built from nothing.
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

// Builds the item log descriptions from the loaded item template tables; 0 when a table is missing. Main
// thread, start-up, after the tables loaded.
i32 SGlobalBuildLogItem();
// Frees them. Main thread, shut-down.
void SGlobalUnitBuildLogItem();
