// The house and planting tables of the world cores: the house levels (SPlayerHouseLv,
// "./settings/player/houselv.txt"), the plants (SPlantSet, "./settings/player/plant.txt") and the life-skill
// resources (SLifeResSet, "./settings/skill/lifeskillsource.txt"). The world society tables register them
// (society_cfgs.cpp); each world core reads its own version.
#pragma once
#include "core/tab_config.h"
#include "platform/base.h"

// Upgrade types of a house: the house itself, planting land, output addition, extended planting.
enum SHouseUpType : i32 {
    SHUT_HOUSE = 0,
    SHUT_PLANTLAND = 1,
    SHUT_OUTPUT = 2,
    SHUT_PLANT = 3,
    SHUT_COUNT = 4,
};

// Columns of houselv.txt; row n - 1 describes level n.
enum SHouseLvCol : i32 {
    SHLC_LV = 0,
    SHLC_HOUSECOST = 1,
    SHLC_ISHOUSELMT = 2,
    SHLC_PLANTLAND_NEEDHOUSELV = 3,
    SHLC_PLANTLANDCOST = 4,
    SHLC_CUR_PLANTLAND = 5,
    SHLC_UPRESULT_PLANTLAND = 6,
    SHLC_ISPLANTLANDLMT = 7,
    SHLC_OUTPUT_NEEDHOUSELV = 8,
    SHLC_OUTPUTCOST = 9,
    SHLC_CUR_OUTPUT = 10,
    SHLC_UPRESULT_OUTPUT = 11,
    SHLC_ISOUTPUTLMT = 12,
    SHLC_PLANT_NEEDHOUSELV = 13,
    SHLC_PLANTCOST = 14,
    SHLC_CUR_PLANT = 15,
    SHLC_UPRESULT_PLANT = 16,
    SHLC_ISPLANTLMT = 17,
    SHLC_COUNT = 18,
};

constexpr i32 kHouseNoValue = 2147483647;

class SPlayerHouseLv : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The file, then the limits; 0 when the file fails.
    u32 Reload(const ILogicCfg* old) override;
    // Derives every type's limit from the loaded rows (also for tests that load a text). 1.
    u32 Build();

    // The type's level limit: the level of its first flagged row, 0 with none flagged or for a bad type.
    i32 GetUpgradeLvLmt(i32 type) const { return type >= 0 && type < SHUT_COUNT ? m_limit[type] : 0; }
    // The contribution to raise the type from that level; 2147483647 outside the table or for a bad type.
    i32 GetUpgradeLvCost(i32 level, i32 type) const;
    // The house level needed to raise the type from that level (type 0: the level itself); 2147483647 outside.
    i32 GetUpgradeLvNeeds(i32 level, i32 type) const;
    // Values of a level's row: 0 / "" outside the table.
    i32 GetCurPlantLand(i32 level) const { return Int(level, SHLC_CUR_PLANTLAND, 0); }
    i32 GetCurOutput(i32 level) const { return Int(level, SHLC_CUR_OUTPUT, 0); }
    const char* GetCurExtPlant(i32 level) const;
    i32 GetPlantLandUpLvRes(i32 level) const { return Int(level, SHLC_UPRESULT_PLANTLAND, 0); }
    i32 GetOutputUpLvRes(i32 level) const { return Int(level, SHLC_UPRESULT_OUTPUT, 0); }
    const char* GetExtPlantUpLvRes(i32 level) const;
    i32 GetHouseUpLvRes(i32 level) const { return InRange(level) ? level + 1 : 0; }
    // The values of the limit rows.
    i32 GetHouseLevelLmt() const { return m_limit[SHUT_HOUSE]; }
    i32 GetPlantLandNumLmt() const { return m_plantLandLmt; }
    i32 GetOutputAdditionLmt() const { return m_outputLmt; }
    const char* GetEnablePlantLmt() const { return m_plantLmt; }

private:
    u32 InRange(i32 level) const { return level >= 1 && level <= GetRowNum() ? 1 : 0; }
    i32 Int(i32 level, i32 col, i32 outside) const {
        return InRange(level) ? static_cast<i32>(GetInt(level - 1, col)) : outside;
    }

    i32 m_limit[SHUT_COUNT] = {};
    i32 m_plantLandLmt = 0;
    i32 m_outputLmt = 0;
    char m_plantLmt[35] = {};
};

// plant.txt: plant_id, five (state time, state status) pairs, harvest count, dehydration interval and persist.
class SPlantSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // 1 for a plant id from 1 to the row count.
    i32 IsValidTemplateID(i32 plant) const { return plant >= 1 && plant <= GetRowNum() ? 1 : 0; }
    i32 GetDephydrationInterval(i32 plant) const { return static_cast<i32>(GetInt(plant - 1, 12)); }
    i32 GetDephydrationPersist(i32 plant) const { return static_cast<i32>(GetInt(plant - 1, 13)); }
    // Columns 2s + 1 and 2s + 2 of the plant's row; 0 for a state outside 0..4 or an unknown plant.
    i32 GetStatePersistTime(i32 plant, i32 state) const;
    u32 GetStateStatusId(i32 plant, i32 state) const;
};

// lifeskillsource.txt: one row per resource, row id - 1.
class SLifeResSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    i32 GetTemplateNum() const { return GetRowNum(); }
    i32 GetIntAttr(i32 res, i32 col) const { return static_cast<i32>(GetInt(res - 1, col)); }
    const char* GetStrAttr(i32 res, i32 col) const { return GetStr(res - 1, col); }
    // (lifetime + safetime + freetime) x 1000 of the resource's row, in milliseconds; 0 for an unknown one.
    i64 GetTotalLifetime(i32 res) const;
};

class SPlayerHouseLvCreator : public STabConfigCreator {
public:
    explicit SPlayerHouseLvCreator(const char* path = "./settings/player/houselv.txt");
    ILogicCfg* Create() override;
};
class SPlantSetCreator : public STabConfigCreator {
public:
    explicit SPlantSetCreator(const char* path = "./settings/player/plant.txt");
    ILogicCfg* Create() override;
};
class SLifeResSetCreator : public STabConfigCreator {
public:
    explicit SLifeResSetCreator(const char* path = "./settings/skill/lifeskillsource.txt");
    ILogicCfg* Create() override;
};
