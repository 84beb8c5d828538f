/*
 * Declares the columns of four ranking tables and answers queries on them. Each creator fixes the
 * column order that the matching column enum indexes by number, then makes the table object. The
 * rank list goes further: Reload reads the rows, fetches two other tables and has Build compile
 * everything into m_entries, which the getters read instead of the raw rows. The getters find an
 * entry by id - 1, so ids have to run from 1 in entry order.
 */
#include "records/rank_cfgs.h"

#include <cstdio>
#include <new>

#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/tab_numbered_cols.h"
#include "records/instance_maps.h"

namespace {

// These numbers must follow the declaration order in SRankListSetCreator. Seven display columns of
// 5 fields fill 12 to 46, so labels start at 47; seven labels of 4 fields end at 74.
enum SRankListCol : i32 {
    RLC_ID = 0,
    RLC_NAME = 1,
    RLC_DESC = 2,
    RLC_GROUP = 3,
    RLC_ENABLE = 4,
    RLC_TYPE = 5,
    RLC_SCORE_TYPE = 6,
    RLC_ORDER = 7,
    RLC_DATATYPE = 8,
    RLC_GAINS = 9,
    RLC_CACHE = 10,
    RLC_SHOW_TYPE = 11,
    RLC_COL_FIRST = 12,   // + 5c: control type, string type, string id, name, width
    RLC_LABEL_FIRST = 47,  // + 4j: name, score type, gains id, banner
};

// Cuts the text to size - 1 bytes and always terminates it, so a 17-byte name keeps 16 bytes; null
// becomes an empty string.
void CopyName(char* out, size_t size, const char* in) { std::snprintf(out, size, "%s", in ? in : ""); }

// The display columns of a row with a width above 0, in order.
void FillCols(SRankListEntry& e, const STabConfigHelper& t, i32 row) {
    // Kept columns are packed: if only columns 0 and 2 have a width, they become cols[0] and
    // cols[1].
    for (i32 c = 0; c < kRankListCols; ++c) {
        const i32 width = static_cast<i32>(t.GetInt(row, RLC_COL_FIRST + 5 * c + 4));
        if (width <= 0) continue;
        SRankListEntry::SCol& col = e.cols[e.colCount++];
        col.width = static_cast<u8>(width);
        CopyName(col.name, sizeof col.name, t.GetStr(row, RLC_COL_FIRST + 5 * c + 3));
    }
}

// One label of a row when its name is not empty.
void AddLabel(SRankListEntry& e, const STabConfigHelper& t, i32 row, i32 j, u32 scoreType) {
    // Skipping an empty name moves later labels down, so the label number the getters take is the
    // packed position and not the table's j.
    const char* name = t.GetStr(row, RLC_LABEL_FIRST + 4 * j);
    if (!name || !*name) return;
    SRankListEntry::SLabel& l = e.labels[e.labelCount++];
    CopyName(l.name, sizeof l.name, name);
    l.scoreType = scoreType;
    l.gainsId = static_cast<u8>(t.GetInt(row, RLC_LABEL_FIRST + 4 * j + 2));
    l.banner = static_cast<u8>(t.GetInt(row, RLC_LABEL_FIRST + 4 * j + 3));
}

}  // namespace

SRankListSetCreator::SRankListSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("ranklist_id");
    DecColStr("ranklist_name", 64);
    DecColStr("ranklist_desc", 64);
    for (const char* col : {"ranklist_group_id", "ranklist_enable", "ranklist_type", "ranklist_score_type_id",
                            "ranklist_orderid", "ranklist_datatype", "ranklist_gains_id", "ranklist_isofen_lookover",
                            "ranklist_show_type"}) {
        DecColInt(col);
    }
    // Fields within one call alternate per number (type 1, string type 1, and so on, then type 2),
    // which is what the 5 * c and 4 * j offsets rely on.
    SDecNumberedCols(*this, kRankListCols,
                     {{"ranklist_col_uictrltype_%d"}, {"rkls_col_strrestype_%d"}, {"ranklist_col_strresid_%d"},
                      {"ranklist_col_name_%d", 64}, {"ranklist_col_width_scale_%d"}});
    SDecNumberedCols(*this, kRankListLabels,
                     {{"ranklist_label_name_%d", 64}, {"ranklist_label_score_type_id%d"}, {"ranklist_label_gains_id%d"},
                      {"ranklist_label_is_shou_banner%d"}});
}
ILogicCfg* SRankListSetCreator::Create() { return new (std::nothrow) SRankListSet(GetPath(), &GetDecleration()); }

u32 SRankListSet::Reload(const ILogicCfg* old) {
    if (!STabConfigHelper::Reload(old)) return 0;
    // Dropped before the other tables are looked up, so a reload that fails below leaves no
    // entries instead of ones that disagree with the new rows.
    m_entries.clear();
    if (GetRowNum() == 0) return 1;
    SCfgHold choice("InstanceChoice");
    SCfgHold maps("MapTemplate");
    // The cast gives null both for an absent table and for one of another class, so one test
    // covers both. The pointers come from the holds, which stay in scope until Build returns.
    const IInstanceMapSet* inst = dynamic_cast<const IInstanceMapSet*>(choice.Get());
    const STabConfigHelper* tmpl = dynamic_cast<const STabConfigHelper*>(maps.Get());
    if (!inst || !tmpl) {
        SWriteLogicCfgLog("RankList needs the InstanceChoice and MapTemplate tables, which are not loaded");
        return 0;
    }
    return Build(inst->GetTotalMaps(), tmpl);
}

u32 SRankListSet::Build(const std::set<u32>& instanceMaps, const STabConfigHelper* mapTemplates) {
    // Entries must start fresh: FillCols and AddLabel append at colCount and labelCount, and a
    // second Build over old entries would run past the fixed arrays.
    m_entries.clear();
    const i32 rows = GetRowNum();
    if (rows == 0) return 1;
    // Table rows come first, then one entry per instance map.
    m_entries.resize(static_cast<size_t>(rows) + instanceMaps.size());
    // The set is ordered, so this is the lowest map id in the upper 16 bits. With lowest map 5,
    // base is 327680; a type 12 row gets score type 327681, and its labels 0, 1 and 2 get 327682,
    // 327681 and 327680.
    const u32 base = instanceMaps.empty() ? 0u : *instanceMaps.begin() << 16;
    for (i32 r = 0; r < rows; ++r) {
        SRankListEntry& e = m_entries[static_cast<size_t>(r)];
        CopyName(e.name, sizeof e.name, GetStr(r, RLC_NAME));
        CopyName(e.desc, sizeof e.desc, GetStr(r, RLC_DESC));
        e.id = GetInt(r, RLC_ID);
        e.enabled = static_cast<u8>(GetInt(r, RLC_ENABLE));
        e.type = static_cast<u8>(GetInt(r, RLC_TYPE));
        e.dataType = static_cast<u8>(GetInt(r, RLC_DATATYPE));
        e.cacheFlag = static_cast<u8>(GetInt(r, RLC_CACHE));
        e.groupId = static_cast<i32>(GetInt(r, RLC_GROUP));
        e.orderId = static_cast<i32>(GetInt(r, RLC_ORDER));
        e.gainsId = static_cast<i32>(GetInt(r, RLC_GAINS));
        e.showType = static_cast<u8>(GetInt(r, RLC_SHOW_TYPE));
        const bool inst = e.type == kRankListInstType;
        e.scoreType = inst ? (base | 1u) : GetInt(r, RLC_SCORE_TYPE);
        FillCols(e, *this, r);
        for (i32 j = 0; j < kRankListLabels; ++j) {
            const i32 st = static_cast<i32>(GetInt(r, RLC_LABEL_FIRST + 4 * j + 1));
            // A negative score type is stored as 0, which makes GetScoreType fall back to the
            // list's own.
            AddLabel(e, *this, r, j, inst ? (base | static_cast<u32>(2 - j)) : static_cast<u32>(st < 0 ? 0 : st));
        }
    }
    // Instance ids continue from the last row's id. With 20 rows ending in id 20 and maps 5 and 9,
    // the entries at index 20 and 21 get ids 21 and 22, which keeps id - 1 equal to the index. A
    // last id other than the row count would break that lookup.
    const u32 lastId = GetInt(rows - 1, RLC_ID);
    const i32 t = kRankListInstTemplateRow;  // a missing row reads -1 and ""
    u32 k = 0;
    // Ids follow ascending map order, so adding a lower map shifts the ids of the lists after it.
    for (u32 m : instanceMaps) {
        SRankListEntry& e = m_entries[static_cast<size_t>(rows) + k];
        // Map m is read from row m - 1 of the template table; without that table the name stays
        // empty.
        CopyName(e.name, sizeof e.name, mapTemplates ? mapTemplates->GetStr(static_cast<i32>(m) - 1, 1) : "");
        CopyName(e.desc, sizeof e.desc, GetStr(t, RLC_DESC));
        e.gainsId = static_cast<i32>(GetInt(t, RLC_GAINS));
        e.showType = static_cast<u8>(GetInt(t, RLC_SHOW_TYPE));
        e.id = lastId + 1 + k;
        e.enabled = 1;
        e.type = kRankListInstType;
        e.cacheFlag = 1;
        e.groupId = 1000;
        e.orderId = 1000;
        e.scoreType = m << 16;
        // If the table has fewer than 14 rows, the template's widths read -1 and its label names
        // are empty, so the instance lists get no columns and no labels.
        FillCols(e, *this, t);
        for (i32 j = 0; j < 3; ++j) AddLabel(e, *this, t, j, (m << 16) | static_cast<u32>(2 - j));
        ++k;
    }
    return 1;
}

// Takes a 0-based index, unlike the getters below, which take a list id.
u32 SRankListSet::GetRankListId(u32 index) const {
    const SRankListEntry* e = GetRankListBuildData(index);
    return e ? e->id : 0;
}
u32 SRankListSet::IsRankListEnable(u32 id) const {
    const SRankListEntry* e = Entry(id);
    return e ? e->enabled : 0;
}
i32 SRankListSet::GetRankListType(u32 id) const {
    const SRankListEntry* e = Entry(id);
    return e ? e->type : -1;
}
i32 SRankListSet::GetRankListDataType(u32 id) const {
    const SRankListEntry* e = Entry(id);
    return e ? e->dataType : -1;
}
const char* SRankListSet::GetRankListName(u32 id) const {
    const SRankListEntry* e = Entry(id);
    return e ? e->name : "";
}
// -1 tells an unknown list from a known one without labels, which gives 0.
i32 SRankListSet::GetRankListLabelCnt(u32 id) const {
    const SRankListEntry* e = Entry(id);
    return e ? e->labelCount : -1;
}
const char* SRankListSet::GetRankListLabelDesc(u32 id, i32 label) const {
    const SRankListEntry* e = Entry(id);
    return e && label >= 0 && label < e->labelCount ? e->labels[label].name : "";
}
u32 SRankListSet::GetScoreType(u32 id, i32 label) const {
    const SRankListEntry* e = Entry(id);
    if (!e) return 0;
    if (label >= 0 && label < e->labelCount && e->labels[label].scoreType > 0) return e->labels[label].scoreType;
    return e->scoreType;
}
// The first match wins. Only the labels' stored values are compared, so a label that borrows the
// list's score type in GetScoreType is not found by that type here.
const char* SRankListSet::GetRankListLabelDescByScoreType(u32 id, u32 scoreType) const {
    const SRankListEntry* e = Entry(id);
    if (!e) return "";
    for (i32 j = 0; j < e->labelCount; ++j) {
        if (e->labels[j].scoreType == scoreType) return e->labels[j].name;
    }
    return "";
}
// A valid label's gains id is returned even when it is 0; unlike GetScoreType, there is no
// fallback to the list's value then.
i32 SRankListSet::GetRankGainsID(u32 id, i32 label) const {
    const SRankListEntry* e = Entry(id);
    if (!e) return 0;
    return label >= 0 && label < e->labelCount ? e->labels[label].gainsId : e->gainsId;
}
u32 SRankListSet::IsShowFirstBanner(u32 id, i32 label) const {
    const SRankListEntry* e = Entry(id);
    return e && label >= 0 && label < e->labelCount ? e->labels[label].banner : 0;
}

// Items and titles are declared in two calls so that each forms one block, items at 3 to 12 and
// titles at 13 to 22; a single call would alternate them and break SRankWrdCol.
SRankWrdSetCreator::SRankWrdSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("rankwrd_id");
    DecColStr("rankwrd_desc", 64);
    DecColInt("rankwrd_is_gains_item");
    SDecNumberedCols(*this, 10, {{"rankwrd_gains_item%d", 64}});
    SDecNumberedCols(*this, 10, {{"rankwrd_gains_title%d", 64}});
    DecColStr("rankwrd_gains_title_other", 64);
}
ILogicCfg* SRankWrdSetCreator::Create() { return new (std::nothrow) SRankWrdSet(GetPath(), &GetDecleration()); }

SScoreSetCreator::SScoreSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("score_attr_id");
    DecColInt("score_attr_sync");
    DecColInt("score_attr_rwd");
}
ILogicCfg* SScoreSetCreator::Create() { return new (std::nothrow) SScoreSet(GetPath(), &GetDecleration()); }

// Score type 0 has no row and is refused first. The row count test matters because a missing row
// reads -1, which would otherwise count as nonzero.
u32 SScoreSet::IsSync(u32 scoreType) const {
    const i32 row = static_cast<i32>(scoreType) - 1;
    return scoreType >= 1 && row < GetRowNum() && static_cast<i32>(GetInt(row, SCORE_COL_SYNC)) != 0 ? 1 : 0;
}
// Takes the row and not the score type: for score type 4 the caller passes 3.
i32 SScoreSet::GetRwd(i32 row) const {
    return row >= 0 && row < GetRowNum() ? static_cast<i32>(GetInt(row, SCORE_COL_RWD)) : 0;
}

// The order here is the numbering of SScoreTypeCol; a new column in between shifts the ones after
// it.
SScoreTypeSetCreator::SScoreTypeSetCreator(const char* path) : STabConfigCreator(path) {
    for (const char* col : {"rank_type", "rank_point_type", "rank_eq_filter", "rank_range_filter_min",
                            "rank_range_filter_max", "rank_sort", "rank_sort_extra"}) {
        DecColInt(col);
    }
}
ILogicCfg* SScoreTypeSetCreator::Create() { return new (std::nothrow) SScoreTypeSet(GetPath(), &GetDecleration()); }

// Each accessor names the table's world slot, its center slot and the class expected there; a
// table whose class changes needs the same change here, or the accessor gives null.
SRankListSet* SGetRankListSet() { return SGetCoreCfgChecked<SRankListSet>(SWCP_RankList, SCCP_RankList); }
SScoreSet* SGetScoreSet() { return SGetCoreCfgChecked<SScoreSet>(SWCP_Score, SCCP_Score); }
SScoreTypeSet* SGetScoreTypeSet() { return SGetCoreCfgChecked<SScoreTypeSet>(SWCP_pointrank, SCCP_pointrank); }
SRankWrdSet* SGetRankWrdSet() { return SGetCoreCfgChecked<SRankWrdSet>(SWCP_Rankwrd, SCCP_Rankwrd); }
