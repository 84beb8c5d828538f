/*
 * Registers the item tables, turns template ids into table rows and builds the list of logged
 * items. At start-up SGlobalReqItemTemplates registers the tables with creators that declare their
 * columns, then SGlobalBuildLogItem numbers the rows to be logged. Each core's SItemTemplateMgr
 * enters the same names in RegSelf and keeps the readers, so registration has to come first. A
 * lookup goes from id to slot, to reader, to the reader's current table, and ends in a row handle.
 * That handle may point into g_LogList, which the cores share without a lock and which must stay
 * unchanged while they run.
 */
#include "world/item/itemtemplate.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "core/cfg_standin.h"
#include "core/tab_numbered_cols.h"
#include "core/ini_config.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"

namespace {

struct SNamedFile {
    const char* name;
    const char* file;
    i32 slot;  // template slot, or batch detail (-1 the stone batch)
};

// Registration order; slot 0 horse, d + 1 equipment detail d, 28..32 medicine, quest, material, target, stone.
const SNamedFile kTemplates[SITEM_TEMPLATE_TABLES] = {
    {"itemhorse", "horse", 0},
    {"itemarmorup", "armorup", 3},
    {"itemarmordown", "armordown", 4},
    {"itemhelm", "helm", 2},
    {"itemboot", "boot", 6},
    {"itemshoulder", "shoulder", 10},
    {"itemmantle", "mantle", 9},
    {"itemearring", "earring", 11},
    {"itemring", "ring", 7},
    {"itemcuff", "cuff", 5},
    {"itempendant", "pendant", 8},
    {"itemmedicine", "medicine", 28},
    {"itemquest", "quest", 29},
    {"itemmaterial", "material", 30},
    {"itemtarget", "target", 31},
    {"itemchest", "chest", 12},
    {"itemtail", "tail", 13},
    {"itemhair", "hair", 14},
    {"itemface", "face", 15},
    {"itemnamebound", "namebound", 16},
    {"itematker", "val_atker", 17},
    {"itemlifer", "val_lifer", 18},
    {"itemdefender", "val_dfder", 19},
    {"itemmagicer", "val_magier", 20},
    {"itemexploder", "val_exploder", 21},
    {"itemexploddfder", "val_explodedfder", 22},
    {"itemrecover", "val_recover", 23},
    {"itemprotector", "val_protector", 24},
    {"itemspeeder", "val_speeder", 25},
    {"itemstone", "stones", 32},
    {"ridesit", "ride_sit", 26},
    {"ridedrop", "ride_drop", 27},
};
// These slots are the equipment detail itself, without the offset of the template slots: detail 16
// is slot 16 here and slot 17 in kTemplates. Some file names occur in both arrays and are kept
// apart by their directory.
const SNamedFile kBatches[SITEM_RANDOMBATCH_TABLES] = {
    {"rand_itemstone", "stones", -1},
    {"rand_itematker", "val_atker", 16},
    {"rand_itemlifer", "val_lifer", 17},
    {"rand_itemdefender", "val_dfder", 18},
    {"rand_itemmagicer", "val_magier", 19},
    {"rand_itemexploder", "val_exploder", 20},
    {"rand_itemexploddfder", "val_explodedfder", 21},
    {"rand_itemrecover", "val_recover", 22},
    {"rand_itemprotector", "val_protector", 23},
    {"rand_itemspeeder", "val_speeder", 24},
    {"rand_ride_sit", "equip_val_sit", 25},
    {"rand_ride_drop", "equip_val_drop", 26},
};

// Template slots of genres 1..6.
constexpr i32 kGenreSlot[7] = {-1, 28, 30, 29, 31, 0, 32};

STabConfigCreator* MakeTemplateCreator(const char* path) { return new (std::nothrow) SItemTemplateCreator(path); }
STabConfigCreator* MakeBatchCreator(const char* path) { return new (std::nothrow) SItemRandomBatchSetCreator(path); }

// The log-item list: written once before the cores run, read-only afterwards.
struct SLogItemList {
    SItemTemplateId ids[SITEM_LOG_LIST_SIZE];
    i32 count = 0;
    // Per genre 1..4 (medicine, material, quest, target): one index per start-up row.
    std::unique_ptr<i32[]> idx[7];
    // Length of each idx array, 0 where there is none. Both are subscripted by the genre itself,
    // hence seven entries although only 1..4 are filled.
    i32 rows[7] = {};
};
SLogItemList g_LogList;

// The reader is asked again on each lookup, so the manager follows whichever table version it
// gives at that moment. A slot that no table fills passes through as null.
ILogicCfg* CfgOf(const ILogicCfgReader* r) { return r ? r->GetCfg() : nullptr; }

}  // namespace

// The calls must follow SITEM_TEMPLATE_COL exactly, since a column's index is its place in the
// sequence. A column inserted before item_attr_lvreq, index 33, would shift that one and all later
// ones, and the SITC_ values would then read the wrong data.
SItemTemplateCreator::SItemTemplateCreator(const char* path) : STabConfigCreator(path) {
    auto i = [&](const char* n) { DecColInt(n); };
    auto t = [&](const char* n, u32 len) { DecColStr(n, len); };
    t("item_attr_name", 32);
    i("item_attr_general");
    i("item_attr_detail");
    i("item_attr_particualr");
    i("item_attr_level");
    i("item_attr_objtype");
    t("item_attr_intro", 1024);
    t("item_attr_image", 64);
    t("item_attr_miniimage", 64);
    for (const char* n : {"item_attr_color", "item_attr_quality", "item_attr_repairprice", "item_attr_sellprice",
                          "item_attr_statck", "item_attr_durability"})
        i(n);
    t("item_attr_target", 64);
    for (const char* n : {"item_attr_status_0", "item_attr_bs_nobroken_status", "item_attr_group",
                          "item_attr_cdtime", "item_attr_actiontime", "item_attr_log_lv", "item_attr_figure_part"})
        i(n);
    // One call with two patterns alternates them per number: prof0_man is 23, prof0_woman 24,
    // prof1_man 25, up to 32.
    SDecNumberedCols(*this, 5, {{"item_attr_res_prof%d_man"}, {"item_attr_res_prof%d_woman"}});
    i("item_attr_lvreq");
    t("item_attr_reqpro", 64);
    for (const char* n : {"item_attr_candiscard", "item_attr_canexchange", "item_attr_cansell", "item_attr_dropmode",
                          "item_attr_restrictcount", "item_attr_equipbind", "item_attr_pickupbind",
                          "item_attr_usetype", "item_attr_armorset_id", "item_attr_dlg_id"})
        i(n);
    t("item_attr_inlay_desc", 40);
    i("item_attr_flags");
    i("item_attr_useaction");
    SDecNumberedCols(*this, 3, {{"item_attr_cate_%d"}});
    SDecNumberedCols(*this, 3, {{"item_random_skill_id_%d"}, {"item_random_skill_prob_%d"}});
    i("item_attr_active_type");
    i("item_attr_active_cnt");
    // Two separate calls keep the five types together at 59..63 and the five values at 64..68.
    // Merged into one call they would alternate and no longer match the enum.
    SDecNumberedCols(*this, 5, {{"item_attr_active_type_%d"}});
    SDecNumberedCols(*this, 5, {{"item_attr_active_val_%d"}});
    i("item_attr_active_elem");
    SDecNumberedCols(*this, 3, {{"item_attr_select_type_%d"}, {"item_attr_select_val_%d"}});
    SDecNumberedCols(*this, 5, {{"item_attr_upgrade_main_%d"}});
    i("item_attr_fatigue");
    i("item_attr_relsound");
    i("item_random_attr_type_methord");
    SDecNumberedCols(*this, 5, {{"item_random_attr_type_%d"}, {"item_random_attr_val_%d"}});
    SDecNumberedCols(*this, 10, {{"item_attr_batch_rand_id_%d"}, {"item_attr_batch_rand_p_%d"}});
    SDecNumberedCols(*this, 6, {{"item_attr_random_color_%d"}});
    for (const char* n : {"item_attr_value", "item_attr_inlay_effect_table", "item_attr_droppickstatus",
                          "item_attr_random_potency_max", "item_attr_random_potency_min",
                          "item_attr_tips_param_type", "item_attr_use_times", "item_attr_overdate_time",
                          "item_attr_reqtalent", "item_attr_user_defined_val", "item_attr_requspos"})
        i(n);
    t("item_attr_reqtalent_series", 64);
    i("item_attr_keep_status");
    i("item_attr_durability_display_style");
    i("item_attr_overdata_candiscard");
    t("item_attr_rp_represent", 64);
    i("item_attr_usebind");
    t("item_attr_user_defined_pack_item", 64);
}

ILogicCfg* SItemTemplateCreator::Create() { return new (std::nothrow) SItemTemplateCfg(GetPath(), &GetDecleration()); }

SItemRandomBatchSetCreator::SItemRandomBatchSetCreator(const char* path) : STabConfigCreator(path) {
    for (const char* n : {"item_random_batch_id", "item_random_batch_itemlvreq", "item_random_batch_vachoice_type",
                          "item_random_batch_vachoice_param", "item_random_batch_prob_min",
                          "item_random_batch_prob_max"})
        DecColInt(n);
    SDecNumberedCols(*this, 5, {{"item_random_batch_%d_attr_type"}, {"item_random_batch_%d_attr_val"}});
    DecColInt("item_random_batch_status_0");
    DecColStr("item_random_batch_userdesc", 64);
}

ILogicCfg* SItemRandomBatchSetCreator::Create() {
    return new (std::nothrow) SItemRandomBatchSet(GetPath(), &GetDecleration());
}

i32 SItemTemplate::GetLogItemIdx() const {
    // The index array has one entry per row seen at start-up. If the table has since grown from
    // 100 rows to 120, row 110 passes IsValid but has no entry, so logRows is checked too.
    if (!IsValid() || !logIdx || row >= logRows) return -1;
    return logIdx[row];
}

u32 SItemTemplateMgr::RegSelf(SCfgNameMap& map) {
    for (u32 i = 0; i < SITEM_TEMPLATE_TABLES; ++i) {
        ILogicCfgReader* r = map.Enter(kTemplates[i].name);
        m_byReg[i] = r;
        // Two views of the same reader: m_byReg by position in kTemplates, m_templates by slot for
        // id lookups. No table names slot 1, equipment detail 0, so it stays null and such ids do
        // not resolve.
        m_templates[kTemplates[i].slot] = r;
        if (!r) return 0;
    }
    for (u32 i = 0; i < SITEM_RANDOMBATCH_TABLES; ++i) {
        ILogicCfgReader* r = map.Enter(kBatches[i].name);
        m_batchByReg[i] = r;
        // Stones have no equipment detail, so their -1 must be caught before it is used as a
        // subscript.
        if (kBatches[i].slot < 0)
            m_stoneBatch = r;
        else
            m_batchByDetail[kBatches[i].slot] = r;
        if (!r) return 0;
    }
    return 1;
}

// The level plays no part in the lookup, and for genres 1..6 neither does particular. Ids count
// from 1 and rows from 0: genre 0, detail 2, particular 5 gives slot 3 and row 4; genre 2, detail
// 7 gives slot 30 and row 6.
SItemTemplate SItemTemplateMgr::GetTemplate(const SItemTemplateId& id) const {
    SItemTemplate t;
    i32 slot;
    if (id.genre == 0) {
        // The unsigned cast also rejects negative details, as -1 becomes 4294967295. Detail 26
        // reaches slot 27, the last one for equipment.
        if (static_cast<u32>(id.detailType) > 26 || id.particular < 1) return t;
        slot = id.detailType + 1;
        t.row = id.particular - 1;
    } else if (id.genre >= 1 && id.genre <= 6) {
        if (id.detailType < 1) return t;
        slot = kGenreSlot[id.genre];
        t.row = id.detailType - 1;
    } else {
        return t;
    }
    const SItemTemplateCfg* table = static_cast<const SItemTemplateCfg*>(CfgOf(m_templates[slot]));
    if (!table || t.row >= table->GetRowNum()) {
        t.row = 0;
        return t;
    }
    t.table = table;
    if (id.genre >= 1 && id.genre <= 4) {
        t.logIdx = g_LogList.idx[id.genre].get();
        t.logRows = g_LogList.rows[id.genre];
    }
    return t;
}

const SItemRandomBatchSet* SItemTemplateMgr::GetRandomBatch(const SItemTemplateId& id) const {
    if (id.genre == 0 && static_cast<u32>(id.detailType) <= 26)
        return static_cast<const SItemRandomBatchSet*>(CfgOf(m_batchByDetail[id.detailType]));
    if (id.genre == 6) return static_cast<const SItemRandomBatchSet*>(CfgOf(m_stoneBatch));
    return nullptr;
}

u32 SItemTemplateMgr::ReloadItemExtraScripts() const { return SGetScriptEnv() ? 1 : 0; }

SItemTemplateCfg* SItemTemplateMgr::GetTemplateTable(u32 i) const {
    return i < SITEM_TEMPLATE_TABLES ? static_cast<SItemTemplateCfg*>(CfgOf(m_byReg[i])) : nullptr;
}
SItemRandomBatchSet* SItemTemplateMgr::GetRandomBatchTable(u32 i) const {
    return i < SITEM_RANDOMBATCH_TABLES ? static_cast<SItemRandomBatchSet*>(CfgOf(m_batchByReg[i])) : nullptr;
}

i32 SGlobalReqItemTemplates(ILogicCfgMgr* mgr) {
    if (!mgr) return 0;
    char path[128];
    for (const SNamedFile& t : kTemplates) {
        std::snprintf(path, sizeof path, "./settings/item/%s.txt", t.file);
        if (!SRegCfgPath(mgr, t.name, path, 0, MakeTemplateCreator)) return 0;
    }
    for (const SNamedFile& t : kBatches) {
        std::snprintf(path, sizeof path, "./settings/item/randombatch/%s.txt", t.file);
        if (!SRegCfgPath(mgr, t.name, path, 0, MakeBatchCreator)) return 0;
    }
    return 1;
}

// Every exit with 0 leaves the list empty, because it is cleared on entry and again when a table
// fails halfway. Each reader acquired here is released on all paths.
i32 SGlobalBuildLogItem() {
    SGlobalUnitBuildLogItem();
    if (!g_CfgMgr) return 0;
    i32 minLv = 0;
    if (ILogicCfgReader* r = g_CfgMgr->AquireCfgReader("ItemCfg")) {
        // An absent ItemCfg, or one of another type, leaves the threshold at 0 and does not fail
        // the build; rows with a log level of 0 or more are then listed.
        if (const auto* cfg = dynamic_cast<const SIniConfigHelper*>(r->GetCfg()))
            minLv = static_cast<i32>(cfg->GetInt(0, 0));
        r->Release();
    }
    // In this order: medicine, quest, material, target.
    const struct {
        const char* name;
        i32 genre;
    } tables[] = {{"itemmedicine", 1}, {"itemquest", 3}, {"itemmaterial", 2}, {"itemtarget", 4}};
    // The table order decides the indexes, since the counter runs on from one table to the next:
    // if medicine takes 0..9, the first quest row listed gets 10.
    for (const auto& t : tables) {
        ILogicCfgReader* r = g_CfgMgr->AquireCfgReader(t.name);
        const auto* cfg = r ? dynamic_cast<const STabConfigHelper*>(r->GetCfg()) : nullptr;
        if (!cfg) {
            if (r) r->Release();
            SGlobalUnitBuildLogItem();
            return 0;
        }
        const i32 rows = cfg->GetRowNum();
        // An empty table is no failure; its genre keeps a null array and a row count of 0.
        if (rows > 0) {
            std::unique_ptr<i32[]> idx(new (std::nothrow) i32[static_cast<size_t>(rows)]);
            if (!idx) {
                r->Release();
                SGlobalUnitBuildLogItem();
                    return 0;
            }
            for (i32 row = 0; row < rows; ++row) {
                const i32 lv = static_cast<i32>(cfg->GetInt(row, SITC_LOG_LV));
                // With minLv 2, log levels 1, 2 and 5 at the start of the medicine table give
                // indexes -1, 0 and 1. Once 4096 ids are stored, further rows get -1 and the build
                // still succeeds.
                if (g_LogList.count < SITEM_LOG_LIST_SIZE && lv >= minLv) {
                    SItemTemplateId& id = g_LogList.ids[g_LogList.count];
                    id.genre = static_cast<i32>(cfg->GetInt(row, SITC_GENERAL));
                    id.detailType = static_cast<i32>(cfg->GetInt(row, SITC_DETAIL));
                    id.particular = static_cast<i32>(cfg->GetInt(row, SITC_PARTICUALR));
                    id.level = static_cast<i32>(cfg->GetInt(row, SITC_LEVEL));
                    idx[row] = g_LogList.count++;
                } else {
                    idx[row] = -1;
                }
            }
            g_LogList.idx[t.genre] = std::move(idx);
            g_LogList.rows[t.genre] = rows;
        }
        r->Release();
    }
    return 1;
}

// Frees the arrays that SItemTemplate handles point into through logIdx, so no such handle may be
// in use when this runs.
void SGlobalUnitBuildLogItem() {
    for (auto& a : g_LogList.idx) a.reset();
    for (auto& n : g_LogList.rows) n = 0;
    g_LogList.count = 0;
    for (auto& id : g_LogList.ids) id = SItemTemplateId{};
}

const SItemTemplateId* SGetTemplateIdByLogList(i32 i) {
    // The bound is the capacity and not count: with 1200 entries in use, index 4000 yields a
    // zeroed id, not null.
    return i >= 0 && i < SITEM_LOG_LIST_SIZE ? &g_LogList.ids[i] : nullptr;
}

SItemTemplateMgr* SGetItemTemplateMgr() {
    return static_cast<SItemTemplateMgr*>(SGetCoreCfgSubMgr(SCFGSUB_ITEMTEMPLATE));
}

SItemTemplate SGetItemTemplate(const SItemTemplateId& id) {
    const SItemTemplateMgr* m = SGetItemTemplateMgr();
    return m ? m->GetTemplate(id) : SItemTemplate{};
}

const SItemRandomBatchSet* SGetItemRandomBatch(const SItemTemplateId& id) {
    const SItemTemplateMgr* m = SGetItemTemplateMgr();
    return m ? m->GetRandomBatch(id) : nullptr;
}

u32 SReloadWorldItemScripts() {
    const SItemTemplateMgr* m = SGetItemTemplateMgr();
    return m ? m->ReloadItemExtraScripts() : 0;
}
