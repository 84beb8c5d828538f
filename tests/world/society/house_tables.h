// The house level table of the house tests: three levels; the house limit at level 3, the output limit at 2,
// the extended-planting limit at 2 and no planting-land row flagged.
#pragma once
#include <string>

#include "tests/support/cfg_support.h"

namespace housetest {

inline std::string HouseLvText() {
    return orvtest::TabRows(
        {"house_lv_lv", "house_lv_housecost", "house_lv_ishouselmt", "house_lv_plantland_needhouselv",
         "house_lv_plantlandcost", "house_lv_cur_plantland", "house_lv_upresult_plantland", "house_lv_isplantlandlmt",
         "house_lv_output_needhouselv", "house_lv_outputcost", "house_lv_cur_output", "house_lv_upresult_output",
         "house_lv_isoutputlmt", "house_lv_plant_needhouselv", "house_lv_plantcost", "house_lv_cur_plant",
         "house_lv_upresult_plant", "house_lv_isplantlmt"},
        {{"1", "0", "0", "1", "5", "2", "3", "0", "2", "7", "10", "20", "0", "9", "3", "rose", "rose,lily", "0"},
         {"2", "30", "0", "2", "6", "3", "4", "0", "2", "8", "20", "30", "1", "2", "4", "rose,lily", "all", "1"},
         {"3", "40", "1", "3", "7", "4", "5", "0", "3", "9", "30", "40", "0", "3", "5", "all", "", "0"}});
}

}  // namespace housetest
