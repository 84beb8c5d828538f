/*
 * Declares the columns of a map's spawn table, refuses a table with unusable rows and reads its
 * cells by row number and column. The creator declares the columns and makes the table object,
 * whose Reload loads and then checks it. Callers count rows from 1, the framework from 0, and the
 * two cell readers convert between them.
 */
#include "world/map/map_spawn_cfg.h"

#include <cstring>
#include <new>

namespace {

constexpr u32 kText = 64;

// Must follow SMapSpawnCol entry by entry: the constructor declares the names in this order and
// the readers pass the enum value as column number.
const char* const kCols[map_spawn_colnum] = {
    "map_spawn_id", "map_spawn_objtype", "map_spawn_objid", "map_spawn_lv", "map_spawn_x", "map_spawn_y",
    "map_spawn_z", "map_spawn_dir", "map_spawn_rol", "map_spawn_pitch", "map_spawn_range", "map_spawn_count",
    "map_spawn_instance_lv_limit", "map_spawn_instance_lv_limit_max", "map_spawn_lvoffset", "map_spawn_name",
    "map_spawn_initdisable", "map_spawn_autoreborn", "map_spawn_moviestay", "map_spawn_camp",
    "map_spawn_movierolename", "map_spawn_movie_x", "map_spawn_movie_y", "map_spawn_movie_z", "map_spawn_movie_dir",
    "map_spawn_movie_rol", "map_spawn_movie_pitch", "map_spawn_flag", "map_spawn_style",
};

bool IsText(i32 col) { return col == map_spawn_name || col == map_spawn_movierolename; }

}  // namespace

SMapSpawnCfgCreator::SMapSpawnCfgCreator(const char* path) : STabConfigCreator(path) {
    for (i32 c = 0; c < map_spawn_colnum; ++c) {
        if (IsText(c)) DecColStr(kCols[c], kText);
        else DecColInt(kCols[c]);
    }
}

ILogicCfg* SMapSpawnCfgCreator::Create() { return new (std::nothrow) SMapSpawnCfg(GetPath(), &GetDecleration()); }

// The check reads rows, so it runs only after the framework has loaded them. A table without rows
// passes.
u32 SMapSpawnCfg::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Veryfy() : 0; }

u32 SMapSpawnCfg::Veryfy() const {
    for (i32 r = 1; r <= GetRowNum(); ++r)
        if (GetIntAttr(r, map_spawn_objid) < 1 || GetIntAttr(r, map_spawn_lvoffset) < 0 ||
            GetIntAttr(r, map_spawn_range) < 0)
            return 0;
    return 1;
}

i32 SMapSpawnCfg::GetIntAttr(i32 rowId, i32 column) const {
    // Row 1 is the framework's row 0. The 0 for a row outside cannot be told from a cell that
    // holds 0.
    return rowId < 1 || rowId > GetRowNum() ? 0 : static_cast<i32>(GetInt(rowId - 1, column));
}

const char* SMapSpawnCfg::GetStrAttr(i32 rowId, i32 column) const {
    return rowId < 1 || rowId > GetRowNum() ? nullptr : GetStr(rowId - 1, column);
}

u32 SMapSpawnCfg::FindGroupSpawnId(const char* name) const {
    if (!name || !*name) return 0;
    for (i32 r = 1; r <= GetRowNum(); ++r) {
        const char* g = GetStrAttr(r, map_spawn_name);
        // Compares the whole name and its case. Rows start at 1, which leaves 0 free to mean not
        // found.
        if (g && *g && std::strcmp(g, name) == 0) return static_cast<u32>(r);
    }
    return 0;
}
