/*
 * Declares the wear table's ini layout and builds the table object from the parsed sections.
 */
#include "world/item/item_abrade.h"

#include <cstdio>
#include <new>

SItemAbradeCfgCreator::SItemAbradeCfgCreator() : SIniConfigCreator("./settings/item/abrade.ini") {
    // Stays first, with its keys in this order, because SItemAbradeCfg addresses sections and keys
    // by number.
    BeginDecSection("abrade_repair");
    DecKeyInt("abrade_repair_factor");
    DecKeyInt("abrade_repair_maxdur_dropfactor");
    EndDecSection();
    char name[32];
    for (int m = 0; m < 4; ++m) {
        std::snprintf(name, sizeof name, "abrade_mode_%d", m);
        BeginDecSection(name);
        DecKeyInt("abrade_line");
        DecKeyInt("abrade_val_type");
        DecKeyInt("abrade_val");
        EndDecSection();
    }
}

ILogicCfg* SItemAbradeCfgCreator::Create() { return new (std::nothrow) SItemAbradeCfg(GetPath(), &GetSections()); }
