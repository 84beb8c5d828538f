/*
 * Loads a table of integer rules and groups its row numbers by mode, so a rule is reached by mode
 * and ordinal without a scan. The creator declares the columns and makes the set; a reload loads
 * the table first and only then rebuilds the index, which the entry queryers use to bind
 * themselves to one row.
 */
#include "world/npc/npc_pkrelation_cfg.h"

#include <new>

#include "world/npc/npc_cfgs.h"

SNpcPKRelationSetCreator::SNpcPKRelationSetCreator(const char* path) : STabConfigCreator(path) {
    for (const char* n : {"npcpk_mode", "npcpk_cond", "npcpk_match", "npcpk_result", "npcpk_switch"}) DecColInt(n);
}

ILogicCfg* SNpcPKRelationSetCreator::Create() {
    return new (std::nothrow) SNpcPKRelationSet(GetPath(), &GetDecleration());
}

u32 SNpcPKRelationSet::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Index() : 0; }

u32 SNpcPKRelationSet::Index() {
    for (i32& c : m_count) c = 0;
    for (i32 r = 0; r < GetRowNum(); ++r) {
        i32 mode = static_cast<i32>(GetInt(r, SNPK_MODE));
        i32 result = static_cast<i32>(GetInt(r, SNPK_RESULT));
        i32 sw = static_cast<i32>(GetInt(r, SNPK_SWITCH));
        // A row outside these ranges is skipped without failing the load. The mode test must
        // precede the use of mode as an array index.
        if (mode < 0 || mode >= kModes || result < 0 || result > 16 || sw > 2) continue;
        if (m_count[mode] < kMaxRules) m_rows[mode][m_count[mode]++] = r;
    }
    return 1;
}

void SNpcPKRelationSet::GetPKRelationContent(i32 mode, i32 k, STabRowQueryer& row) const {
    if (mode < 0 || mode >= kModes || k < 0 || k >= m_count[mode]) return;
    GetRowQueryer(row, m_rows[mode][k]);
}

SNpcPKRelationEntryQueryer::SNpcPKRelationEntryQueryer(i32 mode, i32 k)
    : SNpcPKRelationEntryQueryer(SGetPKRelationSet(), mode, k) {}

SNpcPKRelationEntryQueryer::SNpcPKRelationEntryQueryer(const SNpcPKRelationSet* set, i32 mode, i32 k) {
    if (set) set->GetPKRelationContent(mode, k, *this);
}
