/*
 * Declares the columns of the two pet tables, builds their sets for the configuration framework
 * and looks rows up by template id or level. Each creator's constructor fixes the column order,
 * and Create hands that declaration to a new set. Loading the template table ends in TakeInts,
 * which copies the cells into one flat integer array, and SCreatureTemplateQueryer then points
 * into it. Cells are read by number, so the declarations here and the column enums in the header
 * must change together.
 */
#include "world/pet/creature_template_cfg.h"

#include <cstdio>
#include <new>

#include "world/pet/pet_cfgs.h"

namespace {

// Declares n integer columns numbered from first. With "creature_attr_manual_skill_%d", 0 and 4 it
// adds the names ending in _0 to _3.
void DecNumbered(STabConfigCreator& c, const char* fmt, i32 first, i32 n) {
    char name[64];
    for (i32 i = first; i < first + n; ++i) {
        std::snprintf(name, sizeof name, fmt, i);
        c.DecColInt(name);
    }
}

}  // namespace

SCreatureTemplateSetCreator SCreatureTemplateSet::m_Creator;

SCreatureTemplateSetCreator::SCreatureTemplateSetCreator(const char* path) : STabConfigCreator(path) {
    // A new column belongs at the same position in SCreatureTemplateCol, and
    // SCREATURE_TEMPLATE_COLS must grow with it, as it is also the row width of the integer copy.
    DecColInt("creature_attr_id");
    DecColStr("creature_attr_name", 17);
    DecColStr("creature_attr_icon", 64);
    DecColStr("creature_attr_square_icon", 64);
    DecColInt("creature_attr_type");
    DecColInt("creature_attr_guard_type");
    DecColInt("creature_attr_uselv");
    DecColInt("creature_attr_upmix_cost");
    DecColInt("creature_attr_lvupstatus_id");
    DecColInt("creature_attr_color");
    DecNumbered(*this, "creature_attr_passive_skill_%d", 0, 9);
    DecColInt("creature_attr_passive_skill_p");
    DecNumbered(*this, "creature_attr_manual_skill_%d", 0, 4);
    DecNumbered(*this, "creature_attr_lifetime_%d", 0, 5);
    DecColInt("creature_attr_base_npc_id");
    DecNumbered(*this, "creature_attr_base_randp_%d", 0, 5);
    DecNumbered(*this, "creature_attr_base_randp_%d_range", 0, 5);
    DecNumbered(*this, "creature_attr_hold_%d", 0, 5);
    DecNumbered(*this, "creature_attr_hold_%d_range", 0, 5);
    DecColInt("creature_attr_mons_baseextra");
    DecColInt("creature_attr_mons_fitextra_p");
    DecNumbered(*this, "creature_attr_base_fitp_%d", 0, 5);
    DecNumbered(*this, "creature_attr_base_fitp_%d_range", 0, 5);
    DecColInt("creature_attr_base_fitp_extra");
    DecNumbered(*this, "creature_attr_npc_template_id%d", 0, 5);
    DecNumbered(*this, "creature_attr_npc_template_id%d_range", 0, 5);
    DecNumbered(*this, "creature_attr_base_attr_%d", 0, 6);
    DecNumbered(*this, "creature_attr_fit_attr_%d", 0, 6);
    DecColInt("creature_fight_normal_npc");
    DecColInt("creature_fight_variation_npc");
}

ILogicCfg* SCreatureTemplateSetCreator::Create() {
    // A failed allocation gives null instead of throwing.
    return new (std::nothrow) SCreatureTemplateSet(GetPath(), &GetDecleration());
}

u32 SCreatureTemplateSet::Reload(const ILogicCfg* old) {
    const u32 ok = STabConfigHelper::Reload(old);
    // Runs whatever the load returned, so the copy follows the rows the table now holds.
    TakeInts();
    return ok;
}

u32 SCreatureTemplateSet::LoadText(const char* text) {
    const u32 ok = ReloadText(text, nullptr);
    TakeInts();
    return ok;
}

void SCreatureTemplateSet::TakeInts() {
    const i32 rows = GetRowNum();
    // Row r starts at r * 87, so column 4 of row 2 is at index 178. A negative row count is taken
    // as an empty table.
    m_ints.assign(static_cast<size_t>(rows > 0 ? rows : 0) * SCREATURE_TEMPLATE_COLS, -1);
    for (i32 r = 0; r < rows; ++r)
        for (i32 c = 0; c < SCREATURE_TEMPLATE_COLS; ++c)
            m_ints[static_cast<size_t>(r) * SCREATURE_TEMPLATE_COLS + c] = static_cast<i32>(GetInt(r, c));
}

SCreatureLevelUpAttrCreator SCreatureLvUpSet::m_Creator;

SCreatureLevelUpAttrCreator::SCreatureLevelUpAttrCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("create_lv");
    DecColInt("create_exp_low");
    DecColInt("create_exp_high");
}

ILogicCfg* SCreatureLevelUpAttrCreator::Create() {
    return new (std::nothrow) SCreatureLvUpSet(GetPath(), &GetDecleration());
}

SCreatureTemplateQueryer::SCreatureTemplateQueryer(u32 templateId) {
    const SCreatureTemplateSet* set = SGetCreatureTemplateSet();
    // Template 1 is row 0, and id 0 is stopped before the subtraction could wrap. m_ints is set
    // only when the row was found.
    if (set && templateId >= 1 && set->GetRowQueryer(m_row, static_cast<i32>(templateId - 1)))
        m_ints = set->IntRow(static_cast<i32>(templateId - 1));
}

SCreatureLvUpQueryer::SCreatureLvUpQueryer(i32 level) {
    const SCreatureLvUpSet* set = SGetCreatureLvUpAttr();
    if (set && level >= 1) set->GetRowQueryer(m_row, level - 1);
}
