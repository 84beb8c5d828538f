// The task reward item tables "taskrewarditem1".."taskrewarditem10": optional tables of items a won or lost
// contest can award, with draw weights and announcement flags; and the world list's sub-manager of them, which
// holds each world core's readers and the win and lose weight totals taken when the list was set up.
#pragma once
#include "core/cfg_list.h"
#include "core/tab_config.h"
#include "platform/base.h"

enum STaskRwdItemCol : i32 {
    STRI_ID = 0,
    STRI_WIN_ITEMID = 1,
    STRI_WIN_ITEMWEIGHT = 2,
    STRI_WIN_ITEM_ISBANNER = 3,
    STRI_LOSE_ITEMID = 4,
    STRI_LOSE_ITEMWEIGHT = 5,
    STRI_LOSE_ITEM_ISBANNER = 6,
};

class STaskRwdItemCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
};

// One creator per table, all over the same seven columns.
class STaskRwdItemSetCreator : public STabConfigCreator {
public:
    explicit STaskRwdItemSetCreator(const char* path = "");
    ILogicCfg* Create() override;
};

class STaskRwdItemMgr final : public ICfgSubMgr {
public:
    enum { kTables = 10 };
    // Enters the readers of the registered tables and sums each table's win and lose weights once.
    u32 RegSelf(SCfgNameMap& map) override;

    // Table n is 1..10.
    i32 IsValidTaskRwdItem(u32 n) const;
    // 0 for n outside 1..10.
    i32 GetWinTotalWeight(u32 n) const;
    i32 GetLoseTotalWeight(u32 n) const;
    // The row count; 0 for n outside 1..10 or a missing table.
    i32 GetTaskRwdItemNum(u32 n) const;
    // A view of row `row` (1-based) of table n; unbound for row 0, rows beyond the table or a missing table.
    STabRowQueryer GetTaskRwdItemInfo(u32 n, u32 row) const;
    // The current version of table n; null outside 1..10 or without a table.
    STaskRwdItemCfg* GetCfg(u32 n) const;

private:
    ILogicCfgReader* m_readers[kTables] = {};
    u32 m_winTotal[kTables] = {};
    u32 m_loseTotal[kTables] = {};
};
