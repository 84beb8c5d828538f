// The ranking tables the center and every world read: the rank list "./settings/task/ranklist.txt"
// (SRankListSet, compiled after each load into one entry per row plus one per instance map), the rank reward
// table (SRankWrdSet), the score table (SScoreSet) and the point-rank table (SScoreTypeSet). The worlds'
// society tables register them (world/society/society_cfgs.cpp); each core reads its own version through the
// accessors at the end.
#pragma once
#include <set>
#include <vector>

#include "core/tab_config.h"
#include "platform/base.h"

constexpr i32 kRankListCols = 7;
constexpr i32 kRankListLabels = 7;
constexpr u32 kRankListInstType = 12;     // an instance ranking, served by the center
constexpr i32 kRankListInstTemplateRow = 13;  // the row every instance list copies

// One compiled rank list.
struct SRankListEntry {
    struct SCol {
        u8 width = 0;
        char name[17] = {};
    };
    struct SLabel {
        char name[17] = {};
        u32 scoreType = 0;
        u8 gainsId = 0;
        u8 banner = 0;
    };
    char name[17] = {};
    char desc[128] = {};
    u32 id = 0;
    u32 scoreType = 0;
    u8 enabled = 0;
    u8 type = 0;
    u8 dataType = 0;
    u8 cacheFlag = 0;
    i32 groupId = 0;
    i32 orderId = 0;
    i32 gainsId = 0;
    i32 colCount = 0;
    SCol cols[kRankListCols];
    i32 labelCount = 0;
    SLabel labels[kRankListLabels];
    u8 showType = 0;
};

class SRankListSetCreator : public STabConfigCreator {
public:
    // The 75 columns in their order.
    explicit SRankListSetCreator(const char* path = "./settings/task/ranklist.txt");
    ILogicCfg* Create() override;
};

class SRankListSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The framework reload, then Build with the configuration manager's "InstanceChoice" and "MapTemplate";
    // 0 when either step fails (a table with rows needs both).
    u32 Reload(const ILogicCfg* old) override;
    u32 Varify() const { return 1; }
    // Compiles the rows and the instance maps (ascending) into the entries; names of instance lists come from
    // the map template table's column 1. 1.
    u32 Build(const std::set<u32>& instanceMaps, const STabConfigHelper* mapTemplates);

    u32 GetEntryCount() const { return static_cast<u32>(m_entries.size()); }
    // The entry at a 0-based index, or null.
    const SRankListEntry* GetRankListBuildData(u32 index) const {
        return index < m_entries.size() ? &m_entries[index] : nullptr;
    }
    // By list id (1..count); the defaults of a bad id follow each.
    u32 GetRankListId(u32 index) const;                             // 0
    u32 IsRankListEnable(u32 id) const;                             // 0
    i32 GetRankListType(u32 id) const;                              // -1
    i32 GetRankListDataType(u32 id) const;                          // -1
    const char* GetRankListName(u32 id) const;                      // ""
    i32 GetRankListLabelCnt(u32 id) const;                          // -1
    const char* GetRankListLabelDesc(u32 id, i32 label) const;      // "", also for a bad label
    // The label's score type when above 0, else the list's own; 0 for a bad id.
    u32 GetScoreType(u32 id, i32 label) const;
    const char* GetRankListLabelDescByScoreType(u32 id, u32 scoreType) const;  // "" when no label has it
    // The label's gains id; the list's own for a label out of range; 0 for a bad id.
    i32 GetRankGainsID(u32 id, i32 label) const;
    u32 IsShowFirstBanner(u32 id, i32 label) const;                 // 0, also for a bad label

private:
    const SRankListEntry* Entry(u32 id) const { return id >= 1 ? GetRankListBuildData(id - 1) : nullptr; }
    std::vector<SRankListEntry> m_entries;
};

// Rank rewards: row g - 1 for gains id g. Columns: 0 id, 1 desc, 2 is_gains_item, 3..12 the items of places
// 1..10 ("%d,%d,%d,%d"), 13..22 the titles of places 1..10, 23 the title of the others.
enum SRankWrdCol : i32 {
    SRWC_ID = 0,
    SRWC_DESC = 1,
    SRWC_IS_GAINS_ITEM = 2,
    SRWC_ITEM0 = 3,
    SRWC_TITLE0 = 13,
    SRWC_TITLE_OTHER = 23,
    SRWC_COUNT = 24,
};

class SRankWrdSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Varify() const { return 1; }
};

class SRankWrdSetCreator : public STabConfigCreator {
public:
    explicit SRankWrdSetCreator(const char* path = "./settings/task/rankwrd.txt");
    ILogicCfg* Create() override;
};

// Per score type t, row t - 1: 0 the type, 1 sync to the client, 2 the instance reward table of rank gifts.
enum SScoreCol : i32 { SCORE_COL_ID = 0, SCORE_COL_SYNC = 1, SCORE_COL_RWD = 2 };

class SScoreSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Varify() const { return 1; }
    // score_attr_sync of score type t (row t - 1) is nonzero; 0 without the row.
    u32 IsSync(u32 scoreType) const;
    // score_attr_rwd of a 0-based row; 0 without the row.
    i32 GetRwd(i32 row) const;
};

class SScoreSetCreator : public STabConfigCreator {
public:
    explicit SScoreSetCreator(const char* path = "./settings/task/score.txt");
    ILogicCfg* Create() override;
};

// Per rank type t, row t - 1: how the center rebuilds that point ranking.
enum SScoreTypeCol : i32 {
    SSTC_RANK_TYPE = 0,
    SSTC_POINT_TYPE = 1,
    SSTC_EQ_FILTER = 2,
    SSTC_RANGE_MIN = 3,
    SSTC_RANGE_MAX = 4,
    SSTC_SORT = 5,
    SSTC_SORT_EXTRA = 6,
};

class SScoreTypeSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Varify() const { return 1; }
};

class SScoreTypeSetCreator : public STabConfigCreator {
public:
    explicit SScoreTypeSetCreator(const char* path = "./settings/pointrank.txt");
    ILogicCfg* Create() override;
};

// The calling core's versions: a world's from its list, the center's from the center list; null elsewhere
// and where the list holds a table of another class (test lists fill unused names with empty tables).
SRankListSet* SGetRankListSet();
SScoreSet* SGetScoreSet();
SScoreTypeSet* SGetScoreTypeSet();
SRankWrdSet* SGetRankWrdSet();
