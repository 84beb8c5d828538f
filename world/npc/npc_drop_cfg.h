// The NPC drop table "./settings/npc/npcdrop.txt" ("NpcDrop"): money and item chances per drop id (drop id d is
// row d - 1), six single items and three groups of four. Loaded and queried; a kill's rewards draw from the
// template's drop strategies and the drop rule tables instead.
#pragma once
#include "core/tab_config.h"
#include "platform/base.h"
#include "world/item/itemtemplate.h"

enum SNpcDropCol : i32 {
    SNDC_ID = 0,
    SNDC_MAXRAND_RATE = 1,
    SNDC_MONEY_RAND_RATE = 2,
    SNDC_MONEY_MIN = 3,
    SNDC_MONEY_MAX = 7,
    SNDC_ITEM_0 = 11,   // + 4 x item: id text, count min, count max, rate
    SNDC_GROUP_0 = 35,  // + 16 x group + 4 x item
    SNDC_COUNT = 83,
};

class SNpcDropSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
};

class SNpcDropSetCreator : public STabConfigCreator {
public:
    explicit SNpcDropSetCreator(const char* path = "./settings/npc/npcdrop.txt");
    ILogicCfg* Create() override;
};

// A row of the calling world's drop table; not valid for drop id 0 or an unknown id.
class SNpcDropQueryer : public STabRowQueryer {
public:
    explicit SNpcDropQueryer(u32 dropId);
    SNpcDropQueryer(const SNpcDropSet* set, u32 dropId);
    i32 Int(i32 col) const { return static_cast<i32>(GetInt(col)); }
    // Item i (0..5): its template ("genre,detail,particular,level"), count min and max; 0 when the text is
    // empty or does not parse, or i is out of range.
    u32 GetDropItemAttr(i32 i, SItemTemplateId& tpl, i32& min, i32& max) const;
    // Item j (0..3) of group g (0..2), likewise.
    u32 GetDropItemAttr(i32 g, i32 j, SItemTemplateId& tpl, i32& min, i32& max) const;

private:
    u32 ItemAt(i32 col, SItemTemplateId& tpl, i32& min, i32& max) const;
};
