/*
 * Describes the columns and keys of the constellation tables and settings, and derives quick
 * lookups from the loaded rows. Each creator declares a layout and makes the matching config
 * object; a table's Reload then loads the rows and runs Build, which computes weight totals or
 * sorts stars by sign. Getters address columns by number, so the declaration order and the column
 * constants must change together. A sign is an index below kConstellSigns, and in the
 * constellation table it is also the row number.
 */
#include "world/society/constellation_cfgs.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "world/society/society_cfgs.h"

namespace {

i32 IntAt(const STabConfigHelper& t, i32 row, i32 col) { return static_cast<i32>(t.GetInt(row, col)); }

// Numbering starts at 0, so a count of 3 declares suffixes 0, 1 and 2. The columns end up side by
// side, which lets readers use a first column plus an offset. The format must hold exactly one
// integer placeholder.
void DecNumbered(STabConfigCreator& c, const char* fmt, i32 count) {
    char name[64];
    for (i32 i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, fmt, i);
        c.DecColInt(name);
    }
}

}  // namespace

SConstellationSetCreator::SConstellationSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("constellation_id");
    DecColStr("constellation_name", 64);
    DecColInt("constellation_status_id");
    DecColStr("constellation_date_desc", 64);
    DecColStr("constellation_base_desc", 256);
    DecColStr("constellation_detail_desc", 256);
    DecNumbered(*this, "constellation_speedmatch_weight_%d", kConstellSigns);
    DecColStr("constellation_stamp_present", 64);
    DecColStr("constellation_stamp_funcpresent", 64);
    DecColInt("constellation_stamp_finishstatus");
    // The three types come first and then the three values, not in pairs; the getters reach them
    // as SCNC_STAMP_ATTR0 + k and SCNC_STAMP_VAL0 + k.
    DecNumbered(*this, "constellation_stamp_addattr%d", 3);
    DecNumbered(*this, "constellation_stamp_addattrval%d", 3);
}
// An allocation failure comes back as null instead of an exception.
ILogicCfg* SConstellationSetCreator::Create() { return new (std::nothrow) SConstellationSet(GetPath(), &GetDecleration()); }

SConstellStarSetCreator::SConstellStarSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("constellstar_id");
    DecColStr("constellstar_name", 64);
    for (const char* c : {"constellstar_type", "constellstar_orderid", "constellstar_sucess_pro", "constellstar_addattr",
                          "constellstar_addattrval", "constellstar_consume_point", "constellstar_consume_exp",
                          "constellstar_consume_money"})
        DecColInt(c);
}
ILogicCfg* SConstellStarSetCreator::Create() { return new (std::nothrow) SConstellStarSet(GetPath(), &GetDecleration()); }

SConstellBuffSetCreator::SConstellBuffSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("constell_buff_id");
    // The second column, which SConstellBuffSet::Build reads as column 1.
    DecColInt("constell_buff_weight");
}
ILogicCfg* SConstellBuffSetCreator::Create() { return new (std::nothrow) SConstellBuffSet(GetPath(), &GetDecleration()); }

SConstellCfgCreator::SConstellCfgCreator(const char* path) : SIniConfigCreator(path) {
    BeginDecSection("ConstellCommonVar");
    DecKeyInt("everyday_stampcnt");
    DecKeyStr("etched_itemid", 64);
    DecKeyInt("etched_max_usecnt");
    DecKeyInt("etched_addpro");
    DecKeyInt("stamp_maxlv");
    EndDecSection();
}
ILogicCfg* SConstellCfgCreator::Create() { return new (std::nothrow) SConstellCfg(GetPath(), &GetSections()); }

// Build runs only after the rows were loaded; a failed load returns 0 and leaves the totals alone.
u32 SConstellationSet::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Build() : 0; }

u32 SConstellationSet::Build() {
    for (i32 s = 0; s < kConstellSigns; ++s) {
        // Reset before the row check, so a sign without a row has a total of 0 and not one from an
        // earlier build.
        m_total[s] = 0;
        if (s >= GetRowNum()) continue;
        for (i32 j = 0; j < kConstellSigns; ++j) {
            const i32 w = IntAt(*this, s, SCNC_WEIGHT0 + j);
            // Weights of zero or less add nothing: 3, 0, -2 and 5 give 8.
            if (w > 0) m_total[s] += w;
        }
    }
    return 1;
}

i32 SConstellationSet::GetStampAddAttrType(i32 sign, i32 k) const {
    // Both limits are needed, since the table may have fewer rows than there are signs.
    if (sign < 0 || sign >= kConstellSigns || k < 0 || k > 2 || sign >= GetRowNum()) return -1;
    return IntAt(*this, sign, SCNC_STAMP_ATTR0 + k);
}

i32 SConstellationSet::GetStampAddAttrVal(i32 sign, i32 k) const {
    if (sign < 0 || sign >= kConstellSigns || k < 0 || k > 2 || sign >= GetRowNum()) return 0;
    return IntAt(*this, sign, SCNC_STAMP_VAL0 + k);
}

u32 SConstellStarSet::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Build() : 0; }

u32 SConstellStarSet::Build() {
    std::vector<std::pair<i32, i32>> bySign[kConstellSigns];  // (order id, star id)
    for (i32 row = 0; row < GetRowNum(); ++row) {
        const i32 sign = IntAt(*this, row, SCSC_TYPE);
        // Skips rows with an unknown sign, which would index outside the array.
        if (sign < 0 || sign >= kConstellSigns) continue;
        bySign[sign].emplace_back(IntAt(*this, row, SCSC_ORDER), IntAt(*this, row, SCSC_ID));
    }
    for (i32 s = 0; s < kConstellSigns; ++s) {
        // Sorts by order id alone, and equal ids keep their table order: (2, 11), (1, 12), (2, 13)
        // as order and star id give the stars 12, 11, 13.
        std::stable_sort(bySign[s].begin(), bySign[s].end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Emptied first, so that building again does not append to the old list.
        m_stars[s].clear();
        for (const auto& e : bySign[s]) m_stars[s].push_back(e.second);
    }
    return 1;
}

i32 SConstellStarSet::GetStarNum(i32 sign) const {
    return sign >= 0 && sign < kConstellSigns ? static_cast<i32>(m_stars[sign].size()) : 0;
}

i32 SConstellStarSet::GetStarId(i32 sign, i32 index) const {
    // This also covers a bad sign: GetStarNum gives 0 for it, so no index passes and the array is
    // not touched. Star id 0 stands for no star.
    if (index < 0 || index >= GetStarNum(sign)) return 0;
    return m_stars[sign][static_cast<size_t>(index)];
}

i32 SConstellStarSet::GetStarAddAttrType(i32 sign, i32 index) const {
    STabRowQueryer q;
    // A bad sign or index goes into the lookup as star id 0. When no row is found the type is -1,
    // while the value getter below gives 0.
    return GetStarRow(GetStarId(sign, index), q) ? static_cast<i32>(q.GetInt(SCSC_ATTR)) : -1;
}

i32 SConstellStarSet::GetStarAddAttrVal(i32 sign, i32 index) const {
    STabRowQueryer q;
    return GetStarRow(GetStarId(sign, index), q) ? static_cast<i32>(q.GetInt(SCSC_ATTRVAL)) : 0;
}

u32 SConstellBuffSet::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Build() : 0; }

u32 SConstellBuffSet::Build() {
    m_total = 0;
    for (i32 row = 0; row < GetRowNum(); ++row) {
        const i32 w = IntAt(*this, row, 1);
        if (w > 0) m_total += w;
    }
    return 1;
}

SConstellStarQueryer::SConstellStarQueryer(i32 id) {
    // Without a loaded table or a matching row the queryer is not placed on a star, so callers
    // must check it before reading.
    if (const SConstellStarSet* t = SGetConstellStarSet()) t->GetStarRow(id, *this);
}

SConstellationQueryer::SConstellationQueryer(i32 sign) {
    const SConstellationSet* t = SGetConstellationSet();
    if (t && sign >= 0 && sign < kConstellSigns) t->GetRowQueryer(*this, sign);
}
