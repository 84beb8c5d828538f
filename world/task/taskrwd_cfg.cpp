/*
 * Declares the seven-column layout shared by the reward item tables, enters up to ten of them at
 * set-up and answers lookups by table number. RegSelf has to run first, since the lookups read the
 * readers and totals it fills. Callers count tables and rows from 1, while the arrays and the
 * table rows underneath count from 0.
 */
#include "world/task/taskrwd_cfg.h"

#include <new>

// The declaration order must match STaskRwdItemCol, because cells are read by that index:
// STRI_LOSE_ITEMWEIGHT is 5, the sixth column declared here.
STaskRwdItemSetCreator::STaskRwdItemSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("taskwrditem_id");
    DecColStr("taskwrditem_win_itemid", 64);
    DecColInt("taskwrditem_win_itemweight");
    DecColInt("taskwrditem_win_item_isbanner");
    DecColStr("taskwrditem_lose_itemid", 64);
    DecColInt("taskwrditem_lose_itemweight");
    DecColInt("taskwrditem_lose_item_isbanner");
}

ILogicCfg* STaskRwdItemSetCreator::Create() {
    return new (std::nothrow) STaskRwdItemCfg(GetPath(), &GetDecleration());
}

u32 STaskRwdItemMgr::RegSelf(SCfgNameMap& map) {
    u32 n = 0;
    for (u32 i = 0; i < kTables; ++i) {
        m_readers[i] = map.EnterId("taskrewarditem%d", static_cast<i32>(i) + 1);
        // Cleared ahead of the missing-table check, so registering again starts the sums from zero
        // and an absent table reports a weight of 0.
        m_winTotal[i] = m_loseTotal[i] = 0;
        if (!m_readers[i]) continue;
        ++n;
        // Taken once: a later hot update changes the rows, not the totals.
        if (const STaskRwdItemCfg* t = static_cast<const STaskRwdItemCfg*>(m_readers[i]->GetCfg())) {
            for (i32 r = 0; r < t->GetRowNum(); ++r) {
                m_winTotal[i] += t->GetInt(r, STRI_WIN_ITEMWEIGHT);
                m_loseTotal[i] += t->GetInt(r, STRI_LOSE_ITEMWEIGHT);
            }
        }
    }
    return n;
}

i32 STaskRwdItemMgr::IsValidTaskRwdItem(u32 n) const { return n >= 1 && n <= kTables && m_readers[n - 1] ? 1 : 0; }

i32 STaskRwdItemMgr::GetWinTotalWeight(u32 n) const {
    return n >= 1 && n <= kTables ? static_cast<i32>(m_winTotal[n - 1]) : 0;
}

i32 STaskRwdItemMgr::GetLoseTotalWeight(u32 n) const {
    return n >= 1 && n <= kTables ? static_cast<i32>(m_loseTotal[n - 1]) : 0;
}

STaskRwdItemCfg* STaskRwdItemMgr::GetCfg(u32 n) const {
    if (n < 1 || n > kTables || !m_readers[n - 1]) return nullptr;
    return static_cast<STaskRwdItemCfg*>(m_readers[n - 1]->GetCfg());
}

i32 STaskRwdItemMgr::GetTaskRwdItemNum(u32 n) const {
    const STaskRwdItemCfg* t = GetCfg(n);
    return t ? t->GetRowNum() : 0;
}

STabRowQueryer STaskRwdItemMgr::GetTaskRwdItemInfo(u32 n, u32 row) const {
    STabRowQueryer q;
    const STaskRwdItemCfg* t = GetCfg(n);
    // Row 0 is refused first, because the unsigned subtraction would wrap.
    if (t && row >= 1) t->GetRowQueryer(q, static_cast<i32>(row - 1));
    return q;
}
