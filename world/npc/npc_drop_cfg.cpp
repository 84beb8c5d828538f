/*
 * Declares the drop table's columns and reads rows back by position, so the order of declaration
 * in the creator and the SNpcDropCol constants have to change together. A queryer binds to one row
 * when it is constructed, and its item getters turn an item number into a column and parse the
 * cells there.
 */
#include "world/npc/npc_drop_cfg.h"

#include <cstdio>
#include <new>

#include "world/npc/npc_cfgs.h"

SNpcDropSetCreator::SNpcDropSetCreator(const char* path) : STabConfigCreator(path) {
    // These eleven take columns 0 to 10, so the first single item starts at 11.
    for (const char* n : {"npc_drop_id", "npc_drop_maxrand_rate", "npc_drop_money_rand_rate", "npc_drop_money_min",
                          "npc_drop_money_min_lvparam0", "npc_drop_money_min_lvparam1", "npc_drop_money_min_lvparam2",
                          "npc_drop_money_max", "npc_drop_money_max_lvparam0", "npc_drop_money_max_lvparam1",
                          "npc_drop_money_max_lvparam2"})
        DecColInt(n);
    char name[64];
    auto item = [&](const char* prefix) {
        std::snprintf(name, sizeof name, "%s_id", prefix);
        DecColStr(name, 64);
        for (const char* s : {"count_min", "count_max", "rate"}) {
            std::snprintf(name, sizeof name, "%s_%s", prefix, s);
            DecColInt(name);
        }
    };
    // Six items of four columns each run from 11 to 34, and the groups start at 35.
    char prefix[48];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(prefix, sizeof prefix, "npc_drop_item%d", i);
        item(prefix);
    }
    for (int g = 0; g < 3; ++g)
        for (int j = 0; j < 4; ++j) {
            std::snprintf(prefix, sizeof prefix, "npc_drop_group_%d_item%d", g, j);
            item(prefix);
        }
}

ILogicCfg* SNpcDropSetCreator::Create() { return new (std::nothrow) SNpcDropSet(GetPath(), &GetDecleration()); }

SNpcDropQueryer::SNpcDropQueryer(u32 dropId) : SNpcDropQueryer(SGetNpcDropSet(), dropId) {}

SNpcDropQueryer::SNpcDropQueryer(const SNpcDropSet* set, u32 dropId) {
    // Drop ids start at 1; refusing 0 first keeps the subtraction from wrapping.
    if (set && dropId >= 1 && dropId <= static_cast<u32>(set->GetRowNum()))
        set->GetRowQueryer(*this, static_cast<i32>(dropId - 1));
}

u32 SNpcDropQueryer::ItemAt(i32 col, SItemTemplateId& tpl, i32& min, i32& max) const {
    const char* text = GetStr(col);
    SItemTemplateId id;
    int used = 0;
    // %n is not counted in sscanf's result, so 4 means that all four numbers were read. On failure
    // the caller's tpl, min and max stay untouched.
    if (!text || !*text ||
        std::sscanf(text, "%d,%d,%d,%d%n", &id.genre, &id.detailType, &id.particular, &id.level, &used) != 4)
        return 0;
    tpl = id;
    min = Int(col + 1);
    max = Int(col + 2);
    return 1;
}

u32 SNpcDropQueryer::GetDropItemAttr(i32 i, SItemTemplateId& tpl, i32& min, i32& max) const {
    return i >= 0 && i < 6 ? ItemAt(SNDC_ITEM_0 + 4 * i, tpl, min, max) : 0;
}

u32 SNpcDropQueryer::GetDropItemAttr(i32 g, i32 j, SItemTemplateId& tpl, i32& min, i32& max) const {
    // Group 1, item 2 reads from column 35 + 16 + 8 = 59.
    return g >= 0 && g < 3 && j >= 0 && j < 4 ? ItemAt(SNDC_GROUP_0 + 16 * g + 4 * j, tpl, min, max) : 0;
}
