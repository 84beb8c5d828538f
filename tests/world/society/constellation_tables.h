// The constellation tables written for tests: sign rows, star rows and the settings, under a folder.
#pragma once
#include <string>
#include <vector>

#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"

namespace cnstest {

// One row of the sign table. Its id is not stored here: SignText uses the position in the vector,
// so the order of the signs matters to Star::sign.
struct Sign {
    // Only the first 12 entries reach the table.
    std::vector<int> weights;  // of signs 0.., the rest 0
    int status = 0;
    std::vector<std::pair<int, int>> stampAttrs;  // (attribute, amount), at most 3
};
// Filled by position in braces, so the field order is part of the interface: {3, 1, 40, 3, 10} is
// a star of sign 3 with odds of 40 that adds 10 of attribute 3, and each cost stays at 1.
struct Star {
    int sign, order, pro, attr, val, energy = 1, exp = 1, money = 1;
};

// The header has 27 columns (6 + 12 + 3 + 3 + 3). SignText pushes its cells in this same order, so
// a column added or moved here needs the same change there.
inline std::vector<std::string> SignCols() {
    std::vector<std::string> c = {"constellation_id", "constellation_name", "constellation_status_id",
                                  "constellation_date_desc", "constellation_base_desc", "constellation_detail_desc"};
    for (int j = 0; j < 12; ++j) c.push_back("constellation_speedmatch_weight_" + std::to_string(j));
    c.insert(c.end(), {"constellation_stamp_present", "constellation_stamp_funcpresent", "constellation_stamp_finishstatus"});
    for (int k = 0; k < 3; ++k) c.push_back("constellation_stamp_addattr" + std::to_string(k));
    for (int k = 0; k < 3; ++k) c.push_back("constellation_stamp_addattrval" + std::to_string(k));
    return c;
}

inline std::string SignText(const std::vector<Sign>& signs) {
    std::vector<std::vector<std::string>> rows;
    for (size_t s = 0; s < signs.size(); ++s) {
        std::vector<std::string> r = {std::to_string(s), "Sign" + std::to_string(s), std::to_string(signs[s].status),
                                      "dates", "short", "long"};
        for (int j = 0; j < 12; ++j)
            r.push_back(std::to_string(j < static_cast<int>(signs[s].weights.size()) ? signs[s].weights[j] : 0));
        r.insert(r.end(), {"present", "func", "0"});
        // A pair is split over two column groups, all attributes first and then all amounts. With
        // the single pair (12, 5) the six cells are 12, -1, -1, 5, 0, 0: an unused slot has
        // attribute -1, since 0 is a real attribute.
        for (int k = 0; k < 3; ++k)
            r.push_back(std::to_string(k < static_cast<int>(signs[s].stampAttrs.size()) ? signs[s].stampAttrs[k].first : -1));
        for (int k = 0; k < 3; ++k)
            r.push_back(std::to_string(k < static_cast<int>(signs[s].stampAttrs.size()) ? signs[s].stampAttrs[k].second : 0));
        rows.push_back(r);
    }
    return orvtest::TabRows(SignCols(), rows);
}

inline std::string StarText(const std::vector<Star>& stars) {
    std::vector<std::vector<std::string>> rows;
    // Star ids count from 1 while sign ids count from 0, so the first star in the vector gets id
    // 1.
    for (size_t i = 0; i < stars.size(); ++i) {
        const Star& s = stars[i];
        rows.push_back({std::to_string(i + 1), "Star" + std::to_string(i + 1), std::to_string(s.sign),
                        std::to_string(s.order), std::to_string(s.pro), std::to_string(s.attr), std::to_string(s.val),
                        std::to_string(s.energy), std::to_string(s.exp), std::to_string(s.money)});
    }
    return orvtest::TabRows({"constellstar_id", "constellstar_name", "constellstar_type", "constellstar_orderid",
                             "constellstar_sucess_pro", "constellstar_addattr", "constellstar_addattrval",
                             "constellstar_consume_point", "constellstar_consume_exp", "constellstar_consume_money"},
                            rows);
}

// The base value fills two settings, the daily stamps and the most etching items per stamp, so a
// test cannot set them apart: CfgText(3, 25, 2) gives 3 for both.
inline std::string CfgText(int base, int addPro, int maxLv, const std::string& item = "1,2,3,4") {
    return "[ConstellCommonVar]\r\neveryday_stampcnt=" + std::to_string(base) + "\r\netched_itemid=" + item +
           "\r\netched_max_usecnt=" + std::to_string(base) + "\r\netched_addpro=" + std::to_string(addPro) +
           "\r\nstamp_maxlv=" + std::to_string(maxLv) + "\r\n";
}

// Writing stops at the first failure and returns false, leaving the files already written in
// place. The buff rows are the same for every caller, one of them with a negative weight.
inline bool WriteTables(const std::string& folder, const std::vector<Sign>& signs, const std::vector<Star>& stars,
                        const std::string& cfg) {
    return orvtest::WriteFile(folder + "/constellation.txt", SignText(signs)) &&
           orvtest::WriteFile(folder + "/constellstar.txt", StarText(stars)) &&
           orvtest::WriteFile(folder + "/constellbuff.txt",
                              orvtest::TabRows({"constell_buff_id", "constell_buff_weight"}, {{"7", "3"}, {"8", "-2"}, {"9", "4"}})) &&
           orvtest::WriteFile(folder + "/constellcfg.ini", cfg);
}

}  // namespace cnstest
