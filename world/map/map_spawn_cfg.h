// A map's spawn table "MSpawn_%d" ("./settings/map/spawn/%d.txt"): one row per spawn point, numbered from 1 in
// file order, saying what the map places where (an actor or a missile), how many, at which level, in which
// group and whether it comes back. Read-only once published; each core reads through its own readers.
#pragma once
#include "core/tab_config.h"
#include "platform/base.h"

enum SMapSpawnCol : i32 {
    map_spawn_id = 0,
    map_spawn_objtype = 1,
    map_spawn_objid = 2,
    map_spawn_lv = 3,
    map_spawn_x = 4,
    map_spawn_y = 5,
    map_spawn_z = 6,
    map_spawn_dir = 7,
    map_spawn_rol = 8,
    map_spawn_pitch = 9,
    map_spawn_range = 10,
    map_spawn_count = 11,
    map_spawn_instance_lv_limit = 12,
    map_spawn_instance_lv_limit_max = 13,
    map_spawn_lvoffset = 14,
    map_spawn_name = 15,
    map_spawn_initdisable = 16,
    map_spawn_autoreborn = 17,
    map_spawn_moviestay = 18,
    map_spawn_camp = 19,
    map_spawn_movierolename = 20,
    map_spawn_movie_x = 21,
    map_spawn_movie_y = 22,
    map_spawn_movie_z = 23,
    map_spawn_movie_dir = 24,
    map_spawn_movie_rol = 25,
    map_spawn_movie_pitch = 26,
    map_spawn_flag = 27,
    map_spawn_style = 28,
    map_spawn_colnum = 29,
};

// One creator per map id (the manager keeps a pointer to it); all declare the same 29 columns.
class SMapSpawnCfgCreator : public STabConfigCreator {
public:
    explicit SMapSpawnCfgCreator(const char* path);
    ILogicCfg* Create() override;
};

class SMapSpawnCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The framework's reload, then Veryfy; 0 refuses the table.
    u32 Reload(const ILogicCfg* old) override;
    // 0 when a row has map_spawn_objid below 1, or a negative map_spawn_lvoffset or map_spawn_range.
    u32 Veryfy() const;
    // Rows 1..rows; 0 or null outside (or for a text column read as an integer and back).
    i32 GetIntAttr(i32 rowId, i32 column) const;
    const char* GetStrAttr(i32 rowId, i32 column) const;
    // The first row whose map_spawn_name is not empty and equals name; 0 for none, a null or empty name.
    u32 FindGroupSpawnId(const char* name) const;
};
