/*
 * Turns the rows of the inlay tables into records that can be looked up without parsing text
 * again. The creators declare the columns, Reload loads the rows, and Build then derives the
 * records, so Build has to follow each successful load. A queryer ties a table row to its derived
 * record. For effects, the list manager supplies a rule id by list and row, and the effect queryer
 * turns that id into a row.
 */
#include "world/item/item_inlay_cfg.h"

#include <cstdio>
#include <new>

#include "world/item/item_cfgs.h"

namespace {

bool Empty(const char* text) { return !text || !*text; }

// Numbers run from 0 to n - 1. The format must hold exactly one integer conversion, and the
// finished name must fit in 64 bytes.
void DecNumbered(STabConfigCreator& c, const char* fmt, i32 n, bool text) {
    char name[64];
    for (i32 i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, fmt, i);
        if (text)
            c.DecColStr(name, 64);
        else
            c.DecColInt(name);
    }
}

}  // namespace

SItemInlayArrangeCreator SItemInlayArrange::m_Creator("./settings/item/inlay.txt");
SItemInlayEffectArrangeCreator SItemInlayEffectArrange::m_Creator("./settings/item/inlayeffect.txt");

// The declarations follow the order of SItemInlayCol: id, six groups, five statuses, three
// filters, description. Build reads columns by those numbers, so a change here needs the same
// change in the enum.
SItemInlayArrangeCreator::SItemInlayArrangeCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("item_inlay_ar_id");
    DecNumbered(*this, "item_inlay_ar_group_id_%d", 6, false);
    DecNumbered(*this, "item_inlay_ar_status_id_%d", 5, false);
    DecNumbered(*this, "item_inlay_ar_filter_id_%d", 3, true);
    DecColStr("item_inlay_ar_desc", 256);
}
ILogicCfg* SItemInlayArrangeCreator::Create() {
    return new (std::nothrow) SItemInlayArrange(GetPath(), &GetDecleration());
}

// Follows SItemInlayEffectCol in the same way, but here the stone texts come before the statuses.
SItemInlayEffectArrangeCreator::SItemInlayEffectArrangeCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("item_inlayeffect_rule_id");
    DecNumbered(*this, "item_inlayeffect_rule_stone%d", 6, true);
    DecNumbered(*this, "item_inlayeffect_rule_status_id_%d", 5, false);
}
ILogicCfg* SItemInlayEffectArrangeCreator::Create() {
    return new (std::nothrow) SItemInlayEffectArrange(GetPath(), &GetDecleration());
}

// A failed load returns 0 without building, so records are never derived from rows that did not
// load.
u32 SItemInlayArrange::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Build() : 0; }

u32 SItemInlayArrange::Build() {
    m_keys.clear();
    for (i32 r = 0; r < GetRowNum(); ++r) {
        // Keys are texts: group ids 1, 23 and 12, 3 name the same arrangement.
        std::string key;
        // Groups 1, 2, 0, 0, 0, 5 give the key "120005"; zeros are written too, so an unused group
        // still takes its place.
        for (i32 g = 0; g < 6; ++g) key += std::to_string(static_cast<i32>(GetInt(r, SIIA_GROUP_ID_0 + g)));
        SItemInlayArrangeBuildData b;
        b.row = static_cast<u32>(r);
        for (i32 t = 0; t < 3; ++t) {
            const char* text = GetStr(r, SIIA_FILTER_ID_0 + t);
            // A text that does not parse is reset to an empty descriptor, so no half-filled target
            // remains.
            if (!Empty(text) && !SItemCompoundRuleHelper::ParseTargetItemDesc(text, b.targets[t]))
                b.targets[t] = SCompoundItemDesc{};
        }
        // When two rows give the same key, the later one replaces the earlier.
        m_keys[key] = b;
    }
    return 1;
}

const SItemInlayArrangeBuildData* SItemInlayArrange::GetBuildData(const char* key) const {
    if (!key) return nullptr;
    const auto it = m_keys.find(key);
    return it == m_keys.end() ? nullptr : &it->second;
}

u32 SItemInlayEffectArrange::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Build() : 0; }

u32 SItemInlayEffectArrange::Build() {
    m_rows.assign(static_cast<size_t>(GetRowNum()), SItemInlayStoneBuildData{});
    for (i32 r = 0; r < GetRowNum(); ++r) {
        SItemInlayStoneBuildData& b = m_rows[static_cast<size_t>(r)];
        for (i32 s = 0; s < 6; ++s) {
            const char* text = GetStr(r, SIIE_STONE_0 + s);
            // The count moves on only after a successful parse, which closes gaps: texts in
            // columns 0 and 2 land in stones 0 and 1, with a count of 2.
            if (!Empty(text) && SItemCompoundRuleHelper::ParseTargetItemDesc(text, b.stones[b.stoneNum])) ++b.stoneNum;
        }
        for (i32 k = 0; k < 5; ++k) {
            const i32 id = static_cast<i32>(GetInt(r, SIIE_STATUS_ID_0 + k));
            // Statuses are not packed, because their position is looked up by stone value. Columns
            // 5, 0, 7, 0, 0 keep 7 at index 2 while statusNum is 2, so that count is no upper
            // bound for the index.
            if (id > 0) b.status[k] = id, ++b.statusNum;
        }
    }
    return 1;
}

const SItemInlayStoneBuildData* SItemInlayEffectArrange::GetItemInlayStoneBuildData(i32 row) const {
    return row >= 0 && static_cast<size_t>(row) < m_rows.size() ? &m_rows[static_cast<size_t>(row)] : nullptr;
}

SItemInlayArrangeQueryer::SItemInlayArrangeQueryer(const char* key)
    : SItemInlayArrangeQueryer(SGetItemInlayArrange(), key) {}

SItemInlayArrangeQueryer::SItemInlayArrangeQueryer(const SItemInlayArrange* table, const char* key) {
    if (!table) return;
    // The record pointer leads into the table's own map, so a queryer must not be used after that
    // table is rebuilt or destroyed.
    m_build = table->GetBuildData(key);
    if (m_build) table->GetRowQueryer(*this, static_cast<i32>(m_build->row));
}

const SCompoundItemDesc* SItemInlayArrangeQueryer::GetTargetFilter(i32 i) const {
    return m_build && i >= 0 && i < 3 ? &m_build->targets[i] : nullptr;
}

SItemInlayEffectArrangeQueryer::SItemInlayEffectArrangeQueryer(u32 ruleId)
    : SItemInlayEffectArrangeQueryer(SGetItemInlayEffectArrange(), ruleId) {}

SItemInlayEffectArrangeQueryer::SItemInlayEffectArrangeQueryer(const SItemInlayEffectArrange* table, u32 ruleId) {
    // Rule ids are taken as row positions from 1, without a look at the id column: id 1 is row 0.
    // Rows in the file therefore have to be numbered without gaps. Id 0 leaves the queryer
    // unbound.
    if (!table || ruleId == 0 || ruleId > static_cast<u32>(table->GetRowNum())) return;
    const i32 row = static_cast<i32>(ruleId) - 1;
    table->GetRowQueryer(*this, row);
    m_build = table->GetItemInlayStoneBuildData(row);
}

const SCompoundItemDesc* SItemInlayEffectArrangeQueryer::GetStoneFilter(i32 i) const {
    return m_build && i >= 0 && i < 6 ? &m_build->stones[i] : nullptr;
}

SItemInlayEffectCfgCreator::SItemInlayEffectCfgCreator(const char* path) : STabConfigCreator(path) {
    // The only column, which GetInlayEffectIDByIdx reads as column 0.
    DecColInt("inlay_effect_cfg_id");
}
ILogicCfg* SItemInlayEffectCfgCreator::Create() {
    return new (std::nothrow) SItemInlayEffectCfg(GetPath(), &GetDecleration());
}

i32 SItemInlayEffectTabMgr::GetInlayEffectNum(u32 t) const {
    const SItemInlayEffectCfg* c = List(t);
    return c ? c->GetRowNum() : 0;
}

// The 0 given for a bad list or row is also the id that the effect queryer refuses, so it can be
// passed on unchecked.
u32 SItemInlayEffectTabMgr::GetInlayEffectIDByIdx(u32 t, i32 e) const {
    const SItemInlayEffectCfg* c = List(t);
    return c && e >= 0 && e < c->GetRowNum() ? c->GetInt(e, 0) : 0;
}
