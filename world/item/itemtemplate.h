// Item templates: the 32 template tables and 12 random-attribute batch tables, the per-core template manager
// that turns a template id into a table row, and the process-wide list of logged item templates.
#pragma once
#include <compare>

#include "core/cfg_list.h"
#include "core/tab_config.h"
#include "platform/base.h"

// An item template id: genre, detail type, particular, level.
struct SItemTemplateId {
    i32 genre = 0;
    i32 detailType = 0;
    i32 particular = 0;
    i32 level = 0;
    friend bool operator==(const SItemTemplateId&, const SItemTemplateId&) = default;
    friend auto operator<=>(const SItemTemplateId&, const SItemTemplateId&) = default;
};

// Columns of every template table, in declared order (the order is the contract: rows are read by index).
enum SITEM_TEMPLATE_COL : i32 {
    SITC_NAME = 0,
    SITC_GENERAL,
    SITC_DETAIL,
    SITC_PARTICUALR,
    SITC_LEVEL,
    SITC_OBJTYPE,
    SITC_INTRO,
    SITC_IMAGE,
    SITC_MINIIMAGE,
    SITC_COLOR,
    SITC_QUALITY,
    SITC_REPAIRPRICE,
    SITC_SELLPRICE,
    SITC_STATCK,
    SITC_DURABILITY,
    SITC_TARGET,
    SITC_STATUS_0,
    SITC_BS_NOBROKEN_STATUS,
    SITC_GROUP,
    SITC_CDTIME,
    SITC_ACTIONTIME,
    SITC_LOG_LV,
    SITC_FIGURE_PART,
    SITC_RES_PROF0_MAN,  // 23..32: man, woman for professions 0..4
    SITC_LVREQ = 33,
    SITC_REQPRO,
    SITC_CANDISCARD,
    SITC_CANEXCHANGE,
    SITC_CANSELL,
    SITC_DROPMODE,
    SITC_RESTRICTCOUNT,
    SITC_EQUIPBIND,
    SITC_PICKUPBIND,
    SITC_USETYPE,
    SITC_ARMORSET_ID,
    SITC_DLG_ID,
    SITC_INLAY_DESC,
    SITC_FLAGS,
    SITC_USEACTION,
    SITC_CATE_0,  // 48..50
    SITC_RANDOM_SKILL_ID_0 = 51,  // 51..56: id, prob for 0..2
    SITC_ACTIVE_TYPE = 57,
    SITC_ACTIVE_CNT,
    SITC_ACTIVE_TYPE_0,   // 59..63
    SITC_ACTIVE_VAL_0 = 64,  // 64..68
    SITC_ACTIVE_ELEM = 69,
    SITC_SELECT_TYPE_0,   // 70..75: type, val for 0..2
    SITC_UPGRADE_MAIN_0 = 76,  // 76..80
    SITC_FATIGUE = 81,
    SITC_RELSOUND,
    SITC_RANDOM_ATTR_TYPE_METHORD,
    SITC_RANDOM_ATTR_TYPE_0,  // 84..93: type, val for 0..4
    SITC_BATCH_RAND_ID_0 = 94,  // 94..113: id, p for 0..9
    SITC_RANDOM_COLOR_0 = 114,  // 114..119
    SITC_VALUE = 120,
    SITC_INLAY_EFFECT_TABLE,
    SITC_DROPPICKSTATUS,
    SITC_RANDOM_POTENCY_MAX,
    SITC_RANDOM_POTENCY_MIN,
    SITC_TIPS_PARAM_TYPE,
    SITC_USE_TIMES,
    SITC_OVERDATE_TIME,
    SITC_REQTALENT,
    SITC_USER_DEFINED_VAL,
    SITC_REQUSPOS,
    SITC_REQTALENT_SERIES,
    SITC_KEEP_STATUS,
    SITC_DURABILITY_DISPLAY_STYLE,
    SITC_OVERDATA_CANDISCARD,
    SITC_RP_REPRESENT,
    SITC_USEBIND,
    SITC_USER_DEFINED_PACK_ITEM,
    SITC_COUNT,  // 138
};

// Columns of the random batch tables.
enum SITEM_RANDOMBATCH_COL : i32 {
    SIRB_ID = 0,
    SIRB_ITEMLVREQ,
    SIRB_VACHOICE_TYPE,
    SIRB_VACHOICE_PARAM,
    SIRB_PROB_MIN,
    SIRB_PROB_MAX,
    SIRB_ATTR_TYPE_0,  // 6..15: type, val for 0..4
    SIRB_STATUS_0 = 16,
    SIRB_USERDESC,
    SIRB_COUNT,  // 18
};

// Plain tab tables without behaviour of their own.
class SItemTemplateCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};
class SItemRandomBatchSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};
using SItemRandomBatchCfg = SItemRandomBatchSet;

class SItemTemplateCreator : public STabConfigCreator {
public:
    explicit SItemTemplateCreator(const char* path);
    ILogicCfg* Create() override;
};
class SItemRandomBatchSetCreator : public STabConfigCreator {
public:
    explicit SItemRandomBatchSetCreator(const char* path);
    ILogicCfg* Create() override;
};

constexpr u32 SITEM_TEMPLATE_TABLES = 32;
constexpr u32 SITEM_RANDOMBATCH_TABLES = 12;
constexpr u32 SITEM_TEMPLATE_SLOTS = 33;
constexpr i32 SITEM_LOG_LIST_SIZE = 4096;

// A template handle, by value: the table version the core reads, the 0-based row and the log-index array
// of that table. Valid while its table is set and the row lies below the row count; it stays usable only
// while that version lives (the calling core's current one).
struct SItemTemplate {
    const SItemTemplateCfg* table = nullptr;
    i32 row = 0;
    const i32* logIdx = nullptr;
    i32 logRows = 0;

    bool IsValid() const { return table && row >= 0 && row < table->GetRowNum(); }
    // Column reads; an invalid handle reads 0 and "".
    i32 Int(i32 col) const { return IsValid() ? static_cast<i32>(table->GetInt(row, col)) : 0; }
    const char* Str(i32 col) const { return IsValid() ? table->GetStr(row, col) : ""; }
    // The log-list index of the row, -1 when there is none.
    i32 GetLogItemIdx() const;
};

// The template manager of one world core, held in the core's configuration list.
class SItemTemplateMgr final : public ICfgSubMgr {
public:
    // Acquires the 44 readers and enters them under their names; 0 at the first missing table.
    u32 RegSelf(SCfgNameMap& map) override;
    // The handle of a template id; invalid when the id does not resolve.
    SItemTemplate GetTemplate(const SItemTemplateId& id) const;
    // The batch table of equipment details 16..26 and of stones; null for everything else.
    const SItemRandomBatchSet* GetRandomBatch(const SItemTemplateId& id) const;
    // There are no extra item scripts: 1 when the calling core has a script state, else 0.
    u32 ReloadItemExtraScripts() const;
    // The current version of template table i (0..31 in registration order) / batch table i (0..11).
    SItemTemplateCfg* GetTemplateTable(u32 i) const;
    SItemRandomBatchSet* GetRandomBatchTable(u32 i) const;

private:
    ILogicCfgReader* m_templates[SITEM_TEMPLATE_SLOTS] = {};  // 0 horse, d + 1 equipment d, 28..32 genres
    ILogicCfgReader* m_batchByDetail[27] = {};
    ILogicCfgReader* m_stoneBatch = nullptr;
    ILogicCfgReader* m_byReg[SITEM_TEMPLATE_TABLES] = {};
    ILogicCfgReader* m_batchByReg[SITEM_RANDOMBATCH_TABLES] = {};
};

// Registers the 32 template tables and the 12 batch tables in order (second pass); 0 at the first failure.
// Main thread at start-up.
i32 SGlobalReqItemTemplates(ILogicCfgMgr* mgr);
// Builds the log-item list from the process's readers, once after the tables loaded and before the cores run;
// 0 when a reader cannot be had (the start-up then stops).
i32 SGlobalBuildLogItem();
void SGlobalUnitBuildLogItem();
// The template id at log-list index i; null outside 0..4095. Any thread after start-up.
const SItemTemplateId* SGetTemplateIdByLogList(i32 i);

// The calling world's manager and lookups; null / an invalid handle off a world runner.
SItemTemplateMgr* SGetItemTemplateMgr();
SItemTemplate SGetItemTemplate(const SItemTemplateId& id);
const SItemRandomBatchSet* SGetItemRandomBatch(const SItemTemplateId& id);
u32 SReloadWorldItemScripts();
