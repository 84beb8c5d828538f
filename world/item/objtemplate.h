// The ground-object template table "obj" ("./settings/item/obj.txt"): one row per object look (the client's
// model, effects and sounds) and the lifetime of objects made from it, the one column the server reads.
// Row = template id - 1; obj_attr_id is not consulted.
#pragma once
#include "core/tab_config.h"

class SObjTemplateCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

// Column order of "obj" (declared by SObjTemplateCreator).
enum SObjTemplateCol : i32 {
    SOTC_ID,
    SOTC_NAME,
    SOTC_LIFETIME,
    SOTC_REPRESENT,
    SOTC_SHOWEF,
    SOTC_DESTROYEF,
    SOTC_SELECT_EF,
    SOTC_PICKSOUND,
    SOTC_DROPSOUND,
};

class SObjTemplateCreator : public STabConfigCreator {
public:
    SObjTemplateCreator();
    ILogicCfg* Create() override;
};

// A row of the obj table: the table and the 0-based row; no table for template id 0.
struct SObjTemplate {
    const SObjTemplateCfg* cfg = nullptr;
    i32 row = 0;
    // The row exists in the table.
    u32 IsValid() const { return cfg && row >= 0 && row < cfg->GetRowNum() ? 1 : 0; }
    // The lifetime objects of this template start with: obj_attr_lifetime when 1..3600, 3600 when larger,
    // 60 when 0 or below or without a row.
    i32 GetLifeTime() const;
};

// The calling world's row handle for template id (1-based); an empty handle for id 0 or off a world.
SObjTemplate SGetObjTemplate(u32 id);
