// The instance choice table of the world tests: every cell 0 but those given (by column name) for choice 1.
#pragma once
#include <map>
#include <string>

#include "world/map/instance_choice.h"

namespace wptest {

inline std::string ChoiceTable(const std::map<std::string, std::string>& row) {
    const auto& cols = SInstanceChoice::m_Creator.GetDecleration().cols;
    std::string head, marks, data;
    for (size_t i = 0; i < cols.size(); ++i) {
        head += (i ? "\t" : "") + cols[i].name;
        marks += i ? "\t0" : "0";
        auto it = row.find(cols[i].name);
        data += (i ? "\t" : "") + (it != row.end() ? it->second : std::string("0"));
    }
    return head + "\r\n" + marks + "\r\n" + data + "\r\n";
}

}  // namespace wptest
