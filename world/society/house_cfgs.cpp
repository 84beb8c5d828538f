/*
 * Declares the columns of the three tables, derives the house limits once the rows are loaded, and
 * answers lookups by level or id. Levels and ids count from 1 while rows count from 0, so the
 * getters subtract one after their range check. The order of the declarations must match the
 * column numbers the getters use.
 */
#include "world/society/house_cfgs.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Limit flag, cost and prerequisite columns of each upgrade type (the house's prerequisite is its level).
constexpr i32 kLimitCol[SHUT_COUNT] = {SHLC_ISHOUSELMT, SHLC_ISPLANTLANDLMT, SHLC_ISOUTPUTLMT, SHLC_ISPLANTLMT};
constexpr i32 kCostCol[SHUT_COUNT] = {SHLC_HOUSECOST, SHLC_PLANTLANDCOST, SHLC_OUTPUTCOST, SHLC_PLANTCOST};
// The -1 is never used as a column: GetUpgradeLvNeeds answers type 0 with the level itself before
// it would index this array.
constexpr i32 kNeedCol[SHUT_COUNT] = {-1, SHLC_PLANTLAND_NEEDHOUSELV, SHLC_OUTPUT_NEEDHOUSELV, SHLC_PLANT_NEEDHOUSELV};

}  // namespace

SPlayerHouseLvCreator::SPlayerHouseLvCreator(const char* path) : STabConfigCreator(path) {
    for (const char* col : {"house_lv_lv", "house_lv_housecost", "house_lv_ishouselmt", "house_lv_plantland_needhouselv",
                            "house_lv_plantlandcost", "house_lv_cur_plantland", "house_lv_upresult_plantland",
                            "house_lv_isplantlandlmt", "house_lv_output_needhouselv", "house_lv_outputcost",
                            "house_lv_cur_output", "house_lv_upresult_output", "house_lv_isoutputlmt",
                            "house_lv_plant_needhouselv", "house_lv_plantcost"})
        DecColInt(col);
    // The two text columns stand here, not with the integers above, so that they take positions 15
    // and 16 and the last flag takes 17.
    DecColStr("house_lv_cur_plant", 64);
    DecColStr("house_lv_upresult_plant", 64);
    DecColInt("house_lv_isplantlmt");
}
ILogicCfg* SPlayerHouseLvCreator::Create() { return new (std::nothrow) SPlayerHouseLv(GetPath(), &GetDecleration()); }

SPlantSetCreator::SPlantSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("plant_id");
    char name[64];
    // With the id in column 0, state s fills columns 2s + 1 and 2s + 2. State 4 ends at column 10,
    // which puts the harvest count at 11 and the dehydration pair at 12 and 13.
    for (i32 s = 0; s < 5; ++s) {
        std::snprintf(name, sizeof name, "plant_state_%d_time", s);
        DecColInt(name);
        std::snprintf(name, sizeof name, "plant_state_%d_status_id", s);
        DecColInt(name);
    }
    for (const char* col : {"plant_harvest_cnt", "plant_dephydration_interval", "plant_dephydration_persist"})
        DecColInt(col);
}
ILogicCfg* SPlantSetCreator::Create() { return new (std::nothrow) SPlantSet(GetPath(), &GetDecleration()); }

SLifeResSetCreator::SLifeResSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("life_skill_res_id");
    DecColStr("life_skill_res_name", 64);
    for (const char* col : {"life_skill_res_lifetime", "life_skill_res_safetime", "life_skill_res_freetime",
                            "life_skill_res_maxharvest", "life_skill_res_minharvest", "life_skill_res_skillpadd",
                            "life_skill_res_harvestlv", "life_skill_res_fatigure"})
        DecColInt(col);
    DecColStr("life_skill_res_harvestresult", 64);
    DecColInt("life_skill_res_skillid");
}
ILogicCfg* SLifeResSetCreator::Create() { return new (std::nothrow) SLifeResSet(GetPath(), &GetDecleration()); }

u32 SPlayerHouseLv::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Build() : 0; }

// A type's limit is its first flagged row: flags in rows 4 and 6 give level 5. The zero written
// first keeps a rebuild without a flag from holding on to the previous limit.
u32 SPlayerHouseLv::Build() {
    for (i32 t = 0; t < SHUT_COUNT; ++t) {
        m_limit[t] = 0;
        for (i32 row = 0; row < GetRowNum(); ++row)
            if (GetInt(row, kLimitCol[t]) != 0) {
                m_limit[t] = row + 1;
                break;
            }
    }
    // These reads need the limits found above. A limit of 0 is outside the table, so the values
    // become 0, 0 and an empty text.
    m_plantLandLmt = GetCurPlantLand(m_limit[SHUT_PLANTLAND]);
    m_outputLmt = GetCurOutput(m_limit[SHUT_OUTPUT]);
    std::snprintf(m_plantLmt, sizeof m_plantLmt, "%s", GetCurExtPlant(m_limit[SHUT_PLANT]));
    return 1;
}

i32 SPlayerHouseLv::GetUpgradeLvCost(i32 level, i32 type) const {
    if (type < 0 || type >= SHUT_COUNT) return kHouseNoValue;
    return Int(level, kCostCol[type], kHouseNoValue);
}

i32 SPlayerHouseLv::GetUpgradeLvNeeds(i32 level, i32 type) const {
    // The level is checked here as well, because type 0 returns it without going through Int.
    if (type < 0 || type >= SHUT_COUNT || !InRange(level)) return kHouseNoValue;
    return type == SHUT_HOUSE ? level : Int(level, kNeedCol[type], kHouseNoValue);
}

const char* SPlayerHouseLv::GetCurExtPlant(i32 level) const {
    return InRange(level) ? GetStr(level - 1, SHLC_CUR_PLANT) : "";
}

const char* SPlayerHouseLv::GetExtPlantUpLvRes(i32 level) const {
    return InRange(level) ? GetStr(level - 1, SHLC_UPRESULT_PLANT) : "";
}

i32 SPlantSet::GetStatePersistTime(i32 plant, i32 state) const {
    if (state < 0 || state > 4 || !IsValidTemplateID(plant)) return 0;
    return static_cast<i32>(GetInt(plant - 1, 2 * state + 1));
}

u32 SPlantSet::GetStateStatusId(i32 plant, i32 state) const {
    if (state < 0 || state > 4 || !IsValidTemplateID(plant)) return 0;
    return GetInt(plant - 1, 2 * state + 2);
}

i64 SLifeResSet::GetTotalLifetime(i32 res) const {
    if (res < 1 || res > GetRowNum()) return 0;
    // Columns 2 to 4 are added in 64 bits, so neither the sum nor the factor can overflow. Times
    // of 60, 30 and 10 give 100000.
    const i64 sum = static_cast<i64>(static_cast<i32>(GetInt(res - 1, 2))) + static_cast<i32>(GetInt(res - 1, 3)) +
                    static_cast<i32>(GetInt(res - 1, 4));
    return sum * 1000;
}
