// Numbered column groups of tab tables: the columns "x_0", "y_0", "x_1", "y_1", ... declared in that order.
#pragma once
#include <cstdio>
#include <initializer_list>

#include "core/tab_config.h"
#include "platform/base.h"

// One column of a numbered group: fmt holds one %d for the number; a text column of strLen, or an int (0).
struct STabNumberedCol {
    const char* fmt;
    u32 strLen = 0;
};

// Declares cols for the numbers 0 to n - 1, all of a number's columns before the next number's.
inline void SDecNumberedCols(STabConfigCreator& c, i32 n, std::initializer_list<STabNumberedCol> cols) {
    char name[96];
    for (i32 k = 0; k < n; ++k) {
        for (const STabNumberedCol& col : cols) {
            std::snprintf(name, sizeof name, col.fmt, static_cast<int>(k));
            if (col.strLen)
                c.DecColStr(name, col.strLen);
            else
                c.DecColInt(name);
        }
    }
}
