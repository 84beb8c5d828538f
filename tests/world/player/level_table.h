// The text of a level table (levelup_*.txt) with every column the table declares, its marks row and one row a
// level: cell(level, column) gives each cell.
#pragma once
#include <functional>
#include <string>

#include "world/player/player_cfgs.h"

namespace wptest {

inline std::string LevelTableText(int levels, const std::function<std::string(int, size_t)>& cell) {
    SPlayerLvCreator c;
    const auto& cols = c.GetDecleration().cols;
    std::string text, marks;
    for (size_t i = 0; i < cols.size(); ++i) {
        text += (i ? "\t" : "") + cols[i].name;
        marks += i ? "\t1" : "1";
    }
    text += "\r\n" + marks + "\r\n";
    for (int lv = 1; lv <= levels; ++lv) {
        for (size_t i = 0; i < cols.size(); ++i) text += (i ? "\t" : "") + cell(lv, i);
        text += "\r\n";
    }
    return text;
}

}  // namespace wptest
