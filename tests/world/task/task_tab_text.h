// Table texts for the task table tests: every declared column of a creator in the header, the update marks,
// then rows given as column -> cell; cells not given are 0 (integers) or empty (texts).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/tab_config.h"

namespace tasktest {

using Row = std::map<std::string, std::string>;

inline std::string TabText(const STabConfigCreator& c, const std::vector<Row>& rows) {
    const auto& cols = c.GetDecleration().cols;
    std::string text, marks;
    for (size_t i = 0; i < cols.size(); ++i) {
        text += (i ? "\t" : "") + cols[i].name;
        marks += i ? "\t1" : "1";
    }
    text += "\r\n" + marks + "\r\n";
    for (const Row& r : rows) {
        for (size_t i = 0; i < cols.size(); ++i) {
            auto it = r.find(cols[i].name);
            const std::string v = it != r.end() ? it->second : (cols[i].type == STAB_COL_STR ? "" : "0");
            text += (i ? "\t" : "") + v;
        }
        text += "\r\n";
    }
    return text;
}

// Loads a table of class T made by creator c from rows; null when the load fails. The caller Releases it.
template <class T, class C>
T* Load(C& c, const std::vector<Row>& rows) {
    T* t = static_cast<T*>(c.Create());
    if (!t->LoadText(TabText(c, rows).c_str())) {
        t->Release();
        return nullptr;
    }
    return t;
}

}  // namespace tasktest
