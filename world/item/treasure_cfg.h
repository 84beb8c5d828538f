// The treasure tables ("TreasureCfg" with its weighted draw buckets, "TreasureAreaCfg") and the stone tables
// ("stonerule", "stonelvpay"). A loaded version is shared by every world core and only read.
#pragma once
#include <vector>

#include "core/tab_config.h"
#include "world/item/itemtemplate.h"

enum STreasureCfgCol : i32 {
    STC_ID = 0,
    STC_DESC,
    STC_ITEM_ID,
    STC_RAND_WEIGHT,
    STC_AREA_LIMIT,
    STC_PROF_LIMIT,
    STC_LVRANGE_LIMIT,
    STC_ANNOUNCEMENT_TYPE,
    STC_IS_MIDDLE_SHOW,
    STC_IS_GAIN_BIND,
    STC_IS_UI_SHOW,
    STC_COUNT,
};

enum STreasureAreaCfgCol : i32 {
    STAC_ID = 0,
    STAC_NAME,
    STAC_TYPE_CNT_0,   // 2..4
    STAC_TYPE_COST_0 = 5,  // 5..7
    STAC_MINLV = 8,
    STAC_MAXLV,
    STAC_ISSORT,
    STAC_COUNT,
};

// One prize of a draw: the treasure row id, the prize's template and the row's weight (24 bytes).
struct STreasureInfo {
    u32 id = 0;
    SItemTemplateId tmpl;
    u32 weight = 0;
};
static_assert(sizeof(STreasureInfo) == 24);

class STreasureCfg : public STabConfigHelper {
public:
    static constexpr i32 kAreas = 4, kProfs = 5, kLvRanges = 10, kMaxDraw = 50;
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    u32 ReloadFromText(const char* text) { return ReloadText(text, nullptr) && Build(); }
    // Draws up to count prizes of bucket (area + 1, prof, lvRange) into out and returns how many were
    // written: 0 for area above 3, prof above 4, lvRange above 9, count above capacity or an empty bucket;
    // at most 50. Only reads the table, so any world runner may draw at the same time.
    i32 RandomTreasure(i32 area, i32 prof, i32 lvRange, STreasureInfo* out, i32 capacity, i32 count) const;
    // The same walk over draws already made (sorted ascending inside); for tests of the walk.
    i32 PickTreasure(i32 area, i32 prof, i32 lvRange, u32* draws, i32 n, STreasureInfo* out) const;
    // A bucket's total weight and entries (area 0..3); empty outside the ranges.
    i32 GetBucketWeight(i32 area, i32 prof, i32 lvRange) const;
    const std::vector<STreasureInfo>* GetBucket(i32 area, i32 prof, i32 lvRange) const;
    // The row whose treasurecfg_id is id; -1 when none.
    i32 FindRow(u32 id) const;

private:
    struct SBucket {
        i32 weight = 0;
        std::vector<STreasureInfo> entries;
    };
    u32 Build();
    static bool InRange(i32 area, i32 prof, i32 lvRange) {
        return static_cast<u32>(area) < kAreas && static_cast<u32>(prof) < kProfs && static_cast<u32>(lvRange) < kLvRanges;
    }
    const SBucket& Bucket(i32 area, i32 prof, i32 lvRange) const { return m_buckets[(area * kProfs + prof) * kLvRanges + lvRange]; }
    SBucket m_buckets[kAreas * kProfs * kLvRanges];
};
class STreasureCfgCreator : public STabConfigCreator {
public:
    explicit STreasureCfgCreator(const char* path);
    ILogicCfg* Create() override;
};

// Row = area index 0..3; a version without rows fails to load.
class STreasureAreaCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override { return STabConfigHelper::Reload(old) && GetRowNum() >= 1 ? 1 : 0; }
    u32 ReloadFromText(const char* text) { return ReloadText(text, nullptr) && GetRowNum() >= 1 ? 1 : 0; }
};
class STreasureAreaCfgCreator : public STabConfigCreator {
public:
    explicit STreasureAreaCfgCreator(const char* path);
    ILogicCfg* Create() override;
};

class SStoneRuleSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};
class SStoneRuleSetCreator : public STabConfigCreator {
public:
    explicit SStoneRuleSetCreator(const char* path);
    ILogicCfg* Create() override;
};

class SStoneMoneyCostSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 ReloadFromText(const char* text) { return ReloadText(text, nullptr); }
    // stone_player_pay_money of row level - 1; -1 for a level outside the table.
    i32 GetLvPay(i32 level) const;
};
class SStoneMoneyCostSetCreator : public STabConfigCreator {
public:
    explicit SStoneMoneyCostSetCreator(const char* path);
    ILogicCfg* Create() override;
};
